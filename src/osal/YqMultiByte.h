// Character stepping of the ANSI code page (UTF-8) for the platform layer's strings. A lead
// byte followed by its continuation bytes is one character; any other byte is a character
// of its own, so malformed text is still walked byte by byte and never overrun.
// Case rules: only the ASCII letters change case, as in the C locale.
#pragma once

#include "platform/base/WinTypes.h"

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
// Whether `c` starts a character of more than one byte.
bool MbIsLeadByte(unsigned char c);

// UTF-16 to the ANSI code page; unmappable input becomes the default character.
std::string WideToAnsi(const WCHAR* text);
} // namespace YqOSAL
