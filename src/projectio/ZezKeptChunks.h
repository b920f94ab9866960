// What the project file reader keeps of a project besides the data model: the chunks whose
// owners are not built yet (kept byte for byte and written back at their place on the next
// save, so that a load and a save lose nothing), the header fields that the model does not
// hold, and the marker fields without a place in MarkerListEntry.
//
// Threads: main thread.
#pragma once

#include "model/records/MarkerListEntry.h"
#include "model/records/ProjektInfo.h"
#include "projectio/ZezChannels.h"
#include "projectio/ZezCurves.h"
#include "projectio/ZezFileList.h"
#include "projectio/ZezFormat.h"
#include "projectio/ZezMidi.h"
#include "projectio/ZezViews.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

struct ZezKeptChunk
{
    FOURCC id;                // "LIST" chunks keep their form type as the first four data bytes
    int step;                 // place in the writer's order (ZezWriterStep)
    std::vector<BYTE> data;
};

// A track or object read from a file: its record as read and its other chunks in file order.
struct ZezKeptRecord
{
    std::vector<BYTE> record;
    std::vector<ZezKeptChunk> chunks;
    size_t leading = 0; // chunks that stood before the record
    size_t curvesAt = SIZE_MAX; // chunks that stood before the curves and lanes (SIZE_MAX: all)
    size_t sendsAt = SIZE_MAX;  // chunks that stood before the send records (SIZE_MAX: none read)
    size_t effectsAt = SIZE_MAX; // chunks that stood before the effect array the effects took
    size_t namesAt = SIZE_MAX;   // chunks that stood before the link entries the mixer took
    size_t sectionsAt = SIZE_MAX; // chunks that stood before the channel sections the mixer took
};

struct ZezKeptState
{
    bool haveHeader = false;
    ZezHeader header{};       // as read; supplies the fields the model does not hold
    std::vector<ZezKeptChunk> chunks;      // in file order
    std::map<const MarkerListEntry*, std::vector<char>> isrc; // ISRC codes of markers
    std::map<const void*, ZezKeptRecord> records;             // by SampleInfo or PlayListEntry
    std::map<const void*, ZezChannelFields> channels;          // by SampleInfo
    std::vector<ZezFileRef> files;                     // the file table, by number
    std::map<const void*, LONG> objectFiles;          // table number of an object's file
    std::map<const void*, LONG> savedFileNumbers;     // numbers of the save in progress
    ZezMidiSequence sequence;                          // of a project that is a MIDI sequence
    std::vector<ZezDrumMap> drumMaps;
    std::string tocTexts[2];                           // "TOCC", "TOCW" of the list "INFO"
    std::unique_ptr<ZezViewSnapshots> views;           // stored view snapshots
    // Where the master's effect array stood when the effects took it: its step and the number
    // of kept chunks before it (SIZE_MAX: none was read).
    int masterEffectsStep = 0;
    size_t masterEffectsAt = SIZE_MAX;
};

// The state kept for a project, created on first use.
ZezKeptState& ZezKeptChunksFor(const ProjektInfo* projekt);
// The state kept for a project, or null.
ZezKeptState* FindZezKeptChunks(const ProjektInfo* projekt);
void ReleaseZezKeptChunks(const ProjektInfo* projekt);
// Drops what is kept for one track or object (its record as read, file reference).
// Whoever frees a track or an object of a project read from a file calls this first, so that a
// later record at the same address does not inherit them.
void ForgetZezKeptRecord(const ProjektInfo* projekt, const void* trackOrObject);
