#include "tracks/TrackFolders.h"

#include "model/base/ChangeChannel.h"
#include "model/base/ExecListOps.h"
#include "model/program/Notifications.h"
#include "model/records/ExtensionBlocks.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "model/seams/ArrangerServices.h"

#include <array>
#include <climits>

namespace halmora::tracks
{
namespace
{
constexpr NotifyType kFoldersColourChanged = NotifyType::Tracks;
constexpr NotifyType kFoldersTrackShown = NotifyType::Objects;
constexpr DWORD kFoldersProjectHidesVideo = 0x4000000;

SampleInfo* FoldersNext(SampleInfo* track)
{
    auto* next = static_cast<SampleInfo*>(GetSucc(track));
    return next;
}

SampleInfo* FoldersFirst(ProjektInfo* projekt)
{
    return projekt ? static_cast<SampleInfo*>(GetHead(&projekt->pi_Tracks)) : nullptr;
}

bool FoldersHidden(LONG word) { return word <= kHeightHidden; }

// A word that remembers a height: below -3, except INT_MIN (which counts as -3).
bool FoldersRemembers(LONG word) { return word < kHeightFolderHidden && word != INT_MIN; }

void FoldersShowOne(SampleInfo* track, bool all, bool folderVariant)
{
    LONG& word = track->si_CollapsedHeight;
    if (word == kHeightHidden)
    {
        if (all || !folderVariant)
            word = 0;
    }
    else if (word == kHeightFolderHidden || word == INT_MIN)
        word = 0;
    else if (FoldersRemembers(word))
        word = -word;
}

void FoldersHideOne(SampleInfo* track, bool folderVariant)
{
    LONG& word = track->si_CollapsedHeight;
    if (FoldersHidden(word))
        return;
    word = word > 10 ? -word : (folderVariant ? kHeightFolderHidden : kHeightHidden);
}

bool FoldersWithoutObjects(const SampleInfo* track) { return track->si_ObjectCount == 0; }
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
    SampleInfo* t = FoldersNext(folder);
    for (int32_t i = 1; i < folder->si_FolderSpan && t; ++i, t = FoldersNext(t))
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
        excluded = FoldersHidden(track->si_CollapsedHeight);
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
        excluded = IsFolderTrack(track, 0) && FoldersWithoutObjects(track);
        if (purpose == 12 && !excluded && video)
        {
            const ProjektInfo* p = track->si_Projekt;
            excluded = p && p->pi_Kind == PI_KIND_ZEZ && (p->pi_Flags & kFoldersProjectHidesVideo);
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

void RecomputeFolderStructure(ProjektInfo* projekt, bool inheritColour, bool countMarkers)
{
    struct Open
    {
        SampleInfo* folder;
        int32_t remaining;
        DWORD colour;
    };
    std::array<Open, kMaxFolderDepth> stack{};
    int32_t depth = 0;
    LONG visible = 0;
    for (SampleInfo* t = FoldersFirst(projekt); t; t = FoldersNext(t))
    {
        const DWORD oldColour = t->si_Colour;
        const bool opensFolder = t->si_FolderSpan > 1;
        if (depth > 0 && stack[depth - 1].remaining > 0)
        {
            t->si_FolderDepth = depth;
            if (inheritColour && t->si_FolderSpan == 0)
                t->si_Colour = stack[depth - 1].colour;
            for (int32_t i = 0; i < depth; ++i)
            {
                --stack[i].remaining;
                TrackCurves* marks = countMarkers ? t->si_Curves : nullptr;
                TrackCurves* into = stack[i].folder->si_Curves;
                if (marks && into)
                    for (int32_t m = 0; m < 2; ++m)
                        if (marks->tc_ChangeMarks[m])
                            ++into->tc_ChangeMarks[m];
            }
            if (!opensFolder)
                while (depth > 0 && stack[depth - 1].remaining == 0)
                    --depth;
            // A folder that ended inside a deeper one grows until that one closes.
            for (int32_t i = 0; i < depth; ++i)
                if (stack[i].remaining == 0)
                {
                    ++stack[i].folder->si_FolderSpan;
                    ++stack[i].remaining;
                }
        }
        else
            t->si_FolderDepth = depth;
        if (opensFolder)
        {
            if (depth >= kMaxFolderDepth)
                t->si_FolderSpan = 1;
            else
                stack[depth++] = Open{t, t->si_FolderSpan - 1, t->si_Colour};
        }
        t->si_VisibleIndex = visible;
        if (!IsTrackExcluded(t, 2))
            ++visible;
        if (t->si_Colour != oldColour)
            NotifyTrackChanged(projekt, t, kFoldersColourChanged, 0);
    }
    // Folders whose spans reach past the last track end with it.
    for (int32_t i = 0; i < depth; ++i)
        if (stack[i].remaining > 0 && stack[i].remaining < stack[i].folder->si_FolderSpan)
            stack[i].folder->si_FolderSpan -= stack[i].remaining;
}

void ToggleSubTracksShown(SampleInfo* folder)
{
    if (!folder || folder->si_FolderSpan <= 1)
        return;
    bool anyVisible = false;
    bool anyWithFolder = false;
    SampleInfo* t = FoldersNext(folder);
    for (int32_t i = 1; i < folder->si_FolderSpan && t; ++i, t = FoldersNext(t))
    {
        anyVisible = anyVisible || !FoldersHidden(t->si_CollapsedHeight);
        anyWithFolder = anyWithFolder || t->si_CollapsedHeight == kHeightFolderHidden;
    }
    int32_t mode = kVisibilityNoRedraw;
    if (anyVisible)
        mode |= kVisibilityHide | kVisibilityFolder;
    else if (anyWithFolder)
        mode |= kVisibilityShow | kVisibilityFolder;
    ProjektInfo* projekt = folder->si_Projekt;
    t = FoldersNext(folder);
    for (int32_t i = 1; i < folder->si_FolderSpan && t; ++i, t = FoldersNext(t))
        SetTrackVisibility(projekt, t, mode);
    halmora::model::PostChange(
        halmora::model::Change::OfView(projekt, halmora::model::kViewWindow, nullptr, 520, 1));
}

void SetTrackVisibility(ProjektInfo* projekt, SampleInfo* track, int32_t mode)
{
    if (!track)
        return;
    const bool toggle = mode < 0;
    const bool noRedraw = !toggle && (mode & kVisibilityNoRedraw);
    const bool folderVariant = !toggle && (mode & kVisibilityFolder);
    int32_t kind = toggle ? -1 : (mode & 0xFFFF);
    if (toggle)
        kind = FoldersHidden(track->si_CollapsedHeight) ? kVisibilityShow : kVisibilityHide;
    if (kind == kVisibilityShowAll)
    {
        for (SampleInfo* t = FoldersFirst(projekt); t; t = FoldersNext(t))
            FoldersShowOne(t, true, false);
        if (!projekt)
            FoldersShowOne(track, true, false);
    }
    else if (kind == kVisibilityShow)
        FoldersShowOne(track, false, folderVariant);
    else if (kind == kVisibilityHide)
        FoldersHideOne(track, folderVariant);
    if (!noRedraw)
        halmora::model::PostChange(
            halmora::model::Change::OfView(projekt, halmora::model::kViewWindow, nullptr, 8, 1));
    NotifyTrackChanged(projekt, track, kFoldersTrackShown, 0);
}

int32_t GetTrackIndexOfVisible(ProjektInfo* projekt, int32_t n)
{
    if (n < 0)
        return -1;
    int32_t index = 0;
    for (SampleInfo* t = FoldersFirst(projekt); t; t = FoldersNext(t), ++index)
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
    for (SampleInfo* t = FoldersFirst(projekt); t; t = FoldersNext(t), ++i)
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
    for (SampleInfo* t = FoldersFirst(projekt); t; t = FoldersNext(t))
        if (!IsTrackExcluded(t, 0))
            ++count;
    return count;
}
} // namespace halmora::tracks
