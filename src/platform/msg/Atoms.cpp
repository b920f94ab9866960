// The global atom table. Registered window messages share its number range (0xC000..0xFFFF),
// as on the original platform, and are never deleted.
#include "platform/msg/MessageQueue.h"

#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

namespace
{
constexpr ATOM kFirstStringAtom = 0xC000;
constexpr size_t kMaxAtomName = 255;

struct AtomEntry
{
    std::string name; // as first added
    uint32_t refs = 0;
    bool permanent = false; // registered window messages
};

struct AtomTable
{
    std::mutex m;
    std::map<ATOM, AtomEntry> byAtom;
    std::map<std::string, ATOM> byName; // folded
    ATOM next = kFirstStringAtom;
};

AtomTable& TheAtoms()
{
    static AtomTable* table = new AtomTable;
    return *table;
}

std::string FoldAsciiAtoms(std::string_view s)
{
    std::string r(s);
    for (char& c : r)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return r;
}

// "#123" (decimal, 1..0xBFFF) names an integer atom; a pointer below 0x10000 is one already.
bool IntegerAtom(LPCSTR name, ATOM* out)
{
    auto value = reinterpret_cast<uintptr_t>(name);
    if (value < 0x10000)
    {
        *out = static_cast<ATOM>(value);
        return true;
    }
    if (name[0] != '#')
        return false;
    uint32_t n = 0;
    const char* p = name + 1;
    if (!*p)
        return false;
    for (; *p; ++p)
    {
        if (*p < '0' || *p > '9')
            return false;
        n = n * 10 + static_cast<uint32_t>(*p - '0');
        if (n > 0xFFFF)
            return false;
    }
    *out = static_cast<ATOM>(n);
    return true;
}

ATOM AddAtom(LPCSTR name, bool permanent)
{
    if (!name)
        return 0;
    ATOM integer;
    if (IntegerAtom(name, &integer))
        return integer >= 1 && integer < kFirstStringAtom ? integer : 0;
    size_t len = std::strlen(name);
    if (len == 0 || len > kMaxAtomName)
        return 0;
    AtomTable& t = TheAtoms();
    std::lock_guard lock(t.m);
    auto key = FoldAsciiAtoms(name);
    if (auto it = t.byName.find(key); it != t.byName.end())
    {
        AtomEntry& e = t.byAtom[it->second];
        if (permanent)
            e.permanent = true;
        else
            ++e.refs;
        return it->second;
    }
    // Deleted atoms leave gaps; look for a free number from the last one given out.
    for (uint32_t tries = 0; tries < 0x4000; ++tries)
    {
        ATOM candidate = t.next;
        t.next = t.next == 0xFFFF ? kFirstStringAtom : static_cast<ATOM>(t.next + 1);
        if (!t.byAtom.count(candidate))
        {
            t.byAtom[candidate] = AtomEntry{name, permanent ? 0u : 1u, permanent};
            t.byName[key] = candidate;
            return candidate;
        }
    }
    return 0; // table full
}
} // namespace

UINT RegisterWindowMessageA(LPCSTR name)
{
    if (!name || reinterpret_cast<uintptr_t>(name) < 0x10000 || !*name)
        return 0;
    return AddAtom(name, true);
}

ATOM GlobalAddAtomA(LPCSTR name) { return AddAtom(name, false); }

ATOM GlobalFindAtomA(LPCSTR name)
{
    if (!name)
        return 0;
    ATOM integer;
    if (IntegerAtom(name, &integer))
        return integer >= 1 && integer < kFirstStringAtom ? integer : 0;
    AtomTable& t = TheAtoms();
    std::lock_guard lock(t.m);
    auto it = t.byName.find(FoldAsciiAtoms(name));
    return it == t.byName.end() ? 0 : it->second;
}

UINT GlobalGetAtomNameA(ATOM atom, LPSTR buffer, int bufferChars)
{
    if (!buffer || bufferChars <= 0 || atom == 0)
        return 0;
    std::string name;
    if (atom < kFirstStringAtom)
    {
        name = "#" + std::to_string(atom);
    }
    else
    {
        AtomTable& t = TheAtoms();
        std::lock_guard lock(t.m);
        auto it = t.byAtom.find(atom);
        if (it == t.byAtom.end())
            return 0;
        name = it->second.name;
    }
    size_t n = std::min(name.size(), static_cast<size_t>(bufferChars - 1));
    std::memcpy(buffer, name.data(), n);
    buffer[n] = '\0';
    return static_cast<UINT>(n);
}

ATOM GlobalDeleteAtom(ATOM atom)
{
    if (atom < kFirstStringAtom)
        return 0; // integer atoms are not counted
    AtomTable& t = TheAtoms();
    std::lock_guard lock(t.m);
    auto it = t.byAtom.find(atom);
    if (it == t.byAtom.end())
        return atom;
    AtomEntry& e = it->second;
    if (e.refs > 0)
        --e.refs;
    if (e.refs == 0 && !e.permanent)
    {
        t.byName.erase(FoldAsciiAtoms(e.name));
        t.byAtom.erase(it);
    }
    return 0;
}
