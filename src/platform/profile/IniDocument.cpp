#include "platform/profile/IniDocument.h"

#include "platform/base/Utf.h"

#include <algorithm>

namespace halmora::profile
{
namespace
{
bool IsIniBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

char FoldIniChar(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// FNV-1a over the ASCII-folded bytes.
uint64_t HashIniName(std::string_view name)
{
    uint64_t h = 14695981039346656037ull;
    for (const char c : name)
    {
        h ^= static_cast<unsigned char>(FoldIniChar(c));
        h *= 1099511628211ull;
    }
    return h;
}

bool SameIniName(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (FoldIniChar(a[i]) != FoldIniChar(b[i])) return false;
    return true;
}

// Trims blanks off [begin, end) of text; returns the remaining span's bounds.
void TrimIniSpan(const std::string& text, uint32_t& begin, uint32_t& end)
{
    while (begin < end && IsIniBlank(text[begin])) ++begin;
    while (end > begin && IsIniBlank(text[end - 1])) --end;
}

std::string_view TrimIniBlanks(std::string_view s)
{
    while (!s.empty() && IsIniBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsIniBlank(s.back())) s.remove_suffix(1);
    return s;
}

std::string DecodeUtf16(std::string_view bytes, bool bigEndian)
{
    std::u16string units(bytes.size() / 2, u'\0');
    for (size_t i = 0; i < units.size(); ++i)
    {
        const auto a = static_cast<unsigned char>(bytes[2 * i]);
        const auto b = static_cast<unsigned char>(bytes[2 * i + 1]);
        units[i] = static_cast<char16_t>(bigEndian ? (a << 8) | b : (b << 8) | a);
    }
    return Utf16ToUtf8(units);
}

std::string EncodeUtf16(std::string_view text, bool bigEndian)
{
    const std::u16string units = Utf8ToUtf16(text);
    std::string out;
    out.reserve(2 + units.size() * 2);
    out += bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (const char16_t u : units)
    {
        const char hi = static_cast<char>(u >> 8);
        const char lo = static_cast<char>(u & 0xFF);
        out += bigEndian ? hi : lo;
        out += bigEndian ? lo : hi;
    }
    return out;
}
} // namespace

IniDocument IniDocument::Parse(std::string bytes)
{
    IniDocument doc;
    if (bytes.starts_with("\xEF\xBB\xBF"))
    {
        doc.m_encoding = Encoding::Utf8Bom;
        bytes.erase(0, 3);
        doc.m_text = std::move(bytes);
    }
    else if (bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF"))
    {
        const bool big = bytes[0] == '\xFE';
        doc.m_encoding = big ? Encoding::Utf16Be : Encoding::Utf16Le;
        doc.m_text = DecodeUtf16(std::string_view(bytes).substr(2), big);
    }
    else
        doc.m_text = std::move(bytes);
    if (doc.m_text.size() > 0xFFFFFFF0u) doc.m_text.resize(0xFFFFFFF0u);
    // The first line break decides the style of the lines we add.
    if (const size_t nl = doc.m_text.find('\n'); nl != std::string::npos)
        doc.m_eol = nl > 0 && doc.m_text[nl - 1] == '\r' ? "\r\n" : "\n";
    doc.Reindex();
    return doc;
}

std::string IniDocument::Serialize() const
{
    switch (m_encoding)
    {
    case Encoding::Utf8: return m_text;
    case Encoding::Utf8Bom: return "\xEF\xBB\xBF" + m_text;
    case Encoding::Utf16Le: return EncodeUtf16(m_text, false);
    case Encoding::Utf16Be: return EncodeUtf16(m_text, true);
    }
    return m_text;
}

void IniDocument::Reindex()
{
    m_lines.clear();
    m_entries.clear();
    m_sections.clear();
    m_sectionIndex.clear();
    const size_t lineCount = static_cast<size_t>(std::count(m_text.begin(), m_text.end(), '\n')) + 1;
    m_lines.reserve(lineCount);
    m_entries.reserve(lineCount);
    for (size_t pos = 0; pos < m_text.size();)
    {
        const size_t nl = m_text.find('\n', pos);
        Line line;
        line.start = static_cast<uint32_t>(pos);
        line.next = static_cast<uint32_t>(nl == std::string::npos ? m_text.size() : nl + 1);
        line.end = static_cast<uint32_t>(nl == std::string::npos ? m_text.size() : nl);
        if (line.end > line.start && m_text[line.end - 1] == '\r') --line.end;
        m_lines.push_back(line);
        pos = line.next;
    }

    Section* current = nullptr;
    auto closeSection = [&](size_t endLine) {
        if (!current) return;
        current->endLine = endLine;
        current->entryCount = m_entries.size() - current->firstEntry;
        std::sort(current->keyIndex.begin(), current->keyIndex.end());
    };
    for (size_t i = 0; i < m_lines.size(); ++i)
    {
        uint32_t b = m_lines[i].start, e = m_lines[i].end;
        TrimIniSpan(m_text, b, e);
        if (b == e || m_text[b] == ';') continue;
        if (m_text[b] == '[')
        {
            closeSection(i);
            uint32_t nameEnd = e;
            for (uint32_t k = b + 1; k < e; ++k)
                if (m_text[k] == ']')
                {
                    nameEnd = k;
                    break;
                }
            uint32_t nb = b + 1;
            TrimIniSpan(m_text, nb, nameEnd);
            Section s;
            s.name = {nb, nameEnd - nb};
            s.headerLine = i;
            s.firstEntry = m_entries.size();
            m_sectionIndex.emplace_back(HashIniName(TextOf(s.name)), static_cast<uint32_t>(m_sections.size()));
            m_sections.push_back(std::move(s));
            current = &m_sections.back();
            continue;
        }
        if (!current) continue; // lines before the first section are kept but unreachable
        Entry entry;
        entry.line = static_cast<uint32_t>(i);
        uint32_t eq = b;
        while (eq < e && m_text[eq] != '=') ++eq;
        entry.hasEquals = eq < e;
        uint32_t kb = b, ke = eq;
        TrimIniSpan(m_text, kb, ke);
        entry.key = {kb, ke - kb};
        if (entry.hasEquals)
        {
            uint32_t vb = eq + 1, ve = e;
            TrimIniSpan(m_text, vb, ve);
            entry.value = {vb, ve - vb};
        }
        current->keyIndex.emplace_back(HashIniName(TextOf(entry.key)),
                                       static_cast<uint32_t>(m_entries.size() - current->firstEntry));
        m_entries.push_back(entry);
    }
    closeSection(m_lines.size());
    std::sort(m_sectionIndex.begin(), m_sectionIndex.end());
}

const IniDocument::Section* IniDocument::FindSection(std::string_view name) const
{
    const uint64_t h = HashIniName(name);
    for (auto it = std::lower_bound(m_sectionIndex.begin(), m_sectionIndex.end(), std::pair<uint64_t, uint32_t>(h, 0));
         it != m_sectionIndex.end() && it->first == h; ++it)
        if (SameIniName(TextOf(m_sections[it->second].name), name)) return &m_sections[it->second];
    return nullptr;
}

const IniDocument::Entry* IniDocument::FindEntry(const Section& s, std::string_view key) const
{
    const uint64_t h = HashIniName(key);
    for (auto it = std::lower_bound(s.keyIndex.begin(), s.keyIndex.end(), std::pair<uint64_t, uint32_t>(h, 0));
         it != s.keyIndex.end() && it->first == h; ++it)
    {
        const Entry& e = m_entries[s.firstEntry + it->second];
        if (SameIniName(TextOf(e.key), key)) return &e;
    }
    return nullptr;
}

bool IniDocument::HasSection(std::string_view section) const { return FindSection(section) != nullptr; }

bool IniDocument::FindValue(std::string_view section, std::string_view key, std::string_view& value) const
{
    const Section* s = FindSection(section);
    const Entry* e = s ? FindEntry(*s, key) : nullptr;
    if (!e) return false;
    value = TextOf(e->value);
    return true;
}

std::vector<std::string_view> IniDocument::SectionNames() const
{
    std::vector<std::string_view> names;
    for (const Section& s : m_sections)
        if (FindSection(TextOf(s.name)) == &s) names.push_back(TextOf(s.name));
    return names;
}

std::vector<std::string_view> IniDocument::KeyNames(std::string_view section) const
{
    std::vector<std::string_view> names;
    if (const Section* s = FindSection(section))
        for (size_t i = 0; i < s->entryCount; ++i)
        {
            const Entry& e = m_entries[s->firstEntry + i];
            if (FindEntry(*s, TextOf(e.key)) == &e) names.push_back(TextOf(e.key));
        }
    return names;
}

std::vector<std::string> IniDocument::SectionEntries(std::string_view section) const
{
    std::vector<std::string> lines;
    if (const Section* s = FindSection(section))
        for (size_t i = 0; i < s->entryCount; ++i)
        {
            const Entry& e = m_entries[s->firstEntry + i];
            std::string line(TextOf(e.key));
            if (e.hasEquals) line.append("=").append(TextOf(e.value));
            lines.push_back(std::move(line));
        }
    return lines;
}

size_t IniDocument::InsertPointOf(const Section& s) const
{
    // After the last non-blank line, so blank lines that separate it from the next
    // section stay in place.
    size_t at = s.endLine;
    while (at > s.headerLine + 1)
    {
        uint32_t b = m_lines[at - 1].start, e = m_lines[at - 1].end;
        TrimIniSpan(m_text, b, e);
        if (b != e) break;
        --at;
    }
    return at;
}

void IniDocument::InsertLinesAt(size_t lineIndex, const std::vector<std::string>& lines)
{
    std::string block;
    for (const std::string& l : lines) block.append(l).append(m_eol);
    if (lineIndex < m_lines.size())
        m_text.insert(m_lines[lineIndex].start, block);
    else
    {
        // A last line without its line break gets one first.
        if (!m_text.empty() && m_text.back() != '\n') m_text += m_eol;
        m_text += block;
    }
    Reindex();
}

void IniDocument::EraseLines(size_t from, size_t to)
{
    if (from >= to) return;
    m_text.erase(m_lines[from].start, m_lines[to - 1].next - m_lines[from].start);
    Reindex();
}

bool IniDocument::SetValue(std::string_view section, std::string_view key, std::string_view value)
{
    const Section* s = FindSection(section);
    if (!s)
    {
        InsertLinesAt(m_lines.size(), {"[" + std::string(section) + "]", std::string(key) + "=" + std::string(value)});
        return true;
    }
    if (const Entry* e = FindEntry(*s, key))
    {
        const Line& line = m_lines[e->line];
        std::string text = std::string(TextOf(e->key)) + "=" + std::string(value);
        if (std::string_view(m_text).substr(line.start, line.end - line.start) == text) return false;
        m_text.replace(line.start, line.end - line.start, text);
        Reindex();
        return true;
    }
    InsertLinesAt(InsertPointOf(*s), {std::string(key) + "=" + std::string(value)});
    return true;
}

bool IniDocument::DeleteKey(std::string_view section, std::string_view key)
{
    const Section* s = FindSection(section);
    const Entry* e = s ? FindEntry(*s, key) : nullptr;
    if (!e) return false;
    EraseLines(e->line, e->line + 1);
    return true;
}

bool IniDocument::DeleteSection(std::string_view section)
{
    const Section* s = FindSection(section);
    if (!s) return false;
    EraseLines(s->headerLine, s->endLine);
    return true;
}

bool IniDocument::ReplaceSection(std::string_view section, const std::vector<std::string_view>& lines)
{
    std::vector<std::string> body;
    for (std::string_view l : lines)
    {
        const size_t eq = l.find('=');
        if (eq == std::string_view::npos)
            body.emplace_back(TrimIniBlanks(l));
        else
            body.push_back(std::string(TrimIniBlanks(l.substr(0, eq))) + "=" +
                           std::string(TrimIniBlanks(l.substr(eq + 1))));
    }
    const Section* s = FindSection(section);
    if (!s)
    {
        body.insert(body.begin(), "[" + std::string(section) + "]");
        InsertLinesAt(m_lines.size(), body);
        return true;
    }
    const size_t from = s->headerLine + 1;
    EraseLines(from, InsertPointOf(*s));
    InsertLinesAt(from, body);
    return true;
}
} // namespace halmora::profile
