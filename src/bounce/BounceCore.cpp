#include "bounce/BounceCore.h"

#include "platform/base/WinFormat.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace halmora::bounce
{
BounceRange ComputeBounceRange(const BounceRangeInput& in)
{
    BounceRange r;
    const int64_t projectLength = std::max<int64_t>(0, in.projectLength);
    bool tail = false;
    auto toContentEnd = [&]
    {
        r.start = 0;
        r.length = in.contentEnd > 0 ? std::min(in.contentEnd, projectLength) : projectLength;
        tail = true;
    };
    auto toMarkedRange = [&]
    {
        const int64_t left = std::min(in.rangeLeft, in.rangeRight);
        const int64_t right = std::max(in.rangeLeft, in.rangeRight);
        if (right > left)
        {
            r.start = left;
            r.length = right - left;
        }
        else
        {
            // An empty range is the whole project. (Mode 3 with an empty range is read the same
            // way: rendering only a tail would give the caller an empty file.)
            r.start = 0;
            r.length = projectLength;
        }
        tail = (in.flags & kBounceTailInRange) != 0;
    };
    switch (in.rangeMode)
    {
    case 1: toMarkedRange(); break;
    case 2: toContentEnd(); r.forces44100 = true; break;
    case 3: toMarkedRange(); r.forces44100 = true; break;
    case 4:
        if (in.hasCdTracks && in.cdEnd > in.cdStart)
        {
            r.start = in.cdStart;
            r.length = in.cdEnd - in.cdStart;
            tail = !in.cdEndMarkerAtEnd;
        }
        else
            toContentEnd();
        break;
    default: toContentEnd(); break;
    }
    if (in.wholeProject)
    {
        r.start = 0;
        r.length = projectLength;
    }
    r.nominalEnd = !in.wholeProject && (in.rangeMode == 1 || in.rangeMode == 3)
                       ? (in.rangeRight != in.rangeLeft ? std::max(in.rangeLeft, in.rangeRight) : projectLength)
                       : r.start + r.length;
    r.rangeEnd = r.start + r.length + std::max(0, in.block);
    if (tail && in.tail > 0 && r.rangeEnd < projectLength)
        r.tail = std::min(in.tail, projectLength - r.rangeEnd);
    r.length += r.tail;
    r.rangeEnd += r.tail;
    return r;
}

void StereoToMonoFloat(float* block, int32_t frames, int32_t monoMode)
{
    if (!block)
        return;
    for (int32_t i = 0; i < frames; ++i)
    {
        const float l = block[2 * i], r = block[2 * i + 1];
        float v;
        switch (monoMode)
        {
        case 1: v = l; break;
        case 2: v = r; break;
        case 3: v = (l + r) * 0.5f; break;
        case 6: v = l + r; break;
        case 7: v = (l - r) * 0.5f; break;
        default: return;
        }
        block[i] = v;
    }
}

bool IsBlockSilent(const float* samples, int64_t count)
{
    constexpr float kLimit = 1.0f / 32768.0f;
    for (int64_t i = 0; i < count; ++i)
        if (std::fabs(samples[i]) >= kLimit)
            return false;
    return true;
}

void BounceStatistics::Add(const float* samples, int32_t count, int32_t channels)
{
    for (int32_t i = 0; i < count; ++i)
    {
        const float v = samples[i];
        const float magnitude = std::fabs(v) * 32768.0f;
        peak_ = std::max(peak_, magnitude);
        // Left and right by the sample's parity, as the written stream alternates them; a mono
        // stream counts every sample for both sides.
        const int side = channels == 2 ? static_cast<int>((samples_ + i) & 1) : -1;
        for (int s = 0; s < 2; ++s)
            if (side < 0 || side == s)
                peakSide_[s] = std::max(peakSide_[s], magnitude);
        // Zero as the written 16-bit value would be: below one step of it.
        if (magnitude < 1.0f)
        {
            longest_ = std::max(longest_, ++run_);
            if (side >= 0)
                longestSide_[side] = std::max(longestSide_[side], ++runSide_[side]);
            else
                for (int s = 0; s < 2; ++s)
                    longestSide_[s] = std::max(longestSide_[s], ++runSide_[s]);
        }
        else
        {
            run_ = 0;
            if (side >= 0)
                runSide_[side] = 0;
            else
                runSide_[0] = runSide_[1] = 0;
        }
    }
    samples_ += count;
    channels_ = channels;
}

int64_t BounceStatistics::LongestSilence() const
{
    return channels_ == 2 ? longest_ / 2 : longest_;
}
int64_t BounceStatistics::LongestSilenceLeft() const { return std::max(longestSide_[0], runSide_[0]); }
int64_t BounceStatistics::LongestSilenceRight() const { return std::max(longestSide_[1], runSide_[1]); }

namespace
{
PublishedBounceResults g_BouncePublished;
BounceMeasureMap g_BounceMeasureMap;
} // namespace

void PublishBounceResults(const PublishedBounceResults& results) { g_BouncePublished = results; }
PublishedBounceResults GetPublishedBounceResults() { return g_BouncePublished; }

bool BouncePlaceholderText(const char* name, std::string* text)
{
    if (!name || !text)
        return false;
    char buffer[64];
    const PublishedBounceResults& r = g_BouncePublished;
    if (std::strcmp(name, "maxpeak") == 0)
    {
        const double db = r.peak > 0.0f ? 20.0 * std::log10(r.peak / 32768.0) : -144.0;
        Format(buffer, sizeof buffer, "%.2f", db);
    }
    else if (std::strcmp(name, "maxlensilence") == 0)
        Format(buffer, sizeof buffer, "%I64d", r.maxLenSilence);
    else if (std::strcmp(name, "maxlensilenceleft") == 0)
        Format(buffer, sizeof buffer, "%I64d", r.maxLenSilenceLeft);
    else if (std::strcmp(name, "maxlensilenceright") == 0)
        Format(buffer, sizeof buffer, "%I64d", r.maxLenSilenceRight);
    else
        return false;
    *text = buffer;
    return true;
}

void LoudnessBounceMeasureResults::Reset()
{
    peakLeft = peakRight = 0.0f;
    fileNames.clear();
    measured.clear();
    protocols.clear();
}

BounceMeasureMap& GetBounceMeasureMap() { return g_BounceMeasureMap; }

LoudnessBounceMeasureResults& GetBounceMeasureResults(int32_t unit)
{
    auto it = g_BounceMeasureMap.find(unit);
    if (it == g_BounceMeasureMap.end())
    {
        LoudnessBounceMeasureResults fresh;
        fresh.Reset();
        it = g_BounceMeasureMap.emplace(unit, std::move(fresh)).first;
    }
    return it->second;
}

void ResetMeasureResultsOf(BounceMeasureMap& map)
{
    for (auto& [key, entry] : map)
        entry.Reset();
}
void ResetBounceMeasureResults() { ResetMeasureResultsOf(g_BounceMeasureMap); }
int32_t GetBounceMeasureCount() { return static_cast<int32_t>(g_BounceMeasureMap.size()); }

void CopyBouncePeaksOut(const BounceMeasureMap& map, float (*pairs)[2])
{
    for (const auto& [key, entry] : map)
        if (key >= 0 && key < kBouncePeakPairs)
        {
            pairs[key][0] = entry.peakLeft;
            pairs[key][1] = entry.peakRight;
        }
}

void CopyBouncePeaksIn(BounceMeasureMap& map, const float (*pairs)[2])
{
    for (auto& [key, entry] : map)
        if (key >= 0 && key < kBouncePeakPairs)
        {
            entry.peakLeft = pairs[key][0];
            entry.peakRight = pairs[key][1];
        }
}

std::string FormatPeakReport(float peak, int32_t bounceTest)
{
    const double db = peak > 0.0f ? 20.0 * std::log10(peak / 32768.0) : -144.0;
    char text[160];
    Format(text, sizeof text, "Maximum amplitude is %.2f dB.", db);
    std::string out = text;
    if (db > 0.0)
        out += "\t  (> 0 dB !)";
    if (bounceTest > 0)
    {
        Format(text, sizeof text, "(BounceTest %3ld)", bounceTest);
        out += text;
    }
    return out;
}

std::string PeakFilePath(const std::string& resultPath)
{
    const size_t slash = resultPath.find_last_of('/');
    const size_t dot = resultPath.find_last_of('.');
    const std::string stem = dot != std::string::npos && (slash == std::string::npos || dot > slash)
                                 ? resultPath.substr(0, dot)
                                 : resultPath;
    return stem + "_peaks.txt";
}
} // namespace halmora::bounce
