#include "model/tracks/ObjectGroupNumbers.h"

#include "model/base/ExecListOps.h"
#include "model/records/PlayListEntry.h"
#include "model/records/ProjectStore.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "model/tracks/TrackFolderQueries.h"

#include <algorithm>
#include <vector>

namespace halmora::model
{
namespace
{
constexpr int32_t kLastGroupNumber = 59999;
constexpr DWORD kObj3FreeForRange = 0x1000;
int32_t g_nextGroupCounter = 1;

template <typename F> void ForEachOpenVirtualProject(F f)
{
    if (!g_ProjectStore)
        return;
    for (ListNode* n = GetHead(&g_ProjectStore->sb_PLProjekts.cl_List); n; n = GetSucc(n))
        f(static_cast<ProjektInfo*>(n));
}

template <typename F> void ForEachObject(ProjektInfo* projekt, F f)
{
    if (!projekt)
        return;
    for (ListNode* t = GetHead(&projekt->pi_Tracks); t; t = GetSucc(t))
        for (ListNode* o = GetHead(&static_cast<SampleInfo*>(t)->si_Objects); o; o = GetSucc(o))
            f(static_cast<PlayListEntry*>(o));
}

bool UsedAnywhere(int32_t number)
{
    bool used = false;
    ForEachOpenVirtualProject([&](ProjektInfo* p) { used = used || IsGroupNumberUsed(p, number); });
    return used;
}
} // namespace

bool IsGroupNumberUsed(ProjektInfo* projekt, int32_t number)
{
    bool used = false;
    ForEachObject(projekt, [&](PlayListEntry* o) {
        used = used || static_cast<uint16_t>(o->ple_GroupNumber) == number ||
               static_cast<uint16_t>(o->ple_SavedGroupNumber) == number;
    });
    return used;
}

bool IsGroupNumberUsedElsewhere(ProjektInfo* projekt, int32_t number)
{
    bool used = false;
    ForEachOpenVirtualProject([&](ProjektInfo* p) { used = used || (p != projekt && IsGroupNumberUsed(p, number)); });
    return used;
}

int32_t HighestGroupNumber(ProjektInfo* projekt)
{
    int32_t highest = 0;
    ForEachObject(projekt, [&](PlayListEntry* o) {
        highest = std::max({highest, static_cast<int32_t>(static_cast<uint16_t>(o->ple_GroupNumber)),
                            static_cast<int32_t>(static_cast<uint16_t>(o->ple_SavedGroupNumber))});
    });
    return highest;
}

int32_t FindFreeGroupNumber()
{
    // One pass collects the numbers in use; the smallest free one follows.
    std::vector<bool> used(kLastGroupNumber + 1, false);
    ForEachOpenVirtualProject([&](ProjektInfo* p) {
        ForEachObject(p, [&](PlayListEntry* o) {
            const uint16_t g = static_cast<uint16_t>(o->ple_GroupNumber);
            const uint16_t s = static_cast<uint16_t>(o->ple_SavedGroupNumber);
            if (g <= kLastGroupNumber)
                used[g] = true;
            if (s <= kLastGroupNumber)
                used[s] = true;
        });
    });
    for (int32_t n = 1; n <= kLastGroupNumber; ++n)
        if (!used[n])
            return n;
    return 0;
}

int32_t FindNextFreeGroupNumber(int32_t start)
{
    int32_t n = start > 0 ? start : g_nextGroupCounter;
    g_nextGroupCounter = n;
    for (; n <= kLastGroupNumber; ++n)
        if (!UsedAnywhere(n))
        {
            g_nextGroupCounter = n + 1;
            return n;
        }
    return 0;
}

// Track kinds of the track test: 6 locked against new objects, 0 not usable.
bool TrackRefusesObjects(SampleInfo* track)
{
    return tracks::IsTrackExcluded(track, 6) != 0 || tracks::IsTrackExcluded(track, 0) != 0;
}

int32_t IsTrackFreeForRange(ProjektInfo* projekt, int32_t trackIndex, int64_t start, int64_t length,
                            SampleInfo** track, bool ignoreMarkedFree)
{
    const int32_t count = projekt ? projekt->pi_Mode : 0;
    const int32_t index = std::min(trackIndex, count);
    SampleInfo* t = nullptr;
    int32_t i = 0;
    for (ListNode* n = projekt ? GetHead(&projekt->pi_Tracks) : nullptr; n; n = GetSucc(n), ++i)
        if (i == index)
        {
            t = static_cast<SampleInfo*>(n);
            break;
        }
    if (track)
        *track = t;
    if (!t || TrackRefusesObjects(t))
        return 0;
    for (ListNode* n = GetHead(&t->si_Objects); n; n = GetSucc(n))
    {
        const auto* o = static_cast<const PlayListEntry*>(n);
        if (ignoreMarkedFree && (o->ple_Flags3 & kObj3FreeForRange))
            continue;
        if (o->ple_StartZeit < start + length && o->ple_EndZeit > start)
            return 0;
    }
    return 1;
}
} // namespace halmora::model
