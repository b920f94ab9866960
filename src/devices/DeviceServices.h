// What the device layer hands to the owners above it besides the engine's callbacks
// (devices/EngineClient.h): the driver's input blocks for the record units, the lost-block marks
// of a recording and the posts to the main frame. The owners' tables it calls live in
// model/store/seams (their pending stand-ins in devices/pending.cpp).
//
// Threads: functions marked "driver thread" run on real-time threads and neither allocate,
// block nor log.
#pragma once

#include "platform/audio/AsioDriver.h"
#include "platform/audio/WaveApi.h"
#include "platform/base/ServiceTable.h"
#include "platform/base/WinTypes.h"

#include <cstdint>

struct ProjektInfo;
struct SampleInfo;
struct RecordUnit;

namespace halmora
{
// One block of driver input for the record units (processing routine, record-input step).
struct AsioInputBlock
{
    int32_t blockLength;
    int32_t half;
    int32_t inputBuffers;                // buffers created for inputs
    const AsioBufferInfo* buffers;       // the engine's buffer infos, inputs first
    const AsioChannelInfo* channels;     // their channel infos (sample types)
    float* mixScratch;                   // the mix buffer
    float* workerScratch;                // worker buffer 0
    int32_t lostBufferCount;
    bool recordingRuns;                  // a recording runs (ASIO device mode)
    bool preRecordMode;                  // ASIO pre-record mode, not a dry pass
};

// A lost block while recording: where the record engine puts its "E%ld" markers. The
// driver's thread fills it; the main thread places the markers (see TakeLostBufferMark).
struct LostBufferMark
{
    int32_t unit = -1;        // record unit index
    int32_t errorNumber = 0;  // the "E%ld" number
    int64_t takeLength = 0;   // position in the take project
    int64_t projectPosition = -1; // position in the multitrack project, -1 none
};

// The driver's thread posts values, never texts in a shared buffer: message
// kDeviceStatusValueMessage goes to the main frame with the kind in wParam and the value in
// lParam; the main frame shows FormatDeviceStatusValue's text in status slot 2 (display
// parameter 0x90002, as status message 1144 has it).
constexpr UINT kDeviceStatusValueMessage = 0x8D01;
constexpr WPARAM kStatusLostAsioBuffer = 1; // "Lost ASIO Buffer: %ld"
constexpr WPARAM kStatusPing = 2;           // "Ping: %ld"
constexpr WPARAM kDeviceStatusDisplay = 0x90002;
void FormatDeviceStatusValue(WPARAM kind, LPARAM value, char* buffer, int32_t size);
// Lost blocks while recording: the driver's thread queues the marker positions and posts
// kLostBufferMarkMessage to the main frame, which calls PlaceQueuedLostBufferMarks (main
// thread: hands each queued mark to the record engine and then posts message 1145 (0, 1)).
constexpr UINT kLostBufferMarkMessage = 0x8D02;
bool QueueLostBufferMark(const LostBufferMark& mark); // driver thread; false when full
int32_t PlaceQueuedLostBufferMarks();

// Posts to the main frame (any thread; real-time threads through the deferred ring).
void PostToMainFrame(UINT message, WPARAM wParam, LPARAM lParam);
} // namespace halmora
