// Writing and reading the project file of a multitrack project (".ZEZ").
//
// What is read: the header, which makes the project with its tracks and master track through
// the data model; the file list (ZezFileList.h), whose wave files become the sources of the
// objects (ZezSourceFiles.h); tracks and objects with their records (ZezRecordFields.h), the
// channel fields and sends of the tracks (ZezChannels.h, taken over by the routing code when the
// load ends), curves and lanes (ZezCurves.h), markers, ranges and view snapshots (ZezViews.h),
// the project settings and texts (ZezSettings.h), embedded MIDI sequences, drum maps and
// groove templates (ZezMidi.h). Chunks of subsystems not built yet (plug-ins, effect chains,
// equalisers, surround, clip store, takes...) are kept byte for byte with the project
// (ZezKeptChunks.h) and written back at their place, so that a load and a save lose nothing.
// A file of the other product line (a versioned header) gives its tracks, objects, file table,
// settings, curve points and MIDI sequences; it is saved in this program's own form.
//
// Threads: main thread.
#pragma once

#include "model/records/ProjektInfo.h"
#include "platform/base/WinTypes.h"

#include <cstdint>
#include <string>

// Save options (ZezSaveFlags).
constexpr DWORD ZEZ_SAVE_TEMPLATE = 0x1;        // no file list; markers, clip store, takes left out
constexpr DWORD ZEZ_SAVE_NO_USAGE = 0x8;
constexpr DWORD ZEZ_SAVE_TRACK_PRESET_AUX = 0x40;
constexpr DWORD ZEZ_SAVE_PLUGIN_STATE = 0x80;
constexpr DWORD ZEZ_SAVE_AUX_RECORD = 0x100;
constexpr DWORD ZEZ_SAVE_NO_MIXER_GROUPS = 0x200;
constexpr DWORD ZEZ_SAVE_MASTER_CHAIN = 0x400;

// Writes the whole project into file, an open multimedia file positioned at its start. The
// target path goes into the header. Returns 1, or 0 on the first failure (with showErrors,
// "Error writing data!" is shown once). Does not open or close the file.
int SaveZez(ProjektInfo* projekt, const char* targetPath, HMMIO file, int showErrors, DWORD saveOptions);

// One chunk of exactly size bytes; false when it cannot be created, written or closed.
bool WriteZezChunk(HMMIO file, const char* targetPath, FOURCC id, const void* data, LONG size);
int WriteZezMarkerLists(ProjektInfo* projekt, const char* targetPath, HMMIO file);
int WriteZezRangeList(ProjektInfo* projekt, const char* targetPath, HMMIO file);
int WriteZezViewSnapshots(ProjektInfo* projekt, const char* targetPath, HMMIO file);

// Saves without ever damaging an existing file: the project is written to the title with "~"
// added (Song.ZEZ as Song~.ZEZ), typed, and renamed over path only when it is a complete
// project file. Returns 1 on success, 0 on failure (message 393 names the file
// that failed; an incomplete "~" file is left beside the project file).
int SaveZezFile(ProjektInfo* projekt, const char* path, DWORD saveOptions);

// Results of a load.
enum ZezLoadStatus : int
{
    ZEZ_LOAD_OK = 0,
    ZEZ_LOAD_CANNOT_OPEN = 1,
    ZEZ_LOAD_NOT_PROJECT = 2,   // no RIFF form "QOLF"
    ZEZ_LOAD_SHORT_READ = 3,    // a known chunk was shorter than its read
    ZEZ_LOAD_LIST_FIRST = 4,    // a list before the project header
    ZEZ_LOAD_BAD_RECORD = 5,    // a record out of range
    ZEZ_LOAD_ABANDONED = 6,     // a warning text of a newer version stopped the load
    ZEZ_LOAD_NO_HEADER = 7,
    ZEZ_LOAD_ASCEND = 8,        // the form could not be left
    ZEZ_LOAD_CANCELLED = 9,     // the user cancelled; the project is returned as far as it was read
};

struct ZezLoadResult
{
    int status;
    char failure[128];      // the load-log line of a failure
    LONG tracksToCreate;    // the tracks the header made, the master track included
    LONG masterPosition;    // 0-based index of the master track (a loaded project always has one)
    int reducedMode;        // header of another product line
    int warningsShown;
};

// Load option bits.
constexpr uint64_t ZEZ_LOAD_NO_BROADCAST_LINK = 0x100000000000; // bit 44
constexpr uint64_t ZEZ_LOAD_NEAR_MARKERS = 0x100000000;        // bit 32: markers match within 100 samples

// The status text of a file being loaded: "Loading File " and the path, a path of 46 characters
// or more as its first 10 characters, "..." and its last 32.
std::string ZezLoadingFileText(const char* path);
// Makes the 64-bit track identifiers of the project unique, as a load finishes: from the first
// track whose identifier does not grow over its predecessor's on, a track whose identifier
// another track carries counts its low half up until it is unique.
void MakeZezTrackIdentifiersUnique(ProjektInfo* projekt);

// Reads a project file. Returns the new project (release with DeleteProjekt) or null; result
// (optional) says why. A load the user cancels returns the project as far as it was read, with
// status ZEZ_LOAD_CANCELLED, and skips the finishing steps.
ProjektInfo* LoadZez(const char* path, uint64_t loadOptions, ZezLoadResult* result);
