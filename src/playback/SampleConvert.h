// Conversion of engine blocks to the sample types of devices, files and stored sample data,
// through the dithered converters of dsp/DitherConvert.h, and the reverse conversions.
//
// Float samples have full scale -1..+1; counts are sample counts (twice the frames for stereo)
// unless stated. Values beyond full scale are clipped, never wrapped. Every converter runs on
// the thread that renders the block and does nothing for a count below 1 or a null buffer.
#pragma once

#include "dsp/DitherConvert.h"

#include <cstdint>
#include <memory>

namespace halmora
{
// Output type codes of devices and writers.
enum : int32_t
{
    kOutput16Bit = 0,
    kOutput24Bit = 4,
    kOutput32Bit = 5,
    kOutputFloat = 16,
};

// The dither state an output owns (an audio-out unit, a writer, the CD path): its two POW-r
// objects (either may be absent), its `SmartDitherGateState` and the generator that places
// its blocks in the noise table.
struct OutputDither
{
    std::unique_ptr<CPOWrDither> left, right;
    // -1 gate off; -2 or below never dither; 0..50 trailing quiet frames still dithered;
    // 50 gated. The owner sets -1 where the gate does not apply and 50 where it does.
    int32_t gateState = -1;
    DitherNoise noise;
    bool masterOutput = false; // the unit's master-output flags are set
};

// Device hand-over of a stereo engine block of `frames` frames: the 16-bit engine copies its
// samples; the float engine converts by output type with the output's dither and gate (POW-r
// kept for master outputs only while no bounce runs and that option is on). Other codes: nothing.
void ConvertEngineBlockForDevice(OutputDither* output, int32_t outputType, void* destination,
                                 const void* engineBlock, int32_t frames);
// The same for a float block, without gate and master-output rule.
void ConvertFloatBlockForOutput(OutputDither* output, int32_t outputType, void* destination,
                                const float* block, int32_t frames);

// Mono or mono-on-both-channels from interleaved stereo: modes 1 L, 2 R, 3 (L + R) / 2,
// 6 L + R, 7 (L - R) / 2 write one value a frame; 65536 + mode writes it to both channels.
// The destination may be the source.
void ExtractStereoChannel(float* destination, const float* source, int32_t frames, int32_t mode);

// Brings stored sample data (1 = 8-bit, 2 = 16-bit, 4 = float bytes a sample) into the engine
// format, or 16-bit / float when forced (float wins). Indices count samples of the destination
// and the stored type.
void ConvertSampleDataToEngine(int32_t storedBytes, void* destination, const void* stored,
                               int32_t count, int32_t destinationIndex, int32_t sourceIndex,
                               bool unsigned8, bool force16, bool forceFloat);

// Plain conversions. The widening ones into float and 16-bit run from the last sample to the
// first, so they may convert in place in a buffer holding the narrow data at its start.
void Pcm8ToFloat(float* destination, const uint8_t* source, int32_t count, bool unsignedData);
void Pcm8ToPcm16(int16_t* destination, const uint8_t* source, int32_t count, int32_t shift,
                 bool unsignedData);
void Pcm16ToFloat(float* destination, const int16_t* source, int32_t count);
void Pcm16StereoToFloatPlanes(float* left, float* right, const int16_t* source, int32_t frames);
void Pcm16ToPcm24(uint8_t* destination, const int16_t* source, int32_t count);
void Pcm16ToPcm32(int32_t* destination, const int16_t* source, int32_t count);
void Pcm16ToUnsigned8(uint8_t* destination, const int16_t* source, int32_t count);
void CopyFloatSamples(float* destination, const float* source, int32_t count);
void CopyPcm16Samples(int16_t* destination, const int16_t* source, int32_t count);
} // namespace halmora
