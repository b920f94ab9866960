#include "dsp/DspResampler.h"

#include "model/base/Memory.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

namespace halmora
{
namespace
{
constexpr int32_t kScratchMemType = 13;
constexpr int32_t kUpsamplerMemType = 26;
constexpr int32_t kLagrangeSteps = 4000;
constexpr int32_t kFadeLength = 1024;
// A value is digital silence when its magnitude is below 2^-47 (the engine's silence test).
constexpr uint32_t kSilentExponent = 80;
// Below this a filter's delay line holds nothing that could still be heard or measured.
constexpr double kRungOutLevel = 1e-20;

// The five Lagrange basis polynomials for the nodes -2..2 at x = i / 4000, built once.
struct LagrangeTables
{
    double w[5][kLagrangeSteps];
    LagrangeTables()
    {
        for (int32_t i = 0; i < kLagrangeSteps; ++i)
        {
            const double x = static_cast<double>(i) / kLagrangeSteps;
            w[0][i] = (x + 1) * x * (x - 1) * (x - 2) / 24.0;
            w[1][i] = (x + 2) * x * (x - 1) * (x - 2) / -6.0;
            w[2][i] = (x + 2) * (x + 1) * (x - 1) * (x - 2) / 4.0;
            w[3][i] = (x + 2) * (x + 1) * x * (x - 2) / -6.0;
            w[4][i] = (x + 2) * (x + 1) * x * (x - 1) / 24.0;
        }
    }
};
const LagrangeTables& Lagrange()
{
    static const LagrangeTables tables;
    return tables;
}

// The up-sampler's fixed low-pass: biquads b0 b1 b2 a0 a1 a2.
constexpr float kUpsampleTaps3[2][6] = {
    {0.00534168724f, 0.00970013533f, 0.00534168724f, 1.0f, -1.29223847f, 0.45737648f},
    {1.0f, 1.12973559f, 1.0f, 1.0f, -1.36149144f, 0.752277792f},
};
constexpr float kUpsampleTaps20[8][6] = {
    {0.00010948479f, -0.000149831336f, 0.00010948479f, 1.0f, -1.89424336f, 0.898215652f},
    {1.0f, -1.90061963f, 1.0f, 1.0f, -1.91643012f, 0.926608026f},
    {1.0f, -1.94887865f, 1.0f, 1.0f, -1.94363081f, 0.960599601f},
    {1.0f, -1.95983851f, 1.0f, 1.0f, -1.96724415f, 0.988044977f},
    {4.35342283e-11f, 8.88166346e-11f, 4.5303053e-11f, 1.0f, -1.90520573f, 0.908308566f},
    {1.0f, 2.01608992f, 1.01655781f, 1.0f, -1.91291618f, 0.921834707f},
    {1.0f, 1.98314881f, 0.983607709f, 1.0f, -1.92988777f, 0.947195232f},
    {1.0f, 1.96060479f, 0.961057544f, 1.0f, -1.9576236f, 0.98116225f},
};

bool IsSilentBlock(const float* data, int64_t count)
{
    for (int64_t i = 0; i < count; ++i)
        if (((std::bit_cast<uint32_t>(data[i]) >> 23) & 0xFFu) >= kSilentExponent)
            return false;
    return true;
}

void DesignStage(DspLowpassStage* stage, double x)
{
    float section[6] = {1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f};
    if (x > 1.0)
    {
        // Cutoff at 1 / (2x) of the stage's rate.
        const double K = std::tan(1.57079632679 / x);
        const double d = 1.0 + std::sqrt(2.0) * K + K * K;
        section[0] = static_cast<float>(K * K / d);
        section[1] = static_cast<float>(2.0 * K * K / d);
        section[2] = static_cast<float>(K * K / d);
        section[3] = 1.0f;
        section[4] = static_cast<float>(2.0 * (K * K - 1.0) / d);
        section[5] = static_cast<float>((1.0 - std::sqrt(2.0) * K + K * K) / d);
        stage->active = 1;
    }
    int32_t length = 0;
    float* taps = DspIIR_GetTapBuffer(&stage->filter, &length);
    if (!taps)
        return;
    for (int32_t k = 0; k + 6 <= length; k += 6)
        std::memcpy(taps + k, section, sizeof section);
    DspIIR_SetTaps(&stage->filter, taps, true);
}

bool StageWantsRedesign(const DspLowpassStage& stage, double x)
{
    return stage.autoDesign && !stage.bypass &&
           std::fabs((x - stage.designedRatio) / (stage.designedRatio + x)) > stage.threshold;
}

bool GrowScratch(float*& block, int32_t& capacity, int32_t needed)
{
    if (needed <= capacity && block)
        return true;
    auto* grown = static_cast<float*>(MyGlobalAllocMemPtr(needed * 4, kScratchMemType));
    if (!grown)
        return false;
    if (block)
    {
        std::memcpy(grown, block, static_cast<size_t>(capacity) * 4);
        MyGlobalFreeMemPtr(block, capacity * 4, kScratchMemType);
    }
    block = grown;
    capacity = needed;
    return true;
}

// Both channels' blocks grow together, so one capacity describes them.
bool GrowChannelScratch(float* (&blocks)[2], int32_t& capacity, int32_t needed)
{
    if (needed <= capacity && blocks[0] && blocks[1])
        return true;
    float* grown[2] = {static_cast<float*>(MyGlobalAllocMemPtr(needed * 4, kScratchMemType)),
                       static_cast<float*>(MyGlobalAllocMemPtr(needed * 4, kScratchMemType))};
    if (!grown[0] || !grown[1])
    {
        MyGlobalFreeMemPtr(grown[0], needed * 4, kScratchMemType);
        MyGlobalFreeMemPtr(grown[1], needed * 4, kScratchMemType);
        return false;
    }
    for (int32_t ch = 0; ch < 2; ++ch)
    {
        if (blocks[ch])
        {
            std::memcpy(grown[ch], blocks[ch], static_cast<size_t>(capacity) * 4);
            MyGlobalFreeMemPtr(blocks[ch], capacity * 4, kScratchMemType);
        }
        blocks[ch] = grown[ch];
    }
    capacity = needed;
    return true;
}

// Output frames a fixed-input block of `frames` frames can produce at most, with a glide
// between the current step and the target.
int64_t OutputBound(const DspUpsampler& u, int32_t frames, double targetStep)
{
    const double minStep = std::min(u.step > 0.0 ? u.step : targetStep, targetStep);
    return static_cast<int64_t>((static_cast<double>(frames) + 2.0) * u.factor / minStep) + 8;
}

// ---- the up-sampler ------------------------------------------------------------------------

void FeedUpsampler(DspUpsampler& u, float sample)
{
    const int32_t L = u.factor;
    std::memmove(u.history, u.history + L, 4 * sizeof(float));
    if (u.silent)
        std::fill(u.filterOut, u.filterOut + L, 0.0f);
    else
    {
        u.zeroBuffer[0] = static_cast<float>(L) * sample;
        DspIIR_ProcessTo(&u.filter, u.zeroBuffer, u.filterOut, L);
    }
    u.produced += L;
}

// The output at up-sampled position p; it lies two up-sampled samples behind p. p never lies
// beyond the newest sample: a position that would is read at the newest one.
float ReadUpsampler(const DspUpsampler& u, double p)
{
    double h = std::floor(p);
    int32_t i = static_cast<int32_t>((p - h) * kLagrangeSteps);
    if (h > static_cast<double>(u.produced))
    {
        h = static_cast<double>(u.produced);
        i = 0;
    }
    i = std::clamp(i, 0, kLagrangeSteps - 1);
    const auto j = static_cast<int32_t>(u.factor - u.produced + 1 + static_cast<int64_t>(h));
    const LagrangeTables& t = Lagrange();
    const float* x = u.history + j;
    return static_cast<float>(x[-2] * t.w[0][i] + x[-1] * t.w[1][i] + x[0] * t.w[2][i] + x[1] * t.w[3][i] +
                              x[2] * t.w[4][i]);
}

double NextPosition(const DspUpsampler& u) { return u.base + static_cast<double>(u.outCount) * u.step; }

void AdvancePosition(DspUpsampler& u, double p)
{
    u.lastPosition = p;
    if (u.glideLeft > 0)
    {
        // While gliding, positions accumulate and base follows the newest; outCount counts
        // again from the glide's end so that long stretches keep exact positions.
        u.step += u.glideDelta;
        if (--u.glideLeft == 0)
            u.step = u.targetStep;
        u.base = p + u.step;
        u.outCount = 0;
    }
    else
        ++u.outCount;
}

// Fixed-input ratio change: the step glides from the old to the new value over the outputs
// this block is expected to give, and stops there.
void ChangeRatioGliding(DspUpsampler& u, double ratio, int32_t frames)
{
    const double target = u.factor * ratio;
    if (u.ratio == 0.0)
    {
        u.step = u.targetStep = target;
        u.glideLeft = 0;
    }
    else
    {
        u.base = NextPosition(u);
        u.outCount = 0;
        u.targetStep = target;
        const double expected = static_cast<double>(frames) * u.factor / (0.5 * (u.step + target));
        u.glideLeft = std::max<int64_t>(1, static_cast<int64_t>(expected) - 1);
        u.glideDelta = (target - u.step) / static_cast<double>(u.glideLeft);
    }
    u.ratio = ratio;
}

// Fixed-output ratio change: the new step holds at once; the next output lies one new step
// after the last one read.
void ChangeRatioAtOnce(DspUpsampler& u, double ratio)
{
    const double step = u.factor * ratio;
    if (u.ratio != 0.0)
    {
        u.base = u.lastPosition + step;
        u.outCount = 0;
    }
    u.step = u.targetStep = step;
    u.glideLeft = 0;
    u.ratio = ratio;
}

// Both up-samplers on the left one's positions; feeds `frames` input frames and reads every
// output they make available. Returns the outputs written.
int32_t RunFixedInput(DspResampler* c, int32_t channels, int32_t frames)
{
    DspUpsampler& u = c->up[0];
    int32_t consumed = 0;
    int32_t n = 0;
    for (;;)
    {
        const double p = NextPosition(u);
        const double h = std::floor(p);
        bool waiting = false;
        while (h > static_cast<double>(u.produced))
        {
            if (consumed == frames)
            {
                waiting = true;
                break;
            }
            for (int32_t ch = 0; ch < channels; ++ch)
                FeedUpsampler(c->up[ch], c->input[ch][consumed]);
            ++consumed;
        }
        if (waiting || n == c->outputCapacity)
            return n;
        for (int32_t ch = 0; ch < channels; ++ch)
            c->output[ch][n] = ReadUpsampler(c->up[ch], p);
        ++n;
        AdvancePosition(u, p);
    }
}

// Exactly `outputs` outputs from the stash first, then from the `frames` fresh input frames;
// the input not used goes to the stash. Returns the fresh frames used.
void RunFixedOutput(DspResampler* c, int32_t channels, int32_t frames, int32_t outputs)
{
    DspUpsampler& u = c->up[0];
    int32_t fromStash = 0;
    int32_t fromBlock = 0;
    for (int32_t k = 0; k < outputs; ++k)
    {
        const double p = NextPosition(u);
        const double h = std::floor(p);
        while (h > static_cast<double>(u.produced))
        {
            if (fromStash < u.stashCount)
            {
                for (int32_t ch = 0; ch < channels; ++ch)
                    FeedUpsampler(c->up[ch], c->up[ch].stash[fromStash]);
                ++fromStash;
            }
            else if (fromBlock < frames)
            {
                for (int32_t ch = 0; ch < channels; ++ch)
                    FeedUpsampler(c->up[ch], c->input[ch][fromBlock]);
                ++fromBlock;
            }
            else
                break; // never reached with the input estimate's margin; the read holds
        }
        for (int32_t ch = 0; ch < channels; ++ch)
            c->output[ch][k] = ReadUpsampler(c->up[ch], p);
        AdvancePosition(u, p);
    }
    // Everything supplied and not used waits for the next call.
    for (int32_t ch = 0; ch < channels; ++ch)
    {
        DspUpsampler& uc = c->up[ch];
        const int32_t keptStash = uc.stashCount - fromStash;
        std::memmove(uc.stash, uc.stash + fromStash, static_cast<size_t>(keptStash) * sizeof(float));
        const int32_t fresh = std::min(frames - fromBlock, kDspStashFrames - keptStash);
        std::memcpy(uc.stash + keptStash, c->input[ch] + fromBlock, static_cast<size_t>(fresh) * sizeof(float));
        uc.stashCount = keptStash + fresh;
    }
}

// ---- silence -------------------------------------------------------------------------------

bool ChannelsRungOut(DspResampler* c, int32_t channels)
{
    for (int32_t ch = 0; ch < channels; ++ch)
    {
        const DspUpsampler& u = c->up[ch];
        if (DspIIR_DelayPeak(&c->pre[ch].filter) > kRungOutLevel || DspIIR_DelayPeak(&u.filter) > kRungOutLevel ||
            DspIIR_DelayPeak(&c->post[ch].filter) > kRungOutLevel)
            return false;
        for (int32_t i = 0; i < u.bufferLength; ++i)
            if (std::fabs(u.history[i]) > kRungOutLevel)
                return false;
    }
    return true;
}

void SetSilent(DspResampler* c, int32_t channels, bool silent)
{
    for (int32_t ch = 0; ch < channels; ++ch)
    {
        if (silent)
        {
            DspIIR_ResetDelay(&c->pre[ch].filter);
            DspIIR_ResetDelay(&c->up[ch].filter);
            DspIIR_ResetDelay(&c->post[ch].filter);
        }
        const uint8_t flag = silent ? 1 : 0;
        c->pre[ch].bypass = c->post[ch].bypass = c->up[ch].silent = flag;
    }
}

void ClearSilent(DspResampler* c)
{
    for (int32_t ch = 0; ch < 2; ++ch)
        c->pre[ch].bypass = c->post[ch].bypass = c->up[ch].silent = 0;
}

void Deinterleave(DspResampler* c, const float* src, int32_t frames, int32_t channels)
{
    if (channels == 1)
    {
        std::memcpy(c->input[0], src, static_cast<size_t>(frames) * sizeof(float));
        return;
    }
    for (int32_t i = 0; i < frames; ++i)
    {
        c->input[0][i] = src[2 * i];
        c->input[1][i] = src[2 * i + 1];
    }
}

void Interleave(const DspResampler* c, float* dst, int32_t from, int32_t frames, int32_t channels)
{
    if (channels == 1)
    {
        std::memcpy(dst, c->output[0] + from, static_cast<size_t>(frames) * sizeof(float));
        return;
    }
    for (int32_t i = 0; i < frames; ++i)
    {
        dst[2 * i] = c->output[0][from + i];
        dst[2 * i + 1] = c->output[1][from + i];
    }
}

// Writes kept output first, then the new output, at most maxOut frames; the rest is kept.
int32_t DeliverOutput(DspResampler* c, float* dst, int32_t produced, int32_t maxOut, int32_t channels)
{
    maxOut = std::max(maxOut, 0);
    const int32_t fromPending = std::min(c->pendingFrames, maxOut);
    const int32_t stillPending = c->pendingFrames - fromPending;
    if (fromPending > 0)
    {
        std::memcpy(dst, c->pending, static_cast<size_t>(fromPending) * channels * sizeof(float));
        std::memmove(c->pending, c->pending + fromPending * channels,
                     static_cast<size_t>(stillPending) * channels * sizeof(float));
    }
    const int32_t direct = stillPending > 0 ? 0 : std::min(produced, maxOut - fromPending);
    Interleave(c, dst + fromPending * channels, 0, direct, channels);
    const int32_t keep = produced - direct;
    if (keep > 0)
    {
        const int32_t needed = (stillPending + keep) * channels;
        if (!GrowScratch(c->pending, c->pendingCapacity, needed))
        {
            c->pendingFrames = stillPending;
            return fromPending + direct;
        }
        Interleave(c, c->pending + stillPending * channels, direct, keep, channels);
    }
    c->pendingFrames = stillPending + std::max(keep, 0);
    return fromPending + direct;
}

void FadeRamp(float* data, int32_t n, double from, double to)
{
    for (int32_t k = 0; k < n; ++k)
        data[k] = static_cast<float>(data[k] * (from + k * (to - from) / n));
}

// The post-filter of the fixed-output path; with crossfade a redesign fades from the output
// of the old taps to the new over the first 1024 outputs instead of switching at once.
void PostFilterFixedOutput(DspResampler* c, int32_t channels, int32_t frames, double x)
{
    const bool fade = c->crossfade && c->fadeCopy[0] && StageWantsRedesign(c->post[0], x);
    const int32_t g = std::min(frames, kFadeLength);
    if (fade)
        for (int32_t ch = 0; ch < channels; ++ch)
        {
            std::memcpy(c->fadeCopy[ch], c->output[ch], static_cast<size_t>(g) * sizeof(float));
            DspLowpassStage& stage = c->post[ch];
            stage.autoDesign = 0;
            DspLowpassStage_Process(c->fadeCopy[ch], g, x, &stage);
            stage.autoDesign = 1;
        }
    for (int32_t ch = 0; ch < channels; ++ch)
        DspLowpassStage_Process(c->output[ch], frames, x, &c->post[ch]);
    if (!fade)
        return;
    const double top = (16383.0 / 16384.0) * (65535.0 / 65536.0);
    for (int32_t ch = 0; ch < channels; ++ch)
    {
        FadeRamp(c->fadeCopy[ch], g, top, 0.0);
        FadeRamp(c->output[ch], g, 0.0, top);
        for (int32_t k = 0; k < g; ++k)
            c->output[ch][k] += c->fadeCopy[ch][k];
    }
}

void FreeUpsampler(DspUpsampler& u)
{
    MyGlobalFreeMemPtr(u.zeroBuffer, u.bufferLength * 4, kUpsamplerMemType);
    MyGlobalFreeMemPtr(u.history, u.bufferLength * 4, kUpsamplerMemType);
    u.zeroBuffer = u.history = u.filterOut = nullptr;
    DspIIR_Free(&u.filter);
}
} // namespace

// ---- stages --------------------------------------------------------------------------------

void DspLowpassStage_Init(DspLowpassStage* stage)
{
    if (!stage)
        return;
    stage->autoDesign = 1;
    stage->designedRatio = 0.0f;
    stage->active = stage->bypass = 0;
    if (stage->sections == 0)
        stage->sections = 4;
    DspIIR_InitBiquads(&stage->filter, stage->sections, nullptr);
}

bool DspLowpassStage_Process(float* data, int32_t n, double ratio, DspLowpassStage* stage)
{
    if (!stage || stage->bypass)
        return false;
    bool redesigned = false;
    if (StageWantsRedesign(*stage, ratio))
    {
        DesignStage(stage, ratio);
        stage->designedRatio = static_cast<float>(ratio);
        redesigned = true;
    }
    if (stage->active && data && n > 0)
        DspIIR_Process(&stage->filter, data, n);
    return redesigned;
}

bool DspUpsampler_Init(DspUpsampler* u, int32_t factor)
{
    if (!u || (factor != 3 && factor != 20))
        return false;
    (void)Lagrange();
    FreeUpsampler(*u);
    u->ratio = u->step = u->base = u->lastPosition = u->targetStep = u->glideDelta = 0.0;
    u->outCount = u->glideLeft = 0;
    u->produced = -1;
    u->stashCount = 0;
    u->silent = 0;
    u->factor = factor;
    u->bufferLength = factor + 4;
    u->zeroBuffer = static_cast<float*>(MyGlobalAllocMemPtr(u->bufferLength * 4, kUpsamplerMemType));
    u->history = static_cast<float*>(MyGlobalAllocMemPtr(u->bufferLength * 4, kUpsamplerMemType));
    const bool high = factor == 20;
    const int32_t sections = high ? 8 : 2;
    DspIIR_InitBiquads(&u->filter, sections, high ? &kUpsampleTaps20[0][0] : &kUpsampleTaps3[0][0]);
    if (!u->zeroBuffer || !u->history || !u->filter.state)
    {
        FreeUpsampler(*u);
        return false;
    }
    u->filterOut = u->history + 4;
    return true;
}

// ---- the converter -------------------------------------------------------------------------

DspResampler::~DspResampler() { DspResampler_Free(this); }

void DspResampler_Init(DspResampler* c, bool highQuality, bool eightSections, bool crossfade)
{
    if (!c)
        return;
    DspResampler_Free(c);
    for (int32_t ch = 0; ch < 2; ++ch)
    {
        c->pre[ch].sections = eightSections ? 8 : 4;
        c->pre[ch].threshold = 0.05f;
        c->post[ch].sections = 4;
        c->post[ch].threshold = 0.1f;
        DspLowpassStage_Init(&c->pre[ch]);
        DspLowpassStage_Init(&c->post[ch]);
        DspUpsampler_Init(&c->up[ch], highQuality ? 20 : 3);
    }
    c->crossfade = crossfade ? 1 : 0;
    if (crossfade)
        for (float*& copy : c->fadeCopy)
            copy = static_cast<float*>(MyGlobalAllocMemPtr(kFadeLength * 4, kScratchMemType));
}

void DspResampler_Free(DspResampler* c)
{
    if (!c)
        return;
    for (int32_t ch = 0; ch < 2; ++ch)
    {
        DspIIR_Free(&c->pre[ch].filter);
        DspIIR_Free(&c->post[ch].filter);
        FreeUpsampler(c->up[ch]);
        MyGlobalFreeMemPtr(c->input[ch], c->inputCapacity * 4, kScratchMemType);
        MyGlobalFreeMemPtr(c->output[ch], c->outputCapacity * 4, kScratchMemType);
        MyGlobalFreeMemPtr(c->fadeCopy[ch], kFadeLength * 4, kScratchMemType);
        c->input[ch] = c->output[ch] = c->fadeCopy[ch] = nullptr;
        for (DspLowpassStage* stage : {&c->pre[ch], &c->post[ch]})
        {
            stage->autoDesign = stage->sections = 0;
            stage->threshold = stage->designedRatio = 0.0f;
            stage->active = stage->bypass = 0;
        }
    }
    MyGlobalFreeMemPtr(c->pending, c->pendingCapacity * 4, kScratchMemType);
    c->pending = nullptr;
    c->inputCapacity = c->outputCapacity = c->pendingCapacity = c->pendingFrames = 0;
    c->crossfade = 0;
}

bool DspResampler_Reserve(DspResampler* c, int32_t maxFrames, double minRatio)
{
    if (!c || maxFrames < 1 || !(minRatio > 0.01))
        return false;
    const double outputs = (static_cast<double>(maxFrames) + 2.0) / minRatio + 8.0;
    const double inputs = static_cast<double>(maxFrames) * std::max(1.0, 1.0 / minRatio) + 4.0;
    const double limit = std::numeric_limits<int32_t>::max() / 8.0;
    if (outputs > limit || inputs > limit || 2.0 * maxFrames + 32.0 > limit)
        return false;
    const auto in = std::max(static_cast<int32_t>(inputs), 2 * maxFrames);
    const auto out = std::max(static_cast<int32_t>(outputs), 2 * maxFrames + 32);
    return GrowChannelScratch(c->input, c->inputCapacity, in) &&
           GrowChannelScratch(c->output, c->outputCapacity, out);
}

int32_t DspResampler_Process(DspResampler* c, const float* src, float* dst, int32_t frames, int32_t maxOut,
                             bool mono, double ratio)
{
    if (!c || !c->up[0].history || !(ratio > 0.01) || !src || !dst || frames < 0)
        return 0;
    const int32_t channels = mono ? 1 : 2;
    if (!mono && !c->up[1].history)
        return 0;
    DspUpsampler& u = c->up[0];
    if (ratio != u.ratio)
        ChangeRatioGliding(u, ratio, frames);
    const int64_t bound = OutputBound(u, frames, u.targetStep);
    if (bound > std::numeric_limits<int32_t>::max() / 8 ||
        !GrowChannelScratch(c->input, c->inputCapacity, std::max(frames, 1)) ||
        !GrowChannelScratch(c->output, c->outputCapacity, static_cast<int32_t>(bound)))
        return DeliverOutput(c, dst, 0, maxOut, channels);

    // A silent block lets the filters ring out first; only once nothing is left in them do the
    // stages bypass (resetting them then cuts nothing).
    const bool silentBlock = IsSilentBlock(src, int64_t{frames} * channels);
    if (!silentBlock && u.silent)
        ClearSilent(c);
    Deinterleave(c, src, frames, channels);
    for (int32_t ch = 0; ch < channels; ++ch)
        DspLowpassStage_Process(c->input[ch], frames, ratio, &c->pre[ch]);
    const int32_t produced = RunFixedInput(c, channels, frames);
    for (int32_t ch = 0; ch < channels; ++ch)
        DspLowpassStage_Process(c->output[ch], produced, 1.0 / ratio, &c->post[ch]);
    if (silentBlock && !u.silent && ChannelsRungOut(c, channels))
        SetSilent(c, channels, true);
    return DeliverOutput(c, dst, produced, maxOut, channels);
}

int32_t DspResampler_PendingFrames(const DspResampler* c) { return c ? c->pendingFrames : 0; }

int32_t DspResamplerInputNeeded(int32_t frames, double ratio, const DspUpsampler* u)
{
    const float stash = u ? static_cast<float>(u->stashCount) : 0.0f;
    const float need = std::floor(static_cast<float>(frames) * static_cast<float>(ratio) - stash + 2.0f);
    return need > 0.0f ? static_cast<int32_t>(need) : 0;
}

int32_t DspResampler_ProcessToCount(DspResampler* c, const float* src, float* dst, int32_t frames, bool mono,
                                    double ratio)
{
    if (!c || !c->up[0].history || !(ratio > 0.01) || !src || !dst || frames < 1)
        return 0;
    const int32_t channels = mono ? 1 : 2;
    if (!mono && !c->up[1].history)
        return 0;
    DspUpsampler& u = c->up[0];
    if (u.silent)
        ClearSilent(c);
    if (ratio != u.ratio)
        ChangeRatioAtOnce(u, ratio);
    for (int32_t ch = 1; ch < channels; ++ch)
        c->up[ch].ratio = ratio;
    const int32_t n = DspResamplerInputNeeded(frames, ratio, &u);
    if (!GrowChannelScratch(c->input, c->inputCapacity, std::max({n, 2 * frames, 1})) ||
        !GrowChannelScratch(c->output, c->outputCapacity, 2 * frames + 32))
        return 0;
    Deinterleave(c, src, n, channels);
    for (int32_t ch = 0; ch < channels; ++ch)
        DspLowpassStage_Process(c->input[ch], n, ratio, &c->pre[ch]);
    RunFixedOutput(c, channels, n, frames);
    PostFilterFixedOutput(c, channels, frames, 1.0 / ratio);
    Interleave(c, dst, 0, frames, channels);
    return n;
}
} // namespace halmora
