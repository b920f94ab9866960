// The "ExternalFx" and "MonitorSection" sections are text anyone may edit: any content loads
// into the bounded records (32 effects, 64-character names, four sources) and saves again.
#include "routing/ExternalFx.h"
#include "routing/MonitoringSection.h"

#include "model/base/SettingsTable.h"
#include "platform/profile/PrivateProfile.h"
#include "platform/testing/FuzzFiles.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string path;
    const int fd = halmora::testing::FuzzMemoryFile(data, size, path);
    if (fd < 0)
        return 0;
    halmora::routing::LoadExternalFxSettings(path.c_str());
    for (int32_t i = 0; i < halmora::routing::kExternalFxCount; ++i)
    {
        const halmora::routing::ExternalFxDevice& fx = halmora::routing::ExternalFxTable()[i];
        if (std::memchr(fx.ef_Name, 0, sizeof fx.ef_Name) == nullptr || fx.ef_Latency < 0)
            __builtin_trap();
    }
    halmora::model::SetSettingsProgramProfile(path.c_str());
    float dim = 2.0f;
    halmora::routing::MonitoringSectionModel monitor(nullptr, &dim, 7);
    if (dim > halmora::routing::kMaxDimLevel)
        __builtin_trap();
    monitor.applySources();
    halmora::model::SetSettingsProgramProfile(nullptr);
    close(fd);
    halmora::profile::DropProfileCache();
    return 0;
}
