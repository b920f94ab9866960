// The life of a sample record (SampleInfo) as the data model sees it: a channel of a wave
// project or a track of a multitrack project. Creating gives the record its lists, its label,
// the start values of the track's mixer and MIDI fields and its data in the sample store;
// deleting releases what the track holds for other subsystems, its objects, its blocks and
// texts, its data and the record itself.
//
// Threads: creation and deletion run on the thread that owns the project (normally the main
// thread); objects leave a track list under list-access lock 0.
#pragma once

#include "platform/base/WinTypes.h"

#include <cstdint>

struct ProjektInfo;
struct SampleInfo;
struct NewSample;
struct ListHeader;

// A new sample for the request, or null. The name buffer (MAX_PATH bytes) is read and, for
// file samples, receives the name actually used; the flag is not used.
SampleInfo* CreateSample(ProjektInfo* projekt, NewSample* request, char* fileName, int32_t flag);
// Releases everything the sample owns and the record itself.
void DeleteSample(ProjektInfo* projekt, SampleInfo* sample, DWORD objectFlags);
// Releases every object of a track list (waiting for each object's users) and sets the
// counter to 0.
void FreeTrackObjects(ListHeader* objects, int32_t* counter, DWORD flags);
