// What the data model asks of the metering engine. Installed at start-up (app/EngineWiring);
// pending stand-ins until then. Main thread.
#pragma once

#include "platform/base/ServiceTable.h"

#include <cstdint>

struct ProjektInfo;

namespace halmora::seams
{
struct MeteringServices
{
    // The metering engine lets go of a project (deletion).
    void (*releaseMeteringProject)(ProjektInfo* projekt);
    // A visualisation event.
    void (*meteringEvent)(int32_t event);
};

template <> ServiceTable<MeteringServices>& Storage<MeteringServices>();
inline const MeteringServices& Metering()
{
    return Storage<MeteringServices>().Get();
}
} // namespace halmora::seams
