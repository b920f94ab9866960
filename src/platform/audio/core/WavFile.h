// Just enough of the WAV format for the simulated devices: reading the PCM or float data of a
// file that feeds simulated inputs, and writing what simulated outputs played, so that
// outside tools (sox, ffprobe) can check it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace halmora::audio
{
struct WavData
{
    int32_t channels = 0;
    int32_t rate = 0;
    int32_t sampleType = 0; // the driver model's little-endian type of the samples
    std::vector<uint8_t> frames; // interleaved
};

// PCM 16/24/32 and float 32/64, plain or extensible. False with a reason for anything else.
bool ReadWavFile(const std::string& path, WavData* out, std::string* error);

// Interleaved frames of a little-endian type (16, 17, 18, 19, 20 bit layouts) as PCM or
// float; more than two channels, or 24/32 bits, get the extensible header. False when the
// file cannot be written or the type has no WAV form.
bool WriteWavFile(const std::string& path, const WavData& data);
} // namespace halmora::audio
