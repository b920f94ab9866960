// Neighbours of the routing code whose owners are not built yet.
#include "platform/base/Pending.h"
#include "routing/CurveNames.h"

#include <cstdio>

namespace halmora::routing
{
// The plug-in host names plug-ins and their parameters.
int32_t PluginParameterName(ProjektInfo*, SampleInfo*, PlayListEntry*, int32_t, int32_t, char* text, size_t textSize)
{
    HALMORA_PENDING("GetPluginParameterName");
    if (text && textSize > 0)
        std::snprintf(text, textSize, "???");
    return 0;
}
} // namespace halmora::routing

// ---- owners of the track sections' neighbours (routing/SectionNeighbours.h) -------------------
#include "routing/SectionNeighbours.h"

#include "playback/MixerChannel.h"

namespace halmora::routing
{
IAudioEffect* TrackPluginSlotEffect(ProjektInfo*, SampleInfo*, int32_t, int32_t, bool)
{
    HALMORA_PENDING("GetTrackPluginSlotEffect");
    return nullptr;
}

IAudioEffect* InsertTrackInternalEffect(ProjektInfo*, SampleInfo*, int32_t, int32_t)
{
    HALMORA_PENDING("InsertInternalEffectPlugin");
    return nullptr;
}

void OpenTrackPluginEditor(ProjektInfo*, SampleInfo*, IAudioEffect*, int32_t)
{
    HALMORA_PENDING("ResetPlugin (open the plug-in's editor)");
}

void OpenSectionWindow(ProjektInfo*, SampleInfo*, int32_t code, int32_t, bool)
{
    switch (code)
    {
    case 2:
    case 94:
        HALMORA_PENDING("OpenTrackEqEditor");
        break;
    case 4:
        HALMORA_PENDING("OpenTrackDynamicsEditor");
        break;
    case 69:
        HALMORA_PENDING("OpenDistortionEditor");
        break;
    case 73:
    case 74:
        HALMORA_PENDING("OpenAuxRoutingDialog");
        break;
    default:
        HALMORA_PENDING("OpenTrackPanner");
        break;
    }
}

void CloseSectionWindow(ProjektInfo*, SampleInfo*, int32_t code, int32_t)
{
    if (code == 2 || code == 94)
        HALMORA_PENDING("CloseTrackEqEditor");
    else if (code == 4)
        HALMORA_PENDING("CloseTrackDynamicsEditor");
    else
        HALMORA_PENDING("CloseDistortionEditor");
}

void OpenPluginsWindow(ProjektInfo*, SampleInfo*, MixerChannel*, const char*)
{
    HALMORA_PENDING("OpenDirectXPluginsWindow");
}

void RefreshTrackDirectX(ProjektInfo*, SampleInfo*)
{
    HALMORA_PENDING("RefreshTrackDirectXChain");
}

const char* TrackSpeakerName(SampleInfo*, int32_t)
{
    HALMORA_PENDING("GetSpeakerChannelName");
    return "";
}

bool PerTrackInputMonitoringAllowed()
{
    HALMORA_PENDING("TrackInputMonitoringOption");
    return true;
}

bool GlobalInputMonitoringOn()
{
    HALMORA_PENDING("GlobalInputMonitoring");
    return true;
}

bool LiveEffectMonitoringPossible()
{
    HALMORA_PENDING("LiveSoftwareFxMonitoringPossible");
    return true;
}

bool AsioInputMonitoringRunning()
{
    HALMORA_PENDING("AsioInputMonitoringRunning");
    return false;
}

SampleInfo* EffectHostTrack(ProjektInfo*, int32_t)
{
    HALMORA_PENDING("GetPluginHostTrack");
    return nullptr;
}

// A channel without DirectX chains or plug-in array has no entries; the hosts list the others.
int32_t DirectXEntryCount(MixerChannel* channel, int32_t list)
{
    if (!channel || list < 0 || list > 1 || !channel->mc_DxChains[list])
        return 0;
    HALMORA_PENDING("DxFilterGraph::GetFilterCount");
    return 0;
}

int32_t DirectXEntryName(MixerChannel*, int32_t, int32_t, char* text, size_t size, bool)
{
    HALMORA_PENDING("DxFilterGraph::GetFilterName");
    if (text && size)
        text[0] = 0;
    return 0;
}

int32_t ChannelPluginCount(MixerChannel* channel, PluginGroup)
{
    if (!channel || !channel->mc_Plugins)
        return 0;
    HALMORA_PENDING("VSTArrayCountPlugins");
    return 0;
}

bool ChannelPluginEntry(MixerChannel*, PluginGroup, int32_t, char* text, size_t size, uint32_t, int32_t*, bool*, bool*)
{
    HALMORA_PENDING("VSTArrayGetPluginName");
    if (text && size)
        text[0] = 0;
    return false;
}

const char* InstrumentName(ProjektInfo*, int32_t)
{
    HALMORA_PENDING("FindVSTInstrument");
    return nullptr;
}
} // namespace halmora::routing

// ---- the plug-in host's slot arrays for the curve code (routing/CurveAutomationState.h) ------
#include "routing/CurveAutomationState.h"

namespace halmora::routing
{
// The plug-in host's slot arrays: until it comes, no slot can be asked, and the curve code
// changes nothing on the host's account.
const PluginSlotAccess& HostPluginSlots()
{
    static const PluginSlotAccess host{
        .instanceAt = [](ProjektInfo*, SampleInfo*, PlayListEntry*, int32_t) -> int64_t
        {
            HALMORA_PENDING("VSTArrayGetPlugin (instance id of a slot)");
            return kPluginHostUnknown;
        },
        .findIndexById = [](ProjektInfo*, SampleInfo*, PlayListEntry*, uint32_t) -> int64_t
        {
            HALMORA_PENDING("VSTArrayFindPluginById");
            return kPluginHostUnknown;
        },
        .setSlotIndex = [](ProjektInfo*, SampleInfo*, PlayListEntry*, int32_t) { HALMORA_PENDING("SetSlotIndex"); },
    };
    return host;
}

void ResyncInstrumentSlots(ProjektInfo*) { HALMORA_PENDING("ResyncInstrumentSlots"); }

// The effect automation's record of a curve's parameter.
void NotifyCurveRemoved(SampleInfo*, PlayListEntry*, int32_t) { HALMORA_PENDING("NotifyCurveRemoved"); }

// The automation menu's context (the arranger view's lanes and object automation option).
bool IsObjectAutomationContext(SampleInfo*)
{
    HALMORA_PENDING("IsObjectAutomationContext");
    return false;
}
} // namespace halmora::routing
