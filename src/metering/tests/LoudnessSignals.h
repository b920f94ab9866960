// Test signals for loudness measurement: phase-continuous sine sequences at given levels, and
// programme-like material (filtered noise under a changing envelope), interleaved.
#pragma once

#include "metering/LoudnessTypes.h"
#include "metering/OfflineLoudnessMeter.h"
#include "metering/VisuAnalLoudness.h"

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace halmora::loudnesstest
{
struct Segment
{
    double seconds;
    double dbfs; // sine peak level
};

// A 1 kHz sine over the segments, the same on every channel, scaled per channel by gainsDb.
inline std::vector<float> SineSequence(int32_t rate, const std::vector<Segment>& segments,
                                       const std::vector<double>& gainsDb, double frequency = 1000.0)
{
    const auto channels = static_cast<int32_t>(gainsDb.size());
    std::vector<double> gains;
    for (const double g : gainsDb)
        gains.push_back(std::pow(10.0, g / 20.0));
    std::vector<float> out;
    int64_t n = 0;
    for (const Segment& s : segments)
    {
        const auto frames = static_cast<int64_t>(std::llround(s.seconds * rate));
        const double a = std::pow(10.0, s.dbfs / 20.0);
        for (int64_t i = 0; i < frames; ++i, ++n)
        {
            const double v = a * std::sin(2.0 * M_PI * frequency * static_cast<double>(n) / rate);
            for (int32_t c = 0; c < channels; ++c)
                out.push_back(static_cast<float>(v * gains[static_cast<size_t>(c)]));
        }
    }
    return out;
}

inline std::vector<Segment> Repeat(const std::vector<Segment>& period, int32_t times)
{
    std::vector<Segment> out;
    for (int32_t i = 0; i < times; ++i)
        out.insert(out.end(), period.begin(), period.end());
    return out;
}

// Noise through a gentle low-pass with a level that changes every 4 s (−36…−14 dB), without clipping,
// different on every channel: material with a real loudness range.
inline std::vector<float> Programme(int32_t rate, int32_t channels, double seconds, uint32_t seed)
{
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> level(-36.0, -14.0);
    uint32_t noiseState = seed * 2654435761u + 1u;
    const auto noise = [&noiseState]() // uniform in [-1, 1), cheap enough for minutes of audio
    {
        noiseState = noiseState * 1664525u + 1013904223u;
        return static_cast<double>(static_cast<int32_t>(noiseState)) / 2147483648.0;
    };
    const auto frames = static_cast<int64_t>(seconds * rate);
    std::vector<float> out(static_cast<size_t>(frames * channels));
    std::vector<double> state(static_cast<size_t>(channels), 0.0);
    std::vector<double> gain(static_cast<size_t>(channels), 0.0);
    for (int64_t i = 0; i < frames; ++i)
    {
        if (i % (rate * 4) == 0)
            for (auto& g : gain)
                g = std::pow(10.0, level(gen) / 20.0);
        for (int32_t c = 0; c < channels; ++c)
        {
            double& z = state[static_cast<size_t>(c)];
            z = 0.7 * z + 0.5 * noise();
            out[static_cast<size_t>(i * channels + c)] =
                static_cast<float>(std::clamp(z * gain[static_cast<size_t>(c)], -1.0, 1.0));
        }
    }
    return out;
}

// Loudness alone (no true peak, the costly part under the sanitizers), with the weights of the
// channel count's surround layout, in blocks of 100 ms.
inline LoudnessResults MeasureLoudnessOnly(const std::vector<float>& frames, int32_t rate, int32_t channels)
{
    VisuAnalLoudness analyser;
    LoudnessAnalyzerParas params;
    params.bTruePeakMeasure = false;
    analyser.SetLoudnessParams(&params);
    analyser.SetRmsRate(rate);
    const int32_t block = rate / 10;
    analyser.SetLoudnessFormat(0, block, channels, false);
    std::vector<double> weights;
    if (LoudnessChannelWeights(channels, 0, &weights))
        analyser.SetChannelWeights(weights);
    std::vector<std::vector<float>> planar(static_cast<size_t>(channels), std::vector<float>(static_cast<size_t>(block)));
    std::vector<float*> pointers;
    for (auto& p : planar)
        pointers.push_back(p.data());
    const int64_t total = static_cast<int64_t>(frames.size()) / channels;
    LoudnessResults results;
    for (int64_t at = 0; at < total; at += block)
    {
        const auto n = static_cast<int32_t>(std::min<int64_t>(block, total - at));
        for (int32_t i = 0; i < n; ++i)
            for (int32_t c = 0; c < channels; ++c)
                planar[static_cast<size_t>(c)][static_cast<size_t>(i)] = frames[static_cast<size_t>((at + i) * channels + c)];
        analyser.ProcessBlock(pointers.data(), results, n, channels);
    }
    return results;
}

// Measures interleaved frames with a fresh offline meter, pushed in uneven pieces.
inline LoudnessResults MeasureFrames(const std::vector<float>& frames, int32_t rate, int32_t channels,
                                     int32_t layoutType = 0)
{
    OfflineLoudnessMeter meter;
    meter.MeasureAtRate(rate, channels, layoutType);
    const int64_t total = static_cast<int64_t>(frames.size()) / channels;
    int64_t done = 0;
    for (int32_t piece = 1000; done < total; piece = piece * 7 % 9973 + 500)
    {
        const auto n = static_cast<int32_t>(std::min<int64_t>(piece, total - done));
        meter.PushInterleaved(frames.data() + done * channels, n);
        done += n;
    }
    meter.Flush();
    return meter.Results();
}
} // namespace halmora::loudnesstest
