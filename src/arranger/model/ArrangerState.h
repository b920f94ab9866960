// Program-wide state of the arranger's object placement: the move aspects of the current command
// or drag, the counters the drag engines read, the object edit mode and its drag-key override,
// the object lock definitions, the ripple positions, the selected-track span and the mouse mode.
// The values live for the whole program run; the aspects are cleared at the start of every move
// command or drag press and keep their values afterwards.
//
// Threads: main thread only (no lock is taken).
#pragma once

#include "platform/base/WinTypes.h"

#include <cstdint>

struct ProjektInfo;
struct PlayListEntry;

// What a move command or drag changes. 0 = off; most commands set 1, the linked multitrack
// commands 32 or 0x1020 (see ExecuteObjectMoveCommand).
struct MoveAspects
{
    int32_t object = 0;
    int32_t start = 0;
    int32_t end = 0;
    int32_t fadeIn = 0;
    int32_t fadeOut = 0;
    int32_t volume = 0;
    int32_t content = 0;
    int32_t pull = 0;
    int32_t fadeInAnchor = 0;
    int32_t fadeOutAnchor = 0;
};
MoveAspects& GetMoveAspects();
void ResetMoveAspects();

// Counters of the last move: unselected objects driven below 0, and refusals by a lock.
struct MoveCounters
{
    int32_t belowZero = 0;
    int32_t refusals = 0;
};
MoveCounters& GetMoveCounters();

// Object edit mode values.
constexpr DWORD kEditModeNormal = 1;
constexpr DWORD kEditModeLinkOneRight = 2;
constexpr DWORD kEditModeLinkAllRight = 4;
constexpr DWORD kEditModeLockAudio = 16;
constexpr DWORD kEditModeUntilSilence = 32;
constexpr DWORD kEditModeCurvesWithObjects = 64;
constexpr DWORD kEditModeLinkOneLeft = 128;
constexpr DWORD kEditModeLinkAllLeft = 256;
constexpr DWORD kEditModeLinking = 0x1A6;
// The program-wide setting the main-frame mode commands choose (default 1).
DWORD GetObjectEditModeSetting();
// The object edit mode of a project: 4 in a linked multitrack project, else the setting with
// the drag-key override applied.
DWORD GetObjectEditMode(ProjektInfo* projekt);
void SetObjectEditModeSetting(DWORD mode);

// The drag-key override of the edit mode: 0 none, 1 adds 2, 2 adds 4, -1 clears 0x1a6. Every
// change fires the program-wide notification 54.
int32_t GetRippleOverride();
void SetRippleOverride(int32_t value);

// Object lock definitions: they act on locked objects (ple_Flags 0x4) and objects of locked
// tracks (track flag 0x40). The two "allow" switches are inverted: set means not allowed.
constexpr DWORD kLockNoMove = 0x1;
constexpr DWORD kLockNoVolume = 0x2;
constexpr DWORD kLockNoFades = 0x4;
constexpr DWORD kLockNoLength = 0x8;
constexpr DWORD kLockNoVertical = 0x10;
constexpr DWORD kLockNoRipple = 0x20;
constexpr DWORD kLockNoCrossfadeEdit = 0x40;
constexpr DWORD kLockNoFourPointCut = 0x80;
DWORD GetObjectLockDefinitions(); // default: moving and length changes disabled
void SetObjectLockDefinitions(DWORD bits);

// Whether Alt is held (it overrides the moving and length locks).
bool IsAltKeyDown();
// Tests set the Alt state (-1 asks the key state again).
void SetAltKeyOverride(int32_t state);

// Ripple positions (-1 unset): where linking begins, and the link start on the marker track.
struct RipplePositions
{
    int64_t rippleStart = -1;
    int64_t markerRippleStart = -1;
};
RipplePositions& GetRipplePositions();

// First and last track index that hold a selected or group-selected object (-1 none).
struct SelectedTrackSpan
{
    int32_t first = -1;
    int32_t last = -1;
};
SelectedTrackSpan& GetSelectedTrackSpan();

// Mouse mode bits of the project's mouse mode (GetProjektFlags, model/projects/ProjektNames.h).
constexpr DWORD kMouseRanges = 0x1;
constexpr DWORD kMouseObjects = 0x2;
constexpr DWORD kMouseCurves = 0x4;
constexpr DWORD kMouseUniversal = 0x800;
constexpr DWORD kMouseStretch = 0x2000;

// Program-wide flags written by other code: a lasso runs.
bool IsLassoActive();
void SetLassoActive(bool on);

// Project and track bits the placement code reads.
constexpr DWORD kTrackLocked = 0x40;                  // si_TrackFlags
constexpr DWORD kObjectGroupSelected = 0x400000;      // ple_Flags: linked, moves with the selection
constexpr DWORD kObjectSelectedOrLinked = 0x400001;
bool IsCrossfadeEditorProject(const ProjektInfo* projekt);
