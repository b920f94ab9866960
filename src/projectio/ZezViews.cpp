#include "projectio/ZezViews.h"

#include "projectio/ZezKeptChunks.h"

namespace
{
// The 32-bit copies of a pair of positions: the positions when both fit, else 0 and 0x10000000.
void ZvCopies32(int64_t first, int64_t last, DWORD* first32, DWORD* last32)
{
    const bool fit = first >= 0 && last >= 0 && first <= 0xFFFFFFFFLL && last <= 0xFFFFFFFFLL;
    *first32 = fit ? static_cast<DWORD>(first) : 0;
    *last32 = fit ? static_cast<DWORD>(last) : 0x10000000u;
}

// The 64-bit pair unless both are zero, then the 32-bit copies.
void ZvSamples(ZezViewSnapshot& e, DWORD first32, DWORD last32, int64_t first, int64_t last)
{
    if (first != 0 || last != 0)
    {
        e.firstSample = first;
        e.lastSample = last;
    }
    else
    {
        e.firstSample = first32;
        e.lastSample = last32;
    }
}
} // namespace

ZezViewSnapshots& ZezViewSnapshotsOf(const ProjektInfo* projekt)
{
    ZezKeptState& state = ZezKeptChunksFor(projekt);
    if (!state.views)
        state.views = std::make_unique<ZezViewSnapshots>();
    return *state.views;
}

ZezViewSnapshotRecord BuildZezViewRecord(const ZezViewSnapshots& views, LONG pane, LONG slot, bool zoom)
{
    ZezViewSnapshotRecord r{};
    r.zv_Pane = pane;
    r.zv_Slot = slot;
    const ZezViewSnapshot& a = views.entry[zoom ? 1 : 0][pane][slot];
    r.zv_FirstTrackA = a.firstTrack;
    r.zv_LastTrackA = a.lastTrack;
    ZvCopies32(a.firstSample, a.lastSample, &r.zv_FirstSampleA32, &r.zv_LastSampleA32);
    r.zv_UsedA = a.used;
    r.zv_ViewStartA = a.viewStart;
    r.zv_ViewExtentA = a.viewExtent;
    r.zv_PaneValue1A = a.paneValue1;
    r.zv_PaneValue2A = a.paneValue2;
    r.zv_FirstSampleA = a.firstSample;
    r.zv_LastSampleA = a.lastSample;
    if (!zoom)
    {
        const ZezViewSnapshot& b = views.entry[1][pane][slot];
        r.zv_FirstTrackB = b.firstTrack;
        r.zv_LastTrackB = b.lastTrack;
        ZvCopies32(b.firstSample, b.lastSample, &r.zv_FirstSampleB32, &r.zv_LastSampleB32);
        r.zv_UsedB = b.used;
        r.zv_FirstSampleB = b.firstSample;
        r.zv_LastSampleB = b.lastSample;
    }
    return r;
}

bool ApplyZezViewRecord(ZezViewSnapshots& views, const ZezViewSnapshotRecord& r, bool zoom)
{
    if (r.zv_Pane < 0 || r.zv_Pane >= ZEZ_VIEW_PANES || r.zv_Slot < 0 || r.zv_Slot >= ZEZ_VIEW_STORED_SLOTS)
        return false;
    ZezViewSnapshot& a = views.entry[zoom ? 1 : 0][r.zv_Pane][r.zv_Slot];
    a.firstTrack = r.zv_FirstTrackA;
    a.lastTrack = r.zv_LastTrackA;
    ZvSamples(a, r.zv_FirstSampleA32, r.zv_LastSampleA32, r.zv_FirstSampleA, r.zv_LastSampleA);
    a.used = r.zv_UsedA;
    a.viewStart = r.zv_ViewStartA;
    a.viewExtent = r.zv_ViewExtentA;
    a.paneValue1 = r.zv_PaneValue1A;
    a.paneValue2 = r.zv_PaneValue2A;
    if (!zoom)
    {
        ZezViewSnapshot& b = views.entry[1][r.zv_Pane][r.zv_Slot];
        b.firstTrack = r.zv_FirstTrackB;
        b.lastTrack = r.zv_LastTrackB;
        ZvSamples(b, r.zv_FirstSampleB32, r.zv_LastSampleB32, r.zv_FirstSampleB, r.zv_LastSampleB);
        b.used = r.zv_UsedB;
    }
    return true;
}
