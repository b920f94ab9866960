#include "platform/base/WinFormat.h"

#include "platform/base/Utf.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace halmora
{
namespace
{
// Collects output into the caller's buffer while counting the full length.
class Sink
{
public:
    Sink(char* buf, size_t cap) : m_buf(buf), m_cap(cap) {}

    void Put(char c)
    {
        if (m_len + 1 < m_cap) m_buf[m_len] = c;
        ++m_len;
    }
    void Put(const char* s, size_t n)
    {
        for (size_t i = 0; i < n; ++i) Put(s[i]);
    }
    void Pad(char c, int n)
    {
        for (int i = 0; i < n; ++i) Put(c);
    }

    // Terminates the buffer; a cut output loses any half character at its end.
    int Finish()
    {
        if (m_cap > 0)
        {
            size_t end = m_len < m_cap ? m_len : m_cap - 1;
            if (m_len >= m_cap) end = Utf8CutPoint(m_buf, end);
            m_buf[end] = '\0';
        }
        return m_len > static_cast<size_t>(INT32_MAX) ? INT32_MAX : static_cast<int>(m_len);
    }

private:
    char* m_buf;
    size_t m_cap;
    size_t m_len = 0;
};

struct Spec
{
    bool left = false;
    bool plus = false;
    bool space = false;
    bool alt = false;
    bool zero = false;
    int width = 0;
    int precision = -1;
    enum class Size
    {
        Default,
        Char,
        Short,
        Long32,
        Long64,
        Pointer,
        LongDouble,
        Wide,
        Narrow
    } size = Size::Default;
    char conv = 0;
};

size_t CountCodePoints(std::string_view s)
{
    size_t n = 0;
    for (char c : s)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
    return n;
}

// The byte length of the first `chars` characters of s.
size_t BytesOfChars(std::string_view s, size_t chars)
{
    size_t i = 0;
    size_t seen = 0;
    while (i < s.size())
    {
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80)
        {
            if (seen == chars) break;
            ++seen;
        }
        ++i;
    }
    return i;
}

void EmitPadded(Sink& out, const Spec& spec, std::string_view body)
{
    const int len = static_cast<int>(CountCodePoints(body));
    const int pad = spec.width > len ? spec.width - len : 0;
    if (!spec.left) out.Pad(' ', pad);
    out.Put(body.data(), body.size());
    if (spec.left) out.Pad(' ', pad);
}

void EmitText(Sink& out, const Spec& spec, std::string_view text)
{
    if (spec.precision >= 0) text = text.substr(0, BytesOfChars(text, static_cast<size_t>(spec.precision)));
    EmitPadded(out, spec, text);
}

void EmitInteger(Sink& out, const Spec& spec, uint64_t magnitude, bool negative)
{
    char digits[72];
    int nd = 0;
    const bool upper = spec.conv == 'X' || spec.conv == 'p';
    const unsigned base = (spec.conv == 'o') ? 8 : (spec.conv == 'x' || spec.conv == 'X' || spec.conv == 'p') ? 16 : 10;
    const char* table = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    for (uint64_t v = magnitude; v != 0; v /= base) digits[nd++] = table[v % base];

    int precision = spec.precision;
    if (spec.conv == 'p') precision = 16;
    int zeros = precision > nd ? precision - nd : 0;
    if (precision < 0 && nd == 0) zeros = 1; // plain 0
    if (spec.alt && spec.conv == 'o' && zeros == 0 && (nd == 0 || digits[nd - 1] != '0')) zeros = 1;

    char prefix[3] = {};
    int np = 0;
    const bool isSigned = spec.conv == 'd' || spec.conv == 'i';
    if (isSigned)
    {
        if (negative)
            prefix[np++] = '-';
        else if (spec.plus)
            prefix[np++] = '+';
        else if (spec.space)
            prefix[np++] = ' ';
    }
    if (spec.alt && (spec.conv == 'x' || spec.conv == 'X') && magnitude != 0)
    {
        prefix[np++] = '0';
        prefix[np++] = spec.conv;
    }

    const int body = np + zeros + nd;
    int pad = spec.width > body ? spec.width - body : 0;
    if (spec.zero && !spec.left && spec.precision < 0)
    {
        zeros += pad;
        pad = 0;
    }
    if (!spec.left) out.Pad(' ', pad);
    out.Put(prefix, static_cast<size_t>(np));
    out.Pad('0', zeros);
    for (int i = nd - 1; i >= 0; --i) out.Put(digits[i]);
    if (spec.left) out.Pad(' ', pad);
}

void EmitFloat(Sink& out, const Spec& spec, long double value, bool isLong)
{
    // Rebuild the conversion for the C library, which agrees with the original platform on
    // every floating-point form we use.
    char fmt[32];
    int n = 0;
    fmt[n++] = '%';
    if (spec.left) fmt[n++] = '-';
    if (spec.plus) fmt[n++] = '+';
    if (spec.space) fmt[n++] = ' ';
    if (spec.alt) fmt[n++] = '#';
    if (spec.zero) fmt[n++] = '0';
    n += std::snprintf(fmt + n, sizeof fmt - static_cast<size_t>(n), "%d", spec.width);
    if (spec.precision >= 0)
        n += std::snprintf(fmt + n, sizeof fmt - static_cast<size_t>(n), ".%d", spec.precision);
    if (isLong) fmt[n++] = 'L';
    fmt[n++] = spec.conv;
    fmt[n] = '\0';

    char small[128];
    const int need = isLong ? std::snprintf(small, sizeof small, fmt, value)
                            : std::snprintf(small, sizeof small, fmt, static_cast<double>(value));
    if (need < 0) return;
    if (static_cast<size_t>(need) < sizeof small)
    {
        out.Put(small, static_cast<size_t>(need));
        return;
    }
    std::string big(static_cast<size_t>(need) + 1, '\0');
    if (isLong)
        std::snprintf(big.data(), big.size(), fmt, value);
    else
        std::snprintf(big.data(), big.size(), fmt, static_cast<double>(value));
    out.Put(big.data(), static_cast<size_t>(need));
}

std::string WideCharToUtf8(char16_t c)
{
    const char16_t s[1] = {c};
    return Utf16ToUtf8(std::u16string_view(s, 1));
}

// Parses flags, width, precision and size at *p; returns false for an incomplete spec.
const char* ParseSpec(const char* p, Spec& spec, va_list& ap)
{
    for (;; ++p)
    {
        if (*p == '-')
            spec.left = true;
        else if (*p == '+')
            spec.plus = true;
        else if (*p == ' ')
            spec.space = true;
        else if (*p == '#')
            spec.alt = true;
        else if (*p == '0')
            spec.zero = true;
        else
            break;
    }
    if (*p == '*')
    {
        int w = va_arg(ap, int);
        if (w < 0)
        {
            spec.left = true;
            w = w == INT32_MIN ? INT32_MAX : -w;
        }
        spec.width = w;
        ++p;
    }
    else
        while (*p >= '0' && *p <= '9')
        {
            if (spec.width < 100000000) spec.width = spec.width * 10 + (*p - '0');
            ++p;
        }
    if (*p == '.')
    {
        ++p;
        spec.precision = 0;
        if (*p == '*')
        {
            const int pr = va_arg(ap, int);
            spec.precision = pr < 0 ? -1 : pr;
            ++p;
        }
        else
            while (*p >= '0' && *p <= '9')
            {
                if (spec.precision < 100000000) spec.precision = spec.precision * 10 + (*p - '0');
                ++p;
            }
    }
    using S = Spec::Size;
    if (p[0] == 'I' && p[1] == '6' && p[2] == '4')
    {
        spec.size = S::Long64;
        p += 3;
    }
    else if (p[0] == 'I' && p[1] == '3' && p[2] == '2')
    {
        spec.size = S::Long32;
        p += 3;
    }
    else if (*p == 'I' || *p == 'z' || *p == 't' || *p == 'j')
    {
        spec.size = *p == 'j' ? S::Long64 : S::Pointer;
        ++p;
    }
    else if (p[0] == 'l' && p[1] == 'l')
    {
        spec.size = S::Long64;
        p += 2;
    }
    else if (*p == 'l')
    {
        spec.size = S::Long32; // 32-bit for integers, wide for text
        ++p;
    }
    else if (p[0] == 'h' && p[1] == 'h')
    {
        spec.size = S::Char;
        p += 2;
    }
    else if (*p == 'h')
    {
        spec.size = S::Short;
        ++p;
    }
    else if (*p == 'w')
    {
        spec.size = S::Wide;
        ++p;
    }
    else if (*p == 'L')
    {
        spec.size = S::LongDouble;
        ++p;
    }
    spec.conv = *p;
    return *p ? p + 1 : nullptr;
}

void FormatSigned(Sink& out, const Spec& spec, va_list& ap)
{
    using S = Spec::Size;
    int64_t v = 0;
    switch (spec.size)
    {
    case S::Long64:
        v = va_arg(ap, long long);
        break;
    case S::Pointer:
        v = va_arg(ap, intptr_t);
        break;
    case S::Short:
        v = static_cast<int16_t>(va_arg(ap, int));
        break;
    case S::Char:
        v = static_cast<int8_t>(va_arg(ap, int));
        break;
    default:
        v = va_arg(ap, int); // %d and %ld alike: 32-bit
        break;
    }
    const uint64_t mag = v < 0 ? uint64_t{0} - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
    EmitInteger(out, spec, mag, v < 0);
}

void FormatUnsigned(Sink& out, const Spec& spec, va_list& ap)
{
    using S = Spec::Size;
    uint64_t v = 0;
    switch (spec.size)
    {
    case S::Long64:
        v = va_arg(ap, unsigned long long);
        break;
    case S::Pointer:
        v = va_arg(ap, uintptr_t);
        break;
    case S::Short:
        v = static_cast<uint16_t>(va_arg(ap, unsigned));
        break;
    case S::Char:
        v = static_cast<uint8_t>(va_arg(ap, unsigned));
        break;
    default:
        v = va_arg(ap, unsigned);
        break;
    }
    EmitInteger(out, spec, v, false);
}

void FormatString(Sink& out, const Spec& spec, va_list& ap)
{
    using S = Spec::Size;
    const bool wide = spec.conv == 'S' ? spec.size != S::Short
                                       : (spec.size == S::Long32 || spec.size == S::Wide);
    if (wide)
    {
        const auto* w = va_arg(ap, const char16_t*);
        if (!w)
        {
            EmitText(out, spec, "(null)");
            return;
        }
        size_t n = Utf16Length(w);
        if (spec.precision >= 0 && static_cast<size_t>(spec.precision) < n)
        {
            n = static_cast<size_t>(spec.precision);
            if (n > 0 && w[n - 1] >= 0xD800 && w[n - 1] <= 0xDBFF) --n; // keep pairs whole
        }
        Spec rest = spec;
        rest.precision = -1;
        EmitPadded(out, rest, Utf16ToUtf8(std::u16string_view(w, n)));
        return;
    }
    const char* s = va_arg(ap, const char*);
    if (!s) s = "(null)";
    // The precision of narrow text counts bytes, as on the original platform, so a buffer
    // without a terminator is never read past it; a cut keeps whole characters.
    size_t n = spec.precision >= 0 ? strnlen(s, static_cast<size_t>(spec.precision)) : std::strlen(s);
    if (spec.precision >= 0 && n == static_cast<size_t>(spec.precision))
        n = Utf8CutPoint(s, n);
    Spec rest = spec;
    rest.precision = -1;
    EmitPadded(out, rest, std::string_view(s, n));
}

void FormatChar(Sink& out, const Spec& spec, va_list& ap)
{
    using S = Spec::Size;
    const int c = va_arg(ap, int);
    const bool wide = spec.conv == 'C' ? spec.size != S::Short
                                       : (spec.size == S::Long32 || spec.size == S::Wide);
    if (wide)
        EmitPadded(out, spec, WideCharToUtf8(static_cast<char16_t>(c)));
    else
    {
        const char ch = static_cast<char>(c);
        EmitPadded(out, spec, std::string_view(&ch, 1));
    }
}
} // namespace

int FormatV(char* buf, size_t cap, const char* fmt, va_list apIn)
{
    Sink out(buf, buf ? cap : 0);
    if (!fmt) return out.Finish();
    va_list ap;
    va_copy(ap, apIn);
    const char* p = fmt;
    while (*p)
    {
        if (*p != '%')
        {
            out.Put(*p++);
            continue;
        }
        const char* start = p;
        if (p[1] == '%')
        {
            out.Put('%');
            p += 2;
            continue;
        }
        Spec spec;
        const char* next = ParseSpec(p + 1, spec, ap);
        if (!next)
        {
            out.Put(start, std::strlen(start)); // incomplete spec at the end: keep it as text
            break;
        }
        p = next;
        switch (spec.conv)
        {
        case 'd':
        case 'i':
            FormatSigned(out, spec, ap);
            break;
        case 'u':
        case 'o':
        case 'x':
        case 'X':
            FormatUnsigned(out, spec, ap);
            break;
        case 'p':
        {
            Spec ps = spec;
            ps.precision = -1;
            EmitInteger(out, ps, reinterpret_cast<uintptr_t>(va_arg(ap, void*)), false);
            break;
        }
        case 'e':
        case 'E':
        case 'f':
        case 'F':
        case 'g':
        case 'G':
        case 'a':
        case 'A':
            if (spec.size == Spec::Size::LongDouble)
                EmitFloat(out, spec, va_arg(ap, long double), true);
            else
                EmitFloat(out, spec, va_arg(ap, double), false);
            break;
        case 's':
        case 'S':
            FormatString(out, spec, ap);
            break;
        case 'c':
        case 'C':
            FormatChar(out, spec, ap);
            break;
        case 'n':
            (void)va_arg(ap, void*); // writing through a format argument is refused
            break;
        default:
            out.Put(start, static_cast<size_t>(p - start)); // unknown conversion: as text
            break;
        }
    }
    va_end(ap);
    return out.Finish();
}

int Format(char* buf, size_t cap, const char* fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    const int n = FormatV(buf, cap, fmt, ap);
    va_end(ap);
    return n;
}

std::string FormatStringV(const char* fmt, va_list ap)
{
    char small[256];
    va_list probe;
    va_copy(probe, ap);
    const int n = FormatV(small, sizeof small, fmt, probe);
    va_end(probe);
    if (static_cast<size_t>(n) < sizeof small) return std::string(small, static_cast<size_t>(n));
    std::string big(static_cast<size_t>(n) + 1, '\0');
    FormatV(big.data(), big.size(), fmt, ap);
    big.resize(static_cast<size_t>(n));
    return big;
}

std::string FormatString(const char* fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    std::string s = FormatStringV(fmt, ap);
    va_end(ap);
    return s;
}
} // namespace halmora
