// What metering provides to the layers below it: start-up (app/EngineWiring) calls this once.
#pragma once

namespace halmora::metering
{
// The format layer's loudness measurement of a project (broadcast-wave headers).
void InstallMeteringServices();
} // namespace halmora::metering
