// The master section's level operations and the track volume helpers of the mixer: normalising
// the master from its held peaks, scaling the master's volume words, the offset between the two
// sides of a track's volume, and a track's VCA group.
//
// Threads: main thread.
#pragma once

#include <cstdint>

struct MixerChannel;
struct ProjektInfo;
struct SampleInfo;

namespace halmora::mixer
{
constexpr uint32_t kMasterFadersLinked = 0x1; // the master channel's flag: both faders move together
constexpr float kNoRightVolume = -131072.0f;

// Scales the master's volume words by the gains (a missing right word follows the left).
void ScaleMasterVolume(MixerChannel* master, double leftGain, double rightGain, ProjektInfo* projekt);
// Brings the held master peaks (dB, -100 none) just under 0 dB; linked faders take the larger
// peak for both. False (with the message) without peaks.
bool NormalizeMaster(ProjektInfo* projekt, double* peakLeftDb, double* peakRightDb);
// dB of the right volume word over the left one (0 without a separate right word).
double GetTrackVolumeOffsetDb(const SampleInfo* track);
// A word for the track's fader split by that offset into left and right words.
void SplitTrackVolume(const SampleInfo* track, float word, float* left, float* right);
// The track's VCA group index (its master's track index), -1 none.
int32_t GetTrackVcaIndex(const SampleInfo* track);
} // namespace halmora::mixer
