#include "model/tracks/TrackFolderQueries.h"

#include "model/base/ExecListOps.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"

namespace halmora::tracks
{
namespace
{
// pi_Flags: the project leaves video tracks out of the object searches (purpose 12).
constexpr DWORD kQueriesProjectHidesVideo = 0x4000000;

SampleInfo* QueriesNext(SampleInfo* track) { return static_cast<SampleInfo*>(GetSucc(track)); }

SampleInfo* QueriesFirst(ProjektInfo* projekt)
{
    return projekt ? static_cast<SampleInfo*>(GetHead(&projekt->pi_Tracks)) : nullptr;
}

bool QueriesWithoutObjects(const SampleInfo* track) { return track->si_ObjectCount == 0; }
} // namespace

bool IsFolderTrack(const SampleInfo* track, DWORD exclusionMask)
{
    return track && track->si_FolderSpan != 0 && (track->si_TypeFlags & exclusionMask) == 0;
}

int32_t GetSubTrackCount(const SampleInfo* track) { return track ? track->si_FolderSpan - 1 : -1; }

SampleInfo* FindParentFolderTrack(SampleInfo* track, bool includeSelf)
{
    if (!track)
        return nullptr;
    if (includeSelf && IsFolderTrack(track, 0))
        return track;
    const LONG depth = track->si_FolderDepth;
    if (depth <= 0)
        return nullptr;
    for (auto* p = static_cast<SampleInfo*>(GetPred(track)); p; p = static_cast<SampleInfo*>(GetPred(p)))
        if (IsFolderTrack(p, 0) && p->si_FolderDepth < depth)
            return p;
    return nullptr;
}

bool AreAllSubTracksHidden(SampleInfo* folder)
{
    if (!folder || folder->si_FolderSpan <= 1)
        return false;
    SampleInfo* t = QueriesNext(folder);
    for (int32_t i = 1; i < folder->si_FolderSpan && t; ++i, t = QueriesNext(t))
        if (!IsTrackExcluded(t, 0))
            return false;
    return true;
}

int32_t IsTrackExcluded(const SampleInfo* track, int32_t purpose)
{
    if (!track)
        return 0;
    if (purpose < 0)
        purpose = 0;
    if ((track->si_TrackFlags2 & kTrackBusChannel) && purpose != 0 && purpose != 1 && purpose != 16)
        return 1;
    const bool video = (track->si_TrackFlags & SIT_VIDEO) != 0;
    bool excluded = false;
    switch (purpose)
    {
    case 0:
        excluded = IsHiddenHeight(track->si_CollapsedHeight);
        break;
    case 2:
        excluded = IsFolderTrack(track, 0x40000) || (track->si_TypeFlags & kTypeNotCounted) || video;
        break;
    case 3:
    case 5:
    case 18:
        excluded = IsFolderTrack(track, 0x40002) || video;
        break;
    case 4:
        excluded = IsFolderTrack(track, 0x40002) || video || (track->si_TrackFlags & kTrackMixerHidden);
        break;
    case 6:
        excluded = IsFolderTrack(track, 0x40002) || (track->si_TypeFlags & (SITY_SUBMIX_BUS | SITY_AUX_BUS));
        break;
    case 7:
        excluded = IsFolderTrack(track, 0) && (track->si_TrackFlags2 & kTrackSubTracksShown);
        break;
    case 9:
        excluded = IsFolderTrack(track, 0x40002);
        break;
    case 11:
    case 12:
    case 13:
    case 14:
    case 16:
    case 17:
        excluded = IsFolderTrack(track, 0) && QueriesWithoutObjects(track);
        if (purpose == 12 && !excluded && video)
        {
            const ProjektInfo* p = track->si_Projekt;
            excluded = p && p->pi_Kind == PI_KIND_ZEZ && (p->pi_Flags & kQueriesProjectHidesVideo);
        }
        break;
    default: // 1, 8, 10, 15 and purposes nobody defines: never
        break;
    }
    return excluded ? 1 : 0;
}

int32_t IsTrackExcludedSafe(const ProjektInfo*, const SampleInfo* track, int32_t purpose)
{
    return track ? IsTrackExcluded(track, purpose) : 0;
}

int32_t GetTrackIndexOfVisible(ProjektInfo* projekt, int32_t n)
{
    if (n < 0)
        return -1;
    int32_t index = 0;
    for (SampleInfo* t = QueriesFirst(projekt); t; t = QueriesNext(t), ++index)
        if (!IsTrackExcluded(t, 0) && n-- == 0)
            return index;
    return -1;
}

int32_t GetVisibleIndexOfTrack(ProjektInfo* projekt, int32_t index)
{
    if (index < 0)
        return -1;
    int32_t visible = 0;
    int32_t i = 0;
    for (SampleInfo* t = QueriesFirst(projekt); t; t = QueriesNext(t), ++i)
    {
        const bool shown = !IsTrackExcluded(t, 0);
        if (i == index)
            return shown ? visible : -visible;
        if (shown)
            ++visible;
    }
    return -1;
}

int32_t CountVisibleTracks(ProjektInfo* projekt)
{
    int32_t count = 0;
    for (SampleInfo* t = QueriesFirst(projekt); t; t = QueriesNext(t))
        if (!IsTrackExcluded(t, 0))
            ++count;
    return count;
}
} // namespace halmora::tracks
