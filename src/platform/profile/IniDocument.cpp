#include "platform/profile/IniDocument.h"

#include "platform/base/Utf.h"

namespace halmora::profile
{
namespace
{
bool IsIniBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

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

std::string IniFoldCase(std::string_view name)
{
    std::string out(name);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

IniDocument IniDocument::Parse(std::string_view bytes)
{
    IniDocument doc;
    std::string decoded;
    std::string_view text = bytes;
    if (bytes.starts_with("\xEF\xBB\xBF"))
    {
        doc.m_encoding = Encoding::Utf8Bom;
        text.remove_prefix(3);
    }
    else if (bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF"))
    {
        const bool big = bytes[0] == '\xFE';
        doc.m_encoding = big ? Encoding::Utf16Be : Encoding::Utf16Le;
        decoded = DecodeUtf16(bytes.substr(2), big);
        text = decoded;
    }

    // The first line break decides the style kept when writing.
    if (const size_t nl = text.find('\n'); nl != std::string_view::npos)
        doc.m_eol = nl > 0 && text[nl - 1] == '\r' ? "\r\n" : "\n";
    doc.m_finalEol = text.empty() || text.back() == '\n';
    size_t pos = 0;
    while (pos < text.size())
    {
        size_t nl = text.find('\n', pos);
        if (nl == std::string_view::npos) nl = text.size();
        std::string_view line = text.substr(pos, nl - pos);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        doc.m_lines.emplace_back(line);
        pos = nl + 1;
    }
    doc.Reindex();
    return doc;
}

std::string IniDocument::Serialize() const
{
    std::string text;
    size_t total = 0;
    for (const auto& l : m_lines) total += l.size() + m_eol.size();
    text.reserve(total);
    for (size_t i = 0; i < m_lines.size(); ++i)
    {
        text += m_lines[i];
        if (i + 1 < m_lines.size() || m_finalEol) text += m_eol;
    }
    switch (m_encoding)
    {
    case Encoding::Utf8: return text;
    case Encoding::Utf8Bom: return "\xEF\xBB\xBF" + text;
    case Encoding::Utf16Le: return EncodeUtf16(text, false);
    case Encoding::Utf16Be: return EncodeUtf16(text, true);
    }
    return text;
}

void IniDocument::Reindex()
{
    m_sections.clear();
    m_sectionIndex.clear();
    Section* current = nullptr;
    for (size_t i = 0; i < m_lines.size(); ++i)
    {
        const std::string_view line = TrimIniBlanks(m_lines[i]);
        if (line.empty() || line.front() == ';') continue;
        if (line.front() == '[')
        {
            if (current) current->endLine = i;
            std::string_view name = line.substr(1);
            if (const size_t close = name.find(']'); close != std::string_view::npos) name = name.substr(0, close);
            Section s;
            s.name = TrimIniBlanks(name);
            s.headerLine = i;
            m_sectionIndex.emplace(IniFoldCase(s.name), m_sections.size());
            m_sections.push_back(std::move(s));
            current = &m_sections.back();
            continue;
        }
        if (!current) continue; // lines before the first section are kept but unreachable
        Entry e;
        e.line = i;
        const size_t eq = line.find('=');
        e.hasEquals = eq != std::string_view::npos;
        e.key = TrimIniBlanks(line.substr(0, eq));
        if (e.hasEquals) e.value = TrimIniBlanks(line.substr(eq + 1));
        current->keyIndex.emplace(IniFoldCase(e.key), current->entries.size());
        current->entries.push_back(std::move(e));
    }
    if (current) current->endLine = m_lines.size();
}

const IniDocument::Section* IniDocument::FindSection(std::string_view name) const
{
    const auto it = m_sectionIndex.find(IniFoldCase(name));
    return it == m_sectionIndex.end() ? nullptr : &m_sections[it->second];
}

const IniDocument::Entry* IniDocument::FindEntry(const Section& s, std::string_view key) const
{
    const auto it = s.keyIndex.find(IniFoldCase(key));
    return it == s.keyIndex.end() ? nullptr : &s.entries[it->second];
}

bool IniDocument::HasSection(std::string_view section) const { return FindSection(section) != nullptr; }

const std::string* IniDocument::FindValue(std::string_view section, std::string_view key) const
{
    const Section* s = FindSection(section);
    if (!s) return nullptr;
    const Entry* e = FindEntry(*s, key);
    return e ? &e->value : nullptr;
}

std::vector<std::string_view> IniDocument::SectionNames() const
{
    std::vector<std::string_view> names;
    for (size_t i = 0; i < m_sections.size(); ++i)
        if (m_sectionIndex.at(IniFoldCase(m_sections[i].name)) == i) names.emplace_back(m_sections[i].name);
    return names;
}

std::vector<std::string_view> IniDocument::KeyNames(std::string_view section) const
{
    std::vector<std::string_view> names;
    if (const Section* s = FindSection(section))
        for (size_t i = 0; i < s->entries.size(); ++i)
            if (s->keyIndex.at(IniFoldCase(s->entries[i].key)) == i) names.emplace_back(s->entries[i].key);
    return names;
}

std::vector<std::string> IniDocument::SectionEntries(std::string_view section) const
{
    std::vector<std::string> lines;
    if (const Section* s = FindSection(section))
        for (const Entry& e : s->entries) lines.push_back(e.hasEquals ? e.key + "=" + e.value : e.key);
    return lines;
}

size_t IniDocument::InsertPointOf(const Section& s) const
{
    // After the last non-blank line, so blank lines that separate it from the next
    // section stay in place.
    size_t at = s.endLine;
    while (at > s.headerLine + 1 && TrimIniBlanks(m_lines[at - 1]).empty()) --at;
    return at;
}

void IniDocument::AppendLines(std::vector<std::string> lines)
{
    // A trailing empty line of a file without a final break would otherwise stay between.
    m_finalEol = true;
    for (auto& l : lines) m_lines.push_back(std::move(l));
}

bool IniDocument::SetValue(std::string_view section, std::string_view key, std::string_view value)
{
    const Section* s = FindSection(section);
    if (!s)
    {
        AppendLines({"[" + std::string(section) + "]", std::string(key) + "=" + std::string(value)});
        Reindex();
        return true;
    }
    if (const Entry* e = FindEntry(*s, key))
    {
        std::string line = e->key + "=" + std::string(value);
        if (line == m_lines[e->line]) return false;
        m_lines[e->line] = std::move(line);
    }
    else
    {
        const size_t at = InsertPointOf(*s);
        m_lines.insert(m_lines.begin() + static_cast<ptrdiff_t>(at), std::string(key) + "=" + std::string(value));
        if (at == m_lines.size() - 1) m_finalEol = true;
    }
    Reindex();
    return true;
}

bool IniDocument::DeleteKey(std::string_view section, std::string_view key)
{
    const Section* s = FindSection(section);
    const Entry* e = s ? FindEntry(*s, key) : nullptr;
    if (!e) return false;
    m_lines.erase(m_lines.begin() + static_cast<ptrdiff_t>(e->line));
    Reindex();
    return true;
}

bool IniDocument::DeleteSection(std::string_view section)
{
    const Section* s = FindSection(section);
    if (!s) return false;
    m_lines.erase(m_lines.begin() + static_cast<ptrdiff_t>(s->headerLine),
                  m_lines.begin() + static_cast<ptrdiff_t>(s->endLine));
    Reindex();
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
            body.push_back(std::string(TrimIniBlanks(l.substr(0, eq))) + "=" + std::string(TrimIniBlanks(l.substr(eq + 1))));
    }
    const Section* s = FindSection(section);
    if (!s)
    {
        body.insert(body.begin(), "[" + std::string(section) + "]");
        AppendLines(std::move(body));
        Reindex();
        return true;
    }
    const size_t from = s->headerLine + 1;
    const size_t to = InsertPointOf(*s);
    m_lines.erase(m_lines.begin() + static_cast<ptrdiff_t>(from), m_lines.begin() + static_cast<ptrdiff_t>(to));
    m_lines.insert(m_lines.begin() + static_cast<ptrdiff_t>(from), body.begin(), body.end());
    Reindex();
    return true;
}
} // namespace halmora::profile
