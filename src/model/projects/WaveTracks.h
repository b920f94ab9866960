// The tracks of a project in list order (the undo and range code pairs them by index).
#pragma once

#include "model/base/ExecListOps.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"

#include <vector>

namespace halmora::model
{
inline std::vector<SampleInfo*> WaveTracks(ProjektInfo* projekt)
{
    std::vector<SampleInfo*> tracks;
    if (!projekt)
        return tracks;
    for (ListNode* n = GetHead(&projekt->pi_Tracks); n; n = GetSucc(n))
        tracks.push_back(static_cast<SampleInfo*>(n));
    return tracks;
}
} // namespace halmora::model
