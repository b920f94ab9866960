#include "routing/CurveAutomationState.h"

#include "arranger/CurveIds.h"
#include "arranger/model/TrackQueries.h"
#include "model/base/ChangeChannel.h"
#include "model/base/ExecListOps.h"
#include "model/base/Prompts.h"
#include "model/base/seams/MixerServices.h"
#include "model/program/CurrentProject.h"
#include "model/program/Notifications.h"
#include "model/records/CurveRecords.h"
#include "model/records/ExtensionBlocks.h"
#include "model/records/PlayListEntry.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "model/seams/ArrangerServices.h"
#include "model/seams/DocumentServices.h"
#include "model/seams/ObjectEditorServices.h"
#include "model/tracks/Iterators.h"
#include "model/tracks/TrackLanes.h"
#include "model/tracks/TrackObjectBlocks.h"
#include "osal/ProgramText.h"
#include "platform/kernel/Time.h"
#include "routing/AuxSends.h"
#include "routing/CurveNames.h"
#include "routing/TrackRoutes.h"
#include "tracks/ObjectCurves.h"
#include "tracks/TrackCurves.h"

#include <algorithm>
#include <map>
#include <set>
#include <vector>

namespace halmora::routing
{
namespace
{
constexpr NotifyType kNotifyAutomationMode = NotifyType::AutomationMode;
constexpr NotifyType kNotifyVisibleCurve = NotifyType::VisibleCurve;
constexpr NotifySource kNotifyAnySource = -1;
constexpr int32_t kModeTrim = 4;
// The mixer strip refresh of a lane step: every part but the one that rebuilds the strip.
constexpr DWORD kStripAllButLayout = ~DWORD{0x80000};

// A curve list of a track or an object.
struct CsList
{
    ListHeader* list;
    int32_t* count;
};

CsList CsCurvesOf(SampleInfo* track, PlayListEntry* object)
{
    if (object)
        return {&object->ple_Curves, &object->ple_CurveCount};
    return {&track->si_CurvePoints, &track->si_CurvePointCount};
}

int32_t CsVisibleId(SampleInfo* track, PlayListEntry* object)
{
    return object ? object->ple_CurrentCurveId : track->si_CurrentCurveId;
}

bool CsIsEmptyInactive(const AutomationCurve* c)
{
    return c && !(c->ac_Flags & kCurveActive) && c->ac_PointCount == 0;
}

void CsSetVisibleOfObject(ProjektInfo* projekt, SampleInfo* track, int32_t id, PlayListEntry* object, DWORD options)
{
    if (object->ple_CurrentCurveId == id)
        return;
    const int32_t previous = object->ple_CurrentCurveId;
    object->ple_CurrentCurveId = id;
    if ((options & VisibleCurveDropEmpty) &&
        CsIsEmptyInactive(FindCurveInList(&object->ple_Curves, &object->ple_CurveCount, previous, 0)))
    {
        DeleteObjectCurve(object, previous);
        NotifyCurveRemoved(track, object, previous);
        object->ple_PlayState |= tracks::kObjectCurvesChanged;
    }
    if ((options & VisibleCurveShowOnly) && id != -1)
    {
        if (AutomationCurve* c = FindCurveInList(&object->ple_Curves, &object->ple_CurveCount, id, 0))
            c->ac_Flags |= kCurveShown;
        else
            tracks::FindObjectCurve(object, id, 2);
    }
    if (track)
        NotifyTrackChanged(projekt, track, kNotifyVisibleCurve, kNotifyAnySource);
    model::PostChange(model::Change::OfObject(projekt, object, object->ple_StartZeit, object->ple_EndZeit,
                                              NotifyNumber(kNotifyVisibleCurve)));
    if (track)
        halmora::model::PostChange(
            halmora::model::Change::OfView(projekt, halmora::model::kViewTracks, track));
}

// The lanes of SetVisibleCurve: with VisibleCurveCurrentLane a lane already showing the curve
// becomes current (unless the lanes are folded away), else the curve goes into the current lane.
void CsShowInLanes(ProjektInfo* projekt, SampleInfo* track, int32_t id, DWORD options)
{
    const bool laneFlag = (options & VisibleCurveLaneFlag) != 0;
    if (!(options & VisibleCurveCurrentLane))
    {
        ShowCurveInTrackLane(projekt, track, id, laneFlag, false);
        return;
    }
    if (FindLaneIndexByKind(track, id) >= 0 && !AreTrackLanesHidden(track))
    {
        SelectLaneByKind(projekt, track, id);
        return;
    }
    const int32_t current = GetSelectedLaneIndex(track);
    if (current >= 0)
    {
        bool changed = false;
        SetLaneKind(projekt, track, current, id, false, &changed);
    }
    else
        ShowCurveInTrackLane(projekt, track, id, laneFlag, false);
}
} // namespace

void SetVisibleCurve(ProjektInfo* projekt, SampleInfo* track, int32_t id, PlayListEntry* object, DWORD options)
{
    if (object)
    {
        CsSetVisibleOfObject(projekt, track, id, object, options);
        return;
    }
    if (!track)
        return;
    if (id != -1 && !(options & VisibleCurveShowOnly))
        SetTrackCurveActive(track, id, 1);
    CsShowInLanes(projekt, track, id, options);
    if ((options & VisibleCurveStartPoint) && id != -1)
        tracks::EnsureCurveStartPoint(projekt, track, id,
                                      static_cast<float>(tracks::GetCurveDefaultValue(projekt, track, id)));
    if (options & VisibleCurveThrottled)
    {
        TrackCurves* block = GetTrackCurves(track, 1);
        const uint32_t now = GetTickCount();
        if (id == track->si_CurrentCurveId)
        {
            if (block)
                block->tc_VisibleCurveTime = now;
        }
        else if (block && now - block->tc_VisibleCurveTime < kVisibleCurveSwitchInterval)
            return;
    }
    if (id == track->si_CurrentCurveId)
        return;
    const int32_t previous = track->si_CurrentCurveId;
    track->si_CurrentCurveId = id;
    if ((options & VisibleCurveDropEmpty) &&
        CsIsEmptyInactive(FindCurveInList(&track->si_CurvePoints, &track->si_CurvePointCount, previous, 0)) &&
        DeleteCurveById(&track->si_CurvePoints, &track->si_CurvePointCount, previous))
        NotifyCurveRemoved(track, nullptr, previous);
    if ((options & VisibleCurveShowOnly) && id != -1)
    {
        if (AutomationCurve* c = FindCurveInList(&track->si_CurvePoints, &track->si_CurvePointCount, id, 0))
            c->ac_Flags |= kCurveShown;
        else if (AutomationCurve* made = FindTrackCurve(track, id, true))
            made->ac_Flags = (made->ac_Flags | kCurveShown) & ~kCurveActive;
    }
    NotifyTrackChanged(projekt, track, kNotifyVisibleCurve, kNotifyAnySource);
    halmora::model::PostChange(halmora::model::Change::OfView(projekt, halmora::model::kViewTracks, track));
}

PlayListEntry* FindAutomationObject(ProjektInfo*, SampleInfo* track)
{
    if (!track)
        return nullptr;
    PlayListEntry* current = seams::ObjectEditor().editorObject();
    PlayListEntry* firstSelected = nullptr;
    PlayListEntry* first = nullptr;
    int32_t left = track->si_ObjectCount;
    for (ListNode* n = GetHead(&track->si_Objects); n && left > 0; n = GetSucc(n), --left)
    {
        auto* o = static_cast<PlayListEntry*>(n);
        if (!first)
            first = o;
        if (o->ple_Flags & PLE_F_SELECTED)
        {
            if (o == current)
                return o;
            if (!firstSelected)
                firstSelected = o;
        }
    }
    return firstSelected ? firstSelected : first;
}

void SelectAdjacentCurve(ProjektInfo* projekt, SampleInfo* track, PlayListEntry* object, int32_t direction)
{
    if (!track)
    {
        track = GetTrackByIndex(projekt, GetCurrentTrackIndex(projekt));
        if (!track)
            return;
        object = nullptr;
        if (IsObjectAutomationContext(track))
        {
            object = FindAutomationObject(projekt, track);
            if (!object)
                return;
        }
    }
    const bool forward = direction == 0;
    const int32_t lanes = GetTrackLaneCount(track);
    if (!object && lanes > 0 && seams::Document().displayOptionLanes())
    {
        const int32_t current = GetSelectedLaneIndex(track);
        int32_t next = 0;
        if (forward)
            next = current < 0 || current + 1 >= lanes ? 0 : current + 1;
        else
            next = current <= 0 ? lanes - 1 : current - 1;
        SelectLaneByIndex(projekt, track, next);
        SetVisibleCurve(projekt, track, GetLaneKind(track, next), nullptr, 0);
        halmora::model::PostChange(halmora::model::Change::OfMixer(projekt, track, kStripAllButLayout, -1));
        halmora::model::PostChange(
            halmora::model::Change::OfView(projekt, halmora::model::kViewTracks, track));
        return;
    }
    // Menu order: the sort key, then the id. Two effects' curves of one parameter number share
    // a key; the id keeps them apart, so a step never passes over one of them.
    const int32_t visible = CsVisibleId(track, object);
    const double visibleKey = visible == -1 ? -1.0 : AutomationCurveSortKey(visible);
    auto before = [](double ka, int32_t a, double kb, int32_t b) { return ka != kb ? ka < kb : a < b; };
    const CsList owner = CsCurvesOf(track, object);
    int32_t best = -1;
    double bestKey = 0.0;
    char name[64];
    char item[64];
    for (AutomationCurve* c = NextCurveInList(owner.list, nullptr); c; c = NextCurveInList(owner.list, c))
    {
        const double key = AutomationCurveSortKey(c->ac_Id);
        if (key <= -1.0)
            continue;
        if (object && GetAutomationCurveName(projekt, track, object, c->ac_Id, name, sizeof name, item,
                                             sizeof item) == 0)
            continue;
        const bool candidate =
            forward ? (visible == -1 || before(visibleKey, visible, key, c->ac_Id))
                    : (visible != -1 && before(key, c->ac_Id, visibleKey, visible));
        if (!candidate)
            continue;
        if (best == -1 || (forward ? before(key, c->ac_Id, bestKey, best) : before(bestKey, best, key, c->ac_Id)))
        {
            best = c->ac_Id;
            bestKey = key;
        }
    }
    SetVisibleCurve(projekt, track, best, object, 0);
}

void SyncObjectEffectPluginIds(ProjektInfo* projekt, SampleInfo* track, PlayListEntry* object)
{
    SyncObjectEffectPluginIds(projekt, track, object, HostPluginSlots());
}

void SyncObjectEffectPluginIds(ProjektInfo* projekt, SampleInfo* track, PlayListEntry* object,
                               const PluginSlotAccess& slots)
{
    // The master's curves have no track record here: without track and object nothing is kept.
    if (!track && !object)
        return;
    const CsList owner = CsCurvesOf(track, object);
    for (AutomationCurve* c = NextCurveInList(owner.list, nullptr); c; c = NextCurveInList(owner.list, c))
    {
        const int32_t slot = GetCurvePluginSlot(c);
        if (slot < 1)
            continue;
        const int64_t instance = slots.instanceAt(projekt, track, object, slot - 1);
        if (instance != kPluginHostUnknown)
            c->ac_PluginId = static_cast<uint32_t>(instance);
    }
}

void ResyncEffectCurves(ProjektInfo* projekt, SampleInfo* track, PlayListEntry* object)
{
    ResyncEffectCurves(projekt, track, object, HostPluginSlots());
}

void ResyncEffectCurves(ProjektInfo* projekt, SampleInfo* track, PlayListEntry* object, const PluginSlotAccess& slots)
{
    if (!track && !object)
        return;
    const CsList owner = CsCurvesOf(track, object);
    // Every curve is decided against the slots as they stand, before anything changes: curves
    // of two plug-ins that swapped slots take each other's ids, and no decision may see an id
    // another curve has only just taken.
    struct Move
    {
        AutomationCurve* curve;
        int32_t index;
        int32_t newId;
    };
    std::vector<Move> moves;
    std::set<int32_t> removed;
    for (AutomationCurve* c = NextCurveInList(owner.list, nullptr); c; c = NextCurveInList(owner.list, c))
    {
        const int32_t slot = GetCurvePluginSlot(c);
        // A curve that never had a plug-in recorded has nothing to follow.
        if (slot < 1 || c->ac_PluginId == 0)
            continue;
        const int64_t present = slots.instanceAt(projekt, track, object, slot - 1);
        if (present == kPluginHostUnknown || present == static_cast<int64_t>(c->ac_PluginId))
            continue;
        const int64_t found = slots.findIndexById(projekt, track, object, c->ac_PluginId);
        if (found == kPluginHostUnknown)
            continue;
        if (found >= 0)
            moves.push_back({c, static_cast<int32_t>(found),
                             MakePluginCurveId(128 + static_cast<int32_t>(found), GetCurveParameterNumber(c))});
        else
            removed.insert(c->ac_Id);
    }
    if (moves.empty() && removed.empty())
        return;
    std::map<int32_t, int32_t> remap;
    for (const Move& m : moves)
        remap[m.curve->ac_Id] = m.newId;

    const int32_t visible = CsVisibleId(track, object);
    int32_t newVisible = visible;
    if (removed.count(visible))
        newVisible = -1;
    else if (auto it = remap.find(visible); it != remap.end())
        newVisible = it->second;

    if (!object)
    {
        // Lanes by the kinds they showed before: removed ones go (from the bottom up), the
        // others follow their curve.
        for (int32_t i = GetTrackLaneCount(track) - 1; i >= 0; --i)
        {
            const int32_t kind = GetLaneKind(track, i);
            if (removed.count(kind))
                RemoveTrackLane(projekt, track, i);
            else if (auto it = remap.find(kind); it != remap.end())
                GetTrackLane(track, i)->tl_Kind = it->second;
        }
    }
    for (int32_t id : removed)
        DeleteCurveById(owner.list, owner.count, id);
    std::set<int32_t> told;
    for (const Move& m : moves)
    {
        if (told.insert(m.index).second)
            slots.setSlotIndex(projekt, track, object, m.index);
        m.curve->ac_Id = m.newId;
    }
    if (object && !removed.empty())
        object->ple_PlayState |= tracks::kObjectCurvesChanged;

    if (newVisible != visible)
    {
        // The record still names the old id, so the switch below sees a change.
        SetVisibleCurve(projekt, track, newVisible, object, 0);
    }
    if (!object)
        ResyncInstrumentSlots(projekt);
    if (!removed.empty())
        halmora::model::PostChange(
            halmora::model::Change::OfView(projekt, halmora::model::kViewWindow, nullptr, 1, 0));
}


void ClearTrackCurveEditFlags(SampleInfo* track)
{
    if (!track)
        return;
    for (AutomationCurve* c = NextCurveInList(&track->si_CurvePoints, nullptr); c;
         c = NextCurveInList(&track->si_CurvePoints, c))
        c->ac_Flags &= ~kCurveEditFlagged;
}

void ClearAllCurveEditFlags(ProjektInfo* projekt)
{
    if (!projekt)
        return;
    for (ListNode* n = GetHead(&projekt->pi_Tracks); n; n = GetSucc(n))
        ClearTrackCurveEditFlags(static_cast<SampleInfo*>(n));
}

bool IsTrackCurveEditFlagged(SampleInfo* track, int32_t id)
{
    return track && IsEntryEditFlagged(track, FindCurveInList(&track->si_CurvePoints, &track->si_CurvePointCount, id, 0));
}

bool TrackHasEditFlaggedCurve(SampleInfo* track)
{
    if (!track || !IsAutomationPreviewOn())
        return false;
    for (AutomationCurve* c = NextCurveInList(&track->si_CurvePoints, nullptr); c;
         c = NextCurveInList(&track->si_CurvePoints, c))
        if (c->ac_Flags & kCurveEditFlagged)
            return true;
    return false;
}

bool FlagCurveEdited(ProjektInfo* projekt, SampleInfo* track, int32_t id, bool makeVisible)
{
    if (!track || !IsAutomationPreviewOn() || !TestTrackAutomationMode(projekt, track, 0x4000, id))
        return false;
    AutomationCurve* c = FindCurveInList(&track->si_CurvePoints, &track->si_CurvePointCount, id, 2);
    if (!c)
        return false;
    const bool isNew = !(c->ac_Flags & kCurveEditFlagged);
    c->ac_Flags |= kCurveEditFlagged;
    if (makeVisible)
        SetVisibleCurve(projekt, track, id, nullptr, VisibleCurveStartPoint);
    if (isNew) halmora::model::PostChange(halmora::model::Change::OfMixer(projekt, track, 0, -1));
    return true;
}

namespace
{
int32_t CsCycledMode(int32_t old, int32_t mode)
{
    if (mode != kCycleAutomationMode)
        return mode;
    if (old < 0)
        return 256;
    if (old == 0)
        return 1;
    if (old == 256)
        return -1;
    return old ^ 0x100;
}

void CsSetTrackMode(ProjektInfo* projekt, SampleInfo* track, int32_t next)
{
    const int32_t old = static_cast<int32_t>(track->si_AutomationMode);
    if (next == old)
        return;
    track->si_AutomationMode = static_cast<DWORD>(next);
    ClearTrackCurveEditFlags(track);
    const bool trim = old == kModeTrim || next == kModeTrim;
    NotifyTrackChanged(projekt, track, trim ? kNotifyVisibleCurve : kNotifyAutomationMode, kNotifyAnySource);
    halmora::model::PostChange(
        halmora::model::Change::OfView(projekt, halmora::model::kViewWindow, nullptr, 1, 0));
}
} // namespace

int32_t CycleTrackAutomationMode(ProjektInfo* projekt, SampleInfo* track, int32_t mode, bool group)
{
    if (!track)
        track = GetTrackByIndex(projekt, kTrackIndexByContext2);
    if (!track)
        return -1;
    const int32_t next = CsCycledMode(static_cast<int32_t>(track->si_AutomationMode), mode);
    CsSetTrackMode(projekt, track, next);
    if (group && projekt)
    {
        SiIteratorWithChannelGrouping members(projekt, track, 0);
        for (; members.current && !members.IsAtLimit(); members.Advance())
            if (members.current != track && !members.Skip())
                CsSetTrackMode(projekt, members.current, next);
    }
    return next;
}

void SetCurveLogarithmic(AutomationCurve* curve, bool on, bool convert)
{
    if (!curve || ((curve->ac_Flags & kCurveFaderLaw) != 0) == on)
        return;
    if (convert)
        for (RubberListEntry* p = FirstPoint(curve); p; p = NextPoint(p))
            p->rle_Value = on ? GainValueToFaderPos(p->rle_Value) : FaderPosToGainValue(p->rle_Value);
    curve->ac_Flags = on ? (curve->ac_Flags | kCurveFaderLaw) : (curve->ac_Flags & ~kCurveFaderLaw);
}

void PrepareCurvePaste(SampleInfo* track, PlayListEntry* object, const AutomationCurve* source,
                       AutomationCurve* curve, int32_t id, bool markActive)
{
    if (!curve)
        return;
    if (object && source)
        curve->ac_Flags = (curve->ac_Flags & ~kCurveFaderLaw) | (source->ac_Flags & kCurveFaderLaw);
    if (id != kCurveIdVolume && GetCurveEffectNumber(id) != kSendCurveEffect)
        for (RubberListEntry* p = FirstPoint(curve); p; p = NextPoint(p))
            p->rle_Value = std::clamp(p->rle_Value, -32768.0f, 32767.0f);
    if (!markActive)
        return;
    curve->ac_Flags |= kCurveShown;
    if (object)
        tracks::SetObjectCurveActive(object, id, 1);
    else if (track)
        SetTrackCurveActive(track, id, 1);
}

std::string InsertCurvePromptText(int32_t written, int32_t selected, bool objects, bool shiftNote)
{
    if (written >= selected)
        return {};
    std::string text = GetProgramText(42250, "<Insert automation curve:>");
    text += "\n";
    if (objects)
    {
        if (written > 0)
        {
            std::string line = GetProgramText(42256, "<No automation curve was written in %1 of %2 objects!>");
            auto put = [&line](const char* marker, int32_t value) {
                if (const size_t at = line.find(marker); at != std::string::npos)
                    line.replace(at, 2, std::to_string(value));
            };
            put("%1", selected - written);
            put("%2", selected);
            text += line;
        }
        else
            text += GetProgramText(42255, "<No automation curve was written in all selected objects!>");
        text += "\n\n";
        text += GetProgramText(42257, "<Please select destination curve(s)>");
    }
    else
        text += GetProgramText(42253, "<Please select destination curve(s)>");
    if (shiftNote)
    {
        text += "\n\n";
        text += GetProgramText(42252, "<Use SHIFT key to use source curve as destination curve>");
    }
    return text;
}

void ShowInsertCurvePrompt(int32_t written, int32_t selected, bool objects, bool shiftNote)
{
    const std::string text = InsertCurvePromptText(written, selected, objects, shiftNote);
    if (!text.empty())
        MessageBoxText(text.c_str(), 0);
}
} // namespace halmora::routing
