// What metering provides to the layers below it: start-up (app/EngineWiring) calls this once.
#pragma once

#include "model/seams/MeteringServices.h"

namespace halmora::metering
{
// The format layer's loudness measurement of a project (broadcast-wave headers), the feeds of
// the render engine's units and of the record units, and metering's slots of its owner table.
void InstallMeteringServices();
// The slots metering fills of its owner table (the rest null).
seams::MeteringServices ProvidedMeteringServices();
} // namespace halmora::metering
