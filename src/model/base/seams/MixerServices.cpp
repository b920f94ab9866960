// The pending stand-ins of MixerServices, the table of the mixer: each logs its name once and answers what
// its callers rely on until the owner installs its function.
#include "model/base/seams/MixerServices.h"

#include "platform/base/Pending.h"

namespace halmora::seams
{
namespace
{
constinit ServiceTable<MixerServices> g_mixerServices{MixerServices{
    .setUpProjectMixer = [](ProjektInfo*, int32_t) { HALMORA_PENDING("SetupProjectMixer"); },
    .closeProjectMixer = [](ProjektInfo*) { HALMORA_PENDING("CloseProjectMixer"); },
    .copyMuteSoloDisplayBits = [](ProjektInfo*) { HALMORA_PENDING("CopyMuteSoloDisplayBits"); },
    .getChannelGroup = [](SampleInfo*, int32_t) -> int32_t
    {
        HALMORA_PENDING("GetChannelGroup");
        return 0;
    },
    .skinColourFile = [](int32_t, char* path, int32_t capacity) -> bool
    {
        HALMORA_PENDING("ApplySkinDefaultColours");
        if (path && capacity > 0) *path = '\0';
        return false;
    },
    .clearHardwareDisplay = []() { HALMORA_PENDING("SendHwDisplayText"); },
    .mixerViewKinds = []() -> const int32_t*
    {
        HALMORA_PENDING("MixerViewList");
        static const int32_t none[1] = {0};
        return none;
    },
    .hasMainMixerView = [](ProjektInfo*) -> bool
    {
        HALMORA_PENDING("GetMixerControl");
        return false;
    },
    .setViewParameter = [](ProjektInfo*, int32_t, SampleInfo*, int32_t, int32_t, int32_t, double, DWORD)
    { HALMORA_PENDING("SControl::SetValueForParameter"); },
    .findControl = [](ProjektInfo*, int32_t, int32_t, int32_t, int32_t) -> SControl*
    {
        HALMORA_PENDING("FindMixerControl");
        return nullptr;
    },
    .focusedControl = [](ProjektInfo*, int32_t) -> SControl*
    {
        HALMORA_PENDING("GetFocusedMixerControl");
        return nullptr;
    },
    .controlAddress =
        [](SControl*, int32_t* kind, int32_t* index, int32_t* subIndex, DWORD* paramFlags)
    {
        HALMORA_PENDING("SControl::GetParameter");
        *kind = 0;
        *index = 0;
        *subIndex = 0;
        *paramFlags = 0;
    },
    .controlState = [](SControl*) -> MixerControlState*
    {
        HALMORA_PENDING("SControl::State");
        return nullptr;
    },
    .setControlValue = [](SControl*, double, DWORD) { HALMORA_PENDING("SControl::SetValue"); },
    .setSwitchState = [](SControl*, bool) { HALMORA_PENDING("SControl::SetSwitchState"); },
    .parameterControls = [](ProjektInfo*, SampleInfo*, int32_t, int32_t, SControl**, int32_t, bool) -> int32_t
    {
        HALMORA_PENDING("GetTrackControlGroup");
        return 0;
    },
    .controlObject = [](ProjektInfo*) -> void*
    {
        HALMORA_PENDING("GetMixerControlObject");
        return nullptr;
    },
    .programMixerState = []() -> int32_t
    {
        HALMORA_PENDING("ProgramMixerState");
        return 0;
    },
    .masterMode = [](ProjektInfo*) -> int32_t
    {
        HALMORA_PENDING("MixerMasterMode");
        return 0;
    },
    .viewSwitchCounter = [](ProjektInfo*) -> int32_t*
    {
        HALMORA_PENDING("MixerViewSwitchCounter");
        return nullptr;
    },
    .monitoringLevel = []() -> float
    {
        HALMORA_PENDING("MonitoringSectionLevel");
        return 1.0f;
    },
    .monitoringSoloFactor = [](ProjektInfo*) -> float
    {
        HALMORA_PENDING("MonitoringSoloFactor");
        return 1.0f;
    },
    // Without the mixer the file layer keeps its chunks as they were read.
    .readMixerChunk = [](ProjektInfo*, DWORD, const BYTE*, size_t, MixerChunkLoad*) -> int32_t
    {
        HALMORA_PENDING("ReadZezMixerChunk");
        return -1;
    },
    .writeMixerChunks = [](ProjektInfo*, DWORD, DWORD, MixerChunkPut, void*) -> int32_t
    {
        HALMORA_PENDING("WriteZezMasterSection");
        return -1;
    },
    .readTrackMixerChunk = [](ProjektInfo*, SampleInfo*, DWORD, const BYTE*, size_t, MixerChunkLoad*) -> int32_t
    {
        HALMORA_PENDING("ReadZezTrack (mixer link entries)");
        return -1;
    },
    .writeTrackMixerChunks = [](ProjektInfo*, SampleInfo*, DWORD, DWORD, MixerChunkPut, void*) -> int32_t
    {
        HALMORA_PENDING("WriteZezTrack (mixer link entries)");
        return -1;
    },
    .takeMasterSection = [](ProjektInfo*, ProjektInfo*) { HALMORA_PENDING("LoadMixerSetup (master section)"); },
    .setChannelSoloed = [](SampleInfo*, bool) { HALMORA_PENDING("SetMixerChannelSoloed"); },
    .refreshSoloRouting = [](ProjektInfo*) { HALMORA_PENDING("RefreshSoloRouting"); },
    .setMasterPluginsBypass = [](ProjektInfo*, bool) { HALMORA_PENDING("SetMasterPluginsBypass"); },
}};
const TableRegistration<MixerServices> g_mixerRegistration{"MixerServices"};
} // namespace

template <> ServiceTable<MixerServices>& Storage<MixerServices>()
{
    return g_mixerServices;
}
} // namespace halmora::seams
