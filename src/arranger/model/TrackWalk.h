// Walks over a project's tracks and a track's objects, each bounded by the list's count (a walk
// ends at the list's end or after count nodes, whichever comes first). The visitor returns
// false to stop; a visitor returning void walks everything. The successor is fetched before
// the visitor runs, so a visitor may unlink the node it is given.
//
// Threads: main thread.
#pragma once

#include "model/base/ExecListOps.h"
#include "model/records/PlayListEntry.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"

#include <type_traits>

namespace halmora::arranger
{
template <typename F> bool VisitResult(F& f, SampleInfo* track, int32_t index)
{
    if constexpr (std::is_void_v<decltype(f(track, index))>)
    {
        f(track, index);
        return true;
    }
    else
        return f(track, index);
}

template <typename F> void ForEachTrack(ProjektInfo* projekt, F f)
{
    if (!projekt)
        return;
    int32_t index = 0;
    ListNode* n = GetHead(&projekt->pi_Tracks);
    while (n && index < projekt->pi_Mode)
    {
        ListNode* next = GetSucc(n);
        if (!VisitResult(f, static_cast<SampleInfo*>(n), index))
            return;
        n = next;
        ++index;
    }
}

template <typename F> void ForEachObject(SampleInfo* track, F f)
{
    if (!track)
        return;
    int32_t count = 0;
    const int32_t limit = track->si_ObjectCount;
    ListNode* n = GetHead(&track->si_Objects);
    while (n && count < limit)
    {
        ListNode* next = GetSucc(n);
        auto* o = static_cast<PlayListEntry*>(n);
        if constexpr (std::is_void_v<decltype(f(o))>)
            f(o);
        else if (!f(o))
            return;
        n = next;
        ++count;
    }
}

inline PlayListEntry* PrevObject(const PlayListEntry* o) { return static_cast<PlayListEntry*>(GetPred(o)); }
inline PlayListEntry* NextObject(const PlayListEntry* o) { return static_cast<PlayListEntry*>(GetSucc(o)); }
} // namespace halmora::arranger
