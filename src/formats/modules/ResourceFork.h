// The format of a Sound Designer II file from its Macintosh resource fork: the fork's 'STR '
// resources "channels", "sample-rate" and "sample-size". The fork comes bare or inside an
// AppleDouble file. Every offset is checked against the bytes given.
#pragma once

#include <cstdint>
#include <vector>

namespace resource_fork
{
struct Sd2Format
{
    int32_t channels = 0;
    int32_t sampleRate = 0;
    int32_t sampleSize = 0; // bytes: 1, 2 or 3
};

// The format in a resource fork; false when the fork has no complete one.
bool FormatFromResourceFork(const std::vector<uint8_t>& fork, Sd2Format& format);
// The resource fork inside an AppleDouble file; empty when there is none.
std::vector<uint8_t> ForkFromAppleDouble(const std::vector<uint8_t>& file);
} // namespace resource_fork
