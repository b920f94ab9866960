// The pending stand-ins of the device half of the units: each logs its name once and refuses.
#include "playback/seams/UnitDeviceServices.h"

#include "platform/base/Pending.h"

namespace halmora::seams
{
namespace
{
constinit ServiceTable<halmora::UnitDeviceServices> g_unitDevices{halmora::UnitDeviceServices{
    .openDevice = [](halmora::AudioOutUnit*, int32_t, const WAVEFORMATEX*, bool) -> uint32_t
    {
        HALMORA_PENDING("OpenWaveOutDevice");
        return MMSYSERR_NODRIVER;
    },
    .closeDevice = [](halmora::AudioOutUnit*) -> uint32_t
    {
        HALMORA_PENDING("CloseUnitDevice");
        return MMSYSERR_NODRIVER;
    },
    .attachBlock = [](halmora::AudioOutUnit*, int32_t, WAVEHDR*, uint8_t*) { HALMORA_PENDING("AttachUnitBlock"); },
    .prepareHeader = [](halmora::AudioOutUnit*, WAVEHDR*) -> uint32_t
    {
        HALMORA_PENDING("PrepareUnitHeader");
        return MMSYSERR_NODRIVER;
    },
    .unprepareHeader = [](halmora::AudioOutUnit*, WAVEHDR*) -> uint32_t
    {
        HALMORA_PENDING("UnprepareUnitHeader");
        return MMSYSERR_NODRIVER;
    },
    .writeBlock = [](halmora::AudioOutUnit*, int32_t, WAVEHDR*) -> int32_t
    {
        HALMORA_PENDING("WriteUnitBlock");
        return static_cast<int32_t>(MMSYSERR_NODRIVER);
    },
    .stopDevice = [](halmora::AudioOutUnit*) -> uint32_t
    {
        HALMORA_PENDING("StopUnitDevice");
        return MMSYSERR_NODRIVER;
    },
    .restartDevice = [](halmora::AudioOutUnit*) -> uint32_t
    {
        HALMORA_PENDING("RestartUnitDevice");
        return MMSYSERR_NODRIVER;
    },
    .devicePosition = [](halmora::AudioOutUnit*) -> int64_t
    {
        HALMORA_PENDING("GetUnitDevicePosition");
        return -1;
    },
    .devicePeriodFrames = [](halmora::AudioOutUnit*) -> int32_t
    {
        HALMORA_PENDING("GetUnitDevicePeriod");
        return 0;
    },
    .startDeviceOutput = [](ProjektInfo*, uint64_t) -> int32_t
    {
        HALMORA_PENDING("StartDeviceOutput");
        return 0;
    },
    .deviceName = [](int32_t, char* name, int32_t size) -> bool
    {
        HALMORA_PENDING("GetWaveOutDeviceCaps");
        if (name && size > 0)
            name[0] = '\0';
        return false;
    },
    .asioOutput = []() -> bool
    {
        HALMORA_PENDING("IsAsioDeviceMode");
        return false;
    },
    .showAsioControlPanel = []() { HALMORA_PENDING("OpenAsioControlPanel"); },
    .inputDeviceName = [](int32_t, char* name, int32_t size) -> bool
    {
        HALMORA_PENDING("GetWaveInDeviceCaps");
        if (name && size > 0)
            name[0] = '\0';
        return false;
    },
    // Without the device layer no unit shares a device: nothing to link.
    .linkedPairs = [](halmora::AudioOutUnit*) -> int32_t
    {
        HALMORA_PENDING("LinkedDevicePairs");
        return 0;
    },
    .linkDeviceGroups = []() { HALMORA_PENDING("MarkLinkedDeviceGroups"); },
    .startLinkedDevices = []() -> int32_t
    {
        HALMORA_PENDING("StartLinkedDevices");
        return 1;
    },
    .sendLinkedBlock = [](halmora::AudioOutUnit*, WAVEHDR*) -> int32_t
    {
        HALMORA_PENDING_RT("SendMultichannelBlock");
        return 0;
    },
    // The render threads reach these: they only note their names (reported from the main thread).
    .diskCacheRead = [](ProjektInfo*, SampleInfo*, PlayListEntry*, int64_t, int32_t, float*) -> int32_t
    {
        HALMORA_PENDING_RT("ReadFromDiskCache");
        return 0;
    },
    .diskCachePosition = [](ProjektInfo*, int64_t) { HALMORA_PENDING_RT("UpdateCachePosition"); },
}};
const TableRegistration<halmora::UnitDeviceServices> g_unitDevicesRegistration{"UnitDeviceServices"};
} // namespace

template <> ServiceTable<halmora::UnitDeviceServices>& Storage<halmora::UnitDeviceServices>()
{
    return g_unitDevices;
}
} // namespace halmora::seams

namespace halmora
{
const UnitDeviceServices& UnitDevices() { return seams::Storage<UnitDeviceServices>().Get(); }
UnitDeviceServices InstallUnitDeviceServices(const UnitDeviceServices& services)
{
    return seams::Install(services);
}
} // namespace halmora
