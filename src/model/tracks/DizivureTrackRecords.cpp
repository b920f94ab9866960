#include "model/tracks/DizivureTrackRecords.h"

#include "model/records/SampleInfo.h"

namespace halmora::tracks
{
DizivureTrackInfo* GetDizivureTrackInfo(SampleInfo* track, bool create)
{
    if (!track)
        return nullptr;
    auto* info = static_cast<DizivureTrackInfo*>(track->si_StoredVersions);
    if (!info && create)
    {
        info = new DizivureTrackInfo();
        track->si_StoredVersions = info;
    }
    return info;
}

void FreeDizivureTrackInfo(SampleInfo* track)
{
    if (!track)
        return;
    delete static_cast<DizivureTrackInfo*>(track->si_StoredVersions);
    track->si_StoredVersions = nullptr;
}
} // namespace halmora::tracks
