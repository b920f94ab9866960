// What the mixer model fills of the mixer's service table (model/base/seams/MixerServices.h):
// the fader law of the volume controls. The slots of the windows,
// controls and views stay pending until the control kit and the skinned mixer come.
// Start-up installs it (app/EngineWiring).
#pragma once

#include "model/base/seams/MixerServices.h"

#include <cstdint>

namespace halmora::mixer
{
seams::MixerServices ProvidedMixerServices();
} // namespace halmora::mixer
