#include "arranger/CurveIds.h"

#include "model/base/ExecListOps.h"
#include "model/records/AutomationCurve.h"
#include "model/records/CurveRecords.h"
#include "model/records/SampleInfo.h"
#include "playback/MixerChannel.h"
#include "model/tracks/TrackObjectBlocks.h"

namespace
{
constexpr int32_t kCiPlugin = 0x10000000;
constexpr int32_t kCiIndexed = 0x20000000;
constexpr uint32_t kCiCurrent = 0x1;
constexpr uint32_t kCiOn = 0x2;
constexpr uint32_t kCiClearedOnSwitch = 0x20;
constexpr uint32_t kCiLeftRightPans = 0x10;    // mixer pan flags: left and right pan positions
constexpr uint32_t kCiLeftRightVolumes = 0x20; // mixer pan flags: left and right volumes
constexpr int32_t kCiObjectKinds[14] = {100, 0, 1, 17, 18, 2, 3, 4, 5, 14, 15, 16, 20, 23};

bool CiIsPlugin(int32_t id) { return id > 0 && (id & kCiPlugin); }
bool CiIsIndexed(int32_t id) { return id > 0 && (id & kCiIndexed); }
} // namespace

int32_t GetCurveEffectNumber(int32_t id) { return CiIsPlugin(id) ? (id >> 16) & 0xFF : 0; }
int32_t GetCurveIdParameterNumber(int32_t id) { return CiIsPlugin(id) ? id & 0xFFFF : 0; }
int32_t GetCurveParameterNumber(const AutomationCurve* c) { return c ? GetCurveIdParameterNumber(c->ac_Id) : 0; }

int32_t GetCurvePluginSlot(const AutomationCurve* c)
{
    if (!c || !CiIsPlugin(c->ac_Id))
        return 0;
    const int32_t n = GetCurveEffectNumber(c->ac_Id);
    return n >= 128 && n <= 159 ? n - 127 : -n;
}

int32_t MakePluginCurveId(int32_t effectNumber, int32_t parameter)
{
    return kCiPlugin | ((effectNumber & 0xFF) << 16) | (parameter & 0xFFFF);
}

void SetPluginCurveId(AutomationCurve* c, int32_t slot, int32_t parameter)
{
    if (!c)
        return;
    if (slot == 0)
    {
        c->ac_Id = -1;
        return;
    }
    c->ac_Id = MakePluginCurveId(slot > 0 ? slot + 127 : -slot, parameter);
}

int32_t GetCurveSubIndex(const AutomationCurve* c) { return c && CiIsIndexed(c->ac_Id) ? c->ac_Id & 0xFF : -1; }
int32_t GetCurveIndexedSecond(const AutomationCurve* c) { return c && CiIsIndexed(c->ac_Id) ? (c->ac_Id >> 8) & 0xFF : 0; }

void SetIndexedCurveId(AutomationCurve* c, int32_t first, int32_t second)
{
    if (c && first >= 0 && second >= 0)
        c->ac_Id = kCiIndexed | ((second & 0xFF) << 8) | (first & 0xFF);
}

bool IsVolumeCurveId(int32_t id) { return id == 1 || (id >= 0x104B0001 && id <= 0x104B0004); }
bool IsVolumeCurve(const AutomationCurve* c) { return c && IsVolumeCurveId(c->ac_Id); }

bool IsCurveFlat(const AutomationCurve* c)
{
    if (!c)
        return true;
    const ListNode* first = GetHead(&c->ac_Points);
    if (!first)
        return true;
    const float value = reinterpret_cast<const RubberListEntry*>(first)->rle_Value;
    for (const ListNode* n = GetSucc(first); n; n = GetSucc(n))
        if (reinterpret_cast<const RubberListEntry*>(n)->rle_Value != value)
            return false;
    return true;
}

AutomationCurve* FindTrackCurve(SampleInfo* track, int32_t id, bool create)
{
    if (!track)
        return nullptr;
    return FindCurveInList(&track->si_CurvePoints, &track->si_CurvePointCount, id, create ? 2 : 0);
}

bool IsTrackCurveActive(SampleInfo* track, int32_t id)
{
    if (!track || static_cast<int32_t>(track->si_AutomationMode) < 0)
        return false;
    // A pan curve of a channel with left and right pan positions (or volumes) is the pair of
    // curves for the two sides.
    if (id == kCurveIdPan && track->si_MixerChannel)
    {
        const uint32_t panFlags = track->si_MixerChannel->mc_PanFlags;
        const int32_t pair = (panFlags & kCiLeftRightPans) ? 0x104B0001 : (panFlags & kCiLeftRightVolumes) ? 0x104B0003 : 0;
        if (pair)
        {
            const AutomationCurve* first = FindTrackCurve(track, pair, false);
            if (first && (first->ac_Flags & kCiOn))
                return true;
            const AutomationCurve* second = FindTrackCurve(track, pair + 1, false);
            return second && (second->ac_Flags & kCiOn);
        }
    }
    const AutomationCurve* c = FindTrackCurve(track, id, false);
    return c && (c->ac_Flags & kCiOn);
}

bool IsTrackCurveShown(SampleInfo* track, int32_t id, int32_t kind)
{
    const AutomationCurve* c = FindTrackCurve(track, id, false);
    const bool held = c && (c->ac_PointCount > 0 || c->ac_Flags != 0);
    if (kind == 5 || !track)
        return held;
    if (kind == 4 && track->si_CurrentCurveId != id)
        return false;
    return held && (c->ac_Flags & kCiOn);
}

void SetTrackCurveActive(SampleInfo* track, int32_t id, int32_t level)
{
    AutomationCurve* c = FindTrackCurve(track, id, level > 0);
    if (!c)
        return;
    if (level == 0)
    {
        c->ac_Flags &= ~kCiOn;
        return;
    }
    c->ac_Flags &= ~kCiClearedOnSwitch;
    c->ac_Flags |= kCiOn;
    if (level > 3)
    {
        c->ac_Flags |= kCiCurrent;
        track->si_CurrentCurveId = id;
    }
}

void DisableTrackCurve(SampleInfo* track, int32_t id) { SetTrackCurveActive(track, id, 0); }

int32_t GetObjectCurveKindCount() { return 14; }
int32_t GetObjectCurveKindId(int32_t index) { return index >= 0 && index < 14 ? kCiObjectKinds[index] : -1; }

double CurveValueAt(const AutomationCurve* curve, int64_t position)
{
    const RubberListEntry* first = FirstPoint(curve);
    const RubberListEntry* last = LastPoint(curve);
    const float start = first ? first->rle_Value : 0.0f;
    return EvaluateCurveAt(curve, position, -1, start, last ? last->rle_Value : start, nullptr, false);
}
