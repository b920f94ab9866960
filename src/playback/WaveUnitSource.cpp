#include "playback/WaveUnitSource.h"

#include "model/base/ExecListOps.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "dsp/EngineFormat.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace halmora
{
int32_t PrepareWaveUnitSource(ProjektInfo* project, int32_t maxFrames, WaveUnitSource& s, int32_t* pinnedPages)
{
    ReleaseWaveUnitSource(s);
    if (!project || maxFrames < 1)
        return 0;
    ListNode* n = GetHead(&project->pi_Tracks);
    for (int32_t i = 0; i < 2 && n; ++i, n = GetSucc(n))
    {
        auto* track = static_cast<SampleInfo*>(n);
        if (i == 1 && s.values[0] >= 2)
            break;
        if (!s.readers[i].Open(track))
        {
            if (i == 0)
                return 0;
            break; // an unreadable second track: the first plays alone
        }
        s.values[i] = std::max(1, s.readers[i].Channels());
        s.staging[i].reset(new (std::nothrow) float[static_cast<size_t>(maxFrames) * s.values[i]]());
        if (!s.staging[i])
        {
            ReleaseWaveUnitSource(s);
            return 0;
        }
        s.served = i + 1;
    }
    if (s.served == 0)
        return 0;
    s.maxFrames = maxFrames;
    s.scale = GetEngineSampleFormat() == kEngine16Bit ? 32768.0f : 1.0f;
    s.projectFlags = static_cast<uint32_t>(project->pi_Flags);
    if (pinnedPages)
        *pinnedPages += s.served * SampleSourceReader::kPinnedPages;
    return 1;
}

void ReleaseWaveUnitSource(WaveUnitSource& s)
{
    for (int32_t i = 0; i < 2; ++i)
    {
        s.readers[i].Close();
        s.staging[i].reset();
        s.values[i] = 1;
    }
    s.served = 0;
    s.maxFrames = 0;
}

void MuteUnitChannel(uint32_t flags, float* block, int32_t frames)
{
    // Right wins when both bits are set.
    const int32_t side = (flags & kWaveMuteRight) ? 1 : (flags & kWaveMuteLeft) ? 0 : -1;
    if (side < 0 || !block)
        return;
    for (int32_t j = 0; j < frames; ++j)
        block[2 * static_cast<int64_t>(j) + side] = 0.0f;
}

void SumUnitBlockToMono(uint32_t flags, float* block, int32_t frames)
{
    if (!(flags & kWaveProjectMono) || !block)
        return;
    // Summed in the block's own format: halves in float, no integer shifts that would lose the
    // lowest bit of every side.
    for (int32_t j = 0; j < frames; ++j)
    {
        float* f = block + 2 * static_cast<int64_t>(j);
        const float m = 0.5f * f[0] + 0.5f * f[1];
        f[0] = f[1] = m;
    }
}

int32_t ReadWaveChannelsIntoBlock(WaveUnitSource& s, int64_t position, int32_t frames, float* block, int32_t offset)
{
    if (!block || s.served == 0)
        return 0;
    int32_t ok = 1;
    float* out = block + 2 * static_cast<int64_t>(offset);
    int32_t done = 0;
    // Spans longer than the channel buffers (speed conversion asks for more) go in parts.
    while (done < frames)
    {
        const int32_t k = std::min(frames - done, s.maxFrames);
        for (int32_t i = 0; i < s.served; ++i)
            if (!s.readers[i].Read(position + done, k, s.staging[i].get()))
                ok = 0;
        float* o = out + 2 * static_cast<int64_t>(done);
        const float* a = s.staging[0].get();
        const float g = s.scale;
        if (s.served == 1 && s.values[0] >= 2)
        {
            const int32_t c = s.values[0];
            for (int32_t j = 0; j < k; ++j)
            {
                o[2 * j] = a[static_cast<int64_t>(j) * c] * g;
                o[2 * j + 1] = a[static_cast<int64_t>(j) * c + 1] * g;
            }
        }
        else if (s.served == 2)
        {
            const float* b = s.staging[1].get();
            const int32_t ca = s.values[0], cb = s.values[1];
            for (int32_t j = 0; j < k; ++j)
            {
                o[2 * j] = a[static_cast<int64_t>(j) * ca] * g;
                o[2 * j + 1] = b[static_cast<int64_t>(j) * cb] * g;
            }
        }
        else
            for (int32_t j = 0; j < k; ++j)
                o[2 * j] = o[2 * j + 1] = a[j] * g;
        done += k;
    }
    MuteUnitChannel(s.projectFlags, out, frames);
    SumUnitBlockToMono(s.projectFlags, out, frames);
    return ok;
}

int64_t PlaySpeedSourceFrames(int32_t n, int64_t step, int64_t acc) { return (acc + n * step) >> 16; }

void ApplyPlaySpeedToBlock(const float* source, float* target, int32_t n, int64_t step, int64_t* acc)
{
    const int64_t a0 = *acc;
    for (int32_t j = 0; j < n; ++j)
    {
        const int64_t x = a0 + (j + 1) * step;
        const int64_t k = x >> 16;
        const float f = static_cast<float>(x & 0xFFFF) * (1.0f / 65536.0f);
        const float* p = source + 2 * k;
        target[2 * j] = p[0] + (p[2] - p[0]) * f;
        target[2 * j + 1] = p[1] + (p[3] - p[1]) * f;
    }
    const int64_t end = a0 + n * step;
    *acc = end - ((end >> 16) << 16);
}
} // namespace halmora
