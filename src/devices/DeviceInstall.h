// The device layer's part of start-up: what it installs into the data model's start-up seams
// (the wave-device counts, clearing the units' device halves, the multichannel pair entries).
// Main thread, once before the data model starts; calling it again changes nothing.
#pragma once

namespace halmora
{
void InstallDeviceServices();
} // namespace halmora
