// Effect processing that lives in effect modules not written yet. The modules' effect types
// (time stretch and pitch, resamplers and converters, reverbs, dynamics, restoration ...) are
// created through the module loader; until their modules are built the loader finds no file,
// reports it once per id and the chain gets no effect. Nothing stands in for them: a
// pass-through in place of a resampler or a stretcher would play at the wrong speed or pitch.
#include "platform/base/Pending.h"
#include "effects/AudioHost.h"

#include <cstdint>

namespace halmora::effects
{
void DspDllModuleNotBuilt(int32_t effectTypeId)
{
    (void)effectTypeId;
    HALMORA_PENDING("DspDllMain of the DSP_DLL_nn effect modules");
}
} // namespace halmora::effects

// Needs: MySpace play/stop toggle of the playback engine.
void CAudioHost::TogglePlayback(IAudioEffect*)
{
    HALMORA_PENDING("CAudioHost::TogglePlayback");
}

// Needs: studio buffer size setting.
int32_t CAudioHost::GetStudioBufferSize()
{
    HALMORA_PENDING("CAudioHost::GetStudioBufferSize");
    return 0;
}

// Needs: effect window titles.
void CAudioHost::SetEffectWindowTitle(void*, int32_t, int32_t, IAudioEffect*, const char*)
{
    HALMORA_PENDING("CAudioHost::SetEffectWindowTitle");
}

// Needs: destructive effect options dialog.
void CAudioHost::ShowDestructiveEffectOptions()
{
    HALMORA_PENDING("CAudioHost::ShowDestructiveEffectOptions");
}

// Needs: main frame.
void CAudioHost::SendMainFrameMessage(uint32_t, uint64_t, int64_t)
{
    HALMORA_PENDING("CAudioHost::SendMainFrameMessage");
}

// Needs: effect help.
void CAudioHost::ShowEffectHelp(int32_t)
{
    HALMORA_PENDING("CAudioHost::ShowEffectHelp");
}

// Needs: host feature query.
bool CAudioHost::IsHostFeatureSupported(int32_t)
{
    HALMORA_PENDING("CAudioHost::IsHostFeatureSupported");
    return false;
}

// Needs: open project marks.
void CAudioHost::ClearEffectProjectMarks()
{
    HALMORA_PENDING("CAudioHost::ClearEffectProjectMarks");
}

// Needs: tutorial.
void CAudioHost::ShowTutorial(int32_t)
{
    HALMORA_PENDING("CAudioHost::ShowTutorial");
}

// Needs: program-wide host values.
void CAudioHost::SetHostValue(int32_t, int64_t*, double*, const char*, int64_t)
{
    HALMORA_PENDING("CAudioHost::SetHostValue");
}

// Needs: program-wide host values.
int64_t CAudioHost::GetHostValue(int32_t, int32_t*, double*, char*, int32_t)
{
    HALMORA_PENDING("CAudioHost::GetHostValue");
    return 0;
}

// Needs: mixer channel records.
void CAudioHost::RefreshTrackChannelControls(void*, IAudioEffect*)
{
    HALMORA_PENDING("CAudioHost::RefreshTrackChannelControls");
}

// Needs: track effect slots.
bool CAudioHost::SwitchAdvancedDynamics(IAudioEffect*, void*, int32_t)
{
    HALMORA_PENDING("CAudioHost::SwitchAdvancedDynamics");
    return false;
}

// Needs: object peak search.
float CAudioHost::GetObjectPeakLevel(IAudioEffect*)
{
    HALMORA_PENDING("CAudioHost::GetObjectPeakLevel");
    return -200.0f;
}

// Needs: effect preset folders.
bool CAudioHost::GetEffectPresetFolder(const char*, const char*, char*)
{
    HALMORA_PENDING("CAudioHost::GetEffectPresetFolder");
    return false;
}

// Needs: user-interface font.
void CAudioHost::GetHostFontName(char* buffer, int32_t size, uint32_t)
{
    HALMORA_PENDING("CAudioHost::GetHostFontName");
    if (buffer != nullptr && size > 0) buffer[0] = '\0';
}

// Needs: user-interface language.
int32_t CAudioHost::GetLanguageNumber()
{
    HALMORA_PENDING("CAudioHost::GetLanguageNumber");
    return 0;
}

// Needs: host information record.
void CAudioHost::GetHostInfo(HostInfo*)
{
    HALMORA_PENDING("CAudioHost::GetHostInfo");
}

// Needs: host options.
bool CAudioHost::IsHostOptionEnabled(int32_t)
{
    HALMORA_PENDING("CAudioHost::IsHostOptionEnabled");
    return false;
}

// Needs: desktop work area.
void CAudioHost::GetDesktopWorkArea(HostRect*)
{
    HALMORA_PENDING("CAudioHost::GetDesktopWorkArea");
}

// Needs: main frame.
void* CAudioHost::GetMainFrameWindow()
{
    HALMORA_PENDING("CAudioHost::GetMainFrameWindow");
    return nullptr;
}

// Needs: effect windows.
void* CAudioHost::EffectWindowCommand(int32_t, void*, void*, uint32_t, int32_t)
{
    HALMORA_PENDING("CAudioHost::EffectWindowCommand");
    return nullptr;
}

// Needs: noise sample manager.
void* CAudioHost::CreateNoiseSampleManager()
{
    HALMORA_PENDING("CAudioHost::CreateNoiseSampleManager");
    return nullptr;
}

// Needs: popup menus.
bool CAudioHost::ShowPopupMenu(void*, uint32_t, int32_t, int32_t, void*, const char**, int32_t)
{
    HALMORA_PENDING("CAudioHost::ShowPopupMenu");
    return false;
}

// Needs: host commands.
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
