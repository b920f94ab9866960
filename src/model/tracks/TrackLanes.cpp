#include "model/tracks/TrackLanes.h"
#include "model/base/ProgramState.h"

#include "model/base/ChangeChannel.h"
#include "model/base/seams/MixerServices.h"
#include "model/records/ExtensionBlocks.h"
#include "model/records/PaneViewState.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "model/seams/ArrangerServices.h"
#include "model/seams/DocumentServices.h"
#include "model/seams/RoutingServices.h"
#include "model/seams/TracksServices.h"
#include "model/store/seams/GuiServices.h"
#include "model/tracks/Iterators.h"
#include "model/tracks/TrackFolderQueries.h"

#include <cstdlib>
#include <cstring>


namespace
{
constexpr int32_t kLaneDefaultMetric = 39;
constexpr int32_t kLaneMinimumMetric = 40;
constexpr int32_t kHitOffset = 3;
constexpr int32_t kBorderOffset = 2;
constexpr int32_t kBorderSlack = 3;
// Folder tracks carry no lanes, except dizivure folders and submix buses.
constexpr DWORD kLaneUsableExclusion = 0x40002;
constexpr DWORD kRecordStateQuery = 0x4000;
constexpr int32_t kMaxActiveCurves = 256;

bool LanesEnabled() { return halmora::model::IsFeatureEnabled(halmora::model::kFeatureTrackLanes); }

int32_t LaneTrackHeight(const SampleInfo* track) { return track->si_Panes[0].height; }

template <typename F>
void LaneForEachTrack(ProjektInfo* projekt, F&& f)
{
    if (!projekt)
        return;
    for (SiIterator it(projekt, 0, projekt->pi_Mode + 1); it.current; it.Advance())
        f(it.current);
}

void LaneRedraw(ProjektInfo* projekt)
{
    halmora::model::PostChange(
        halmora::model::Change::OfView(projekt, halmora::model::kViewWindow, nullptr, 0, 1));
}

void LaneRescalePane0(ProjektInfo* projekt, SampleInfo* track, int32_t oldTotal, int32_t newTotal, int32_t correction)
{
    ScaleViewForLanes(projekt, &track->si_Panes[0], oldTotal, newTotal, correction);
}

// Empties kind-21 lanes on every track but `except` (null: all tracks).
void EmptyKind21LanesExcept(ProjektInfo* projekt, SampleInfo* except)
{
    LaneForEachTrack(projekt, [&](SampleInfo* track) {
        if (track == except)
            return;
        bool changed = false;
        for (int32_t i = 0; i < track->si_LaneCount; ++i)
            if (track->si_Lanes[i].tl_Kind == TL_KIND_UNIQUE)
            {
                track->si_Lanes[i].tl_Kind = TL_KIND_EMPTY;
                changed = true;
            }
        if (changed) halmora::model::PostChange(halmora::model::Change::OfMixer(projekt, track, 0, -1));
    });
}

void DropLaneTable(SampleInfo* track)
{
    std::free(track->si_Lanes);
    track->si_Lanes = nullptr;
    track->si_LaneCount = 0;
}
} // namespace

// ---- queries ------------------------------------------------------------------------------
int32_t GetTrackLaneCount(const SampleInfo* track) { return track ? track->si_LaneCount : 0; }

void SetTrackLaneCount(SampleInfo* track, int32_t count)
{
    if (track)
        track->si_LaneCount = count;
}

TrackLane* GetTrackLane(SampleInfo* track, int32_t index)
{
    if (!track || !track->si_Lanes || index < 0 || index >= track->si_LaneCount)
        return nullptr;
    return &track->si_Lanes[index];
}

int32_t GetLaneKind(SampleInfo* track, int32_t index)
{
    const TrackLane* lane = GetTrackLane(track, index);
    return lane ? lane->tl_Kind : -1;
}

bool AreTrackLanesHidden(const SampleInfo* track) { return track && (track->si_TrackFlags & SIT_LANES_HIDDEN); }

bool HasVisibleLanes(const SampleInfo* track) { return GetTrackLaneCount(track) > 0 && !AreTrackLanesHidden(track); }

int32_t GetTrackLanesHeight(const SampleInfo* track)
{
    if (!track || AreTrackLanesHidden(track) || !track->si_Lanes)
        return 0;
    int32_t sum = 0;
    for (int32_t i = 0; i < track->si_LaneCount; ++i)
        sum += track->si_Lanes[i].tl_Height;
    return sum;
}

int32_t FindLaneIndexByKind(SampleInfo* track, int32_t kind)
{
    for (int32_t i = 0; i < GetTrackLaneCount(track); ++i)
        if (track->si_Lanes[i].tl_Kind == kind)
            return i;
    return -1;
}

TrackLane* FindLaneByKind(SampleInfo* track, int32_t kind, int32_t* top, int32_t* index)
{
    const int32_t found = FindLaneIndexByKind(track, kind);
    if (found < 0)
        return nullptr;
    if (top)
    {
        int32_t y = track->si_Panes[0].y + LaneTrackHeight(track);
        for (int32_t i = 0; i < found; ++i)
            y += track->si_Lanes[i].tl_Height;
        *top = y;
    }
    if (index)
        *index = found;
    return &track->si_Lanes[found];
}

int32_t GetSelectedLaneIndex(SampleInfo* track)
{
    for (int32_t i = 0; i < GetTrackLaneCount(track); ++i)
        if (track->si_Lanes[i].tl_Flags & TL_SELECTED)
            return i;
    return -1;
}

int32_t GetSelectedLaneKind(SampleInfo* track)
{
    const int32_t index = GetSelectedLaneIndex(track);
    return index < 0 ? -1 : track->si_Lanes[index].tl_Kind;
}

TrackLane* FindMarkedLane(SampleInfo* track, int32_t* height)
{
    int32_t sum = 0;
    for (int32_t i = 0; i < GetTrackLaneCount(track); ++i)
    {
        sum += track->si_Lanes[i].tl_Height;
        if (track->si_Lanes[i].tl_Flags & TL_MARKED)
        {
            if (height)
                *height = sum;
            return &track->si_Lanes[i];
        }
    }
    return nullptr;
}

bool ReplaceLaneKind(SampleInfo* track, int32_t oldKind, int32_t newKind)
{
    const int32_t index = FindLaneIndexByKind(track, oldKind);
    if (index < 0)
        return false;
    track->si_Lanes[index].tl_Kind = newKind;
    return true;
}

int32_t GetProjectLaneCount(ProjektInfo* projekt)
{
    int32_t count = 0;
    LaneForEachTrack(projekt, [&](SampleInfo* track) { count += GetTrackLaneCount(track); });
    return count;
}

namespace
{
template <typename F>
void LaneForEachVisibleTrack(ProjektInfo* projekt, F&& f)
{
    if (!projekt)
        return;
    SiIterator it(projekt, projekt->pi_VisibleStartChannels[0], projekt->pi_VisibleEndChannels[0] + 1);
    for (; it.current; it.Advance())
        f(it.current);
}
} // namespace

int32_t GetVisibleLaneCount(ProjektInfo* projekt)
{
    int32_t count = 0;
    LaneForEachVisibleTrack(projekt, [&](SampleInfo* track) {
        if (!AreTrackLanesHidden(track))
            count += GetTrackLaneCount(track);
    });
    return count;
}

bool AnyVisibleTrackHasLanes(ProjektInfo* projekt)
{
    bool any = false;
    LaneForEachVisibleTrack(projekt, [&](SampleInfo* track) { any = any || HasVisibleLanes(track); });
    return any;
}

// ---- heights ------------------------------------------------------------------------------
void UpdateLaneRelativeHeights(SampleInfo* track)
{
    if (!track || !track->si_Lanes)
        return;
    int32_t total = LaneTrackHeight(track);
    for (int32_t i = 0; i < track->si_LaneCount; ++i)
        total += track->si_Lanes[i].tl_Height;
    for (int32_t i = 0; i < track->si_LaneCount; ++i)
        track->si_Lanes[i].tl_Relative =
            total > 0 ? static_cast<float>(track->si_Lanes[i].tl_Height) / static_cast<float>(total) : 0.0f;
}

void UpdateAllLaneRelativeHeights(ProjektInfo* projekt)
{
    LaneForEachTrack(projekt, [](SampleInfo* track) {
        if (!halmora::tracks::IsTrackExcluded(track, 0))
            UpdateLaneRelativeHeights(track);
    });
}

bool DistributeLaneHeights(SampleInfo* track, int32_t total)
{
    if (!track || !track->si_Lanes)
        return false;
    const int32_t minimum = halmora::seams::Gui().getSkinMetric(kLaneMinimumMetric);
    bool anyLarger = false;
    double fractions = 0.0;
    for (int32_t i = 0; i < track->si_LaneCount; ++i)
    {
        const double exact = static_cast<double>(total) * track->si_Lanes[i].tl_Relative;
        int32_t height = static_cast<int32_t>(exact);
        fractions += exact - height;
        if (height <= minimum)
            height = minimum;
        else
            anyLarger = true;
        track->si_Lanes[i].tl_Height = height;
    }
    // Give the pixels lost to truncation to the lowest lanes. A small epsilon keeps fractions
    // that add up to a whole pixel (0.5 + 0.5) from losing it to rounding.
    int32_t extra = static_cast<int32_t>(fractions + 1e-9);
    for (int32_t i = track->si_LaneCount - 1; i >= 0 && extra > 0; --i, --extra)
        ++track->si_Lanes[i].tl_Height;
    return anyLarger;
}

void ScaleViewForLanes(ProjektInfo* projekt, PaneViewState* view, int32_t oldTotal, int32_t newTotal,
                       int32_t correction)
{
    if (!view || oldTotal == 0)
        return;
    const double scale = view->verticalScale > 0 ? view->verticalScale : 32768;
    view->verticalScale = static_cast<LONG>(static_cast<double>(newTotal) / (static_cast<double>(oldTotal) / scale));
    const int32_t extent = view->height;
    if (projekt && extent != 0 && newTotal + correction != 0)
        projekt->pi_VerticalPosition +=
            static_cast<double>(extent) / (newTotal + correction) - static_cast<double>(extent) / oldTotal;
}

// ---- adding, removing, moving ---------------------------------------------------------------
TrackLane* AddTrackLane(ProjektInfo* projekt, SampleInfo* track, int32_t kind, bool growView, int32_t index,
                        int32_t height)
{
    if (!LanesEnabled())
        return nullptr;
    if (kind == TL_KIND_UNIQUE)
        EmptyKind21LanesExcept(projekt, nullptr);
    if (!track)
        return nullptr;
    int32_t defaultHeight = halmora::seams::Gui().getSkinMetric(kLaneDefaultMetric);
    if (defaultHeight < 1)
        defaultHeight = 100;
    const int32_t oldTotal = LaneTrackHeight(track) + GetTrackLanesHeight(track);

    TrackLane* lane = nullptr;
    if (!track->si_Lanes)
    {
        track->si_Lanes = static_cast<TrackLane*>(std::calloc(1, sizeof(TrackLane)));
        if (!track->si_Lanes)
            return nullptr;
        track->si_LaneCount = 1;
        lane = &track->si_Lanes[0];
    }
    else
    {
        const int32_t existing = FindLaneIndexByKind(track, kind);
        if (existing >= 0 && kind != TL_KIND_EMPTY)
        {
            UpdateLaneRelativeHeights(track);
            return &track->si_Lanes[existing];
        }
        const int32_t count = track->si_LaneCount + 1;
        auto* grown = static_cast<TrackLane*>(std::realloc(track->si_Lanes, sizeof(TrackLane) * count));
        if (!grown)
        {
            DropLaneTable(track);
            return nullptr;
        }
        track->si_Lanes = grown;
        track->si_LaneCount = count;
        if (index < 0 || index > count - 2)
        {
            lane = &grown[count - 1];
            if (count > 1)
                defaultHeight = grown[count - 2].tl_Height;
        }
        else
        {
            std::memmove(&grown[index + 1], &grown[index], sizeof(TrackLane) * (count - 1 - index));
            lane = &grown[index];
            defaultHeight = grown[index + 1].tl_Height;
        }
    }
    std::memset(lane, 0, sizeof(TrackLane));
    lane->tl_Kind = kind;
    lane->tl_Height = height > 0 ? height : defaultHeight;
    lane->tl_Flags = 0;

    if (growView && LaneTrackHeight(track) > 1)
    {
        LaneRescalePane0(projekt, track, oldTotal, oldTotal + lane->tl_Height - 1, 0);
        track->si_TrackFlags &= ~SIT_LANES_HIDDEN;
        UpdateLaneRelativeHeights(track);
        LaneRedraw(projekt);
    }
    else
        UpdateLaneRelativeHeights(track);
    return lane;
}

void RemoveTrackLane(ProjektInfo* projekt, SampleInfo* track, int32_t index)
{
    if (!LanesEnabled() || !GetTrackLane(track, index))
        return;
    int32_t sum = 0;
    for (int32_t i = 0; i < track->si_LaneCount; ++i)
        sum += track->si_Lanes[i].tl_Height;
    const int32_t removed = track->si_Lanes[index].tl_Height;
    --track->si_LaneCount;
    std::memmove(&track->si_Lanes[index], &track->si_Lanes[index + 1],
                 sizeof(TrackLane) * (track->si_LaneCount - index));
    const int32_t h = LaneTrackHeight(track);
    LaneRescalePane0(projekt, track, h + sum, h + sum - removed + 1, -1);
    UpdateLaneRelativeHeights(track);
    LaneRedraw(projekt);
}

TrackLane* SetLaneKind(ProjektInfo* projekt, SampleInfo* track, int32_t index, int32_t kind, bool swap,
                       bool* changed)
{
    if (changed)
        *changed = false;
    TrackLane* lane = GetTrackLane(track, index);
    if (!lane)
        return nullptr;
    if (kind == TL_KIND_UNIQUE)
        EmptyKind21LanesExcept(projekt, track);
    if (kind != TL_KIND_EMPTY)
    {
        for (int32_t i = 0; i < track->si_LaneCount; ++i)
        {
            if (i == index || track->si_Lanes[i].tl_Kind != kind)
                continue;
            if (!swap)
                return &track->si_Lanes[i];
            track->si_Lanes[i].tl_Kind = lane->tl_Kind;
            lane->tl_Kind = kind;
            if (changed)
                *changed = true;
            return lane;
        }
    }
    if (lane->tl_Kind != kind && changed)
        *changed = true;
    lane->tl_Kind = kind;
    return lane;
}

void MoveLane(ProjektInfo* projekt, SampleInfo* sourceTrack, int32_t sourceIndex, SampleInfo* targetTrack,
              int32_t targetIndex)
{
    if (!sourceTrack || !targetTrack)
        return;
    if (sourceTrack == targetTrack)
    {
        if (targetIndex == -1)
            targetIndex = 0;
        if (sourceIndex == targetIndex || !GetTrackLane(sourceTrack, sourceIndex) ||
            !GetTrackLane(sourceTrack, targetIndex))
            return;
        TrackLane* lanes = sourceTrack->si_Lanes;
        const TrackLane saved = lanes[sourceIndex];
        if (sourceIndex < targetIndex)
            std::memmove(&lanes[sourceIndex], &lanes[sourceIndex + 1], sizeof(TrackLane) * (targetIndex - sourceIndex));
        else
            std::memmove(&lanes[targetIndex + 1], &lanes[targetIndex], sizeof(TrackLane) * (sourceIndex - targetIndex));
        lanes[targetIndex] = saved;
    }
    else
    {
        const TrackLane* source = GetTrackLane(sourceTrack, sourceIndex);
        if (!source || FindLaneIndexByKind(targetTrack, source->tl_Kind) >= 0)
            return;
        const int32_t kind = source->tl_Kind;
        const int32_t height = source->tl_Height;
        halmora::seams::Document().removeCurveLane(projekt, sourceTrack, kind);
        if (AddTrackLane(projekt, targetTrack, kind, true, targetIndex, height))
        {
            halmora::seams::Arranger().setCurrentTrack(projekt, targetTrack);
            SelectLaneByKind(projekt, targetTrack, kind);
            halmora::seams::Document().runLaneCommand(projekt);
        }
    }
    halmora::model::PostChange(halmora::model::Change::OfMixer(projekt, targetTrack, 0, -1));
    LaneRedraw(projekt);
}

// ---- selection and marks --------------------------------------------------------------------
namespace
{
template <typename Match>
bool SelectLanes(ProjektInfo* projekt, Match&& match)
{
    if (!LanesEnabled())
        return false;
    bool changed = false;
    LaneForEachTrack(projekt, [&](SampleInfo* track) {
        for (int32_t i = 0; i < track->si_LaneCount; ++i)
        {
            TrackLane& lane = track->si_Lanes[i];
            const bool select = match(track, i, lane);
            const bool was = (lane.tl_Flags & TL_SELECTED) != 0;
            if (select)
            {
                lane.tl_Flags |= TL_SELECTED;
                if (lane.tl_Kind != TL_KIND_EMPTY)
                    track->si_CurrentCurveId = lane.tl_Kind;
            }
            else
                lane.tl_Flags &= ~TL_SELECTED;
            changed = changed || select != was;
        }
    });
    return changed;
}
} // namespace

bool SelectLaneByKind(ProjektInfo* projekt, SampleInfo* track, int32_t kind)
{
    return SelectLanes(projekt, [&](SampleInfo* t, int32_t, const TrackLane& lane) {
        return t == track && kind != TL_KIND_EMPTY && lane.tl_Kind == kind;
    });
}

bool SelectLaneByIndex(ProjektInfo* projekt, SampleInfo* track, int32_t index)
{
    return SelectLanes(projekt, [&](SampleInfo* t, int32_t i, const TrackLane&) { return t == track && i == index; });
}

int32_t ClearLaneMarks(SampleInfo* track, DWORD* flags)
{
    for (int32_t i = 0; i < GetTrackLaneCount(track); ++i)
        track->si_Lanes[i].tl_Flags &= ~TL_MARKED;
    if (flags)
        *flags |= TL_MARKED;
    return GetTrackLaneCount(track);
}

void ClearKind21Lanes(ProjektInfo* projekt) { EmptyKind21LanesExcept(projekt, nullptr); }

// ---- showing curves ---------------------------------------------------------------------------
void ShowCurveInTrackLane(ProjektInfo* projekt, SampleInfo* track, int32_t kind, bool preferSelected,
                          bool alsoPreferSelected)
{
    if (track && halmora::seams::Routing().testTrackRecordState(track, kRecordStateQuery, kind))
        halmora::seams::Tracks().showTrackCurve(projekt, track, kind);
    if (!LanesEnabled() || !track || halmora::tracks::IsFolderTrack(track, kLaneUsableExclusion))
        return;
    if (!HasVisibleLanes(track) && !halmora::seams::Document().displayOptionLanes())
        return;
    bool changed = false;
    const int32_t selected = GetSelectedLaneIndex(track);
    if (selected >= 0 && (preferSelected || alsoPreferSelected))
        SetLaneKind(projekt, track, selected, kind, preferSelected, &changed);
    else if (FindLaneIndexByKind(track, kind) < 0)
    {
        const int32_t empty = FindLaneIndexByKind(track, TL_KIND_EMPTY);
        if (empty >= 0)
            SetLaneKind(projekt, track, empty, kind, false, &changed);
        else
        {
            const bool grow = !(AreTrackLanesHidden(track) && GetTrackLaneCount(track) > 0);
            changed = AddTrackLane(projekt, track, kind, grow, -1, 0) != nullptr;
        }
    }
    if (changed) halmora::model::PostChange(halmora::model::Change::OfMixer(projekt, track, 0, -1));
}

void ShowActiveCurvesInLanes(ProjektInfo* projekt, SampleInfo* track, bool unhideFirst)
{
    if (!LanesEnabled() || !track || halmora::tracks::IsFolderTrack(track, kLaneUsableExclusion))
        return;
    if (unhideFirst)
    {
        SetTrackLanesHidden(projekt, track, false);
        halmora::model::PostChange(halmora::model::Change::OfMixer(projekt, track, 0, -1));
    }
    int32_t kinds[kMaxActiveCurves];
    const int32_t count = halmora::seams::Tracks().activeTrackCurveKinds(track, kinds, kMaxActiveCurves);
    for (int32_t i = 0; i < count && i < kMaxActiveCurves; ++i)
        if (FindLaneIndexByKind(track, kinds[i]) < 0)
            ShowCurveInTrackLane(projekt, track, kinds[i], false, false);
}

void SetTrackLanesHidden(ProjektInfo* projekt, SampleInfo* track, bool hide)
{
    if (!projekt || !track || halmora::tracks::IsTrackExcluded(track, 0) != 0)
        return;
    const int32_t h = LaneTrackHeight(track);
    if (h <= 1)
    {
        if (hide)
            track->si_TrackFlags |= SIT_LANES_HIDDEN;
        else
            track->si_TrackFlags &= ~SIT_LANES_HIDDEN;
        return;
    }
    int32_t lanes = 0;
    for (int32_t i = 0; i < GetTrackLaneCount(track); ++i)
        lanes += track->si_Lanes[i].tl_Height;
    if (hide)
    {
        LaneRescalePane0(projekt, track, h + lanes, h, 0);
        track->si_TrackFlags |= SIT_LANES_HIDDEN;
    }
    else
    {
        track->si_TrackFlags &= ~SIT_LANES_HIDDEN;
        LaneRescalePane0(projekt, track, h, h + lanes, 0);
    }
    LaneRedraw(projekt);
}

// ---- hit tests --------------------------------------------------------------------------------
TrackLane* HitTestLane(SampleInfo* track, const PaneViewState* view, int32_t y, int32_t* top, int32_t* index)
{
    if (!track || !view || view->displayState < -1 || !HasVisibleLanes(track))
        return nullptr;
    int32_t laneTop = view->y + view->height + kHitOffset;
    for (int32_t i = 0; i < track->si_LaneCount; ++i)
    {
        const int32_t laneBottom = laneTop + track->si_Lanes[i].tl_Height;
        if (y >= laneTop && y < laneBottom)
        {
            if (top)
                *top = laneTop;
            if (index)
                *index = i;
            return &track->si_Lanes[i];
        }
        laneTop = laneBottom;
    }
    return nullptr;
}

int32_t HitTestLaneBorder(SampleInfo* track, const PaneViewState* view, int32_t y)
{
    if (!track || !view || view->displayState < -1 || !HasVisibleLanes(track))
        return -1;
    int32_t border = view->y + view->height + kBorderOffset;
    for (int32_t i = 0; i < track->si_LaneCount; ++i)
    {
        border += track->si_Lanes[i].tl_Height;
        if (std::abs(y - border) <= kBorderSlack)
            return i;
    }
    return -1;
}
