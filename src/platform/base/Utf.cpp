#include "platform/base/Utf.h"

namespace halmora
{
namespace
{
constexpr char32_t kReplacement = 0xFFFD;

void AppendUtf16(std::u16string& out, char32_t c)
{
    if (c < 0x10000)
        out.push_back(static_cast<char16_t>(c));
    else
    {
        c -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 | (c >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 | (c & 0x3FF)));
    }
}
} // namespace

void AppendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80)
        out.push_back(static_cast<char>(c));
    else if (c < 0x800)
    {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
    else if (c < 0x10000)
    {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
    else
    {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}


std::string Utf16ToUtf8(std::u16string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i)
    {
        char32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF)
        {
            if (i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF)
            {
                c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
                ++i;
            }
            else
                c = kReplacement;
        }
        else if (c >= 0xDC00 && c <= 0xDFFF)
            c = kReplacement;
        AppendUtf8(out, c);
    }
    return out;
}

std::u16string Utf8ToUtf16(std::string_view text)
{
    std::u16string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size())
    {
        const auto b0 = static_cast<unsigned char>(text[i]);
        int extra = 0;
        char32_t c = 0;
        char32_t min = 0;
        if (b0 < 0x80)
        {
            c = b0;
        }
        else if ((b0 & 0xE0) == 0xC0)
        {
            extra = 1;
            c = b0 & 0x1F;
            min = 0x80;
        }
        else if ((b0 & 0xF0) == 0xE0)
        {
            extra = 2;
            c = b0 & 0x0F;
            min = 0x800;
        }
        else if ((b0 & 0xF8) == 0xF0)
        {
            extra = 3;
            c = b0 & 0x07;
            min = 0x10000;
        }
        else
        {
            AppendUtf16(out, kReplacement);
            ++i;
            continue;
        }
        size_t j = 1;
        bool ok = true;
        for (; j <= static_cast<size_t>(extra); ++j)
        {
            if (i + j >= text.size() || (static_cast<unsigned char>(text[i + j]) & 0xC0) != 0x80)
            {
                ok = false;
                break;
            }
            c = (c << 6) | (static_cast<unsigned char>(text[i + j]) & 0x3F);
        }
        if (!ok || c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        {
            AppendUtf16(out, kReplacement);
            i += ok ? j : (j > 1 ? j : 1);
            continue;
        }
        AppendUtf16(out, c);
        i += j;
    }
    return out;
}

size_t Utf16Length(const char16_t* text)
{
    size_t n = 0;
    if (text)
        while (text[n]) ++n;
    return n;
}

size_t Utf8CutPoint(const char* text, size_t len)
{
    if (len == 0) return 0;
    // Walk back over continuation bytes to the lead byte of the last character.
    size_t lead = len;
    int back = 0;
    while (lead > 0 && back < 4 && (static_cast<unsigned char>(text[lead - 1]) & 0xC0) == 0x80)
    {
        --lead;
        ++back;
    }
    if (lead == 0) return len; // no lead byte at all: not UTF-8, keep bytes as they are
    const auto b0 = static_cast<unsigned char>(text[lead - 1]);
    size_t need = 1;
    if ((b0 & 0xE0) == 0xC0)
        need = 2;
    else if ((b0 & 0xF0) == 0xE0)
        need = 3;
    else if ((b0 & 0xF8) == 0xF0)
        need = 4;
    else if (b0 >= 0x80)
        return len; // a stray byte, not a character we could split
    const size_t have = len - (lead - 1);
    return have >= need ? len : lead - 1;
}
} // namespace halmora
