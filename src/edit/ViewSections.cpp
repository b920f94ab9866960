// The horizontal section of a project window: section moves, zoom steps and levels, zoom to the
// range or the whole project, centring, and lengthening a virtual project for its view. All
// positions are 64-bit samples.
#include "edit/ViewSections.h"

#include "edit/ObjectOps.h"
#include "edit/ObjectSupport.h"
#include "edit/WaveRangeEdits.h"

#include "model/base/ChangeChannel.h"
#include "model/program/CurrentProject.h"
#include "model/projects/UndoProjekt.h"
#include "model/records/PaneViewState.h"
#include "model/seams/ArrangerServices.h"

#include <algorithm>

namespace halmora::edit
{
namespace
{
int32_t ActivePane(const ProjektInfo* projekt)
{
    return std::clamp<int32_t>(projekt->pi_ActivePane, 0, PANE_COUNT - 1);
}

int64_t Width(const ViewWindow& w) { return w.last - w.first; }

// Section Right and its halves: a wave project stops at its end, a virtual project grows.
void MoveRight(ProjektInfo* projekt, int64_t step)
{
    const ViewWindow w = GetViewWindow(projekt);
    const int64_t length = projekt->pi_Length;
    if (w.last + step <= length)
        ApplyViewWindow(projekt, w.first + step, w.last + step);
    else if (!IsVirtualProject(projekt))
        ApplyViewWindow(projekt, length - Width(w), length);
    else
    {
        ExtendProjectForView(projekt, w.last + step);
        ApplyViewWindow(projekt, w.first + step, w.last + step);
    }
}

void ZoomToWidth(ProjektInfo* projekt, int64_t width)
{
    if (width <= 0)
        return;
    if (IsVirtualProject(projekt) && !IsLinkedMultitrack(projekt) && projekt->pi_Length < width)
        ExtendProjectForView(projekt, width);
    const ViewWindow w = GetViewWindow(projekt);
    int64_t first = std::max<int64_t>(0, w.first + Width(w) / 2 - width / 2);
    int64_t last = first + width;
    if (last > projekt->pi_Length)
    {
        last = projekt->pi_Length;
        first = std::max<int64_t>(0, last - width);
    }
    ApplyViewWindow(projekt, first, last);
}
} // namespace

ViewWindow GetViewWindow(ProjektInfo* projekt)
{
    SampleInfo* first = FirstTrack(projekt);
    if (!first)
        return {};
    const PaneViewState& state = first->si_Panes[ActivePane(projekt)];
    return {state.firstSample, state.lastSample};
}

void ApplyViewWindow(ProjektInfo* projekt, int64_t first, int64_t last)
{
    if (!projekt)
        return;
    const int32_t pane = ActivePane(projekt);
    for (SampleInfo* t = FirstTrack(projekt); t; t = NextTrack(t))
    {
        t->si_Panes[pane].firstSample = first;
        t->si_Panes[pane].lastSample = last;
    }
    halmora::model::PostChange(
        halmora::model::Change::OfView(projekt, halmora::model::kViewWindow, nullptr, 1, 0));
}

void ExtendProjectForView(ProjektInfo* projekt, int64_t length)
{
    if (!projekt || length <= projekt->pi_Length)
        return;
    SetProjectLength(projekt, std::min(length, kMaxProjectLength));
    CreateUndoProjekt(projekt, 517, 0, 4, nullptr);
    halmora::model::PostChange(halmora::model::Change::OfView(projekt, halmora::model::kViewTitle));
}

void ZoomIn(ProjektInfo* projekt, double factor)
{
    if (!projekt)
        return;
    factor = std::max(factor, 0.001);
    const ViewWindow w = GetViewWindow(projekt);
    if (Width(w) < 8)
        return;
    const int64_t width = static_cast<int64_t>(static_cast<double>(Width(w)) / (factor + 1.0));
    const int64_t half = width / 2;
    const int64_t left = projekt->pi_RangeInfo.ri_Left;
    const int64_t right = projekt->pi_RangeInfo.ri_Right;
    const int64_t middle = w.first + Width(w) / 2;
    const auto inside = [&](int64_t p) { return p >= w.first && p <= w.last; };
    // While this project plays, the zoom stays on what is heard.
    const int64_t playing = PlayPositionOr(projekt, -1);
    int64_t centre = left;
    if (playing >= 0 && inside(playing))
        centre = playing;
    else if (left == right)
        centre = inside(left) ? left : middle;
    else if (inside(right))
        centre = left < w.first ? right : left > w.last ? middle : left;
    else if (!inside(left))
        centre = middle;
    centre = std::max<int64_t>(centre, 0);
    int64_t first = std::max<int64_t>(0, centre - half);
    int64_t last = first + width;
    if (last > projekt->pi_Length)
    {
        last = projekt->pi_Length;
        first = std::max<int64_t>(0, last - width);
    }
    ApplyViewWindow(projekt, first, last);
}

void ZoomOut(ProjektInfo* projekt, double factor)
{
    if (!projekt)
        return;
    factor = std::max(factor, 0.001);
    const ViewWindow w = GetViewWindow(projekt);
    const int64_t width = static_cast<int64_t>(static_cast<double>(Width(w)) * (factor + 1.0));
    const int64_t centre = w.first + Width(w) / 2;
    int64_t last = centre + width / 2;
    int64_t first = last - width;
    if (first < 0)
    {
        first = 0;
        last = width;
    }
    if (last > kMaxProjectLength)
    {
        last = kMaxProjectLength;
        first = std::max<int64_t>(0, last - width);
    }
    if (last > projekt->pi_Length)
    {
        if (IsVirtualProject(projekt))
            ExtendProjectForView(projekt, last);
        last = std::min(last, projekt->pi_Length);
    }
    ApplyViewWindow(projekt, first, last);
}

void ZoomToRange(ProjektInfo* projekt, DWORD flags)
{
    if (!projekt)
        return;
    const int64_t left = projekt->pi_RangeInfo.ri_Left;
    const int64_t right = projekt->pi_RangeInfo.ri_Right;
    if (left >= right)
    {
        CenterViewOnPosition(projekt, nullptr, left, true, false);
        return;
    }
    const int64_t margin = (right - left) / 64;
    const int64_t first = std::max<int64_t>(0, left - margin);
    const int64_t last = std::min(projekt->pi_Length, right + margin);
    if (flags & 1)
        ApplyViewWindow(projekt, first, last);
}

void ZoomViewToProject(ProjektInfo* projekt, bool contentMode, bool redraw)
{
    if (!projekt)
        return;
    const int64_t length = projekt->pi_Length;
    int64_t first = 0;
    int64_t last = length;
    if (contentMode)
    {
        int64_t end = GetContentEnd(projekt, 8);
        int64_t start = GetEarliestObjectStart(projekt, 3);
        const int64_t margin = std::max<int64_t>(0, end - start) >> 4;
        first = start - margin;
        last = end + margin;
        if (end == 0 || last > length)
            last = length;
        if (first < 0 || first >= last)
            first = 0;
    }
    if (redraw)
        ApplyViewWindow(projekt, first, last);
    else
        for (SampleInfo* t = FirstTrack(projekt); t; t = NextTrack(t))
        {
            t->si_Panes[ActivePane(projekt)].firstSample = first;
            t->si_Panes[ActivePane(projekt)].lastSample = last;
        }
}

int32_t CenterViewOnPosition(ProjektInfo* projekt, PaneViewState* state, int64_t position, bool,
                             bool onlyWhenOutside)
{
    if (!projekt)
        return 0;
    const ViewWindow w = state ? ViewWindow{state->firstSample, state->lastSample} : GetViewWindow(projekt);
    if (onlyWhenOutside && w.first < position && position < w.last)
        return 0;
    const int64_t width = Width(w);
    const int64_t half = width / 2;
    const int64_t length = projekt->pi_Length;
    ViewWindow next{position - half, position - half + width};
    if (position + half > length)
        next = {std::max<int64_t>(0, length - width), length};
    else if (position - half < 0)
    {
        if (w.first == 0)
            return 0;
        next = {0, width};
    }
    ApplyViewWindow(projekt, next.first, next.last);
    return 1;
}

void SetVisibleRange(ProjektInfo* projekt, int64_t from, int64_t to)
{
    if (!projekt)
        return;
    if (from == to)
    {
        CenterViewOnPosition(projekt, nullptr, from, true, true);
        return;
    }
    if (std::max(from, to) >= projekt->pi_Length && IsVirtualProject(projekt))
        ExtendProjectForView(projekt, std::max(from, to));
    ApplyViewWindow(projekt, std::min(from, to), std::max(from, to));
}

void ScrollWindowBy(ProjektInfo* projekt, int64_t delta, bool)
{
    if (!projekt)
        return;
    const ViewWindow w = GetViewWindow(projekt);
    if (w.first + delta < 0 || w.last + delta > projekt->pi_Length)
        return;
    ApplyViewWindow(projekt, w.first + delta, w.last + delta);
}

namespace
{
// The view before "Zoom Into Selected Objects" (first track -1: nothing remembered).
struct ZoomMemory
{
    int32_t firstTrack = -1;
    int32_t lastTrack = -1;
    ProjektInfo* projekt = nullptr;
    ViewWindow window;
};
ZoomMemory g_zoomMemory;

void ShowTracks(ProjektInfo* projekt, int32_t first, int32_t end)
{
    const int32_t pane = ActivePane(projekt);
    projekt->pi_VisibleStartChannels[pane] = first;
    projekt->pi_VisibleEndChannels[pane] = end;
    halmora::model::PostChange(
        halmora::model::Change::OfView(projekt, halmora::model::kViewWindow, nullptr, 1, 0));
}

// Scrolls the visible tracks by delta, the span kept and inside 0..count.
void ScrollTracks(ProjektInfo* projekt, int32_t delta)
{
    const int32_t pane = ActivePane(projekt);
    const int32_t count = projekt->pi_Mode;
    const int32_t first = projekt->pi_VisibleStartChannels[pane];
    const int32_t span = std::max(1, projekt->pi_VisibleEndChannels[pane] - first);
    const int32_t next = std::clamp(first + delta, 0, std::max(0, count - span));
    ShowTracks(projekt, next, std::min(count, next + span));
}
} // namespace

bool ZoomIntoSelectedObjects(ProjektInfo* projekt)
{
    if (!IsVirtualProject(projekt) || IsLinkedMultitrack(projekt))
        return false;
    if (g_zoomMemory.firstTrack >= 0)
    {
        const ZoomMemory kept = g_zoomMemory;
        g_zoomMemory = {};
        if (kept.projekt != projekt)
            return false;
        ShowTracks(projekt, kept.firstTrack, kept.lastTrack);
        ApplyViewWindow(projekt, kept.window.first, kept.window.last);
        return true;
    }
    int32_t firstTrack = -1;
    int32_t lastTrack = -1;
    int64_t start = INT64_MAX;
    int64_t end = INT64_MIN;
    int32_t index = 0;
    for (SampleInfo* t = FirstTrack(projekt); t; t = NextTrack(t), ++index)
        if (GetSelectedObjectsExtent(t, &start, &end, nullptr) > 0)
        {
            firstTrack = firstTrack < 0 ? index : firstTrack;
            lastTrack = index;
        }
    if (firstTrack < 0 || end <= start)
        return false;
    const int32_t pane = ActivePane(projekt);
    g_zoomMemory = {projekt->pi_VisibleStartChannels[pane], projekt->pi_VisibleEndChannels[pane], projekt,
                    GetViewWindow(projekt)};
    ShowTracks(projekt, firstTrack, lastTrack + 1);
    ApplyViewWindow(projekt, start, end);
    return true;
}

bool IsZoomIntoSelectedActive() { return g_zoomMemory.firstTrack >= 0; }

namespace
{
constexpr double kTallestValueWindow = 1073741822.0;

// Moves or scales the value window of every track in the active pane, inside the format's limits.
bool RunValueWindowCommand(ProjektInfo* projekt, int32_t command)
{
    SampleInfo* first = FirstTrack(projekt);
    if (!first)
        return false;
    const int32_t pane = ActivePane(projekt);
    const double lowest = first->si_MinValue;
    const double highest = first->si_MaxValue;
    double low = first->si_Panes[pane].valueMin;
    double high = first->si_Panes[pane].valueMax;
    const double h = high - low;
    const auto shift = [&](double by) {
        if (by > 0)
            high = std::min(high + by, highest), low = high - h;
        else
            low = std::max(low + by, lowest), high = low + h;
    };
    switch (command)
    {
    case kCmdSectionUp: shift(h); break;
    case kCmdSectionDown: shift(-h); break;
    case kCmdHalfSectionUp: shift(h / 2); break;
    case kCmdHalfSectionDown: shift(-h / 2); break;
    case kCmdSectionToUpperEnd: shift(highest - high); break;
    case kCmdSectionToLowerEnd: shift(lowest - low); break;
    case kCmdZoomInTrack:
    case kCmdZoomInWave:
        low += h / 4;
        high -= h / 4;
        break;
    case kCmdZoomOutTrack:
    case kCmdZoomOutWave:
        low = std::max(low - h / 2, lowest);
        high = std::min(high + h / 2, highest);
        if (high - low > kTallestValueWindow)
        {
            const double middle = (low + high) / 2;
            low = middle - kTallestValueWindow / 2;
            high = middle + kTallestValueWindow / 2;
        }
        break;
    case kCmdVerticalShowAll:
    case kCmdZoomDefault:
        low = lowest;
        high = highest;
        break;
    case kCmdOnePixelOneBit: high = std::min(low + first->si_Panes[pane].height, highest); break;
    default: return false;
    }
    for (SampleInfo* t = first; t; t = NextTrack(t))
    {
        t->si_Panes[pane].valueMin = static_cast<float>(low);
        t->si_Panes[pane].valueMax = static_cast<float>(high);
    }
    halmora::model::PostChange(
        halmora::model::Change::OfView(projekt, halmora::model::kViewWindow, nullptr, 1, 0));
    return true;
}
} // namespace

bool RunVerticalSectionCommand(ProjektInfo* projekt, int32_t command)
{
    if (!projekt)
        return false;
    if (!IsVirtualProject(projekt) || IsLinkedMultitrack(projekt) || command == kCmdOnePixelOneBit ||
        command == kCmdZoomDefault)
        return RunValueWindowCommand(projekt, command);
    const int32_t pane = ActivePane(projekt);
    const int32_t visible = projekt->pi_VisibleEndChannels[pane] - projekt->pi_VisibleStartChannels[pane];
    const int32_t half = std::max(1, visible / 2);
    switch (command)
    {
    case kCmdSectionUp: ScrollTracks(projekt, -half); return true;
    case kCmdSectionDown: ScrollTracks(projekt, half); return true;
    case kCmdHalfSectionUp: ScrollTracks(projekt, -1); return true;
    case kCmdHalfSectionDown: ScrollTracks(projekt, 1); return true;
    case kCmdSectionToUpperEnd: ScrollTracks(projekt, -projekt->pi_Mode); return true;
    case kCmdSectionToLowerEnd: ScrollTracks(projekt, projekt->pi_Mode); return true;
    case kCmdVerticalShowAll: ShowTracks(projekt, 0, projekt->pi_Mode); return true;
    case kCmdVerticalZoomToRange:
    {
        const RangeInfo& r = projekt->pi_RangeInfo;
        const int32_t first = std::clamp<int32_t>(r.ri_StartChannel, 0, std::max(0, projekt->pi_Mode - 1));
        const int32_t last = std::clamp<int32_t>(r.ri_EndChannel < 0 ? projekt->pi_Mode - 1 : r.ri_EndChannel, first,
                                                 std::max(0, projekt->pi_Mode - 1));
        ShowTracks(projekt, first, last + 1);
        return true;
    }
    default: return false;
    }
}

bool RunSectionCommand(ProjektInfo* projekt, int32_t command, double factor)
{
    if (!projekt)
        return false;
    const ViewWindow w = GetViewWindow(projekt);
    const int64_t width = Width(w);
    const int64_t length = projekt->pi_Length;
    switch (command)
    {
    case kCmdSectionToBeginning: ApplyViewWindow(projekt, 0, width); return true;
    case kCmdSectionLeft:
        if (width < w.first)
            ApplyViewWindow(projekt, w.first - width, w.last - width);
        else
            ApplyViewWindow(projekt, 0, width);
        return true;
    case kCmdHalfSectionLeft:
        if (w.first < width / 2)
            ApplyViewWindow(projekt, 0, width);
        else
            ApplyViewWindow(projekt, w.first - width / 2, w.last - width / 2);
        return true;
    case kCmdSectionRight: MoveRight(projekt, width); return true;
    case kCmdHalfSectionRight: MoveRight(projekt, width / 2); return true;
    case kCmdSectionToEnd: ApplyViewWindow(projekt, w.first + length - w.last, length); return true;
    case kCmdScrollLeft:
    case kCmdScrollRight:
    {
        const int64_t step =
            std::max<int64_t>(1, static_cast<int64_t>(static_cast<double>(width / 12) * std::max(factor, 0.00001)));
        if (command == kCmdScrollRight)
            MoveRight(projekt, step);
        else
            ApplyViewWindow(projekt, std::max<int64_t>(0, w.first - step),
                            std::max<int64_t>(0, w.first - step) + width);
        return true;
    }
    case kCmdZoomIn: ZoomIn(projekt, 1.0); return true;
    case kCmdZoomOut: ZoomOut(projekt, 1.0); return true;
    case kCmdZoomToRange: ZoomToRange(projekt, 1); return true;
    case kCmdShowAll: ZoomViewToProject(projekt, true, true); return true;
    case kCmdZoomLevel1s: ZoomToWidth(projekt, projekt->pi_SampleRate); return true;
    case kCmdZoomLevel10s: ZoomToWidth(projekt, int64_t{10} * projekt->pi_SampleRate); return true;
    case kCmdZoomLevel60s: ZoomToWidth(projekt, int64_t{60} * projekt->pi_SampleRate); return true;
    case kCmdZoomLevel10min: ZoomToWidth(projekt, int64_t{600} * projekt->pi_SampleRate); return true;
    case kCmdZoomLevel240s: ZoomToWidth(projekt, int64_t{240} * projekt->pi_SampleRate); return true;
    case kCmdZoomIntoSelectedObjects: ZoomIntoSelectedObjects(projekt); return true;
    default: return false;
    }
}
} // namespace halmora::edit
