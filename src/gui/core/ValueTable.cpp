#include "gui/core/ValueTable.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>

namespace
{
// Reads a number as "%lf" does: leading blanks, then a number; the rest is ignored.
bool ReadValueNumber(const char* text, double& out)
{
    char* end = nullptr;
    out = std::strtod(text, &end);
    return end != text;
}

// Whether a format holds exactly one conversion of a double (flags, width and precision
// allowed) and nothing else but "%%": the format is handed to snprintf with one double.
bool IsOneDoubleFormat(const char* format)
{
    int conversions = 0;
    for (const char* p = format; *p; ++p)
    {
        if (*p != '%')
            continue;
        if (p[1] == '%')
        {
            ++p;
            continue;
        }
        ++p;
        while (*p && std::strchr("-+ #0", *p))
            ++p;
        while (std::isdigit(static_cast<unsigned char>(*p)))
            ++p;
        if (*p == '.')
        {
            ++p;
            while (std::isdigit(static_cast<unsigned char>(*p)))
                ++p;
        }
        if (*p == 'l')
            ++p;
        if (!*p || !std::strchr("fFeEgGaA", *p))
            return false;
        ++conversions;
    }
    return conversions == 1;
}

void ReplaceAll(std::string& text, const std::string& what, const std::string& with)
{
    for (size_t at = 0; (at = text.find(what, at)) != std::string::npos; at += with.size())
        text.replace(at, what.size(), with);
}
} // namespace

bool CYQValueTable::AddEntry(const Entry* entry)
{
    if (!entry)
        return false;
    m_entries.push_back(*entry);
    return true;
}

bool CYQValueTable::SetPatterns(const char* pattern, const char* valueFormat)
{
    if (pattern)
        m_pattern = pattern;
    if (valueFormat && IsOneDoubleFormat(valueFormat))
        m_valueFormat = valueFormat;
    return true;
}

CString CYQValueTable::Format(double value) const
{
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, m_valueFormat.GetString(), value);
    return CString(buffer);
}

bool CYQValueTable::ValueToText(CString& text) const
{
    double number = 0.0;
    if (!ReadValueNumber(text.GetString(), number))
        return false;
    for (const Entry& e : m_entries)
    {
        if (e.value != number)
            continue;
        std::string shown = m_pattern.GetString();
        ReplaceAll(shown, "<VAL>", Format(e.value).GetString());
        ReplaceAll(shown, "<STR>", e.text.GetString());
        text = shown.c_str();
        return true;
    }
    return false;
}

bool CYQValueTable::TextToValue(CString& text) const
{
    double number = 0.0;
    if (ReadValueNumber(text.GetString(), number))
    {
        text = Format(number);
        return true;
    }
    // The first word of the text.
    const std::string all = text.GetString();
    const size_t start = all.find_first_not_of(" \t\r\n\v\f");
    const std::string word =
        start == std::string::npos ? std::string() : all.substr(start, all.find_first_of(" \t\r\n\v\f", start) - start);
    for (const Entry& e : m_entries)
        if (strcasecmp(e.text.GetString(), word.c_str()) == 0)
        {
            text = Format(e.value);
            return true;
        }
    return false;
}

void CYQValueBuffer::AddPoint(uint32_t index, float value)
{
    if (m_clamp)
    {
        int64_t i = index;
        i = std::max<int64_t>(i, m_minIndex);
        i = std::min<int64_t>(i, m_maxIndex);
        index = static_cast<uint32_t>(std::max<int64_t>(i, 0));
        value = std::min(value, m_maxValue);
        value = std::max(value, m_minValue);
    }
    if (static_cast<int64_t>(index) < m_lastIndex)
        m_sorted = false;
    m_points.push_back(Point{index, value});
    ++m_count;
    m_lastIndex = static_cast<int32_t>(index);
}

bool CYQValueBuffer::Interpolate()
{
    if (!m_sorted)
    {
        std::sort(m_points.begin(), m_points.end(), [](const Point& a, const Point& b) { return a.index < b.index; });
        m_sorted = true;
    }
    if (m_points.size() < 2)
        return false;
    std::vector<Point> filled;
    filled.reserve(m_points.back().index - m_points.front().index + m_points.size());
    for (size_t i = 0; i + 1 < m_points.size(); ++i)
    {
        const Point& a = m_points[i];
        const Point& b = m_points[i + 1];
        if (b.index <= a.index + 1)
        {
            filled.push_back(a);
            continue;
        }
        const float slope = (b.value - a.value) / static_cast<float>(b.index - a.index);
        float v = a.value;
        for (uint32_t index = a.index; index < b.index; ++index)
        {
            filled.push_back(Point{index, v});
            v += slope;
        }
    }
    m_points = std::move(filled);
    m_count = static_cast<int32_t>(m_points.size());
    return true;
}
