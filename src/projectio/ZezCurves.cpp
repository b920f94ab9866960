// Curve and lane chunks of the project file. The readers get each record as read (at most its
// size) and lay it over the defaults, so older and shorter records load; nothing here reads
// past the bytes it was given.
#include "projectio/ZezCurves.h"

#include "projectio/ZezRecordBytes.h"

#include "model/base/EngineLocks.h"
#include "model/base/ExecListOps.h"
#include "model/records/CurveRecords.h"
#include "model/records/ExtensionBlocks.h"
#include "platform/files/Mmio.h"
#include "projectio/ZezFile.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace
{

template <typename T>
void ZcPut(BYTE* record, size_t offset, T value)
{
    std::memcpy(record + offset, &value, sizeof(T));
}

// A curve value as the whole number the point records carry; out-of-range values saturate.
LONG ZcWhole(double value)
{
    if (!(value == value))
        return 0;
    return static_cast<LONG>(std::clamp(value, -2147483648.0, 2147483647.0));
}

float ZcFloat(double value)
{
    if (!(value == value))
        return 0.0f;
    return static_cast<float>(std::clamp(value, -3.0e38, 3.0e38));
}

bool ZcIsNamedKind(LONG kind)
{
    return kind == ZEZ_CURVE_VOLUME || kind == ZEZ_CURVE_PAN || kind == ZEZ_CURVE_KIND19;
}

// Points are appended as read and put into position order once at the end, so that a file
// with its points in reverse order costs no more than one in order. Equal positions keep the
// order in which they were read.
void ZcSortPoints(std::vector<ZezCurvePoint>& points)
{
    if (!std::is_sorted(points.begin(), points.end(),
                        [](const ZezCurvePoint& a, const ZezCurvePoint& b) { return a.position < b.position; }))
        std::stable_sort(points.begin(), points.end(),
                         [](const ZezCurvePoint& a, const ZezCurvePoint& b) { return a.position < b.position; });
}

// Points at one position are kept as insertion in position order keeps them: the first and the
// last read there (a step); the ones between were overwritten.
void ZcKeepStepsAtEachPosition(std::vector<ZezCurvePoint>& points)
{
    ZcSortPoints(points);
    size_t out = 0;
    for (size_t i = 0; i < points.size(); ++i)
    {
        const bool sameAsPrevious = i > 0 && points[i - 1].position == points[i].position;
        const bool sameAsNext = i + 1 < points.size() && points[i + 1].position == points[i].position;
        if (sameAsPrevious && sameAsNext)
            continue;
        points[out++] = points[i];
    }
    points.resize(out);
}

// The points of a record being made (no other thread sees it yet): appended in order.
bool ZcAppendPoints(AutomationCurve* c, const std::vector<ZezCurvePoint>& points, bool exactValues)
{
    for (const ZezCurvePoint& pt : points)
    {
        RubberListEntry* e = AppendPointReusing(c, pt.position, ZcFloat(pt.value), pt.flags,
                                                exactValues ? pt.value : 0.0, nullptr);
        if (!e)
            return false;
        e->rle_Extra[1] = pt.extra;
    }
    return true;
}

void ZcPointsOf(const AutomationCurve* c, std::vector<ZezCurvePoint>& points, bool exactValues)
{
    for (const RubberListEntry* e = FirstPoint(c); e; e = NextPoint(e))
    {
        ZezCurvePoint pt;
        pt.position = e->rle_Position;
        // The exact value when the point still carries it (the record's value is its float).
        pt.value = exactValues && static_cast<float>(e->rle_Relative) == e->rle_Value ? e->rle_Relative
                                                                                         : e->rle_Value;
        pt.flags = e->rle_Flags;
        pt.extra = e->rle_Extra[1];
        points.push_back(pt);
    }
}
} // namespace

bool SetZezTrackCurves(SampleInfo* track, const std::vector<ZezTrackCurve>& curves)
{
    if (!track)
        return false;
    ClearCurveList(&track->si_CurvePoints, &track->si_CurvePointCount);
    for (const ZezTrackCurve& z : curves)
    {
        AutomationCurve* c = CreateListCurve(&track->si_CurvePoints, &track->si_CurvePointCount, z.id, false);
        if (!c)
            return false;
        c->ac_Flags = z.flags;
        c->ac_FileSubIndex = z.subIndex;
        c->ac_Colour = static_cast<uint32_t>(z.setting16);
        std::memset(c->ac_Name, 0, sizeof c->ac_Name);
        std::memcpy(c->ac_Name, z.name, sizeof z.name);
        c->ac_Name[sizeof z.name - 1] = 0;
        c->ac_FileSlot = z.pluginSlot;
        c->ac_FileParameter = z.parameter;
        c->ac_ConstantValue = z.setting96;
        c->ac_Minimum = z.float104;
        c->ac_Maximum = z.float108;
        if (!ZcAppendPoints(c, z.points, false))
            return false;
    }
    return true;
}

bool SetZezObjectCurves(PlayListEntry* object, const std::vector<ZezObjectCurve>& curves)
{
    if (!object)
        return false;
    FreeObjectCurves(object);
    for (const ZezObjectCurve& z : curves)
    {
        AutomationCurve* c = CreateObjectCurve(object, z.id);
        if (!c)
            return false;
        c->ac_Flags = z.flags;
        c->ac_Colour = static_cast<uint32_t>(z.setting16);
        std::memset(c->ac_Name, 0, sizeof c->ac_Name);
        std::memcpy(c->ac_Name, z.data, sizeof z.data);
        c->ac_PluginId = static_cast<uint32_t>(z.setting44);
        c->ac_Reserved2 = z.setting48;
        c->ac_Minimum = z.lower;
        c->ac_Maximum = z.upper;
        if (!ZcAppendPoints(c, z.points, true))
            return false;
    }
    return true;
}

std::vector<ZezTrackCurve> ZezTrackCurvesOf(const SampleInfo* track)
{
    std::vector<ZezTrackCurve> out;
    if (!track)
        return out;
    LockListAccess lock(true, 0);
    for (const AutomationCurve* c = NextCurveInList(&track->si_CurvePoints, nullptr); c;
         c = NextCurveInList(&track->si_CurvePoints, c))
    {
        ZezTrackCurve z;
        z.id = c->ac_Id;
        z.subIndex = c->ac_FileSubIndex;
        z.flags = c->ac_Flags;
        z.setting16 = static_cast<LONG>(c->ac_Colour);
        std::memcpy(z.name, c->ac_Name, sizeof z.name);
        z.name[sizeof z.name - 1] = 0;
        z.pluginSlot = c->ac_FileSlot;
        z.parameter = c->ac_FileParameter;
        z.setting96 = c->ac_ConstantValue;
        z.float104 = c->ac_Minimum;
        z.float108 = c->ac_Maximum;
        ZcPointsOf(c, z.points, false);
        out.push_back(std::move(z));
    }
    return out;
}

std::vector<ZezObjectCurve> ZezObjectCurvesOf(const PlayListEntry* object)
{
    std::vector<ZezObjectCurve> out;
    if (!object)
        return out;
    LockListAccess lock(true, 0);
    for (const AutomationCurve* c = NextCurveInList(&object->ple_Curves, nullptr); c;
         c = NextCurveInList(&object->ple_Curves, c))
    {
        ZezObjectCurve z;
        z.id = c->ac_Id;
        z.flags = c->ac_Flags;
        z.setting16 = static_cast<LONG>(c->ac_Colour);
        std::memcpy(z.data, c->ac_Name, sizeof z.data);
        z.setting44 = static_cast<LONG>(c->ac_PluginId);
        z.setting48 = static_cast<uint16_t>(c->ac_Reserved2);
        z.lower = c->ac_Minimum;
        z.upper = c->ac_Maximum;
        ZcPointsOf(c, z.points, true);
        out.push_back(std::move(z));
    }
    return out;
}

LONG ZezTrackCurveFileKind(LONG id, LONG* next)
{
    if (ZcIsNamedKind(id))
        return id;
    if (*next == ZEZ_CURVE_KIND19)
        ++*next;
    return (*next)++;
}

LONG ZezStoredCurveIdentity(LONG id, DWORD flags)
{
    if ((id & 0x10000000) && (flags & ZEZ_CURVE_PLUGIN_ALT))
        return (id & ~0x10000000) | 0x40000000;
    return id;
}

LONG ZezObjectCurveFileKind(LONG kind)
{
    switch (kind)
    {
    case 0: return 17;
    case 1: return 18;
    case 17: return 0;
    case 18: return 1;
    default: return kind;
    }
}

// ---- writing --------------------------------------------------------------------------------

bool WriteZezTrackCurves(HMMIO file, const char* path, const std::vector<ZezTrackCurve>& curves)
{
    LONG next = 2;
    for (const ZezTrackCurve& c : curves)
    {
        const LONG kind = ZezTrackCurveFileKind(c.id, &next);
        const bool exact = (c.flags & ZEZ_CURVE_EXACT) != 0;
        BYTE h[ZEZ_CURVE_HEADER_SIZE] = {};
        ZcPut<LONG>(h, 0, kind);
        ZcPut<LONG>(h, 4, c.subIndex);
        ZcPut<DWORD>(h, 8, c.flags & ~ZEZ_CURVE_EXACT);
        ZcPut<LONG>(h, 12, c.subIndex);
        ZcPut<LONG>(h, 16, c.setting16);
        std::memcpy(h + 20, c.name, sizeof c.name);
        h[20 + sizeof c.name - 1] = 0;
        ZcPut<LONG>(h, 88, c.pluginSlot);
        ZcPut<LONG>(h, 92, c.parameter);
        ZcPut<LONG>(h, 96, c.setting96);
        ZcPut<LONG>(h, 100, ZezStoredCurveIdentity(c.id, c.flags));
        ZcPut<float>(h, 104, c.float104);
        ZcPut<float>(h, 108, c.float108);
        ZcPut<LONG>(h, 112, exact ? 2 : 0);
        if (!WriteZezChunk(file, path, ZEZ_ID_CURVE, h, sizeof h))
            return false;
        if (c.id == ZEZ_CURVE_NO_POINTS)
            continue;
        for (const ZezCurvePoint& pt : c.points)
        {
            BYTE r[ZEZ_CURVE_EXACT_POINT_SIZE] = {};
            ZcPut<int64_t>(r, 0, pt.position);
            ZcPut<LONG>(r, 8, ZcWhole(pt.value));
            ZcPut<DWORD>(r, 12, exact ? (pt.flags | ZEZ_POINT_EXACT) : (pt.flags & ~ZEZ_POINT_EXACT));
            ZcPut<LONG>(r, 16, kind);
            ZcPut<float>(r, 20, exact ? FaderPosToGainValue(ZcFloat(pt.value)) : ZcFloat(pt.value));
            if (exact)
                ZcPut<float>(r, 24, ZcFloat(pt.value));
            const LONG size = static_cast<LONG>(exact ? ZEZ_CURVE_EXACT_POINT_SIZE : ZEZ_CURVE_POINT_SIZE);
            if (!WriteZezChunk(file, path, ZEZ_ID_CURVE_POINT, r, size))
                return false;
        }
    }
    return true;
}

bool WriteZezTrackLanes(HMMIO file, const char* path, SampleInfo* track)
{
    for (LONG i = 0; i < track->si_LaneCount && track->si_Lanes; ++i)
    {
        const TrackLane& lane = track->si_Lanes[i];
        BYTE r[ZEZ_LANE_SIZE];
        ZcPut<DWORD>(r, 0, lane.tl_Flags);
        ZcPut<LONG>(r, 4, lane.tl_Height);
        ZcPut<LONG>(r, 8, lane.tl_Kind);
        if (!WriteZezChunk(file, path, ZEZ_ID_LANE, r, sizeof r))
            return false;
    }
    return true;
}

bool WriteZezObjectCurves(HMMIO file, const char* path, const std::vector<ZezObjectCurve>& curves)
{
    for (const ZezObjectCurve& c : curves)
    {
        const LONG stored = ZezStoredCurveIdentity(c.id, c.flags);
        const LONG kind = ZezObjectCurveFileKind(stored);
        const bool exact = (c.flags & ZEZ_CURVE_EXACT) != 0;
        BYTE h[ZEZ_OBJECT_CURVE_HEADER_SIZE] = {};
        ZcPut<LONG>(h, 0, kind);
        ZcPut<LONG>(h, 4, -1);
        ZcPut<DWORD>(h, 8, c.flags & ~ZEZ_CURVE_EXACT);
        ZcPut<LONG>(h, 12, exact ? 2 : 0);
        ZcPut<LONG>(h, 16, c.setting16);
        std::memcpy(h + 20, c.data, sizeof c.data);
        ZcPut<LONG>(h, 44, c.setting44);
        ZcPut<DWORD>(h, 48, c.setting48);
        ZcPut<float>(h, 84, c.lower);
        ZcPut<float>(h, 88, c.upper);
        if (!WriteZezChunk(file, path, ZEZ_ID_OBJECT_CURVE, h, sizeof h))
            return false;
        // Stretch, warp and similar curves are rebuilt from the object; their points stay out.
        const bool wide = stored == 20 || stored == 23;
        if (!wide && (stored == 6 || stored == 7 || stored == 8 || stored == 9 || stored == 17 || stored == 18))
            continue;
        for (const ZezCurvePoint& pt : c.points)
        {
            BYTE r[ZEZ_OBJECT_POINT_WIDE_SIZE] = {};
            ZcPut<int64_t>(r, 0, pt.position);
            if (wide)
            {
                ZcPut<DWORD>(r, 8, exact ? (pt.flags | ZEZ_POINT_EXACT) : (pt.flags & ~ZEZ_POINT_EXACT));
                ZcPut<LONG>(r, 12, kind);
                ZcPut<float>(r, 16, exact ? FaderPosToGainValue(ZcFloat(pt.value)) : ZcFloat(pt.value));
                ZcPut<double>(r, 24, pt.value);
                ZcPut<int64_t>(r, 32, pt.extra);
            }
            else
            {
                ZcPut<LONG>(r, 8, ZcWhole(pt.value));
                ZcPut<DWORD>(r, 12, pt.flags);
                ZcPut<LONG>(r, 16, kind);
                ZcPut<float>(r, 20, ZcFloat(pt.value));
            }
            const LONG size = static_cast<LONG>(wide ? ZEZ_OBJECT_POINT_WIDE_SIZE : ZEZ_OBJECT_POINT_SIZE);
            if (!WriteZezChunk(file, path, wide ? ZEZ_ID_OBJECT_POINT_WIDE : ZEZ_ID_OBJECT_POINT, r, size))
                return false;
        }
    }
    return true;
}

// ---- reading --------------------------------------------------------------------------------

ZezTrackCurve* ZezTrackCurveReader::Find(LONG id)
{
    for (ZezTrackCurve& c : curves_)
        if (c.id == id)
            return &c;
    return nullptr;
}

ZezTrackCurve* ZezTrackCurveReader::FindOrAdd(LONG id)
{
    if (ZezTrackCurve* c = Find(id))
        return c;
    if (curves_.size() >= ZEZ_MAX_CURVES)
        return nullptr;
    curves_.emplace_back();
    curves_.back().id = id;
    return &curves_.back();
}

bool ZezTrackCurveReader::Header(const BYTE* b, size_t n)
{
    const LONG kind = zez_bytes::GetAt<LONG>(b, n, 0, 0);
    const LONG identity = zez_bytes::GetAt<LONG>(b, n, 100, 0);
    LONG id = ZEZ_CURVE_UNNAMED;
    if (version_ > 9199 && identity != 0)
        id = identity;
    else if (ZcIsNamedKind(kind))
        id = kind;
    ZezTrackCurve* c = FindOrAdd(id);
    if (!c)
        return false;
    *c = ZezTrackCurve{};
    c->id = id;
    DWORD flags = zez_bytes::GetAt<DWORD>(b, n, 8, 0);
    if (version_ < 12000 || version_ > 12117)
    {
        flags &= ~ZEZ_CURVE_EXACT;
        if (version_ > 12117 && (zez_bytes::GetAt<LONG>(b, n, 112, 0) & 2))
            flags |= ZEZ_CURVE_EXACT;
    }
    c->flags = flags;
    c->setting96 = zez_bytes::GetAt<LONG>(b, n, 96, -65536);
    if (!(ZcIsNamedKind(id) && version_ <= 9199))
        c->setting16 = zez_bytes::GetAt<LONG>(b, n, 16, -1);
    if (n > 20)
        std::memcpy(c->name, b + 20, std::min<size_t>(n - 20, sizeof c->name));
    c->name[sizeof c->name - 1] = 0;
    // Files of every version carry the indexed and plug-in fields; the curve keeps them as
    // read (newer curve code derives them from the identity).
    c->subIndex = zez_bytes::GetAt<LONG>(b, n, 4, -1);
    c->pluginSlot = zez_bytes::GetAt<LONG>(b, n, 88, 0);
    c->parameter = zez_bytes::GetAt<LONG>(b, n, 92, 0);
    c->float104 = zez_bytes::GetAt<float>(b, n, 104, 0.0f);
    c->float108 = zez_bytes::GetAt<float>(b, n, 108, 0.0f);
    last_ = static_cast<size_t>(c - curves_.data());
    lastKind_ = kind;
    return true;
}

void ZezTrackCurveReader::Point(const BYTE* b, size_t n)
{
    const LONG kind = zez_bytes::GetAt<LONG>(b, n, 16, -1);
    ZezTrackCurve* c = nullptr;
    if (last_ < curves_.size() && kind == lastKind_)
        c = &curves_[last_];
    else if (ZcIsNamedKind(kind))
        c = Find(kind);
    if (!c)
        return; // a point of no curve read so far
    ZezCurvePoint pt;
    pt.position = zez_bytes::GetAt<int64_t>(b, n, 0, 0);
    const DWORD flags = zez_bytes::GetAt<DWORD>(b, n, 12, 0);
    pt.flags = flags & ~ZEZ_POINT_EXACT;
    double value = version_ < 7300 ? zez_bytes::GetAt<LONG>(b, n, 8, 0) : zez_bytes::GetAt<float>(b, n, 20, 0.0f);
    if (version_ > 12117 && (flags & ZEZ_POINT_EXACT))
    {
        const float exact = zez_bytes::GetAt<float>(b, n, 24, -131072.0f);
        if (exact > -131072.0f)
            value = exact;
    }
    if (!(value == value))
        value = 0.0;
    value = std::max(value, -32768.0);
    if (!IsGainCurve(c->id))
        value = std::min(value, 32767.0);
    pt.value = std::trunc(std::min(value, 2147483647.0));
    c->points.push_back(pt);
}

bool ZezTrackCurveReader::ForeignPoint(const BYTE* b, size_t n)
{
    const LONG code = zez_bytes::GetAt<LONG>(b, n, 16, -1);
    const LONG id = code == 0 ? ZEZ_CURVE_VOLUME : code == 30 ? ZEZ_CURVE_PAN : -1;
    if (id < 0)
        return true;
    ZezTrackCurve* c = Find(id);
    if (!c)
    {
        if (!(c = FindOrAdd(id)))
            return false;
        c->flags = 3; // shown and switched on, as the older files' curves were
    }
    ZezCurvePoint pt;
    pt.position = zez_bytes::GetAt<int64_t>(b, n, 0, 0);
    pt.flags = zez_bytes::GetAt<DWORD>(b, n, 12, 0) & 1u;
    double value = std::max<double>(zez_bytes::GetAt<LONG>(b, n, 8, 0), -32768.0);
    if (id != ZEZ_CURVE_VOLUME)
        value = std::min(value, 32767.0);
    pt.value = value;
    c->points.push_back(pt);
    return true;
}

void ZezTrackCurveReader::Finish(DWORD trackFlags)
{
    for (ZezTrackCurve& c : curves_)
        ZcKeepStepsAtEachPosition(c.points);
    if (version_ <= 9200)
    {
        for (ZezTrackCurve& c : curves_)
        {
            if (c.subIndex != 7)
                c.flags |= 1;
            const DWORD switchBit = c.id == ZEZ_CURVE_VOLUME ? 0x4000u
                                    : c.id == ZEZ_CURVE_PAN  ? 0x40000u
                                    : c.id == ZEZ_CURVE_KIND19 ? 0x40000000u
                                                               : 0u;
            if (switchBit)
                c.flags = (trackFlags & switchBit) ? (c.flags | 3) : (c.flags & ~2u);
        }
    }
    curves_.erase(std::remove_if(curves_.begin(), curves_.end(),
                                 [this](const ZezTrackCurve& c) {
                                     return c.id == ZEZ_CURVE_UNNAMED ||
                                            (version_ < 9200 && ZcIsNamedKind(c.id) && c.points.empty() &&
                                             !(c.flags & 2));
                                 }),
                  curves_.end());
    last_ = SIZE_MAX;
}

size_t ZezObjectCurveReader::FindOrCreate(LONG id)
{
    for (size_t i = 0; i < curves_.size(); ++i)
        if (curves_[i].id == id)
            return i;
    if (curves_.size() >= ZEZ_MAX_CURVES)
        return SIZE_MAX;
    curves_.emplace_back();
    curves_.back().id = id;
    return curves_.size() - 1;
}

bool ZezObjectCurveReader::Header(const BYTE* b, size_t n)
{
    const LONG id = ZezObjectCurveFileKind(zez_bytes::GetAt<LONG>(b, n, 0, 0));
    last_ = FindOrCreate(id);
    if (last_ == SIZE_MAX)
        return false;
    ZezObjectCurve& c = curves_[last_];
    const LONG mode = zez_bytes::GetAt<LONG>(b, n, 12, -1);
    DWORD flags = zez_bytes::GetAt<DWORD>(b, n, 8, 0) & ~ZEZ_CURVE_EXACT;
    if ((mode & 2) && !(mode & 1))
        flags |= ZEZ_CURVE_EXACT;
    c.flags = flags & ~0x3000u;
    std::memset(c.data, 0, sizeof c.data);
    if (n > 20)
        std::memcpy(c.data, b + 20, std::min<size_t>(n - 20, sizeof c.data));
    c.setting44 = zez_bytes::GetAt<LONG>(b, n, 44, 0);
    c.setting48 = static_cast<uint16_t>(zez_bytes::GetAt<DWORD>(b, n, 48, 0));
    c.lower = zez_bytes::GetAt<float>(b, n, 84, -32767.0f);
    c.upper = zez_bytes::GetAt<float>(b, n, 88, 32767.0f);
    c.points.clear();
    c.setting16 = version_ >= 9801 ? zez_bytes::GetAt<LONG>(b, n, 16, -1) : -1;
    return true;
}

bool ZezObjectCurveReader::Point(const BYTE* b, size_t n, bool wide)
{
    const LONG id = ZezObjectCurveFileKind(zez_bytes::GetAt<LONG>(b, n, wide ? 12 : 16, 0));
    const size_t index = last_ < curves_.size() && curves_[last_].id == id ? last_ : FindOrCreate(id);
    if (index == SIZE_MAX)
        return false;
    ZezObjectCurve& c = curves_[index];
    ZezCurvePoint pt;
    pt.position = zez_bytes::GetAt<int64_t>(b, n, 0, 0);
    if (wide)
    {
        const DWORD flags = zez_bytes::GetAt<DWORD>(b, n, 8, 0);
        pt.flags = flags & ~ZEZ_POINT_EXACT;
        pt.value = ((c.flags & ZEZ_CURVE_EXACT) && (flags & ZEZ_POINT_EXACT)) ? zez_bytes::GetAt<double>(b, n, 24, 0.0)
                                                                               : zez_bytes::GetAt<float>(b, n, 16, 0.0f);
        pt.extra = zez_bytes::GetAt<int64_t>(b, n, 32, 0);
    }
    else
    {
        pt.flags = zez_bytes::GetAt<DWORD>(b, n, 12, 0);
        pt.value = version_ < 7300 ? zez_bytes::GetAt<LONG>(b, n, 8, 0) : zez_bytes::GetAt<float>(b, n, 20, 0.0f);
    }
    if (!(pt.value == pt.value))
        pt.value = 0.0;
    c.points.push_back(pt);
    return true;
}

void ZezObjectCurveReader::Finish()
{
    for (ZezObjectCurve& c : curves_)
        ZcSortPoints(c.points);
}

bool AddZezLane(SampleInfo* track, DWORD flags, LONG height, LONG kind)
{
    for (LONG i = 0; i < track->si_LaneCount && track->si_Lanes; ++i)
    {
        TrackLane& lane = track->si_Lanes[i];
        if (kind != TL_KIND_EMPTY && lane.tl_Kind == kind)
        {
            lane.tl_Flags = flags;
            lane.tl_Height = height;
            return true;
        }
    }
    if (track->si_LaneCount >= ZEZ_MAX_LANES)
        return false;
    // The model keeps the lane table on the C heap.
    auto* lanes = static_cast<TrackLane*>(
        std::realloc(track->si_Lanes, sizeof(TrackLane) * static_cast<size_t>(track->si_LaneCount + 1)));
    if (!lanes)
        return false;
    track->si_Lanes = lanes;
    TrackLane& lane = lanes[track->si_LaneCount++];
    lane = TrackLane{};
    lane.tl_Flags = flags;
    lane.tl_Height = height;
    lane.tl_Kind = kind;
    return true;
}
