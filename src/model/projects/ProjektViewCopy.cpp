// The view state that undo steps of virtual projects keep.
#include "model/projects/ProjektCreate.h"
#include "model/base/Settings.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "model/seams/SurroundServices.h"
#include "model/store/SampleStoreSeams.h"
#include "model/base/seams/PlaybackServices.h"

namespace
{
}

void CopyPaneViewStates(const ProjektInfo* source, ProjektInfo* target)
{
    if (!source || !target)
        return;
    const ListNode* from = source->pi_Tracks.lh_Head;
    ListNode* to = target->pi_Tracks.lh_Head;
    const int32_t count = source->pi_Mode < target->pi_Mode ? source->pi_Mode : target->pi_Mode;
    const int32_t panes = source->pi_Displays < PANE_COUNT ? source->pi_Displays : PANE_COUNT;
    for (int32_t i = 0; i < count; ++i, from = from->ln_Succ, to = to->ln_Succ)
    {
        if (!from || !from->ln_Succ || !to || !to->ln_Succ)
            return;
        const auto* s = static_cast<const SampleInfo*>(from);
        auto* t = static_cast<SampleInfo*>(to);
        for (int32_t pane = 0; pane < panes; ++pane)
        {
            const PaneViewState& a = s->si_Panes[pane];
            PaneViewState& b = t->si_Panes[pane];
            b.valueMax = a.valueMax;
            b.valueMin = a.valueMin;
            b.firstSample = a.firstSample;
            b.lastSample = a.lastSample;
            b.scale = a.scale;
            b.paneIndex = pane;
        }
    }
}

void StoreViewInUndoStep(ProjektInfo* projekt)
{
    if (!projekt || projekt->pi_Kind != PI_KIND_ZEZ)
        return;
    if (!(halmora::model::Settings().undoFlags() & 1))
        return;
    const int32_t list = (projekt->pi_Flags & PI_F_XFADE_EDITOR) ? 1 : 0;
    ListNode* node = projekt->pi_Undo[list].lh_Head;
    for (int32_t i = 0; i < projekt->pi_UndoPosition[list] && node && node->ln_Succ; ++i)
        node = node->ln_Succ;
    if (!node || !node->ln_Succ)
        return; // an empty list, or a position beyond it
    auto* step = static_cast<ProjektInfo*>(node);
    CopyPaneViewStates(projekt, step);
    step->pi_RangeInfo = projekt->pi_RangeInfo;
    if (!halmora::seams::Playback().isPlaying())
        halmora::seams::Surround().surroundFollowRange(projekt);
}
