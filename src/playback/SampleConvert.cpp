#include "playback/SampleConvert.h"

#include "dsp/BounceState.h"
#include "dsp/EngineFormat.h"

#include <algorithm>
#include <cstring>

namespace halmora
{
namespace
{
void ConvertFloatByType(OutputDither& out, int32_t outputType, void* destination, const float* src,
                        int32_t frames, int32_t* gate, int32_t mode)
{
    const int32_t count = 2 * frames;
    switch (outputType)
    {
    case kOutput16Bit:
        FloatTo16BitDithered(static_cast<int16_t*>(destination), src, count, out.left.get(),
                             out.right.get(), gate, mode, &out.noise);
        break;
    case kOutput24Bit:
        FloatTo24BitDithered(static_cast<uint8_t*>(destination), src, 0, 0, count, out.left.get(),
                             out.right.get(), mode, &out.noise);
        break;
    case kOutput32Bit:
        FloatTo32BitDithered(static_cast<int32_t*>(destination), src, 0, 0, count, out.left.get(),
                             out.right.get(), mode, &out.noise);
        break;
    case kOutputFloat: std::memcpy(destination, src, static_cast<size_t>(frames) * 8); break;
    default: break;
    }
}
} // namespace

void ConvertEngineBlockForDevice(OutputDither* output, int32_t outputType, void* destination,
                                 const void* engineBlock, int32_t frames)
{
    if (!output || !destination || !engineBlock || frames < 1) return;
    if (GetEngineSampleFormat() == kEngine16Bit)
    {
        std::memcpy(destination, engineBlock, static_cast<size_t>(frames) * 4);
        return;
    }
    const int32_t mode =
        GetBounceStateWord() == 0 && GetPowrForMasterOutputsOnly() && !output->masterOutput ? -1 : 0;
    ConvertFloatByType(*output, outputType, destination, static_cast<const float*>(engineBlock), frames,
                       &output->gateState, mode);
}

void ConvertFloatBlockForOutput(OutputDither* output, int32_t outputType, void* destination,
                                const float* block, int32_t frames)
{
    if (!output || !destination || !block || frames < 1) return;
    ConvertFloatByType(*output, outputType, destination, block, frames, nullptr, 0);
}

namespace
{
// One loop per mode, so that each vectorises.
template <typename Pick>
void ExtractWith(float* dst, const float* src, int32_t frames, bool both, Pick pick)
{
    if (both)
        for (int32_t i = 0; i < frames; ++i) dst[2 * i] = dst[2 * i + 1] = pick(src[2 * i], src[2 * i + 1]);
    else
        for (int32_t i = 0; i < frames; ++i) dst[i] = pick(src[2 * i], src[2 * i + 1]);
}
} // namespace

void ExtractStereoChannel(float* destination, const float* source, int32_t frames, int32_t mode)
{
    if (!destination || !source || frames < 1) return;
    const bool both = mode > 65536;
    switch (both ? mode - 65536 : mode)
    {
    case 1: ExtractWith(destination, source, frames, both, [](float l, float) { return l; }); break;
    case 2: ExtractWith(destination, source, frames, both, [](float, float r) { return r; }); break;
    case 3: ExtractWith(destination, source, frames, both, [](float l, float r) { return (l + r) * 0.5f; }); break;
    case 6: ExtractWith(destination, source, frames, both, [](float l, float r) { return l + r; }); break;
    case 7: ExtractWith(destination, source, frames, both, [](float l, float r) { return (l - r) * 0.5f; }); break;
    default: break;
    }
}

void ConvertSampleDataToEngine(int32_t storedBytes, void* destination, const void* stored,
                               int32_t count, int32_t destinationIndex, int32_t sourceIndex,
                               bool unsigned8, bool force16, bool forceFloat)
{
    if (!destination || !stored || count < 1) return;
    bool toFloat = GetEngineSampleFormat() == kEngineFloat;
    if (force16) toFloat = false;
    if (forceFloat) toFloat = true;
    float* f = static_cast<float*>(destination) + destinationIndex;
    int16_t* p = static_cast<int16_t*>(destination) + destinationIndex;
    switch (storedBytes)
    {
    case 1: {
        const uint8_t* s = static_cast<const uint8_t*>(stored) + sourceIndex;
        if (toFloat)
            Pcm8ToFloat(f, s, count, unsigned8);
        else
            Pcm8ToPcm16(p, s, count, 8, unsigned8);
        break;
    }
    case 2: {
        const int16_t* s = static_cast<const int16_t*>(stored) + sourceIndex;
        if (toFloat)
            Pcm16ToFloat(f, s, count);
        else
            CopyPcm16Samples(p, s, count);
        break;
    }
    case 4: {
        const float* s = static_cast<const float*>(stored) + sourceIndex;
        if (toFloat)
            CopyFloatSamples(f, s, count);
        else
            FloatTo16BitDithered(p, s, count, nullptr, nullptr, nullptr, 0, nullptr);
        break;
    }
    default: break;
    }
}

void Pcm8ToFloat(float* destination, const uint8_t* source, int32_t count, bool unsignedData)
{
    if (!destination || !source) return;
    for (int32_t i = count - 1; i >= 0; --i)
    {
        const int32_t x = unsignedData ? source[i] - 128 : static_cast<int8_t>(source[i]);
        destination[i] = static_cast<float>(x) / 128.0f;
    }
}

void Pcm8ToPcm16(int16_t* destination, const uint8_t* source, int32_t count, int32_t shift,
                 bool unsignedData)
{
    if (!destination || !source) return;
    shift = std::clamp(shift, 0, 8);
    for (int32_t i = count - 1; i >= 0; --i)
    {
        const int32_t x = unsignedData ? source[i] - 128 : static_cast<int8_t>(source[i]);
        destination[i] = static_cast<int16_t>(x * (1 << shift));
    }
}

void Pcm16ToFloat(float* destination, const int16_t* source, int32_t count)
{
    if (!destination || !source) return;
    for (int32_t i = count - 1; i >= 0; --i) destination[i] = source[i] / 32768.0f;
}

void Pcm16StereoToFloatPlanes(float* left, float* right, const int16_t* source, int32_t frames)
{
    if (!left || !right || !source) return;
    for (int32_t i = 0; i < frames; ++i)
    {
        left[i] = source[2 * i] / 32768.0f;
        right[i] = source[2 * i + 1] / 32768.0f;
    }
}

void Pcm16ToPcm24(uint8_t* destination, const int16_t* source, int32_t count)
{
    if (!destination || !source) return;
    for (int32_t i = 0; i < count; ++i)
    {
        destination[3 * i] = 0;
        destination[3 * i + 1] = static_cast<uint8_t>(source[i]);
        destination[3 * i + 2] = static_cast<uint8_t>(source[i] >> 8);
    }
}

void Pcm16ToPcm32(int32_t* destination, const int16_t* source, int32_t count)
{
    if (!destination || !source) return;
    for (int32_t i = 0; i < count; ++i) destination[i] = int32_t{source[i]} * 65536;
}

void Pcm16ToUnsigned8(uint8_t* destination, const int16_t* source, int32_t count)
{
    if (!destination || !source) return;
    for (int32_t i = 0; i < count; ++i) destination[i] = static_cast<uint8_t>((source[i] >> 8) + 128);
}

void CopyFloatSamples(float* destination, const float* source, int32_t count)
{
    if (!destination || !source || destination == source || count < 1) return;
    std::memmove(destination, source, static_cast<size_t>(count) * sizeof(float));
}

void CopyPcm16Samples(int16_t* destination, const int16_t* source, int32_t count)
{
    if (!destination || !source || destination == source || count < 1) return;
    std::memmove(destination, source, static_cast<size_t>(count) * sizeof(int16_t));
}
} // namespace halmora
