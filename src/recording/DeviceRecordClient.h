// The record engine's part of the device layer's client (devices/EngineClient.h).
#pragma once

namespace halmora
{
// Main thread, no device running: registers what a recording device asks of the record engine
// (start-up, app/EngineWiring, beside the playback engine's registration).
void RegisterRecordingWithDevices();
} // namespace halmora
