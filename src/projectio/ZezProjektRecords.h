// The records the project file reader fills, made by the data model: projects through
// CreateProjekt, tracks through CreateSample, objects from the object pool, markers and
// ranges from the marker pool. A project made here is an ordinary model project:
// DeleteProjekt frees it with everything the reader attached, once InstallProjectFileServices
// (projectio/ProjectFileServicesInstall.h) has put projectio's releases into the model's seams.
//
// Threads: main thread.
#pragma once

#include "model/records/MarkerListEntry.h"
#include "model/records/PlayListEntry.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"

// A listed project of kind 2 (ZEZ) without tracks and without a master track of the model's
// making (the file names its own), or an unlisted kind-1 project for a wave project file.
// Null when the model cannot make it.
ProjektInfo* NewZezProjekt(int64_t length, LONG sampleRate, LONG kind = PI_KIND_ZEZ);
// A listed project of kind 2 with `tracks` tracks and a master track made by the model (at the
// 1-based position masterTrack among them, or after them when it is 0 or less), named after
// the file at path. Null when the model cannot make it.
ProjektInfo* NewZezProjektWithTracks(int64_t length, LONG sampleRate, LONG tracks, LONG masterTrack, const char* path);
// An embedded MIDI sequence record (kind 2, no tracks, listed nowhere); its owner frees it
// with FreeZezSequenceRecord (the project's owned records do that for pi_MidiList).
ProjektInfo* NewZezSequenceRecord(int64_t length, LONG sampleRate);
void FreeZezSequenceRecord(ProjektInfo* sequence);

// What the reader attached to a project besides tracks and markers: named ranges, info texts,
// broadcast-wave image and embedded MIDI sequences. Part of the project's owned records.
void FreeZezOwnedRecords(ProjektInfo* projekt);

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
// Makes track the project's master track (written as "trcm"), or none with null: the master
// mark of the kept channel fields (ZezChannels.h), which the routing code hands back from the
// mixer channels before every save.
void SetZezMasterTrack(ProjektInfo* projekt, SampleInfo* track);
SampleInfo* GetZezMasterTrack(ProjektInfo* projekt);
// Whether the track's channel is the master channel: its kept fields say so, or without them
// its channel record is the project's master channel.
bool IsZezMasterTrack(const ProjektInfo* projekt, const SampleInfo* track);
// An object appended to the track's object list.
PlayListEntry* AddZezObject(SampleInfo* track, int64_t start, int64_t end, int64_t sourceStart, const char* name);
void SetZezObjectName(PlayListEntry* object, const char* name);
// The object plays from a track of a wave project: its source track and project, and the
// track's use count that the object holds until it is freed.
void SetZezObjectSource(PlayListEntry* object, SampleInfo* sourceTrack);
void SetZezTrackName(SampleInfo* track, const char* name);
