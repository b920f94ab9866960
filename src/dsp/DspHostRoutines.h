// Small routines that the effect host, the offline pitch shifter, the multi-take
// synchronisation and the surround set-up call: sample-rate tags in file names, the line
// break of settings files, name tests, project access for the effect host and value checks.
// Main thread unless stated otherwise.
#pragma once

#include "platform/base/WinTypes.h"

#include <cstdint>

struct ProjektInfo;
struct PlayListEntry;
struct MarkerListEntry;

namespace halmora
{
// ---- file and name routines -------------------------------------------------------------
// A resampled file carries "#" + one to three characters + "kHz" at the end of its name part
// (without folder and extension): Take#48kHz, Take#192kHz. Only the last "#" and the last
// "kHz" of the name part count. Any thread.
bool HasRateTag(const char* name);
// Removes the tag (and anything after its "kHz") from the name part of the path in place;
// false when there is none. With testOnly the path stays as it is.
bool StripRateTag(char* path, bool testOnly);
// Appends one line break to the file (created when missing) so that the next settings entry
// written to it starts on a line of its own; false when the file cannot be opened.
bool AppendLineBreak(const char* path);
// True when the name is at least two characters long and ends with "FS".
bool NameEndsWithFS(const MarkerListEntry* marker);
bool ObjectNameEndsWithFS(const PlayListEntry* object);

// ---- project and engine access for the effect host --------------------------------------
// Through the project file code's and the playback engine's tables.
// The lookup of an open project by its file is the model's (FindProjektForHost,
// model/projects/OpenProjektLookup.h).
// The sample rate of the playing project when there is one with a positive rate, else 44100.
int32_t GetPlayProjektSampleRate();
void TogglePlaybackForHost(ProjektInfo* projekt, int32_t flagA, int32_t flagB);
void SetProjektRangeLeft(ProjektInfo* projekt, int32_t ignored, int64_t position);
void SetProjektRangeRight(ProjektInfo* projekt, int32_t ignored, int64_t position);

// ---- value routines ---------------------------------------------------------------------
// The low six bits permuted between the project-view interface's flag layout and the
// program's: result bit 0 = bit 3, 1 = 4, 2 = 0, 3 = 1, 4 = 5, 5 = 2; higher bits dropped.
int32_t ConvertViewFlags(int32_t bits);
int32_t ValidateSubKind(int32_t v);  // v for 1..11, else 0
int32_t ValidateCharset(int32_t v);  // a Windows character-set id, else 1 (default set)
int32_t GetEffectValueLimit();       // 16384
} // namespace halmora
