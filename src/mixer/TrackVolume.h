// The data paths of the mixer's volume faders and pan knobs: a fader position or a typed dB
// value becomes the track's volume word (with the unity snap, extra channels addressed by bits
// 24-29 of the track number, the master's second word, the VCA group following its master),
// and a pan position the track's pan word. The controls that call them come with the skinned
// mixer.
//
// Threads: main thread.
#pragma once

#include "model/program/Notifications.h"

#include <cstdint>

struct MixerChannel;
struct ProjektInfo;
struct SampleInfo;

namespace halmora::mixer
{
constexpr uint32_t kNoUnitySnap = 0x400000;   // call flag: a typed value keeps its exact word
constexpr int32_t kTrackChannelShift = 24;     // track numbers: bits 24-29 an extra channel
constexpr int32_t kTrackChannelMask = 0x3F000000;
constexpr NotifyType kNotifyTrackVolume = NotifyType::Volume;

// Channel 0 is the track's own record, n > 0 the n-th extra channel; null beyond them.
MixerChannel* GetTrackChannel(SampleInfo* track, int32_t channel);

// Stores the word and does the follow-ups (snap to unity near 0 dB unless `snap` is false, the
// master's second word cleared, a VCA master's group refreshed, the change notified).
void SetTrackVolumeWord(ProjektInfo* projekt, SampleInfo* track, float word, bool snap, int32_t source);
// The fader's path: dB of track number n (0x10000 the current track; bits 24-29 an extra channel).
// While the track's volume curve is written the value goes to the curve's writer instead.
void SetTrackVolumeDb(ProjektInfo* projekt, int32_t n, float db, uint32_t callFlags, int32_t source);
// A fader position of a view kind.
void VolumeFaderChanged(ProjektInfo* projekt, int32_t n, float position, int32_t viewKind, uint32_t callFlags);
// A text typed into the fader's value box; returns the fader position to show.
float VolumeFaderTextEntered(ProjektInfo* projekt, int32_t n, const char* text, int32_t viewKind);
// A pan knob at position x: columns 0 and 1 the pan word x 65536 - 32768, column 2 the width
// (the second pan coordinate, x 2 - 1). A master-flagged track keeps its pan (false).
bool PanKnobChanged(ProjektInfo* projekt, int32_t n, int32_t column, float position);
} // namespace halmora::mixer
