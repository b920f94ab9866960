#include "platform/base/Guid.h"

#include <cstdio>

namespace halmora
{
namespace
{
int HexValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Reads `digits` hex digits at text[pos]; false on a non-hex character.
bool ReadHex(std::string_view text, size_t pos, int digits, uint32_t* value)
{
    uint32_t v = 0;
    for (int i = 0; i < digits; ++i)
    {
        const int h = HexValue(text[pos + static_cast<size_t>(i)]);
        if (h < 0) return false;
        v = (v << 4) | static_cast<uint32_t>(h);
    }
    *value = v;
    return true;
}
} // namespace

bool ParseGuid(std::string_view text, GUID* out)
{
    if (!out) return false;
    if (text.size() == 38)
    {
        if (text.front() != '{' || text.back() != '}') return false;
        text = text.substr(1, 36);
    }
    if (text.size() != 36) return false;
    if (text[8] != '-' || text[13] != '-' || text[18] != '-' || text[23] != '-') return false;

    GUID g{};
    uint32_t v = 0;
    if (!ReadHex(text, 0, 8, &v)) return false;
    g.Data1 = v;
    if (!ReadHex(text, 9, 4, &v)) return false;
    g.Data2 = static_cast<WORD>(v);
    if (!ReadHex(text, 14, 4, &v)) return false;
    g.Data3 = static_cast<WORD>(v);
    static constexpr size_t kBytePos[8] = {19, 21, 24, 26, 28, 30, 32, 34};
    for (int i = 0; i < 8; ++i)
    {
        if (!ReadHex(text, kBytePos[i], 2, &v)) return false;
        g.Data4[i] = static_cast<BYTE>(v);
    }
    *out = g;
    return true;
}

int FormatGuid(const GUID& g, char* buf, size_t cap)
{
    if (!buf || cap < 39) return 0;
    return std::snprintf(buf, cap, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", g.Data1, g.Data2,
                         g.Data3, g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5],
                         g.Data4[6], g.Data4[7]);
}

std::string FormatGuid(const GUID& g)
{
    char buf[39];
    FormatGuid(g, buf, sizeof buf);
    return buf;
}
} // namespace halmora
