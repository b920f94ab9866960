// The program's string table: texts by numeric id, read from resources/strings/*.tsv.
//
// File format, one text a line:  <id><TAB><text>
//   ids are decimal 1..65535; '#' at the start of a line begins a comment; empty lines are
//   skipped; the text may use \n, \t, \r and \\ escapes. Each subsystem keeps its texts in a
//   file of its own; an id may appear only once across all files.
#pragma once

#include "platform/base/WinTypes.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace halmora::res
{
class StringTable
{
public:
    // Reads every *.tsv of `folder` (sorted by name). Lines that cannot be read and ids
    // given twice are reported in errors(); the first definition of an id is kept.
    bool LoadFolder(const std::string& folder);
    // Parses one file's text; `origin` names it in error reports.
    void LoadText(std::string_view text, const std::string& origin);

    // The text of `id`, or nullptr.
    const std::string* Find(UINT id) const;
    size_t size() const { return m_texts.size(); }
    const std::vector<std::string>& errors() const { return m_errors; }

private:
    std::unordered_map<UINT, std::string> m_texts;
    std::unordered_map<UINT, std::string> m_origins;
    std::vector<std::string> m_errors;
};

// The program's table, loaded from ResourceDir()/strings on first use (thread-safe).
const StringTable& ProgramStrings();
} // namespace halmora::res

// Copies the text of `id` into buf (at most cap-1 bytes, cut on a character boundary, always
// terminated when cap > 0). Returns the bytes copied; 0 when the id has no text or cap is 0.
// The instance handle is accepted for the original call's shape; there is one table.
int LoadStringA(HINSTANCE instance, UINT id, LPSTR buf, int cap);
