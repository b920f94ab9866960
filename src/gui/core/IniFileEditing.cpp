// Editing a reader's text: values, sections, merges, and the origin records that follow them.

#include "gui/core/IniFileData.h"

#include <strings.h>

namespace
{
// The key of the entry after `key` in a section map, or empty at the end.
std::string NextIniEntryKey(const CYqStringMap& map, const char* key)
{
    std::string next;
    bool seen = false;
    ForEachIniEntry(map, [&](const char* k, const char*) {
        if (seen && next.empty())
            next = k;
        else if (strcasecmp(k, key) == 0)
            seen = true;
    });
    return next;
}

// The name of the section after `name`, or empty.
std::string NextIniSectionName(const IniFileData& d, const char* name)
{
    std::string next;
    bool seen = false;
    d.sections.ForEachInPoolOrder([&](const char* n, const CYqStringMap*) {
        if (seen && next.empty())
            next = n;
        else if (strcasecmp(n, name) == 0)
            seen = true;
    });
    return next;
}

// A record of depth 1 marks where the directive of its file stands. When its item goes, the
// mark moves to the item that follows, if that item came from a nested include.
bool MoveIniOriginMark(IniFileData& d, const IniOrigin& origin, const std::string& followerKey)
{
    IniOrigin follower;
    if (origin.depth != 1 || followerKey.empty() || !d.FindOrigin(followerKey, follower) || follower.depth == 1)
        return false;
    d.SetOrigin(followerKey, origin);
    return true;
}

// The origin key of the item that follows `key` in a section: its next entry, or the next
// section's header.
std::string IniFollowerOriginKey(const IniFileData& d, const char* section, const CYqStringMap& map, const char* key)
{
    const std::string next = NextIniEntryKey(map, key);
    if (!next.empty())
        return IniEntryOriginKey(section, next.c_str());
    return NextIniSectionName(d, section);
}

void ForgetIniKeyOrigin(IniFileData& d, const char* section, const CYqStringMap& map, const char* key)
{
    const std::string originKey = IniEntryOriginKey(section, key);
    IniOrigin origin;
    if (!d.FindOrigin(originKey, origin))
        return;
    d.RemoveOrigin(originKey);
    MoveIniOriginMark(d, origin, IniFollowerOriginKey(d, section, map, key));
}

bool DeleteIniSection(IniFileData& d, const char* section)
{
    const int32_t at = d.sections.Find(section);
    if (at < 0)
        return true;
    const std::string name = d.sections.GetKeyAt(at, nullptr);
    CYqStringMap* map = d.sections.GetAt(at);
    IniOrigin origin;
    bool moved = false;
    if (d.FindOrigin(name, origin))
    {
        d.RemoveOrigin(name);
        std::string follower;
        if (map && map->GetCount() > 0)
            follower = IniEntryOriginKey(name.c_str(), map->GetPool());
        else
            follower = NextIniSectionName(d, name.c_str());
        moved = MoveIniOriginMark(d, origin, follower);
    }
    if (map)
    {
        std::vector<std::string> keys;
        ForEachIniEntry(*map, [&](const char* k, const char*) { keys.emplace_back(k); });
        for (const std::string& k : keys)
        {
            if (moved)
            {
                ForgetIniKeyOrigin(d, name.c_str(), *map, k.c_str());
                map->Remove(k.c_str());
            }
            else
            {
                d.RemoveOrigin(IniEntryOriginKey(name.c_str(), k.c_str()));
            }
        }
    }
    d.sections.Remove(name.c_str());
    return true;
}
} // namespace

bool CYQIniFileReader::WriteProfileString(const char* section, const char* key, const char* value)
{
    IniFileData& d = *m_data;
    if (!d.open || !section || !*section)
        return false;
    d.cursorMap = nullptr;
    if (!key)
    {
        if (d.sections.Find(section) < 0)
            return true;
        d.modified = true;
        return DeleteIniSection(d, section);
    }
    CYqStringMap* map = d.sections.Lookup(section);
    if (!value)
    {
        if (!map || map->Find(key) < 0)
            return true;
        const int32_t at = d.sections.Find(section);
        const std::string name = d.sections.GetKeyAt(at, nullptr);
        ForgetIniKeyOrigin(d, name.c_str(), *map, key);
        map->Remove(key);
        d.modified = true;
        return true;
    }
    if (!*key)
        return false;
    if (!map)
    {
        map = d.NewSectionMap(section);
        if (!map)
            return false;
    }
    if (map->Find(key) >= 0)
    {
        if (!map->SetValue(key, -1, value))
            return false;
        d.modified = true;
        return true;
    }
    // A new key joins the block of the item before it.
    const int32_t at = d.sections.Find(section);
    const std::string name = d.sections.GetKeyAt(at, nullptr);
    std::string previous;
    ForEachIniEntry(*map, [&](const char* k, const char*) { previous = k; });
    const std::string previousKey = previous.empty() ? name : IniEntryOriginKey(name.c_str(), previous.c_str());
    if (!map->AddWithValue(key, -1, value))
        return false;
    IniOrigin origin;
    if (d.FindOrigin(previousKey, origin))
        d.AddOrigin(IniEntryOriginKey(name.c_str(), key), origin.depth, origin.name);
    d.modified = true;
    return true;
}

bool CYQIniFileReader::WriteSection(const char* section, const char* block)
{
    IniFileData& d = *m_data;
    if (!d.open || !section || !*section || !block || !*block)
        return false;
    std::vector<std::pair<std::string, std::string>> pairs;
    for (const char* p = block; *p; p += std::strlen(p) + 1)
    {
        const char* eq = std::strchr(p, '=');
        if (!eq || eq == p)
            return false;
        pairs.emplace_back(std::string(p, eq), std::string(eq + 1));
    }
    d.cursorMap = nullptr;
    CYqStringMap* map = d.sections.Lookup(section);
    if (!map && !(map = d.NewSectionMap(section)))
        return false;
    for (const auto& [k, v] : pairs)
        if (!map->SetValue(k.c_str(), -1, v.c_str()))
            map->AddWithValue(k.c_str(), -1, v.c_str());
    d.modified = true;
    return true;
}

bool CYQIniFileReader::Merge(const CYQIniFileReader& other)
{
    IniFileData& d = *m_data;
    const IniFileData& o = *other.m_data;
    if (!d.open || !o.open)
        return false;
    if (o.sections.GetCount() == 0)
        return true;
    d.cursorMap = nullptr;
    bool ok = true;
    o.sections.ForEachInPoolOrder([&](const char* name, const CYqStringMap* theirs) {
        if (!ok || !theirs || theirs->GetCount() == 0)
            return;
        CYqStringMap* mine = d.sections.Lookup(name);
        if (!mine)
        {
            mine = d.NewSectionMap(name);
            if (!mine)
            {
                ok = false;
                return;
            }
            mine->CopyFrom(*theirs);
        }
        else
        {
            ForEachIniEntry(*theirs, [&](const char* k, const char* v) {
                if (!mine->SetValue(k, -1, v) && !mine->AddWithValue(k, -1, v))
                    ok = false;
            });
        }
        d.modified = true;
    });
    return ok;
}
