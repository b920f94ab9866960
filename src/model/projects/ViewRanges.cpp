#include "model/projects/ViewRanges.h"

#include "model/projects/WaveTracks.h"
#include "model/base/ExecListOps.h"
#include "model/records/MarkerListEntry.h"
#include "model/records/PoolRecords.h"
#include "model/program/Notifications.h"
#include "model/tracks/CurveTimeEdits.h"

#include <algorithm>
#include <vector>

namespace halmora::model
{
namespace
{
constexpr int32_t kViewRangesOnlyBeforeTo = 0x200000;

struct ViewRangesEdit
{
    int64_t oldLength; // lengthArgument
    int64_t from;
    int64_t to;
    int64_t length; // after the edit
    double factor;
    int64_t d() const { return to - from; }
};

int64_t ViewRangesScale(int64_t value, int32_t type, double factor)
{
    switch (type)
    {
    case kEditTypeHalve: return value / 2;
    case kEditTypeDouble: return value * 2;
    default: return static_cast<int64_t>(static_cast<double>(value) * factor);
    }
}

void ViewRangesWindow(PaneViewState& pane, int32_t type, const ViewRangesEdit& e)
{
    int64_t first = pane.firstSample;
    int64_t last = pane.lastSample;
    const int64_t d = e.d();
    switch (type)
    {
    case kEditTypeDelete:
        if (e.oldLength < 0)
        {
            if (e.to < first)
            {
                first = std::max<int64_t>(first - d, 0);
                last = std::max<int64_t>(last - d, 0);
            }
            else if (e.length < last)
            {
                const int64_t width = last - first;
                last = e.length;
                first = std::max<int64_t>(last - width, 0);
            }
        }
        else if (e.oldLength == 0)
        {
            first = 0;
            last = e.length;
        }
        else
        {
            if (last > e.from)
                last = std::max<int64_t>(last - d, 0);
            if (first > e.from)
                first = std::max<int64_t>(first - d, 0);
        }
        if (first >= last)
        {
            first = 0;
            last = e.length;
        }
        break;
    case kEditTypeInsert:
        if (last - first == e.oldLength)
            last = e.length;
        break;
    case kEditTypeExtract:
        first = 0;
        last = e.length;
        break;
    default:
        first = ViewRangesScale(first, type, e.factor);
        last = ViewRangesScale(last, type, e.factor);
        break;
    }
    pane.firstSample = pane.savedFirstSample = first;
    pane.lastSample = pane.savedLastSample = last;
}

// One range entry [s, e]; false when it is to become the whole project.
bool ViewRangesRange(int64_t& s, int64_t& en, int32_t type, const ViewRangesEdit& e)
{
    const int64_t d = e.d();
    switch (type)
    {
    case kEditTypeDelete:
    {
        if (e.oldLength == 0)
            return false;
        auto move = [&](int64_t v) { return v > e.from ? (v > e.to ? v - d : e.from) : v; };
        s = move(s);
        en = move(en);
        return s < en;
    }
    case kEditTypeInsert:
        if (en - s == e.oldLength)
            return false;
        if (s >= e.from)
            s += d;
        if (en >= e.from)
            en += d;
        return true;
    case kEditTypeExtract:
        if (s >= e.from && en <= e.to)
        {
            s -= e.from;
            en -= e.from;
            return true;
        }
        if ((s <= e.from && en >= e.to) || (en == e.to && s < e.from))
            return false;
        if (s <= e.from && e.from < en && en < e.to)
        {
            en -= e.from;
            s = 0;
            return true;
        }
        if (e.from < s && s <= e.to && e.to < en)
        {
            s -= e.from;
            en = e.length;
            return true;
        }
        return false;
    default:
        s = ViewRangesScale(s, type, e.factor);
        en = ViewRangesScale(en, type, e.factor);
        if (type == kEditTypeScale)
            en = std::min(en, e.length);
        return true;
    }
}
} // namespace

void UpdateViewRangesAfterEdit(ProjektInfo* projekt, int64_t lengthArgument, int64_t from, int64_t to, int32_t type,
                               double factor, int32_t updateCurves, int32_t markerFlags)
{
    if (!projekt)
        return;
    const ViewRangesEdit e{lengthArgument, from, to, projekt->pi_Length, factor};
    const int32_t panes = std::clamp<int32_t>(projekt->pi_Displays, 1, PANE_COUNT);
    for (SampleInfo* track : WaveTracks(projekt))
        for (int32_t p = 0; p < panes; ++p)
            ViewRangesWindow(track->si_Panes[p], type, e);

    for (ListNode* n = GetHead(&projekt->pi_Markers[1]); n; n = GetSucc(n))
    {
        auto* range = static_cast<MarkerListEntry*>(n);
        int64_t s = range->mle_Position;
        int64_t en = range->mle_End;
        if (!ViewRangesRange(s, en, type, e))
        {
            s = 0;
            en = projekt->pi_Length;
        }
        range->mle_Position = s;
        range->mle_End = en;
    }

    if (markerFlags)
    {
        std::vector<MarkerListEntry*> gone;
        for (ListNode* n = GetHead(&projekt->pi_Markers[0]); n; n = GetSucc(n))
        {
            auto* marker = static_cast<MarkerListEntry*>(n);
            int64_t p = marker->mle_Position;
            if ((markerFlags & kViewRangesOnlyBeforeTo) && p >= to)
                continue;
            if (type == kEditTypeDelete)
            {
                if (lengthArgument == 0)
                    p = 0;
                else if (p >= to)
                    p -= e.d();
                else if (p >= from)
                {
                    gone.push_back(marker);
                    continue;
                }
            }
            else
            {
                int64_t end = p;
                if (!ViewRangesRange(p, end, type, e))
                    p = type == kEditTypeInsert ? p : 0;
            }
            marker->mle_Position = std::max<int64_t>(p, 0);
            marker->mle_End = marker->mle_Position;
        }
        for (MarkerListEntry* marker : gone)
        {
            RemoveLocked(marker, &projekt->pi_MarkerCount[0], 0);
            FreeMarkerListEntry(marker);
        }
        if (!gone.empty()) NotifyPlayListEntryChanged(projekt, nullptr, NotifyType::Removed);
    }
    if (updateCurves)
        tracks::UpdateCurvesAfterEdit(projekt, from, to, type, factor);
}

void ClampViewStatesToLength(ProjektInfo* projekt)
{
    if (!projekt)
        return;
    const int32_t panes = std::clamp<int32_t>(projekt->pi_Displays, 1, PANE_COUNT);
    for (SampleInfo* track : WaveTracks(projekt))
        for (int32_t p = 0; p < panes; ++p)
        {
            PaneViewState& pane = track->si_Panes[p];
            if (pane.lastSample <= projekt->pi_Length)
                continue;
            const int64_t width = pane.lastSample - pane.firstSample;
            pane.lastSample = projekt->pi_Length;
            pane.firstSample = std::max<int64_t>(pane.lastSample - width, 0);
        }
}
} // namespace halmora::model
