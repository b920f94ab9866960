// Module 6 of the companion: the MPEG-1/2 Layer II encoder (libtwolame), which appends the
// frames it encodes to the writer's target file.
#pragma once

#include <cstdint>

namespace companion_mp2
{
constexpr uint32_t kModule = 6;
constexpr uint32_t kOpen = 36;
constexpr uint32_t kEncode = 37;
constexpr uint32_t kClose = 38;
constexpr int32_t kOpenRecordBytes = 280;
constexpr int32_t kFrameRecordBytes = 9368;
constexpr int32_t kPcmBytes = 9216;
constexpr int32_t kSamplesPerFrame = 1152;

// The sample rate a header word names (bit 7: 32 kHz and above), 0 for none; its bit rate in
// kbit/s from the Layer II table, 0 for none.
int32_t RateOfHeader(uint32_t header);
int32_t BitrateOfHeader(uint32_t header);

void Serve(uint32_t connection, uint32_t request, uint8_t* area, int32_t size);
void Forget(uint32_t connection);
} // namespace companion_mp2
