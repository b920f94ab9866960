// The sections of a track's mixer channel switched on, off or toggled, their states asked, their
// editors opened or closed, the plug-ins window of a channel, a track's EQ copied to another and
// the mono test of a section. Mixer strips, the track editor, the document's menu commands and
// the plug-in editors call these.
//
// A track with extra channels keeps its EQ (2), delay/reverb (39) and distortion (69) on extra
// channel 1: channel 0 given for one of these codes addresses channel 1.
//
// Threads: main thread.
#pragma once

#include "model/program/Notifications.h"

#include <cstddef>
#include <cstdint>

struct MixerChannel;
struct ProjektInfo;
struct SampleInfo;

namespace halmora::routing
{
// Modes of SetTrackEffectState.
enum : int32_t
{
    kSectionQueryEditorOpen = -5,
    kSectionQueryEdited = -4,
    kSectionQueryInUse = -3,
    kSectionQueryOn = -2,
    kSectionToggle = -1,
    kSectionSwitchOff = 0,
    kSectionSwitchOn = 1,
    kSectionOffUnlessInUse = 2,
    kSectionOnWhenInUse = 3,
    kSectionOnExactlyInUse = 4,
    kSectionResetOff = 128,
};
// Flags of TrackEffectSectionAction.
enum : uint32_t
{
    kSectionActionSwitchOn = 0x1,
    kSectionActionOffUnlessInUse = 0x2, // with kSectionActionClose
    kSectionActionClose = 0x8,
    kSectionActionInsertNew = 0x10,
    kSectionActionPannerOption = 0x20,
};
// Mixer parameters whose controls show the switches.
constexpr int32_t kParamEqSwitch = 274;
constexpr int32_t kParamDynamicsSwitch = 275;
constexpr int32_t kParamDistortionSwitch = 281;
constexpr int32_t kParamPluginsSwitch = 303;
constexpr NotifyType kNotifyTrackEffects = NotifyType::Effects;

// The new on-state (0/1) or a query's answer; -1 when the code names no section and no internal
// effect; 0 for a missing track or channel.
int32_t SetTrackEffectState(ProjektInfo* projekt, SampleInfo* track, int32_t code, int32_t mode, int32_t channel);
// Opens (flag 8: closes) the editor of a section. 0 after opening a built-in section, the close
// result (whether an editor was open) with flag 8, 1 after an internal effect was found or
// inserted, 0 when none could be.
int32_t TrackEffectSectionAction(ProjektInfo* projekt, SampleInfo* track, int32_t code, uint32_t flags, int32_t channel,
                                 int32_t slot);
// The plug-ins window of a track channel; its title ("Plug-Ins Mixer Track 3 Bass").
void OpenTrackPluginsWindow(ProjektInfo* projekt, SampleInfo* track, bool switchOn, int32_t channel);
void TrackPluginsWindowTitle(SampleInfo* track, int32_t channel, char* title, size_t size);
// Copies the EQ of one track channel to another (the whole record and its off switch).
void CopyTrackEq(ProjektInfo* projekt, SampleInfo* target, int32_t targetChannel, SampleInfo* source,
                 int32_t sourceChannel);
// True when the section of a mono track runs in mono: before the pan section (75) in the order.
bool IsSectionMono(ProjektInfo* projekt, SampleInfo* track, int32_t code);
// Sets the effects-present mark (channel flag 0x800) of the track's channel (its own when none is
// given) and announces it (kind 41) when it was not set, or always with `announce`.
void MarkTrackEffectsPresent(ProjektInfo* projekt, SampleInfo* track, MixerChannel* channel, bool announce);
} // namespace halmora::routing
