// The bit depth of a project's, a track's or a reader's audio file. Any thread holding the
// project.
#pragma once

#include <cstdint>

struct ProjektInfo;
struct SampleInfo;
class AudioReader2;

// The first track's value (or that of no track); 0 without project.
int32_t GetProjectBitResolution(ProjektInfo* projekt, bool* isFloat);
// The track's resolution; a direct PCM reader's value wins; 24 for a reader-backed packed
// 24-bit track. 0 without track.
int32_t GetSampleBitResolution(SampleInfo* track, bool* isFloat);
// The bits of the reader's source format (or of its file's format).
int32_t GetReaderBitResolution(AudioReader2* reader, bool* isFloat);
// The track has a file record and its reader kind is 0 (the wave family).
bool IsSampleWaveFile(SampleInfo* track);
