#include "model/tempo/TempoMap.h"
#include "model/base/OptionWords.h"

#include "model/base/ExecListOps.h"
#include "model/records/MarkerListEntry.h"
#include "model/records/PoolRecords.h"
#include "model/records/ProjektInfo.h"
#include "model/tempo/TempoMapEval.h"
#include "model/tempo/TempoObjects.h"
#include "model/seams/PluginsServices.h"
#include "osal/ThreadSlots.h"
#include "model/projects/MarkerOrder.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>

namespace tme = halmora::model::tempo_eval;

// ---- published copies ---------------------------------------------------------------------
// Per slot: 20 lists, the newest and the one its reader uses. The writer marks the list it
// refills with an odd sequence number and re-checks the reader's choice after a full fence;
// the reader announces its choice, fences, and takes the list only when its sequence is even.
// One of the two always sees the other, so a reader never walks a list being rewritten.
constexpr int32_t kTempoCopyLists = 20;

struct TempoCopySlot
{
    ListHeader lists[kTempoCopyLists];
    int32_t counts[kTempoCopyLists];
    std::atomic<uint32_t> sequence[kTempoCopyLists];
    std::atomic<int32_t> newest{-1};
    std::atomic<int32_t> inUse{-1};
};

struct TempoMapCopies
{
    TempoCopySlot slots[kThreadSlotCount];
};

namespace
{
bool TmIsActive(const MarkerListEntry* m)
{
    return m && (m->mle_Flags & MLE_FLAG_TEMPO) && !(m->mle_TempoFlags & MLE_TEMPO_BYPASS);
}

MarkerListEntry* TmFirst(ProjektInfo* p)
{
    return static_cast<MarkerListEntry*>(GetHead(&p->pi_Markers[0]));
}

MarkerListEntry* TmNext(MarkerListEntry* m)
{
    return static_cast<MarkerListEntry*>(GetSucc(m));
}

MarkerListEntry* TmBase(ProjektInfo* p)
{
    if (p->pi_BaseTempo.mle_Denominator == 0)
        InitBaseTempoEntry(p);
    return &p->pi_BaseTempo;
}

bool TmIgnoreAll(const ProjektInfo* p)
{
    return (p->pi_Flags2 & PI_F2_IGNORE_TEMPO_MARKERS) != 0;
}

void TmFillList(ListHeader* list, int32_t* count, ProjektInfo* p, bool withMarkers)
{
    FreeMarkerList(list, count);
    if (MarkerListEntry* copy = CreateMarkerListEntry())
    {
        CopyTempoMarker(copy, &p->pi_BaseTempo);
        copy->mle_SegmentEnd = p->pi_BaseTempo.mle_SegmentEnd;
        AddTailLocked(list, copy, count, -2);
    }
    if (!withMarkers)
        return;
    for (MarkerListEntry* m = TmFirst(p); m; m = TmNext(m))
    {
        if (!(m->mle_Flags & MLE_FLAG_TEMPO))
            continue;
        MarkerListEntry* copy = CreateMarkerListEntry();
        if (!copy)
            break;
        CopyTempoMarker(copy, m);
        copy->mle_SegmentEnd = m->mle_SegmentEnd;
        AddTailLocked(list, copy, count, -2);
    }
}

void TmPublish(ProjektInfo* p, bool withMarkers)
{
    if (!p->pi_TempoCopies)
    {
        p->pi_TempoCopies = new TempoMapCopies;
        for (TempoCopySlot& slot : p->pi_TempoCopies->slots)
            for (int32_t i = 0; i < kTempoCopyLists; ++i)
            {
                InitList(&slot.lists[i], &slot.counts[i]);
                slot.sequence[i].store(0, std::memory_order_relaxed);
            }
    }
    for (TempoCopySlot& slot : p->pi_TempoCopies->slots)
    {
        int32_t target = slot.newest.load(std::memory_order_relaxed);
        for (int32_t tries = 0; tries < kTempoCopyLists; ++tries)
        {
            target = (target + 1) % kTempoCopyLists;
            const uint32_t seq = slot.sequence[target].load(std::memory_order_relaxed);
            slot.sequence[target].store(seq + 1, std::memory_order_relaxed);
            std::atomic_thread_fence(std::memory_order_seq_cst);
            if (slot.inUse.load(std::memory_order_seq_cst) == target)
            {
                slot.sequence[target].store(seq, std::memory_order_release);
                continue;
            }
            TmFillList(&slot.lists[target], &slot.counts[target], p, withMarkers);
            slot.sequence[target].store(seq + 2, std::memory_order_release);
            slot.newest.store(target, std::memory_order_release);
            break;
        }
    }
}
} // namespace

PublishedTempoMap AcquirePublishedTempoMap(ProjektInfo* projekt, int32_t slot)
{
    if (!projekt || slot < 0 || slot >= kThreadSlotCount)
        return {nullptr, 0};
    TempoMapCopies* copies = projekt->pi_TempoCopies;
    if (!copies)
        return {nullptr, 0};
    TempoCopySlot& s = copies->slots[slot];
    for (;;)
    {
        const int32_t newest = s.newest.load(std::memory_order_acquire);
        if (newest < 0)
            return {nullptr, 0};
        s.inUse.store(newest, std::memory_order_seq_cst);
        std::atomic_thread_fence(std::memory_order_seq_cst);
        // An odd sequence: the writer took this list before it saw our choice; take the newer one.
        if ((s.sequence[newest].load(std::memory_order_acquire) & 1u) == 0)
            return {static_cast<const MarkerListEntry*>(s.lists[newest].lh_Head ? GetHead(&s.lists[newest]) : nullptr),
                    s.counts[newest]};
    }
}

PublishedTempoMap AcquirePublishedTempoMapForThisThread(ProjektInfo* projekt)
{
    return AcquirePublishedTempoMap(projekt, GetCurrentThreadSlot());
}

double PublishedSamplesToMusical(const PublishedTempoMap& map, double position, bool quarters, int32_t rate)
{
    if (!map.first)
        return 0.0;
    const MarkerListEntry* m = map.first;
    if (position >= 0 && m->mle_SegmentEnd >= 0)
    {
        // The copy lists the base entry first and then every tempo marker in position order.
        int32_t steps = 0;
        for (auto* c = static_cast<const MarkerListEntry*>(GetSucc(map.first)); c && steps < map.count;
             c = static_cast<const MarkerListEntry*>(GetSucc(c)), ++steps)
        {
            if (!TmIsActive(c))
                continue;
            if (c->mle_Position >= position)
                break;
            m = c;
        }
    }
    const double bars = tme::BarsAt(*m, position, rate);
    return quarters ? tme::QuartersFromBars(*m, bars) : bars;
}

void FreeTempoMapCopies(ProjektInfo* projekt)
{
    if (!projekt || !projekt->pi_TempoCopies)
        return;
    for (TempoCopySlot& slot : projekt->pi_TempoCopies->slots)
        for (int32_t i = 0; i < kTempoCopyLists; ++i)
            FreeMarkerList(&slot.lists[i], &slot.counts[i]);
    delete projekt->pi_TempoCopies;
    projekt->pi_TempoCopies = nullptr;
}

// ---- base entry and lookups -----------------------------------------------------------------

void InitBaseTempoEntry(ProjektInfo* p)
{
    if (!p)
        return;
    MarkerListEntry& b = p->pi_BaseTempo;
    b.mle_Tempo = p->pi_Tempo;
    b.mle_Numerator = p->pi_Numerator;
    b.mle_Denominator = p->pi_Denominator;
    b.mle_Flags = MLE_FLAG_TEMPO;
    b.mle_TempoFlags = 0;
    b.mle_Position = 0;
    b.mle_BarPosition = 0.0;
    b.mle_QuarterPosition = 0.0;
    b.mle_Slope = 0.0;
    b.mle_Name = b.mle_NameBuffer;
    b.mle_NameBuffer[0] = '\0';
    b.mle_SegmentEnd = -1;
}

MarkerListEntry* FindTempoMarkerAt(ProjektInfo* p, int64_t position)
{
    if (!p)
        return nullptr;
    MarkerListEntry* base = TmBase(p);
    if (base->mle_SegmentEnd < 0 || TmIgnoreAll(p) || position < 0)
        return base;
    MarkerListEntry* found = base;
    for (MarkerListEntry* m = TmFirst(p); m; m = TmNext(m))
    {
        if (!TmIsActive(m))
            continue;
        if (m->mle_Position >= position)
            break;
        found = m;
    }
    return found;
}

// The last active marker among the `count` markers after `start` that lies before the point
// `reached` tests for; `start` when none does.
template <class Reached>
MarkerListEntry* TmLastActiveBefore(MarkerListEntry* start, int32_t count, Reached reached)
{
    MarkerListEntry* found = start;
    MarkerListEntry* m = start;
    for (int32_t i = 0; m && i < count; ++i)
    {
        m = TmNext(m);
        if (!m)
            break;
        if (!TmIsActive(m))
            continue;
        if (reached(*m))
            break;
        found = m;
    }
    return found;
}

MarkerListEntry* FindTempoMarkerInList(int64_t position, MarkerListEntry* start, int32_t count)
{
    return TmLastActiveBefore(start, count,
                              [position](const MarkerListEntry& m) { return m.mle_Position >= position; });
}

MarkerListEntry* FindTempoMarkerByBars(double bars, MarkerListEntry* start, int32_t count)
{
    return TmLastActiveBefore(start, count,
                              [bars](const MarkerListEntry& m) { return m.mle_BarPosition >= bars; });
}

MarkerListEntry* GetNextTempoMarkerFrom(ProjektInfo* p, int64_t position, MarkerListEntry* marker)
{
    if (!p || TmIgnoreAll(p))
        return nullptr;
    for (MarkerListEntry* m = marker; m; m = TmNext(m))
        if (TmIsActive(m) && m->mle_Position >= position)
            return m;
    return nullptr;
}

MarkerListEntry* GetNextTempoMarker(ProjektInfo* p, int64_t position, MarkerListEntry* after)
{
    if (!p || TmIgnoreAll(p))
        return nullptr;
    const bool fromStart = !after || after == reinterpret_cast<MarkerListEntry*>(intptr_t(-1)) ||
                           after == &p->pi_BaseTempo;
    MarkerListEntry* m = fromStart ? TmFirst(p) : after;
    int32_t steps = 0;
    for (; m && steps <= p->pi_MarkerCount[0]; m = TmNext(m), ++steps)
        if (m != after && TmIsActive(m) && m->mle_Position >= position)
            return m;
    return nullptr;
}

double GetTempoAt(ProjektInfo* p, int64_t position, const MarkerListEntry* marker)
{
    if (!p)
        return 0.0;
    if (!marker)
    {
        marker = FindTempoMarkerAt(p, position + 1);
        if (!marker)
            return p->pi_Tempo;
    }
    const int32_t rate = p->pi_SampleRate < 1 ? 44100 : p->pi_SampleRate;
    return marker->mle_Tempo + double(position - marker->mle_Position) * marker->mle_Slope / rate;
}

int32_t CanPlaceTempoMarkerAt(ProjektInfo* p, MarkerListEntry* marker, int64_t position)
{
    if (!marker)
        return 0;
    if (!TmIsActive(marker) || !p)
        return 1;
    bool before = true;
    for (MarkerListEntry* m = TmFirst(p); m; m = TmNext(m))
    {
        if (m == marker)
        {
            before = false;
            continue;
        }
        if (!TmIsActive(m))
            continue;
        if (before ? m->mle_Position >= position : m->mle_Position <= position)
            return 0;
    }
    return 1;
}

void SplitBarBeatTick(const MarkerListEntry* marker, int32_t* bar, int32_t* beat, int32_t* tick, int32_t t)
{
    if (!marker)
    {
        if (bar) *bar = 0;
        if (beat) *beat = 0;
        if (tick) *tick = 0;
        return;
    }
    const double n = marker->mle_Numerator < 1 ? 4 : marker->mle_Numerator;
    const double d = marker->mle_Denominator == 0 ? 4 : marker->mle_Denominator;
    const double bars = marker->mle_BarPosition;
    const double T = n * t * 4 / d;
    const int32_t b = int32_t(std::floor(T * bars + 0.5) / T + 1);
    const double inBar = (bars + 1 - b) * n + 1;
    const int32_t be = std::max(1, int32_t(std::floor(inBar * T + 0.5) / T));
    if (bar) *bar = b;
    if (beat) *beat = be;
    if (tick) *tick = int32_t((inBar - be) * t * 4 / d);
}

bool ParseTimeSignature(const char* text, int32_t* numerator, int32_t* denominator)
{
    if (!text)
        return false;
    int n = 0, d = 0;
    if (std::sscanf(text, "%d / %d", &n, &d) != 2 && std::sscanf(text, "%d %d", &n, &d) != 2)
        return false;
    if (n < 1) n = 4;
    if (d < 1) d = 4;
    if (d & (d - 1))
        return false;
    if (numerator) *numerator = n;
    if (denominator) *denominator = d;
    return true;
}

bool IsValueInRange(double value, double low, double high)
{
    return low <= value && value <= high;
}

void CopyTempoMarker(MarkerListEntry* to, const MarkerListEntry* from)
{
    if (!to || !from)
        return;
    to->mle_Tempo = from->mle_Tempo;
    to->mle_EndTempo = from->mle_EndTempo;
    to->mle_Numerator = from->mle_Numerator;
    to->mle_Denominator = from->mle_Denominator;
    to->mle_Further = from->mle_Further;
    to->mle_Position = from->mle_Position;
    to->mle_BarPosition = from->mle_BarPosition;
    to->mle_QuarterPosition = from->mle_QuarterPosition;
    to->mle_Slope = from->mle_Slope;
    to->mle_Flags = from->mle_Flags;
    to->mle_TempoFlags = from->mle_TempoFlags;
}

// ---- musical positions --------------------------------------------------------------------

bool TempoMapHasActiveMarker(ProjektInfo* p)
{
    return p && !TmIgnoreAll(p) && TmBase(p)->mle_SegmentEnd >= 0;
}

namespace
{
int32_t TmRate(const ProjektInfo* p)
{
    return p->pi_SampleRate < 1 ? 44100 : p->pi_SampleRate;
}

// The governing marker of a quarter position: the last active one strictly below it.
MarkerListEntry* TmMarkerByQuarters(ProjektInfo* p, double quarters)
{
    MarkerListEntry* found = TmBase(p);
    if (!TempoMapHasActiveMarker(p))
        return found;
    for (MarkerListEntry* m = TmFirst(p); m; m = TmNext(m))
    {
        if (!TmIsActive(m))
            continue;
        if (m->mle_QuarterPosition >= quarters)
            break;
        found = m;
    }
    return found;
}

MarkerListEntry* TmMarkerByBars(ProjektInfo* p, double bars)
{
    MarkerListEntry* base = TmBase(p);
    if (!TempoMapHasActiveMarker(p))
        return base;
    // The base entry is not in the list: search from a virtual start before the first marker.
    MarkerListEntry* found = base;
    for (MarkerListEntry* m = TmFirst(p); m; m = TmNext(m))
    {
        if (!TmIsActive(m))
            continue;
        if (m->mle_BarPosition >= bars)
            break;
        found = m;
    }
    return found;
}
} // namespace

double TempoMapSamplesToBars(ProjektInfo* p, double position)
{
    if (!p)
        return 0.0;
    const MarkerListEntry* m = FindTempoMarkerAt(p, int64_t(std::ceil(position)));
    return tme::BarsAt(*m, position, TmRate(p));
}

double TempoMapSamplesToQuarters(ProjektInfo* p, double position)
{
    if (!p)
        return 0.0;
    const MarkerListEntry* m = FindTempoMarkerAt(p, int64_t(std::ceil(position)));
    return tme::QuartersFromBars(*m, tme::BarsAt(*m, position, TmRate(p)));
}

double TempoMapBarsToSamples(ProjektInfo* p, double bars)
{
    if (!p)
        return 0.0;
    return tme::SamplesOfBars(*TmMarkerByBars(p, bars), bars, TmRate(p));
}

double TempoMapQuartersToSamples(ProjektInfo* p, double quarters)
{
    if (!p)
        return 0.0;
    const MarkerListEntry* m = TmMarkerByQuarters(p, quarters);
    return tme::SamplesOfBars(*m, tme::BarsFromQuarters(*m, quarters), TmRate(p));
}

// ---- UpdateTempoMap -----------------------------------------------------------------------

namespace
{
bool TmBeatPositioned(const MarkerListEntry* m)
{
    return (m->mle_TempoFlags & (MLE_TEMPO_BEAT_POSITION | MLE_TEMPO_SIGNATURE_PINNED)) != 0;
}
bool TmSignatureMarker(const MarkerListEntry* m)
{
    return (m->mle_TempoFlags & (MLE_TEMPO_ONLY_SIGNATURE | MLE_TEMPO_AND_SIGNATURE | MLE_TEMPO_SIGNATURE_PINNED)) != 0;
}
bool TmSignatureOnly(const MarkerListEntry* m)
{
    return (m->mle_TempoFlags & MLE_TEMPO_ONLY_SIGNATURE) && !(m->mle_TempoFlags & MLE_TEMPO_SIGNATURE_PINNED);
}

MarkerListEntry* TmFirstPendingTempo(ProjektInfo* p)
{
    for (MarkerListEntry* m = TmFirst(p); m; m = TmNext(m))
        if ((m->mle_WorkFlags & MLE_WORK_PENDING) && (m->mle_Flags & MLE_FLAG_TEMPO))
            return m;
    return nullptr;
}

void TmReinsert(ProjektInfo* p, MarkerListEntry* s, int64_t position, MarkerListEntry* after, bool sorted)
{
    RemoveLocked(s, &p->pi_MarkerCount[0], 0);
    s->mle_Position = position;
    if (sorted)
        InsertMarkerSorted(p, s, 0);
    else
        InsertNodeAfterLocked(&p->pi_Markers[0], s, after == &p->pi_BaseTempo ? nullptr : after,
                              &p->pi_MarkerCount[0], 0);
}

struct TmRun
{
    double tempo;  // running tempo b
    int32_t n, d;  // running signature
};

// Moves S so that it keeps its musical place (step "choose the move").
void TmMoveMarker(ProjektInfo* p, MarkerListEntry* s, MarkerListEntry* prev, const TmRun& run, bool toBar,
                  bool toGrid, bool keepPosition)
{
    const double R = TmRate(p);
    double A = run.tempo;
    if ((s->mle_TempoFlags & MLE_TEMPO_INTERPOLATE) && !(s->mle_TempoFlags & MLE_TEMPO_ONLY_SIGNATURE))
        A = (run.tempo + ((s->mle_TempoFlags & MLE_TEMPO_END_TEMPO) ? s->mle_EndTempo : s->mle_Tempo)) / 2;
    if (!(A > 0))
        return;
    const double B = 60 * R / A;
    const double q = double(s->mle_Position - prev->mle_Position) / B;
    const double n = run.n < 1 ? 4 : run.n, d = run.d < 1 ? 4 : run.d;
    const double qpb = 4 * n / d;
    double F = 0;
    if (toBar)
    {
        const double bar = std::floor(q * d / n / 4 + prev->mle_BarPosition + 0.5);
        F = (bar - prev->mle_BarPosition) * qpb;
    }
    else
    {
        if (toGrid)
        {
            double grid = 1;
            if (p->pi_GridResolution >= 2)
                grid = (p->pi_GridFlags & PI_GRID_QUARTERS) ? 1.0 / p->pi_GridResolution : p->pi_GridResolution;
            grid = std::max(grid, prev->mle_Denominator / 4.0);
            F = std::floor(grid * (q + prev->mle_QuarterPosition) + 0.5) / grid - prev->mle_QuarterPosition;
        }
        else if (keepPosition)
            F = s->mle_QuarterPosition - prev->mle_QuarterPosition;
        if (TmSignatureMarker(s))
            F = (std::trunc(F / qpb + prev->mle_BarPosition + 0.5) - prev->mle_BarPosition) * qpb;
    }
    if (F < 0)
        return;
    const int64_t np = int64_t(std::trunc(double(prev->mle_Position) + F * B + 0.5));
    if (np != s->mle_Position)
        TmReinsert(p, s, np, prev, F != 0 || prev == &p->pi_BaseTempo);
}

// Places one pending tempo marker; returns the new previous marker.
MarkerListEntry* TmPlaceMarker(ProjektInfo* p, MarkerListEntry* s, MarkerListEntry* prev, TmRun& run, bool toBar)
{
    const double R = TmRate(p);
    s->mle_WorkFlags &= ~MLE_WORK_PENDING;
    s->mle_Slope = 0;
    if (!(s->mle_TempoFlags & MLE_TEMPO_END_TEMPO))
        s->mle_EndTempo = 0;
    s->mle_SegmentEnd = -1;

    double B0 = prev == &p->pi_BaseTempo ? p->pi_Tempo : prev->mle_Tempo;
    double C = prev == &p->pi_BaseTempo ? 0.0 : prev->mle_Slope;
    if (TmSignatureOnly(s))
        s->mle_Tempo = run.tempo;
    if (!TmSignatureMarker(s))
    {
        s->mle_Numerator = run.n;
        s->mle_Denominator = run.d;
    }
    const double dist = double(s->mle_Position - prev->mle_Position);
    const DWORD tf = s->mle_TempoFlags;
    if ((tf & MLE_TEMPO_END_TEMPO) && s->mle_EndTempo > 0.1)
    {
        if (s->mle_EndTempo != B0 && dist > 0)
            C = (s->mle_EndTempo - B0) / dist * R;
    }
    else if ((tf & MLE_TEMPO_INTERPOLATE) && !(tf & MLE_TEMPO_BEAT_POSITION))
    {
        if (s->mle_Tempo != B0 && dist > 0)
            C = (s->mle_Tempo - B0) / dist * R;
    }

    const double n = prev->mle_Numerator < 1 ? 4 : prev->mle_Numerator;
    const double d = prev->mle_Denominator < 1 ? 4 : prev->mle_Denominator;
    const double H = B0;
    const double startBars = prev->mle_BarPosition, startQuarters = prev->mle_QuarterPosition;
    double I = s->mle_Tempo;
    if ((tf & MLE_TEMPO_END_TEMPO) && s->mle_EndTempo > 0.1)
        I = s->mle_EndTempo;
    const double k = tme::BarsPerSampleAt1Bpm(int32_t(n), int32_t(d), int32_t(R));

    if (TmBeatPositioned(s))
    {
        if (s->mle_TempoFlags & MLE_TEMPO_AND_SIGNATURE)
            s->mle_BarPosition = std::floor(s->mle_BarPosition + 0.5);
        if (s->mle_Position == prev->mle_Position || !(s->mle_BarPosition - prev->mle_BarPosition > 0.001))
            s->mle_TempoFlags |= MLE_TEMPO_BYPASS;
        else
        {
            if (prev != &p->pi_BaseTempo &&
                !(prev->mle_TempoFlags & (MLE_TEMPO_BEAT_POSITION | MLE_TEMPO_ONLY_SIGNATURE)))
                s->mle_TempoFlags |= MLE_TEMPO_INTERPOLATE;
            const double N = (s->mle_BarPosition - prev->mle_BarPosition) / dist / k;
            if (s->mle_TempoFlags & MLE_TEMPO_INTERPOLATE)
            {
                const double end = 2 * N - B0;
                if (end < 1)
                    s->mle_TempoFlags |= MLE_TEMPO_BYPASS;
                else
                {
                    s->mle_Tempo = end;
                    C = (end - B0) / dist * R;
                }
            }
            else
            {
                s->mle_Tempo = N;
                B0 = N;
            }
        }
    }
    else
    {
        s->mle_BarPosition = std::fabs(C) > 1e-6 ? startBars + (I + H) / 2 * dist * k : startBars + H * dist * k;
        if (TmSignatureMarker(s))
            s->mle_BarPosition = std::trunc(s->mle_BarPosition + 0.5);
    }
    s->mle_QuarterPosition =
        std::floor(((s->mle_BarPosition - startBars) * 4 * n / d + startQuarters) * 960 + 0.5) / 960;
    if (toBar)
    {
        s->mle_BarPosition = std::trunc(s->mle_BarPosition + 0.5);
        s->mle_QuarterPosition = std::floor(s->mle_QuarterPosition * 16 + 0.5) / 16;
    }

    if (!TmIsActive(s))
        return prev;
    if (!(prev->mle_TempoFlags & MLE_TEMPO_END_TEMPO))
        prev->mle_EndTempo = prev->mle_Tempo;
    prev->mle_Tempo = B0;
    prev->mle_Slope = C;
    prev->mle_SegmentEnd = s->mle_Position;
    if (TmSignatureMarker(s))
    {
        run.n = s->mle_Numerator;
        run.d = s->mle_Denominator;
    }
    if (!TmSignatureOnly(s))
        run.tempo = s->mle_Tempo;
    return s;
}
} // namespace

void UpdateTempoMap(ProjektInfo* p, DWORD flags, MarkerListEntry* changed)
{
    if (!p)
        return;
    if (flags & TM_SNAP_CHANGED)
        flags |= TM_FROM_CHANGED;
    if (flags & (TM_KEEP_MUSICAL | TM_FROM_CHANGED | TM_SNAP_CHANGED | TM_KEEP_ALL))
        flags |= TM_KEEP_MUSICAL;
    const DWORD options = halmora::model::OptionWord(6);
    TmRun run{p->pi_Tempo, p->pi_Numerator, p->pi_Denominator};
    bool keep = false, keepMarkers = false;
    if (flags & TM_KEEP_MUSICAL)
    {
        keep = !(options & FLAGS6_TEMPO_MARKERS_KEEP_TIME) || (flags & TM_KEEP_ALL);
        keepMarkers = (options & FLAGS6_MARKERS_KEEP_MUSICAL) != 0;
    }

    InitBaseTempoEntry(p);
    if (TmIgnoreAll(p))
    {
        TmPublish(p, false);
        if (!(flags & TM_PUBLISH_ONLY) && (flags & TM_OBJECT_CURVES))
            ApplyObjectCurveChange(p, nullptr, 0);
        return;
    }

    for (MarkerListEntry* m = TmFirst(p); m; m = TmNext(m))
        m->mle_WorkFlags |= MLE_WORK_PENDING;
    bool fromHere = (flags & TM_KEEP_ALL) || (keep && !changed);
    bool passedChanged = false;
    MarkerListEntry* prev = &p->pi_BaseTempo;

    while (MarkerListEntry* s = TmFirstPendingTempo(p))
    {
        if (changed && (flags & TM_FROM_CHANGED) && (s == changed || passedChanged || s->mle_Position >= changed->mle_Position))
            fromHere = true;
        bool toBar = false, toGrid = false, keepPosition = false;
        if (!TmBeatPositioned(s))
        {
            if (TmSignatureMarker(s) && (s == changed || (flags & TM_KEEP_ALL)))
                toBar = true;
            else if (s == changed && (flags & TM_SNAP_CHANGED))
                toGrid = true;
            else if (!(s->mle_TempoFlags & MLE_TEMPO_BYPASS) && keep && fromHere && s->mle_QuarterPosition > 0)
                keepPosition = true;
        }
        if (toBar || toGrid || keepPosition)
            TmMoveMarker(p, s, prev, run, toBar, toGrid, keepPosition);
        prev = TmPlaceMarker(p, s, prev, run, toBar);
        if (s == changed)
        {
            passedChanged = true;
            fromHere = true;
        }
    }

    if (keepMarkers)
    {
        for (MarkerListEntry* m = TmFirst(p); m;)
        {
            MarkerListEntry* next = TmNext(m);
            if ((m->mle_WorkFlags & MLE_WORK_PENDING) && m->mle_QuarterPosition > 0)
            {
                m->mle_WorkFlags &= ~MLE_WORK_PENDING;
                const double samples = TempoMapQuartersToSamples(p, m->mle_QuarterPosition);
                const int64_t np = int64_t(std::trunc(samples + 0.5));
                if (np > 0 && np != m->mle_Position)
                    TmReinsert(p, m, np, nullptr, true);
            }
            m = next;
        }
    }
    for (MarkerListEntry* m = TmFirst(p); m; m = TmNext(m))
        m->mle_WorkFlags &= ~MLE_WORK_PENDING;

    TmPublish(p, true);
    if (flags & TM_PUBLISH_ONLY)
        return;
    if (flags & TM_OBJECT_CURVES)
        ApplyObjectCurveChange(p, nullptr, (flags & TM_CURVES_MARKED) ? 32 : 0);
    if (!(flags & (TM_OBJECT_CURVES | TM_NO_ARA)))
        halmora::seams::Plugins().notifyAraTempoMap(p);
}

void DetectTempoMapGridMode(ProjektInfo* p)
{
    if (!p)
        return;
    bool beat = false;
    for (MarkerListEntry* m = TmFirst(p); m; m = TmNext(m))
    {
        if (!(m->mle_Flags & MLE_FLAG_TEMPO))
            continue;
        if (!TmSignatureMarker(m) && !TmBeatPositioned(m))
            return;
        beat = beat || TmBeatPositioned(m);
    }
    if (beat)
        p->pi_PathFlags |= PI_P_TEMPO_GRID;
}

void SetupTempoMarker(ProjektInfo* p, MarkerListEntry* m, DWORD flags, bool playing)
{
    if (!p || !m)
        return;
    MarkerListEntry* prev = FindTempoMarkerAt(p, m->mle_Position);
    const int32_t n = prev ? prev->mle_Numerator : p->pi_Numerator;
    const int32_t d = prev ? prev->mle_Denominator : p->pi_Denominator;
    DWORD& tf = m->mle_TempoFlags;
    if (flags & TM_SETUP_BEAT_POSITION)
    {
        tf = (tf & ~MLE_TEMPO_ONLY_SIGNATURE) | MLE_TEMPO_BEAT_POSITION;
        if (!playing)
        {
            // Snapped to 1/64 quarter when that is nearer than half a sample.
            const double q = TempoMapSamplesToQuarters(p, double(m->mle_Position));
            const double half = std::fabs(TempoMapSamplesToQuarters(p, double(m->mle_Position) + 0.5) - q);
            const double r = std::floor(q * 64 + 0.5) / 64;
            const double quarters = std::fabs(r - q) < half ? r : q;
            const double samples = TempoMapQuartersToSamples(p, quarters);
            m->mle_BarPosition = TempoMapSamplesToBars(p, samples);
            m->mle_QuarterPosition = quarters;
        }
    }
    else if (flags & TM_SETUP_ONLY_SIGNATURE)
    {
        if (!(tf & (MLE_TEMPO_AND_SIGNATURE | MLE_TEMPO_SIGNATURE_PINNED)))
        {
            m->mle_Numerator = n;
            m->mle_Denominator = d;
        }
        tf = (tf & ~(MLE_TEMPO_BEAT_POSITION | MLE_TEMPO_AND_SIGNATURE | MLE_TEMPO_END_TEMPO |
                     MLE_TEMPO_SIGNATURE_PINNED)) |
             MLE_TEMPO_ONLY_SIGNATURE;
    }
    else
    {
        m->mle_Numerator = n;
        m->mle_Denominator = d;
        tf &= ~(MLE_TEMPO_BEAT_POSITION | MLE_TEMPO_ONLY_SIGNATURE | MLE_TEMPO_AND_SIGNATURE |
                MLE_TEMPO_SIGNATURE_PINNED);
        MarkerListEntry* next = GetNextTempoMarker(p, m->mle_Position + 1, m);
        if (next && (next->mle_TempoFlags & MLE_TEMPO_INTERPOLATE))
            tf |= MLE_TEMPO_INTERPOLATE;
        m->mle_Tempo = GetTempoAt(p, m->mle_Position, prev);
    }
    m->mle_Flags |= MLE_FLAG_TEMPO;
    m->mle_EndTempo = 0;
    m->mle_Slope = 0;
    if (flags & TM_SETUP_RAMP)
        tf |= MLE_TEMPO_INTERPOLATE;
    if (flags & TM_SETUP_END_TEMPO)
        tf |= MLE_TEMPO_END_TEMPO | MLE_TEMPO_INTERPOLATE;
}
