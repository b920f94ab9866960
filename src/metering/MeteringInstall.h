// What metering provides to the layers below it: start-up (app/EngineWiring) calls this once.
#pragma once

#include "model/seams/MeteringServices.h"

namespace halmora::metering
{
// The format layer's loudness measurement of a project (broadcast-wave headers) and the meter
// feeds: the render engine's units and tracks (metering's owner table), the record units
// (recording's query table) and the ASIO outputs (the device layer's metering table).
void InstallMeteringServices();
// The slots metering fills of its owner table (the rest null).
seams::MeteringServices ProvidedMeteringServices();
} // namespace halmora::metering
