#include "metering/MeteringInstall.h"

#include "formats/FormatsNeighbours.h"
#include "metering/MeasureLoudness.h"

namespace halmora::metering
{
void InstallMeteringServices()
{
    halmora::formats::LoudnessServices loudness{};
    loudness.measureProjectLoudness = [](ProjektInfo* project, SHORT fields[5]) {
        return MeasureProjectBextLoudness(project, fields);
    };
    halmora::formats::InstallMeteringServices(loudness);
}
} // namespace halmora::metering
