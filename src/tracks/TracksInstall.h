// What the curve and track code fills of the owner tables: the curve slots of TracksServices
// (model/seams/TracksServices.h) and the track-curve calls of the project-file services.
// Installed at start-up by app/EngineWiring.
#pragma once

#include "model/seams/TracksServices.h"

namespace halmora::tracks
{
seams::TracksServices ProvidedTracksServices();
// Installs the table and the project-file services' curve calls.
void InstallTracksServices();
} // namespace halmora::tracks
