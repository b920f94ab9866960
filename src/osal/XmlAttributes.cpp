#include "osal/XmlAttributes.h"

#include "platform/base/WinFormat.h"

#include <tinyxml.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

void XmlParseText(TiXmlDocument* doc, const std::string& text)
{
    std::string padded = text;
    padded.append(8, '\0');
    doc->Parse(padded.c_str(), nullptr, TIXML_ENCODING_UTF8);
}

bool XmlGetStringAttribute(const TiXmlElement* element, const char* name, YqOSAL::YqString& out)
{
    const char* v = element && name ? element->Attribute(name) : nullptr;
    if (!v) return false;
    out = v;
    return true;
}

void XmlGetStringAttributeDefault(const TiXmlElement* element, const char* name, YqOSAL::YqString& out,
                                  const char* def)
{
    if (!XmlGetStringAttribute(element, name, out)) out = def ? def : "";
}

bool XmlGetIntAttribute(const TiXmlElement* element, const char* name, int& out)
{
    const char* v = element && name ? element->Attribute(name) : nullptr;
    out = v ? std::atoi(v) : 0;
    return v != nullptr;
}

void XmlGetIntAttributeDefault(const TiXmlElement* element, const char* name, int& out, int def)
{
    if (!XmlGetIntAttribute(element, name, out)) out = def;
}

bool XmlGetHexAttribute(const TiXmlElement* element, const char* name, int* out)
{
    const char* v = element && name && out ? element->Attribute(name) : nullptr;
    if (!v) return false;
    if (std::strstr(v, "0x"))
    {
        unsigned u = 0;
        if (std::sscanf(v, "%x", &u) == 1) *out = static_cast<int>(u);
        return true;
    }
    *out = std::atoi(v);
    return true;
}

void XmlGetHexAttributeDefault(const TiXmlElement* element, const char* name, int* out, int def)
{
    if (!XmlGetHexAttribute(element, name, out) && out) *out = def;
}

bool XmlGetRectAttribute(const TiXmlElement* element, const char* name, RECT* rect)
{
    const char* v = element && name ? element->Attribute(name) : nullptr;
    if (!v) return false;
    XmlReadRect(v, rect, 0);
    return true;
}

void XmlSetHexAttribute(TiXmlElement* element, const char* name, unsigned value)
{
    if (!element || !name) return;
    char text[16];
    halmora::Format(text, sizeof text, "0x%x", value);
    element->SetAttribute(name, text);
}

void XmlReadRect(const char* text, RECT* rect, int flags)
{
    if (!text || !rect) return;
    LONG* fields[4] = {&rect->left, &rect->top, &rect->right, &rect->bottom};
    const char* p = text;
    for (int i = 0; i < 4; ++i)
    {
        *fields[i] = static_cast<LONG>(std::atoi(p));
        p = std::strchr(p, ',');
        if (!p)
        {
            // Only the parts present were read; with width and height the sums need both.
            if (flags & XMLRECT_WIDTH_HEIGHT)
            {
                if (i >= 2) rect->right += rect->left;
                if (i >= 3) rect->bottom += rect->top;
            }
            return;
        }
        ++p;
    }
    if (flags & XMLRECT_WIDTH_HEIGHT)
    {
        rect->right += rect->left;
        rect->bottom += rect->top;
    }
}

void XmlFormatRect(std::string& out, const RECT* rect, int flags)
{
    if (!rect) return;
    const bool wh = (flags & XMLRECT_WIDTH_HEIGHT) != 0;
    out = halmora::FormatString("%d,%d,%d,%d", rect->left, rect->top,
                                wh ? rect->right - rect->left : rect->right,
                                wh ? rect->bottom - rect->top : rect->bottom);
}
