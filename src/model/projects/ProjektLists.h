// Membership tests over the lists of all projects in the program-wide store.
//
// Threads: any thread; they take list-access lock 0 while they walk.
#pragma once

#include <cstdint>

struct ProjektInfo;
struct SampleInfo;
struct MarkerListEntry;
struct PlayListEntry;
struct PaneViewState;

// The pointer is a track of a project in sb_Projekts (a wave project).
bool IsWaveProjektTrack(const SampleInfo* track);

// The pointer is a track of an open project: a wave project, a virtual project or a wave
// project a virtual project owns.
bool IsOpenProjektTrack(const SampleInfo* track);

// ---- identity of projects and their parts ---------------------------------------------------
// Code that holds a project pointer across a user action checks here that the project still
// exists before using it. Each returns false for a null pointer. Unlike the two tests above
// these take no lock: they run on the user-interface thread, where the lists change only
// under its control. Every walk stops after the list's count of entries.

// In sb_Projekts, or a child project of a virtual project in sb_PLProjekts.
bool IsProjekt(const ProjektInfo* projekt);
// In sb_PLProjekts.
bool IsPLProjekt(const ProjektInfo* projekt);
bool IsProjektOrPLProjekt(const ProjektInfo* projekt);
// In sb_Projekts itself (children not counted).
bool IsListedWaveProjekt(const ProjektInfo* projekt);
// In the virtual project's list of child projects.
bool IsChildProjekt(const ProjektInfo* zez, const ProjektInfo* projekt);
bool IsProjektTrack(const ProjektInfo* projekt, const SampleInfo* track);
// The per-pane view state of one of the project's tracks, for a pane below pi_Displays.
bool IsProjektPaneView(const ProjektInfo* projekt, const PaneViewState* view);
// An entry of marker list 0.
bool IsProjektMarker(const ProjektInfo* projekt, const MarkerListEntry* marker);
// An entry of the project's block list (its stored ranges).
bool IsProjektBlock(const ProjektInfo* projekt, const void* entry);
// An object of `track` (which must be a track of the virtual project), or of any of its
// tracks when track is null; always false for a wave project.
bool IsProjektObject(const ProjektInfo* zez, const PlayListEntry* object, const SampleInfo* track);
// Inside the program's array of 128 audio-out units.
bool IsAudioOutUnit(const void* pointer);
// Between the start of the first and the start of the last of the 256 record units.
bool IsRecordUnit(const void* pointer);
// A wave view: the read-only attribute of the file it shows; otherwise project flag bit 4.
bool IsProjektWriteProtected(const ProjektInfo* projekt);

constexpr int32_t kAudioOutUnitCount = 128;
constexpr int32_t kRecordUnitCount = 256;
