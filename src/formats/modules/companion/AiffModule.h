// Module 8 of the companion: AIFF, AIFC of any compression and the sound of QuickTime movies,
// decoded over libavformat and libavcodec to interleaved floats with exact positioning.
#pragma once

#include <cstdint>

namespace companion_aiff
{
constexpr uint32_t kModule = 8;
constexpr uint32_t kOpen = 39;
constexpr uint32_t kClose = 40;
constexpr uint32_t kRead = 41;
constexpr uint32_t kReady = 42;
constexpr int32_t kOpenRecordBytes = 312;

// Serves one request of a connection on module 8 in the area (header and payload of `size`
// bytes); sets the result word.
void Serve(uint32_t connection, uint32_t request, uint8_t* area, int32_t size);
// Keeps the decoders' complaints about hostile files off the program's error stream.
void QuietLogs();
// Forgets a connection's file.
void Forget(uint32_t connection);
} // namespace companion_aiff
