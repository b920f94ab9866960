// Requests 8 and 10 of the companion, shared by every user and without a connection: the audio
// of a raw AAC (ADTS) file and the stream counts of a media file, both through libavformat.
#pragma once

#include <cstdint>

namespace companion_probe
{
constexpr uint32_t kAdtsInfo = 8;     // path -> 260: 16-byte wave format, 276: i64 sample frames
constexpr uint32_t kMediaStreams = 10; // path -> {1, video streams, audio streams, 90 kHz ticks}, 16: i64 ticks

void Serve(uint32_t request, uint8_t* area, int32_t size);
} // namespace companion_probe
