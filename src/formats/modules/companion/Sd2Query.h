// Requests 11 and 12 of the companion: the format of a Sound Designer II file from its resource
// fork, kept beside the data in an AppleDouble "._" file or in the "com.apple.ResourceFork"
// extended attribute (formats/modules/ResourceFork.h).
#pragma once

#include <cstdint>
#include <vector>

namespace companion_sd2
{
constexpr uint32_t kQuery = 11;
constexpr uint32_t kReady = 12;

void Serve(uint32_t request, uint8_t* area, int32_t size);
} // namespace companion_sd2
