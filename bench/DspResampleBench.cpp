// Quality and speed of the sample-rate converters beside soxr: THD+N of a 1 kHz tone at
// -1 dBFS, rejection of aliases and images on a logarithmic sweep up to the input's Nyquist
// frequency, and input frames per second, for 44.1 -> 48, 48 -> 44.1 and 96 -> 44.1 kHz. The
// converters: the stream converter (L = 3 and 20), the polyphase converter at qualities 3 to 5,
// the windowed-sinc channel resampler of the offline processing at qualities 1 to 5 (track to
// track; its speed includes building its kernel table, which it does once per run) and soxr at
// HQ and VHQ. Quality figures are counters of each run (thdn_db, alias_db).
#include "dsp/DspFFT.h"
#include "dsp/DspResampler.h"
#include "dsp/DspWindows.h"
#include "model/base/ExecListOps.h"
#include "model/records/NewProjekt.h"
#include "model/records/ProjectStore.h"
#include "model/records/SampleInfo.h"
#include "model/store/SampleRecords.h"
#include "model/records/StorePools.h"
#include "model/store/VPointer.h"
#include "model/tracks/SampleLife.h"
#include "offlinefx/SincResampler.h"
#include "tempo/ResampleConverter.h"

#include <benchmark/benchmark.h>
#include <soxr.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <vector>

using namespace halmora;

namespace
{
constexpr int32_t kBlock = 4096;

enum Kind
{
    kStreamL3,
    kStreamL20,
    kPolyphase3,
    kPolyphase4,
    kPolyphase5,
    kSinc1,
    kSinc2,
    kSinc3,
    kSinc4,
    kSinc5,
    kSoxrHQ,
    kSoxrVHQ,
};
const char* const kKindNames[] = {"stream_L3", "stream_L20", "polyphase_q3", "polyphase_q4", "polyphase_q5",
                                  "sinc_q1",   "sinc_q2",    "sinc_q3",      "sinc_q4",      "sinc_q5",
                                  "soxr_HQ",   "soxr_VHQ"};

bool IsSinc(Kind kind) { return kind >= kSinc1 && kind <= kSinc5; }

// The sinc resampler works between tracks: float memory tracks of the data model.
class SincTracks
{
public:
    SincTracks(const std::vector<float>& in, int32_t from, int32_t to)
        : from_(from), ratio_(static_cast<double>(to) / from)
    {
        source_ = Track(static_cast<int64_t>(in.size()));
        halmora::SincResampleGeometry g;
        halmora::SincResampleGeometryOf(static_cast<int64_t>(in.size()), ratio_, from, 3, &g);
        destination_ = Track(g.outputs);
        VPointer* vp = CreateVPointer(source_, 0, VP_WRITE, 4, __FILE__, __LINE__, 1, nullptr);
        for (const float x : in)
            WriteSampleRaw(vp, x);
        FreeVPointer(vp, __FILE__, __LINE__);
    }
    ~SincTracks()
    {
        DeleteSample(nullptr, source_, 0);
        DeleteSample(nullptr, destination_, 0);
    }
    SincTracks(const SincTracks&) = delete;
    SincTracks& operator=(const SincTracks&) = delete;

    void Run(Kind kind)
    {
        halmora::ResampleChannelSinc(source_, destination_, 0, 0, source_->si_Length, 0, 0, ratio_, from_,
                                     1 + (kind - kSinc1), 1, 0);
    }
    std::vector<float> Output() const
    {
        std::vector<float> out(static_cast<size_t>(destination_->si_Length));
        VPointer* vp = CreateVPointer(destination_, 0, VP_READ, 4, __FILE__, __LINE__, 1, nullptr);
        for (float& x : out)
            x = ReadSampleRaw(vp);
        FreeVPointer(vp, __FILE__, __LINE__);
        return out;
    }

private:
    static SampleInfo* Track(int64_t frames)
    {
        NewSample request{};
        request.ns_Length = frames;
        request.ns_Bits = 32;
        request.ns_Flags = SI_KIND_MEMORY | SI_MEM_RAM;
        return CreateSample(nullptr, &request, nullptr, 0);
    }

    int32_t from_;
    double ratio_;
    SampleInfo* source_ = nullptr;
    SampleInfo* destination_ = nullptr;
};

// One converter of a kind, set up once; Feed converts a block and returns the output frames.
class Converter
{
public:
    Converter(Kind kind, int32_t from, int32_t to) : kind_(kind), ratio_(static_cast<double>(from) / to)
    {
        dst_.resize(4 * kBlock + 64);
        if (kind == kStreamL3 || kind == kStreamL20)
            DspResampler_Init(&stream_, kind == kStreamL20, from >= 88000 || to >= 88000, false);
        else if (kind <= kPolyphase5)
        {
            info_.sourceRate = from;
            info_.targetRate = to;
            info_.halfLength = ResampleHalfLengthOfQuality(3 + (kind - kPolyphase3));
            buffers_.inputCapacity = kBlock;
            InitResampler(&info_, &buffers_, false);
        }
        else
        {
            soxr_quality_spec_t q = soxr_quality_spec(kind == kSoxrHQ ? SOXR_HQ : SOXR_VHQ, 0);
            soxr_error_t error = nullptr;
            soxr_ = soxr_create(from, to, 1, &error, nullptr, &q, nullptr);
        }
    }
    ~Converter()
    {
        FreeResampler(&info_, &buffers_);
        if (soxr_)
            soxr_delete(soxr_);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    // in: n frames, or null to end the stream; the output frames of the call.
    int32_t Feed(const float* in, int32_t n)
    {
        if (kind_ == kStreamL3 || kind_ == kStreamL20)
            return in ? DspResampler_Process(&stream_, in, dst_.data(), n, 4 * kBlock, true, ratio_) : 0;
        if (kind_ <= kPolyphase5)
        {
            if (in)
                ResampleBlock(n, in, buffers_.floatOut, nullptr, nullptr, true, &info_);
            else
                FlushResampler(buffers_.floatOut, nullptr, true, &info_);
            return info_.framesOut;
        }
        size_t used = 0, done = 0;
        soxr_process(soxr_, in, in ? static_cast<size_t>(n) : 0, &used, dst_.data(), dst_.size(), &done);
        return static_cast<int32_t>(done);
    }

private:
    Kind kind_;
    double ratio_;
    std::vector<float> dst_;
    DspResampler stream_;
    ResampleInfo info_;
    ResampleBuffers buffers_;
    soxr_t soxr_ = nullptr;
};

// Converts a mono signal completely (the stream's end flushed where the converter has a flush).
std::vector<float> Convert(Kind kind, const std::vector<float>& in, int32_t from, int32_t to)
{
    if (IsSinc(kind))
    {
        SincTracks tracks(in, from, to);
        tracks.Run(kind);
        return tracks.Output();
    }
    std::vector<float> out;
    out.reserve(static_cast<size_t>(static_cast<double>(in.size()) * to / from) + 8192);
    const auto frames = static_cast<int32_t>(in.size());
    if (kind == kStreamL3 || kind == kStreamL20)
    {
        DspResampler c;
        DspResampler_Init(&c, kind == kStreamL20, from >= 88000 || to >= 88000, false);
        std::vector<float> dst(4 * kBlock + 64);
        for (int32_t at = 0; at < frames; at += kBlock)
        {
            const int32_t n = std::min(kBlock, frames - at);
            const int32_t got = DspResampler_Process(&c, in.data() + at, dst.data(), n, 4 * kBlock, true,
                                                     static_cast<double>(from) / to);
            out.insert(out.end(), dst.begin(), dst.begin() + got);
        }
        return out;
    }
    if (kind >= kPolyphase3 && kind <= kPolyphase5)
    {
        ResampleInfo info;
        info.sourceRate = from;
        info.targetRate = to;
        info.halfLength = ResampleHalfLengthOfQuality(3 + (kind - kPolyphase3));
        ResampleBuffers buffers;
        buffers.inputCapacity = kBlock;
        InitResampler(&info, &buffers, false);
        for (int32_t at = 0; at < frames; at += kBlock)
        {
            const int32_t n = std::min(kBlock, frames - at);
            ResampleBlock(n, in.data() + at, buffers.floatOut, nullptr, nullptr, true, &info);
            out.insert(out.end(), buffers.floatOut, buffers.floatOut + info.framesOut);
        }
        FlushResampler(buffers.floatOut, nullptr, true, &info);
        out.insert(out.end(), buffers.floatOut, buffers.floatOut + info.framesOut);
        FreeResampler(&info, &buffers);
        return out;
    }
    soxr_quality_spec_t q = soxr_quality_spec(kind == kSoxrHQ ? SOXR_HQ : SOXR_VHQ, 0);
    soxr_error_t error = nullptr;
    soxr_t s = soxr_create(from, to, 1, &error, nullptr, &q, nullptr);
    std::vector<float> dst(2 * kBlock + 64);
    for (int32_t at = 0; at <= frames; at += kBlock)
    {
        const int32_t n = std::min(kBlock, frames - at);
        size_t used = 0, done = 0;
        // A null input ends the stream and flushes soxr.
        soxr_process(s, n > 0 ? in.data() + at : nullptr, static_cast<size_t>(std::max(n, 0)), &used, dst.data(),
                     dst.size(), &done);
        out.insert(out.end(), dst.begin(), dst.begin() + static_cast<std::ptrdiff_t>(done));
    }
    for (;;)
    {
        size_t done = 0;
        soxr_process(s, nullptr, 0, nullptr, dst.data(), dst.size(), &done);
        if (done == 0)
            break;
        out.insert(out.end(), dst.begin(), dst.begin() + static_cast<std::ptrdiff_t>(done));
    }
    soxr_delete(s);
    return out;
}

// Everything but the fitted tone (and DC), relative to the tone, in dB.
double ThdPlusNoise(const std::vector<float>& y, double hz, int32_t rate)
{
    const size_t from = y.size() / 4, n = y.size() / 2;
    const double w = 2.0 * std::numbers::pi * hz / rate;
    double c = 0.0, s = 0.0, m = 0.0;
    for (size_t i = 0; i < n; ++i)
    {
        c += y[from + i] * std::cos(w * static_cast<double>(i));
        s += y[from + i] * std::sin(w * static_cast<double>(i));
        m += y[from + i];
    }
    c *= 2.0 / n, s *= 2.0 / n, m /= n;
    double residual = 0.0;
    for (size_t i = 0; i < n; ++i)
    {
        const double fit = c * std::cos(w * static_cast<double>(i)) + s * std::sin(w * static_cast<double>(i)) + m;
        residual += (y[from + i] - fit) * (y[from + i] - fit);
    }
    const double tone = 0.5 * (c * c + s * s) * static_cast<double>(n);
    return 10.0 * std::log10(residual / tone);
}

// A sweep from 20 Hz to 0.999 of the input's Nyquist frequency over `frames` input frames.
std::vector<float> Sweep(int32_t frames, int32_t rate)
{
    const double f0 = 20.0, f1 = 0.999 * rate / 2.0, T = static_cast<double>(frames) / rate;
    const double k = std::log(f1 / f0);
    std::vector<float> v(static_cast<size_t>(frames));
    for (int32_t i = 0; i < frames; ++i)
    {
        const double t = static_cast<double>(i) / rate;
        v[static_cast<size_t>(i)] = static_cast<float>(0.5 * std::sin(2.0 * std::numbers::pi * f0 * T / k * (std::exp(t / T * k) - 1.0)));
    }
    return v;
}

// Output energy that is not the sweep's own tone (aliases when the rate goes down, images when
// it goes up), relative to the energy of the tone, in dB. Blackman-Harris windows of 512
// output frames from 1 kHz on; the sweep's frequency at a window is known; energy within
// 1.2 kHz of it (while it lies below 0.95 of the lower Nyquist frequency) counts as the tone,
// everything else as unwanted; windows that reach into the transition band up to the lower
// Nyquist frequency are left out.
double AliasRejection(const std::vector<float>& y, int32_t frames, int32_t from, int32_t to)
{
    const double f0 = 20.0, f1 = 0.999 * from / 2.0, T = static_cast<double>(frames) / from, k = std::log(f1 / f0);
    const int32_t n = 512;
    double wanted = 1e-30, unwanted = 1e-30;
    std::vector<float> window(n + 2);
    for (size_t start = 0; start + n <= y.size(); start += n)
    {
        const double t = (static_cast<double>(start) + n / 2.0) / to;
        const double f = f0 * std::exp(t / T * k);
        if (f > f1 * 0.99)
            break;
        const double lowerNyquist = std::min(from, to) / 2.0;
        // The sweep's frequencies at the window's first and last frame: a window that reaches
        // into the transition band from either side holds transition-band content.
        const double fFirst = f0 * std::exp(static_cast<double>(start) / to / T * k);
        const double fLast = f0 * std::exp((static_cast<double>(start) + n) / to / T * k);
        if (f < 1000.0 || (fLast >= 0.95 * lowerNyquist && fFirst <= lowerNyquist))
            continue; // below the analysis' resolution, or in the filters' transition band
        DspMakeWindow(window.data(), n, kDspWindowBlackmanHarris, true, nullptr);
        for (int32_t i = 0; i < n; ++i)
            window[static_cast<size_t>(i)] *= y[start + static_cast<size_t>(i)];
        DspFFTForwardBySize(window.data(), n);
        const bool passes = f < 0.95 * std::min(from, to) / 2.0;
        for (int32_t b = 1; b <= n / 2; ++b)
        {
            const double e = static_cast<double>(window[2 * b]) * window[2 * b] +
                             static_cast<double>(window[2 * b + 1]) * window[2 * b + 1];
            const double hz = static_cast<double>(b) * to / n;
            if (passes && std::fabs(hz - f) < 1200.0)
                wanted += e;
            else
                unwanted += e;
        }
    }
    return 10.0 * std::log10(unwanted / wanted);
}

void BM_Convert(benchmark::State& state)
{
    const auto kind = static_cast<Kind>(state.range(0));
    const auto from = static_cast<int32_t>(state.range(1));
    const auto to = static_cast<int32_t>(state.range(2));
    state.SetLabel(kKindNames[kind]);
    const int32_t seconds = 2;
    std::vector<float> tone(static_cast<size_t>(seconds * from));
    for (size_t i = 0; i < tone.size(); ++i)
        tone[i] = static_cast<float>(0.891 * std::sin(2.0 * std::numbers::pi * 1000.0 * static_cast<double>(i) / from));
    if (IsSinc(kind))
    {
        SincTracks tracks(tone, from, to);
        for (auto _ : state)
            tracks.Run(kind);
    }
    else
    {
        Converter converter(kind, from, to);
        const auto frames = static_cast<int32_t>(tone.size());
        for (auto _ : state)
            for (int32_t at = 0; at < frames; at += kBlock)
                benchmark::DoNotOptimize(converter.Feed(tone.data() + at, std::min(kBlock, frames - at)));
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(tone.size()));
    state.counters["thdn_db"] = ThdPlusNoise(Convert(kind, tone, from, to), 1000.0, to);
    const int32_t sweepFrames = 8 * from;
    state.counters["alias_db"] = AliasRejection(Convert(kind, Sweep(sweepFrames, from), from, to), sweepFrames, from, to);
}

void Rates(benchmark::internal::Benchmark* b)
{
    for (int32_t kind = kStreamL3; kind <= kSoxrVHQ; ++kind)
        for (const auto& rates : {std::pair{44100, 48000}, std::pair{48000, 44100}, std::pair{96000, 44100}})
            b->Args({kind, rates.first, rates.second});
}
} // namespace

BENCHMARK(BM_Convert)->Apply(Rates)->Unit(benchmark::kMillisecond);
int main(int argc, char** argv)
{
    static StorePools pools{};
    static ProjectStore store{};
    model::InitStorePools(&pools);
    model::SetStorePools(&pools);
    InitList(&store.sb_Projekts.cl_List, &store.sb_Projekts.cl_Count);
    InitList(&store.sb_PLProjekts.cl_List, &store.sb_PLProjekts.cl_Count);
    g_ProjectStore = &store;
    DspFFTPool_Init();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    DspFFTPool_Release();
    return 0;
}
