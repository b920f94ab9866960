// An object's volume. The record keeps it as a linear word (ple_Volume: 65535 is unity, 0 dB;
// 0 silence); everything outside the record reads and writes it through these accessors, so the
// word's law lives here alone. The render path multiplies in single precision, file writers
// convert in double: both precisions are kept as they were, since rendered blocks and saved
// values must stay the same to the bit.
#pragma once

#include "model/records/PlayListEntry.h"

#include <cmath>

namespace halmora::model
{
// Unity (0 dB), and the largest word the project files accept (65535 x 32768, about +90 dB).
constexpr LONG kObjectVolumeUnity = 65535;
constexpr LONG kObjectVolumeMax = 2147418112;

// The stored word as it is (file records, comparisons, the 16-bit fade routines).
inline LONG ObjectVolumeWord(const PlayListEntry& o)
{
    return o.ple_Volume;
}
inline void SetObjectVolumeWord(PlayListEntry& o, LONG word)
{
    o.ple_Volume = word;
}

// The linear gain (1.0 unity): in double precision, and in single precision as the render path
// scales its blocks.
inline double ObjectVolumeGain(const PlayListEntry& o)
{
    return o.ple_Volume / 65535.0;
}
inline float ObjectVolumeGainF(const PlayListEntry& o)
{
    return static_cast<float>(o.ple_Volume) / 65535.0f;
}

// The word of a linear gain, rounded to the nearest word and held to [low, high]; a gain that is
// not a number gives low.
inline LONG VolumeWordOfGain(double gain, LONG low, LONG high)
{
    const double word = std::round(gain * 65535.0);
    if (word >= static_cast<double>(high))
        return high;
    return word > static_cast<double>(low) ? static_cast<LONG>(word) : low;
}

// The word scaled by a factor, in single precision as the level steps have always scaled it.
inline LONG ScaledObjectVolume(const PlayListEntry& o, float factor)
{
    return static_cast<LONG>(static_cast<float>(o.ple_Volume) * factor);
}
} // namespace halmora::model
