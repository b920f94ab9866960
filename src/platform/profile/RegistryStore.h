// The in-memory tree of one registry store and its text form (described in Registry.h).
#pragma once

#include "platform/base/WinTypes.h"

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace halmora::profile
{
struct RegValue
{
    std::string name;
    DWORD type = 0;
    std::string data;
};

struct RegKey
{
    std::string name;
    std::map<std::string, std::unique_ptr<RegKey>> subkeys; // by folded name: enumeration order
    std::vector<RegValue> values;                            // in the order first set

    RegKey* FindSubkey(std::string_view name) const;
    RegKey& AddSubkey(std::string_view name); // the existing one when present
    bool RemoveSubkey(std::string_view name);
    RegValue* FindValue(std::string_view name);
    const RegValue* FindValue(std::string_view name) const;
    void SetValue(std::string_view name, DWORD type, std::string data);
    bool RemoveValue(std::string_view name);
};

// Splits a key path at '\', dropping empty names ("a\\b\" is a, b).
std::vector<std::string> SplitRegistryPath(std::string_view path);

std::string SerializeRegistry(const RegKey& root);
// Reads a store's text into `root` (emptied first). Lines that cannot be read are skipped
// and counted in *badLines when given.
void ParseRegistry(std::string_view text, RegKey& root, size_t* badLines = nullptr);
} // namespace halmora::profile
