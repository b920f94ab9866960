// Writing the track list of a project file, and kept chunks.
#pragma once

#include "model/records/ProjektInfo.h"
#include "projectio/ZezKeptChunks.h"

// The list "trks": every track with its record, its kept chunks and its objects. 1 or 0.
int WriteZezTrackList(ProjektInfo* projekt, const char* path, HMMIO file, DWORD saveOptions);
// The list "trks" of a mixer setup or track preset: every track (or only `only`) with its record,
// kept chunks, curves and sends, without objects. 1 or 0.
int WriteZezMixerTrackList(ProjektInfo* projekt, const char* path, HMMIO file, SampleInfo* only);
// One object as its list "objs" (record, companions, curves and sends). 1 or 0.
int WriteZezObjectList(ProjektInfo* projekt, const char* path, HMMIO file, const PlayListEntry* object);
// One kept chunk as it was read (a list with its form type).
bool WriteZezKeptChunk(HMMIO file, const char* path, const ZezKeptChunk& chunk);
