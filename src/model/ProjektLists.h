// Membership tests over the lists of all projects in the program-wide store.
//
// Threads: any thread; they take list-access lock 0 while they walk.
#pragma once

struct SampleInfo;

// The pointer is a track of a project in sb_Projekts (a wave project).
bool IsWaveProjektTrack(const SampleInfo* track);

// The pointer is a track of an open project: a wave project, a virtual project or a wave
// project a virtual project owns.
bool IsOpenProjektTrack(const SampleInfo* track);
