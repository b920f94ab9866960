// Dizivure tracks: alternative versions of a track's content. One version is on the track; the
// others are sub tracks of a dizivure folder or entries kept in hidden project files in the
// project's "TrackData" folder. The record of a track names the version on it (id, creation
// time, number shown as a ".NN" name suffix) and lists the stored entries; switching moves
// object lists between the track and a sub track, or saves the track into its entry's file and
// loads the target entry's file.
//
// Threads: main thread.
#pragma once

#include "model/tracks/DizivureTrackRecords.h"
#include "platform/base/WinTypes.h"

#include <cstdint>
#include <string>
#include <vector>

struct ProjektInfo;
struct SampleInfo;
struct ListHeader;

namespace halmora::tracks
{
// The entry with the id (the record made when missing); null when there is none.
DizivureTrackEntry* FindDizivureTrackEntry(ProjektInfo* projekt, SampleInfo* track, int32_t id);
int32_t NextDizivureTrackId(ProjektInfo* projekt, int32_t start);
int32_t NextDizivureTrackNumber(ProjektInfo* projekt, SampleInfo* track);
// The record's number, else the number in the name's suffix; -1 for no track.
int32_t GetDizivureTrackNumber(SampleInfo* track);
// 10 * d1 + d2 for a name ending in "." and two digits (more than 2 characters); else 0.
int32_t ParseDizivureNumber(const char* name);
std::string ApplyDizivureNumberSuffix(const std::string& name, int32_t number, int32_t oldNumber);
void SetDizivureTrackNumber(ProjektInfo* projekt, SampleInfo* track, int32_t number);
// Versions not on the track: sub tracks of a dizivure folder plus stored entries.
int32_t CountDizivureTracks(SampleInfo* track);
bool IsDizivureFolder(const SampleInfo* track);

// Moves every object of the source list to the front of the destination list in one splice;
// the destination count grows by what moved and the source count becomes 0.
void MoveObjectList(ListHeader* destination, int32_t* destinationCount, ListHeader* source, int32_t* sourceCount);

// A new, unused version file path: <project folder>TrackData/<title><NN>_<MM>-<DD>-<YYYY>_<hh>-<mm>-<ss>.ZEZ.
std::string NewDizivureFilePath(ProjektInfo* projekt, SampleInfo* track, int64_t now);
// A hidden clip project (virtual clip kind 4) holding a copy of the track: its objects over the
// whole project, its curves, name and the project's tempo map and markers; null when it cannot
// be made. The caller saves and closes it. freeze is for the audio-source editing document,
// which this program does not host: it is ignored.
ProjektInfo* ExtractTrackToClipProject(ProjektInfo* projekt, SampleInfo* track, int32_t freeze);
// Saves the track (or the given clip project) into the entry's file (a new one when the entry
// has none); 1 on success.
int32_t SaveDizivureTrackFile(ProjektInfo* projekt, SampleInfo* track, DizivureTrackEntry* entry,
                              ProjektInfo* clipProject, int32_t flag);
// Replaces the track's objects by those of the entry's file; 1 on success. A file that does not
// load leaves the track as it was.
int32_t LoadDizivureTrackFile(ProjektInfo* projekt, SampleInfo* track, const DizivureTrackEntry* entry);
// Switches to the sub track, the entry index, or (neither, id -1 next / -2 previous) steps.
void SwitchDizivureTrack(ProjektInfo* projekt, SampleInfo* track, SampleInfo* subTrack, int32_t id,
                         int32_t entryIndex);
// Places a version into the sub tracks of the folder in time order; the sub track that received
// it is written back to *subTrack.
void MoveDizivureStateIntoSubTrack(ProjektInfo* projekt, SampleInfo* track, SampleInfo** subTrack, int64_t time,
                                   int32_t id, int32_t number);
} // namespace halmora::tracks
