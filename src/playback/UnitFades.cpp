#include "playback/UnitFades.h"

#include "model/base/SettingsTable.h"
#include "playback/AudioOutUnit.h"
#include "playback/GainKernels.h"

#include <algorithm>
#include <cstdint>

namespace halmora
{
namespace
{
constexpr int32_t kDeviceFadeFrames = 1024;

// The device fades are the volume ramp between 0 and 16383 (of 16384) at scale 65535: linear
// over the d frames, starting at its first value and reaching the last one frame after them
// (a fade-out ends one step above silence). Every device type takes the float kernel's gains.
double FadeGain(int32_t i, int32_t d, bool rising)
{
    const float top = static_cast<float>(16383.0 * (1.0 / 16384.0) * 65535.0 * (1.0 / 65536.0));
    const float start = rising ? 0.0f : top;
    const float step = ((rising ? top : 0.0f) - start) / static_cast<float>(d);
    return start + static_cast<float>(i) * step;
}

template <typename Apply>
void ForFadeFrames(int32_t first, int32_t d, bool rising, Apply apply)
{
    for (int32_t i = 0; i < d; ++i)
        apply(first + i, FadeGain(i, d, rising));
}

// Fades the stereo frames [first, first + d) of a buffer of T values in place.
template <typename T>
void FadeInterleaved(void* buffer, int32_t first, int32_t d, bool rising)
{
    auto* v = static_cast<T*>(buffer);
    ForFadeFrames(first, d, rising, [v](int32_t f, double g) {
        v[2 * f] = static_cast<T>(v[2 * f] * g);
        v[2 * f + 1] = static_cast<T>(v[2 * f + 1] * g);
    });
}
} // namespace

void FadeDeviceBuffer(uint32_t* fadeFlags, int32_t sampleType, void* buffer, int32_t frames)
{
    if (!fadeFlags || !buffer || frames < 1)
        return;
    const bool out = (*fadeFlags & (UNIT_FADING_OUT | UNIT_STOP_REQUESTED)) != 0;
    const bool in = !out && (*fadeFlags & UNIT_FADE_IN_NEXT);
    if (out || in)
    {
        const int32_t d = std::min(frames, kDeviceFadeFrames);
        const int32_t first = out ? frames - d : 0;
        switch (sampleType)
        {
        case kDeviceFloat:
            RampGainFloat(static_cast<float*>(buffer) + 2 * static_cast<int64_t>(first), 2 * d, in ? 0 : 16383,
                          in ? 16383 : 0, 65535, 2);
            break;
        case kDeviceInt16:
            FadeInterleaved<int16_t>(buffer, first, d, in);
            break;
        case kDeviceInt32:
            FadeInterleaved<int32_t>(buffer, first, d, in);
            break;
        case kDevicePacked24:
        {
            auto* b = static_cast<uint8_t*>(buffer);
            ForFadeFrames(first, d, in, [b](int32_t f, double g) {
                for (int32_t side = 0; side < 2; ++side)
                {
                    uint8_t* p = b + (static_cast<int64_t>(f) * 2 + side) * 3;
                    int32_t s = static_cast<int32_t>(static_cast<uint32_t>(p[0]) << 8 |
                                                     static_cast<uint32_t>(p[1]) << 16 |
                                                     static_cast<uint32_t>(p[2]) << 24) >> 8;
                    s = static_cast<int32_t>(s * g);
                    p[0] = static_cast<uint8_t>(s);
                    p[1] = static_cast<uint8_t>(s >> 8);
                    p[2] = static_cast<uint8_t>(s >> 16);
                }
            });
            break;
        }
        default:
            break;
        }
    }
    if (out)
        *fadeFlags |= UNIT_FADE_IN_NEXT;
    else
        *fadeFlags &= ~UNIT_FADE_IN_NEXT;
    *fadeFlags &= ~(UNIT_FADING_OUT | UNIT_STOP_REQUESTED);
}
bool ApplyUnitStartStopFades(AudioOutUnit* unit)
{
    constexpr int32_t kNoScrubbingFades = 7;
    if (!unit || !unit->aou_WorkBuffer || GetFactorSetting(kNoScrubbingFades) != 0)
        return false;
    // The work buffer is both the block being filled and, without device buffers of its own on
    // this side, the one being stopped.
    if (unit->aou_FadeFlags & UNIT_STOP_REQUESTED)
        unit->aou_FadeFlags |= UNIT_FADING_OUT;
    if (unit->aou_FadeFlags & (UNIT_FADE_IN_NEXT | UNIT_FADING_OUT))
        FadeDeviceBuffer(&unit->aou_FadeFlags, kDeviceFloat, unit->aou_WorkBuffer.get(), unit->aou_CurrentBlockFrames);
    return true;
}
} // namespace halmora
