// What metering provides to the layers below it: start-up (app/EngineWiring) calls this once.
#pragma once

#include "model/store/seams/MeteringServices.h"

namespace halmora::metering
{
// The metering engines and metering's owner table: the meter feeds of the render engine's units
// and tracks, the record units and the ASIO outputs, and the loudness measurement of a project
// for the format layer's broadcast-wave headers.
void InstallMeteringServices();
// The slots metering fills of its owner table (the rest null).
seams::MeteringServices ProvidedMeteringServices();
} // namespace halmora::metering
