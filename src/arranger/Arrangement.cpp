#include "arranger/Arrangement.h"

#include "model/tempo/ObjectGeometry.h"
#include "arranger/model/ObjectLookup.h"
#include "arranger/model/TrackWalk.h"
#include "model/base/ChangeChannel.h"
#include "model/base/Prompts.h"
#include "model/records/MarkerListEntry.h"
#include "model/tempo/TempoObjects.h"
#include "model/tracks/ObjectOrder.h"

#include <algorithm>
#include <cmath>
#include <vector>
#include "model/seams/ArrangerServices.h"

using halmora::arranger::ForEachObject;
using halmora::arranger::ForEachTrack;

namespace
{
constexpr DWORD kArSelected = 0x1;
constexpr DWORD kArCdPause = 0x800;
constexpr UINT kArRangeOutside = 21382;
constexpr UINT kArRangeTooLong = 21383;

template <typename F> void ArForMarkers(ProjektInfo* p, F f)
{
    int32_t count = 0;
    for (ListNode* n = GetHead(&p->pi_Markers[0]); n && count < p->pi_MarkerCount[0]; n = GetSucc(n), ++count)
        f(static_cast<MarkerListEntry*>(n));
}

void ArAnchor(MarkerListEntry* m, const PlayListEntry* o, int64_t offset)
{
    m->mle_AnchorObject = o->ple_Number;
    m->mle_AnchorOffset = offset;
}
} // namespace

void AnchorMarkersToObjects(ProjektInfo* p)
{
    if (!p)
        return;
    SampleInfo* first = TrackAtIndex(p, 0);
    const int64_t frame = p->pi_SampleRate / 75;
    ArForMarkers(p, [&](MarkerListEntry* m) {
        m->mle_AnchorObject = -1;
        const int64_t pos = m->mle_Position;
        const PlayListEntry* last = nullptr;
        ForEachObject(first, [&](PlayListEntry* o) {
            last = o;
            const int64_t s = o->ple_StartZeit, e = o->ple_EndZeit;
            if (pos < s || pos >= e + frame + 10)
            {
                if (m->mle_AnchorObject == -1 && pos < s)
                {
                    ArAnchor(m, o, pos - s);
                    return false;
                }
                if (m->mle_AnchorObject != -1 && pos < s && s - pos < p->pi_SampleRate && !(m->mle_Flags & kArCdPause))
                {
                    ArAnchor(m, o, pos - s);
                    return false;
                }
                return true;
            }
            const double factor = o->ple_StretchFactor;
            ArAnchor(m, o, factor > 0 ? static_cast<int64_t>(static_cast<double>(pos - s) * factor) : pos - s);
            return true;
        });
        if (m->mle_AnchorObject == -1 && last)
        {
            int64_t offset = pos - last->ple_StartZeit;
            if (offset > 0 && last->ple_StretchFactor > 0)
                offset = static_cast<int64_t>(static_cast<double>(offset) * last->ple_StretchFactor);
            ArAnchor(m, last, offset);
        }
    });
}

void RestoreMarkersToObjects(ProjektInfo* p)
{
    if (!p)
        return;
    ArForMarkers(p, [&](MarkerListEntry* m) {
        if (m->mle_AnchorObject == -1)
            return;
        const PlayListEntry* o = FindObjectByNumber(p, m->mle_AnchorObject);
        if (!o)
            return;
        int64_t offset = m->mle_AnchorOffset;
        if (offset > 0 && o->ple_StretchFactor > 0)
            offset = static_cast<int64_t>(static_cast<double>(offset) / o->ple_StretchFactor);
        m->mle_Position = std::max<int64_t>(0, o->ple_StartZeit + offset);
    });
}

bool ToggleObjectLoop(ProjektInfo* p, PlayListEntry* reference)
{
    if (!p)
        return false;
    if (!reference)
        reference = GetLastSelectedObject(p, false);
    if (!reference)
        return false;
    const bool on = !(reference->ple_Flags & PLE_F_LOOPED);
    const RangeInfo& range = p->pi_RangeInfo;
    const bool marked = range.ri_Right > range.ri_Left;
    std::vector<PlayListEntry*> selected;
    std::vector<SampleInfo*> tracks;
    ForEachTrack(p, [&](SampleInfo* t, int32_t) {
        ForEachObject(t, [&](PlayListEntry* o) {
            if (o->ple_Flags & kArSelected)
            {
                selected.push_back(o);
                tracks.push_back(t);
            }
        });
    });
    if (on && marked)
        for (const PlayListEntry* o : selected)
        {
            // Checked before anything changes: a refused range leaves every object as it was.
            if (range.ri_Left < o->ple_StartZeit || range.ri_Right > o->ple_EndZeit)
            {
                MessageBoxId(kArRangeOutside, 0);
                return false;
            }
            if (range.ri_Right > o->ple_StartZeit + (GetObjectSourceLimit(o) - o->ple_SourceStart))
            {
                MessageBoxId(kArRangeTooLong, 0);
                return false;
            }
        }
    for (size_t i = 0; i < selected.size(); ++i)
    {
        PlayListEntry* o = selected[i];
        if (on)
        {
            const int64_t from = marked ? range.ri_Left : GetObjectPoint(o, kPointFadeInAnchor, kCoordProject);
            const int64_t to = marked ? range.ri_Right : GetObjectPoint(o, kPointFadeOutAnchor, kCoordProject);
            o->ple_LoopStart = o->ple_SourceStart + (from - o->ple_StartZeit);
            o->ple_LoopEnd = o->ple_SourceStart + (to - o->ple_StartZeit);
            SyncStretchedLoopRange(o);
            const bool wasClear = !(o->ple_Flags & PLE_F_LOOPED);
            o->ple_Flags |= PLE_F_LOOPED;
            if (wasClear)
                ApplyObjectCurveChange(p, o, 0);
        }
        else if (o->ple_Flags & PLE_F_LOOPED)
        {
            o->ple_Flags &= ~PLE_F_LOOPED;
            const int64_t limit = GetObjectSourceLimit(o);
            const int64_t m = std::min(o->ple_LoopEnd, limit);
            const int64_t loop = o->ple_LoopEnd - o->ple_LoopStart;
            if (o->ple_SourceStart >= m && loop > 0)
                while (o->ple_SourceStart >= m && o->ple_SourceStart - loop >= 0)
                    o->ple_SourceStart -= loop;
            const int64_t length = o->ple_EndZeit - o->ple_StartZeit;
            if (limit - o->ple_SourceStart >= length)
                o->ple_SourceEnd = o->ple_SourceStart + length;
            else if (o->ple_SourceStart < m && m - o->ple_SourceStart < length)
            {
                o->ple_SourceEnd = m;
                o->ple_EndZeit = o->ple_StartZeit + (m - o->ple_SourceStart);
                const int64_t shorter = o->ple_EndZeit - o->ple_StartZeit;
                if (o->ple_FadeInLen + static_cast<int64_t>(o->ple_FadeOutLen) > shorter)
                    o->ple_FadeOutLen = 0;
                if (o->ple_FadeInLen > shorter)
                    o->ple_FadeInLen = 0;
            }
            RecalcObjectProperty(o, 0x33, kModePlainChanged, nullptr, p);
            ApplyObjectCurveChange(p, o, 0);
        }
        halmora::model::PostChange(halmora::model::Change::OfView(p, halmora::model::kViewTracks, tracks[i]));
    }
    return true;
}

double SnapLengthToBeatGrid(ProjektInfo* p, PlayListEntry* o, double length)
{
    const double r = p && p->pi_SampleRate > 0 ? p->pi_SampleRate : 44100.0;
    double t = o && o->ple_SourceTempo > 1.0f ? o->ple_SourceTempo : (p ? p->pi_Tempo : 0.0);
    const double d = p && p->pi_Numerator > 0 ? p->pi_Numerator : 4.0;
    if (!(t > 1.0) || !(r > 1.0))
        return length;
    const double b = r * 60.0 / t;
    const double snapped = std::floor(length / b * d + 0.5) * b / d;
    return std::fabs(snapped - length) < 1.0 ? snapped : length;
}
