#include "osal/YqMultiByte.h"

#include "osal/YqCodePage.h"

#include <memory>

#include <cstring>

namespace YqOSAL
{
namespace
{
int YqMbSequenceLength(unsigned char lead)
{
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 1;
}
} // namespace

bool MbIsLeadByte(unsigned char c)
{
    return YqMbSequenceLength(c) > 1;
}

int MbNext(const char* s, int n, int i)
{
    int len = YqMbSequenceLength(static_cast<unsigned char>(s[i]));
    if (len == 1 || i + len > n) return i + 1;
    for (int k = 1; k < len; ++k)
        if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return i + 1;
    return i + len;
}

int MbFindText(const char* s, int n, int start, const char* text)
{
    int m = static_cast<int>(std::strlen(text));
    if (m == 0) return start <= n ? start : -1;
    for (int i = start; i + m <= n; i = MbNext(s, n, i))
        if (s[i] == text[0] && std::memcmp(s + i, text, size_t(m)) == 0) return i;
    return -1;
}

bool MbInSet(const char* c, int len, const char* set)
{
    int n = static_cast<int>(std::strlen(set));
    for (int i = 0; i < n; i = MbNext(set, n, i))
    {
        int l = MbNext(set, n, i) - i;
        if (l == len && std::memcmp(set + i, c, size_t(len)) == 0) return true;
    }
    return false;
}

void MbMakeUpper(char* s, int n)
{
    for (int i = 0; i < n; ++i)
        if (s[i] >= 'a' && s[i] <= 'z') s[i] = static_cast<char>(s[i] - 32);
}

void MbMakeLower(char* s, int n)
{
    for (int i = 0; i < n; ++i)
        if (s[i] >= 'A' && s[i] <= 'Z') s[i] = static_cast<char>(s[i] + 32);
}

int MbCompareNoCase(const char* a, const char* b)
{
    for (;; ++a, ++b)
    {
        unsigned char x = MbFoldAscii(static_cast<unsigned char>(*a));
        unsigned char y = MbFoldAscii(static_cast<unsigned char>(*b));
        if (x != y) return x < y ? -1 : 1;
        if (x == 0) return 0;
    }
}

bool MbEqualNoCase(const char* a, size_t al, const char* b, size_t bl)
{
    if (al != bl) return false;
    for (size_t i = 0; i < al; ++i)
        if (!MbEqualAsciiNoCase(a[i], b[i])) return false;
    return true;
}

std::string WideToAnsi(const WCHAR* text)
{
    std::unique_ptr<char[]> narrow(WideToMultiByte(text, 0));
    return narrow ? std::string(narrow.get()) : std::string();
}
} // namespace YqOSAL
