#include "arranger/model/Snapping.h"
#include "model/base/OptionWords.h"

#include "model/tempo/ObjectGeometry.h"
#include "arranger/model/TrackWalk.h"
#include "model/base/ExecListOps.h"
#include "model/base/SettingsTable.h"
#include "model/records/MarkerListEntry.h"
#include "model/records/PaneViewState.h"
#include "model/records/PlayListEntry.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "model/tempo/ProjektTimeUnits.h"
#include "model/tracks/TrackFolderQueries.h"
#include "osal/seams/AppServices.h"

#include <cmath>
#include <cstdlib>

using halmora::arranger::ForEachObject;
using halmora::arranger::ForEachTrack;

namespace
{
constexpr int32_t kSnapObjects = 1;
constexpr int32_t kSnapPixels = 10;
constexpr int32_t kSettingDisableMicroQuantize = 227;
constexpr uint32_t kFlags6NoMicroQuantize = 0x80000;

bool SnFrameUnit(int32_t unit) { return unit == 7 || (unit >= 9 && unit <= 16) || unit == 20; }

// The nearer multiple of n quarter notes (the lower one on a tie) after moving by direction x n.
int64_t SnBeatMultiple(ProjektInfo* projekt, int64_t position, int32_t n, int32_t direction)
{
    ProjektTimeView view(projekt);
    const double step = n > 0 ? n : 1;
    const double q = SamplesToQuarterNotes(view.Get(), static_cast<double>(position)) + direction * step;
    const double lower = std::floor(q / step) * step;
    const double line = (q - lower) > (lower + step - q) ? lower + step : lower;
    return static_cast<int64_t>(QuarterNotesToSamples(view.Get(), line) + 0.5);
}

constexpr int32_t kPurposeNoSnap = 11; // the purpose filter's "excluded from snapping"
constexpr int32_t kInnerIn = 16;
constexpr int32_t kInnerOut = 32;
constexpr DWORD kSnapObjLoops = 0x40;

void Closer(int64_t candidate, int64_t* best)
{
    if (std::llabs(candidate) < std::llabs(*best))
        *best = candidate;
}

// The nearest repetition boundary of a looped object's loop, as a delta from x (0 when the object
// has no usable loop).
bool LoopBoundaryDelta(const PlayListEntry* o, int64_t x, int64_t* delta)
{
    const int64_t cycle = o->ple_LoopEnd - o->ple_LoopStart;
    if (!(o->ple_Flags & kSnapObjLoops) || cycle <= 0)
        return false;
    int64_t phase = (o->ple_SourceStart + x - o->ple_StartZeit - o->ple_LoopStart) % cycle;
    if (phase < 0)
        phase += cycle;
    *delta = phase < cycle / 2 ? -phase : cycle - phase;
    return true;
}
} // namespace

int64_t SnapToNearestEdge(ProjektInfo* projekt, int64_t position, DWORD excludeFlags, bool innerPoints,
                          bool rangeEdges, int64_t markerPosition, PlayListEntry* skipObject)
{
    if (!projekt)
        return 0;
    int64_t best = projekt->pi_Length;
    for (ListNode* tn = GetHead(&projekt->pi_Tracks); tn; tn = GetSucc(tn))
    {
        auto* t = static_cast<SampleInfo*>(tn);
        if (halmora::tracks::IsTrackExcluded(t, kPurposeNoSnap))
            continue;
        for (ListNode* on = GetHead(&t->si_Objects); on; on = GetSucc(on))
        {
            auto* o = static_cast<PlayListEntry*>(on);
            if (o == skipObject)
                continue;
            // A loop's repetitions are edges even of an object the flags leave out.
            int64_t loop = 0;
            if (!rangeEdges && LoopBoundaryDelta(o, position, &loop))
                Closer(loop, &best);
            if (o->ple_Flags & excludeFlags)
                continue;
            const int64_t in = innerPoints ? GetObjectPoint(o, kInnerIn, kCoordProject) : o->ple_StartZeit;
            const int64_t out = innerPoints ? GetObjectPoint(o, kInnerOut, kCoordProject) : o->ple_EndZeit;
            Closer(in - position, &best);
            Closer(out - position, &best);
            if (o->ple_SnapOffset > 0)
                Closer(o->ple_StartZeit + o->ple_SnapOffset - position, &best);
        }
    }
    for (ListNode* n = GetHead(&projekt->pi_Markers[0]); n; n = GetSucc(n))
    {
        const auto* m = static_cast<const MarkerListEntry*>(n);
        if (!(m->mle_Flags & kMarkerNoSnap))
            Closer(m->mle_Position - markerPosition, &best);
    }
    Closer(-position, &best);
    if (rangeEdges)
    {
        Closer(projekt->pi_RangeInfo.ri_Left - position, &best);
        Closer(projekt->pi_RangeInfo.ri_Right - position, &best);
    }
    return best;
}

int64_t SnapPosition(ProjektInfo* projekt, const PaneViewState* state, int64_t position, int32_t direction)
{
    if (!projekt)
        return position;
    switch (projekt->pi_SnapMode)
    {
    case kSnapObjects:
    {
        if (!state)
            return position;
        // The edges: objects, loops, markers, the project start.
        const int64_t offset = SnapToNearestEdge(projekt, position, 0, false, false, position, nullptr);
        // MapPixelToSample maps a sample position to its pixel column.
        const LONG a = state->MapPixelToSample(position + offset);
        const LONG b = state->MapPixelToSample(position);
        return std::abs(a - b) < kSnapPixels ? position + offset : position;
    }
    case 2:
    case 3:
    case 4: return SnapToGridLine(projekt, position, direction, false);
    case 8:
    case 16: return SnapToFrame(projekt, position, direction);
    default: return position;
    }
}

int64_t SnapToGridLine(ProjektInfo* projekt, int64_t position, int32_t direction, bool force)
{
    if (!projekt)
        return position;
    const int32_t g = projekt->pi_GridResolution;
    const bool beats = (projekt->pi_GridFlags & PI_GRID_QUARTERS) != 0;
    if (force || (g >= 4 && beats))
        return SnBeatMultiple(projekt, position, force ? 1 : g / 4, direction);
    double step = 1.0;
    if (g > 1)
        step = beats ? static_cast<double>(g) : 1.0 / g;
    ProjektTimeView view(projekt);
    return SnapToMusicalGrid(position, view.Get(), step, direction);
}

int64_t SnapToFrame(ProjektInfo* projekt, int64_t position, int32_t direction)
{
    if (!projekt || !SnFrameUnit(projekt->pi_TimeUnit))
        return position;
    const int32_t fps = projekt->pi_TimeUnit == 7 ? 75 : FramesPerSecondOfUnit(projekt->pi_TimeUnit);
    const int64_t rate = projekt->pi_SampleRate > 0 ? projekt->pi_SampleRate : 44100;
    const int64_t frame = fps > 0 ? rate / fps : 0;
    if (frame <= 0)
        return position;
    const int64_t p = position + (frame - 1) / 2 + direction * frame;
    // The text form in the display unit drops the part below one frame.
    ProjektTimeView view(projekt);
    char text[kTimeTextSize];
    FormatPosition(view.Get(), std::llabs(p), text, sizeof text, 0, 0, false);
    const int64_t snapped = ParsePosition(view.Get(), text, 0);
    return p < 0 ? -snapped : snapped;
}

int32_t IsGridSnapActive(ProjektInfo* projekt)
{
    return projekt && (projekt->pi_GridFlags & PI_GRID_SNAP) && (projekt->pi_SnapMode == 3 || projekt->pi_SnapMode == 4)
               ? 1
               : 0;
}

int32_t IsFrameSnapActive(ProjektInfo* projekt)
{
    return projekt && (projekt->pi_GridFlags & PI_GRID_SNAP) && (projekt->pi_SnapMode & 0x18) &&
                   SnFrameUnit(projekt->pi_TimeUnit)
               ? 1
               : 0;
}

uint32_t GetMicroQuantizeFlag(ProjektInfo* projekt)
{
    if (GetFactorSetting(kSettingDisableMicroQuantize) != 0 ||
        (halmora::model::OptionWord(6) & kFlags6NoMicroQuantize) || !IsGridSnapActive(projekt))
        return 0;
    return 0x20000;
}
