// File names that depend on open projects: the overview family of a project, the project of
// a track or of a file name, whether an overview file fits its track, and the next free
// numbered name.
// Main thread (they walk the lists of open projects).
#pragma once

#include "platform/base/WinTypes.h"

#include <cstdint>

struct NewProjekt;
struct ProjektInfo;
struct SampleInfo;

// The first family (".H0"...) for a project whose first track stores single peaks; the
// second family (".H2"...) without a project, without tracks, or with pairs.
void SetOverviewFileExtension(char* path, uint32_t flags, const ProjektInfo* pi);
void SetOverviewFileExtensionByType(char* path, int32_t formatType, const ProjektInfo* pi);
// The open project whose track list holds the track, or null.
ProjektInfo* FindProjektOfTrack(const SampleInfo* track);
// The open wave project (sb_Projekts) with the request's name and folder, or null. The name
// takes the extension its source file stands for (".wav" gives ".HDP", ".mp3", ".ogg", ".aif",
// ".flac" stay, ".mus" gives ".MPG"); "clip.hdp" also finds a project named "clip". Names and
// folders compare ignoring case; a trailing separator of either folder does not count.
ProjektInfo* FindOpenWaveProjekt(const NewProjekt* request);
// 1 when the overview file at the path has the size expected for the track.
int32_t OverviewFileFits(const SampleInfo* track, const char* overviewPath);
// The next free name for a new file of a project (see the data-model documentation): the
// project's title without its trailing number, the extension (".wav" when null), and with
// inFolder the first "%02ld" number whose file does not exist in the folder, else the first
// that no open project uses.
void MakeNumberedFileName(const ProjektInfo* pi, char* name, const char* folder, const char* extension,
                          int32_t inFolder);
