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

SampleInfo* FoldersNext(SampleInfo* track)
{
    auto* next = static_cast<SampleInfo*>(GetSucc(track));
    return next;
}

SampleInfo* FoldersFirst(ProjektInfo* projekt)
{
    return projekt ? static_cast<SampleInfo*>(GetHead(&projekt->pi_Tracks)) : nullptr;
}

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
    if (IsHiddenHeight(word))
        return;
    word = word > 10 ? -word : (folderVariant ? kHeightFolderHidden : kHeightHidden);
}
} // namespace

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
        anyVisible = anyVisible || !IsHiddenHeight(t->si_CollapsedHeight);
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
        kind = IsHiddenHeight(track->si_CollapsedHeight) ? kVisibilityShow : kVisibilityHide;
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
} // namespace halmora::tracks
