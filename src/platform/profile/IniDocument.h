// One ini file in memory: its text exactly as read (so that a write changes only the lines
// it must) and an index of its sections and keys into that text.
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
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace halmora::profile
{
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

    static IniDocument Parse(std::string fileBytes);
    std::string Serialize() const;

    bool HasSection(std::string_view section) const;
    // The value as stored (trimmed, quotes kept); false when the key is missing. The view
    // lives as long as the document is not changed.
    bool FindValue(std::string_view section, std::string_view key, std::string_view& value) const;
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
    // Offsets are 32-bit to keep the index small; Parse refuses nothing but reads at most
    // the first 4 GiB (an ini file is far smaller).
    struct Line
    {
        uint32_t start = 0; // first byte of the line
        uint32_t end = 0;   // end of its text, before CR LF or LF
        uint32_t next = 0;  // first byte of the following line
    };
    struct Span
    {
        uint32_t offset = 0;
        uint32_t length = 0;
    };
    struct Entry
    {
        Span key;
        Span value;
        uint32_t line = 0;
        bool hasEquals = false;
    };
    // Sorted (hash of the folded name, position) pairs: a lookup is a binary search, and
    // among equal names the first in the file comes first.
    using NameIndex = std::vector<std::pair<uint64_t, uint32_t>>;
    struct Section
    {
        Span name;
        size_t headerLine = 0;
        size_t endLine = 0; // one past its last line
        size_t firstEntry = 0;
        size_t entryCount = 0;
        NameIndex keyIndex; // positions relative to firstEntry
    };

    std::string_view TextOf(Span s) const { return std::string_view(m_text).substr(s.offset, s.length); }
    const Section* FindSection(std::string_view name) const;
    const Entry* FindEntry(const Section& s, std::string_view key) const;
    size_t InsertPointOf(const Section& s) const;
    // Text edits at line granularity; each re-indexes the document.
    void InsertLinesAt(size_t lineIndex, const std::vector<std::string>& lines);
    void EraseLines(size_t from, size_t to);
    void Reindex();

    std::string m_text; // decoded to UTF-8, with the file's own line breaks
    std::string m_eol = "\r\n";
    Encoding m_encoding = Encoding::Utf8;
    std::vector<Line> m_lines;
    std::vector<Entry> m_entries;
    std::vector<Section> m_sections;
    NameIndex m_sectionIndex;
};
} // namespace halmora::profile
