// The device layer's part of start-up: what it installs into the data model's start-up seams
// (the wave-device counts, clearing the units' device halves, the multichannel pair entries of
// both directions, the disk cache thread) and its other seams (a track that goes releases its
// cache, a moved cursor moves the idle cache, overview requests go to the overview builder).
// Main thread, once before the data model starts; calling it again changes nothing.
#pragma once

#include "model/store/seams/DevicesServices.h"

namespace halmora
{
// What the device layer fills of its table (the overview worker, overview requests and builds,
// the release of a track's caches).
seams::DevicesServices ProvidedDevicesServices();
void InstallDeviceServices();
} // namespace halmora
