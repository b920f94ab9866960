#include "model/program/CurrentProject.h"

#include "model/base/ChangeChannel.h"
#include "model/base/seams/MixerServices.h"
#include "model/base/seams/PlaybackServices.h"
#include "model/records/ModelTypes.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "model/seams/ArrangerServices.h"

#include <QTimer>

namespace
{
ProjektInfo* g_CurrentProjekt = nullptr;
ProjektInfo* g_ActiveProjekt = nullptr;
int32_t g_ContextMenuKind = 0;
int32_t g_ContextMenuSubKind = 0;

constexpr DWORD kCurrentFlaggedChannel = 0x20000;
constexpr int32_t kCurrentHighIndex = 0x1000000;
constexpr uint32_t kCurrentHighIndexMask = 0xC0FFFFFFu;

bool CurrentIsMultitrack(const ProjektInfo* projekt) { return projekt && projekt->pi_Kind == PI_KIND_ZEZ; }

SampleInfo* CurrentFlaggedTrack(ProjektInfo* projekt)
{
    int32_t left = projekt->pi_Mode;
    for (ListNode* node = projekt->pi_Tracks.lh_TailPred; left > 0 && node && node->ln_Pred; node = node->ln_Pred, --left)
    {
        auto* track = static_cast<SampleInfo*>(node);
        if (halmora::seams::Playback().firstChannelFlags(track) & kCurrentFlaggedChannel)
            return track;
    }
    return nullptr;
}
} // namespace

ProjektInfo* GetCurrentProject() { return g_CurrentProjekt; }

ProjektInfo* SetCurrentProject(ProjektInfo* projekt)
{
    ProjektInfo* previous = g_CurrentProjekt;
    g_CurrentProjekt = projekt;
    return previous;
}

ProjektInfo* GetActiveProject() { return g_ActiveProjekt; }

void SetActiveProject(ProjektInfo* projekt)
{
    if ((projekt && !CurrentIsMultitrack(projekt)) || projekt == g_ActiveProjekt)
        return;
    if (!projekt)
    {
        PostDeferredCall(
            [] {
                if (!g_ActiveProjekt)
                    halmora::seams::Mixer().clearHardwareDisplay();
            },
            500);
    }
    g_ActiveProjekt = projekt;
}

void SetContextMenuKind(int32_t kind, int32_t subKind)
{
    g_ContextMenuKind = kind;
    g_ContextMenuSubKind = subKind;
}

bool IsLinkedMultitrack(const ProjektInfo* projekt)
{
    return CurrentIsMultitrack(projekt) && (projekt->pi_Flags & PI_F_WAVE_VIEW);
}

SampleInfo* GetTrackByIndex(ProjektInfo* projekt, int32_t index)
{
    if (!projekt || index == kTrackIndexNone || !CurrentIsMultitrack(projekt))
        return nullptr;
    if (index == kTrackIndexByContext || index == kTrackIndexByContext2)
    {
        const bool byFlag = g_ContextMenuKind == 28 || g_ContextMenuKind == 64 ||
                            (g_ContextMenuKind == 38 && g_ContextMenuSubKind == 0x20000) ||
                            (IsLinkedMultitrack(projekt) && index == kTrackIndexByContext);
        if (byFlag)
            return CurrentFlaggedTrack(projekt);
        index = projekt->pi_CurrentTrack;
    }
    else if (index == kTrackIndexCurrent)
    {
        index = projekt->pi_CurrentTrack;
    }
    else if (index == kTrackIndexFlagged)
    {
        return CurrentFlaggedTrack(projekt);
    }
    else if (index >= kCurrentHighIndex)
    {
        index = static_cast<int32_t>(static_cast<uint32_t>(index) & kCurrentHighIndexMask);
    }
    int32_t position = 0;
    int32_t left = projekt->pi_Mode;
    for (ListNode* node = projekt->pi_Tracks.lh_Head; left > 0 && node && node->ln_Succ; node = node->ln_Succ, --left)
    {
        if (position++ == index)
            return static_cast<SampleInfo*>(node);
    }
    return nullptr;
}

SampleInfo* GetLastTrack(ProjektInfo* projekt)
{
    if (!projekt || projekt->pi_Mode < 1)
        return nullptr;
    ListNode* last = projekt->pi_Tracks.lh_TailPred;
    return last && last->ln_Pred ? static_cast<SampleInfo*>(last) : nullptr;
}

void SetProjektModified(ProjektInfo* projekt)
{
    if (!projekt || (projekt->pi_Flags & kProjektModifyLocked))
        return;
    if (projekt->pi_Changes == 0)
    {
        projekt->pi_Changes = 1;
        halmora::model::PostChange(halmora::model::Change::OfView(projekt, halmora::model::kViewTitle));
    }
    else
    {
        ++projekt->pi_Changes;
    }
}

void PostDeferredCall(std::function<void()>&& function, int32_t delayMs)
{
    // Without a context object the timer fires in the calling thread's event loop.
    QTimer::singleShot(delayMs < 0 ? 0 : delayMs, [call = std::move(function)]() mutable {
        if (call)
            call();
    });
    function = nullptr;
}
