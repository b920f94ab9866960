// What the bounce provides to the layers below it: start-up (app/EngineWiring) calls this once.
#pragma once

#include "model/seams/BounceServices.h"

namespace halmora::bounce
{
// The slots the bounce fills of its owner table (the rest null: their owners' parts are not built).
seams::BounceServices ProvidedBounceServices();
void InstallBounceServices();
} // namespace halmora::bounce
