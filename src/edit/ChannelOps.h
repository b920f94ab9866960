// Rearranging the channels of wave projects: switching left and right, splitting a stereo project
// into two mono projects ("_Left", "_Right") and joining two mono projects into one stereo project.
// The copies stop when the not-cancelled flag is cleared; a cancelled split or join closes what it
// made. Threads: the user-interface thread.
#pragma once

#include <cstdint>

struct ProjektInfo;
struct SampleInfo;

namespace halmora::edit
{
// Per-format loops over `frames` frames (values of 1, 2 or 4 bytes).
void SwapInterleavedChannels(SampleInfo* track, int64_t frameStart, int64_t frames);
void SwapTrackPair(SampleInfo* first, SampleInfo* second, int64_t start, int64_t count);
void SplitStereoSamples(SampleInfo* stereo, SampleInfo* left, SampleInfo* right, int64_t frameStart, int64_t frames);
// Frames of (left, right) from the two mono inputs; the shorter input is padded with zeros.
void InterleaveMonoSamples(SampleInfo* left, SampleInfo* right, SampleInfo* stereo, int64_t leftStart,
                           int64_t rightStart, int64_t leftCount, int64_t rightCount);

// 1, or 0 without a range.
int32_t SwitchChannels(ProjektInfo* projekt, int64_t start, int64_t end);
// Two new mono wave projects of [start, end) of a stereo wave project; 1 or 0. On a virtual project
// the selected stereo objects are split (SplitSelectedStereoObjects).
int32_t SplitChannelsToMonoProjects(ProjektInfo* projekt, int64_t start, int64_t end, int32_t askNames,
                                    int32_t ram, ProjektInfo** leftOut, ProjektInfo** rightOut);
// One new stereo wave project of [start, end) of a mono wave project, both channels the mono's
// ("_Stereo"); 1 or 0 (also for a project that is not mono). path: folder and name, or null.
int32_t ExpandMonoToStereo(ProjektInfo* projekt, int64_t start, int64_t end, int32_t askNames, ProjektInfo** result,
                           const char* path);
// The selected objects of a virtual project: every stereo object is replaced by two grouped mono
// objects on its track and the next, hard left and hard right ("_Left", "_Right"); the first mono
// object by one stereo object. Each plays new files made from its old source span. 0 when a file
// could not be made (objects done before stay done), else 1.
int32_t SplitSelectedStereoObjects(ProjektInfo* zez);
int32_t ExpandFirstSelectedMonoObject(ProjektInfo* zez, int32_t askNames, const char* path);
// One new stereo wave project of two mono projects; 1 or 0. path: folder and name to use, or null.
int32_t JoinMonoProjectsToStereo(ProjektInfo* left, ProjektInfo* right, int64_t leftStart, int64_t rightStart,
                                 int64_t length, int32_t ram, int32_t askNames, ProjektInfo** result,
                                 const char* path);
} // namespace halmora::edit
