// GUID text forms: "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" (registry and file form).
#pragma once

#include "platform/base/WinTypes.h"

#include <string>
#include <string_view>

constexpr GUID GUID_NULL = {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};

constexpr bool IsEqualGUID(const GUID& a, const GUID& b)
{
    if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3) return false;
    for (int i = 0; i < 8; ++i)
        if (a.Data4[i] != b.Data4[i]) return false;
    return true;
}
constexpr bool operator==(const GUID& a, const GUID& b) { return IsEqualGUID(a, b); }

namespace halmora
{
// Parses a GUID in braces or bare; hex digits in either case. Anything else (wrong length,
// missing dashes, stray characters, one brace) is refused and leaves *out untouched.
bool ParseGuid(std::string_view text, GUID* out);

// Upper-case text in braces, 38 characters.
std::string FormatGuid(const GUID& g);

// Writes the braced form into buf; returns the characters written without the NUL, or 0 when
// cap is below 39.
int FormatGuid(const GUID& g, char* buf, size_t cap);
} // namespace halmora
