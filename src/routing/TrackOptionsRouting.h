// The data paths behind the track options dialog's audio routing controls: the playback output
// (an output device or a submix bus track), the record input and its channel mode, the record
// file name (to a file or to RAM) and the record naming patterns, and the track names taken from
// the first objects. They act on the track at once, as the controls are used (the dialog's Cancel
// does not undo them); the dialog window calls them once the control kit exists.
//
// Threads: main thread.
#pragma once

#include "model/program/Notifications.h"

#include <cstdint>
#include <string>
#include <vector>

struct ProjektInfo;
struct SampleInfo;

namespace halmora::routing
{
constexpr int32_t kUndoTrackRouting = 421;
constexpr NotifyType kNotifyTrackOutput = NotifyType::Outputs;
constexpr NotifyType kNotifyTrackNames = NotifyType::Name;

// The output list: one entry per output device (its index), then one per submix bus track in
// track order ("Submix: Drums (Track  3)" or "Submix (Track  3)").
struct OutputEntry
{
    int32_t device = -1;     // an output device index, or -1 for a bus
    SampleInfo* bus = nullptr;
    std::string text;        // the bus entries' text (devices are named by the device layer)
};
std::vector<OutputEntry> PlaybackOutputEntries(ProjektInfo* projekt, int32_t deviceCount);
// The entry the track's output selects (-1 none).
int32_t PlaybackOutputSelection(ProjektInfo* projekt, const SampleInfo* track, int32_t deviceCount);
// An output list entry chosen: the track (and its linked partner) plays to it; undo step 421.
void SelectPlaybackOutput(ProjektInfo* projekt, SampleInfo* track, int32_t index, int32_t deviceCount);
// "All Tracks" of the output: every track (and the master, when it has an output) plays to this
// track's output device. Nothing for a track that feeds a submix bus.
void SetPlaybackOutputOfAllTracks(ProjektInfo* projekt, SampleInfo* track);

// The record input list's size and the entry the track selects: two entries (left, right) per
// input device in the mono modes 1 and 2, else one.
int32_t RecordInputEntries(int32_t channelMode, int32_t deviceCount);
int32_t RecordInputSelection(const SampleInfo* track);
// A record input entry chosen (tracks of kind 2 only): in mono the device and side, else the
// device; input monitoring opens again; undo step 421.
void SelectRecordInput(ProjektInfo* projekt, SampleInfo* track, int32_t index, bool monoChecked);
// "All Tracks" of the record input: every track records from this track's input (modes stay).
void SetRecordInputOfAllTracks(ProjektInfo* projekt, SampleInfo* track);
// The channel mode radios: "&Stereo" (4), "&Mono" (1 or 2 by the remembered side, `monoRight`),
// "Mono (Mix)" (8). Input monitoring opens again.
void ChooseStereoInput(ProjektInfo* projekt, SampleInfo* track);
void ChooseMonoInput(ProjektInfo* projekt, SampleInfo* track, bool monoRight);
void ChooseMonoMixInput(ProjektInfo* projekt, SampleInfo* track);

// The record file name typed or chosen: its file title and extension only (no folder), stored
// with ".rap" for a recording to RAM, else with ".HDP". Returns the stored name.
std::string StoreRecordFileName(SampleInfo* track, const char* typed, bool toRam);
// "Record only to RAM" switched: the flag 0x20000000 and the stored name's extension follow.
void SetRecordOnlyToRam(SampleInfo* track, bool on);

// The record folder (the project's program path 43) typed into its field: a trailing separator
// is added and the folder stored (an empty text keeps it); returns the stored folder.
std::string StoreRecordFolder(ProjektInfo* projekt, const char* typed);
// "Effects/Routing": the track's plug-in (post) section opens (and is switched on).
void OpenTrackEffectsRouting(ProjektInfo* projekt, SampleInfo* track);

// The naming pattern's menu command (checked in "All Tracks..."), and the pattern of a command
// (-1 for another command).
uint32_t RecordNamePatternCommand(int32_t pattern);
int32_t RecordNamePatternOfCommand(uint32_t command);
// A naming command chosen: the pattern is stored and every track gets its record file name
// (39761 "(file name)_(track number)" takes the current track's file title as the prefix).
void ApplyRecordNamePattern(ProjektInfo* projekt, SampleInfo* current, uint32_t command);
// The prefix 39761 takes from a file title: the title less a trailing "_NN" that is the track's
// two-digit number (1-based), when the title is longer than those digits.
std::string RecordNamePrefix(const char* title, int32_t trackNumber);
// 42189 / 42190: every track with objects is named after its first object's name (or after the
// file title of its source file).
void NameTracksAfterFirstObjects(ProjektInfo* projekt, bool fromFile);
} // namespace halmora::routing
