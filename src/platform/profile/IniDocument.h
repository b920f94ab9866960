// One ini file in memory: its lines exactly as read (so that a write changes only the lines
// it must) and an index of its sections and keys.
//
// Reading rules: a line whose first non-blank character is '[' opens a section named by the
// text up to ']' (blanks trimmed); ';' starts a comment line; any other non-blank line is
// an entry "key=value" with blanks around key and value trimmed (a line without '=' is a
// key with an empty value). Lines before the first section belong to no section. Section
// and key names compare ASCII case-insensitively; the first of duplicate names wins.
// Encodings: UTF-8 (ANSI page) with or without BOM, UTF-16 LE/BE with BOM; a file keeps
// its encoding and line-break style (CR LF for new files) when written back.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace halmora::profile
{
// ASCII lower case of a name, the key of every case-insensitive lookup.
std::string IniFoldCase(std::string_view name);

class IniDocument
{
public:
    enum class Encoding
    {
        Utf8,
        Utf8Bom,
        Utf16Le,
        Utf16Be
    };

    static IniDocument Parse(std::string_view fileBytes);
    std::string Serialize() const;

    bool HasSection(std::string_view section) const;
    // The value as stored (trimmed, quotes kept), or nullptr when the key is missing.
    const std::string* FindValue(std::string_view section, std::string_view key) const;
    // Section names in file order (first of duplicates only).
    std::vector<std::string_view> SectionNames() const;
    std::vector<std::string_view> KeyNames(std::string_view section) const;
    // The entries of a section as "key=value" (or the key alone for lines without '=').
    std::vector<std::string> SectionEntries(std::string_view section) const;

    // Edits; each returns whether the document changed.
    bool SetValue(std::string_view section, std::string_view key, std::string_view value);
    bool DeleteKey(std::string_view section, std::string_view key);
    bool DeleteSection(std::string_view section);
    // Replaces the entries of a section (created when missing) by `lines`, each written as
    // given with the blanks around its '=' removed.
    bool ReplaceSection(std::string_view section, const std::vector<std::string_view>& lines);

private:
    struct Entry
    {
        std::string key;
        std::string value;
        bool hasEquals = false;
        size_t line = 0;
    };
    struct Section
    {
        std::string name;
        size_t headerLine = 0;
        size_t endLine = 0; // one past its last line
        std::vector<Entry> entries;
        std::unordered_map<std::string, size_t> keyIndex; // folded key -> first entry
    };

    const Section* FindSection(std::string_view name) const;
    const Entry* FindEntry(const Section& s, std::string_view key) const;
    size_t InsertPointOf(const Section& s) const;
    void AppendLines(std::vector<std::string> lines);
    void Reindex();

    std::vector<std::string> m_lines;
    std::string m_eol = "\r\n";
    bool m_finalEol = true;
    Encoding m_encoding = Encoding::Utf8;
    std::vector<Section> m_sections;
    std::unordered_map<std::string, size_t> m_sectionIndex; // folded name -> first section
};
} // namespace halmora::profile
