#include "playback/LevelKernels.h"

#include "dsp/EngineFormat.h"
#include "playback/KernelUtil.h"

#include <algorithm>
#include <cmath>

namespace halmora
{
using kernel::Saturate16;

void ScaleFloat(float* block, int32_t count, float factor, int32_t stride)
{
    if (!block || count < 1) return;
    if (stride <= 1)
        for (int32_t i = 0; i < count; ++i) block[i] *= factor;
    else
        for (int32_t i = 0; i < count; ++i) block[static_cast<int64_t>(i) * stride] *= factor;
}

void ScaleFixed16(int16_t* block, int32_t count, int32_t factor, int32_t stride)
{
    if (!block || count < 1) return;
    const int64_t step = stride < 1 ? 1 : stride;
    int32_t clipped = 0;
    for (int32_t i = 0; i < count; ++i)
    {
        int16_t& s = block[i * step];
        const int64_t y = (int64_t{s} * factor) / 65536;
        clipped += (y > 32767) | (y < -32768);
        s = Saturate16(y);
    }
    if (clipped) GetClipCounters().gainStage.fetch_add(clipped, std::memory_order_relaxed);
}

void CrossfeedFloat(float* block, int32_t frames, float percent, int32_t stride)
{
    if (!block || frames < 1) return;
    const int64_t step = stride < 2 ? 2 : stride;
    const float p = percent / 100.0f;
    for (int32_t i = 0; i < frames; ++i)
    {
        float* f = block + i * step;
        const float l = f[0], r = f[1];
        f[0] = l + p * r;
        f[1] = r + p * l;
    }
}

void Crossfeed16(int16_t* block, int32_t frames, int32_t amount, int32_t stride)
{
    if (!block || frames < 1) return;
    const int64_t step = stride < 2 ? 2 : stride;
    const int64_t c = std::clamp(amount, -32768, 32767);
    int32_t clipped = 0;
    for (int32_t i = 0; i < frames; ++i)
    {
        int16_t* f = block + i * step;
        const int64_t l = f[0] + ((c * f[1]) >> 15);
        const int64_t r = ((c * f[0]) >> 15) + f[1];
        clipped += (l > 32767) | (l < -32768);
        clipped += (r > 32767) | (r < -32768);
        f[0] = Saturate16(l);
        f[1] = Saturate16(r);
    }
    if (clipped) GetClipCounters().gainStage.fetch_add(clipped, std::memory_order_relaxed);
}

void ClearEngineChannel(void* buffer, int32_t channel, int32_t frames, int32_t frameBytes)
{
    if (!buffer || frames < 1 || channel < 0 || frameBytes < 1) return;
    uint8_t* base = static_cast<uint8_t*>(buffer);
    if (GetEngineSampleFormat() == kEngineFloat)
    {
        if (static_cast<int64_t>(channel + 1) * 4 > frameBytes) return;
        for (int32_t i = 0; i < frames; ++i)
            reinterpret_cast<float*>(base + static_cast<int64_t>(i) * frameBytes)[channel] = 0.0f;
        return;
    }
    if (static_cast<int64_t>(channel + 1) * 2 > frameBytes) return;
    for (int32_t i = 0; i < frames; ++i)
        reinterpret_cast<int16_t*>(base + static_cast<int64_t>(i) * frameBytes)[channel] = 0;
}

void PeakStereoFloat(const float* block, int32_t frames, float* left, float* right)
{
    if (!block || !left || !right || frames < 2) return;
    float l = *left / 32768.0f, r = *right / 32768.0f;
    for (int32_t i = 0; i < frames; ++i)
    {
        l = std::max(l, std::fabs(block[2 * i]));
        r = std::max(r, std::fabs(block[2 * i + 1]));
    }
    *left = l * 32768.0f;
    *right = r * 32768.0f;
}

void PeakMonoFloat(const float* block, int32_t count, float* peak)
{
    if (!block || !peak || count < 2) return;
    float m = *peak / 32768.0f;
    for (int32_t i = 0; i < count; ++i) m = std::max(m, std::fabs(block[i]));
    *peak = m * 32768.0f;
}

void PeakStereoFloatInt(const float* block, int32_t frames, int32_t* left, int32_t* right)
{
    if (!left || !right) return;
    float l = static_cast<float>(*left), r = static_cast<float>(*right);
    PeakStereoFloat(block, frames, &l, &r);
    *left = static_cast<int32_t>(kernel::ClampForInt(l, -2147483520.0f, 2147483520.0f));
    *right = static_cast<int32_t>(kernel::ClampForInt(r, -2147483520.0f, 2147483520.0f));
}

void PeakStereo16(const int16_t* block, int32_t frames, int32_t* left, int32_t* right, int32_t stride)
{
    if (!block || !left || !right || frames < 2) return;
    const int64_t step = stride < 2 ? 2 : stride;
    int32_t lmax = 0, lmin = 0, rmax = 0, rmin = 0;
    for (int32_t i = 0; i < frames; ++i)
    {
        const int16_t* f = block + i * step;
        lmax = std::max<int32_t>(lmax, f[0]);
        lmin = std::min<int32_t>(lmin, f[0]);
        rmax = std::max<int32_t>(rmax, f[1]);
        rmin = std::min<int32_t>(rmin, f[1]);
    }
    *left = std::max({*left, lmax, -std::max(lmin, -32767)});
    *right = std::max({*right, rmax, -std::max(rmin, -32767)});
}

void PeakStereoByFormat(const void* block, int32_t frames, int32_t* left, int32_t* right)
{
    if (GetEngineSampleFormat() == kEngineFloat)
        PeakStereoFloatInt(static_cast<const float*>(block), frames, left, right);
    else
        PeakStereo16(static_cast<const int16_t*>(block), frames, left, right, 2);
}
} // namespace halmora
