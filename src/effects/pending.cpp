// Effect processing that lives in effect modules not written yet. The modules' effect types
// (time stretch and pitch, resamplers and converters, reverbs, dynamics, restoration ...) are
// created through the module loader; until their modules are built the loader finds no file,
// reports it once per id and the chain gets no effect. Nothing stands in for them: a
// pass-through in place of a resampler or a stretcher would play at the wrong speed or pitch.
#include "platform/base/Pending.h"
#include "effects/AudioHost.h"
#include "effects/EffectSettings.h"

#include <cstdint>

namespace halmora::effects
{
void DspDllModuleNotBuilt(int32_t effectTypeId)
{
    (void)effectTypeId;
    HALMORA_PENDING("DspDllMain of the DSP_DLL_nn effect modules");
}
} // namespace halmora::effects

// Needs: the playback engine's play/stop toggle (MySpace), not built.
void CAudioHost::TogglePlayback(IAudioEffect*)
{
    HALMORA_PENDING("CAudioHost::TogglePlayback");
}

// Needs: the studio buffer size as loaded at start-up, readable on the processing threads (the
// settings registry reads the profile, which those threads must not).
int32_t CAudioHost::GetStudioBufferSize()
{
    HALMORA_PENDING("CAudioHost::GetStudioBufferSize");
    return 0;
}

// Needs: effect windows (CDspFXWindow) and the effect dialog titles, not built.
void CAudioHost::SetEffectWindowTitle(void*, int32_t, int32_t, IAudioEffect*, const char*)
{
    HALMORA_PENDING("CAudioHost::SetEffectWindowTitle");
}

// Needs: the options dialog of destructive effect processing (bounce dialogs), not built.
void CAudioHost::ShowDestructiveEffectOptions()
{
    HALMORA_PENDING("CAudioHost::ShowDestructiveEffectOptions");
}

// Needs: the main frame window, not built.
void CAudioHost::SendMainFrameMessage(uint32_t, uint64_t, int64_t)
{
    HALMORA_PENDING("CAudioHost::SendMainFrameMessage");
}

// Needs: the effect help ids and the program's help, not built.
void CAudioHost::ShowEffectHelp(int32_t)
{
    HALMORA_PENDING("CAudioHost::ShowEffectHelp");
}

// Needs: the host services for settings and effect windows, not built.
bool CAudioHost::IsHostFeatureSupported(int32_t)
{
    HALMORA_PENDING("CAudioHost::IsHostFeatureSupported");
    return false;
}

// Needs: the opened-for-an-effect mark of projects (project access), not built.
void CAudioHost::ClearEffectProjectMarks()
{
    HALMORA_PENDING("CAudioHost::ClearEffectProjectMarks");
}

// Needs: the range message, the web settings file and the video player, not built.
void CAudioHost::ShowTutorial(int32_t)
{
    HALMORA_PENDING("CAudioHost::ShowTutorial");
}

// Needs: the host services for program-wide values, not built.
void CAudioHost::SetHostValue(int32_t, int64_t*, double*, const char*, int64_t)
{
    HALMORA_PENDING("CAudioHost::SetHostValue");
}

// Needs: the host services for program-wide values, not built.
int64_t CAudioHost::GetHostValue(int32_t, int32_t*, double*, char*, int32_t)
{
    HALMORA_PENDING("CAudioHost::GetHostValue");
    return 0;
}

// Needs: the skinned mixer's channel records, not built.
void CAudioHost::RefreshTrackChannelControls(void*, IAudioEffect*)
{
    HALMORA_PENDING("CAudioHost::RefreshTrackChannelControls");
}

// Needs: the track dialogs' Advanced Dynamics switch, not built.
bool CAudioHost::SwitchAdvancedDynamics(IAudioEffect*, void*, int32_t)
{
    HALMORA_PENDING("CAudioHost::SwitchAdvancedDynamics");
    return false;
}

// Needs: the owner lookup of effects and the peak search of the edit operations, not built.
float CAudioHost::GetObjectPeakLevel(IAudioEffect*)
{
    HALMORA_PENDING("CAudioHost::GetObjectPeakLevel");
    return -200.0f;
}

// Needs: the plug-in browser's preset folders, not built.
bool CAudioHost::GetEffectPresetFolder(const char*, const char*, char*)
{
    HALMORA_PENDING("CAudioHost::GetEffectPresetFolder");
    return false;
}

// Needs: the host services' language numbers, not built.
int32_t CAudioHost::GetLanguageNumber()
{
    HALMORA_PENDING("CAudioHost::GetLanguageNumber");
    return 0;
}

// Needs: the host services' information record, not built.
void CAudioHost::GetHostInfo(HostInfo*)
{
    HALMORA_PENDING("CAudioHost::GetHostInfo");
}

// Needs: the host services' option queries, not built.
bool CAudioHost::IsHostOptionEnabled(int32_t)
{
    HALMORA_PENDING("CAudioHost::IsHostOptionEnabled");
    return false;
}

// Needs: the data model's desktop work area, not built.
void CAudioHost::GetDesktopWorkArea(HostRect*)
{
    HALMORA_PENDING("CAudioHost::GetDesktopWorkArea");
}

// Needs: the main frame window, not built.
void* CAudioHost::GetMainFrameWindow()
{
    HALMORA_PENDING("CAudioHost::GetMainFrameWindow");
    return nullptr;
}

// Needs: the effect windows and their host services, not built.
void* CAudioHost::EffectWindowCommand(int32_t, void*, void*, uint32_t, int32_t)
{
    HALMORA_PENDING("CAudioHost::EffectWindowCommand");
    return nullptr;
}

// Needs: the host services' popup menus, not built.
bool CAudioHost::ShowPopupMenu(void*, uint32_t, int32_t, int32_t, void*, const char**, int32_t)
{
    HALMORA_PENDING("CAudioHost::ShowPopupMenu");
    return false;
}

// Needs: the host services' commands, not built.
int64_t CAudioHost::HostCommand(int32_t, void*, void*, int32_t, int32_t)
{
    HALMORA_PENDING("CAudioHost::HostCommand");
    return 0;
}

// Needs: the playback engine's StopOutput.
void CAudioHost::StopOutput(int32_t)
{
    HALMORA_PENDING("StopOutput");
}

// Needs: shortcut folders in paths (the data model's ".lnk" resolution).
void CAudioHost::ResolveShortcutFolders(char*)
{
    HALMORA_PENDING("ResolveShortcutFolders");
}

