// Character stepping of the ANSI code page (UTF-8) for the platform layer's strings. A lead
// byte followed by its continuation bytes is one character; any other byte is a character
// of its own, so malformed text is still walked byte by byte and never overrun.
// Case rules: only the ASCII letters change case, as in the C locale.
#pragma once

#include "platform/base/WinTypes.h"

#include <cstddef>
#include <string>

namespace YqOSAL
{
// Index of the character behind the one at `i` (never past `n`).
int MbNext(const char* s, int n, int i);
// First occurrence of `text` at or after `start` that begins on a character; -1 when none.
// An empty text is found at `start`.
int MbFindText(const char* s, int n, int start, const char* text);
// Whether the character (c, len) is one of the characters of `set`.
bool MbInSet(const char* c, int len, const char* set);
// The C runtime's white space: blank, tab, line feed, vertical tab, form feed, return.
inline bool MbIsSpace(unsigned char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}
void MbMakeUpper(char* s, int n);
void MbMakeLower(char* s, int n);
int MbCompareNoCase(const char* a, const char* b);
// The one case fold of the platform layer: ASCII letters to lower case, other bytes unchanged.
inline unsigned char MbFoldAscii(unsigned char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + 32) : c;
}
inline bool MbEqualAsciiNoCase(char a, char b)
{
    return MbFoldAscii(static_cast<unsigned char>(a)) == MbFoldAscii(static_cast<unsigned char>(b));
}
// Texts of given lengths (no terminator needed) equal but for the case of ASCII letters.
bool MbEqualNoCase(const char* a, size_t al, const char* b, size_t bl);
// Whether `c` starts a character of more than one byte.
bool MbIsLeadByte(unsigned char c);

// UTF-16 to the ANSI code page; unmappable input becomes the default character.
std::string WideToAnsi(const WCHAR* text);
} // namespace YqOSAL
