// The effect arrays of the project file: the master's (a top-level LIST "AUFX"), every track's
// and every object's (a LIST "AUFX" among their chunks). The effect chain code, which sits
// above the project file code, reads and writes them through these services; it installs them
// at start-up. Until then (and for the project file's own tests) the lists are kept as bytes
// and written back at their places, as any chunk of an owner not built.
//
// Threads: main thread.
#pragma once

#include "platform/base/WinTypes.h"
#include "platform/files/Mmio.h"

#include <cstddef>
#include <cstdint>

struct ProjektInfo;

enum : int32_t
{
    ZEZ_EFFECTS_MASTER = 0, // record: the project
    ZEZ_EFFECTS_TRACK = 1,  // record: the SampleInfo
    ZEZ_EFFECTS_OBJECT = 2, // record: the PlayListEntry
};

constexpr FOURCC ZEZ_ID_EFFECTS = mmioFOURCC('A', 'U', 'F', 'X');

struct ZezEffectServices
{
    // Before the effect arrays of a load are read. Default: nothing to prepare.
    void (*beginLoad)(ProjektInfo* projekt);
    // Reads a LIST "AUFX" (its data, form type first) into the effect array of the record: 1
    // taken, 0 damaged (the load fails), -1 not taken (the list is kept as bytes).
    int32_t (*readEffectArray)(ProjektInfo* projekt, int32_t owner, void* record, const BYTE* data, size_t size);
    // Writes the record's effect array as LIST "AUFX" at the file's position: 1 written (or
    // nothing to write), 0 failed (the save fails).
    int32_t (*writeEffectArray)(ProjektInfo* projekt, int32_t owner, void* record, HMMIO file);
    // After a load: the master chain completed, the effects' files checked, editors reopened.
    void (*finishLoad)(ProjektInfo* projekt);
};

const ZezEffectServices& GetZezEffectServices();
// Installs the services (a null member keeps its default) and answers the previous set.
ZezEffectServices SetZezEffectServices(const ZezEffectServices& services);
