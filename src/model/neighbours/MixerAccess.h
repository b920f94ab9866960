// The data model's access to the skinned mixer of a project: parameter values on every mixer
// view, the master section's switch, resetting the channel strips and routing, the mixer's
// copy, paste and plug-in commands, and the automation follow pass that moves the controls
// along the tracks' curves during playback and records control moves back into the curves.
//
// The mixer, its controls and the curves belong to other subsystems; everything here reaches
// them through MixerServices, whose defaults act as a program without a mixer (no views, no
// controls, nothing to refresh).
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
constexpr DWORD AUTOMATION_OFF = 0x100;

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
struct MixerServices
{
    uint32_t (*clockMs)();
    // ---- views and controls ---------------------------------------------------------------
    const int32_t* (*mixerViewKinds)();                   // zero-terminated
    bool (*hasMainMixerView)(ProjektInfo* projekt);
    // SControl::SetValueForParameter on one view (0 the main mixer view) of the project.
    void (*setViewParameter)(ProjektInfo* projekt, int32_t viewKind, SampleInfo* track, int32_t kind, int32_t index,
                             int32_t subIndex, double value, DWORD flags);
    SControl* (*findControl)(ProjektInfo* projekt, int32_t viewKind, int32_t kind, int32_t index, int32_t subIndex);
    SControl* (*focusedControl)(ProjektInfo* projekt, int32_t viewKind);
    // Kind, index, sub-index and parameter flags of a control.
    void (*controlAddress)(SControl* control, int32_t* kind, int32_t* index, int32_t* subIndex, DWORD* paramFlags);
    MixerControlState* (*controlState)(SControl* control);
    void (*setControlValue)(SControl* control, double value, DWORD flags);
    void (*setSwitchState)(SControl* control, bool on);
    // The controls showing a track parameter: its group, the inspector of the current track and
    // the master section for the flagged track; with indicators, the linked indicator controls.
    int32_t (*parameterControls)(ProjektInfo* projekt, SampleInfo* track, int32_t kind, int32_t subIndex,
                                 SControl** controls, int32_t max, bool indicators);
    void* (*controlObject)(ProjektInfo* projekt); // null project: the program-wide default
    ProjektInfo* (*playProjekt)(DWORD flags);
    // ---- mixer state ----------------------------------------------------------------------
    int32_t (*programMixerState)();
    double (*defaultFaderValue)(double db);
    DWORD (*channelFlags)(SampleInfo* track);
    void (*setChannelFlags)(SampleInfo* track, DWORD flags);
    int32_t (*trackPanWord)(SampleInfo* track);
    void (*refreshMixerState)(ProjektInfo* projekt);
    bool (*hasMasterChannel)(ProjektInfo* projekt);
    void (*freeTrackRoutes)(SampleInfo* track);
    void (*resetTrackChannel)(ProjektInfo* projekt, SampleInfo* track);
    void (*resetMasterChannel)(ProjektInfo* projekt);
    void (*resetMasterEffects)(ProjektInfo* projekt);  // every effect of the master chain
    void (*refreshMasterFxDisplay)(ProjektInfo* projekt);
    void (*rebuildMixer)(ProjektInfo* projekt);
    void (*resetViewControls)(ProjektInfo* projekt);
    // ---- master section -------------------------------------------------------------------
    int32_t (*masterMode)(ProjektInfo* projekt);
    int32_t* (*viewSwitchCounter)(ProjektInfo* projekt);
    void (*clearMasterChannelBits)(ProjektInfo* projekt, DWORD bits);
    void (*refreshMasterSection)(ProjektInfo* projekt);
    void (*setMasterCurveFlag)(ProjektInfo* projekt, bool on);
    void (*redrawMasterCurves)(ProjektInfo* projekt);
    void (*updateMixerMasterControls)(ProjektInfo* projekt);
    // ---- commands ---------------------------------------------------------------------------
    void (*beginUndoGroup)(ProjektInfo* projekt, int32_t textId);
    void (*endUndoGroup)(ProjektInfo* projekt);
    void (*fxSlotAction)(ProjektInfo* projekt, SampleInfo* track, bool master, int32_t slot, int32_t action,
                         DWORD flags);
    void (*copyTrackParts)(ProjektInfo* projekt, SampleInfo* track, DWORD parts, int32_t slot);
    void (*pasteTrackParts)(ProjektInfo* projekt, SampleInfo* track, DWORD parts, int32_t slot);
    void (*postMainFrameCommand)(int32_t command);
    // ---- curves -----------------------------------------------------------------------------
    AutomationCurve* (*nextTrackCurve)(SampleInfo* track, AutomationCurve* after);
    bool (*isEntryEditFlagged)(AutomationCurve* curve);
    int32_t (*curveValueAt)(AutomationCurve* curve, int64_t position);
    void (*writeCurveValue)(AutomationCurve* curve, int64_t position, int32_t value);
    // The send a curve belongs to (-1: not a send level).
    int32_t (*curveSendIndex)(SampleInfo* track, AutomationCurve* curve);
    // Kind and sub-index of the control of a plug-in parameter or other curve: 0 none,
    // kCurvePluginParameter or kCurveOther (followed only while it is the track's current curve).
    int32_t (*curveControl)(SampleInfo* track, AutomationCurve* curve, int32_t* kind, int32_t* subIndex);
    double (*gainToFaderValue)(double gain);
    double (*faderValueToGain)(double fader);
    double (*faderPosToGainValue)(double value);
    double (*gainValueToFaderPos)(double gain);
    bool (*isAutomationModifierDown)();
    void (*redrawTrackCurves)(ProjektInfo* projekt, SampleInfo* track);
    void (*redrawProjectView)(ProjektInfo* projekt);
};
MixerServices InstallMixerServices(const MixerServices& services);
MixerServices DefaultMixerServices();

constexpr int32_t kFeatureMixerCopyPaste = 129;
constexpr int32_t kCurvePluginParameter = 1;
constexpr int32_t kCurveOther = 2;
constexpr int32_t kSettingScaleAutomationInReadMode = 137;
} // namespace halmora::model
