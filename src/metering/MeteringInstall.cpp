#include "metering/MeteringInstall.h"

#include "formats/FormatsNeighbours.h"
#include "metering/MeasureLoudness.h"
#include "metering/VisuFeeds.h"
#include "metering/VisuViews.h"
#include "recording/RecordInputs.h"

#include "devices/RecordUnit.h"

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
} // namespace

seams::MeteringServices ProvidedMeteringServices()
{
    seams::MeteringServices s{};
    s.feedPlayUnit = &VisuFeedPlayUnit;
    return s;
}

void InstallMeteringServices()
{
    halmora::formats::LoudnessServices loudness{};
    loudness.measureProjectLoudness = [](ProjektInfo* project, SHORT fields[5]) {
        return MeasureProjectBextLoudness(project, fields);
    };
    halmora::formats::InstallMeteringServices(loudness);

    // The engines exist before any audio thread feeds them.
    CVisuMain::Main(0);
    CVisuMain::Main(1);
    seams::Install(ProvidedMeteringServices());
    RecordQueryServices record{};
    record.feedRecordMeters = &FeedRecordMetersOfUnit;
    InstallRecordQueryServices(record);
}
} // namespace halmora::metering
