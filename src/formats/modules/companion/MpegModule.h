// Module 7 of the companion: MPEG audio streams (Layer I, II and III) decoded over libmpg123 to
// 16-bit PCM, with a scanned frame index so that reads anywhere are sample-exact.
#pragma once

#include <cstdint>

namespace companion_mpeg
{
constexpr uint32_t kModule = 7;
constexpr uint32_t kOpen = 33;
constexpr uint32_t kClose = 34;
constexpr uint32_t kRead = 35;
constexpr int32_t kOpenRecordBytes = 284;

// The first frame header of a stream from `data` (`size` bytes) on: its offset, or -1. The
// frame that follows must begin with a header too. Sets the header's four bytes.
int64_t FindFirstFrame(const uint8_t* data, int64_t size, uint8_t header[4]);
// The byte length of the frame a header starts, 0 for an invalid header.
int32_t FrameBytes(const uint8_t header[4]);

void Serve(uint32_t connection, uint32_t request, uint8_t* area, int32_t size);
void Forget(uint32_t connection);
} // namespace companion_mpeg
