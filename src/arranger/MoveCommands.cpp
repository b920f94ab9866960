#include "arranger/MoveCommands.h"

#include "arranger/model/ArrangerState.h"
#include "arranger/MoveFollowUp.h"
#include "arranger/MoveSteps.h"
#include "arranger/ObjectDrag.h"
#include "model/tempo/ObjectGeometry.h"
#include "arranger/ObjectLimits.h"
#include "arranger/model/ObjectLookup.h"
#include "arranger/ObjectServices.h"
#include "arranger/Ripple.h"
#include "arranger/model/TrackWalk.h"
#include "model/base/ChangeChannel.h"
#include "model/base/EngineLocks.h"
#include "model/program/CurrentProject.h"
#include "model/program/Notifications.h"
#include "model/projects/UndoProjekt.h"
#include "model/records/ObjectVolume.h"
#include "model/tempo/ProjektTimeUnits.h"
#include "model/tempo/TempoMap.h"
#include "model/tracks/TrackObjectBlocks.h"
#include "platform/base/Pending.h"
#include "platform/kernel/Time.h"

#include <array>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <vector>
#include "edit/ObjectOps.h"
#include "edit/WaveRangeEdits.h"
#include "model/seams/ArrangerServices.h"
#include "model/seams/ObjectEditorServices.h"
#include "model/seams/TracksServices.h"
#include "model/seams/VideoServices.h"
#include "osal/seams/AppServices.h"
#include "osal/seams/CommandsServices.h"

using halmora::arranger::ForEachObject;
using halmora::arranger::ForEachTrack;
using halmora::arranger::NextObject;
using halmora::arranger::PrevObject;

namespace
{
constexpr DWORD kMvSelected = 0x1;
constexpr DWORD kMvLocked = 0x4;
constexpr DWORD kMvLeft = 0x1;  // ple_Handles
constexpr DWORD kMvRight = 0x2;

// Aspect bits of the command table.
enum : uint32_t
{
    AspObject = 0x1,
    AspStart = 0x2,
    AspEnd = 0x4,
    AspFadeIn = 0x8,
    AspFadeOut = 0x10,
    AspVolume = 0x20,
    AspContent = 0x40,
    AspTrackUp = 0x80,
    AspTrackDown = 0x100,
};

struct MoveCommand
{
    int32_t id;
    uint32_t aspects;
    int32_t sign;     // of the step; 0 for the volume and track commands
    bool usesStep;    // takes its step from the settings
    bool direct;      // the selector is the delta
    float factorUp;   // volume commands: 0 none, else the step-1 factor (step 2 follows)
};

constexpr MoveCommand kMoveCommands[] = {
    {33390, AspObject, -1, true, false, 0},     {33391, AspObject, 1, true, false, 0},
    {33411, AspObject, -1, true, false, 0},     {33412, AspObject, 1, true, false, 0},
    {33912, AspObject, -1, true, false, 0},     {33913, AspObject, 1, true, false, 0},
    {42615, AspObject | AspTrackUp, 0, false, false, 0}, {42616, AspObject | AspTrackDown, 0, false, false, 0},
    {33392, AspStart, -1, true, false, 0},      {33393, AspStart, 1, true, false, 0},
    {33384, AspEnd, -1, true, false, 0},        {33385, AspEnd, 1, true, false, 0},
    {33415, AspStart | AspEnd, -1, true, false, 0}, {33416, AspStart | AspEnd, 1, true, false, 0},
    {33387, AspFadeIn, -1, true, false, 0},     {33386, AspFadeIn, 1, true, false, 0},
    {33388, AspFadeOut, -1, true, false, 0},    {33389, AspFadeOut, 1, true, false, 0},
    {33419, AspVolume, 0, false, false, 1},     {33420, AspVolume, 0, false, false, -1},
    {33421, AspVolume, 0, false, false, 1},     {33422, AspVolume, 0, false, false, -1},
    {33920, AspVolume, 0, false, false, 1},     {33921, AspVolume, 0, false, false, -1},
    {33427, AspContent, 1, true, false, 0},     {33428, AspContent, -1, true, false, 0},
    {33429, AspContent, 1, true, false, 0},     {33430, AspContent, -1, true, false, 0},
    {33914, AspContent, 1, true, false, 0},     {33915, AspContent, -1, true, false, 0},
    {33144, AspObject, 1, false, true, 0},
    {1, AspObject, 1, false, true, 0},          {2, AspStart, 1, false, true, 0},
    {3, AspEnd, 1, false, true, 0},             {11, AspContent, 1, false, true, 0},
    {1025, AspObject, 1, false, true, 0},       {1026, AspStart, 1, false, true, 0},
    {1027, AspEnd, 1, false, true, 0},          {1035, AspContent, 1, false, true, 0},
};

const MoveCommand* MvFind(int32_t id)
{
    for (const MoveCommand& c : kMoveCommands)
        if (c.id == id)
            return &c;
    return nullptr;
}

bool MvLeft(const PlayListEntry* o) { return (o->ple_Handles & kMvLeft) != 0; }
bool MvRight(const PlayListEntry* o) { return (o->ple_Handles & kMvRight) != 0; }
bool MvSelected(const PlayListEntry* o) { return (o->ple_Flags & kMvSelected) != 0; }
bool MvGroupSelected(const PlayListEntry* o) { return (o->ple_Flags & kObjectSelectedOrLinked) != 0; }
bool MvLinked(const PlayListEntry* o) { return (o->ple_Flags & kObjectGroupSelected) != 0; }
bool MvLockedFor(const PlayListEntry* o, DWORD lockBit)
{
    return (o->ple_Flags & kMvLocked) && (GetObjectLockDefinitions() & lockBit);
}
bool MvNeighbourMode(ProjektInfo* p) { return IsLinkedMultitrack(p) || IsCrossfadeEditorProject(p); }
bool MvEditorObject(const PlayListEntry* o) { return o == halmora::seams::ObjectEditor().editorObject(); }

uint32_t MvSystemClock() { return GetTickCount(); }
uint32_t (*g_moveClock)() = MvSystemClock;

struct UndoJoinMemory
{
    const PlayListEntry* object = nullptr;
    int32_t command = 0;
    uint32_t time = 0;
};
UndoJoinMemory g_undoJoin;

// The side test of the volume commands.
bool MvVolumeSide(const PlayListEntry* o, int32_t command)
{
    switch (command)
    {
    case 33419:
    case 33420: return MvLeft(o);
    case 33421:
    case 33422: return MvRight(o) || MvLinked(o);
    case 33920:
    case 33921: return true;
    default: return false;
    }
}

// The musical step: the reference object lands on the same grid position a bar (or the step's
// worth of quarter notes) later, even under a tempo ramp.
int64_t MvMusicalStep(ProjektInfo* p, const PlayListEntry* ref, int64_t step)
{
    ProjektTimeView view(p);
    const TimeProject* time = view.Get();
    const double q = (p->pi_Numerator > 0 && p->pi_Denominator > 0)
                         ? 4.0 * p->pi_Numerator / p->pi_Denominator
                         : 4.0;
    const double perBar = SamplesPerBarsOfProject(time, 1.0);
    if (!(perBar > 0.0))
        return step;
    const double c = static_cast<double>(std::llabs(step)) / perBar * q;
    const double d = SamplesToQuarterNotes(time, static_cast<double>(ref->ple_StartZeit));
    double e = step < 0 ? d - c : d + c;
    auto near96 = [](double v, double* snapped) {
        const double m = std::round(v * 96.0) / 96.0;
        *snapped = m;
        return std::fabs(v - m) <= 1.0 / 1024.0;
    };
    double dm, em;
    if (near96(d, &dm) && near96(e, &em))
        e = em;
    return static_cast<int64_t>(QuarterNotesToSamples(time, e) - static_cast<double>(ref->ple_StartZeit));
}

int32_t MvUndoText(const MoveAspects& a)
{
    if (a.fadeOut)
        return 570;
    if (a.fadeIn)
        return 569;
    if (a.end)
        return 567;
    if (a.start)
        return 566;
    if (a.volume)
        return 568;
    return 510;
}

// In a linked multitrack project, the crossfade becomes the objects' own
// geometry. False when the required predecessor is missing.
bool MvPrepareLinked(ProjektInfo* p, PlayListEntry* ref)
{
    MoveAspects& a = GetMoveAspects();
    auto adopt = [](PlayListEntry* o) {
        if (o->ple_SavedEnd > 0 && o->ple_SavedEnd != o->ple_EndZeit)
            o->ple_EndZeit = o->ple_SavedEnd;
        o->ple_FadeOutLen = o->ple_SavedFadeOutLen;
        o->ple_SourceEnd = o->ple_SourceStart + (o->ple_EndZeit - o->ple_StartZeit);
        SyncStretchedSourceEnd(o);
        UpdateFadeOutAnchor(o);
    };
    if (a.start == 32)
    {
        if (!PrevObject(ref))
            return false;
        ref->ple_FadeInLen = ref->ple_SavedFadeInLen;
        UpdateFadeInAnchor(ref);
    }
    if (a.object == 32)
    {
        PlayListEntry* pred = PrevObject(ref);
        if (!pred)
            return false;
        adopt(pred);
    }
    else if (a.object == 0x1020)
        adopt(ref);
    (void)p;
    return true;
}

SampleInfo* MvTrackOf(ProjektInfo* p, PlayListEntry* o)
{
    int32_t index = -1;
    if (!LocateObject(p, o, &index))
        return nullptr;
    return TrackAtIndex(p, index);
}

int64_t MvShiftMarkersAndFinish(ProjektInfo* p, PlayListEntry* ref, int64_t moved)
{
    if (moved != 0)
        ShiftLinkedMarkers(p, moved, moved < 0, std::numeric_limits<int64_t>::min());
    return FinishObjectMove(p, ref, false, 0, nullptr);
}
} // namespace

void SetObjectMoveClock(uint32_t (*clock)()) { g_moveClock = clock ? clock : MvSystemClock; }

bool IsObjectMoveRefused(const PlayListEntry* o)
{
    if (!IsObjectMoveLocked(o) || IsAltKeyDown())
        return false;
    ++GetMoveCounters().refusals;
    return true;
}

bool IsObjectMoveTarget(ProjektInfo* p, const PlayListEntry* o, int32_t command)
{
    if (!o)
        return false;
    if (IsCrossfadeEditorProject(p))
    {
        if (!MvRight(o) && !MvLinked(o))
            return false;
    }
    else if (command == 4128)
        return MvRight(o) || MvLinked(o);
    else if (IsLinkedMultitrack(p) && (command == 33411 || command == 33412))
        return MvRight(o) || MvLinked(o);
    else if (IsLinkedMultitrack(p) && (command == 33390 || command == 33391 || command == 33427 || command == 33428))
        return MvGroupSelected(o);
    else if (!MvGroupSelected(o))
        return false;
    switch (command)
    {
    case 0:
    case 64: return true;
    case 1025: return MvEditorObject(o);
    case 33390:
    case 33391: return MvLeft(o);
    case 33411:
    case 33412: return MvRight(o) || MvLinked(o);
    case 1:
    case 33:
    case 33144:
    case 33912:
    case 33913: return true;
    case 40: return !MvRight(o);
    default: return false;
    }
}

bool IsObjectStartTarget(ProjektInfo*, const PlayListEntry* o, int32_t command)
{
    if (!o || !MvSelected(o) || (MvLockedFor(o, kLockNoLength) && !IsAltKeyDown()))
        return false;
    switch (command)
    {
    case 2: return true;
    case 1026: return MvEditorObject(o);
    case 0:
    case 64:
    case 256: return false; // the drag steps compare with a drag partner instead
    default: return MvRight(o);
    }
}

bool IsObjectEndTarget(ProjektInfo*, const PlayListEntry* o, int32_t command)
{
    if (!o || !MvSelected(o) || (MvLockedFor(o, kLockNoLength) && !IsAltKeyDown()))
        return false;
    switch (command)
    {
    case 3: return true;
    case 1027: return MvEditorObject(o);
    case 0:
    case 64:
    case 256: return false;
    default: return MvLeft(o);
    }
}

bool IsContentMoveTarget(ProjektInfo*, const PlayListEntry* o, int32_t command)
{
    if (!o || !MvSelected(o) || (MvLockedFor(o, kLockNoMove) && !IsAltKeyDown()))
        return false;
    switch (command)
    {
    case 33427:
    case 33428: return MvLeft(o);
    case 33429:
    case 33430: return MvRight(o);
    case 11:
    case 33914:
    case 33915: return true;
    case 1035: return MvEditorObject(o);
    default: return false;
    }
}

bool IsObjectFadeTarget(ProjektInfo*, const PlayListEntry* o, int32_t command)
{
    if (!o)
        return false;
    if (command == 4100)
        return MvRight(o);
    return MvSelected(o) && !MvLockedFor(o, kLockNoFades);
}

int32_t PrepareMoveSelection(ProjektInfo* p)
{
    int32_t count = 0;
    int64_t smallest = std::numeric_limits<int64_t>::max();
    bool sameStart = true;
    int64_t firstStart = -1;
    ForEachTrack(p, [&](SampleInfo* t, int32_t) {
        ForEachObject(t, [&](PlayListEntry* o) {
            if (!MvSelected(o))
                return;
            if (count == 0)
                firstStart = o->ple_StartZeit;
            sameStart = sameStart && o->ple_StartZeit == firstStart;
            smallest = std::min(smallest, o->ple_StartZeit);
            ++count;
        });
    });
    if (IsCrossfadeEditorProject(p))
        return count;
    const bool both = count == 1 || sameStart;
    ForEachTrack(p, [&](SampleInfo* t, int32_t) {
        ForEachObject(t, [&](PlayListEntry* o) {
            o->ple_Handles &= ~(kMvLeft | kMvRight);
            if (!MvSelected(o))
                return;
            if (both)
                o->ple_Handles |= kMvLeft | kMvRight;
            else
                o->ple_Handles |= o->ple_StartZeit == smallest ? kMvLeft : kMvRight;
        });
    });
    return count;
}

namespace
{
// An object some aspect of the running move may change, with its track.
struct MoveTarget
{
    SampleInfo* track;
    PlayListEntry* object;
    // The object aspect moves it (IsObjectMoveTarget for the command): asked once in the walk,
    // since nothing the move does changes the selection and handle words it reads.
    bool moves = false;
};

// The cache lines of the targets a few places ahead are asked for while this one is worked on:
// the targets lie scattered over the project's memory.
constexpr size_t kMvTargetLookAhead = 8;
inline void MvPrefetchTarget(const std::vector<MoveTarget>& targets, size_t index)
{
    if (index + kMvTargetLookAhead < targets.size())
    {
        const PlayListEntry* o = targets[index + kMvTargetLookAhead].object;
        __builtin_prefetch(o);
        __builtin_prefetch(&o->ple_EndZeit);
        __builtin_prefetch(&o->ple_Flags);
    }
}

// A changed object taken out of its list, with the object that stood before it then: objects
// are taken in list order, so that one always stays in the list and is where the search for
// the object's new place starts.
struct MovedObject
{
    SampleInfo* track;
    PlayListEntry* object;
    ListNode* before;
};

std::vector<MoveTarget>& MvTargets()
{
    static std::vector<MoveTarget> targets;
    return targets;
}

std::vector<MovedObject>& MvMoved()
{
    static std::vector<MovedObject> moved;
    return moved;
}

// Whether any aspect's predicate may take the object (the passes below test each in full).
bool MvAnyTarget(ProjektInfo* p, const PlayListEntry* o, int32_t command, const MoveAspects& a, bool moves)
{
    if (moves)
        return true;
    if (a.start && IsObjectStartTarget(p, o, command))
        return true;
    if (a.end && IsObjectEndTarget(p, o, command))
        return true;
    if ((a.fadeIn || a.fadeOut || a.volume) && MvSelected(o))
        return true;
    if (a.content && IsContentMoveTarget(p, o, command))
        return true;
    if (a.pull && (MvRight(o) || IsObjectMoveTarget(p, o, 40)))
        return true;
    return (a.fadeInAnchor && MvRight(o)) || (a.fadeOutAnchor && MvLeft(o));
}

// A track whose objects are being walked, with the targets found on it.
struct MvLane
{
    SampleInfo* track = nullptr;
    ListNode* head = nullptr;
    const ListNode* last = nullptr; // the object visited last; null before the first
    int32_t left = 0;
    bool done = false;
    std::vector<MoveTarget> found;
};

// Asks for the cache lines the walk reads of the object after o: its links (which tell whether
// it is an object or the list's end) and its selection word, and with handles its handle word.
// The successor is known from o's own links, which are in cache; no line of it is read here.
inline void MvPrefetchSuccessor(const PlayListEntry* o, bool handles)
{
    const auto next = reinterpret_cast<uintptr_t>(o->ln_Succ);
    if (!next)
        return;
    const auto base = reinterpret_cast<uintptr_t>(o);
    __builtin_prefetch(reinterpret_cast<const void*>(next));
    __builtin_prefetch(reinterpret_cast<const void*>(next + (reinterpret_cast<uintptr_t>(&o->ple_Flags) - base)));
    if (handles)
        __builtin_prefetch(
            reinterpret_cast<const void*>(next + (reinterpret_cast<uintptr_t>(&o->ple_Handles) - base)));
}

// Tracks walked side by side. Each object list is a chain of dependent loads, so a walk of one
// list waits on memory at every object; taking one step on each of several lists in turn keeps
// that many loads in flight. A lane asks for its next object's lines when it visits an object
// and takes the step onto it (GetSucc, which reads them) only when its turn comes round again.
constexpr size_t kMvLanes = 32;

std::array<MvLane, kMvLanes>& MvLanes()
{
    static std::array<MvLane, kMvLanes> lanes;
    return lanes;
}

// One walk over the project collects the objects the move may change: the limit and the apply
// passes then touch only those. The targets come in track order and list order (the order of
// a plain walk, which the limit pass's refusal count depends on).
const std::vector<MoveTarget>& MvCollect(ProjektInfo* p, int32_t command)
{
    const MoveAspects& a = GetMoveAspects();
    std::vector<MoveTarget>& targets = MvTargets();
    targets.clear();
    // Every predicate asks for a selection bit, or (in these modes only) for a handle side: the
    // walk reads those words and leaves the full test to the objects that carry them.
    const bool byHandles = IsCrossfadeEditorProject(p) || a.pull || a.fadeInAnchor || a.fadeOutAnchor ||
                           command == 4128 ||
                           (IsLinkedMultitrack(p) && (command == 33411 || command == 33412));
    std::array<MvLane, kMvLanes>& lanes = MvLanes();
    size_t used = 0;
    auto walkLanes = [&] {
        for (bool busy = true; busy;)
        {
            busy = false;
            for (size_t i = 0; i < used; ++i)
            {
                MvLane& lane = lanes[i];
                if (lane.done || lane.left <= 0)
                    continue;
                ListNode* node = lane.last ? GetSucc(lane.last) : lane.head;
                if (!node)
                {
                    lane.done = true;
                    continue;
                }
                busy = true;
                lane.last = node;
                --lane.left;
                auto* o = static_cast<PlayListEntry*>(node);
                if (lane.left > 0)
                    MvPrefetchSuccessor(o, byHandles);
                const bool candidate = (o->ple_Flags & kObjectSelectedOrLinked) ||
                                       (byHandles && (o->ple_Handles & (kMvLeft | kMvRight)));
                if (!candidate)
                    continue;
                const bool moves = a.object && IsObjectMoveTarget(p, o, command);
                if (MvAnyTarget(p, o, command, a, moves))
                    lane.found.push_back({lane.track, o, moves});
            }
        }
        for (size_t i = 0; i < used; ++i)
        {
            targets.insert(targets.end(), lanes[i].found.begin(), lanes[i].found.end());
            lanes[i].found.clear();
        }
        used = 0;
    };
    ForEachTrack(p, [&](SampleInfo* t, int32_t) {
        MvLane& lane = lanes[used++];
        lane.track = t;
        lane.head = GetHead(&t->si_Objects);
        lane.last = nullptr;
        lane.done = false;
        lane.left = t->si_ObjectCount;
        if (used == kMvLanes)
            walkLanes();
    });
    walkLanes();
    return targets;
}

int64_t MvLimit(ProjektInfo* p, const std::vector<MoveTarget>& targets, int64_t delta, int32_t command, bool anchorHeld)
{
    const MoveAspects& a = GetMoveAspects();
    const bool neighbours = MvNeighbourMode(p);
    const DWORD anchorMode = anchorHeld ? kAnchorHeld : 0;
    for (size_t i = 0; i < targets.size(); ++i)
    {
        MvPrefetchTarget(targets, i);
        const MoveTarget& target = targets[i];
        PlayListEntry* o = target.object;
        if (target.moves)
        {
            if (IsObjectMoveRefused(o))
                delta = 0;
            else if ((target.track->si_TrackFlags & kTrackLocked) && (GetObjectLockDefinitions() & kLockNoMove))
            {
                ++GetMoveCounters().refusals;
                delta = 0;
            }
            else
                delta = LimitObjectMoveOne(o, delta, delta < 0 && neighbours ? 3 : 0);
        }
        if (a.start && IsObjectStartTarget(p, o, command))
            delta = LimitStartChange(o, delta, neighbours);
        if (a.end && IsObjectEndTarget(p, o, command))
        {
            delta = LimitEndChange(o, delta, false);
            if (a.end == 32 && MvRight(o))
                delta = LimitStartChange(o, delta, true);
        }
        if (a.fadeOut && MvSelected(o) && !MvLockedFor(o, kLockNoFades) && MvLeft(o))
            delta = LimitFadeOutChange(o, delta, anchorMode, 0);
        if (a.fadeIn && MvSelected(o) && !MvLockedFor(o, kLockNoFades) && MvRight(o))
            delta = LimitFadeInChange(o, delta, anchorMode, neighbours ? 1 : 0);
        if (a.content && IsContentMoveTarget(p, o, command))
            delta = LimitContentSlip(o, delta);
        if (a.pull && MvRight(o))
            delta = LimitContentPull(o, delta);
        if (a.fadeInAnchor && MvRight(o))
            delta = LimitFadeInAnchorMove(o, delta, IsCrossfadeEditorProject(p));
        if (a.fadeOutAnchor && MvLeft(o))
            delta = LimitFadeOutAnchorMove(o, delta);
        if (delta == 0)
            break;
    }
    return delta;
}

// Puts the moved objects back in start order, each searched from the object that stood before
// it, under the list-access lock.
void MvMergeMoved()
{
    for (const MovedObject& m : MvMoved())
    {
        SampleInfo* t = m.track;
        PlayListEntry* o = m.object;
        ListNode* after = m.before;
        while (after && static_cast<PlayListEntry*>(after)->ple_StartZeit > o->ple_StartZeit)
            after = GetPred(after);
        ListNode* next = after ? GetSucc(after) : GetHead(&t->si_Objects);
        while (next && static_cast<PlayListEntry*>(next)->ple_StartZeit <= o->ple_StartZeit)
        {
            after = next;
            next = GetSucc(next);
        }
        LockListAccess lock(true, 0);
        Remove_NoProtection(o, &t->si_MovedCount, -2);
        InsertNodeAfterLocked(&t->si_Objects, o, after, &t->si_ObjectCount, -2);
    }
    MvMoved().clear();
}

// Objects a whole-object move changed, in target order (track by track, list order).
std::vector<MoveTarget>& MvShifted()
{
    static std::vector<MoveTarget> shifted;
    return shifted;
}

// Whether the merge would put every shifted object of one track back where it stands: each
// starts no earlier than the object before it, and before the next object the move left in
// place. The merge searches each object's place from the unchanged object before it, over the
// shifted ones merged before, up to the first object starting later; when the list is still in
// order that place is the one the object has.
bool MvShiftedStayInPlace(const MoveTarget* first, const MoveTarget* last)
{
    for (const MoveTarget* m = first; m != last; ++m)
    {
        const PlayListEntry* o = m->object;
        if (const PlayListEntry* before = PrevObject(o); before && before->ple_StartZeit > o->ple_StartZeit)
            return false;
        const PlayListEntry* after = NextObject(o);
        const bool afterShifted = m + 1 != last && m[1].object == after;
        if (after && !afterShifted && after->ple_StartZeit <= o->ple_StartZeit)
            return false;
    }
    return true;
}

// Settles the objects of a whole-object move. A move of that kind changes only the objects
// themselves, so they stay in their lists while it runs; a track whose list is still in order
// keeps it, the others take their shifted objects out in list order (each with the object
// then before it, as the move would have) and merge them back.
void MvSettleShifted()
{
    std::vector<MoveTarget>& shifted = MvShifted();
    std::vector<MovedObject>& moved = MvMoved();
    const MoveTarget* end = shifted.data() + shifted.size();
    for (const MoveTarget* first = shifted.data(); first != end;)
    {
        const MoveTarget* last = first;
        while (last != end && last->track == first->track)
            ++last;
        if (!MvShiftedStayInPlace(first, last))
            for (const MoveTarget* m = first; m != last; ++m)
            {
                moved.push_back({m->track, m->object, GetPred(m->object)});
                MoveObjectToMovedList(m->track, m->object);
            }
        first = last;
    }
    shifted.clear();
    MvMergeMoved();
}
} // namespace

int64_t LimitObjectMoveDelta(ProjektInfo* p, int64_t delta, int32_t command, bool anchorHeld)
{
    return MvLimit(p, MvCollect(p, command), delta, command, anchorHeld);
}

int64_t ApplyObjectMove(ProjektInfo* p, int64_t delta, double factor, int32_t command, bool anchorHeld, bool skipLimit)
{
    if (!p)
        return 0;
    const MoveAspects& a = GetMoveAspects();
    if ((GetObjectEditMode(p) & kEditModeLockAudio) && (a.object || a.content || a.pull))
        delta = 0;
    ForEachTrack(p, [&](SampleInfo* t, int32_t) {
        if (t->si_MovedCount > 0)
            MergeMovedObjectsOfTrack(p, t);
    });
    const std::vector<MoveTarget>& targets = MvCollect(p, command);
    if (!skipLimit)
        delta = MvLimit(p, targets, delta, command, anchorHeld);
    const DWORD anchorMode = anchorHeld ? kAnchorHeld : 0;
    const bool unlinkedMultitrack = p->pi_Kind == PI_KIND_ZEZ && !IsLinkedMultitrack(p);
    const bool xfade = IsCrossfadeEditorProject(p);
    auto showRange = [&](PlayListEntry* o) {
        if (unlinkedMultitrack)
            ShowObjectRangeInSource(o->ple_SourceProjekt, o);
    };
    std::vector<MovedObject>& moved = MvMoved();
    moved.clear();
    // Only the object, volume and content aspects: nothing the move does to one object looks
    // at its neighbours, so the objects can stay in their lists until the move is done.
    const bool shiftOnly =
        !(a.start || a.end || a.fadeIn || a.fadeOut || a.pull || a.fadeInAnchor || a.fadeOutAnchor);
    std::vector<MoveTarget>& shifted = MvShifted();
    shifted.clear();
    for (size_t i = 0; i < targets.size(); ++i)
    {
        MvPrefetchTarget(targets, i);
        const MoveTarget& target = targets[i];
        SampleInfo* t = target.track;
        PlayListEntry* o = target.object;
        if (xfade && (t->si_TrackFlags & kTrackLocked) && (GetObjectLockDefinitions() & kLockNoCrossfadeEdit))
            continue;
        bool changed = false;
        if (a.start && IsObjectStartTarget(p, o, command))
        {
            SlipObjectSource(o, delta);
            ShiftOriginalTimePosition(o, delta);
            showRange(o);
            changed = true;
        }
        if (a.end && IsObjectEndTarget(p, o, command))
        {
            ChangeObjectEnd(o, delta, 0, nullptr, p);
            showRange(o);
            if (a.end == 32 && MvRight(o))
                SlipObjectSource(o, delta);
            changed = true;
        }
        if (a.fadeOut && MvSelected(o) && !MvLockedFor(o, kLockNoFades) && MvLeft(o))
        {
            ChangeObjectFadeOut(o, delta, anchorMode, true);
            if (!MvRight(o))
                showRange(o);
            changed = true;
        }
        if (a.fadeIn && MvSelected(o) && !MvLockedFor(o, kLockNoFades) && MvRight(o))
        {
            ChangeObjectFadeIn(o, delta, anchorMode, true);
            changed = true;
        }
        if (a.volume && MvSelected(o) && !MvLockedFor(o, kLockNoVolume) && MvVolumeSide(o, command))
        {
            // Single precision, as the level of the object is stored: a result within 11 of
            // unity is unity, so up and down steps come back to 0 dB.
            LONG volume = halmora::model::ScaledObjectVolume(*o, static_cast<float>(factor));
            if (std::abs(volume - halmora::model::kObjectVolumeUnity) <= 11)
                volume = halmora::model::kObjectVolumeUnity;
            halmora::model::SetObjectVolumeWord(*o, volume);
            if (TrackCurves* block = RippleTrackBlock(t))
                ++block->tc_ChangeMarks[0];
        }
        if (target.moves)
        {
            ShiftObject(o, delta, 1, p);
            changed = true;
        }
        if (a.content && IsContentMoveTarget(p, o, command) && delta != 0)
        {
            SlipObjectContent(o, delta);
            showRange(o);
            if (TrackCurves* block = RippleTrackBlock(t))
                ++block->tc_ChangeMarks[0];
        }
        if (a.pull)
        {
            if (MvRight(o))
            {
                PullObjectContent(o, delta);
                changed = true;
            }
            else if (IsObjectMoveTarget(p, o, 40))
            {
                ShiftObject(o, -delta, 1, p);
                changed = true;
            }
        }
        if (a.fadeInAnchor && MvRight(o))
        {
            MoveObjectStartKeepAnchor(o, delta, factor);
            changed = true;
        }
        if (a.fadeOutAnchor && MvLeft(o))
        {
            MoveObjectEndKeepAnchor(o, delta, factor);
            changed = true;
        }
        if (changed)
        {
            if (shiftOnly)
                shifted.push_back(target);
            else
            {
                moved.push_back({t, o, GetPred(o)});
                MoveObjectToMovedList(t, o);
            }
            if (TrackCurves* block = RippleTrackBlock(t))
                ++block->tc_ChangeMarks[0];
        }
    }
    if (shiftOnly)
        MvSettleShifted();
    else
        MvMergeMoved();
    MergeMovedObjects(p, true);
    if (a.start || a.fadeIn)
        UpdateCrossfadesAfterMove(p, 0, nullptr, command);
    return delta;
}

void CreateObjectMoveUndo(ProjektInfo* p, int32_t textId, PlayListEntry* object, int32_t command)
{
    const uint32_t now = g_moveClock();
    const bool join = object && command && object == g_undoJoin.object && command == g_undoJoin.command &&
                      now - g_undoJoin.time < 20000;
    CreateUndoProjekt(p, textId, 0, join ? 5 : -5, nullptr);
    g_undoJoin = {object, command, now};
}

int64_t ExecuteObjectMoveCommand(ProjektInfo* p, int32_t command, int64_t stepSelector, PlayListEntry* object)
{
    const MoveCommand* info = MvFind(command);
    if (!p || !info)
        return 1;
    ResetTrackChangeMarks(p);
    if (!object)
        PrepareMoveSelection(p);
    SnapshotObjectPositions(p);

    int64_t step = 0;
    if (info->direct)
        step = stepSelector;
    else if (stepSelector == 1)
        step = GetMoveStepWidth(1);
    else if (stepSelector != 0)
        step = stepSelector;
    else if (info->usesStep)
    {
        const char* macro = halmora::seams::Commands().macroParameter();
        const int64_t parsed = macro ? ParseMoveStepText(p, macro) : 0;
        step = parsed >= 1 ? parsed : GetCurrentMoveStep();
    }
    if (!info->direct)
        step *= info->sign;

    ResetMoveAspects();
    MoveAspects& a = GetMoveAspects();
    const bool linked = IsLinkedMultitrack(p);
    a.object = (info->aspects & AspObject) ? 1 : 0;
    a.start = (info->aspects & AspStart) ? 1 : 0;
    a.end = (info->aspects & AspEnd) ? 1 : 0;
    a.fadeIn = (info->aspects & AspFadeIn) ? 1 : 0;
    a.fadeOut = (info->aspects & AspFadeOut) ? 1 : 0;
    a.volume = (info->aspects & AspVolume) ? 1 : 0;
    a.content = (info->aspects & AspContent) ? 1 : 0;
    double factor = 1.0;
    if (info->factorUp > 0)
        factor = stepSelector == 0 ? kVolumeUpStep1 : kVolumeUpStep2;
    else if (info->factorUp < 0)
        factor = stepSelector == 0 ? kVolumeDownStep1 : kVolumeDownStep2;
    if (linked)
    {
        if (command == 33390 || command == 33391)
            a.object = 32;
        else if (command == 33411 || command == 33412)
            a.object = 0x1020;
        if (command == 33392 || command == 33393)
            a.start = 32;
        if (command == 33384 || command == 33385)
            a.end = 32;
        if (command == 33427 || command == 33428)
        {
            a.content = 0;
            a.pull = 1;
        }
    }

    PlayListEntry* ref = object ? object : GetFirstSelectedObject(p);
    if (!ref)
        return 0;
    if (a.object && step != 0 && stepSelector == 0 && halmora::seams::App().isStepToolbarMusical() && p->pi_Tempo > 1.0 &&
        p->pi_SampleRate >= 2)
        step = MvMusicalStep(p, ref, step);
    if (linked)
    {
        if (!MvPrepareLinked(p, ref))
            return 1;
        if (a.end == 32 || a.object == 0x1020 || a.pull)
        {
            SampleInfo* track = MvTrackOf(p, ref);
            MarkRightSideObject(track, a.pull ? ref : NextObject(ref));
        }
    }
    if (a.object || a.pull)
        ApplyRippleMode(p, ref, 0);

    int64_t applied = 0;
    const bool trackCommand = (info->aspects & (AspTrackUp | AspTrackDown)) != 0;
    if (trackCommand)
        applied = MoveObjectsByTracks(p, ref, (info->aspects & AspTrackUp) ? -1 : 1);
    else
        applied = ApplyObjectMove(p, step, factor, command, false, false);

    if (a.object || a.pull)
    {
        if (applied != 0)
            halmora::seams::Tracks().shiftCurvesWithObjects(p, -applied);
        MvShiftMarkersAndFinish(p, ref, applied);
        UpdateTempoMap(p, 288, nullptr);
    }
    if (a.object || a.start || a.end)
        halmora::seams::Video().repositionVideo(p, ref->ple_StartZeit, ref->ple_EndZeit);
    if (applied != 0 || a.volume || trackCommand)
    {
        RippleAfterMove(p, false);
        const int64_t contentEnd = linked ? halmora::edit::GetContentEnd(p, 0) : -1;
        if (linked && contentEnd > 0 && contentEnd != p->pi_Length)
        {
            halmora::edit::SetProjectLength(p, contentEnd);
            halmora::model::PostChange(halmora::model::Change::OfView(p, halmora::model::kViewArrangement));
        }
        else
            RedrawObject(p, false, 0);
        ++p->pi_Changes;
        CreateObjectMoveUndo(p, MvUndoText(a), ref, command);
        NotifyPlayListEntryChanged(p, nullptr, NotifyType::Objects);
    }
    return applied;
}

int64_t ApplyObjectMoveAspects(ProjektInfo* p, int32_t code, int64_t delta, DWORD options, double ratio)
{
    if (!p || code < 33 || code > 40)
        return 1;
    if (!(options & 0x1))
    {
        ResetTrackChangeMarks(p);
        SnapshotObjectPositions(p);
    }
    ResetMoveAspects();
    MoveAspects& a = GetMoveAspects();
    bool anchorHeld = false;
    switch (code)
    {
    case 33: a.object = 1; break;
    case 34: a.start = 1; break;
    case 35: a.end = 1; break;
    case 36: a.fadeIn = 1; anchorHeld = true; break;
    case 37: a.fadeOut = 1; anchorHeld = true; break;
    case 38: a.fadeInAnchor = 1; break;
    case 39: a.fadeOutAnchor = 1; break;
    default: a.pull = 1; break;
    }
    if (options & 0x1)
        return LimitObjectMoveDelta(p, delta, code, anchorHeld);
    PlayListEntry* ref = GetFirstSelectedObject(p);
    if (a.object || a.pull)
        ApplyRippleMode(p, ref, 0);
    const int64_t result = ApplyObjectMove(p, delta, ratio, code, anchorHeld, (options & 0x2) != 0);
    if (a.object || a.pull)
    {
        const int64_t m = a.pull ? -delta : delta;
        if (m != 0)
            halmora::seams::Tracks().shiftCurvesWithObjects(p, -m);
        MvShiftMarkersAndFinish(p, ref, m);
    }
    if (result != 0)
        ++p->pi_Changes;
    return result;
}

int64_t MoveCrossfadeEdges(ProjektInfo* p, int64_t delta, bool bothSides)
{
    if (!p || delta == 0)
        return 0;
    const bool negative = delta < 0;
    const int32_t outCommand = negative ? 33389 : 33388;
    const int32_t inCommand = negative ? 33387 : 33386;
    if (!negative)
        ForEachTrack(p, [](SampleInfo* t, int32_t) {
            ForEachObject(t, [](PlayListEntry* o) {
                if (MvRight(o))
                    o->ple_Flags |= PLE_F_CROSSFADE;
            });
        });
    ResetMoveAspects();
    MoveAspects& a = GetMoveAspects();
    if (bothSides)
    {
        a.fadeOut = 1;
        delta = -LimitObjectMoveDelta(p, -delta, outCommand, true);
        a.fadeOut = 0;
    }
    a.fadeIn = 1;
    delta = LimitObjectMoveDelta(p, delta, inCommand, true);
    a.fadeIn = 0;
    if (!GetFirstSelectedObject(p))
        return delta;
    if (bothSides)
    {
        a.fadeOut = 1;
        ApplyObjectMove(p, -delta, 1.0, outCommand, true, false);
        a.fadeOut = 0;
    }
    a.fadeIn = 1;
    return ApplyObjectMove(p, delta, 1.0, inCommand, true, false);
}

int64_t MoveCrossfadePoint(ProjektInfo* p, int64_t delta)
{
    if (!p || !GetFirstSelectedObject(p))
        return 0;
    ResetMoveAspects();
    GetMoveAspects().start = 1;
    GetMoveAspects().end = 1;
    return ApplyObjectMove(p, delta, 1.0, delta < 0 ? 33415 : 33416, false, false);
}
