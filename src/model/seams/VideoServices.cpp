// The pending stand-ins of VideoServices, the table of the video subsystem: each logs its name once and
// answers what its callers rely on until the owner installs its function.
#include "model/seams/VideoServices.h"

#include "model/records/ProjektInfo.h"

#include "platform/base/Pending.h"

namespace halmora::seams
{
namespace
{
constinit ServiceTable<VideoServices> g_videoServices{VideoServices{
    .releaseVideoViews = [](ProjektInfo*, bool) { HALMORA_PENDING("ReleaseVideoViews"); },
    .freeVideoObjects = [](ProjektInfo*) { HALMORA_PENDING("FreeVideoObjects"); },
    .stopVideoOutput = [](ProjektInfo*) { HALMORA_PENDING("StopVideoOutput"); },
    .isVideoProjekt = [](ProjektInfo*) -> bool
    {
        HALMORA_PENDING("IsVideoFile");
        return false;
    },
    .installedProgramPath = [](const char*, char*) -> bool
    {
        HALMORA_PENDING("GetInstalledProgramPath");
        return false;
    },
    .probeVideoStream = [](const char*) -> bool
    {
        HALMORA_PENDING("ProbeVideoStream");
        return false;
    },
    .probeMediaController = [](const char*, BYTE[16]) -> int32_t
    {
        HALMORA_PENDING("ProbeMediaController");
        return 0;
    },
    .storeVideoCaptureDelay = [](ProjektInfo*, SampleInfo*) { HALMORA_PENDING("StoreVideoCaptureDelay"); },
    .videoTrack = [](ProjektInfo*) -> SampleInfo*
    {
        HALMORA_PENDING("GetVideoTrack");
        return nullptr;
    },
    .defaultPictureLength = [](ProjektInfo* zez) -> int64_t
    {
        HALMORA_PENDING("GetDefaultPictureLength");
        return zez ? int64_t{20} * zez->pi_SampleRate : 882000;
    },
    .repositionVideo = [](ProjektInfo*, int64_t, int64_t) { HALMORA_PENDING("RepositionVideoMonitor"); },
    .prepareVideoCapture = [](ProjektInfo*, SampleInfo*) { HALMORA_PENDING("PrepareVideoCapture"); },
}};
const TableRegistration<VideoServices> g_videoRegistration{"VideoServices"};
} // namespace

template <> ServiceTable<VideoServices>& Storage<VideoServices>()
{
    return g_videoServices;
}
} // namespace halmora::seams
