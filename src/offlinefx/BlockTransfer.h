// Moving audio between the sample store and interleaved float blocks for the block-processing
// effects, the time-stretch engine, the effect host's source and sink filters, the tone
// generator and the sample-rate converter. A block holds frames of two floats (left, right),
// or of one float in mono mode. Values are in the 16-bit scale when the scale flag asks for it
// (float samples x 32768), else in the track's own scale (8- and 16-bit samples as integers,
// float samples as they are). Runs on its caller's thread; stops when the continue flag
// (model/store/SampleCancel.h) is cleared.
#pragma once

#include <cstdint>

struct SampleInfo;

namespace halmora
{
// Frame index i of a block stands for sample frame samplePosition + i of the track(s). Tracks:
// one track with two interleaved channels, or a left one-channel track and (unless mono) a
// right one.
struct DspBlockTransfer
{
    SampleInfo* left = nullptr;
    SampleInfo* right = nullptr;
    int64_t sampleLength = 0;    // frames of the track(s); positions at or beyond are not touched
    void* memory = nullptr;      // interleaved memory block (memory mode; 16-bit output in track mode)
    int32_t memoryMode = 0;      // 1: the memory block instead of tracks
    int32_t memoryIsFloat = 0;   // memory mode: 0 16-bit values, else floats
    int32_t firstFrame = 0;
    int32_t endFrame = 0;        // index after the last
    int64_t samplePosition = 0;  // sample frame of frame index 0; may be negative
    int32_t mono = 0;            // one float per frame, left track only
    int32_t scaleFlag = 0;       // 1: values are in the 16-bit scale
    // PutDspBlock only:
    int64_t writeStart = 0;      // positions below it are not written
    int64_t skipMark = 0;        // below writeStart the pointers pass over positions above this
    float gainDb = 0.0f;         // applied as 10^(gain / 20)
    float divisor = 1.0f;        // values for a track that is not float are divided by it
};

// Fills the block (null does nothing): frames from the track(s) or the memory block; silence
// for the lead-in of a negative sample position and where a pointer cannot be had; frames at
// or beyond the sample length are not written (the block keeps its cleared tail).
void GetDspBlock(float* destination, const DspBlockTransfer& t);
// Writes the block back (null does nothing), with the gain; values are clipped by the writers.
void PutDspBlock(const float* source, const DspBlockTransfer& t);
} // namespace halmora
