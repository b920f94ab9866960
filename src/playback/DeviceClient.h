// The playback engine's registration with the device layer below it: the callbacks the devices
// drive (devices/EngineClient.h). Main thread, at start-up before
// a device opens (the application's engine wiring; tests that play on devices).
#pragma once

namespace halmora
{
void RegisterPlaybackWithDevices();
} // namespace halmora
