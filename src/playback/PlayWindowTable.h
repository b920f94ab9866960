// The play window of a unit by play mode: where a pass starts and ends for range play, whole
// project play, pre- and post-roll around a range edge, locate play, crossfade previews and
// loop play. Pure: the caller gathers the project's values (on the main thread) into the input.
#pragma once

#include <cstdint>

struct ProjektInfo;

namespace halmora
{
struct PlayWindowInput
{
    int64_t rangeLeft = 0, rangeRight = 0; // the project's range, or the second position
    int64_t length = 0;                    // project length
    int64_t preRoll = 0, postRoll = 0;     // samples ("PreRollMillis", "PostRollMillis")
    bool loopRangeMode = true;             // "LoopRangeMode"
    int64_t playStart = 0;                 // the play start position (SetPlayStartPosition)
    int64_t locatePosition = -1;           // the stored locate position, -1 none
    bool splitOtherPane = false;           // split view with the other pane active
    // The crossfade of the crossfade editor; without one the crossfade modes play the range.
    bool crossfade = false;
    int64_t crossfadeStart = 0, crossfadeEnd = 0;
    int64_t incomingStart = -1; // the incoming object's start, -1 missing
    int64_t editPoint = -1;     // a position inside the incoming or outgoing object, -1 missing
};

// The window for `mode` (the play mode word without the reverse bit 0x10) and the unit's block
// count. start <= end is not promised for every mode (a locate window may be empty).
void GetPlayWindow(const PlayWindowInput& in, uint32_t mode, int32_t blockCount, int64_t* start, int64_t* end);

// Main thread. The input from the project's range and settings ("Factors": "PreRollMillis",
// "PostRollMillis", "LoopRangeMode") and the stored play start position.
PlayWindowInput PlayWindowInputOf(const ProjektInfo* project);

// The play start position the engine stores when a playback starts (and a companion value).
void SetPlayStartPosition(int64_t position, int64_t companion);
int64_t GetPlayStartPosition();

// The transport speed as the wave branch of a unit plays it: quantised to 1/65536 of its
// magnitude, at most 4.
double QuantisePlaySpeed(double speed);
// Within 0.99999 to 1.00001 in magnitude a unit plays without speed conversion.
bool IsNormalPlaySpeed(double speed);
} // namespace halmora
