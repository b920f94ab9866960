#include "recording/RecordPeaks.h"

#include "devices/RecordUnit.h"
#include "devices/SampleBlocks.h"
#include "model/records/SampleInfo.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
constexpr double kRecordPeakFloatScale = 256.0 * 127.0;
constexpr int32_t kRecordPeakGroup = 128;

bool RecordPeaksPairs(const SampleInfo* overview)
{
    return overview && (overview->si_ProcFlags & SIP_MINMAX_PAIRS) != 0;
}

// One float group: its running maximum and minimum start at -1 and 1.
void RecordPeaksFloatRange(const float* in, int32_t count, int32_t stride, float* maximum, float* minimum)
{
    float hi = -1.0f, lo = 1.0f;
    for (int32_t i = 0; i < count; ++i)
    {
        const float v = in[i * stride];
        hi = std::max(hi, v);
        lo = std::min(lo, v);
    }
    *maximum = hi;
    *minimum = lo;
}

template <class Out> void RecordPeaksPut(Out*& out, float value);
template <> void RecordPeaksPut<float>(float*& out, float value) { *out++ = value; }
template <> void RecordPeaksPut<int16_t>(int16_t*& out, float value) { *out++ = RecordPeakFloatTo16(value); }

template <class Out>
int32_t RecordPeaksMonoFloat(const SampleInfo* overview, const float* in, Out* out, int32_t n, int32_t* activity)
{
    const bool pairs = RecordPeaksPairs(overview);
    float peak = 0.0f;
    double sum = 0.0;
    for (int32_t at = 0; at < n; at += kRecordPeakGroup)
    {
        float hi = 0, lo = 0;
        RecordPeaksFloatRange(in + at, std::min(n - at, kRecordPeakGroup), 1, &hi, &lo);
        const float magnitude = std::max(-lo, hi);
        if (pairs)
        {
            RecordPeaksPut(out, hi);
            RecordPeaksPut(out, lo);
        }
        else
            RecordPeaksPut(out, magnitude);
        peak = std::max(peak, magnitude);
        sum += magnitude;
    }
    if (activity)
        *activity = static_cast<int32_t>(sum * kRecordPeakFloatScale);
    return static_cast<int32_t>(peak * kRecordPeakFloatScale);
}

template <class Out>
void RecordPeaksStereoFloat(const SampleInfo* overview, const float* in, Out* out, int32_t n, int16_t* first,
                            int16_t* second, int32_t* activity)
{
    const bool pairs = RecordPeaksPairs(overview);
    float leftPeak = 0.0f, rightPeak = 0.0f;
    double sum = 0.0;
    for (int32_t at = 0; at + 1 < n; at += 2 * kRecordPeakGroup)
    {
        const int32_t frames = std::min((n - at) / 2, kRecordPeakGroup);
        float lh = 0, ll = 0, rh = 0, rl = 0;
        RecordPeaksFloatRange(in + at, frames, 2, &lh, &ll);
        RecordPeaksFloatRange(in + at + 1, frames, 2, &rh, &rl);
        const float left = std::max(-ll, lh), right = std::max(-rl, rh);
        if (pairs)
        {
            RecordPeaksPut(out, lh);
            RecordPeaksPut(out, ll);
            RecordPeaksPut(out, rh);
            RecordPeaksPut(out, rl);
        }
        else
        {
            RecordPeaksPut(out, left);
            RecordPeaksPut(out, right);
        }
        leftPeak = std::max(leftPeak, left);
        rightPeak = std::max(rightPeak, right);
        sum += (left + right) * 0.5;
    }
    // The 16-bit outputs hold full scale (32512); louder floats saturate there.
    auto scaled = [](double v) {
        return static_cast<int16_t>(std::clamp(v * kRecordPeakFloatScale, -32768.0, 32767.0));
    };
    if (first)
        *first = scaled(leftPeak);
    if (second)
        *second = scaled(rightPeak);
    if (activity)
        *activity = static_cast<int32_t>(sum * kRecordPeakFloatScale);
}
} // namespace

int16_t RecordPeakFloatTo16(float value)
{
    const double v = std::trunc(static_cast<double>(value) * 32767.0);
    return static_cast<int16_t>(std::clamp(v, -32768.0, 32767.0));
}

int32_t BuildRecordPeaksMonoFloat(const SampleInfo* overview, const float* in, float* out, int32_t n,
                                  int32_t* activity)
{
    return RecordPeaksMonoFloat(overview, in, out, n, activity);
}

int32_t BuildRecordPeaksMonoFloat16(const SampleInfo* overview, const float* in, int16_t* out, int32_t n,
                                    int32_t* activity)
{
    return RecordPeaksMonoFloat(overview, in, out, n, activity);
}

void BuildRecordPeaksStereoFloat(const SampleInfo* overview, const float* in, float* out, int32_t n,
                                 int16_t* first, int16_t* second, int32_t* activity)
{
    RecordPeaksStereoFloat(overview, in, out, n, first, second, activity);
}

void BuildRecordPeaksStereoFloat16(const SampleInfo* overview, const float* in, int16_t* out, int32_t n,
                                   int16_t* first, int16_t* second, int32_t* activity)
{
    RecordPeaksStereoFloat(overview, in, out, n, first, second, activity);
}

int32_t BuildRecordPeaksMono16(const SampleInfo* overview, const int16_t* in, int16_t* out, int32_t n,
                               int32_t* activity)
{
    const bool pairs = RecordPeaksPairs(overview);
    int32_t peak = 0, groups = 0;
    double sum = 0.0;
    for (int32_t at = 0; at < n; at += kRecordPeakGroup, ++groups)
    {
        int16_t hi = 0, lo = 0;
        const int32_t groupPeak = std::max<int32_t>(0, halmora::Peak16(in + at, std::min(n - at, kRecordPeakGroup), &hi, &lo));
        if (pairs)
        {
            *out++ = hi;
            *out++ = lo;
        }
        else
            *out++ = static_cast<int16_t>(groupPeak);
        peak = std::max(peak, groupPeak);
        sum += groupPeak;
    }
    if (activity)
        *activity = static_cast<int32_t>(sum / (groups + 1));
    return peak;
}

void BuildRecordPeaksStereo16(const SampleInfo* overview, const int16_t* in, int16_t* out, int32_t n,
                              int16_t* first, int16_t* second, int32_t* activity)
{
    const bool pairs = RecordPeaksPairs(overview);
    int32_t firstPeak = 0, secondPeak = 0, groups = 0;
    double sum = 0.0;
    for (int32_t at = 0; at + 1 < n; at += 2 * kRecordPeakGroup, ++groups)
    {
        const int32_t frames = std::min((n - at) / 2, kRecordPeakGroup);
        int32_t fh = -32768, fl = 32767, sh = -32768, sl = 32767;
        for (int32_t f = 0; f < frames; ++f)
        {
            fh = std::max<int32_t>(fh, in[at + 2 * f]);
            fl = std::min<int32_t>(fl, in[at + 2 * f]);
            sh = std::max<int32_t>(sh, in[at + 2 * f + 1]);
            sl = std::min<int32_t>(sl, in[at + 2 * f + 1]);
        }
        // -32768 counts as -32767 so that its magnitude fits.
        fl = std::max(fl, -32767);
        sl = std::max(sl, -32767);
        const int32_t fp = std::max(-fl, fh), sp = std::max(-sl, sh);
        if (pairs)
        {
            *out++ = static_cast<int16_t>(fh);
            *out++ = static_cast<int16_t>(fl);
            *out++ = static_cast<int16_t>(sh);
            *out++ = static_cast<int16_t>(sl);
        }
        else
        {
            *out++ = static_cast<int16_t>(fp);
            *out++ = static_cast<int16_t>(sp);
        }
        firstPeak = std::max(firstPeak, fp);
        secondPeak = std::max(secondPeak, sp);
        sum += (fp + sp) / 2;
    }
    if (first)
        *first = static_cast<int16_t>(firstPeak);
    if (second)
        *second = static_cast<int16_t>(secondPeak);
    if (activity)
        *activity = static_cast<int32_t>(sum / (groups + 1));
}

void MeasureStereoBlockPeaks(const RecordUnit* unit, const uint8_t* data, int32_t bytes, int32_t* first,
                             int32_t* second)
{
    if (!unit || !data || bytes <= 0)
        return;
    int16_t lh = 0, ll = 0, rh = 0, rl = 0;
    switch (unit->ru_Format)
    {
    case 0:
    {
        const int32_t frames = bytes / 4;
        int32_t fh = -32768, fl = 32767, sh = -32768, sl = 32767;
        for (int32_t f = 0; f < frames; ++f)
        {
            int16_t v[2];
            std::memcpy(v, data + 4 * f, 4);
            fh = std::max<int32_t>(fh, v[0]);
            fl = std::min<int32_t>(fl, v[0]);
            sh = std::max<int32_t>(sh, v[1]);
            sl = std::min<int32_t>(sl, v[1]);
        }
        lh = static_cast<int16_t>(fh);
        ll = static_cast<int16_t>(fl);
        rh = static_cast<int16_t>(sh);
        rl = static_cast<int16_t>(sl);
        break;
    }
    case 4:
        halmora::StereoPeaks24(data, bytes / 6, &lh, &ll, &rh, &rl);
        break;
    case 5:
        halmora::StereoPeaks32(reinterpret_cast<const int32_t*>(data), bytes / 8, &lh, &ll, &rh, &rl);
        break;
    default:
        return;
    }
    if (first)
        *first = std::max<int32_t>(-static_cast<int32_t>(ll), lh);
    if (second)
        *second = std::max<int32_t>(-static_cast<int32_t>(rl), rh);
}

void SplitStereo16Block(const uint8_t* data, int16_t* first, int16_t* second, int32_t bytes)
{
    halmora::DeinterleaveStereo16(reinterpret_cast<const int16_t*>(data), first, second, bytes / 2);
}

void Pack24To16(int16_t* out, const uint8_t* in, int32_t bytes)
{
    for (int32_t i = 0; i < bytes / 3; ++i)
        out[i] = static_cast<int16_t>(in[3 * i + 1] | (in[3 * i + 2] << 8));
}
