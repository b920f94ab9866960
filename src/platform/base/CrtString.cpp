#include "platform/base/CrtString.h"

#include "platform/base/Utf.h"
#include "platform/base/WinFormat.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

namespace
{
int FoldAscii(unsigned char c) { return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c; }
} // namespace

int MulDiv(int nNumber, int nNumerator, int nDenominator)
{
    if (nDenominator == 0)
        return -1;
    int64_t product = static_cast<int64_t>(nNumber) * nNumerator;
    // Round half away from zero, on the magnitude, then give the sign back.
    const bool negative = (product < 0) != (nDenominator < 0);
    const uint64_t num = product < 0 ? static_cast<uint64_t>(-product) : static_cast<uint64_t>(product);
    const uint64_t den = nDenominator < 0 ? static_cast<uint64_t>(-static_cast<int64_t>(nDenominator))
                                          : static_cast<uint64_t>(nDenominator);
    const uint64_t q = (num + den / 2) / den;
    if (q > static_cast<uint64_t>(INT_MAX) + (negative ? 1u : 0u))
        return -1;
    return negative ? static_cast<int>(-static_cast<int64_t>(q)) : static_cast<int>(q);
}

int _stricmp(const char* a, const char* b)
{
    return _strnicmp(a, b, static_cast<size_t>(-1));
}

int _strnicmp(const char* a, const char* b, size_t count)
{
    if (!a || !b)
        return a == b ? 0 : (a ? 1 : -1);
    for (size_t i = 0; i < count; ++i)
    {
        const int ca = FoldAscii(static_cast<unsigned char>(a[i]));
        const int cb = FoldAscii(static_cast<unsigned char>(b[i]));
        if (ca != cb)
            return ca - cb;
        if (ca == 0)
            return 0;
    }
    return 0;
}

int _stricoll(const char* a, const char* b) { return _stricmp(a, b); }

char* _strlwr(char* text)
{
    for (char* p = text; p && *p; ++p)
        *p = static_cast<char>(FoldAscii(static_cast<unsigned char>(*p)));
    return text;
}

char* _strupr(char* text)
{
    for (char* p = text; p && *p; ++p)
        if (*p >= 'a' && *p <= 'z')
            *p = static_cast<char>(*p - ('a' - 'A'));
    return text;
}

int64_t _atoi64(const char* text)
{
    if (!text)
        return 0;
    while (*text == ' ' || *text == '\t' || *text == '\n' || *text == '\r' || *text == '\v' || *text == '\f')
        ++text;
    const bool negative = *text == '-';
    if (*text == '-' || *text == '+')
        ++text;
    uint64_t value = 0;
    const uint64_t limit = negative ? static_cast<uint64_t>(INT64_MAX) + 1 : static_cast<uint64_t>(INT64_MAX);
    for (; *text >= '0' && *text <= '9'; ++text)
    {
        const unsigned digit = static_cast<unsigned>(*text - '0');
        if (value > (limit - digit) / 10)
            return negative ? INT64_MIN : INT64_MAX;
        value = value * 10 + digit;
    }
    if (negative)
        return value == static_cast<uint64_t>(INT64_MAX) + 1 ? INT64_MIN : -static_cast<int64_t>(value);
    return static_cast<int64_t>(value);
}

int _vsnprintf(char* buffer, size_t count, const char* format, va_list args)
{
    if (!format || (!buffer && count > 0))
        return -1;
    const std::string out = halmora::FormatStringV(format, args);
    if (out.size() < count)
    {
        std::memcpy(buffer, out.data(), out.size() + 1);
        return static_cast<int>(out.size());
    }
    if (out.size() == count)
    {
        std::memcpy(buffer, out.data(), count);
        return static_cast<int>(count);
    }
    const size_t keep = halmora::Utf8CutPoint(out.data(), count);
    std::memcpy(buffer, out.data(), keep);
    if (keep < count)
        buffer[keep] = '\0';
    return -1;
}

int _snprintf(char* buffer, size_t count, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const int n = _vsnprintf(buffer, count, format, args);
    va_end(args);
    return n;
}

int wvsprintfA(LPSTR buffer, LPCSTR format, va_list args)
{
    if (!buffer || !format)
        return 0;
    constexpr size_t kLimit = 1024;
    const int n = halmora::FormatV(buffer, kLimit, format, args);
    return n < static_cast<int>(kLimit) ? n : static_cast<int>(std::strlen(buffer));
}

int wsprintfA(LPSTR buffer, LPCSTR format, ...)
{
    va_list args;
    va_start(args, format);
    const int n = wvsprintfA(buffer, format, args);
    va_end(args);
    return n;
}
