// A 32-bit float wave file for the outside tools, with an optional "bext" chunk.
#pragma once

#include "model/records/SiExtension.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace halmora::loudnesstest
{
inline bool WriteFloatWave(const std::string& path, const std::vector<float>& frames, int32_t rate, int32_t channels,
                           const BroadcastRecord* bext)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    const auto put32 = [f](uint32_t v) { std::fwrite(&v, 4, 1, f); };
    const auto put16 = [f](uint16_t v) { std::fwrite(&v, 2, 1, f); };
    const auto dataBytes = static_cast<uint32_t>(frames.size() * sizeof(float));
    constexpr uint32_t kBextImage = 602; // the fixed part as the file lays it out
    const uint32_t bextBytes = bext ? 8 + kBextImage : 0;
    std::fwrite("RIFF", 1, 4, f);
    put32(4 + 8 + 16 + bextBytes + 8 + dataBytes);
    std::fwrite("WAVE", 1, 4, f);
    if (bext)
    {
        std::fwrite("bext", 1, 4, f);
        put32(kBextImage);
        std::fwrite(bext->Description, 1, 338, f); // the texts up to the time reference
        put32(bext->TimeReferenceLow);
        put32(bext->TimeReferenceHigh);
        put16(bext->Version);
        std::fwrite(bext->UMID, 1, 64, f);
        for (const SHORT v : {bext->LoudnessValue, bext->LoudnessRange, bext->MaxTruePeakLevel,
                              bext->MaxMomentaryLoudness, bext->MaxShortTermLoudness})
            put16(static_cast<uint16_t>(v));
        std::fwrite(bext->Reserved, 1, 180, f);
    }
    std::fwrite("fmt ", 1, 4, f);
    put32(16);
    put16(3); // IEEE float
    put16(static_cast<uint16_t>(channels));
    put32(static_cast<uint32_t>(rate));
    put32(static_cast<uint32_t>(rate * channels * 4));
    put16(static_cast<uint16_t>(channels * 4));
    put16(32);
    std::fwrite("data", 1, 4, f);
    put32(dataBytes);
    std::fwrite(frames.data(), sizeof(float), frames.size(), f);
    return std::fclose(f) == 0;
}
} // namespace halmora::loudnesstest
