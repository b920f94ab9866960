// The routine that runs once per driver block on the driver's thread: time information, record
// inputs, time-code-triggered starts, the low-latency render or the blocks the playback thread
// rendered, input monitoring through the matrix, conversion to the driver's types, lost-block
// detection and the time code for the driver.
//
// Threads: the driver's thread (and once on the main thread as the dry pass before the start).
#pragma once

#include "platform/audio/AsioDriver.h"
#include "platform/base/WinTypes.h"

#include <cstdint>

struct ProjektInfo;

namespace halmora
{
// The process-now value of the dry pass.
constexpr AsioBool kAsioDryPass = 4112;

// The driver's callbacks.
void AsioBufferSwitch(int32_t half, AsioBool processNow);
AsioTime* AsioBufferSwitchTimeInfo(AsioTime* timeInfo, int32_t half, AsioBool processNow);
void AsioSampleRateChanged(double rate);
AsioTime* AsioProcessBlock(AsioTime* timeInfo, int32_t half, AsioBool processNow);

// What the render engine reads of each block.
struct AsioBlockContext
{
    uint32_t timeMs = 0;
    int64_t samplePosition = 0;
    uint32_t deltaMs = 0;
    int32_t blockLength = 0;
    int32_t workers = 0;
    int32_t half = 0;
    int32_t cycle = 0; // 0..15
};
const AsioBlockContext& GetAsioBlockContext();
struct AsioRenderRequest
{
    int32_t instrumentOutputs = 0;
    int32_t tracks = 0;
    int32_t matrixColumns = 0;
};
const AsioRenderRequest& GetAsioRenderRequest();

// A start on a block boundary for the time-code chase (main thread).
void AlignAsioStartToTimeCode(double baseMs, double targetMs, double* offsetMs, bool armRecordStart,
                              bool armPlaybackStart, int64_t* samplePosition);
// One half of an input pair as floats for the render engine's live inputs; kind 1 left, 2
// right, 8 the average, else both. Returns 1.
int32_t GetAsioInputAsFloat(float* buffer, int32_t length, int32_t channels, int32_t kind, int32_t inputBuffer,
                            int32_t half, void* scratch);
// The index of the first input buffer of a pair; -1 when none or it is the last input buffer.
int32_t FindAsioInputBuffer(int32_t pair);
// The start positions a time-code-triggered start waits for (record, playback); -1 none.
void SetAsioStartPositions(int64_t recordStart, int64_t playbackStart, int64_t target);

// The event an output reset waits on while the routine fades and stops the render (set when
// the stop countdown ends). Made by the driver's start (main thread).
HANDLE GetAsioStopEvent();

// Whether this block carried data (a recording took input, the render ran, a unit fed an output).
bool AsioBlockCarriedData();
} // namespace halmora
