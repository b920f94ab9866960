// Finding the hidden helper projects: the clipboard projects ("Clip" for wave projects; the
// virtual clips are made by the object code), and deleting a file with the files the program
// made for it. Which virtual projects use a wave project is the model's
// (model/projects/ProjektUsers.h). Threads: the user-interface thread; the project lists are walked without
// the list lock.
#pragma once

#include "model/projects/ClipProjects.h"
#include "model/projects/ProjektUsers.h"

#include <cstdint>

struct ProjektInfo;

// A fresh wave clip for a wave project: the old clip closes first ("Old clip can't be closed!"
// when it stays open); the new one lives in the temporary-files folder with the source's first
// channel format, rate and bit resolution, hidden, one pane. Null on failure.
ProjektInfo* CreateClipProjekt(ProjektInfo* source, int64_t length, int32_t trackCount, int32_t clipKind);
// Deletes a sample or project file with its companions: for a hidden wave project (".HDP" and the
// other hidden extensions) its channel files, their split parts and overview files, then the file;
// for any other file its hidden project file, overview files and split parts. Channel-file names a
// hidden project stores are taken by their name alone inside its own folder. A file an open project
// uses is never deleted. recycle moves the files to the desktop trash; channelFiles also deletes the
// companions of "_ch001" to "_ch009". 1, or 0 when the file is missing or a required deletion failed.
int32_t DeleteSampleFileWithCompanions(const char* path, int32_t recycle, int32_t channelFiles);
