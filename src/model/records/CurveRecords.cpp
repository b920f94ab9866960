#include "model/records/CurveRecords.h"

#include "model/base/CommonPools.h"
#include "model/base/EngineLocks.h"
#include "model/base/ExecListOps.h"
#include "model/base/SettingsTable.h"
#include "model/records/PlayListEntry.h"
#include "model/records/StorePools.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

namespace
{
constexpr int32_t kCurveSettingLogVolume = 317; // UseLogarithmicVolumeCurves

struct CurveKindRow
{
    int32_t id;
    int32_t defaultValue;
    float minimum, maximum;
};
// Rows 1 to 13 of the object curve kind table (row 0 is the "Audio" group).
constexpr CurveKindRow kCurveRecordKinds[] = {
    {0, 32767, 0, 0},          {1, 0, 0, 0},           {17, 0, 0, 0},          {18, 0, 0, 0},
    {2, 0, 0, 0},              {3, 0, 0, 0},           {4, 0, -32767, 32767},  {5, 0, -32767, 32767},
    {14, 0, -32767, 32767},    {15, 0, -32767, 32767}, {16, 0, -32767, 32767}, {20, 0, -32767, 32767},
    {23, 0, -32767, 32767},
};

const CurveKindRow* CurveRecordKindRow(int32_t id)
{
    for (const CurveKindRow& row : kCurveRecordKinds)
        if (row.id == id)
            return &row;
    return nullptr;
}

AutomationCurve* CurveRecordAlloc()
{
    auto* curve = static_cast<AutomationCurve*>(AllocElement(halmora::model::GetCommonPoolSet(),
                                                             halmora::model::kCommonPoolAutomationCurves,
                                                             halmora::model::kAutomationCurveRecordSize, __FILE__,
                                                             __LINE__));
    if (curve)
    {
        std::memset(static_cast<void*>(curve), 0, sizeof *curve);
        InitList(&curve->ac_Points, &curve->ac_PointCount);
        curve->ac_LinkCount = 1;
        curve->ac_Colour = kCurveDefaultColour;
    }
    return curve;
}

// Gives the points back and unlinks the record (lock held by the caller).
void CurveRecordRelease(AutomationCurve* curve, int32_t* count)
{
    ReleaseCurvePoints(curve, 1);
    Remove_NoProtection(&curve->ac_Node, count, -2);
    FreeCurve(curve);
}

RubberListEntry* CurveRecordNewPoint(int64_t position, float value, uint32_t flags, double relative, int64_t passed)
{
    RubberListEntry* point = CreateRubberListEntry(__FILE__, __LINE__);
    if (!point)
        return nullptr;
    point->rle_Position = position;
    point->rle_Value = value;
    point->rle_Flags = flags;
    point->rle_Relative = relative;
    point->rle_Extra[1] = passed;
    return point;
}
} // namespace

// ---- values ---------------------------------------------------------------------------------

double FaderLawPosToDb(double p)
{
    if (p <= 0.0)
        return -100.0;
    if (p <= 0.4f)
        return static_cast<double>(static_cast<float>(p) / 0.4f * 70.0f - 100.0f);
    return (p - 0.4000000059604645) / 0.5999999940395355 * 30.0 - 30.0;
}

double FaderLawDbToPos(double d)
{
    if (d <= -100.0)
        return 0.0;
    if (d <= -30.0)
        return static_cast<double>((static_cast<float>(d) + 100.0f) / 70.0f * 0.4f);
    return (d + 30.0) / 30.0 * 0.5999999940395355 + 0.4000000059604645;
}

float FaderPosToGainValue(float v)
{
    const double d = FaderLawPosToDb((static_cast<double>(v) + 32768.0) / 65535.0);
    if (d <= -100.0)
        return -32768.0f;
    return std::pow(10.0f, static_cast<float>(d) / 20.0f) * 65535.0f - 32768.0f;
}

float GainValueToFaderPos(float v)
{
    const float d = v <= -32768.0f ? -100.0f
                                   : static_cast<float>(-20.0 * std::log10(65535.0 / (static_cast<double>(v) + 32768.0)));
    return static_cast<float>(FaderLawDbToPos(d) * 65535.0 - 32768.0);
}

int32_t CurveIdEffectNumber(int32_t id) { return (id & 0x10000000) ? (id >> 16) & 0xFF : 0; }

bool IsGainCurve(int32_t id) { return id == 0 || CurveIdEffectNumber(id) == 73; }

bool IsPitchCurve(const AutomationCurve* c)
{
    return c && (c->ac_Id == 4 || c->ac_Id == 5 || c->ac_Id == 14 || c->ac_Id == 15 || c->ac_Id == 16);
}

// ---- curve lists ----------------------------------------------------------------------------

AutomationCurve* NextCurveInList(const ListHeader* list, const AutomationCurve* after)
{
    if (!list)
        return nullptr;
    return reinterpret_cast<AutomationCurve*>(after ? GetSucc(&after->ac_Node) : GetHead(list));
}

AutomationCurve* FindCurveInList(ListHeader* list, int32_t* count, int32_t id, int32_t mode)
{
    if (!list || id < 0)
        return nullptr;
    int32_t left = count ? *count : std::numeric_limits<int32_t>::max();
    for (AutomationCurve* c = NextCurveInList(list, nullptr); c && left > 0; c = NextCurveInList(list, c), --left)
        if (c->ac_Id == id)
            return c;
    if (mode == 0)
        return nullptr;
    return CreateListCurve(list, count, id, mode == 2);
}

AutomationCurve* CreateListCurve(ListHeader* list, int32_t* count, int32_t id, bool shown)
{
    if (!list)
        return nullptr;
    if (id >= 0)
    {
        for (AutomationCurve* c = NextCurveInList(list, nullptr); c; c = NextCurveInList(list, c))
            if (c->ac_Id == id)
            {
                c->ac_Flags = 0;
                ReleaseCurvePoints(c, 0);
                return c;
            }
    }
    AutomationCurve* c = CurveRecordAlloc();
    if (!c)
        return nullptr;
    c->ac_Id = id;
    if (id >= 0 && (id & 0x40000000))
        c->ac_Minimum = c->ac_Maximum = 0.0f;
    c->ac_Flags = shown ? (kCurveShown | kCurveActive) : 0;
    if (id == kCurveIdVolume && GetFactorSetting(kCurveSettingLogVolume) != 0)
        c->ac_Flags |= kCurveFaderLaw;
    c->ac_LastSentValue = kNoCapturedValue;
    c->ac_ConstantValue = kCurveConstantUnset;
    c->ac_TouchedValue = kNoCapturedValue;
    AddTailLocked(list, &c->ac_Node, count, 0);
    return c;
}

AutomationCurve* FindObjectCurve(PlayListEntry* object, int32_t id)
{
    return object ? FindCurveInList(&object->ple_Curves, &object->ple_CurveCount, id, 0) : nullptr;
}

AutomationCurve* CreateObjectCurve(PlayListEntry* object, int32_t id)
{
    if (!object)
        return nullptr;
    if (AutomationCurve* c = FindObjectCurve(object, id))
    {
        c->ac_Flags = 0;
        ReleaseCurvePoints(c, 0);
        return c;
    }
    AutomationCurve* c = CurveRecordAlloc();
    if (!c)
        return nullptr;
    c->ac_Id = id;
    if (id >= 0 && id < 4096)
    {
        c->ac_Minimum = -32767.0f;
        c->ac_Maximum = 32767.0f;
        if (const CurveKindRow* row = CurveRecordKindRow(id))
        {
            c->ac_Minimum = row->minimum;
            c->ac_Maximum = row->maximum;
        }
    }
    AddTailLocked(&object->ple_Curves, &c->ac_Node, &object->ple_CurveCount, 0);
    return c;
}

void InitCurveList(CurveList* list)
{
    if (!list)
        return;
    std::memset(static_cast<void*>(list), 0, sizeof *list);
    InitList(&list->cl_List, &list->cl_Count);
}

CurveList* NewCurveList()
{
    auto* list = new (std::nothrow) CurveList;
    InitCurveList(list);
    return list;
}

void DeleteCurveList(CurveList* list)
{
    if (!list)
        return;
    ClearCurveList(&list->cl_List, &list->cl_Count);
    delete list;
}

bool DeleteCurveById(ListHeader* list, int32_t* count, int32_t id)
{
    if (!list || IsListEmpty(list))
        return false;
    AutomationCurve* c = FindCurveInList(list, count, id, 0);
    if (!c)
        return false;
    LockListAccess lock(true, 0);
    CurveRecordRelease(c, count);
    return true;
}

void ClearCurveList(ListHeader* list, int32_t* count)
{
    if (!list || !list->lh_TailPred)
        return;
    LockListAccess lock(true, 0);
    while (auto* c = reinterpret_cast<AutomationCurve*>(GetHead(list)))
        CurveRecordRelease(c, count);
}

void FreeCurve(AutomationCurve* curve)
{
    if (curve)
        FreeElement(halmora::model::GetCommonPoolSet(), curve, halmora::model::kCommonPoolAutomationCurves);
}

void FreeObjectCurves(PlayListEntry* object)
{
    if (!object || !object->ple_Curves.lh_TailPred)
        return;
    LockListAccess lock(true, 0);
    while (auto* c = reinterpret_cast<AutomationCurve*>(GetHead(&object->ple_Curves)))
    {
        Remove_NoProtection(&c->ac_Node, &object->ple_CurveCount, -2);
        if (c->ac_LinkCount >= 2)
        {
            --c->ac_LinkCount; // another holder still has it
            continue;
        }
        if ((c->ac_Flags & kCurveKeepPoints) && c->ac_Shared)
        {
            AutomationCurve* shared = c->ac_Shared;
            if (shared->ac_LinkCount >= 2)
                --shared->ac_LinkCount;
            else
            {
                shared->ac_LinkCount = 1;
                ReleaseCurvePoints(shared, 1);
                FreeCurve(shared);
            }
            FreeCurve(c);
            continue;
        }
        ReleaseCurvePoints(c, 1);
        FreeCurve(c);
    }
}

void DeleteObjectCurve(PlayListEntry* object, int32_t id)
{
    if (!object)
        return;
    if (AutomationCurve* c = FindObjectCurve(object, id))
    {
        LockListAccess lock(true, 0);
        CurveRecordRelease(c, &object->ple_CurveCount);
    }
}

int64_t ObjectCurveWindowStart(const PlayListEntry& object) { return object.ple_SourceStart; }
int64_t ObjectCurveWindowEnd(const PlayListEntry& object) { return object.ple_SourceEnd; }

int64_t ObjectToProjectPos(const PlayListEntry& object, int64_t t)
{
    return t >= 0 ? object.ple_StartZeit + t - ObjectCurveWindowStart(object) : 0;
}

int64_t ProjectToObjectPos(const PlayListEntry& object, int64_t p)
{
    return p >= 0 ? ObjectCurveWindowStart(object) + p - object.ple_StartZeit : 0;
}

namespace detail
{
// A factor that changes positions: positive and at least 0.000001 away from 1.
bool CurveRecordsScalingFactor(float factor)
{
    return factor > 0.0f && std::fabs(static_cast<double>(factor) - 1.0) >= 0.000001;
}

// Truncated towards zero, held inside the 64-bit range (a tiny factor must not overflow).
int64_t CurveRecordsTruncate(double x)
{
    constexpr double kLimit = 9.2e18;
    return static_cast<int64_t>(std::clamp(std::trunc(x), -kLimit, kLimit));
}
} // namespace detail

int64_t ObjectPointTime(int64_t position, float factor)
{
    if (!detail::CurveRecordsScalingFactor(factor))
        return position;
    return detail::CurveRecordsTruncate(static_cast<double>(position) / static_cast<double>(factor));
}

int64_t ScaleObjectTime(int64_t t, float factor)
{
    if (!detail::CurveRecordsScalingFactor(factor))
        return t;
    return detail::CurveRecordsTruncate(static_cast<double>(t) * static_cast<double>(factor));
}

int32_t FadePartnerOf(int32_t id, int32_t* partner)
{
    int32_t other = -1, answer = 0;
    if (id == 2 || id == 3)
        other = id + 15, answer = 1;
    else if (id == 17 || id == 18)
        other = id - 15, answer = -1;
    else if (id >= 10 && id <= 13)
        other = id - 4, answer = 1;
    else if (id >= 6 && id <= 9)
        other = id + 4, answer = -1;
    if (partner)
        *partner = other;
    return answer;
}

int32_t GetObjectCurveKindDefault(int32_t id)
{
    const CurveKindRow* row = CurveRecordKindRow(id);
    return row ? row->defaultValue : 0;
}

bool GetObjectCurveRange(int32_t id, float* minimum, float* maximum)
{
    if (id >= 4096 && id <= 8191)
        return false;
    if (minimum)
        *minimum = -32767.0f;
    if (maximum)
        *maximum = 32767.0f;
    const CurveKindRow* row = CurveRecordKindRow(id);
    if (!row)
        return false;
    if (minimum)
        *minimum = row->minimum;
    if (maximum)
        *maximum = row->maximum;
    return true;
}

// ---- copies ---------------------------------------------------------------------------------

void CopyCurveHeader(AutomationCurve* d, const AutomationCurve* s)
{
    if (!d || !s || d == s)
        return;
    d->ac_Flags = s->ac_Flags;
    std::memset(d->ac_Name, 0, sizeof d->ac_Name);
    std::strncpy(d->ac_Name, s->ac_Name, 30);
    d->ac_Colour = s->ac_Colour;
    d->ac_ConstantValue = s->ac_ConstantValue;
}

int32_t CopyCurvePoints(AutomationCurve* d, const AutomationCurve* s, int64_t offset)
{
    if (!d || !s)
        return 0;
    CopyCurveHeader(d, s);
    for (const RubberListEntry* p = FirstPoint(s); p; p = NextPoint(p))
    {
        RubberListEntry* q = AppendPointToCurve(d, p->rle_Position + offset, p->rle_Value, p->rle_Flags,
                                                p->rle_Relative, p->rle_Extra[1]);
        if (!q)
            return 0;
        q->rle_Flags2 = p->rle_Flags2;
        q->rle_Extra[0] = p->rle_Extra[0];
    }
    return 1;
}

void CopyCurvePointsInRange(AutomationCurve* d, const AutomationCurve* s, int64_t from, int64_t to, int64_t offset)
{
    if (!d || !s)
        return;
    CopyCurveHeader(d, s);
    for (const RubberListEntry* p = FirstPoint(s); p; p = NextPoint(p))
        if (p->rle_Position >= from && p->rle_Position < to)
            InsertPointSorted(d, p->rle_Position + offset, p->rle_Value, p->rle_Flags, p->rle_Relative,
                              p->rle_Extra[1], false);
}

void ReplaceCurvePoints(AutomationCurve* d, const AutomationCurve* s, int64_t offset)
{
    if (!d || !s || d == s)
        return;
    ReleaseCurvePoints(d, 0);
    CopyCurvePoints(d, s, offset);
}

AutomationCurve* LinkedCurveOf(AutomationCurve* curve)
{
    return curve && (curve->ac_Flags & kCurveKeepPoints) ? curve->ac_Shared : nullptr;
}

void LinkCurveTo(AutomationCurve* curve, AutomationCurve* to)
{
    if (!curve || !to || curve == to)
        return;
    ReleaseCurvePoints(curve, 0);
    curve->ac_Flags |= kCurveKeepPoints;
    curve->ac_Shared = to;
    ++to->ac_LinkCount;
}

int32_t CurvesDiffer(const AutomationCurve* a, const AutomationCurve* b)
{
    if (!a || !b)
        return 1;
    if (a->ac_PointCount != b->ac_PointCount || a->ac_Colour != b->ac_Colour ||
        std::strncmp(a->ac_Name, b->ac_Name, sizeof a->ac_Name) != 0)
        return 1;
    const RubberListEntry* p = FirstPoint(a);
    const RubberListEntry* q = FirstPoint(b);
    for (; p && q; p = NextPoint(p), q = NextPoint(q))
        if (p->rle_Position != q->rle_Position || p->rle_Value != q->rle_Value || p->rle_Flags != q->rle_Flags)
            return 1;
    return p || q ? 1 : 0;
}

int32_t ShareCurveForUndo(ListHeader* shared, int32_t* sharedCount, AutomationCurve* d, const AutomationCurve* s,
                          uint32_t flags)
{
    if (!d || !s)
        return 0;
    if (!shared)
    {
        CopyCurvePoints(d, s, 0);
        return 0;
    }
    if (!(flags & kShareRestore))
    {
        if (s->ac_PointCount <= 0)
        {
            CopyCurvePoints(d, s, 0);
            return 0;
        }
        int32_t index = 0;
        AutomationCurve* entry = NextCurveInList(shared, nullptr);
        for (; entry; entry = NextCurveInList(shared, entry), ++index)
            if (CurvesDiffer(entry, s) == 0)
                break;
        if (!entry)
        {
            entry = CreateListCurve(shared, sharedCount, -1, false);
            if (!entry)
                return 0;
            entry->ac_Id = s->ac_Id;
            if (!CopyCurvePoints(entry, s, 0))
                return 0;
        }
        CopyCurveHeader(d, s);
        std::snprintf(d->ac_Name, sizeof d->ac_Name, "%5d", index);
        d->ac_Flags |= kCurveSharedIndex;
        return 1;
    }
    if (!(s->ac_Flags & kCurveSharedIndex))
    {
        CopyCurvePoints(d, s, 0);
        return 1;
    }
    char* end = nullptr;
    const long parsed = std::strtol(s->ac_Name, &end, 10);
    const int32_t index = end == s->ac_Name ? -1 : static_cast<int32_t>(parsed);
    if (index < 0 || (sharedCount && index >= *sharedCount))
        return 0;
    AutomationCurve* entry = NextCurveInList(shared, nullptr);
    for (int32_t i = 0; entry && i < index; ++i)
        entry = NextCurveInList(shared, entry);
    if (!entry)
        return 0;
    const uint32_t keptFlags = s->ac_Flags & ~kCurveSharedIndex;
    CopyCurvePoints(d, entry, 0);
    d->ac_Flags = keptFlags;
    std::memset(d->ac_Name, 0, sizeof d->ac_Name);
    return 1;
}

// ---- points ---------------------------------------------------------------------------------

RubberListEntry* FirstPoint(const AutomationCurve* curve)
{
    return curve ? reinterpret_cast<RubberListEntry*>(GetHead(&curve->ac_Points)) : nullptr;
}

RubberListEntry* NextPoint(const RubberListEntry* point)
{
    return point ? reinterpret_cast<RubberListEntry*>(GetSucc(&point->rle_Node)) : nullptr;
}

RubberListEntry* LastPoint(const AutomationCurve* curve)
{
    return curve ? reinterpret_cast<RubberListEntry*>(GetTail(&curve->ac_Points)) : nullptr;
}

RubberListEntry* InsertPointSorted(AutomationCurve* curve, int64_t position, float value, uint32_t flags,
                                   double relative, int64_t passed, bool replace)
{
    if (!curve)
        return nullptr;
    RubberListEntry* after = nullptr; // last point not after the position
    RubberListEntry* atPosition = nullptr;
    int32_t equal = 0;
    // Points mostly arrive at the end: start there when the new one is not before the last.
    RubberListEntry* last = LastPoint(curve);
    if (last && last->rle_Position < position)
        after = last;
    else
    {
        for (RubberListEntry* p = FirstPoint(curve); p && p->rle_Position <= position; p = NextPoint(p))
        {
            if (p->rle_Position == position)
            {
                ++equal;
                atPosition = p;
            }
            after = p;
        }
    }
    RubberListEntry* point = nullptr;
    if (equal >= 2 || (equal == 1 && replace))
        point = atPosition;
    else
    {
        point = CreateRubberListEntry(__FILE__, __LINE__);
        if (!point)
            return nullptr;
        InsertNodeAfterLocked(&curve->ac_Points, &point->rle_Node, after ? &after->rle_Node : nullptr,
                              &curve->ac_PointCount, 0);
    }
    point->rle_Position = position;
    point->rle_Value = value;
    point->rle_Flags = flags;
    point->rle_Relative = relative;
    point->rle_Extra[1] = passed;
    return point;
}

RubberListEntry* AppendPointToCurve(AutomationCurve* curve, int64_t position, float value, uint32_t flags,
                                    double relative, int64_t passed)
{
    if (!curve)
        return nullptr;
    RubberListEntry* point = CurveRecordNewPoint(position, value, flags, relative, passed);
    if (point)
        AddTailLocked(&curve->ac_Points, &point->rle_Node, &curve->ac_PointCount, 0);
    return point;
}

RubberListEntry* AppendPointReusing(AutomationCurve* curve, int64_t position, float value, uint32_t flags,
                                    double relative, AutomationCurve* reuse)
{
    if (!curve)
        return nullptr;
    RubberListEntry* point =
        reuse ? reinterpret_cast<RubberListEntry*>(RemHead_NoProtection(&reuse->ac_Points, &reuse->ac_PointCount, -2))
              : nullptr;
    if (point)
    {
        point->rle_Flags2 = 0;
        point->rle_Extra[0] = point->rle_Extra[1] = 0;
    }
    else if (!(point = CreateRubberListEntry(__FILE__, __LINE__)))
        return nullptr;
    point->rle_Position = position;
    point->rle_Value = value;
    point->rle_Flags = flags;
    point->rle_Relative = relative;
    AddTailLocked(&curve->ac_Points, &point->rle_Node, &curve->ac_PointCount, -2);
    return point;
}

void RemovePoint(AutomationCurve* curve, RubberListEntry* point)
{
    if (!curve || !point)
        return;
    {
        LockListAccess lock(true, 0);
        Remove_NoProtection(&point->rle_Node, &curve->ac_PointCount, -2);
        if (curve->ac_LeftCursor == point)
            curve->ac_LeftCursor = nullptr;
        if (curve->ac_RightCursor == point)
            curve->ac_RightCursor = nullptr;
        curve->ac_Flags &= ~kCurvePointFlagsCleared;
    }
    FreeRubberListEntry(point);
}

void SortCurvePoints(AutomationCurve* curve)
{
    if (!curve)
        return;
    LockListAccess lock(true, 0);
    RubberListEntry* p = FirstPoint(curve);
    while (p)
    {
        RubberListEntry* next = NextPoint(p);
        if (!next || next->rle_Position >= p->rle_Position)
        {
            p = next;
            continue;
        }
        Remove_NoProtection(&next->rle_Node, &curve->ac_PointCount, -2);
        RubberListEntry* after = nullptr;
        for (RubberListEntry* q = FirstPoint(curve); q && q->rle_Position <= next->rle_Position; q = NextPoint(q))
            after = q;
        InsertNodeAfterLocked(&curve->ac_Points, &next->rle_Node, after ? &after->rle_Node : nullptr,
                              &curve->ac_PointCount, -2);
    }
}

bool HasSingleSelectedPoint(const AutomationCurve* curve)
{
    int32_t selected = 0;
    for (const RubberListEntry* p = FirstPoint(curve); p; p = NextPoint(p))
        if (p->rle_Flags & (kPointSelected | kPointMovesWithSelection))
            ++selected;
    return selected == 1;
}

// ---- evaluation -----------------------------------------------------------------------------

bool FindCurveSegment(const AutomationCurve* curve, int64_t position, int64_t endPosition, float startValue,
                      float endValue, CurveSegment* s, bool lockHeld)
{
    if (!curve || !s)
        return false;
    LockListAccess lock(!lockHeld, 0);
    s->flags = curve->ac_Flags;
    if (curve->ac_Flags & kCurveConstant)
        return false;
    const int64_t end = endPosition < 0 ? std::numeric_limits<int64_t>::max() : endPosition;
    const bool hold = (curve->ac_Flags & kCurveHoldEnds) != 0;
    const RubberListEntry* first = FirstPoint(curve);
    s->leftPosition = 0;
    s->leftValue = hold && first ? first->rle_Value : startValue;
    s->rightPosition = -1;
    // The walk may start at the cached left neighbour: every point before it lies before the
    // position too and would have become the left end on the way.
    const RubberListEntry* p = first;
    const RubberListEntry* cursor = curve->ac_LeftCursor;
    if (cursor && cursor->rle_Position < position && cursor->rle_Position > 0)
    {
        s->leftPosition = cursor->rle_Position;
        s->leftValue = cursor->rle_Value;
        p = NextPoint(cursor);
    }
    const RubberListEntry* leftPoint = nullptr;
    for (;; p = NextPoint(p))
    {
        int64_t at;
        float value;
        if (p)
        {
            at = p->rle_Position;
            value = p->rle_Value;
        }
        else
        {
            const RubberListEntry* last = LastPoint(curve);
            at = end;
            value = hold && last ? last->rle_Value : endValue;
        }
        if (at < position || at == s->leftPosition)
        {
            s->leftPosition = at;
            s->leftValue = value;
            if (p)
                leftPoint = p;
            if (!p)
                break; // the walk ran out: the left end's value
            continue;
        }
        s->rightPosition = at;
        s->rightValue = value;
        break;
    }
    if (leftPoint && leftPoint->rle_Position > 0)
        const_cast<AutomationCurve*>(curve)->ac_LeftCursor = const_cast<RubberListEntry*>(leftPoint);
    return true;
}

float EvaluateCurveAt(const AutomationCurve* curve, int64_t position, int64_t endPosition, float startValue,
                      float endValue, CurveSegment* probe, bool lockHeld)
{
    if (!curve)
        return 0.0f;
    CurveSegment segment;
    if (!FindCurveSegment(curve, position, endPosition, startValue, endValue, &segment, lockHeld))
    {
        if (probe)
            probe->flags = curve->ac_Flags;
        const int32_t constant = curve->ac_ConstantValue;
        if (constant == kCurveConstantUnset)
            return 0.0f;
        return static_cast<float>(constant < -32768 ? -32768 : constant > 32767 ? 32767 : constant);
    }
    if (probe)
        *probe = segment;
    return CurveSegmentValue(segment, position);
}
