// The state of one ini reader, shared by its parser, its editing operations and its writer.
#pragma once

#include "gui/core/IniFileReader.h"
#include "gui/core/StringContainers.h"

#include <string>
#include <vector>

// The origin of an item read from an included file: the include nesting depth (1 for a file
// named by a directive of the main text) and the include name as written in the directive.
// "??" names the main text: such a record (depth 2) marks a key that is also kept as a line
// elsewhere in the text and is therefore never written as an entry.
struct IniOrigin
{
    int32_t depth = 0;
    std::string name;
};

struct IniFileData
{
    IniFileData();

    std::string path;
    std::string folder;
    IniEncoding encoding = IniEncodingUnknown;
    bool open = false;
    bool modified = false;
    bool hasSecurityAttributes = false;
    SECURITY_ATTRIBUTES securityAttributes{};
    bool notReadAsAnsi = false;
    // Lines before the first section header ("#n" keys).
    CYqStringMap preamble;
    // Section name to its entries: key entries and kept lines ("#n" keys) in text order.
    CYqStringObjMap<CYqStringMap> sections;
    // Origin records: "section", "section[]key" or "[??][]#n" to "#depth#name".
    CYqStringMap origins;
    // The next entry of GetNextKey: the section map and the pool offset.
    const CYqStringMap* cursorMap = nullptr;
    uint32_t cursorOffset = 0;
    std::vector<std::string> warnings;

    CYqStringMap* NewSectionMap(const char* name);
    bool FindOrigin(const std::string& key, IniOrigin& out) const;
    void AddOrigin(const std::string& key, int32_t depth, const std::string& name);
    void SetOrigin(const std::string& key, const IniOrigin& origin);
    void RemoveOrigin(const std::string& key);
};

// Origin keys of the three kinds of item.
std::string IniEntryOriginKey(const char* section, const char* key);
std::string IniPreambleOriginKey(const char* key);

// Walks the entries of a map in pool order (the order of the text): fn(key, value).
template <typename Fn>
void ForEachIniEntry(const CYqStringMap& map, Fn&& fn)
{
    const char* p = map.GetPool();
    if (!p)
        return;
    while (*p)
    {
        const char* key = p;
        const char* value = key + std::strlen(key) + 1;
        p = value + std::strlen(value) + 1;
        fn(key, value);
    }
}

// Whether a key is that of a kept line rather than a key entry.
inline bool IsIniLineKey(const char* key)
{
    return key[0] == '#';
}
