// What the mixer fills of its service table (model/base/seams/MixerServices.h): the project
// file's mixer chunks, a track's mixer chunks and the master section of a loaded mixer setup,
// and the release of a deleted project. The slots of the windows, controls and views stay
// pending until the control kit and the skinned mixer come.
// Start-up installs it (app/EngineWiring).
#pragma once

#include "model/base/seams/MixerServices.h"

#include <cstdint>

namespace halmora::mixer
{
seams::MixerServices ProvidedMixerServices();
} // namespace halmora::mixer
