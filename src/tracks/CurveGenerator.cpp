#include "tracks/CurveGenerator.h"
#include "model/base/UsageStatistics.h"

#include "arranger/CurveIds.h"
#include "effects/ObjectEffectSettings.h"
#include "model/base/ChangeChannel.h"
#include "model/base/ExecListOps.h"
#include "model/records/CurveRecords.h"
#include "model/records/PlayListEntry.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "model/seams/ArrangerServices.h"
#include "model/store/VPointer.h"
#include "tracks/ObjectCurves.h"
#include "tracks/TrackCurves.h"

#include <algorithm>

namespace halmora::tracks
{
namespace
{
constexpr DWORD kScanTrackSources = 0x1 | 0x2;
constexpr DWORD kScanObjectSources = 0x1 | 0x2 | 0x20;
constexpr DWORD kScanAllowedSources = 0x802B;
constexpr int32_t kWindowsPerSecond = 50; // 20 ms windows
constexpr int64_t kScanChunkFrames = 65536;

struct Remembered
{
    bool stored = false;
    CurveGeneratorSettings settings;
};

Remembered& RememberedSet()
{
    static Remembered remembered;
    return remembered;
}

int32_t ClampPercent(int32_t value, int32_t low, int32_t high)
{
    return std::clamp(value, low, high);
}

void CyclePoints(const CurveGeneratorSettings& g, int64_t L, int64_t s, std::vector<GeneratedPoint>& out)
{
    const int32_t minimum = GeneratorPercentToValue(ClampPercent(g.minimum, 0, 100));
    const int32_t maximum = GeneratorPercentToValue(ClampPercent(g.maximum, 0, 100));
    const int64_t A = (L - 1) * ClampPercent(g.delayForMinimum, 0, 100) / 100;
    const int64_t W = (L - 1) * ClampPercent(g.delayForMaximum, 0, 100) / 100;
    const int64_t B = L - W - A - 1;
    auto add = [&](int64_t at, int32_t value) { out.push_back({at, value}); };
    switch (g.form)
    {
    case ShapeSawtoothDown:
        add(s, maximum);
        if (W > 0)
            add(s + W, maximum);
        add(s + W + B, minimum);
        if (A > 0)
            add(s + W + B + A, minimum);
        break;
    case ShapeSawtoothUp:
        add(s, minimum);
        add(s + A + B, maximum);
        if (A > 0)
            add(s + A, maximum);
        if (W > 0)
            add(s + A + B + W, minimum);
        break;
    case ShapeRectangle:
        add(s, minimum);
        add(s + A + B / 2 - 1, minimum);
        add(s + A + B / 2, maximum);
        add(s + A + B + W, maximum);
        break;
    default:
        add(s, minimum);
        add(s + A + B / 2, maximum);
        if (A > 0)
            add(s + A, minimum);
        if (W > 0)
            add(s + A + B / 2 + W, maximum);
        break;
    }
}

// The largest value of each frame (both channels of a stereo source) from the object's source
// offset, wrapping from the loop end to the loop start for a looping object. Returns false when
// the source cannot be read.
template <typename Visit>
bool ForEachSourceFrame(PlayListEntry* object, int64_t frames, bool stopAtLoopEnd, Visit visit)
{
    SampleInfo* source = object->ple_SI;
    const int32_t channels = source && source->si_Channels == 2 ? 2 : 1;
    VPointer* vp = source ? CreateSamplePointer(source, object->ple_SourceStart * channels, VP_READ, __FILE__,
                                                __LINE__, 1)
                          : nullptr;
    if (!vp)
        return false;
    const bool loops = (object->ple_Flags & PLE_F_LOOPED) && object->ple_LoopEnd > object->ple_LoopStart;
    int64_t at = object->ple_SourceStart;
    for (int64_t i = 0; i < frames; ++i)
    {
        if (loops && at >= object->ple_LoopEnd)
        {
            if (stopAtLoopEnd)
                break;
            at = object->ple_LoopStart;
            MovePointer(vp, at * channels);
        }
        float value = PeekSampleAsFloat(vp);
        AdvanceVPointer(vp);
        if (channels == 2)
        {
            value = std::max(value, PeekSampleAsFloat(vp));
            AdvanceVPointer(vp);
        }
        visit(value);
        ++at;
    }
    FreeVPointer(vp, __FILE__, __LINE__);
    return true;
}

void RedrawTrack(ProjektInfo* projekt, SampleInfo* track)
{
    if (projekt && track)
        halmora::model::PostChange(
            halmora::model::Change::OfView(projekt, halmora::model::kViewTracks, track));
}
} // namespace

CurveGeneratorSettings RememberedGeneratorSettings()
{
    return RememberedSet().settings;
}

bool HasRememberedGeneratorSettings()
{
    return RememberedSet().stored;
}

void RememberGeneratorSettings(const CurveGeneratorSettings& settings)
{
    RememberedSet().settings = settings;
    RememberedSet().stored = true;
}

int32_t BalanceGeneratorDelays(int32_t edited, int32_t other)
{
    return edited + other > 100 ? 100 - std::clamp(edited, 0, 100) : other;
}

int32_t GeneratorPercentToValue(int32_t percent)
{
    return percent * 64535 / 100 - 32768;
}

int64_t GeneratorCycleLength(int32_t rate, int32_t cycle, double tempo)
{
    static const int64_t kDivisor[4] = {8, 4, 2, 1};
    if (rate <= 0 || !(tempo > 0.0) || cycle < 0 || cycle > 3)
        return 0;
    const int64_t perMinute = static_cast<int64_t>(rate) * 240 / kDivisor[cycle];
    return static_cast<int64_t>(static_cast<double>(perMinute) / tempo);
}

std::vector<GeneratedPoint> GenerateBeatPoints(const CurveGeneratorSettings& settings, int64_t L, int64_t origin,
                                               int64_t end, bool hasRange, int64_t rangeFrom, int64_t rangeTo)
{
    std::vector<GeneratedPoint> out;
    // A cycle shorter than two samples has no shape, and one of 0 samples would never advance.
    if (L < 2)
        return out;
    for (int64_t s = origin + L * ClampPercent(settings.shifting, -50, 50) / 100; s < end; s += L)
        if (!hasRange || (s >= rangeFrom && s <= rangeTo))
            CyclePoints(settings, L, s, out);
    return out;
}

std::vector<GeneratedPoint> ScanObjectEnvelope(ProjektInfo* projekt, PlayListEntry* object, bool normalise,
                                               int64_t start, bool hasRange, int64_t rangeFrom, int64_t rangeTo)
{
    std::vector<GeneratedPoint> out;
    if (!projekt || !object || !object->ple_SI || projekt->pi_SampleRate <= 0)
        return out;
    const double f = GetObjectVolume(object, kObjFxFamily140);
    if (!(f > 0.0))
        return out;
    const int64_t length = object->ple_EndZeit - object->ple_StartZeit;
    const int64_t N = static_cast<int64_t>(static_cast<double>(length) * f);
    const int64_t windows =
        (ObjectCurveWindowEnd(*object) - ObjectCurveWindowStart(*object)) * kWindowsPerSecond / projekt->pi_SampleRate;
    // Objects shorter than one window give nothing (the window count divides below).
    if (windows < 1 || N < windows)
        return out;
    double gain = 1.0;
    if (normalise)
    {
        float peak = 0.01f;
        if (!ForEachSourceFrame(object, N, true, [&](float v) { peak = std::max(peak, v); }))
            return out;
        gain = 32768.0 / peak;
    }
    const int64_t perWindow = N / windows;
    const int64_t step = static_cast<int64_t>(static_cast<double>(N) / (static_cast<double>(windows) * f));
    int64_t window = 1, inWindow = 0;
    float largest = 0.0f;
    auto closeWindow = [&]() {
        const int64_t at = start + window * step;
        if (!hasRange || (at >= rangeFrom && at <= rangeTo))
            out.push_back({at, static_cast<int32_t>(static_cast<double>(static_cast<int32_t>(largest)) * gain * 2.0 -
                                                    32768.0)});
        ++window;
        inWindow = 0;
        largest = 0.0f;
    };
    const bool read = ForEachSourceFrame(object, perWindow * windows, false, [&](float v) {
        largest = std::max(largest, v);
        if (++inWindow == perWindow)
            closeWindow();
    });
    if (!read)
        out.clear();
    return out;
}

bool ObjectAllowsEnvelopeScan(const PlayListEntry* object)
{
    return object && object->ple_SI && (object->ple_SI->si_Flags & kScanAllowedSources);
}

bool GenerateTrackCurve(ProjektInfo* projekt, SampleInfo* track, const CurveGeneratorSettings& settings,
                        int64_t rangeFrom, int64_t rangeTo)
{
    if (!projekt || !track || track->si_CurrentCurveId < 0)
        return false;
    const int32_t id = track->si_CurrentCurveId;
    AutomationCurve* curve = FindTrackCurve(track, id, true);
    if (!curve)
        return false;
    curve->ac_Flags |= kCurveShown | kCurveActive;
    halmora::model::RecordUsageEvent("Curve generator used.fct");
    const bool hasRange = settings.rangeOnly && rangeFrom < rangeTo;
    const int64_t from = hasRange ? rangeFrom : 0;
    const int64_t to = hasRange ? rangeTo : projekt->pi_Length;
    SampleInfo* partner = GetLinkedTrack(track);
    if (settings.mode == GeneratorBeatBased)
    {
        SetCurveValueOverRange(projekt, track, from, to, id, RangeInactiveToo, curve);
        if (partner)
            SetCurveValueOverRange(projekt, partner, from, to, id, RangeInactiveToo, nullptr);
        const int64_t L = GeneratorCycleLength(projekt->pi_SampleRate, settings.cycle, projekt->pi_Tempo);
        for (const GeneratedPoint& p : GenerateBeatPoints(settings, L, 0, projekt->pi_Length, hasRange, from, to))
            InsertCurvePointOnPair(track, partner, p.position, static_cast<float>(p.value), 0, id);
    }
    else
    {
        SetCurveValueOverRange(projekt, track, from, to, id, RangeInactiveToo, curve);
        for (ListNode* n = GetHead(&track->si_Objects); n; n = GetSucc(n))
        {
            auto* object = static_cast<PlayListEntry*>(n);
            if (!object->ple_SI || !(object->ple_SI->si_Flags & kScanTrackSources))
                continue;
            for (const GeneratedPoint& p : ScanObjectEnvelope(projekt, object, settings.normalise,
                                                              object->ple_StartZeit, hasRange, from, to))
                InsertCurvePointOnPair(track, nullptr, p.position, static_cast<float>(p.value), 0, id);
        }
    }
    RedrawTrack(projekt, track);
    RedrawTrack(projekt, partner);
    return true;
}

bool GenerateObjectCurve(ProjektInfo* projekt, PlayListEntry* object, const CurveGeneratorSettings& settings,
                         int64_t rangeFrom, int64_t rangeTo)
{
    if (!projekt || !object || object->ple_CurrentCurveId < 0)
        return false;
    const int32_t id = object->ple_CurrentCurveId;
    const bool hasRange = settings.rangeOnly && rangeFrom < rangeTo;
    const int64_t windowStart = ObjectCurveWindowStart(*object);
    const int64_t from = hasRange ? rangeFrom + windowStart - object->ple_StartZeit : 0;
    const int64_t to = hasRange ? rangeTo + windowStart - object->ple_StartZeit : 0;
    if (hasRange)
        ClearObjectCurveRange(object, id, from, to);
    else
        DeleteObjectCurve(object, id);
    if (!FindObjectCurve(object, id, 2))
        return false;
    std::vector<GeneratedPoint> points;
    if (settings.mode == GeneratorBeatBased)
    {
        // The pattern starts where the object starts (its window start in curve time), so an
        // object cut from inside its source still begins with a whole cycle.
        const int64_t L = GeneratorCycleLength(projekt->pi_SampleRate, settings.cycle, projekt->pi_Tempo);
        points = GenerateBeatPoints(settings, L, windowStart,
                                    windowStart + (object->ple_EndZeit - object->ple_StartZeit), hasRange, from, to);
    }
    else if (object->ple_SI && (object->ple_SI->si_Flags & kScanObjectSources))
        points = ScanObjectEnvelope(projekt, object, settings.normalise, windowStart, hasRange, from, to);
    for (const GeneratedPoint& p : points)
        InsertObjectCurvePoint(object, id, p.position, p.value, 0, 0.0, 0, true, static_cast<float>(p.value), false);
    object->ple_PlayState |= kObjectCurvesChanged;
    halmora::model::PostChange(
        halmora::model::Change::OfView(projekt, halmora::model::kViewWindow, nullptr, 1, 1));
    return true;
}
} // namespace halmora::tracks
