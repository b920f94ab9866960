#include "arranger/PeakScan.h"

#include "arranger/CurveIds.h"
#include "model/records/AutomationCurve.h"
#include "model/records/PlayListEntry.h"
#include "model/records/SampleInfo.h"
#include "model/store/VPointer.h"
#include "playback/MixerChannel.h"
#include "playback/ObjectFades.h"

#include <algorithm>
#include <cstring>


namespace
{
void PkPush(SpectrumAnalyserInput* a, float value)
{
    if (!a || !a->block || a->blockSize <= 0)
        return;
    a->block[a->writeIndex++] = value;
    if (a->writeIndex >= a->blockSize)
    {
        if (a->runFft)
            a->runFft(a);
        a->writeIndex = 0;
    }
}

template <typename T> T PkRead(const BYTE* p)
{
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// The analyser's value of one frame.
template <typename T> float PkFrameValue(T left, T right, int32_t channels, bool oneChannel)
{
    if constexpr (sizeof(T) == 4)
    {
        if (channels == 2 && !oneChannel)
            return 0.5f * 32768.0f * (static_cast<float>(left) + static_cast<float>(right));
        return static_cast<float>(left) * 32768.0f;
    }
    else
    {
        if (channels == 2 && !oneChannel)
            return static_cast<float>((static_cast<int32_t>(left) + static_cast<int32_t>(right)) / 2);
        return static_cast<float>(left);
    }
}

// Walks count entries from the pointer, page run by page run, handing each to f(value, index).
template <typename T, typename F> void PkWalk(VPointer* vp, int64_t count, F f)
{
    int64_t k = 0;
    while (k < count && vp->vp_Current)
    {
        // Pages are crossed only when more values are wanted: the pointer may end on the end of
        // its block, and the next scan crosses from there.
        if (vp->vp_Current >= vp->vp_Limit && !NextPage(vp))
            break;
        const int64_t inPage = (vp->vp_Limit - vp->vp_Current) / static_cast<int64_t>(sizeof(T));
        const int64_t run = std::min(inPage, count - k);
        const BYTE* p = vp->vp_Current;
        for (int64_t i = 0; i < run; ++i, p += sizeof(T))
            f(PkRead<T>(p), k + i);
        k += run;
        vp->vp_Current += run * static_cast<int64_t>(sizeof(T));
    }
}

// Before the first drawn column the analyser sees the block of frames before it (zeros before
// the sample's start).
template <typename T> void PkResync(VPointer* vp, SpectrumAnalyserInput* a, int32_t channels, bool oneChannel)
{
    if (!a || !a->resync || !vp->vp_Current)
        return;
    const int64_t position = VPointerPosition(vp);
    const int64_t back = std::min<int64_t>(a->blockSize, position / channels);
    for (int64_t i = back; i < a->blockSize; ++i)
        PkPush(a, 0.0f);
    if (back > 0 && MovePointer(vp, position - back * channels))
    {
        T left{};
        PkWalk<T>(vp, back * channels, [&](T v, int64_t k) {
            if (k % channels == 0)
                left = v;
            if (k % channels == channels - 1)
                PkPush(a, PkFrameValue<T>(left, v, channels, oneChannel));
        });
    }
    a->resync = false;
}

template <typename T>
void PkScan(VPointer* vp, int64_t count, bool oneChannel, float* minimum, float* maximum, SpectrumAnalyserInput* a)
{
    if (!vp || !minimum || !maximum)
        return;
    const SampleInfo* s = vp->vp_Sample;
    const int32_t channels = s && s->si_Channels == 2 ? 2 : 1;
    const bool pairs = s && (s->si_ProcFlags & SIP_MINMAX_PAIRS) && s->si_OverviewLevel != 0;
    if (channels == 1)
        oneChannel = false;
    // Starting values in the sample's type: 8-bit by truncation to a signed byte.
    T lo, hi;
    if constexpr (sizeof(T) == 1)
    {
        lo = static_cast<T>(static_cast<int32_t>(*minimum));
        hi = static_cast<T>(static_cast<int32_t>(*maximum));
    }
    else
    {
        lo = static_cast<T>(*minimum);
        hi = static_cast<T>(*maximum);
    }
    if (count > 0)
    {
        if (channels == 2 && (count & 1))
            ++count;
        if (!pairs && a && sizeof(T) != 1)
            PkResync<T>(vp, a, channels, oneChannel);
        const int64_t perValue = pairs ? 2 : 1;
        const int64_t group = channels * perValue;
        T left{};
        PkWalk<T>(vp, count * perValue, [&](T v, int64_t k) {
            const int64_t g = k % group;
            if (oneChannel && g >= perValue)
                return;
            if (pairs)
            {
                if ((g & 1) == 0)
                    hi = std::max(hi, v);
                else
                    lo = std::min(lo, v);
                return;
            }
            if (v < lo)
                lo = v;
            else if (v > hi)
                hi = v;
            if constexpr (sizeof(T) != 1)
            {
                if (!a)
                    return;
                if (g == 0)
                    left = v;
                if (g == channels - 1)
                    PkPush(a, PkFrameValue<T>(left, v, channels, oneChannel));
            }
        });
    }
    *minimum = static_cast<float>(lo);
    *maximum = static_cast<float>(hi);
}

// A curve value (-32768 .. 32767 scale) as a gain factor.
double PkCurveGain(double value) { return (value + 32768.0) / 65535.0; }
} // namespace

void ScanPeaksByte(VPointer* vp, int64_t count, bool oneChannel, float* minimum, float* maximum)
{
    PkScan<int8_t>(vp, count, oneChannel, minimum, maximum, nullptr);
}
void ScanPeaksByteOneChannel(VPointer* vp, int64_t count, float* minimum, float* maximum)
{
    PkScan<int8_t>(vp, count, true, minimum, maximum, nullptr);
}
void ScanPeaksShort(VPointer* vp, int64_t count, bool oneChannel, float* minimum, float* maximum,
                    SpectrumAnalyserInput* analyser)
{
    PkScan<int16_t>(vp, count, oneChannel, minimum, maximum, analyser);
}
void ScanPeaksShortOneChannel(VPointer* vp, int64_t count, float* minimum, float* maximum,
                              SpectrumAnalyserInput* analyser)
{
    PkScan<int16_t>(vp, count, true, minimum, maximum, analyser);
}
void ScanPeaksFloat(VPointer* vp, int64_t count, bool oneChannel, float* minimum, float* maximum,
                    SpectrumAnalyserInput* analyser)
{
    PkScan<float>(vp, count, oneChannel, minimum, maximum, analyser);
}
void ScanPeaksFloatOneChannel(VPointer* vp, int64_t count, float* minimum, float* maximum,
                              SpectrumAnalyserInput* analyser)
{
    PkScan<float>(vp, count, true, minimum, maximum, analyser);
}

void ApplyObjectGainToPeak(ProjektInfo* projekt, SampleInfo* track, PlayListEntry* o, int64_t p, float* minimum,
                           float* maximum, const PeakDrawContext* context)
{
    if (context)
    {
        projekt = context->projekt;
        track = context->track;
    }
    if (!projekt || !track || !o || !minimum || !maximum)
        return;
    if ((o->ple_Flags2 & PLE_F2_REVERSED) && o->ple_ReverseOrigin >= p)
        p = o->ple_ReverseOrigin - p;
    const double x = o->ple_StretchFactor;
    double e = x > 0.0 && x != 1.0 ? static_cast<double>(p) / x : static_cast<double>(p);
    if ((o->ple_Flags & PLE_F_LOOPED) && context)
    {
        e += static_cast<double>(context->loopOffset);
        p += x != 1.0 ? static_cast<int64_t>(static_cast<double>(context->loopOffset) * x) : context->loopOffset;
    }
    const int64_t g = o->ple_StartZeit + static_cast<int64_t>(e) - o->ple_SourceStart;
    double t;
    if (AutomationCurve* volume = IsTrackCurveActive(track, 0) ? FindTrackCurve(track, 0, false) : nullptr)
        t = PkCurveGain(CurveValueAt(volume, g));
    else
    {
        const MixerChannel* channel = track->si_MixerChannel;
        t = channel ? PkCurveGain(channel->mc_Volume) : 1.0;
        if (channel && channel->mc_Volume2 != halmora::kUnsetValue)
            t *= PkCurveGain(channel->mc_Volume2);
    }
    double u = static_cast<double>(o->ple_Gain) / 65535.0 * t;
    const double d = e - static_cast<double>(o->ple_SourceStart);
    if (o->ple_SavedFadeInLen > 0 && d >= 0.0 && d < o->ple_SavedFadeInLen)
        u *= halmora::FadeGain(static_cast<float>(d / o->ple_SavedFadeInLen), 1.0f, o->ple_FadeInCurve,
                               (o->ple_Flags & PLE_F_FADEIN_COSINE) != 0);
    const double toEnd = static_cast<double>(o->ple_SavedEnd - o->ple_StartZeit) - d;
    if (o->ple_SavedFadeOutLen > 0 && toEnd < o->ple_SavedFadeOutLen)
        u *= halmora::FadeGain(static_cast<float>(std::max(0.0, toEnd) / o->ple_SavedFadeOutLen), 1.0f,
                               o->ple_FadeOutCurve, (o->ple_Flags & PLE_F_FADEOUT_COSINE) != 0);
    *minimum = static_cast<float>(*minimum * u);
    *maximum = static_cast<float>(*maximum * u);
}
