// Module 13 of the companion: MP3 (and MPEG Layer I/II) frames decoded over libmpg123 in runs the
// reader asks for. The frame index comes from request kScan; a run is decoded by a fresh decoder,
// so a request carries everything it needs and no state stays between requests.
#pragma once

#include <cstdint>

namespace companion_mp3
{
constexpr uint32_t kModule = 13;
constexpr uint32_t kScan = 58;        // {path[260], start, end} -> result frames; offsets at 268
constexpr uint32_t kOpenDecoder = 59; // {n, 24 zero bytes, n bytes} -> 4: bytes per frame, 8: format
constexpr uint32_t kDecode = 60;      // {n, capacity, frames, n bytes} -> result frames; 4: bytes
constexpr int32_t kScanRecordBytes = 268;

void Serve(uint32_t request, uint8_t* area, int32_t size);
} // namespace companion_mp3
