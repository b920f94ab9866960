// The effect arrays of the project file: the master's (a top-level LIST "AUFX"), every track's
// and every object's (a LIST "AUFX" among their chunks). The effect chain code, which sits
// above the project file code, reads and writes them through its table (the project file
// section of model/seams/EffectsServices.h); until it is installed (and for the project file's
// own tests) the lists are kept as bytes and written back at their places, as any chunk of an
// owner not built.
#pragma once

#include "platform/base/WinTypes.h"
#include "platform/files/Mmio.h"

#include <cstdint>

enum : int32_t
{
    ZEZ_EFFECTS_MASTER = 0, // record: the project
    ZEZ_EFFECTS_TRACK = 1,  // record: the SampleInfo
    ZEZ_EFFECTS_OBJECT = 2, // record: the PlayListEntry
};

constexpr FOURCC ZEZ_ID_EFFECTS = mmioFOURCC('A', 'U', 'F', 'X');
