#include "tempo/ResampleConverter.h"

#include "playback/SampleConvert.h"

#include "model/base/Memory.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace halmora
{
namespace
{
constexpr int32_t kConverterMemType = 26;

double g_offlineFactor = 1.0;

float* AllocConverterFloats(int64_t n)
{
    if (n < 1 || n > (int64_t{1} << 28))
        return nullptr;
    return static_cast<float*>(MyGlobalAllocMemPtr(static_cast<int32_t>(n * 4), kConverterMemType));
}

void FreeConverterBlock(void* block, int64_t bytes)
{
    if (block)
        MyGlobalFreeMemPtr(block, static_cast<int32_t>(bytes), kConverterMemType);
}

int32_t OutputFramesFor(const ResampleInfo* info, int32_t inputs)
{
    return info->filters[0] ? DspPolyphase_MaxOutputs(info->filters[0], inputs) : 0;
}

// Frames the output buffers must hold for a block of the input capacity or the flush.
int32_t OutputFramesOfBuffers(const ResampleInfo* info, int32_t inputCapacity)
{
    return OutputFramesFor(info, std::max(inputCapacity, 2 * info->halfLength) + 2 * info->halfLength);
}

bool AllocInterleaved(ResampleInfo* info, ResampleBuffers* b, bool sixteenBit)
{
    const int64_t in = 2 * int64_t{b->inputCapacity};
    b->outputFrames = info->filters[0] ? OutputFramesOfBuffers(info, b->inputCapacity)
                                       : static_cast<int32_t>(b->outputCapacity + 500);
    const int64_t out = 2 * int64_t{b->outputFrames};
    if (sixteenBit)
    {
        b->shortIn = static_cast<int16_t*>(MyGlobalAllocMemPtr(static_cast<int32_t>(in * 2), kConverterMemType));
        b->shortOut = b->shortIn ? static_cast<int16_t*>(MyGlobalAllocMemPtr(static_cast<int32_t>(out * 2), kConverterMemType))
                                 : nullptr;
        return b->shortIn && b->shortOut;
    }
    b->floatIn = AllocConverterFloats(in);
    b->floatOut = b->floatIn ? AllocConverterFloats(out) : nullptr;
    return b->floatIn && b->floatOut;
}

bool AllocWork(ResampleInfo* info, ResampleBuffers* b)
{
    info->ratioCopy = info->ratio;
    for (float*& w : b->work)
        w = AllocConverterFloats(2 * int64_t{b->inputCapacity} + 1000);
    b->workExtra = MyGlobalAllocMemPtr(80000, kConverterMemType);
    return b->work[0] && b->work[1] && b->workExtra;
}

// Appends `frames` samples of one channel (every `stride`-th value from `in`) to its history,
// converts what the history allows into the scratch and keeps the tail the next block needs.
// Float output goes straight to its place in floatOut; 16-bit output through the scratch.
int32_t ConvertChannel(ResampleInfo* info, int32_t ch, const float* floatIn, const int16_t* shortIn, int32_t frames,
                       int32_t stride, int32_t offset, float* floatOut)
{
    float* h = info->history[ch];
    const int32_t at = info->fill[ch];
    for (int32_t i = 0; i < frames; ++i)
        h[at + i] = floatIn ? floatIn[int64_t{i} * stride + offset] : static_cast<float>(shortIn[int64_t{i} * stride + offset]);
    info->fill[ch] += frames;
    const DspPolyphaseFilter* f = info->filters[ch];
    const int32_t produced =
        floatOut ? DspPolyphase_Run(f, h, info->fill[ch], &info->timeSteps[ch], floatOut + offset, info->scratchCapacity,
                                    stride)
                 : DspPolyphase_Run(f, h, info->fill[ch], &info->timeSteps[ch], info->outputScratch,
                                    info->scratchCapacity, 1);
    const int64_t shift = info->timeSteps[ch] / f->up - f->halfLength;
    if (shift > 0)
    {
        std::memmove(h, h + shift, static_cast<size_t>(info->fill[ch] - shift) * sizeof(float));
        info->fill[ch] -= static_cast<int32_t>(shift);
        info->timeSteps[ch] -= shift * f->up;
    }
    info->time[ch] = static_cast<double>(info->timeSteps[ch]) / f->up;
    return produced;
}

void StoreChannel(const ResampleInfo* info, int32_t produced, float* floatOut, int16_t* shortOut, int32_t stride,
                  int32_t offset)
{
    for (int32_t i = 0; i < produced; ++i)
    {
        const float v = info->outputScratch[i];
        if (floatOut)
            floatOut[int64_t{i} * stride + offset] = v;
        else
            shortOut[int64_t{i} * stride + offset] = static_cast<int16_t>(std::clamp(std::nearbyint(v), -32768.0f, 32767.0f));
    }
}

bool ConvertFrames(int32_t frames, const float* floatIn, float* floatOut, const int16_t* shortIn, int16_t* shortOut,
                   bool mono, ResampleInfo* info)
{
    const int32_t channels = mono ? 1 : 2;
    int32_t produced = 0;
    for (int32_t ch = 0; ch < channels; ++ch)
    {
        produced = ConvertChannel(info, ch, floatIn, shortIn, frames, channels, ch, floatOut);
        if (!floatOut)
            StoreChannel(info, produced, nullptr, shortOut, channels, ch);
    }
    info->framesOut = produced;
    return true;
}

bool ConverterReady(const ResampleInfo* info, bool mono)
{
    return info && info->initialised && info->filters[0] && info->history[0] && info->outputScratch &&
           (mono || (info->filters[1] && info->history[1]));
}
} // namespace

int32_t ResampleHalfLengthOfQuality(int32_t quality)
{
    switch (std::clamp(quality, 1, 5))
    {
    case 1: return 0;
    case 2: return 32;
    case 3: return 64;
    case 4: return 256;
    default: return 1024;
    }
}

int32_t ResampleHalfLengthOfFlags(uint32_t flags)
{
    if (flags & 0x80000)
        return 1024;
    if (flags & 0x40000)
        return 256;
    if (flags & 0x20000)
        return 64;
    if (flags & 0x10000)
        return 32;
    return 64;
}

bool InitResampler(ResampleInfo* info, ResampleBuffers* buffers, bool sixteenBit)
{
    if (!info || !buffers)
        return false;
    FreeResampler(info, buffers);
    const int32_t H = info->halfLength;
    info->filterHalfLength = H;
    info->alpha = 9.0f;
    info->rollOff = 0.95f;
    info->initialised = 1;
    info->sixteenBit = sixteenBit ? 1 : 0;
    info->ratio = info->sourceRate > 0 ? static_cast<double>(info->targetRate) / info->sourceRate : 0.0;
    buffers->outputCapacity = static_cast<int32_t>(buffers->inputCapacity * info->ratio);
    if (H < 1 || buffers->inputCapacity < 1 || info->sourceRate <= 0 || info->targetRate <= 0)
        return false;
    for (DspPolyphaseFilter*& f : info->filters)
    {
        f = new (std::nothrow) DspPolyphaseFilter;
        if (!f || !DspPolyphase_Init(f, info->sourceRate, info->targetRate, H, info->rollOff, info->alpha, 0.98f))
            return false;
    }
    // The history keeps 2 x half length (and the fraction) between blocks; a block adds at most
    // the input capacity, the flush half a filter of silence (more than a small block).
    info->blockCapacity = buffers->inputCapacity;
    info->historyCapacity = std::max(buffers->inputCapacity, H) + 2 * H + 2;
    info->scratchCapacity = OutputFramesOfBuffers(info, buffers->inputCapacity);
    for (int32_t ch = 0; ch < 2; ++ch)
    {
        info->history[ch] = AllocConverterFloats(info->historyCapacity);
        info->fill[ch] = H;
        info->timeSteps[ch] = int64_t{H} * info->filters[ch]->up;
        info->time[ch] = H;
    }
    info->outputScratch = AllocConverterFloats(info->scratchCapacity);
    return info->history[0] && info->history[1] && info->outputScratch && AllocInterleaved(info, buffers, sixteenBit);
}

bool AllocResampleBuffersFloat(ResampleInfo* info, ResampleBuffers* buffers)
{
    if (!info || !buffers)
        return false;
    buffers->outputCapacity = static_cast<int32_t>(buffers->inputCapacity * info->ratio);
    return AllocInterleaved(info, buffers, false) && AllocWork(info, buffers);
}

bool AllocResampleBuffers16(ResampleInfo* info, ResampleBuffers* buffers)
{
    if (!info || !buffers)
        return false;
    buffers->outputCapacity = static_cast<int32_t>(buffers->inputCapacity * info->ratio);
    return AllocInterleaved(info, buffers, true) && AllocWork(info, buffers);
}

void FreeResampler(ResampleInfo* info, ResampleBuffers* b)
{
    if (info)
    {
        for (int32_t ch = 0; ch < 2; ++ch)
        {
            delete info->filters[ch];
            info->filters[ch] = nullptr;
            FreeConverterBlock(info->history[ch], int64_t{info->historyCapacity} * 4);
            info->history[ch] = nullptr;
            info->fill[ch] = 0;
        }
        FreeConverterBlock(info->outputScratch, int64_t{info->scratchCapacity} * 4);
        info->outputScratch = nullptr;
        info->historyCapacity = info->scratchCapacity = info->blockCapacity = 0;
        info->initialised = 0;
    }
    if (b)
    {
        const int64_t in = 2 * int64_t{b->inputCapacity}, out = 2 * int64_t{b->outputFrames};
        FreeConverterBlock(b->floatIn, in * 4);
        FreeConverterBlock(b->floatOut, out * 4);
        FreeConverterBlock(b->shortIn, in * 2);
        FreeConverterBlock(b->shortOut, out * 2);
        for (float*& w : b->work)
        {
            FreeConverterBlock(w, (2 * int64_t{b->inputCapacity} + 1000) * 4);
            w = nullptr;
        }
        FreeConverterBlock(b->workExtra, 80000);
        b->floatIn = b->floatOut = nullptr;
        b->shortIn = b->shortOut = nullptr;
        b->workExtra = nullptr;
        b->outputFrames = 0;
    }
}

bool ResampleBlock(int32_t frames, const float* floatIn, float* floatOut, const int16_t* shortIn, int16_t* shortOut,
                   bool mono, ResampleInfo* info)
{
    if (info)
        info->framesOut = 0;
    if (!ConverterReady(info, mono) || frames < 0)
        return false;
    // The history and the outputs are sized for the input capacity: a larger block is refused
    // instead of writing past them.
    if (frames > info->blockCapacity || int64_t{frames} + std::max(info->fill[0], info->fill[1]) > info->historyCapacity)
        return false;
    if (!(floatIn && floatOut) && !(shortIn && shortOut))
        return false;
    return ConvertFrames(frames, floatIn, floatOut, floatIn ? nullptr : shortIn, floatOut ? nullptr : shortOut, mono, info);
}

bool FlushResampler(float* floatOut, int16_t* shortOut, bool mono, ResampleInfo* info)
{
    if (info)
        info->framesOut = 0;
    if (!ConverterReady(info, mono) || (!floatOut && !shortOut))
        return false;
    // Silence behind the stream's last sample lets the filter reach past its end.
    const int32_t H = info->halfLength;
    const int32_t channels = mono ? 1 : 2;
    int32_t produced = 0;
    for (int32_t ch = 0; ch < channels; ++ch)
    {
        // The history is sized for the tail and this silence; the bound keeps it so.
        const int32_t zeros = std::clamp(info->historyCapacity - info->fill[ch], 0, H);
        std::fill(info->history[ch] + info->fill[ch], info->history[ch] + info->fill[ch] + zeros, 0.0f);
        const DspPolyphaseFilter* f = info->filters[ch];
        // Outputs up to the position of the last real sample (the fill before the zeros).
        const int64_t end = int64_t{info->fill[ch]} * f->up;
        info->fill[ch] += zeros;
        produced = 0;
        while (info->timeSteps[ch] < end && produced < info->scratchCapacity)
        {
            const int32_t n = DspPolyphase_Run(f, info->history[ch], info->fill[ch], &info->timeSteps[ch],
                                               info->outputScratch + produced, 1, 1);
            if (n == 0)
                break;
            ++produced;
        }
        StoreChannel(info, produced, floatOut, shortOut, channels, ch);
        // The stream has ended: the next block starts a new one over silence.
        std::fill(info->history[ch], info->history[ch] + H, 0.0f);
        info->fill[ch] = H;
        info->timeSteps[ch] = int64_t{H} * f->up;
        info->time[ch] = H;
    }
    info->framesOut = produced;
    return true;
}

ResampleInfo& GlobalResampleInfo()
{
    static ResampleInfo info;
    return info;
}

ResampleBuffers& GlobalResampleBuffers()
{
    static ResampleBuffers buffers;
    return buffers;
}

bool InitBounceResampler(int32_t sourceRate, int32_t targetRate, int32_t inputCapacity, uint32_t flags)
{
    ResampleInfo& info = GlobalResampleInfo();
    ResampleBuffers& buffers = GlobalResampleBuffers();
    FreeResampler(&info, &buffers);
    info.sourceRate = sourceRate;
    info.targetRate = std::clamp(targetRate, 1000, 384000);
    info.halfLength = ResampleHalfLengthOfFlags(flags);
    buffers.inputCapacity = inputCapacity;
    return InitResampler(&info, &buffers, false);
}

int32_t ResampleBounceBlockFloat(const float* in, float* out, int32_t count)
{
    ResampleInfo& info = GlobalResampleInfo();
    ResampleBuffers& b = GlobalResampleBuffers();
    if (!info.initialised || !b.floatIn || !in || !out || count < 0 || count / 2 > b.inputCapacity)
        return 0;
    std::memcpy(b.floatIn, in, static_cast<size_t>(count) * sizeof(float));
    if (!ResampleBlock(count / 2, b.floatIn, b.floatOut, nullptr, nullptr, false, &info))
        return 0;
    std::memcpy(out, b.floatOut, static_cast<size_t>(info.framesOut) * 2 * sizeof(float));
    return info.framesOut * 8;
}

namespace
{
// The float output of the last bounce call x 1/32767, dithered to 16 bits; the bytes written.
int32_t DitherBounceOutput(int16_t* out, CPOWrDither* ditherLeft, CPOWrDither* ditherRight)
{
    const ResampleInfo& info = GlobalResampleInfo();
    float* output = GlobalResampleBuffers().floatOut;
    const int32_t values = info.framesOut * 2;
    for (int32_t i = 0; i < values; ++i)
        output[i] *= static_cast<float>(1.0 / 32767.0);
    FloatTo16BitDithered(out, output, values, ditherLeft, ditherRight, nullptr, 0, nullptr);
    return info.framesOut * 4;
}
} // namespace

int32_t ResampleBounceBlock16(const int16_t* in, int16_t* out, int32_t count, CPOWrDither* ditherLeft,
                              CPOWrDither* ditherRight)
{
    ResampleInfo& info = GlobalResampleInfo();
    ResampleBuffers& b = GlobalResampleBuffers();
    if (!info.initialised || !b.floatIn || !in || !out || count < 0 || count / 2 > b.inputCapacity)
        return 0;
    for (int32_t i = 0; i < count; ++i)
        b.floatIn[i] = static_cast<float>(in[i]);
    if (!ResampleBlock(count / 2, b.floatIn, b.floatOut, nullptr, nullptr, false, &info))
        return 0;
    return DitherBounceOutput(out, ditherLeft, ditherRight);
}

int32_t FlushBounceResamplerFloat(float* out)
{
    ResampleInfo& info = GlobalResampleInfo();
    ResampleBuffers& b = GlobalResampleBuffers();
    if (!out || !b.floatOut || !FlushResampler(b.floatOut, nullptr, false, &info))
        return 0;
    std::memcpy(out, b.floatOut, static_cast<size_t>(info.framesOut) * 2 * sizeof(float));
    return info.framesOut * 8;
}

int32_t FlushBounceResampler16(int16_t* out, CPOWrDither* ditherLeft, CPOWrDither* ditherRight)
{
    ResampleInfo& info = GlobalResampleInfo();
    ResampleBuffers& b = GlobalResampleBuffers();
    if (!out || !b.floatOut || !FlushResampler(b.floatOut, nullptr, false, &info))
        return 0;
    return DitherBounceOutput(out, ditherLeft, ditherRight);
}

void FreeBounceResampler() { FreeResampler(&GlobalResampleInfo(), &GlobalResampleBuffers()); }

double GetOfflineProcessingFactor() { return g_offlineFactor; }
void SetOfflineProcessingFactor(double factor) { g_offlineFactor = factor; }
} // namespace halmora
