#include "routing/MixerAccess.h"
#include "model/projects/UndoGroup.h"
#include "model/base/ProgramState.h"

#include "mixer/model/MixerValueLaws.h"
#include "routing/AuxSends.h"
#include "routing/CurveAutomationState.h"
#include "routing/TrackChannels.h"

#include "model/base/ChangeChannel.h"
#include "model/base/EngineLocks.h"
#include "model/base/ExecListOps.h"
#include "model/base/ModelHooks.h"
#include "model/base/PostRing.h"
#include "model/base/SettingsTable.h"
#include "model/base/WindowsQueries.h"
#include "model/base/seams/MixerServices.h"
#include "model/base/seams/PlaybackServices.h"
#include "model/program/CurrentProject.h"
#include "model/projects/ProjektNames.h"
#include "model/records/AutomationCurve.h"
#include "model/records/CurveRecords.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "model/seams/ArrangerServices.h"
#include "model/seams/DocumentServices.h"
#include "model/seams/PluginsServices.h"
#include "model/seams/TracksServices.h"
#include "platform/base/Pending.h"
#include "playback/AudioOutUnit.h"
#include "playback/PlayState.h"
#include "tracks/AutomationWriter.h"
#include "platform/kernel/Time.h"
#include "platform/msg/WinMessages.h"
#include "playback/ChannelRecords.h"
#include "playback/PlayState.h"

#include <atomic>
#include <cmath>
#include <cstring>

namespace mixer_access_detail
{
constexpr int32_t kRedrawIntervalMs = 200;
constexpr uint32_t kTouchReleaseMs = 1000;
constexpr DWORD kFlaggedChannel = 0x20000;
constexpr int32_t kAllTracks = -2;
constexpr int32_t kCommandPluginEditor = 32804;
constexpr int32_t kCommandSwitchOff = 33752;
constexpr int32_t kCommandSwitchOn = 33753;
constexpr int32_t kCommandCopy = 57634;
constexpr int32_t kCommandPaste = 57637;
constexpr int32_t kMainFrameCopy = 33286;
constexpr int32_t kMainFramePaste = 33285;
constexpr int32_t kMaxFollowControls = 8;

bool MixerHasMasterChannel(ProjektInfo* projekt)
{
    return halmora::GetMasterChannel(projekt, 0, false) != nullptr;
}
// The 32-bit pan value odd stereo tracks keep in their record: the record has no field for it yet.
int32_t MixerTrackPanWord(SampleInfo*)
{
    HALMORA_PENDING("TrackPanWord");
    return 0;
}
// Bit 0 of the flags of the project's first master curve follows the master mode.
void MixerSetMasterCurveFlag(ProjektInfo* projekt, bool on)
{
    if (AutomationCurve* curve = GetProjektCurve(projekt, 0, 1, 0))
        curve->ac_Flags = on ? (curve->ac_Flags | 1u) : (curve->ac_Flags & ~1u);
}
void MixerFxSlotAction(ProjektInfo* projekt, SampleInfo* track, bool master, int32_t slot, int32_t action, DWORD flags)
{
    if (master)
        halmora::seams::Arranger().masterFxSlotAction(projekt, slot, action, flags);
    else
        halmora::seams::Tracks().trackFxSlotAction(projekt, track, slot, action, flags);
}
void MixerPostMainFrameCommand(int32_t command) { PostToMainFrame(WM_COMMAND, static_cast<WPARAM>(command), 0); }
void MixerRedrawProjectView(ProjektInfo* projekt)
{
    halmora::model::PostChange(
        halmora::model::Change::OfView(projekt, halmora::model::kViewWindow, nullptr, 0, 1));
}

std::atomic<int64_t> g_lastFollowPosition{-1};
LONG g_followClaim = 0;
uint32_t g_lastCurveRedraw = 0;

SampleInfo* MixerFirstTrack(ProjektInfo* projekt) { return static_cast<SampleInfo*>(GetHead(&projekt->pi_Tracks)); }
SampleInfo* MixerNextTrack(SampleInfo* track) { return static_cast<SampleInfo*>(GetSucc(track)); }

bool IsPairedCurveId(int32_t id) { return id >= 0x104B0001 && id <= 0x104B0004; }

// The control a curve moves: kind and sub-index, or false when the curve moves none. `scaled`
// tells whether the curve's values map onto the control (all but the other curves).
bool CurveAddress(SampleInfo* track, AutomationCurve* curve, int32_t* kind, int32_t* subIndex, int32_t* send,
                  bool* scaled)
{
    *send = -1;
    *subIndex = 0;
    *scaled = true;
    if (curve->ac_Id == kCurveIdVolume)
        *kind = MIXER_VOLUME;
    else if (curve->ac_Id == kCurveIdPan)
        *kind = MIXER_PAN;
    else if (IsPairedCurveId(curve->ac_Id))
    {
        *kind = MIXER_PAN;
        *subIndex = (curve->ac_Id == 0x104B0001 || curve->ac_Id == 0x104B0003) ? 1 : 2;
    }
    else if ((*send = halmora::routing::CurveSendIndex(curve)) >= 0)
    {
        *kind = MIXER_SEND;
        *subIndex = *send;
    }
    else
    {
        const int32_t which = halmora::seams::Arranger().curveControl(track, curve, kind, subIndex);
        if (which == halmora::model::kCurveOther)
        {
            *scaled = false;
            return curve->ac_Id == track->si_CurrentCurveId;
        }
        return which == halmora::model::kCurvePluginParameter;
    }
    return true;
}

// Curve value to the control's normalised value.
double CurveToControl(AutomationCurve* curve, int32_t value, bool send)
{
    if (curve->ac_Id == kCurveIdPan)
        return 0.5 - value / 65536.0;
    if (curve->ac_Id == kCurveIdVolume)
    {
        double gain = value;
        if (curve->ac_Flags & kCurveFaderLaw)
            gain = FaderPosToGainValue(static_cast<float>(gain));
        return halmora::mixer::VolumeWordToFaderPos(static_cast<float>(gain), halmora::mixer::kMainMixerView);
    }
    if (send)
        return value / 131072.0 + 0.25;
    return value / 65536.0 + 0.5;
}

// The control's normalised value back to a curve value.
int32_t ControlToCurve(AutomationCurve* curve, double x, bool send, bool scaled)
{
    double value = 0.0;
    if (curve->ac_Id == kCurveIdPan)
        value = 32768.0 - x * 65536.0;
    else if (curve->ac_Id == kCurveIdVolume)
    {
        value = halmora::mixer::FaderPosToVolumeWord(static_cast<float>(x), halmora::mixer::kMainMixerView);
        if (curve->ac_Flags & kCurveFaderLaw)
            value = GainValueToFaderPos(static_cast<float>(value));
    }
    else if (send)
        value = x * 131072.0 - 32768.0;
    else if (scaled)
        value = x * 65536.0 - 32768.0;
    return static_cast<int32_t>(std::lround(value));
}

bool IsTouched(const MixerControlState* state)
{
    return state && ((state->mode & kControlTouched) || (state->mode & kControlHeld) || state->dragState != 0);
}

// One curve of one track: expiry, touch release, then either capture or read.
bool FollowCurve(ProjektInfo* play, SampleInfo* track, AutomationCurve* curve, int32_t mode, int64_t position,
                 bool redrawDue, uint32_t now)
{
    int32_t kind = 0;
    int32_t subIndex = 0;
    int32_t send = -1;
    bool scaled = true;
    if (!CurveAddress(track, curve, &kind, &subIndex, &send, &scaled))
        return false;

    const int64_t rate = play->pi_SampleRate > 0 ? play->pi_SampleRate : 44100;
    if (curve->ac_LastWrittenPosition >= 0 && position - curve->ac_LastWrittenPosition > rate)
    {
        curve->ac_TouchedValue = kNoCapturedValue;
        curve->ac_LastWrittenPosition = -1;
        curve->ac_Flags &= ~(kCurveCaptureA | kCurveCaptureB);
    }

    SControl* controls[kMaxFollowControls] = {};
    const int32_t count = halmora::seams::Mixer().parameterControls(play, track, kind, subIndex, controls, kMaxFollowControls, false);
    SControl* main = count > 0 ? controls[0] : nullptr;
    MixerControlState* state = main ? halmora::seams::Mixer().controlState(main) : nullptr;

    if (mode == static_cast<int32_t>(AUTOMATION_TOUCH) && state && (state->mode & kControlTouched) &&
        now - state->lastTouchMs > kTouchReleaseMs)
    {
        ResetControlAutomationState(main);
        MixerRedrawProjectView(play);
    }

    bool capture = false;
    switch (mode)
    {
    case AUTOMATION_WRITE: capture = curve->ac_Id == track->si_CurrentCurveId; break;
    case AUTOMATION_LATCH: capture = curve->ac_TouchedValue != kNoCapturedValue || IsTouched(state); break;
    case AUTOMATION_TOUCH:
    case AUTOMATION_TRIM: capture = IsTouched(state); break;
    default: break;
    }

    if (!capture)
    {
        const double value = CurveToControl(curve, halmora::seams::Tracks().curveValueAt(play, track, position, curve->ac_Id), send >= 0);
        for (int32_t i = 0; i < count; ++i)
        {
            MixerControlState* s = halmora::seams::Mixer().controlState(controls[i]);
            if (s && std::fabs(s->value - value) > 0.000001)
                halmora::seams::Mixer().setControlValue(controls[i], value, 0);
        }
        SControl* indicators[kMaxFollowControls] = {};
        const int32_t shown = halmora::seams::Mixer().parameterControls(play, track, kind, subIndex, indicators, kMaxFollowControls, true);
        for (int32_t i = 0; i < shown; ++i)
        {
            MixerControlState* s = halmora::seams::Mixer().controlState(indicators[i]);
            if (s && std::fabs(s->value - value) > 0.001)
                halmora::seams::Mixer().setControlValue(indicators[i], value, 0);
        }
        return false;
    }
    if (!state)
        return false;
    const int32_t value = ControlToCurve(curve, state->value, send >= 0, scaled);
    halmora::seams::Tracks().writeCurveValue(curve, position, value);
    curve->ac_TouchedValue = value;
    curve->ac_LastWrittenPosition = position;
    curve->ac_LastWrittenValue = value;
    curve->ac_Flags |= kCurveCapturedNow;
    if (!redrawDue)
        curve->ac_Flags |= kCurveChanged;
    return true;
}

DWORD CopyPartsOfKind(int32_t kind)
{
    switch (kind)
    {
    case 200: return 32;
    case 201: return 64;
    case 202:
    case 272:
    case 278: return 16;
    case 203:
    case 274:
    case 212:
    case 320: return 256;
    case 207: return 128;
    case 283:
    case 284:
    case 329:
    case 336: return 8;
    default: return 0x11002788;
    }
}
} // namespace mixer_access_detail

void SetMixerParameter(ProjektInfo* projekt, int32_t kind, int32_t index, int32_t subIndex, double value, DWORD flags)
{
    using namespace mixer_access_detail;
    if (projekt)
        halmora::seams::Mixer().setViewParameter(projekt, 0, nullptr, kind, index, subIndex, value, flags);
}

void SetTrackMixerParameter(SampleInfo* track, int32_t kind, int32_t index, int32_t subIndex, double value,
                            DWORD flags, int32_t viewKind)
{
    if (!track)
        return;
    ProjektInfo* projekt = track->si_Projekt;
    if (viewKind >= 0)
    {
        halmora::seams::Mixer().setViewParameter(projekt, viewKind, track, kind, index, subIndex, value, flags);
        return;
    }
    for (const int32_t* view = halmora::seams::Mixer().mixerViewKinds(); view && *view; ++view)
    {
        halmora::seams::Mixer().setViewParameter(projekt, *view, track, kind, index, subIndex, value, flags);
        flags = (flags & ~1u) | 0x10000u;
    }
}

SControl* FindMasterControl(ProjektInfo* projekt, int32_t kind, int32_t index, int32_t subIndex)
{
    using namespace mixer_access_detail;
    return projekt ? halmora::seams::Mixer().findControl(projekt, 0, kind, index, subIndex) : nullptr;
}

void* GetProjektControlObject(ProjektInfo* projekt) { return halmora::seams::Mixer().controlObject(projekt); }
bool HasDefaultControlObject() { return halmora::seams::Mixer().controlObject(nullptr) != nullptr; }
ProjektInfo* GetPlayProjektAlways() { return halmora::GetPlayProjekt(0); }

void ResetControlAutomationState(SControl* control)
{
    using namespace mixer_access_detail;
    if (!control)
        return;
    halmora::seams::Mixer().setControlValue(control, -1.0, 0x20002);
    if (MixerControlState* state = halmora::seams::Mixer().controlState(control))
        state->mode &= ~kControlTouchMask;
}

bool IsMixerMasterSwitchOn(ProjektInfo* projekt)
{
    using namespace mixer_access_detail;
    if (!projekt || !halmora::seams::Mixer().hasMainMixerView(projekt))
        return false;
    const int32_t* counter = halmora::seams::Mixer().viewSwitchCounter(projekt);
    if (halmora::seams::Mixer().masterMode(projekt) == 1 && counter && *counter > 0)
        return true;
    SControl* control = halmora::seams::Mixer().findControl(projekt, 0, MIXER_MASTER_SWITCH, 0, 0);
    const MixerControlState* state = control ? halmora::seams::Mixer().controlState(control) : nullptr;
    return state && (state->state & 0x4) != 0;
}

void ToggleMixerMasterSwitch(ProjektInfo* projekt)
{
    using namespace mixer_access_detail;
    if (!projekt || projekt->pi_Kind != PI_KIND_ZEZ || !halmora::seams::Mixer().hasMainMixerView(projekt) ||
        !MixerHasMasterChannel(projekt))
        return;
    SControl* first = halmora::seams::Mixer().findControl(projekt, 0, MIXER_MASTER_SWITCH, 0, 0);
    SControl* second = halmora::seams::Mixer().findControl(projekt, 0, MIXER_MASTER_SWITCH2, 0, 0);
    MixerControlState* state = first ? halmora::seams::Mixer().controlState(first) : nullptr;
    const bool masterMode = halmora::seams::Mixer().masterMode(projekt) == 1;
    int32_t delta = 0;
    if (masterMode)
    {
        if (state && !(state->state & 0x1))
        {
            state->state |= 0x1;
            delta = static_cast<int32_t>(std::lround(state->value));
        }
    }
    else
        halmora::seams::Playback().clearMasterChannelBits(projekt, 0x600);
    const double shown = masterMode ? 1.0 : 0.0;
    if (first)
        halmora::seams::Mixer().setControlValue(first, shown, 0);
    if (second)
        halmora::seams::Mixer().setControlValue(second, shown, 0);
    if (int32_t* counter = halmora::seams::Mixer().viewSwitchCounter(projekt))
        *counter += delta;
    halmora::model::PostChange(
        halmora::model::Change::OfMixer(projekt, nullptr, 0, -1, halmora::model::kMixerMasterSection));
    MixerSetMasterCurveFlag(projekt, masterMode);
    halmora::model::PostChange(halmora::model::Change::OfView(projekt, halmora::model::kViewMasterCurves));
    halmora::model::PostChange(
        halmora::model::Change::OfMixer(projekt, nullptr, 0, -1, halmora::model::kMixerMasterControls));
    halmora::model::PostChange(
        halmora::model::Change::OfMixer(projekt, nullptr, 0, -1, halmora::model::kMixerViewControls));
}

void ResetChannelValues(ProjektInfo* projekt)
{
    using namespace mixer_access_detail;
    if (!projekt)
        return;
    const double unity = halmora::mixer::FaderDbToPos(0.0f, halmora::mixer::kMainMixerView);
    int32_t index = 0;
    for (SampleInfo* track = MixerFirstTrack(projekt); track && index < projekt->pi_Mode; track = MixerNextTrack(track), ++index)
    {
        const DWORD flags = halmora::seams::Playback().firstChannelFlags(track);
        halmora::seams::Playback().setFirstChannelFlags(track, flags & ~0x6u);
        track->si_TrackFlags &= ~0x80015u;
        if (flags & kFlaggedChannel)
            continue;
        const bool odd = (index & 1) != 0;
        SetTrackMixerParameter(track, 207, index, 0, 0.5, 0, -1);
        SetTrackMixerParameter(track, MIXER_VOLUME, index, 0, unity, 0, -1);
        SControl* pan = halmora::seams::Mixer().findControl(projekt, 0, MIXER_PAN, index, 0);
        if (track->si_Channels == 1)
        {
            if (pan)
                halmora::seams::Mixer().setControlValue(pan, odd ? 1.0 : 0.0, 0);
            halmora::seams::Playback().setFirstChannelFlags(track, halmora::seams::Playback().firstChannelFlags(track) | 0x1);
            if (odd)
                SetTrackMixerParameter(track, 300, index, 0, 1.0, 0, -1);
        }
        else
        {
            if (pan)
                halmora::seams::Mixer().setControlValue(pan, 0.5, 0);
            if (odd)
                SetTrackMixerParameter(track, 300, index, 0, MixerTrackPanWord(track), 0, -1);
        }
        halmora::model::PostChange(halmora::model::Change::OfMixer(projekt, nullptr, 0, -1, halmora::model::kMixerLayout));
    }
    if (halmora::seams::Mixer().programMixerState() != 1)
        SetMixerParameter(projekt, 210, kAllTracks, 0, unity, 0);
    SetMixerParameter(projekt, 310, kAllTracks, 0, 1.0, 0);
}

void FreeAllTrackRoutes(ProjektInfo* projekt)
{
    using namespace mixer_access_detail;
    if (!projekt || !MixerHasMasterChannel(projekt))
        return;
    for (SampleInfo* track = MixerFirstTrack(projekt); track; track = MixerNextTrack(track))
        halmora::routing::FreeTrackRoutes(track);
    halmora::model::PostChange(halmora::model::Change::OfMixer(projekt, nullptr, 0, -1, halmora::model::kMixerLayout));
}

void ResetMasterAndEffects(ProjektInfo* projekt)
{
    using namespace mixer_access_detail;
    if (!projekt || !MixerHasMasterChannel(projekt))
        return;
    for (SampleInfo* track = MixerFirstTrack(projekt); track; track = MixerNextTrack(track))
        if (!(halmora::seams::Playback().firstChannelFlags(track) & kFlaggedChannel))
            halmora::seams::Playback().resetTrackChannel(projekt, track);
    for (int32_t kind : {204, 203, 274, 275, 276})
        SetMixerParameter(projekt, kind, kAllTracks, 0, -1.0, 0);
    halmora::seams::Playback().resetMasterChannel(projekt);
    halmora::model::PostChange(halmora::model::Change::OfMixer(projekt, nullptr, 0, -1, halmora::model::kMixerLayout));
    SetMixerParameter(projekt, 320, kAllTracks, 0, 0.0, 0);
    halmora::seams::Playback().resetMasterEffects(projekt);
    halmora::model::PostChange(halmora::model::Change::OfView(projekt, halmora::model::kViewMasterEffects));
}

void ResetMixerToDefaults(ProjektInfo* projekt)
{
    using namespace mixer_access_detail;
    if (!projekt)
        return;
    ResetChannelValues(projekt);
    FreeAllTrackRoutes(projekt);
    ResetMasterAndEffects(projekt);
    halmora::model::PostChange(halmora::model::Change::OfMixer(projekt, nullptr, 0, -1, halmora::model::kMixerState));
    halmora::model::PostChange(
        halmora::model::Change::OfMixer(projekt, nullptr, 0, -1, halmora::model::kMixerViewControls));
}

bool HandleMixerCommand(ProjektInfo* projekt, int32_t command, int32_t viewKind)
{
    using namespace mixer_access_detail;
    if (!projekt)
        return false;
    SControl* control = halmora::seams::Mixer().focusedControl(projekt, viewKind);
    int32_t kind = 0;
    int32_t index = 0;
    int32_t slot = 0;
    DWORD paramFlags = 0;
    if (control)
        halmora::seams::Mixer().controlAddress(control, &kind, &index, &slot, &paramFlags);
    const bool onFlagged = kind == 212 || kind == 320 || kind == 329 || kind == 336;
    SampleInfo* track = nullptr;
    if (control)
        track = onFlagged ? GetTrackByIndex(projekt, kTrackIndexFlagged)
                          : (index == kTrackIndexNone ? nullptr : GetTrackByIndex(projekt, index));

    switch (command)
    {
    case kCommandPluginEditor:
    {
        const bool trackSlot = kind == 283 || kind == 284;
        const bool masterSlot = kind == 329 || kind == 336;
        if (!control || (!trackSlot && !masterSlot))
            return false;
        halmora::model::BeginUndoGroup(projekt, 5528, 0);
        MixerFxSlotAction(projekt, track, masterSlot, slot, 8, 0x40000);
        halmora::model::EndUndoGroup(projekt, true);
        return true;
    }
    case kCommandSwitchOff:
    case kCommandSwitchOn:
        if (!control || !(paramFlags & 0x10000000))
            return false;
        halmora::seams::Mixer().setSwitchState(control, command == kCommandSwitchOn);
        return true;
    case kCommandCopy:
    case kCommandPaste:
    {
        if (!halmora::model::IsFeatureEnabled(halmora::model::kFeatureMixerCopyPaste))
            return false;
        const bool copy = command == kCommandCopy;
        if (!control || kind == 277 || kind == 304)
        {
            if (copy)
                SetContextMenuKind(38, 0);
            MixerPostMainFrameCommand(copy ? kMainFrameCopy : kMainFramePaste);
            return true;
        }
        const DWORD parts = CopyPartsOfKind(kind);
        const int32_t partSlot = parts == 8 ? slot : 0;
        if (copy)
            halmora::seams::Plugins().copyTrackParts(projekt, track, parts, partSlot);
        else
            halmora::seams::Document().pasteTrackParts(projekt, track, parts, partSlot);
        return true;
    }
    default: return false;
    }
}

void FollowAutomation(ProjektInfo* playObject, int64_t position, bool force)
{
    using namespace mixer_access_detail;
    // One attempt: a pass still running elsewhere means this one is skipped.
    if (!TryEnterCounted(&g_followClaim, 0, 0))
        return;
    if (playObject && playObject->pi_Kind == PI_KIND_ZEZ)
    {
        const uint32_t now = timeGetTime();
        bool redrawDue = false;
        if (halmora::model::Hooks().threadSlot() == 0 && !force &&
            (now - g_lastCurveRedraw >= static_cast<uint32_t>(kRedrawIntervalMs) || now < g_lastCurveRedraw))
        {
            redrawDue = true;
            g_lastCurveRedraw = now;
        }
        const bool scaleReadMode =
            halmora::model::Hooks().factorSetting(halmora::model::kSettingScaleAutomationInReadMode) > 1;
        for (SampleInfo* track = MixerFirstTrack(playObject); track; track = MixerNextTrack(track))
        {
            // A negative mode is Off; bit 0x100 only suspends writing, so the curves are read.
            const int32_t raw = static_cast<int32_t>(track->si_AutomationMode);
            if (raw < 0)
                continue;
            int32_t mode = raw & 0xFF;
            if (mode == 0 || (raw & static_cast<int32_t>(AUTOMATION_OFF)))
                mode = scaleReadMode ? -1 : 0;
            if (IsAutomationModifierDown())
                mode = static_cast<int32_t>(AUTOMATION_TOUCH);
            if (mode < 0)
                continue;
            bool redrawTrack = false;
            for (AutomationCurve* curve = NextCurveInList(&track->si_CurvePoints, nullptr); curve;
                 curve = NextCurveInList(&track->si_CurvePoints, curve))
            {
                if (!(curve->ac_Flags & kCurveActive) || halmora::routing::IsEntryEditFlagged(nullptr, curve))
                    continue;
                if (redrawDue && (curve->ac_Flags & kCurveChanged))
                {
                    curve->ac_Flags &= ~kCurveChanged;
                    redrawTrack = true;
                }
                if (FollowCurve(playObject, track, curve, mode, position, redrawDue, now) && redrawDue)
                    redrawTrack = true;
            }
            if (redrawTrack)
                halmora::model::PostChange(
                    halmora::model::Change::OfView(playObject, halmora::model::kViewTrackCurves, track));
        }
    }
    // The captured values become points on the main thread.
    if (playObject && halmora::model::Hooks().threadSlot() == 0)
    {
        halmora::tracks::AutomationWriterUnit unit;
        if (const halmora::AudioOutUnit* playing = halmora::GetActiveAudioOutUnit(playObject, 0))
        {
            unit.blockLength = playing->aou_BlockFrames;
            unit.playFactor = playing->aou_Speed;
        }
        halmora::tracks::DrainAutomationValues(playObject, unit);
    }
    g_lastFollowPosition.store(position, std::memory_order_relaxed);
    LeaveCounted(&g_followClaim);
}

int64_t GetLastFollowPosition() { return mixer_access_detail::g_lastFollowPosition.load(std::memory_order_relaxed); }
