// The streaming block converter of sample-rate conversion: a polyphase Kaiser-windowed sinc
// (filter length 2 x half length, roll-off 0.95, alpha 9, output gain 0.98) fed block by block
// with its history kept between blocks. Bouncing and the CD import writer use it through the
// process-wide streaming interface; project resampling and the time-stretch engine run their
// own converter states. A converter belongs to one thread; set-up allocates, blocks do not.
#pragma once

#include "dsp/DspPolyphase.h"

#include <cstdint>


namespace halmora
{
class CPOWrDither; // the playback engine's dither state
// Quality levels 1..5 and their filter half lengths (1 and 2 are the standard converter's).
int32_t ResampleHalfLengthOfQuality(int32_t quality);
// The half length chosen by the streaming interface's option flags (0x80000: 1024, 0x40000:
// 256, 0x20000: 64, 0x10000: 32, none: 64).
int32_t ResampleHalfLengthOfFlags(uint32_t flags);

struct ResampleInfo
{
    int32_t rateChoice = 3;   // the rate dialog's preset button (-3: a typed rate)
    int32_t targetRate = 44100; // clamped to 1000..384000
    int32_t sourceRate = 44100;
    int32_t quality = 3;      // 1..5
    int32_t lastQuality = 3;
    double ratio = 1.0;       // target rate / source rate
    double ratioCopy = 1.0;
    int32_t framesOut = 0;    // frames produced by the last block call
    int32_t halfLength = 64;
    DspPolyphaseFilter* filters[2] = {}; // left and right; null when not set up
    int32_t sixteenBit = 0;   // the block calls take 16-bit input and output
    int32_t filterHalfLength = 0;
    float alpha = 9.0f;
    float rollOff = 0.95f;
    // Per channel: the position of the next output in the history in 1/up input samples
    // (exact), its value in input samples, and the valid samples in the history.
    int64_t timeSteps[2] = {};
    double time[2] = {};
    int32_t fill[2] = {};
    float* history[2] = {};   // max(input capacity, half length) + 2 x half length + 2 floats each
    int32_t blockCapacity = 0; // the largest block (frames) a block call takes
    float* outputScratch = nullptr;
    int32_t historyCapacity = 0;
    int32_t scratchCapacity = 0;
    int32_t initialised = 0;
};

struct ResampleBuffers
{
    int32_t inputCapacity = 0;  // frames per block
    int32_t outputCapacity = 0; // frames, input capacity x ratio truncated
    float* floatIn = nullptr;   // interleaved stereo
    float* floatOut = nullptr;  // room for every frame a block (or the flush) can give
    int16_t* shortIn = nullptr;
    int16_t* shortOut = nullptr;
    float* work[2] = {};        // the time-stretch engine's own work buffers
    void* workExtra = nullptr;
    int32_t outputFrames = 0;   // frames floatOut / shortOut hold
};

// Sets up `info` for its source and target rate, its half length and the buffers' input
// capacity: float or 16-bit blocks. False when the rates cannot be converted this way (more
// than 1280 phases) or memory is short; FreeResampler releases what was made either way.
bool InitResampler(ResampleInfo* info, ResampleBuffers* buffers, bool sixteenBit);
// Only the interleaved buffers of one element size and the engine's work buffers.
bool AllocResampleBuffersFloat(ResampleInfo* info, ResampleBuffers* buffers);
bool AllocResampleBuffers16(ResampleInfo* info, ResampleBuffers* buffers);
// Safe to call repeatedly.
void FreeResampler(ResampleInfo* info, ResampleBuffers* buffers);

// Converts one block of `frames` frames (mono: one channel of consecutive samples; else
// interleaved stereo) from floatIn or shortIn into floatOut or shortOut; the frames produced
// are left in info->framesOut. A block larger than the input capacity is refused (false,
// nothing produced): the output buffers are sized for the capacity.
bool ResampleBlock(int32_t frames, const float* floatIn, float* floatOut, const int16_t* shortIn, int16_t* shortOut,
                   bool mono, ResampleInfo* info);
// Ends the stream: the last half length of input still in the history comes out (the filter
// runs on over silence). framesOut receives the frames written. Call once at the end of every
// job and bounce; the next block starts a new stream.
bool FlushResampler(float* floatOut, int16_t* shortOut, bool mono, ResampleInfo* info);

// ---- the process-wide streaming interface of bouncing and CD import --------------------
// The process-wide converter state (shared with the rate dialog, which keeps its choices in
// it). Main thread or the bounce's thread; one stream at a time.
ResampleInfo& GlobalResampleInfo();
ResampleBuffers& GlobalResampleBuffers();
bool InitBounceResampler(int32_t sourceRate, int32_t targetRate, int32_t inputCapacity, uint32_t flags);
// count values of interleaved stereo in; returns the bytes written to out (frames x 8), 0 when
// the converter is not set up or the block is larger than its capacity.
int32_t ResampleBounceBlockFloat(const float* in, float* out, int32_t count);
// 16-bit stereo in and out (values converted unscaled, the float result x 1/32767 dithered to
// 16 bits with the caller's dither states); returns frames x 4 bytes.
int32_t ResampleBounceBlock16(const int16_t* in, int16_t* out, int32_t count, CPOWrDither* ditherLeft,
                              CPOWrDither* ditherRight);
// The end of a bounce: the stream's last half length into out; returns the bytes written.
int32_t FlushBounceResamplerFloat(float* out);
int32_t FlushBounceResampler16(int16_t* out, CPOWrDither* ditherLeft, CPOWrDither* ditherRight);
void FreeBounceResampler();

// The offline processing factor (the last conversion's ratio; the pitch shift reads it).
double GetOfflineProcessingFactor();
void SetOfflineProcessingFactor(double factor);
} // namespace halmora
