// The engine's access to the skinned mixer of a project: parameter values on every mixer view,
// the master section's switch, resetting the channel strips and routing, the mixer's copy, paste
// and plug-in commands, and the automation follow pass that moves the controls along the tracks'
// curves during playback and records control moves back into the curves.
//
// The value laws (mixer/model/MixerValueLaws.h) and the routes and curve state of routing are
// called directly. The skinned controls and views lie above and are reached through the mixer's
// table (model/base/seams/MixerServices.h), the channel engine, curves and commands through their
// owners' tables; their pending stand-ins act as a program without a mixer window.
//
// Threads: the user-interface thread, except FollowAutomation (the thread that updates the
// play position; passes never overlap, a pass that cannot claim at once is skipped).
#pragma once

#include "platform/base/WinTypes.h"

#include <cstdint>

struct ProjektInfo;
struct SampleInfo;
struct AutomationCurve;
class SControl; // a skinned control of the mixer

// The state of a control that the follow pass reads and writes (owned by the control).
struct MixerControlState
{
    double value;         // normalised 0 .. 1
    int32_t dragState;    // non-zero while the user drags it
    DWORD mode;           // kControlTouch*: automation touch state
    uint32_t lastTouchMs; // millisecond clock at the last touch
    DWORD state;          // switch state bits
};
constexpr DWORD kControlTouchMask = 0xC0;
constexpr DWORD kControlTouched = 0x40;
constexpr DWORD kControlHeld = 0x1000100;

// Automation modes of a track (si_AutomationMode).
constexpr DWORD AUTOMATION_READ = 0;
constexpr DWORD AUTOMATION_TOUCH = 1;
constexpr DWORD AUTOMATION_LATCH = 2;
constexpr DWORD AUTOMATION_WRITE = 3;
constexpr DWORD AUTOMATION_TRIM = 4;
constexpr DWORD AUTOMATION_OFF = 0x100; // suspends writing; a negative mode (-1) is Off

// Parameter kinds of the mixer controls used here.
constexpr int32_t MIXER_VOLUME = 200;
constexpr int32_t MIXER_PAN = 201;
constexpr int32_t MIXER_SEND = 202;
constexpr int32_t MIXER_MASTER_SWITCH = 702;
constexpr int32_t MIXER_MASTER_SWITCH2 = 703;

void SetMixerParameter(ProjektInfo* projekt, int32_t kind, int32_t index, int32_t subIndex, double value, DWORD flags);
// viewKind < 0: every view of the mixer view list; after the first view bit 0 of the flags is
// cleared and 0x10000 added.
void SetTrackMixerParameter(SampleInfo* track, int32_t kind, int32_t index, int32_t subIndex, double value,
                            DWORD flags, int32_t viewKind);
SControl* FindMasterControl(ProjektInfo* projekt, int32_t kind, int32_t index, int32_t subIndex);
void* GetProjektControlObject(ProjektInfo* projekt);
bool HasDefaultControlObject();
ProjektInfo* GetPlayProjektAlways();

bool IsMixerMasterSwitchOn(ProjektInfo* projekt);
void ToggleMixerMasterSwitch(ProjektInfo* projekt);

void ResetMixerToDefaults(ProjektInfo* projekt);
void ResetChannelValues(ProjektInfo* projekt);
void FreeAllTrackRoutes(ProjektInfo* projekt);
void ResetMasterAndEffects(ProjektInfo* projekt);
void ResetControlAutomationState(SControl* control);

// True when the focused control of that mixer view handled the command.
bool HandleMixerCommand(ProjektInfo* projekt, int32_t command, int32_t viewKind);

// One follow-and-capture pass at the play position.
void FollowAutomation(ProjektInfo* playObject, int64_t position, bool force);
// The position of the last pass.
int64_t GetLastFollowPosition();

namespace halmora::model
{
constexpr int32_t kFeatureMixerCopyPaste = 129;
constexpr int32_t kCurvePluginParameter = 1;
constexpr int32_t kCurveOther = 2;
constexpr int32_t kSettingScaleAutomationInReadMode = 137;
} // namespace halmora::model
