#include "metering/LoudnessRangeControl.h"

#include "metering/GatedLoudness.h"

#include <algorithm>
#include <cmath>

namespace halmora
{
namespace rangecontrol
{
constexpr double kNoValue = -9999.9999;

double L(double p) { return PowerToLufs(p); }

// 20·log10 of a range ratio, kNoValue when the ratio is not positive.
double RangeLu(std::vector<double> powers)
{
    const double ratio = LoudnessRangeRatio(powers, -70.0, -20.0, 0.95, 0.1);
    return ratio > 0 ? 20.0 * std::log10(ratio) : kNoValue;
}

double GatedLufs(std::vector<double> powers) { return L(GatedMeanPower(powers, -70.0, -10.0)); }

// After a pause, jump to the new gain instead of releasing into it.
void MarkTransitions(const std::vector<double>& p, std::vector<double>& g, std::vector<bool>& t, double integrated)
{
    const size_t n = g.size();
    const std::vector<double> gained = ApplyGainExponent(p, g, 0.0);
    const std::vector<double> averaged = MovingAverage(gained, 4);
    std::vector<double> r100(gained.size()), r400(averaged.size());
    for (size_t i = 0; i < gained.size(); ++i)
        r100[i] = L(gained[i]) - integrated;
    for (size_t i = 0; i < averaged.size(); ++i)
        r400[i] = L(averaged[i]) - integrated;

    int64_t prev = 0;
    bool armed = false;
    const auto N = static_cast<int64_t>(n);
    for (int64_t i = 0; i < N; ++i)
    {
        if (g[static_cast<size_t>(i)] < 0)
        {
            if (i - prev >= 6 && prev > 0)
                armed = true;
            continue;
        }
        if (armed && i + 1 < N && prev - 3 >= 0 && prev + 2 < static_cast<int64_t>(r400.size()) &&
            g[static_cast<size_t>(i + 1)] - g[static_cast<size_t>(prev - 1)] > 0)
        {
            bool jump = r400[static_cast<size_t>(prev - 1)] > r400[static_cast<size_t>(prev + 2)] + 30 ||
                        r100[static_cast<size_t>(prev - 3)] > r100[static_cast<size_t>(prev)] + 30;
            int64_t start = prev;
            for (int64_t k = prev; k < i && k < static_cast<int64_t>(r100.size()); ++k)
                if (r100[static_cast<size_t>(k)] <= -70.0 - integrated)
                {
                    start = k;
                    jump = true;
                    break;
                }
            const int64_t m = std::clamp<int64_t>(start, 0, N - 1);
            const int64_t e = std::min<int64_t>(std::max(i, m), N - 2);
            if (jump && m < e)
                for (int64_t k = m; k < e; ++k)
                {
                    g[static_cast<size_t>(k)] = g[static_cast<size_t>(e + 1)];
                    t[static_cast<size_t>(k)] = true;
                }
        }
        prev = i;
    }
}

// Hold the gain over a sudden rise so that the onset is not pumped up.
void SmoothTransients(const LoudnessResults& r, const std::vector<double>& p, std::vector<double>& g,
                      double integrated)
{
    const size_t n = std::min(g.size(), r.blocks.size());
    if (n == 0)
        return;
    std::vector<double> rel(n), q(n, 0.0);
    for (size_t i = 0; i < n; ++i)
        rel[i] = L(p[i]) - integrated;
    for (size_t i = 1; i < n; ++i)
    {
        const LoudnessBlock& a = r.blocks[i - 1];
        const LoudnessBlock& b = r.blocks[i];
        q[i] = (L(b.oneSecond) - L(a.oneSecond)) * (L(b.momentary) - L(a.momentary)) * (L(b.shortTerm) - L(a.shortTerm));
    }
    std::vector<size_t> onsets;
    for (size_t i = 0; i < n;)
    {
        if (q[i] > 10)
        {
            onsets.push_back(i - 1); // q[0] is 0, so i ≥ 1 here
            i += 11;
        }
        else
            ++i;
    }
    for (const size_t j : onsets)
    {
        size_t a = j;
        if (j >= 1 && j + 1 < n && rel[j] < rel[j + 1] && rel[j + 1] <= rel[j] + 20)
            a = j + 1;
        const double c = g[std::min(j + 6, n - 1)];
        for (size_t k = std::min(a, n - 1); k < std::min(a + 5, n - 1); ++k)
            g[k] = c;
        double f = c;
        for (size_t k = a; k < std::min(a + 5, n); ++k)
            f = std::min(f, std::pow(10.0, (6.0 - (L(g[k] * p[k]) - integrated)) / 20.0) * g[k]);
        if (c > f)
        {
            const double h = g[std::min(a + 5, n - 1)];
            for (size_t k = a; k < std::min(a + 5, n); ++k)
                g[k] = (h - f) * static_cast<double>(k - a) / 5.0 + f;
        }
    }
}

// Soften rising gains; transition blocks jump.
void SmoothRelease(std::vector<double>& g, const std::vector<bool>& t, const DynamicRangeCompressorParas& c)
{
    if (t.size() < g.size())
        return;
    double release = c.releaseTimeInMilliseconds;
    if (release < 0)
        release = c.processingMode == 0 ? 8000.0 : 2000.0;
    if (std::fabs(release) < 1e-6)
        return;
    const double coefficient = std::exp(-0.22 / (release / 1000.0));
    double d = coefficient;
    for (size_t i = 1; i < g.size(); ++i)
    {
        if (g[i] - g[i - 1] > 0.2 && !t[i])
        {
            g[i] = (1.0 - d) * g[i] + d * g[i - 1];
            if (d < 1.0)
                d = std::pow(d, 0.92);
        }
        else
            d = coefficient;
    }
}
} // namespace rangecontrol

using namespace rangecontrol;

std::vector<double> ApplyGainExponent(const std::vector<double>& p, const std::vector<double>& g, double a)
{
    const size_t n = std::min(p.size(), g.size());
    std::vector<double> out(n);
    for (size_t i = 0; i < n; ++i)
    {
        if (g[i] >= 0)
        {
            const double gain = std::pow(g[i], 1.0 - a);
            out[i] = gain * gain * p[i];
        }
        else
            out[i] = p[i];
    }
    return out;
}

std::vector<double> MovingAverage(const std::vector<double>& v, int32_t a)
{
    std::vector<double> out(v.size());
    if (a <= 0)
        return out;
    double sum = 0.0;
    for (size_t i = 0; i < v.size(); ++i)
    {
        sum += v[i];
        if (i >= static_cast<size_t>(a))
            sum -= v[i - static_cast<size_t>(a)];
        out[i] = sum / a;
    }
    return out;
}

std::vector<double> FillGaps(const std::vector<double>& g)
{
    std::vector<double> out = g;
    const size_t n = out.size();
    size_t first = n;
    for (size_t i = 0; i < n && first == n; ++i)
        if (out[i] >= 0)
            first = i;
    if (first == n)
        return out;
    for (size_t i = 0; i < first; ++i)
        out[i] = out[first];
    size_t last = first;
    for (size_t i = first + 1; i < n; ++i)
    {
        if (out[i] < 0)
            continue;
        for (size_t k = last + 1; k < i; ++k)
            out[k] = out[last] + (out[i] - out[last]) * static_cast<double>(k - last) / static_cast<double>(i - last);
        last = i;
    }
    for (size_t i = last + 1; i < n; ++i)
        out[i] = out[last];
    return out;
}

std::vector<double> LimitAboveLevel(const std::vector<double>& v, const std::vector<double>& g, double level,
                                    double margin)
{
    std::vector<double> out = g;
    for (size_t i = 0; i < std::min(v.size(), g.size()); ++i)
    {
        const double l = L(v[i]);
        if (l > level + margin)
            out[i] = g[i] * std::pow(10.0, (level - l) / 20.0);
    }
    return out;
}

std::vector<double> ComputeRangeGainCurve(const LoudnessResults& results, const LoudnessSettings& settings)
{
    const double integrated = L(results.integrated);
    const double gate = std::pow(10.0, -6.9309);
    const double maximumGain = settings.compressor.maximumGain;
    std::vector<double> g(results.blocks.size(), -1.0);
    std::vector<size_t> runStarts;
    bool inRun = false;
    for (size_t i = 0; i < results.blocks.size(); ++i)
    {
        const LoudnessBlock& b = results.blocks[i];
        if (b.momentary <= gate || b.oneSecond <= gate)
        {
            inRun = false;
            continue;
        }
        const double lm = L(b.momentary);
        const double ls = b.shortTerm > 0 ? L(b.shortTerm) : -70.0;
        if (lm < ls - 10.0)
        {
            inRun = false;
            continue;
        }
        double n = integrated - L(b.oneSecond);
        if (n > maximumGain)
            n = maximumGain + std::sqrt(n - maximumGain);
        g[i] = std::pow(10.0, n / 20.0);
        if (!inRun)
            runStarts.push_back(i);
        inRun = true;
    }
    for (const size_t s : runStarts)
        if (s + 2 < g.size() && g[s + 2] > 0)
        {
            g[s + 1] = g[s + 2];
            g[s] = g[s + 1];
        }
    return g;
}

std::vector<double> BuildLraGainCurve(ObjectLoudnessResult* result, const LoudnessSettings& settings,
                                      std::vector<double> g)
{
    const LoudnessResults& r = result->results;
    const double integrated = L(r.integrated);
    std::vector<double> p(r.blocks.size());
    for (size_t i = 0; i < p.size(); ++i)
        p[i] = r.blocks[i].hundredMs;
    g.resize(std::min(g.size(), p.size()));
    std::vector<bool> t(g.size(), false);

    MarkTransitions(p, g, t, integrated);
    g = FillGaps(g);
    SmoothTransients(r, p, g, integrated);
    SmoothRelease(g, t, settings.compressor);

    const double u = settings.compressor.limiterMaxMomentary;
    if (u > -999.0)
    {
        g = LimitAboveLevel(MovingAverage(ApplyGainExponent(p, g, 0.0), 4), g, integrated + u + 2.0, 1.0);
        g = LimitAboveLevel(ApplyGainExponent(p, g, 0.0), g, integrated + u, 0.0);
    }

    // What the curve does to the range and the loudness when the effect scales it toward the target.
    const double a = RangeLu(MovingAverage(p, 30));
    const double b = GatedLufs(MovingAverage(p, 4));
    double c = settings.normalization.lraTargetValue;
    if (a > -9999.0)
    {
        const double e = RangeLu(MovingAverage(ApplyGainExponent(p, g, c / a), 30));
        if (e > -9999.0)
        {
            const double offset = std::min(c - e, 0.0);
            result->rangeGainOffset = offset;
            c = std::max(c + offset, 0.0);
            const double f = std::min(a, c) / a;
            const double i2 = GatedLufs(MovingAverage(ApplyGainExponent(p, g, f), 4));
            if (i2 > -9999.0 && b > -9999.0)
                result->rangeCompensation = b - i2;
        }
    }
    return g;
}

void ComputeCompressorSettings(LraCompressorSettings* out, double targetLra, double measuredLra, double level,
                               double integrated)
{
    *out = LraCompressorSettings();
    const double target = std::max(targetLra, 1.0);
    out->compressorGain = level - integrated;
    if (target > measuredLra)
        return;
    const double ratio = measuredLra / target;
    out->ratio = ratio;
    out->expanderRatio = 20.0 / ((integrated + 55.0) - (integrated + 55.0) / ratio + 20.0);
    out->limiterThreshold = std::min(target + integrated, 0.0);
}

bool ApplyLoudnessRangeControl(ObjectLoudnessResult* result, PlayListEntry* object, const LoudnessSettings& settings,
                               PlayListEntry* previous, int32_t lraAction)
{
    if (!result || !object)
        return false;
    const double integrated = L(result->results.integrated);
    const bool keepObjectGain = (settings.normalization.lnpFlags & kLnpKeepObjectGain) != 0;
    if (lraAction == 2)
    {
        LraCompressorSettings record;
        const double lra = AmplitudeToDb(result->results.range);
        ComputeCompressorSettings(&record, settings.normalization.lraTargetValue, lra,
                                  keepObjectGain ? settings.meter.analyzer.luRef : integrated, integrated);
        return WriteLraCompressorEffect(object, record);
    }
    if (lraAction != 1)
        return false;
    std::vector<double> gains;
    if (result->results.integrated > 0)
        gains = BuildLraGainCurve(result, settings, ComputeRangeGainCurve(result->results, settings));
    const double lra = AmplitudeToDb(result->results.range);
    const double target = std::clamp(settings.normalization.lraTargetValue + result->rangeGainOffset, 0.0,
                                     std::max(lra, 0.0));
    const double outputGain = keepObjectGain
                                  ? settings.meter.analyzer.luRef - integrated + result->rangeCompensation
                                  : result->rangeCompensation;
    const bool writeGain = keepObjectGain || std::fabs(outputGain) >= 1e-6;
    const bool wrote = WriteLraControlEffect(object, gains, previous, lra, target, integrated, outputGain, writeGain);
    return wrote && (lra > target || std::fabs(outputGain) > 1e-6);
}
} // namespace halmora
