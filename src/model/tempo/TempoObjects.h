// Objects that follow the project tempo: their stretch factor makes the source material play
// at the project tempo, and under a tempo map a stretch curve (kind 23) changes it along the
// object. Also the whole-project passes that count, adopt and shift such objects.
//
// Threads: main thread.
#pragma once

#include "platform/base/WinTypes.h"

#include <cstdint>

struct ProjektInfo;
struct PlayListEntry;

constexpr int32_t kStretchCurveId = 23;
// Program feature 106: objects follow the tempo; settings entry 290 (3: tempo automation adapts nothing).
constexpr int32_t kFeatureTempoFollowing = 106;
constexpr int32_t kSettingDisableTempoAutomationAdaptions = 290;

// ApplyObjectCurveChange flags.
constexpr DWORD OCC_KEEP_FACTOR = 0x1;   // with a given object: keep a non-following factor
constexpr DWORD OCC_BEATS = 0x2;
constexpr DWORD OCC_QUIET = 0x4;
constexpr DWORD OCC_MARKED = 0x8;
constexpr DWORD OCC_USE_END = 0x10;
constexpr DWORD OCC_MUSICAL_END = 0x20;
constexpr DWORD OCC_WAIT_CURSOR = 0x40;

struct StretchCounters
{
    int32_t modes;      // objects whose stretch mode has any of 0x181
    int32_t processing; // of those, marked by the processing dialogs
    int32_t sum;
};

bool ObjectCanStretch(const PlayListEntry* object);
bool IsTempoLockedObject(const PlayListEntry* object);
bool IsTempoFollowingObject(ProjektInfo* projekt, PlayListEntry* object, bool force);
// Stores the tempo when it differs by more than 0.000001 (returns whether it changed) and sets
// or clears the tempo-known bit.
bool SetObjectSourceTempo(PlayListEntry* object, float tempo, bool known);
void ApplyObjectCurveChange(ProjektInfo* projekt, PlayListEntry* object, DWORD flags);
// Start and end move by delta; with options' low byte, a tempo-following object's curve points
// are rewritten for the new position (when a project is given).
void ShiftObject(PlayListEntry* object, int64_t delta, DWORD options, ProjektInfo* projekt);
bool IsObjectStretched(PlayListEntry* object, StretchCounters* counters);
int32_t CountStretchedObjects(ProjektInfo* projekt, StretchCounters* counters);
int32_t AdoptProjectTempo(ProjektInfo* projekt);
int32_t StretchObjectsToTempoRatio(ProjektInfo* projekt, double newTempo, double oldTempo, bool updateBeats);
int64_t GetObjectEndCorrection(ProjektInfo* projekt, PlayListEntry* object, int64_t position, bool useEnd,
                               bool musicalEnd);
// Time a linearly accelerating motion from rate a to rate b over length d needs for distance c.
double SolveRampTime(double a, double b, double c, double d);
double RatioToSigned(double ratio);
double StretchRatioToCurveValue(double ratio);
