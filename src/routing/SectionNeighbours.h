// What the track section, slot and routing operations ask of owners that are not built yet: the
// plug-in host (plug-in arrays, internal effects as plug-ins, their editors), the DirectX host
// (plug-ins windows), the section editor windows (mixer, built-in effects, AUX routing dialog,
// panner) and the speaker layouts. Each is a marked pending stand-in
// in routing/pending.cpp until its owner replaces it.
//
// Threads: main thread.
#pragma once

#include <cstddef>
#include <cstdint>

struct MixerChannel;
struct ProjektInfo;
struct SampleInfo;

class IAudioEffect;

namespace halmora::routing
{
// The engine effect that stands for a section code or an internal effect id in the channel's
// plug-in array, made when `create` is set; null when there is none.
IAudioEffect* TrackPluginSlotEffect(ProjektInfo* projekt, SampleInfo* track, int32_t channel, int32_t codeOrEffectId,
                                    bool create);
// Inserts an internal effect plug-in (replacing the plug-in of slot `replaceSlot` when it is 0 or
// more); its effect, or null when nothing was inserted.
IAudioEffect* InsertTrackInternalEffect(ProjektInfo* projekt, SampleInfo* track, int32_t effectId, int32_t replaceSlot);
// Opens the editor of a plug-in of the track for a channel.
void OpenTrackPluginEditor(ProjektInfo* projekt, SampleInfo* track, IAudioEffect* effect, int32_t channel);
// Opens (or closes) the editor window of a built-in section: 2 EQ, 94 second EQ, 4 dynamics, 69
// distortion, 73/74 the AUX routing dialog, 75 the panner (option 2 with `option`).
void OpenSectionWindow(ProjektInfo* projekt, SampleInfo* track, int32_t code, int32_t channel, bool option);
void CloseSectionWindow(ProjektInfo* projekt, SampleInfo* track, int32_t code, int32_t channel);
// The plug-ins window over a channel's DirectX lists and plug-in array.
void OpenPluginsWindow(ProjektInfo* projekt, SampleInfo* track, MixerChannel* channel, const char* title);
// The track's DirectX pre list follows its plug-in array.
void RefreshTrackDirectX(ProjektInfo* projekt, SampleInfo* track);
// The name of speaker n of the track's speaker layout ("" without one).
const char* TrackSpeakerName(SampleInfo* track, int32_t speaker);

// The DirectX host's lists of a channel (0 pre, 1 post): the entries, and an entry's name (short:
// the host's abbreviation); its answer for the entry.
int32_t DirectXEntryCount(MixerChannel* channel, int32_t list);
int32_t DirectXEntryName(MixerChannel* channel, int32_t list, int32_t index, char* text, size_t size, bool shortName);
// The plug-in host's array of a channel: the plug-ins not marked hidden (which 0 all, 1 those
// marked "pre", 2 the others), and the n-th of them: its name (with the name flags), its index in
// the array, whether it sits behind the volume plug-in and the renderer answer of the plug-in
// before it. False when there is none.
enum class PluginGroup
{
    All,
    Pre,
    Post,
};
int32_t ChannelPluginCount(MixerChannel* channel, PluginGroup group);
bool ChannelPluginEntry(MixerChannel* channel, PluginGroup group, int32_t n, char* text, size_t size, uint32_t nameFlags,
                        int32_t* arrayIndex, bool* afterFader, bool* rendererBefore);
// The name of the project's VST instrument with a number, or null when there is none.
const char* InstrumentName(ProjektInfo* projekt, int32_t number);

// The recording layer's monitoring options: per-track input monitoring allowed, the program's
// global input monitoring, live monitoring of MIDI-receiving effects possible, and the ASIO engine
// running with input monitoring.
bool PerTrackInputMonitoringAllowed();
bool GlobalInputMonitoringOn();
bool LiveEffectMonitoringPossible();
bool AsioInputMonitoringRunning();
// The track that hosts a MIDI-receiving effect plug-in (a negative instrument id), or null.
SampleInfo* EffectHostTrack(ProjektInfo* projekt, int32_t instrument);
} // namespace halmora::routing
