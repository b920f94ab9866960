// A track's object list in start order, and objects by their program-wide number. Walks end at
// the list's end or after the list's count, whichever comes first.
//
// Threads: main thread; SortTrackObjects takes the list-access lock.
#pragma once

#include <cstdint>

struct ProjektInfo;
struct SampleInfo;
struct PlayListEntry;

// The object with a program-wide number on any track of the project, or null.
PlayListEntry* FindObjectByNumber(ProjektInfo* projekt, int32_t number);
// Puts a track's objects back in start order (equal starts keep their order), relinked under the
// list-access lock; a list already in order is left alone.
void SortTrackObjects(SampleInfo* track);
