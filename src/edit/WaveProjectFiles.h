// A wave project's files on disk: moving them to another name with the objects that play them,
// and writing the marked range as a wave project of its own. Threads: the user-interface thread.
#pragma once

#include "platform/base/WinTypes.h"

#include <cstdint>

struct ProjektInfo;

namespace halmora::edit
{
// Moves the wave project in *slot (its sample file, split parts and overview files) to newPath and
// reopens it there; the objects that played it play the reopened project. A project someone else
// holds open, or one without a single file of its own, is copied to newPath instead. On return
// *slot holds the project now standing for the audio: the moved or copied one, the old one when
// nothing could be moved, or null when neither path could be opened again.
void MoveWaveProjectFiles(ProjektInfo** slot, const char* newPath);

// The marked range of a wave project as a new wave project named after path (".HDP" for a
// hard-disk project, ".rap" for a memory one), with the markers of the range. A hard-disk copy is
// committed; a memory copy counts as changed, to be saved later. Null when refused, failed or
// cancelled (a cancelled copy leaves no files).
ProjektInfo* SaveRangeAsWaveProject(ProjektInfo* projekt, const char* path, DWORD projectFlags);
} // namespace halmora::edit
