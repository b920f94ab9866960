// Parsing of ini texts with include directives into a reader's maps.

#include "gui/core/IniFileData.h"

#include "osal/YqPath.h"

#include <climits>
#include <cstdlib>
#include <string_view>

namespace
{
bool IsIniBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\b' || c == '\f' || c == '\v' || c == '\a';
}

bool IsIniSpace(char c)
{
    return IsIniBlank(c) || c == '\r' || c == '\n';
}

std::string_view TrimIni(std::string_view s)
{
    while (!s.empty() && IsIniSpace(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && IsIniSpace(s.back()))
        s.remove_suffix(1);
    return s;
}

// The real path of an existing file or folder, or empty.
std::string RealPathOf(const std::string& path)
{
    char resolved[PATH_MAX];
    if (!realpath(path.c_str(), resolved))
        return {};
    return resolved;
}

bool IsInsideFolder(const std::string& file, const std::string& folder)
{
    if (folder.empty() || file.size() <= folder.size())
        return false;
    if (file.compare(0, folder.size(), folder) != 0)
        return false;
    return folder.back() == '/' || file[folder.size()] == '/';
}
} // namespace

IniFileData::IniFileData() : preamble(true), sections(true, true), origins(true)
{
    preamble.SetUnindexed(true);
    sections.SetUnindexed(true);
    origins.SetUnindexed(true);
}

CYqStringMap* IniFileData::NewSectionMap(const char* name)
{
    auto map = std::make_unique<CYqStringMap>(true);
    map->SetUnindexed(true);
    if (!sections.Add(name, -1, map.get()))
        return nullptr;
    return map.release();
}

bool IniFileData::FindOrigin(const std::string& key, IniOrigin& out) const
{
    const char* value = origins.GetValue(key.c_str(), static_cast<int64_t>(key.size()));
    if (!value || value[0] != '#')
        return false;
    char* end = nullptr;
    out.depth = static_cast<int32_t>(std::strtol(value + 1, &end, 10));
    out.name = (end && *end == '#') ? end + 1 : "";
    return true;
}

void IniFileData::AddOrigin(const std::string& key, int32_t depth, const std::string& name)
{
    if (origins.Find(key.c_str(), static_cast<int64_t>(key.size())) >= 0)
        return; // the first record stays
    const std::string value = "#" + std::to_string(depth) + "#" + name;
    origins.AddWithValue(key.c_str(), static_cast<int64_t>(key.size()), value.c_str());
}

void IniFileData::SetOrigin(const std::string& key, const IniOrigin& origin)
{
    const std::string value = "#" + std::to_string(origin.depth) + "#" + origin.name;
    if (!origins.SetValue(key.c_str(), static_cast<int64_t>(key.size()), value.c_str()))
        origins.AddWithValue(key.c_str(), static_cast<int64_t>(key.size()), value.c_str());
}

void IniFileData::RemoveOrigin(const std::string& key)
{
    origins.Remove(key.c_str(), static_cast<int64_t>(key.size()));
}

std::string IniEntryOriginKey(const char* section, const char* key)
{
    return std::string(section) + "[]" + key;
}

std::string IniPreambleOriginKey(const char* key)
{
    return std::string("[??][]") + key;
}

// One parse of a text and the files it includes.
struct IniParser
{
    struct Frame
    {
        std::string text;
        size_t pos = 0;
        std::string name;     // as written in the directive; "??" for the main text
        std::string realPath; // for the cycle check; empty for text from memory
    };

    CYQIniFileReader& reader;
    IniFileData& d;
    std::vector<Frame> stack;
    std::string section;     // the current section (the key map's name)
    CYqStringMap* keyMap = nullptr;
    CYqStringMap* lineMap = nullptr;
    std::string lineSection; // the name of the line map's section
    bool reopened = false;
    int64_t lineCounter = 0;
    int32_t includes = 0;
    std::string rootFolder; // real path of the folder includes must stay inside

    IniParser(CYQIniFileReader& r, IniFileData& data) : reader(r), d(data) {}

    int32_t Depth() const { return static_cast<int32_t>(stack.size()) - 1; }
    const std::string& OriginName() const { return stack.back().name; }
    bool Included() const { return Depth() > 0; }

    void Run(const std::string& text, const std::string& rootPath);
    void Line(std::string_view line);
    void KeepLine(std::string_view line);
    bool Include(std::string_view line);
    void Header(std::string_view line);
    void KeyLine(std::string_view line);
};

void IniParser::Run(const std::string& text, const std::string& rootPath)
{
    stack.push_back(Frame{text, 0, "??", rootPath.empty() ? std::string() : RealPathOf(rootPath)});
    if (!d.folder.empty())
        rootFolder = RealPathOf(d.folder);
    while (!stack.empty())
    {
        Frame& f = stack.back();
        const std::string& t = f.text;
        if (f.pos >= t.size() || t[f.pos] == '\0')
        {
            stack.pop_back();
            continue;
        }
        size_t start = f.pos;
        size_t end = start;
        while (end < t.size() && t[end] != '\r' && t[end] != '\n' && t[end] != '\0')
            ++end;
        // One line end: CR LF, LF CR, or a single CR or LF.
        size_t next = end;
        if (next < t.size() && (t[next] == '\r' || t[next] == '\n'))
        {
            const char first = t[next++];
            if (next < t.size() && (t[next] == '\r' || t[next] == '\n') && t[next] != first)
                ++next;
        }
        f.pos = next;
        while (start < end && IsIniBlank(t[start]))
            ++start;
        if (start == end)
            continue; // blank lines are not kept
        // Copy: an include pushes a frame, which may move the text of this one.
        const std::string line = t.substr(start, end - start);
        Line(line);
    }
}

void IniParser::Line(std::string_view line)
{
    if (line.size() > CYQIniFileReader::kMaxLineLength)
    {
        reader.Warn("line of " + std::to_string(line.size()) + " characters in \"" + OriginName() +
                    "\" is longer than " + std::to_string(CYQIniFileReader::kMaxLineLength) +
                    ": kept as text, not read");
        KeepLine(line);
        return;
    }
    switch (line.front())
    {
    case '#':
    case ';':
        KeepLine(line);
        return;
    case '$':
        if (!Include(line))
            KeepLine(line);
        return;
    case '[':
        Header(line);
        return;
    default:
        KeyLine(line);
        return;
    }
}

void IniParser::KeepLine(std::string_view line)
{
    const std::string key = "#" + std::to_string(++lineCounter);
    const std::string text(line);
    CYqStringMap& map = lineMap ? *lineMap : d.preamble;
    map.AddWithValue(key.c_str(), static_cast<int64_t>(key.size()), text.c_str(), static_cast<int64_t>(text.size()));
    if (!Included())
        return;
    const std::string originKey =
        lineMap ? IniEntryOriginKey(lineSection.c_str(), key.c_str()) : IniPreambleOriginKey(key.c_str());
    d.AddOrigin(originKey, Depth(), OriginName());
}

bool IniParser::Include(std::string_view line)
{
    // "$" blanks "include" (blank or "<") blanks "<" name ">" rest
    size_t i = 1;
    while (i < line.size() && IsIniBlank(line[i]))
        ++i;
    if (line.substr(i, 7) != "include")
        return false;
    i += 7;
    if (i >= line.size() || !(IsIniBlank(line[i]) || line[i] == '<'))
        return false;
    while (i < line.size() && IsIniBlank(line[i]))
        ++i;
    if (i >= line.size() || line[i] != '<')
        return false;
    const size_t close = line.rfind('>');
    if (close == std::string_view::npos || close <= i)
        return false;
    const std::string name(TrimIni(line.substr(i + 1, close - i - 1)));
    if (name.empty())
        return false;

    auto refuse = [&](const std::string& why) {
        reader.Warn("include <" + name + "> in \"" + OriginName() + "\" refused: " + why);
        return false;
    };
    if (d.folder.empty() || rootFolder.empty())
        return refuse("the text has no folder of its own");
    std::string resolved;
    if (name.front() == '/' || !YqOSAL::YqPath::IsDriveLess(YqOSAL::YqString(name.c_str())))
    {
        resolved = name;
    }
    else
    {
        YqOSAL::YqPath joined;
        if (!YqOSAL::YqPath(d.folder.c_str()).Combine(YqOSAL::YqPath(name.c_str()), joined))
            return refuse("the name cannot be joined to the folder");
        resolved = joined.GetPathText();
    }
    const std::string real = RealPathOf(resolved);
    if (real.empty())
        return refuse("no such file");
    if (!IsInsideFolder(real, rootFolder))
        return refuse("the file lies outside the folder \"" + d.folder + "\"");
    for (const Frame& f : stack)
        if (f.realPath == real)
            return refuse("the file includes itself (cycle)");
    if (Depth() + 1 > CYQIniFileReader::kMaxIncludeDepth)
        return refuse("includes nest deeper than " + std::to_string(CYQIniFileReader::kMaxIncludeDepth));
    if (includes >= CYQIniFileReader::kMaxIncludes)
        return refuse("more than " + std::to_string(CYQIniFileReader::kMaxIncludes) + " includes");

    std::string text;
    IniEncoding encoding = IniEncodingUnknown;
    const IniFileCache::ReadResult result = IniFileCache::Instance().Get(real.c_str(), text, encoding);
    if (result == IniFileCache::ReadResult::TooLarge)
        return refuse("the file is too large");
    if (result != IniFileCache::ReadResult::Ok)
        return refuse("the file cannot be read");
    if (text.empty())
        return false; // an empty file: the directive stays as a line
    ++includes;
    stack.push_back(Frame{std::move(text), 0, name, real});
    return true;
}

void IniParser::Header(std::string_view line)
{
    const size_t close = line.rfind(']');
    if (close == std::string_view::npos)
    {
        KeepLine(line);
        return;
    }
    const std::string name(TrimIni(line.substr(1, close - 1)));
    if (name.empty())
    {
        KeepLine(line);
        return;
    }
    const int32_t at = d.sections.Find(name.c_str());
    if (at >= 0)
    {
        // A section met again: its keys go on into the first occurrence, while the header and
        // the lines after it stay where they stood, in the map that was current before.
        CYqStringMap* existing = d.sections.GetAt(at);
        reopened = true;
        KeepLine(line);
        keyMap = existing;
        section = d.sections.GetKeyAt(at, nullptr);
        return;
    }
    CYqStringMap* map = d.NewSectionMap(name.c_str());
    if (!map)
    {
        KeepLine(line);
        return;
    }
    keyMap = lineMap = map;
    section = lineSection = name;
    reopened = false;
    if (Included())
        d.AddOrigin(name, Depth(), OriginName());
}

void IniParser::KeyLine(std::string_view line)
{
    if (!keyMap)
    {
        KeepLine(line); // before the first header: a preamble line
        return;
    }
    const size_t eq = line.find('=');
    if (eq == std::string_view::npos || eq == 0)
    {
        KeepLine(line);
        return;
    }
    const std::string key(TrimIni(line.substr(0, eq)));
    std::string_view value = line.substr(eq + 1);
    while (!value.empty() && IsIniBlank(value.front()))
        value.remove_prefix(1);
    value = TrimIni(value);
    if (reader.m_quoteMode == 1 && value.size() >= 2 && value.front() == '"' && value.back() == '"')
        value = value.substr(1, value.size() - 2);
    const std::string text(value);
    const auto keyLength = static_cast<int64_t>(key.size());
    if (keyMap->Find(key.c_str(), keyLength) >= 0)
    {
        // The last occurrence wins; the line stays in the text too.
        keyMap->SetValue(key.c_str(), keyLength, text.c_str(), static_cast<int64_t>(text.size()));
        KeepLine(line);
        return;
    }
    keyMap->AddWithValue(key.c_str(), keyLength, text.c_str(), static_cast<int64_t>(text.size()));
    if (reopened)
    {
        // Written back as its line, not as an entry of the first occurrence.
        d.AddOrigin(IniEntryOriginKey(section.c_str(), key.c_str()), 2, "??");
        KeepLine(line);
        return;
    }
    if (Included())
        d.AddOrigin(IniEntryOriginKey(section.c_str(), key.c_str()), Depth(), OriginName());
}

bool CYQIniFileReader::Parse(const std::string& text, const std::string& rootPath)
{
    IniParser parser(*this, *m_data);
    parser.Run(text, rootPath);
    return true;
}
