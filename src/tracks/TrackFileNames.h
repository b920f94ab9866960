// Record file names of tracks by the program's naming pattern, and file titles made safe.
//
// Threads: main thread.
#pragma once

#include <cstdint>

struct ProjektInfo;
struct SampleInfo;

namespace halmora::tracks
{
// The naming patterns: 0 (project)_NN, 1 (file)_NN, 2 unchanged, 3 (track name) made unique,
// 4 NN_(track), 5 (project)_(track), 6 (project)_NN_(track), 7 NN_(take) and 8 (track)_(take)
// (the take name alone for single-track recording). Above 8: unchanged.
constexpr int32_t kRecordNamesUnchanged = 2;
// The pattern the user chose last (0 until set).
int32_t GetRecordFileNamePattern();
void SetRecordFileNamePattern(int32_t pattern);

// Replaces every space, ".", "/", ":" and "\" by "_".
void MakeFileNameSafe(char* text);
// Gives every track (or only the given one) its record file name, "<title>.wav". prefix: the
// project's file title when null. A title longer than the name allows is cut on a character
// boundary.
void BuildTrackFileName(ProjektInfo* projekt, int32_t pattern, const char* prefix, SampleInfo* only);
} // namespace halmora::tracks
