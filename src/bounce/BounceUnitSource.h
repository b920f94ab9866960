// The blocks of a bounce: the project through the engine's unit 0 in bounce mode, a multitrack
// project's mix or a wave project's channels (at the transport speed and in the project's
// direction). Every bounce road renders through it.
//
// Main thread (the bounce's); one at a time (unit 0 is its own while it is open).
#pragma once

#include "bounce/BounceCore.h"
#include "playback/ProjectPlayback.h"

#include <cstdint>
#include <vector>

struct ProjektInfo;

namespace halmora
{
struct AudioOutUnit;
}

namespace halmora::bounce
{
class BounceUnitSource
{
public:
    BounceUnitSource() = default;
    BounceUnitSource(const BounceUnitSource&) = delete;
    BounceUnitSource& operator=(const BounceUnitSource&) = delete;
    ~BounceUnitSource();
    // Prepares the project for the range and opens unit 0 for bouncing with the option flags
    // (the stop-at-range-end play mode). False when the unit is taken or does not open.
    bool Open(ProjektInfo* project, const BounceRange& range, int32_t block, uint64_t flags);
    // The next block of stereo float frames (full scale 1.0); null on failure.
    const float* Next(int32_t* frames);

private:
    PlaybackProject playback_;
    AudioOutUnit* unit_ = nullptr;
    bool open_ = false;
    float scale_ = 1.0f;
    std::vector<float> scaled_;
};
} // namespace halmora::bounce
