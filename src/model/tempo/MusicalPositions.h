// Musical positions of objects: each object's extension keeps its start, end and source origin
// in quarter notes, so that objects can go back to their musical place after the tempo map
// changed. Store with UpdateObjectBeatPositions before a change, move with AdjustObjectsToTempo
// after it.
//
// Threads: main thread; objects are unlinked and relinked under list-access lock 0.
#pragma once

#include "platform/base/WinTypes.h"

#include <cstdint>

struct ProjektInfo;
struct SampleInfo;
struct PlayListEntry;
struct ObjectExtension;

// UpdateObjectBeatPositions flags.
constexpr DWORD OBP_PENDING_MIDI_LENGTH = 0x8;
constexpr DWORD OBP_REFRESH_MIDI = 0x10000;
constexpr DWORD OBP_ROUNDED = 0x20000;
constexpr DWORD OBP_INNER = 0x40000;
constexpr DWORD OBP_SECOND_NOTES = 0x80000;

// AdjustObjectsToTempo flags.
constexpr DWORD ADJ_SELECTED_ONLY = 0x1;
constexpr DWORD ADJ_MIDI_ONLY = 0x2;
constexpr DWORD ADJ_LOCKED_TRACKS = 0x4;
constexpr DWORD ADJ_NO_MIDI_COPY = 0x1000;
constexpr DWORD ADJ_CALLER_MOVED = 0x2000;
constexpr DWORD ADJ_MIDI_FOLLOWS = 0x8000;

// The object's extension; created (cleared, word -1, empty list) when create is non-zero.
// Null for a null object, without create when it has none, or when memory runs out.
ObjectExtension* GetObjectExtension(PlayListEntry* object, int32_t create);

// Option bit 20 set, else whether the object (or any object of the project) follows the tempo.
bool HasTempoLockedObjects(ProjektInfo* projekt, PlayListEntry* object);
// Stores musical positions from the sample positions of one object or of the whole project
// (objects, then the ordinary markers of list 0). originOut receives the rounded origin.
void UpdateObjectBeatPositions(ProjektInfo* projekt, PlayListEntry* object, DWORD flags, double* originOut,
                               ProjektInfo* reference);
// Moves following objects to their stored musical positions; shift is in quarter notes.
void AdjustObjectsToTempo(ProjektInfo* projekt, SampleInfo* track, PlayListEntry* object, DWORD flags,
                          double shift);
