// Typed attributes of TinyXML elements. Every reader accepts a null element (it then finds
// nothing); the *Default forms store the default whenever the attribute is not found.
#pragma once

#include "osal/YqString.h"
#include "platform/base/WinTypes.h"

#include <string>

class TiXmlDocument;
class TiXmlElement;

// Parses UTF-8 text, which may come from a file, into the document (doc->Error() tells whether
// it failed). The XML layer steps over a whole UTF-8 sequence from its lead byte, past the end of
// a text that stops inside one; a few zero bytes behind the text keep every read in the buffer.
void XmlParseText(TiXmlDocument* doc, const std::string& text);

bool XmlGetStringAttribute(const TiXmlElement* element, const char* name, YqOSAL::YqString& out);
void XmlGetStringAttributeDefault(const TiXmlElement* element, const char* name, YqOSAL::YqString& out,
                                  const char* def);

// out is the C library's integer reading of the text; 0 when the attribute is missing.
bool XmlGetIntAttribute(const TiXmlElement* element, const char* name, int& out);
void XmlGetIntAttributeDefault(const TiXmlElement* element, const char* name, int& out, int def);

// A text containing "0x" is read as hexadecimal from its start, any other as decimal.
bool XmlGetHexAttribute(const TiXmlElement* element, const char* name, int* out);
void XmlGetHexAttributeDefault(const TiXmlElement* element, const char* name, int* out, int def);

bool XmlGetRectAttribute(const TiXmlElement* element, const char* name, RECT* rect);
void XmlSetHexAttribute(TiXmlElement* element, const char* name, unsigned value);

// Flag for XmlReadRect / XmlFormatRect: the third and fourth values are width and height.
constexpr int XMLRECT_WIDTH_HEIGHT = 1;

// "l,t,r,b": missing parts leave their fields unchanged, further parts are ignored.
void XmlReadRect(const char* text, RECT* rect, int flags);
void XmlFormatRect(std::string& out, const RECT* rect, int flags);
