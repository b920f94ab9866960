// Object editing of virtual projects: the object-operation engine (one opcode applied to every
// object of a track or project), duplicating, group numbers and extents, deleting, splitting,
// trimming and healing objects, selection and state commands, and the automatic edit fades.
// Every placement change goes through the primitives of the arranger's object model (arranger/model).
//
// Threads: the user-interface thread. Each single list change takes the list-access lock;
// flag words that playback reads without a lock are written with relaxed atomic operations.
// A deleted object that playback still holds is unlinked at once and freed later, when its
// use lock is free (FreeDeferredObjects).
#pragma once

#include "model/tracks/ObjectEntries.h"
#include "model/tracks/ObjectGroupNumbers.h"
#include "platform/base/WinTypes.h"

#include <atomic>
#include <cstdint>

struct ProjektInfo;
struct SampleInfo;
struct PlayListEntry;

namespace halmora::edit
{
// ---- opcodes of the engine --------------------------------------------------------------------
constexpr int32_t kOpDeleteSelected = 0x10001;
constexpr int32_t kOpSelectInRange = 0x10002;
constexpr int32_t kOpDeselectInRange = 0x10003;
constexpr int32_t kOpToggleSelection = 0x10004;
constexpr int32_t kOpLock = 0x10005;
constexpr int32_t kOpUnlock = 0x10006;
constexpr int32_t kOpSplit = 0x10007;
constexpr int32_t kOpSetHotspot = 0x10008;
constexpr int32_t kOpDeleteUnselected = 0x10009;
constexpr int32_t kOpDuplicate = 0x1000A;
constexpr int32_t kOpGroup = 0x1000B;
constexpr int32_t kOpUngroup = 0x1000C;
constexpr int32_t kOpSelectGroup = 0x1000D;
constexpr int32_t kOpBackgroundColour = 0x1000E;
constexpr int32_t kOpName = 0x1000F;
constexpr int32_t kOpForegroundColour = 0x10012;
constexpr int32_t kOpMarkGroupUnselected = 0x10016;
constexpr int32_t kOpMarkChain = 0x10017;
constexpr int32_t kOpSplitAlternate = 0x10018;
constexpr int32_t kOpMarkGroup = 0x10019;
constexpr int32_t kOpDeleteSelectedMeasured = 0x1001B;
constexpr int32_t kOpMoveGroup = 0x1001C;
constexpr int32_t kOpClearMarks = 0x1001E;
constexpr int32_t kOpShiftFrom = 0x1001F;
constexpr int32_t kOpShiftMarked = 0x10021;
constexpr int32_t kOpUpdateBeats = 0x10023;
constexpr int32_t kOpFitToTempo = 0x10024;
constexpr int32_t kOpDeselectGroup = 0x10025;
constexpr int32_t kOpSplitMarkLeft = 0x10026;
constexpr int32_t kOpColourBackground = 0x10027;
constexpr int32_t kOpSplitKeepLeft = 0x10028;
constexpr int32_t kOpColourForeground = 0x10029;
constexpr int32_t kOpColourBackgroundOnly = 0x1002A;

// ---- object flag bits used here ----------------------------------------------------------------
constexpr DWORD kObjSelected = 0x1;
constexpr DWORD kObjSelected2 = 0x2;
constexpr DWORD kObjLocked = 0x4;
constexpr DWORD kObjNew = 0x10;
constexpr DWORD kObjMutedA = 0x80;
constexpr DWORD kObjFadeInSet = 0x100;
constexpr DWORD kObjMutedB = 0x200000;
constexpr DWORD kObjMarked = 0x400000;
constexpr DWORD kObj3SplitHere = 0x4;
constexpr DWORD kObj3Copied = 0x10;
constexpr DWORD kObj3FreeForRange = 0x1000;
constexpr DWORD kObj3BeatsPending = 0x2000;

// Flag words that playback reads without a lock change through these (relaxed atomics). Only the
// main thread writes them, so a relaxed load and store suffice (no locked read-modify-write), and
// a word that already has the wanted bits is not written at all.
inline void SetObjectFlags(DWORD& word, DWORD bits)
{
    std::atomic_ref<DWORD> ref(word);
    const DWORD old = ref.load(std::memory_order_relaxed);
    if ((old & bits) != bits)
        ref.store(old | bits, std::memory_order_relaxed);
}
inline void ClearObjectFlags(DWORD& word, DWORD bits)
{
    std::atomic_ref<DWORD> ref(word);
    const DWORD old = ref.load(std::memory_order_relaxed);
    if (old & bits)
        ref.store(old & ~bits, std::memory_order_relaxed);
}

// ---- options ----------------------------------------------------------------------------------
struct ObjectEditOptions
{
    bool protectLocked = false;     // [Factors] Flags bit 0x20: locked objects are not deleted
    bool protectMoveLocked = false; // move-lock option: locked objects end a chain
    bool autoTitleColours = false;  // title colours follow the body colour
};
ObjectEditOptions& GetObjectEditOptions();
// Reads the options from the program profile (start-up).
void LoadObjectEditOptions();

// The program-wide selection-changed latch the arranger reads to skip redraws.
void ClearSelectionLatch();
void SetSelectionLatch();
bool SelectionLatch();

// ---- the engine -------------------------------------------------------------------------------
// a and b by opcode (positions, groups, colours; for kOpName a is the address of the text).
// The count is 64-bit: the measured run of kOpDeleteSelectedMeasured is a position difference.
int64_t ApplyObjectOperationToTrack(ProjektInfo* projekt, SampleInfo* track, int64_t a, int64_t b, int32_t opcode);
int64_t ApplyObjectOperationToAllTracks(ProjektInfo* projekt, int64_t a, int64_t b, int32_t opcode);
// Nothing for a null project.
void ApplyObjectOperationToProject(ProjektInfo* projekt, int64_t value, int32_t opcode);
// The copy moved by offset (64-bit), or null.
PlayListEntry* DuplicateObject(ProjektInfo* projekt, SampleInfo* track, PlayListEntry* object, int64_t offset);
int32_t GroupSelectedObjects(ProjektInfo* projekt);
int32_t SwitchObjectSelection(ProjektInfo* projekt);
// The colour chooser's answer (cancel: -1); 1 done, 0 cancelled.
int32_t SetObjectForegroundColour(ProjektInfo* projekt, int64_t colour);
int32_t SetObjectBackgroundColour(ProjektInfo* projekt, int64_t colour);
void ClearNewMarks(ProjektInfo* projekt);
void ClearThirdFlagBits(ProjektInfo* projekt, DWORD mask);
// An object is protected against deletion (option on, object or track locked).
bool IsObjectProtected(const PlayListEntry* object, const SampleInfo* track);

// ---- duplicating, group numbers and extents ---------------------------------------------------
void DuplicateObjects(ProjektInfo* projekt, int32_t behind, int32_t recordUndo);
int32_t GetSelectedObjectsExtent(SampleInfo* track, int64_t* start, int64_t* end, PlayListEntry* object);
// Group numbers and free track ranges are the model's (model/tracks/ObjectGroupNumbers.h).
using model::FindFreeGroupNumber;
using model::FindNextFreeGroupNumber;
using model::HighestGroupNumber;
using model::IsGroupNumberUsed;
using model::IsGroupNumberUsedElsewhere;
// Objects marked new (bit 4) of a group get a fresh number; with a position (>= 0) the unmarked
// members of the group from there on join them, without one those members are deselected. The
// new marks are cleared at the end.
void RegroupNewObjects(ProjektInfo* projekt, int64_t position);
// Clip groups another open project uses get the next free numbers.
void RenumberClipGroups(ProjektInfo* clip);
void ReplaceGroupNumber(ProjektInfo* projekt, int32_t oldNumber, int32_t newNumber);
int64_t GetContentEnd(ProjektInfo* projekt, DWORD flags);
int64_t GetEarliestObjectStart(ProjektInfo* projekt, int32_t halfMask);
int64_t GetEarliestSelectedStart(ProjektInfo* projekt);
SampleInfo* FirstTrackOrNull(ProjektInfo* projekt);
using model::IsTrackFreeForRange;
using model::TrackRefusesObjects;
int32_t FindTrackForRange(ProjektInfo* projekt, int64_t start, int64_t end, SampleInfo** track);

// ---- deleting, splitting, trimming, healing ---------------------------------------------------
void DeleteSelectedObjects(ProjektInfo* projekt, int32_t opcode);
int32_t DeleteObject(ProjektInfo* projekt, SampleInfo* track, PlayListEntry* object);
// True when the use lock was taken (the caller then owns it); false while playback holds it.
bool WaitForObjectUnused(PlayListEntry* object);
// Frees the deleted objects whose use lock has become free; the number still waiting.
int32_t FreeDeferredObjects();
int32_t DeferredObjectCount();
// Split flags.
constexpr DWORD kSplitNoRight = 0x1;
constexpr DWORD kSplitNoLeft = 0x2;
constexpr DWORD kSplitAlternateFade = 0x4;
constexpr DWORD kSplitMarkRight = 0x8;
constexpr DWORD kSplitMidiSoft = 0x10;
PlayListEntry* SplitObjectAtPosition(ProjektInfo* projekt, SampleInfo* track, PlayListEntry* object, int64_t position,
                                     int32_t automaticFades, DWORD flags);
void SplitTrackObjectsAt(ProjektInfo* projekt, SampleInfo* track, int64_t position, DWORD flags);
int32_t SplitSelectedObjectsAt(ProjektInfo* projekt, int64_t position);
void SplitSelectedObjectsAtCursor(ProjektInfo* projekt, int64_t left, int64_t right, int32_t recordUndo,
                                  int32_t alternateFade);
int32_t SetObjectsToRange(ProjektInfo* projekt);
// The delete code of "Delete Objects": the gap closes when ripple deletion is enabled and the
// arranger's edit mode is a ripple mode.
int32_t DeleteCodeForEditMode(ProjektInfo* projekt);
// Deletes the part of every selected object after (42747) or before (42746) the cursor (the play
// position while the project plays); without a range the object under the cursor on the current
// track is selected first. False for another id or a project without objects.
constexpr int32_t kCmdDeleteBeforeCursor = 42746;
constexpr int32_t kCmdDeleteAfterCursor = 42747;
bool DeleteSelectedObjectsAroundCursor(ProjektInfo* projekt, int32_t command);
// Selects the object under position on the current track unless a selected object lies there
// already (the split and delete commands without a range).
void SelectObjectUnderCursor(ProjektInfo* projekt, int64_t position);
int32_t UnsplitObjects(ProjektInfo* projekt, int32_t testOnly);

// ---- selection and object state ---------------------------------------------------------------
void SelectObjectsInRange(ProjektInfo* projekt, int32_t mode, bool currentTrackOnly, bool extend);
void DeselectObjectsInRange(ProjektInfo* projekt, int64_t from, int64_t to, bool notify);
void SelectObject(ProjektInfo* projekt, PlayListEntry* object, bool select, bool withGroup);
// The selection a range process works on: with a range the objects of tracks first..last that
// reach into it past their fades, with a point the objects under it.
void SelectObjectsForProcessing(ProjektInfo* projekt, int64_t from, int64_t to, int32_t firstTrack, int32_t lastTrack,
                                bool redraw);
// Takes an object out of its group for a while (restore puts it back).
void ExcludeObjectFromGroup(ProjektInfo* projekt, PlayListEntry* object, bool restore, bool recordUndo);
// Deselects every object and puts the objects taken out of their groups back (an undo step made
// while grouping was suspended).
void RestoreObjectGroups(ProjektInfo* projekt);
void LockSelectedObjects(ProjektInfo* projekt);
void UnlockSelectedObjects(ProjektInfo* projekt);
void UngroupSelectedObjects(ProjektInfo* projekt, bool allLevels);
// 0 none of the selected objects muted, 1 all, 2 mixed; mode 0 unmute, 1 mute, 2 query.
int32_t MuteSelectedObjects(ProjektInfo* projekt, int32_t mode);
void SetHotspot(ProjektInfo* projekt, bool clear);
PlayListEntry* FindObjectById(SampleInfo* track, const PlayListEntry* object, PlayListEntry* cached);
// The object's start and end, narrowed to the part that plays the marked range of its source
// wave project; 1 when start >= 0 and start < end.
int32_t GetObjectSourceRangePart(const PlayListEntry* object, int64_t* start, int64_t* end);
// Source positions per object position (the effect chain's speed; 1 when none).
double ObjectSpeedFactor(PlayListEntry* object);
// Object-by-object playback: the play range becomes the next object (a crossfaded chain as one)
// on the first usable track; its start, or position when there is none. useRangeEnd: go on from
// the end of the current range.
int64_t NextObjectPlayRange(ProjektInfo* projekt, int64_t position, bool useRangeEnd);
// The play range becomes the next disc track after position; its start, or position when none.
int64_t NextDiscTrackPlayRange(ProjektInfo* projekt, int64_t position);

// ---- undo snapshots ---------------------------------------------------------------------------
// 0 when the two objects are equal in every saved value.
int32_t ObjectsDiffer(const PlayListEntry* object, const PlayListEntry* other);
PlayListEntry* AddReferenceEntry(ProjektInfo* snapshot, SampleInfo* snapshotTrack, PlayListEntry* shared,
                                 PlayListEntry* after);
int32_t CopyTrackObjectsForSnapshot(ProjektInfo* snapshot, SampleInfo* liveTrack, SampleInfo* snapshotTrack,
                                    SampleInfo* previousSnapshotTrack, int64_t left, int64_t right, DWORD copyFlags,
                                    ProjektInfo* sourceProjekt);
// Replaces the track's objects by those of the step's track: an object still equal to its
// step entry stays as it is, the others become copies of the entries.
void RestoreTrackObjectsFromSnapshot(ProjektInfo* projekt, SampleInfo* stepTrack, SampleInfo* track, int64_t start,
                                     int64_t end, DWORD selector);
// The object an entry stands for (model/tracks/ObjectEntries.h).
using model::ResolveEntry;

// ---- the clip ---------------------------------------------------------------------------------
// countUse: the copy plays its source in a live project (an undo step's copy does not count).
PlayListEntry* CopyObjectIntoTrack(ProjektInfo* projekt, SampleInfo* track, PlayListEntry* source,
                                   PlayListEntry* after, int64_t left, int64_t right, DWORD copyFlags,
                                   ProjektInfo* sourceProjekt, bool countUse = true);
int32_t CopyObjectsInRangeToTrack(ProjektInfo* projekt, SampleInfo* sourceTrack, SampleInfo* track, int64_t left,
                                  int64_t right, DWORD copyFlags, ProjektInfo* sourceProjekt, bool countUse = true);
void MoveObjectsInRangeToTrack(ProjektInfo* projekt, SampleInfo* sourceTrack, SampleInfo* clipTrack, int64_t left,
                               int64_t right, int32_t flags);
int32_t CopyRangeToClip(ProjektInfo* projekt, int32_t flags, PlayListEntry* object);
int32_t CutToClip(ProjektInfo* projekt, int32_t flags, PlayListEntry* object);
// The virtual clip of clipKind, made fresh (the old one closes first); null on failure.
ProjektInfo* CreateVirtualClip(ProjektInfo* source, int64_t length, int32_t trackCount, int32_t clipKind);
// Moves an object that moved to its place in start order on its track.
void RepositionObjectInTrack(SampleInfo* track, PlayListEntry* object);
// Pastes the virtual clip (null: the clip of the project's kind) at position (-1: the range
// start) from the range track on. Flags: 2 undo step, repaint and notify; 0x10 force the ripple
// move; 0x20 ripple when the arranger's ripple mode is on; 0x800000 with setting value 2.
void PasteObjectsFromClip(ProjektInfo* projekt, ProjektInfo* clip, int64_t position, bool warnMissingTracks,
                          DWORD flags, const char* name);

// ---- automatic edit fades ---------------------------------------------------------------------
struct FadePresetRow
{
    int32_t fadeInMs = 0;
    int32_t fadeOutMs = 0;
    int32_t crossfadeOffsetMs = 0;
    SHORT fadeInType = 0;
    SHORT fadeOutType = 0;
    DWORD fadeInFlags = 0;
    DWORD fadeOutFlags = 0;
    DWORD crossfadeFlags = 0;
    float fadeInValue = 0.0f;
    float fadeOutValue = 0.0f;
};
constexpr int32_t kFadePresetRows = 7;
// The table the crossfade preferences fill at start-up (rows 0 to 6).
FadePresetRow* FadePresetTable();
void ApplyEditFades(ProjektInfo* projekt, int64_t position, int32_t mode);
void ApplyEditFadesOnTrack(ProjektInfo* projekt, SampleInfo* track, int64_t position, int32_t mode);
void FadeOutObject(ProjektInfo* projekt, PlayListEntry* object, int64_t length, int32_t preset);
void FadeInObject(ProjektInfo* projekt, PlayListEntry* object, int64_t length, int32_t preset);
int32_t IsOverlapPreset(int32_t preset);
} // namespace halmora::edit
