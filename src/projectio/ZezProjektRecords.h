// Creating and releasing the in-memory records that the project file reader fills: a
// multitrack project with its marker and range lists. The data model does not yet offer its
// own creation calls for these; until it does, the reader and the tests use these, and a
// project made here is released with FreeZezProjekt.
//
// Threads: main thread.
#pragma once

#include "model/MarkerListEntry.h"
#include "model/PlayListEntry.h"
#include "model/ProjektInfo.h"
#include "model/SampleInfo.h"

// A zero-filled project of kind 2 with empty lists (no tracks).
ProjektInfo* NewZezProjekt(int64_t length, LONG sampleRate);
// Releases the project, its tracks and their objects, its markers and ranges (with their
// names, CD extensions and paths) and what the project file reader kept for it.
void FreeZezProjekt(ProjektInfo* projekt);

// A marker (MLE_KIND_MARKER) appended to marker list 0 or 1.
MarkerListEntry* AddZezMarker(ProjektInfo* projekt, int list, int64_t position, const char* name);
// A range entry (MLE_KIND_RANGE) appended to the project's range list.
MarkerListEntry* AddZezRange(ProjektInfo* projekt, int64_t start, int64_t end, const char* name);
// Sets the name; names of INLINE_NAME_SIZE or more bytes get a LONG_NAME_SIZE buffer and are
// cut to 255 bytes on a character boundary.
void SetZezMarkerName(MarkerListEntry* marker, const char* name);
// Attaches (when missing) and returns the marker's ZEZ_CD_EXTENSION_SIZE-byte CD extension.
BYTE* ZezMarkerCdExtension(MarkerListEntry* marker);
// Attaches (when missing) and returns the PROJEKT_PATH_SIZE-byte file path of a range.
char* ZezRangePath(MarkerListEntry* range);

// A track appended to the project's track list (si_Index and si_Number follow its place).
SampleInfo* AddZezTrack(ProjektInfo* projekt, const char* name);
// Makes track the project's master track (written as "trcm"), or none with null.
void SetZezMasterTrack(ProjektInfo* projekt, SampleInfo* track);
SampleInfo* GetZezMasterTrack(ProjektInfo* projekt);
// An object appended to the track's object list.
PlayListEntry* AddZezObject(SampleInfo* track, int64_t start, int64_t end, int64_t sourceStart, const char* name);
void SetZezObjectName(PlayListEntry* object, const char* name);
void SetZezTrackName(SampleInfo* track, const char* name);
