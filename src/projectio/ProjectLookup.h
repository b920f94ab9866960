// Finding the hidden helper projects and asking which virtual projects use a wave project: the
// clipboard projects ("Clip" for wave projects; the virtual clips are made by the object code),
// the objects that play a wave project, and closing a temporary project with the files the
// program made for it. Threads: the user-interface thread; the project lists are walked without
// the list lock.
#pragma once

#include "model/projects/ClipProjects.h"

#include <cstdint>

struct ProjektInfo;

// A fresh wave clip for a wave project: the old clip closes first ("Old clip can't be closed!"
// when it stays open); the new one lives in the temporary-files folder with the source's first
// channel format, rate and bit resolution, hidden, one pane. Null on failure.
ProjektInfo* CreateClipProjekt(ProjektInfo* source, int64_t length, int32_t trackCount, int32_t clipKind);
// An object of the virtual project plays a track of the wave project.
bool IsSampleUsedInProjekt(ProjektInfo* zez, ProjektInfo* wave);
bool IsProjektUsedInAnyZez(ProjektInfo* wave);
// Every virtual project that uses the wave project is redrawn (and counts a change with countChange).
void RefreshZezsUsingSample(ProjektInfo* wave, int32_t countChange);
// Deletes a sample or project file with its companions: for a hidden wave project (".HDP" and the
// other hidden extensions) its channel files, their split parts and overview files, then the file;
// for any other file its hidden project file, overview files and split parts. Channel-file names a
// hidden project stores are taken by their name alone inside its own folder. A file an open project
// uses is never deleted. recycle moves the files to the desktop trash; channelFiles also deletes the
// companions of "_ch001" to "_ch009". 1, or 0 when the file is missing or a required deletion failed.
int32_t DeleteSampleFileWithCompanions(const char* path, int32_t recycle, int32_t channelFiles);
