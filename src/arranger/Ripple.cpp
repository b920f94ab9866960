#include "arranger/Ripple.h"

#include "arranger/model/ArrangerState.h"
#include "arranger/MoveFollowUp.h"
#include "arranger/ObjectDrag.h"
#include "model/tempo/ObjectGeometry.h"
#include "arranger/model/ObjectLookup.h"
#include "arranger/model/TrackWalk.h"
#include "model/base/EngineLocks.h"
#include "model/program/CurrentProject.h"
#include "model/records/AutomationCurve.h"
#include "model/records/CurveRecords.h"
#include "model/records/MarkerListEntry.h"
#include "model/records/PoolRecords.h"
#include "model/tempo/TempoObjects.h"
#include "model/tracks/TrackObjectBlocks.h"

#include <algorithm>
#include <limits>
#include "arranger/CurveIds.h"
#include "edit/ObjectOps.h"

using halmora::arranger::ForEachObject;
using halmora::arranger::ForEachTrack;
using halmora::arranger::NextObject;
using halmora::arranger::PrevObject;

namespace
{
constexpr DWORD kRpSelected = 0x1;
constexpr DWORD kRpSelectionShown = 0x2;
constexpr DWORD kRpLocked = 0x4;
constexpr DWORD kRpRightSide = 0x2;       // ple_Handles
constexpr DWORD kRpPointLinked = 0x400000; // curve point flags
constexpr DWORD kRpMarkerFlagged = 0x100;  // takes part only on request
constexpr DWORD kRpCdTrack = 0x200;
constexpr DWORD kRpMarkerPart = 0x8;       // mle_PartWord: the part of pane 1
constexpr int64_t kRpNone = std::numeric_limits<int64_t>::max();

bool RpSelected(const PlayListEntry* o) { return (o->ple_Flags & kRpSelected) != 0; }
bool RpLinked(const PlayListEntry* o) { return (o->ple_Flags & PLE_F_LINKED) != 0; }
bool RpStraddles(const PlayListEntry* o, int64_t position)
{
    return o->ple_StartZeit < position && o->ple_EndZeit > position;
}

void RpCountChange(SampleInfo* track, int32_t amount = 1)
{
    if (TrackCurves* block = RippleTrackBlock(track))
        block->tc_ChangeMarks[0] += amount;
}

// The point-edit layout: the source/destination mode with tracks marked for its two parts.
bool RpPointEditLayout(ProjektInfo* projekt)
{
    if (!(projekt->pi_Flags & PI_F_CUT_MODE))
        return false;
    bool marked = false;
    ForEachTrack(projekt, [&](SampleInfo* t, int32_t) {
        marked = (t->si_MarkWord & 0x3) != 0;
        return !marked;
    });
    return marked;
}

bool RpTrackInPart(const SampleInfo* track, int32_t part)
{
    if (part == 1)
        return (track->si_MarkWord & 0x2) != 0;
    if (part == 2)
        return (track->si_MarkWord & 0x1) != 0;
    return true;
}

bool RpMarkerInPart(const MarkerListEntry* m, int32_t part)
{
    if (part == 1)
        return !(m->mle_PartWord & kRpMarkerPart);
    if (part == 2)
        return (m->mle_PartWord & kRpMarkerPart) != 0;
    return true;
}

// Links every object of a group on every track; returns how many got the flag.
int32_t RpLinkGroup(ProjektInfo* projekt, SHORT group)
{
    int32_t linked = 0;
    ForEachTrack(projekt, [&](SampleInfo* t, int32_t) {
        int32_t onTrack = 0;
        ForEachObject(t, [&](PlayListEntry* o) {
            if (o->ple_GroupNumber == group && !RpLinked(o))
            {
                o->ple_Flags |= PLE_F_LINKED;
                ++onTrack;
            }
        });
        if (onTrack)
            RpCountChange(t, onTrack);
        linked += onTrack;
    });
    return linked;
}

// The working mode, direction and span of an edit-mode word.
struct RpMode
{
    DWORD word = 0;
    DWORD working = 0;
    bool left = false;
    bool allTracks = false;
    bool links = false;
};

RpMode RpDeriveMode(ProjektInfo* projekt, DWORD flags)
{
    RpMode m;
    m.word = GetObjectEditMode(projekt);
    DWORD w = m.word;
    if ((flags & kRippleForceLink) && !(w & 0x1B6))
        w = kEditModeLinkOneRight;
    m.left = (w & (kEditModeLinkOneLeft | kEditModeLinkAllLeft)) != 0;
    if (w & kEditModeLinkOneLeft)
        w = (w & ~kEditModeLinkOneLeft) | kEditModeLinkOneRight;
    if (w & kEditModeLinkAllLeft)
        w = (w & ~kEditModeLinkAllLeft) | kEditModeLinkAllRight;
    m.working = w;
    m.allTracks = (w & kEditModeLinkAllRight) != 0;
    m.links = (w & 0x26) != 0;
    return m;
}

PlayListEntry* RpFirstRightSide(SampleInfo* track)
{
    PlayListEntry* found = nullptr;
    ForEachObject(track, [&](PlayListEntry* o) {
        if (o->ple_Handles & kRpRightSide)
            found = o;
        return !found;
    });
    return found;
}

int32_t RpMarkerTrackKind(ProjektInfo* projekt, int32_t index) { return IsMarkerRippleTrack(projekt, index); }

// Ripple mode: the objects behind the right-side handle objects before a drag or a
// crossfade-editor move starts. Returns kRippleLockStopped when a lock stopped a track.
DWORD RpMarkPhase(ProjektInfo* projekt, const RpMode& mode, int32_t part, int64_t linkStart)
{
    DWORD result = 0;
    ForEachTrack(projekt, [&](SampleInfo* t, int32_t) {
        if (!RpTrackInPart(t, part))
            return;
        bool started = false;
        const PlayListEntry* prev = nullptr;
        ForEachObject(t, [&](PlayListEntry* o) {
            if (!mode.allTracks)
            {
                if (!started)
                {
                    started = (o->ple_Handles & kRpRightSide) != 0;
                    prev = o;
                    return true;
                }
                if ((mode.working & kEditModeUntilSilence) && prev && o->ple_StartZeit > prev->ple_EndZeit)
                    return false;
            }
            else if (o->ple_StartZeit < linkStart || (o->ple_Handles & kRpRightSide))
            {
                prev = o;
                return true;
            }
            if (IsObjectMoveLocked(o))
            {
                result |= kRippleLockStopped;
                return false;
            }
            o->ple_Flags |= PLE_F_LINKED;
            prev = o;
            return true;
        });
    });
    return result;
}

// Curve points and markers follow the kept object marks.
void RpCurveAndMarkerPhase(ProjektInfo* projekt, const RpMode& mode, int32_t part, int64_t linkStart,
                           PlayListEntry* anchor, DWORD flags)
{
    ForEachTrack(projekt, [&](SampleInfo* t, int32_t index) {
        int64_t start = linkStart;
        if (!mode.allTracks)
        {
            PlayListEntry* first = RpFirstRightSide(t);
            start = first ? first->ple_StartZeit : -1;
        }
        int64_t end = -1;
        if (mode.working & kEditModeUntilSilence)
            ForEachObject(t, [&](PlayListEntry* o) {
                if ((o->ple_Handles & kRpRightSide) || RpLinked(o))
                    end = o->ple_EndZeit;
            });
        if (!RpTrackInPart(t, part) || start < 0)
            return;
        MarkRippleCurvePoints(projekt, t, start, end);
        if (RpMarkerTrackKind(projekt, index))
            MarkRippleMarkers(projekt, start, end, anchor, part, flags);
    });
}

struct RpRange
{
    int64_t start = 0;
    int64_t end = 0;
    int32_t first = 0;
    int32_t last = -1;
};

// The link start of step 6 (kRpNone: continue with the common end).
int64_t RpLinkStart(ProjektInfo* projekt, const RpMode& mode, PlayListEntry* anchor, const RpRange* range,
                    DWORD flags, bool moveRule, bool endRule, DWORD* passOptions)
{
    const RipplePositions& ripple = GetRipplePositions();
    if (flags & (kRippleFromRangeEnd | kRippleFromRangeStart))
    {
        const bool fromEnd = (flags & kRippleFromRangeEnd) != 0;
        if (!mode.allTracks)
        {
            if (range)
                return fromEnd ? range->end : range->start;
            if (!anchor)
                return ripple.rippleStart;
            int64_t s = anchor->ple_StartZeit;
            for (PlayListEntry* n = NextObject(anchor); n; n = NextObject(n))
            {
                s = n->ple_StartZeit;
                if (!RpSelected(n))
                    break;
            }
            return s;
        }
        int64_t best = kRpNone;
        ForEachTrack(projekt, [&](SampleInfo* t, int32_t index) {
            const bool inside = range && index >= range->first && index <= range->last;
            if (inside)
            {
                RippleTrackBlock(t)->tc_LinkStart = fromEnd ? range->end : range->start;
                return;
            }
            const int64_t from = range ? range->start : (anchor ? anchor->ple_StartZeit : 0);
            ForEachObject(t, [&](PlayListEntry* o) {
                if (o->ple_StartZeit < from || (!range && RpSelected(o)) || o->ple_StartZeit >= best)
                    return;
                best = o->ple_StartZeit;
                if (range)
                    RippleTrackBlock(t)->tc_LinkStart = best;
            });
        });
        if (best == kRpNone)
            return range ? range->end : kRpNone;
        return best;
    }
    if (moveRule && anchor)
    {
        const int64_t groupStart = GetGroupStart(projekt, anchor, nullptr);
        PlayListEntry* a = anchor;
        if (!(GetMoveAspects().object & 0x1000))
            while (PrevObject(a) && RpSelected(PrevObject(a)))
                a = PrevObject(a);
        *passOptions |= kRippleTrackMoveDrag;
        return std::min(groupStart, a->ple_StartZeit);
    }
    if (endRule && anchor)
    {
        PlayListEntry* n = NextObject(anchor);
        if (n && RpSelected(n))
            return kRpNone;
        if (n && n->ple_StartZeit < anchor->ple_EndZeit)
            return n->ple_StartZeit;
        return anchor->ple_EndZeit;
    }
    return anchor ? anchor->ple_StartZeit : ripple.rippleStart;
}

// Pass one marks the objects, pass two finds where each track's carried material
// begins and marks curve points and markers from there.
void RpApplyPhase(ProjektInfo* projekt, const RpMode& mode, int32_t part, int64_t linkStart, int32_t ownGroup,
                  DWORD passOptions, const RpRange* range, PlayListEntry* anchor, DWORD flags)
{
    RipplePositions& ripple = GetRipplePositions();
    int32_t markerTrack = -1;
    int64_t markerLinkEnd = -1;
    ForEachTrack(projekt, [&](SampleInfo* t, int32_t index) {
        TrackCurves* block = RippleTrackBlock(t);
        const int64_t start = block && block->tc_LinkStart >= 0 ? block->tc_LinkStart : linkStart;
        int64_t end = -1;
        DWORD options = passOptions;
        bool takesPart;
        if (!range)
        {
            takesPart = GetFirstSelectedObjectOfTrack(t) != nullptr;
            if (!takesPart && mode.allTracks)
            {
                takesPart = true;
                options |= kRippleTrackBySpan;
            }
        }
        else
        {
            end = -2;
            if (index >= range->first && index <= range->last)
            {
                takesPart = true;
                options |= kRippleTrackInRange;
            }
            else
            {
                takesPart = mode.allTracks;
                options |= kRippleTrackBySpan;
            }
        }
        if (!takesPart)
            return;
        if (RpTrackInPart(t, part) && !IsTrackExemptFromGroups(t))
        {
            MarkRippleObjectsOnTrack(projekt, t, start, &end, ownGroup, options);
            if (block)
            {
                block->tc_LinkStart = start;
                block->tc_LinkEnd = end;
            }
        }
        if (RpMarkerTrackKind(projekt, index))
        {
            ripple.markerRippleStart = start;
            markerTrack = index;
            markerLinkEnd = end;
        }
    });

    ForEachTrack(projekt, [&](SampleInfo* t, int32_t index) {
        TrackCurves* block = RippleTrackBlock(t);
        const int64_t trackStart = block ? block->tc_LinkStart : -1;
        int64_t h = -1, l = -1, selectedEnd = -1;
        if (trackStart < 0)
        {
            int64_t greatestEnd = -1;
            ForEachObject(t, [&](PlayListEntry* o) {
                if (RpLinked(o))
                {
                    if (h < 0)
                        h = o->ple_StartZeit;
                    greatestEnd = std::max(greatestEnd, o->ple_EndZeit);
                }
                else if (h < 0)
                    l = o->ple_EndZeit;
            });
            if (block)
                block->tc_LinkEnd = (mode.working & kEditModeUntilSilence) ? greatestEnd : -1;
        }
        else
        {
            ForEachObject(t, [&](PlayListEntry* o) {
                if (o->ple_StartZeit >= trackStart && (RpSelected(o) || RpLinked(o)))
                {
                    if (h < 0)
                        h = o->ple_StartZeit;
                    if (RpSelected(o))
                        selectedEnd = o->ple_EndZeit;
                }
                else if (h < 0)
                    l = o->ple_EndZeit;
            });
            if (mode.allTracks && !(t->si_TrackFlags & kTrackLocked) && h < 0)
                h = std::max(ripple.rippleStart, l);
        }
        const int64_t trackEnd = block ? block->tc_LinkEnd : -1;
        if (range && trackStart >= 0 && index >= range->first && index <= range->last)
        {
            if (!mode.left)
                MarkRippleCurvePoints(projekt, t, trackStart, trackEnd);
            else
                MarkRippleCurvePoints(projekt, t, 0, range->start);
        }
        else if (h >= 0)
        {
            if (block)
                block->tc_LinkStart = h;
            if (!mode.left)
                MarkRippleCurvePoints(projekt, t, h, trackEnd);
            else
                MarkRippleCurvePoints(projekt, t, 0, std::max(h, selectedEnd));
            if (index == markerTrack && (markerLinkEnd < 0 || markerLinkEnd > h))
                ripple.markerRippleStart = h;
        }
        if (index == markerTrack)
        {
            if (mode.allTracks && l < ripple.markerRippleStart && ripple.rippleStart < ripple.markerRippleStart)
                ripple.markerRippleStart = std::max(l, ripple.rippleStart);
            MarkRippleMarkers(projekt, ripple.markerRippleStart, markerLinkEnd, anchor, part, flags);
        }
    });
    if (markerTrack < 0)
        MarkRippleMarkers(projekt, -1, -1, nullptr, 0, flags);
}

// In the left direction the marks are inverted.
void RpInvertLeft(ProjektInfo* projekt, const RpMode& mode, PlayListEntry* anchor, const RpRange* range)
{
    const int64_t reference = range ? range->end : anchor ? anchor->ple_SavedEnd : -1;
    ForEachTrack(projekt, [&](SampleInfo* t, int32_t index) {
        const bool inRange = range && index >= range->first && index <= range->last;
        bool examine = inRange || mode.allTracks;
        if (!examine)
            ForEachObject(t, [&](PlayListEntry* o) {
                examine = RpSelected(o) || RpLinked(o);
                return !examine;
            });
        if (!examine)
            return;
        bool changed = false;
        ForEachObject(t, [&](PlayListEntry* o) {
            const DWORD before = o->ple_Flags;
            if (!mode.allTracks)
            {
                if (RpLinked(o))
                    o->ple_Flags &= ~PLE_F_LINKED;
                else if (!RpSelected(o))
                    o->ple_Flags |= PLE_F_LINKED;
            }
            else if (RpLinked(o))
            {
                if (reference == -1 || reference < o->ple_SavedEnd)
                    o->ple_Flags &= ~PLE_F_LINKED;
            }
            else if (!RpSelected(o) && (reference == -1 || o->ple_SavedEnd <= reference ||
                                        (inRange && o->ple_StartZeit < reference)))
                o->ple_Flags |= PLE_F_LINKED;
            changed = changed || before != o->ple_Flags;
        });
        if (changed)
            if (TrackCurves* block = RippleTrackBlock(t))
                block->tc_ChangeMarks[0] = 1;
    });
}

// Inserted or deleted ranges shift the linked material.
void RpShiftByRange(ProjektInfo* projekt, const RpRange& range, DWORD flags)
{
    int64_t limit = -1;
    if (flags & kRippleShiftByOverlap)
    {
        int64_t smallest = kRpNone;
        ForEachTrack(projekt, [&](SampleInfo* t, int32_t index) {
            if (index < range.first || index > range.last)
                return;
            ForEachObject(t, [&](PlayListEntry* o) {
                if (o->ple_StartZeit < range.end && o->ple_EndZeit > range.start)
                    smallest = std::min(smallest, o->ple_StartZeit);
            });
        });
        if (smallest != kRpNone)
            limit = smallest;
    }
    int64_t amount = 0;
    if (flags & kRippleShiftByRange)
    {
        amount = static_cast<int32_t>(range.end - range.start);
        if (flags & kRippleFromRangeEnd)
            amount = -amount;
    }
    else if (limit > range.start && limit <= range.end)
        amount = range.end - limit;
    FinishObjectMove(projekt, nullptr, false, amount, nullptr);
}
} // namespace

TrackCurves* RippleTrackBlock(SampleInfo* track) { return GetTrackCurves(track, 1); }

DWORD GetRippleSnapFlags(ProjektInfo* projekt)
{
    const DWORD mode = GetObjectEditMode(projekt);
    if ((mode & (kEditModeLinkOneRight | kEditModeLinkAllRight | kEditModeLinkOneLeft | kEditModeLinkAllLeft)) ||
        mode == kEditModeUntilSilence)
        return 16;
    return 0;
}

bool IsMoveModeRipple(ProjektInfo* projekt)
{
    return (GetObjectEditMode(projekt) & kEditModeLinkOneRight) || IsLinkedMultitrack(projekt);
}

bool IsObjectMoveLocked(const PlayListEntry* o)
{
    return o && (o->ple_Flags & kRpLocked) && (GetObjectLockDefinitions() & kLockNoMove);
}

bool IsRippleBlockedByLock(const PlayListEntry* o, const SampleInfo* track)
{
    if (!o || !(GetObjectLockDefinitions() & kLockNoRipple))
        return false;
    return (o->ple_Flags & kRpLocked) || (track && (track->si_TrackFlags & kTrackLocked));
}

bool IsTrackExemptFromGroups(const SampleInfo* track)
{
    return !track || (track->si_TrackFlags & SIT_FOLDER) || (track->si_TypeFlags & (SITY_SUBMIX_BUS | SITY_AUX_BUS));
}

bool MarkRippleObjectsOnTrack(ProjektInfo* projekt, SampleInfo* track, int64_t linkStart, int64_t* linkEnd,
                              int32_t ownGroup, DWORD options)
{
    const DWORD mode = GetObjectEditMode(projekt);
    const int32_t silence = (mode & kEditModeUntilSilence) ? (*linkEnd == -2 ? 2 : 1) : 0;
    int32_t members = 0;
    bool ended = false, locked = false, passedOnly = true;
    int32_t furtherGroup = 0;
    const PlayListEntry* prev = nullptr;
    auto endRun = [&](int64_t end, bool byLock) {
        *linkEnd = end;
        ended = true;
        locked = locked || byLock;
    };
    auto blockedEnd = [&](const PlayListEntry* o) {
        return prev && prev->ple_EndZeit > linkStart ? prev->ple_EndZeit : o->ple_StartZeit;
    };
    ForEachObject(track, [&](PlayListEntry* o) {
        bool member = false;
        if (o->ple_StartZeit < linkStart)
        {
            if ((silence == 1 && RpSelected(o)) || (silence == 2 && RpStraddles(o, linkStart)))
                member = true;
            else if (members == 0)
            {
                if (*linkEnd == -2 && RpStraddles(o, linkStart))
                {
                    if (IsRippleBlockedByLock(o, track))
                    {
                        endRun(linkStart, true);
                        return false;
                    }
                    if (options & kRippleTrackInRange)
                        furtherGroup = o->ple_GroupNumber;
                }
                prev = o;
                return true;
            }
        }
        else
        {
            const PlayListEntry* next = NextObject(o);
            if ((options & kRippleTrackMoveDrag) && members == 0 && o->ple_StartZeit == linkStart && next &&
                next->ple_StartZeit == o->ple_StartZeit)
            {
                prev = o;
                return true;
            }
            member = true;
        }
        if (member)
            ++members;
        if (silence == 0)
        {
            if (RpSelected(o))
            {
                prev = o;
                return true;
            }
            const bool blocked = IsRippleBlockedByLock(o, track);
            bool otherGroupBlocks = false;
            const bool grouped = o->ple_GroupNumber != 0 && o->ple_GroupNumber != ownGroup && o->ple_GroupNumber != furtherGroup;
            if (!blocked && grouped && !RpLinked(o))
            {
                SampleInfo* groupTrack = nullptr;
                const int64_t groupStart = GetGroupStart(projekt, o, &groupTrack);
                int64_t against = linkStart;
                if ((options & kRippleTrackBySpan) && groupTrack && groupTrack != track)
                    if (TrackCurves* other = RippleTrackBlock(groupTrack); other && other->tc_LinkStart >= 0)
                        against = other->tc_LinkStart;
                otherGroupBlocks = groupStart < against;
            }
            if (blocked || otherGroupBlocks)
            {
                if ((options & kRippleTrackBySpan) && passedOnly)
                {
                    prev = o;
                    return true;
                }
                endRun(blockedEnd(o), blocked);
                return false;
            }
            passedOnly = false;
            if (RpLinked(o))
            {
                prev = o;
                return true;
            }
            if (grouped)
                RpLinkGroup(projekt, o->ple_GroupNumber);
            else
            {
                o->ple_Flags |= PLE_F_LINKED;
                RpCountChange(track);
            }
            prev = o;
            return true;
        }
        if (silence == 2 && members == 1 && !RpStraddles(o, linkStart))
        {
            endRun(linkStart, false);
            return false;
        }
        if (members <= 2 || RpSelected(o) || (prev && o->ple_StartZeit <= prev->ple_EndZeit))
        {
            *linkEnd = o->ple_EndZeit;
            if (!RpSelected(o))
            {
                if (IsRippleBlockedByLock(o, track))
                {
                    endRun(blockedEnd(o), true);
                    return false;
                }
                if (o->ple_GroupNumber != 0)
                    RpLinkGroup(projekt, o->ple_GroupNumber);
                else if (!RpLinked(o))
                {
                    o->ple_Flags |= PLE_F_LINKED;
                    RpCountChange(track);
                }
            }
            prev = o;
            return true;
        }
        endRun(prev ? prev->ple_EndZeit : o->ple_StartZeit, false);
        return false;
    });
    (void)ended;
    return locked;
}

void MarkRippleCurvePoints(ProjektInfo*, SampleInfo* track, int64_t linkStart, int64_t linkEnd)
{
    for (AutomationCurve* c = NextCurveInList(&track->si_CurvePoints, nullptr); c;
         c = NextCurveInList(&track->si_CurvePoints, c))
    {
        AutomationCurve& curve = *c;
        if (!(curve.ac_Flags & kCurveActive))
            continue;
        bool atStart = false, atNext = false, linkedToEnd = false;
        for (ListNode* n = GetHead(&curve.ac_Points); n; n = GetSucc(n))
        {
            auto* point = reinterpret_cast<RubberListEntry*>(n);
            atStart = atStart || point->rle_Position == linkStart;
            atNext = atNext || point->rle_Position == linkStart + 1;
            if (point->rle_Position > linkStart && (linkEnd == -1 || point->rle_Position <= linkEnd))
            {
                point->rle_Flags |= kRpPointLinked;
                linkedToEnd = linkedToEnd || linkEnd >= 0;
            }
        }
        const double value = CurveValueAt(&curve, linkStart + 1);
        if (!atStart)
            InsertPointSorted(&curve, linkStart, static_cast<float>(value), 0, 0.0, 0, false);
        if (!atNext)
            InsertPointSorted(&curve, linkStart + 1, static_cast<float>(value), kRpPointLinked, 0.0, 0, false);
        if (linkedToEnd)
        {
            const double endValue = CurveValueAt(&curve, linkEnd);
            InsertPointSorted(&curve, linkEnd, static_cast<float>(endValue), kRpPointLinked, 0.0, 0, false);
            InsertPointSorted(&curve, linkEnd + 1, static_cast<float>(endValue), 0, 0.0, 0, false);
        }
    }
}

void MarkRippleMarkers(ProjektInfo* projekt, int64_t linkStart, int64_t linkEnd, PlayListEntry*, int32_t part,
                       DWORD flags)
{
    if (!projekt)
        return;
    const int64_t frame = projekt->pi_SampleRate / 75;
    int32_t count = 0;
    for (ListNode* n = GetHead(&projekt->pi_Markers[0]); n && count < projekt->pi_MarkerCount[0]; n = GetSucc(n), ++count)
    {
        auto* m = static_cast<MarkerListEntry*>(n);
        m->mle_Flags &= ~MLE_FLAG_LINKED;
        if (linkStart < 0)
            continue;
        const int64_t threshold = (m->mle_Flags & kRpCdTrack) ? linkStart - frame : linkStart;
        if (m->mle_Position >= threshold && (linkEnd < 0 || m->mle_End <= linkEnd) && (m->mle_TypeWord & 0xF) == 0 &&
            RpMarkerInPart(m, part) && (!(m->mle_Flags & kRpMarkerFlagged) || (flags & kRippleFlaggedMarkers)))
            m->mle_Flags |= MLE_FLAG_LINKED;
    }
}

void ShiftLinkedMarkers(ProjektInfo* projekt, int64_t delta, bool clampToStart, int64_t threshold)
{
    if (!projekt || (projekt->pi_Flags & 0x400))
        return;
    const RipplePositions& ripple = GetRipplePositions();
    const int64_t floor = ripple.markerRippleStart != -1 ? ripple.markerRippleStart : ripple.rippleStart;
    int32_t count = 0;
    for (ListNode* n = GetHead(&projekt->pi_Markers[0]); n && count < projekt->pi_MarkerCount[0]; n = GetSucc(n), ++count)
    {
        auto* m = static_cast<MarkerListEntry*>(n);
        if (!(m->mle_Flags & MLE_FLAG_LINKED) || m->mle_Position + delta < threshold)
            continue;
        m->mle_Position += delta;
        m->mle_End += delta;
        if (clampToStart && m->mle_Position < floor)
            m->mle_Position = m->mle_End = floor;
        if (m->mle_Position < 0)
            m->mle_Position = m->mle_End = 0;
    }
}

void CaptureCurvesOfAllTracks(ProjektInfo* projekt)
{
    ForEachTrack(projekt, [&](SampleInfo* t, int32_t) { TakeTrackCurvesIntoObjects(projekt, t, -1); });
}

void MoveObjectToMovedList(SampleInfo* track, PlayListEntry* object)
{
    LockListAccess lock(true, 0);
    Remove_NoProtection(object, &track->si_ObjectCount, -2);
    AddTailLocked(&track->si_MovedList, object, &track->si_MovedCount, -2);
}

void MergeMovedObjectsOfTrack(ProjektInfo*, SampleInfo* track)
{
    if (!track)
        return;
    // The moved list keeps the list order of the objects it took; objects moved by one delta
    // stay in start order, so one walk merges them. Out of order they go in one by one.
    ListNode* cursor = GetHead(&track->si_Objects);
    int64_t lastStart = std::numeric_limits<int64_t>::min();
    while (ListNode* n = GetHead(&track->si_MovedList))
    {
        auto* o = static_cast<PlayListEntry*>(n);
        LockListAccess lock(true, 0);
        Remove_NoProtection(o, &track->si_MovedCount, -2);
        if (o->ple_StartZeit < lastStart)
            cursor = GetHead(&track->si_Objects);
        lastStart = o->ple_StartZeit;
        while (cursor && static_cast<PlayListEntry*>(cursor)->ple_StartZeit <= o->ple_StartZeit)
            cursor = GetSucc(cursor);
        ListNode* after = cursor ? GetPred(cursor) : GetTail(&track->si_Objects);
        InsertNodeAfterLocked(&track->si_Objects, o, after, &track->si_ObjectCount, -2);
    }
}

void MergeMovedObjects(ProjektInfo* projekt, bool markChanged)
{
    const SelectedTrackSpan span = GetSelectedTrackSpan();
    ForEachTrack(projekt, [&](SampleInfo* t, int32_t index) {
        if (markChanged && ((index >= span.first && index <= span.last) || t->si_MovedCount > 0))
            if (TrackCurves* block = RippleTrackBlock(t))
            {
                ++block->tc_ChangeMarks[0];
                ++block->tc_ChangeCounter;
            }
        if (t->si_MovedCount > 0)
            MergeMovedObjectsOfTrack(projekt, t);
    });
}

void MarkRightSideObject(SampleInfo* track, PlayListEntry* object)
{
    if (track)
        ForEachObject(track, [](PlayListEntry* o) { o->ple_Handles &= ~kRpRightSide; });
    if (object)
        object->ple_Handles |= kRpRightSide;
}

DWORD ApplyRippleMode(ProjektInfo* projekt, PlayListEntry* anchor, DWORD flags)
{
    if (!projekt)
        return flags;
    int32_t part = 0;
    if (RpPointEditLayout(projekt))
        part = (flags & kRipplePart1) ? 1 : (flags & kRipplePart2) ? 2 : (projekt->pi_ActivePane == 0 ? 1 : 2);
    if (!(flags & kRippleMarkPhase) && IsCrossfadeEditorProject(projekt))
        flags |= kRippleKeepMarks;
    const RpMode mode = RpDeriveMode(projekt, flags);
    const MoveAspects& aspects = GetMoveAspects();
    bool moveRule = false, endRule = false;
    int32_t ownGroup = 0;
    RpRange rangeValue;
    const RpRange* range = nullptr;
    if (anchor && anchor->ple_Kind == MLE_KIND_RANGE)
    {
        const auto* entry = reinterpret_cast<const MarkerListEntry*>(anchor);
        rangeValue = {entry->mle_Position, entry->mle_End, entry->mle_FirstTrack, entry->mle_LastTrack};
        range = &rangeValue;
        anchor = nullptr;
    }
    if (flags & kRippleFromEnd)
    {
        endRule = true;
        ownGroup = anchor ? anchor->ple_GroupNumber : 0;
    }
    else
    {
        moveRule = aspects.object != 0;
        endRule = aspects.end == 128;
    }
    if (!(flags & kRippleKeepMarks))
        ForEachTrack(projekt, [](SampleInfo* t, int32_t) {
            ForEachObject(t, [](PlayListEntry* o) {
                o->ple_Flags &= ~PLE_F_LINKED;
                if (!(o->ple_Flags & kRpSelected))
                    o->ple_Flags &= ~kRpSelectionShown;
            });
        });
    if ((flags & kRippleMarkPhase) && !mode.links)
        return flags;

    RipplePositions& ripple = GetRipplePositions();
    DWORD result = 0;
    bool common = true;
    if (flags & (kRippleMarkPhase | kRippleKeepMarks))
    {
        ripple.rippleStart = ripple.markerRippleStart = -1;
        int64_t linkStart = -1;
        if (mode.allTracks)
        {
            int64_t best = kRpNone;
            ForEachTrack(projekt, [&](SampleInfo* t, int32_t) {
                if (PlayListEntry* first = RpFirstRightSide(t))
                    best = std::min(best, first->ple_StartZeit);
            });
            linkStart = best == kRpNone ? -1 : best;
        }
        if (flags & kRippleMarkPhase)
            result |= RpMarkPhase(projekt, mode, part, linkStart);
        else if (mode.links)
            RpCurveAndMarkerPhase(projekt, mode, part, linkStart, anchor, flags);
        else if ((mode.working & kEditModeCurvesWithObjects) && !(flags & kRippleNoCurveCapture))
            CaptureCurvesOfAllTracks(projekt);
    }
    else if (!mode.links)
    {
        if ((mode.working & kEditModeCurvesWithObjects) && !(flags & kRippleNoCurveCapture))
            CaptureCurvesOfAllTracks(projekt);
    }
    else if (aspects.volume == 0)
    {
        ForEachTrack(projekt, [](SampleInfo* t, int32_t) {
            if (TrackCurves* block = RippleTrackBlock(t))
                block->tc_LinkStart = -1;
        });
        ripple.markerRippleStart = -1;
        DWORD passOptions = 0;
        const int64_t linkStart = RpLinkStart(projekt, mode, anchor, range, flags, moveRule, endRule, &passOptions);
        if (linkStart != kRpNone)
        {
            ripple.rippleStart = linkStart;
            RpApplyPhase(projekt, mode, part, linkStart, ownGroup, passOptions, range, anchor, flags);
        }
    }
    (void)common;

    // The common end.
    if (anchor && (IsSequenceSource(anchor) || IsTempoFollowingObject(projekt, anchor, false)))
        StoreLinkedBeatPositions(projekt);
    if ((flags & kRippleSplit) && range)
        ForEachTrack(projekt, [&](SampleInfo* t, int32_t index) {
            if (index < range->first || index > range->last)
                return;
            if ((flags & kRippleSplitSkipLocked) && (t->si_TrackFlags & kTrackLocked))
                return;
            halmora::edit::SplitTrackObjectsAt(projekt, t, mode.left ? range->end : range->start, 8);
        });
    if (mode.left && mode.links)
        RpInvertLeft(projekt, mode, anchor, range);
    if (range)
        RpShiftByRange(projekt, *range, flags);
    return flags | result;
}
