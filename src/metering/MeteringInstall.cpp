#include "metering/MeteringInstall.h"

#include "metering/MeasureLoudness.h"
#include "metering/VisuBinding.h"
#include "metering/VisuFeeds.h"
#include "metering/VisuViews.h"
#include "recording/RecordInputs.h"

#include "devices/DeviceServices.h"
#include "devices/RecordUnit.h"
#include "model/records/ProjektInfo.h"
#include "playback/MixerChannel.h"

namespace halmora::metering
{
namespace
{
// A record unit's block: the track it meters is the one its first side records into.
void FeedRecordMetersOfUnit(RecordUnit* unit, const uint8_t* data, int32_t bytes, bool feeds)
{
    if (unit)
        VisuFeedRecordUnit(unit, data, bytes, unit->ru_Track[0], feeds);
}

// Driver thread: the output pair whose mix the playback meters show: the selected pair, or the
// master's output of the metered project; -1 while no meter is open or a track is shown.
int32_t MeteredPairOfDevices()
{
    const CVisuDataEngine& engine = CVisuDataEngine::Instance(0);
    if (engine.FeedViewCount() == 0)
        return -1;
    if (const int32_t pair = engine.GetSelectedOutput(); pair >= 0)
        return pair;
    const ProjektInfo* project = engine.GetSourceProject();
    if (!project || engine.GetSelectedTrack(project) >= 0 || !project->pi_MasterChannel)
        return -1;
    return project->pi_MasterChannel->mc_Output;
}

// Driver thread: that pair's mix of one block, plain floats.
void FeedMetersOfDevices(int32_t, const float* mix, int32_t frames)
{
    VisuFeedDocumentOutput(CVisuDataEngine::Instance(0).GetSourceProject(), mix, frames, 2);
}
} // namespace

seams::MeteringServices ProvidedMeteringServices()
{
    seams::MeteringServices s{};
    s.releaseMeteringProject = &VisuForgetProject;
    s.bindMeteringProject = &VisuBindProject;
    s.armMeteringPlaybackStart = &VisuArmPlaybackStart;
    s.rebindMeteringTrack = &VisuRebindCurrentTrack;
    s.feedPlayUnit = &VisuFeedPlayUnit;
    s.feedRecordMeters = &FeedRecordMetersOfUnit;
    s.feedDeviceMeters = &FeedMetersOfDevices;
    s.meteredDevicePair = &MeteredPairOfDevices;
    s.measureProjectLoudness = &MeasureProjectBextLoudness;
    return s;
}

void InstallMeteringServices()
{
    // The engines exist before any audio thread feeds them.
    CVisuMain::Main(0);
    CVisuMain::Main(1);
    seams::Install(ProvidedMeteringServices());
}
} // namespace halmora::metering
