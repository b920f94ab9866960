// UTF-8 <-> UTF-16 conversion, the two encodings our text meets everywhere (the ANSI code
// page is UTF-8). Malformed input becomes U+FFFD; nothing is read past the given length.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace halmora
{
std::string Utf16ToUtf8(std::u16string_view text);

// Appends one code point (at most U+10FFFF, not a surrogate) as UTF-8.
void AppendUtf8(std::string& out, char32_t c);
std::u16string Utf8ToUtf16(std::string_view text);

// Length in code units of a NUL-terminated UTF-16 string.
size_t Utf16Length(const char16_t* text);

// The largest n <= len such that text[0..n) ends on a UTF-8 character boundary, so a cut
// text never ends with half a character.
size_t Utf8CutPoint(const char* text, size_t len);
} // namespace halmora
