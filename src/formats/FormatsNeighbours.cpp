#include "formats/FormatsNeighbours.h"

#include "formats/FormatsPending.h"
#include "model/base/ServiceTables.h"

namespace halmora::formats
{
namespace
{
using namespace halmora::formats::pending;

const PlaybackDitherServices kDitherDefaults{PrepareOutputDithers, FreeOutputDithers, FloatTo16, FloatTo24, FloatTo32};
const ProjectEditServices kEditDefaults{SetProjectLength, NotifyProjectChanged, TimestampRangePosition, FindProjektByPath};
const ApplicationServices kAppDefaults{IsFeatureEnabled, BatchAnyFormat, R64mWriterId, GetIniInt,
                                       SetIniInt,        GetIniString,   SetIniString, InstallationId, SetOptionWord};
const LoudnessServices kMeteringDefaults{MeasureProjectLoudness};
const DiscServices kCdDefaults{ExportingTrackIsrc, RenumberCdTracks};
const PeakFileServices kPeakDefaults{LoadPeakFileIfCurrent, OverviewUpdated};
const DiskCacheServices kCacheDefaults{RecordCacheWrite};

PlaybackDitherServices g_dither = kDitherDefaults;
ProjectEditServices g_edit = kEditDefaults;
ApplicationServices g_app = kAppDefaults;
LoudnessServices g_metering = kMeteringDefaults;
DiscServices g_cd = kCdDefaults;
PeakFileServices g_peak = kPeakDefaults;
DiskCacheServices g_cache = kCacheDefaults;
} // namespace

const PlaybackDitherServices& DitherServices() { return g_dither; }
PlaybackDitherServices InstallDitherServices(const PlaybackDitherServices& s)
{
    return model::InstallServiceTable(g_dither, s, kDitherDefaults);
}
const ProjectEditServices& EditServices() { return g_edit; }
ProjectEditServices InstallEditServices(const ProjectEditServices& s)
{
    return model::InstallServiceTable(g_edit, s, kEditDefaults);
}
const ApplicationServices& AppServices() { return g_app; }
ApplicationServices InstallAppServices(const ApplicationServices& s)
{
    return model::InstallServiceTable(g_app, s, kAppDefaults);
}
const LoudnessServices& MeteringServices() { return g_metering; }
LoudnessServices InstallMeteringServices(const LoudnessServices& s)
{
    return model::InstallServiceTable(g_metering, s, kMeteringDefaults);
}
const DiscServices& CdServices() { return g_cd; }
DiscServices InstallCdServices(const DiscServices& s) { return model::InstallServiceTable(g_cd, s, kCdDefaults); }
const PeakFileServices& PeakServices() { return g_peak; }
PeakFileServices InstallPeakServices(const PeakFileServices& s)
{
    return model::InstallServiceTable(g_peak, s, kPeakDefaults);
}
const DiskCacheServices& CacheServices() { return g_cache; }
DiskCacheServices InstallCacheServices(const DiskCacheServices& s)
{
    return model::InstallServiceTable(g_cache, s, kCacheDefaults);
}
} // namespace halmora::formats
