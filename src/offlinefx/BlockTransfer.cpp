#include "offlinefx/BlockTransfer.h"

#include "model/records/SampleInfo.h"
#include "model/store/SampleCancel.h"
#include "model/store/VPointer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace halmora
{
namespace
{
bool IsInterleaved(const SampleInfo* track) { return track && track->si_Channels == 2; }
bool IsFloatTrack(const SampleInfo* track) { return track && track->si_ValueSize == 4; }

// The reading or writing pointers of a transfer; null members where none is needed.
struct TransferPointers
{
    VPointer* left = nullptr;
    VPointer* right = nullptr;
    bool interleaved = false;
    bool ok = false;

    TransferPointers(const DspBlockTransfer& t, DWORD access)
    {
        interleaved = IsInterleaved(t.left);
        const int64_t at = std::max<int64_t>(t.samplePosition, 0);
        if (!t.left || t.samplePosition >= t.sampleLength)
            return;
        left = CreateVPointer(t.left, interleaved ? 2 * at : at, access, t.left->si_ValueSize, __FILE__, __LINE__, 1, nullptr);
        const bool needRight = !interleaved && !t.mono;
        if (needRight && t.right)
            right = CreateVPointer(t.right, at, access, t.right->si_ValueSize, __FILE__, __LINE__, 1, nullptr);
        ok = left && (!needRight || right);
    }
    ~TransferPointers()
    {
        if (left)
            FreeVPointer(left, __FILE__, __LINE__);
        if (right)
            FreeVPointer(right, __FILE__, __LINE__);
    }
    TransferPointers(const TransferPointers&) = delete;
    TransferPointers& operator=(const TransferPointers&) = delete;
};

void GetFromMemory(float* destination, const DspBlockTransfer& t)
{
    for (int32_t i = t.firstFrame, k = 0; i < t.endFrame; ++i, ++k)
        for (int32_t c = 0; c < 2; ++c)
            destination[2 * k + c] = t.memoryIsFloat ? static_cast<const float*>(t.memory)[2 * k + c] * 32768.0f
                                                     : static_cast<float>(static_cast<const int16_t*>(t.memory)[2 * k + c]);
}

void PutToMemory(const float* source, const DspBlockTransfer& t, float gain)
{
    for (int32_t i = t.firstFrame, k = 0; i < t.endFrame; ++i, ++k)
        for (int32_t c = 0; c < 2; ++c)
        {
            const float v = source[2 * k + c] * gain;
            if (t.memoryIsFloat)
                static_cast<float*>(t.memory)[2 * k + c] = v * (1.0f / 32768.0f);
            else
                static_cast<int16_t*>(t.memory)[2 * k + c] = static_cast<int16_t>(std::clamp(v, -32767.0f, 32767.0f));
        }
}
} // namespace

void GetDspBlock(float* destination, const DspBlockTransfer& t)
{
    if (!destination)
        return;
    if (t.memoryMode == 1)
    {
        if (t.memory)
            GetFromMemory(destination, t);
        return;
    }
    const bool monoOut = t.mono && !IsInterleaved(t.left);
    const float s = t.scaleFlag == 1 && IsFloatTrack(t.left) ? 32768.0f : 1.0f;
    std::memset(destination, 0, static_cast<size_t>(std::max(t.endFrame, 0)) * (monoOut ? 4 : 8));
    TransferPointers p(t, VP_READ);
    if (!p.ok)
        return;
    float* d = destination;
    for (int32_t i = t.firstFrame; i < t.endFrame && SampleContinueFlag(); ++i)
    {
        const int64_t position = t.samplePosition + i;
        if (position >= t.sampleLength)
            continue;
        // The lead-in of a negative position is silence, also when a memory block is given:
        // reading on there would run past the source's last frame by the lead-in's length.
        if (position < 0)
        {
            d += monoOut ? 1 : 2;
            continue;
        }
        if (p.interleaved)
        {
            *d++ = ReadSampleRaw(p.left) * s;
            *d++ = ReadSampleRaw(p.left) * s;
        }
        else
        {
            *d++ = ReadSampleRaw(p.left) * s;
            if (!t.mono)
                *d++ = ReadSampleRaw(p.right) * s;
            else if (!monoOut)
                ++d;
        }
    }
}

void PutDspBlock(const float* source, const DspBlockTransfer& t)
{
    if (!source)
        return;
    const float gain = std::pow(10.0f, t.gainDb / 20.0f);
    if (t.memoryMode == 1)
    {
        if (t.memory)
            PutToMemory(source, t, gain);
        return;
    }
    if (!t.left)
        return;
    float divisor = t.divisor != 0.0f ? t.divisor : 1.0f;
    if (IsFloatTrack(t.left))
        divisor = t.scaleFlag == 1 ? (t.memory ? 1.0f : 32768.0f) : (t.memory ? 1.0f / 32768.0f : 1.0f);
    const int32_t step = t.mono ? 1 : 2;
    if (t.memory)
    {
        // A float track's own bounds are those of 24 bits; the memory block holds 16 bits.
        const auto lo = static_cast<float>(std::max<int32_t>(t.left->si_MinValue, -32767));
        const auto hi = static_cast<float>(std::min<int32_t>(t.left->si_MaxValue, 32767));
        auto* out = static_cast<int16_t*>(t.memory);
        for (int32_t i = t.firstFrame, k = 0; i < t.endFrame; ++i, ++k)
            for (int32_t c = 0; c < step; ++c)
                out[step * k + c] = static_cast<int16_t>(std::clamp(source[step * k + c] * gain / divisor, lo, hi));
        return;
    }
    if (t.samplePosition >= t.sampleLength)
        return;
    TransferPointers p(t, VP_WRITE | VP_DERIVED);
    if (!p.ok)
        return;
    const float* v = source;
    for (int32_t i = t.firstFrame; i < t.endFrame && SampleContinueFlag(); ++i, v += step)
    {
        const int64_t position = t.samplePosition + i;
        if (position >= t.sampleLength)
            break;
        if (position < t.writeStart)
        {
            if (position > t.skipMark)
            {
                AdvanceVPointer(p.left);
                if (p.interleaved)
                    AdvanceVPointer(p.left);
                else if (p.right)
                    AdvanceVPointer(p.right);
            }
            continue;
        }
        WriteSampleFromFloat(p.left, v[0] * gain / divisor);
        if (p.interleaved)
            WriteSampleFromFloat(p.left, v[1] * gain / divisor);
        else if (!t.mono && p.right)
            WriteSampleFromFloat(p.right, v[1] * gain / divisor);
    }
}
} // namespace halmora
