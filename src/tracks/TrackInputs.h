// A track's input channel mode and mono flag (alone, with its folder's sub tracks or with the
// tracks grouped with it), and turning a freshly inserted track into a MIDI track. Input channel
// modes are si_RecChannelMode's: 1 left channel in mono, 2 right channel in mono, 4 stereo, 8 mono
// mix of both channels.
//
// Threads: main thread.
#pragma once

#include <cstdint>

struct ProjektInfo;
struct SampleInfo;

namespace halmora::tracks
{
// Undo text of the input mode changes.
constexpr int32_t kUndoDeviceRouting = 421;

// Stores the channel mode and, when mono is 0 or 1, the mono flag (negative leaves it); with
// restart the track's input opens again. Nothing happens when the mode is the current one and
// mono is negative.
void SetTrackInputChannelMode(ProjektInfo* projekt, SampleInfo* track, int32_t mode, bool restart, int32_t mono);
// The same with everything that depends on the input: the input and routing labels, the other
// tracks armed on an overlapping channel of the same input are disarmed, input monitoring opens
// again, the change is announced and one undo step ("Device Routing") is made. With recurse a
// folder's sub tracks, or else the other tracks of the track's group, take the mode first.
void ChangeTrackInputChannelMode(ProjektInfo* projekt, SampleInfo* track, int32_t mode, int32_t mono, bool recurse);
// on 1 mono, 0 stereo, negative toggles (and then the folder's sub tracks or the grouped tracks
// follow). A stereo input made mono takes its left channel, or its right one when the track
// before records the left channel of the same input; a track in a mono mode keeps it.
void SetTrackMono(SampleInfo* track, int32_t on);
// A freshly inserted track becomes a MIDI track named "MIDI", not armed, with the program's MIDI
// record mode and input quantise.
void MakeMidiTrack(ProjektInfo* projekt, SampleInfo* track);
} // namespace halmora::tracks
