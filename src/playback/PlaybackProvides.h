// What the playback engine fills of its table (model/base/seams/PlaybackServices.h): the play
// project, the master channel record of a virtual project, the releases of channel engine data
// when tracks and projects are freed.
// Start-up installs it (app/EngineWiring).
#pragma once

#include "model/base/seams/PlaybackServices.h"

namespace halmora
{
seams::PlaybackServices ProvidedPlaybackServices();
} // namespace halmora
