// Requests 11 and 12 of the companion: the format of a Sound Designer II file from its resource
// fork, kept beside the data in an AppleDouble "._" file or in the "com.apple.ResourceFork"
// extended attribute. The fork's 'STR ' resources "channels", "sample-rate" and "sample-size"
// give the format.
#pragma once

#include <cstdint>
#include <vector>

namespace companion_sd2
{
constexpr uint32_t kQuery = 11;
constexpr uint32_t kReady = 12;

struct Sd2Format
{
    int32_t channels = 0;
    int32_t sampleRate = 0;
    int32_t sampleSize = 0; // bytes: 1, 2 or 3
};

// The format in a resource fork; false when the fork has no complete one. Every offset is
// checked against the fork.
bool FormatFromResourceFork(const std::vector<uint8_t>& fork, Sd2Format& format);
// The resource fork inside an AppleDouble file; empty when there is none.
std::vector<uint8_t> ForkFromAppleDouble(const std::vector<uint8_t>& file);

void Serve(uint32_t request, uint8_t* area, int32_t size);
} // namespace companion_sd2
