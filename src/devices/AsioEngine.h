// The host side of the low-latency driver model: the installed drivers, the engine record of
// the loaded driver, its life cycle (load, start, stop, restarts, the driver's reset request,
// the crash guard) and the accessors the other threads read.
//
// Threads: the life cycle runs on the main thread; the accessors answer any thread. The
// engine record is written while the driver is stopped, or by the processing routine on the
// driver's thread (AsioProcess.h); what other threads read of it while the driver runs are
// atomics.
#pragma once

#include "platform/audio/AsioDriver.h"
#include "platform/base/WinTypes.h"

#include <atomic>
#include <cstdint>

namespace halmora
{
constexpr int32_t kMaxAsioBuffers = 256; // per direction
constexpr int32_t kAsioResetCommand = 33961;
constexpr UINT kSystemOptionsResetMessage = 2194;
// The answer by which a driver confirms the dropped-buffer selector 0x520001. A value of the
// maker's drivers on the other platform; here a setting (SetAsioDroppedBufferAnswer) whose
// default matches no driver of ours unless it is told to answer it.
constexpr int32_t kAsioDroppedBufferSelector = 0x520001;

struct AsioEngine
{
    int32_t version = 2;
    int32_t driverVersion = 0;
    char driverName[64] = "No ASIO Driver";
    char errorMessage[124] = "";
    HWND sysRef = nullptr;
    int32_t inputChannels = 0, outputChannels = 0;
    int32_t minSize = 0, maxSize = 0, preferredSize = 0;
    int32_t bufferSize = 0;
    int32_t granularity = 0;
    double sampleRate = 0.0;
    bool postOutput = false;
    int32_t inputLatency = 0, outputLatency = 0;
    int32_t inputBuffers = 0, outputBuffers = 0;
    AsioBufferInfo bufferInfos[2 * kMaxAsioBuffers] = {};
    AsioChannelInfo channelInfos[2 * kMaxAsioBuffers] = {};
    // The last block's time information, written by the driver's thread.
    std::atomic<double> systemTime{0.0};
    std::atomic<int64_t> samplePosition{0};
    std::atomic<int64_t> timeCodeSamples{0};
    AsioTime lastTimeInfo = {}; // the driver's thread only
    std::atomic<uint32_t> lastCallbackTime{0};
    bool stopped = false;
    AsioCallbacks callbacks = {};
    std::atomic<int32_t> lostBufferCount{0};
    int32_t intervalHistoryCount = 0;
    int32_t intervalHistory[8] = {};
    double startAlignment[2] = {};
    int64_t previousCallbackEnd = 0, previousCallbackStart = 0;
    std::atomic<uint32_t> driverThread{0};
    std::atomic<int32_t> graceCountdown{0};
};

// The flags beside the record. Plain words on the other platform; atomics here, since the
// driver's thread and the main thread both read and write them.
struct AsioEngineFlags
{
    std::atomic<bool> running{false};
    std::atomic<bool> loading{false};
    std::atomic<bool> callbackBusy{false};
    std::atomic<bool> threadSetupPending{false};
    std::atomic<bool> supportsTimeCode{false};
    std::atomic<bool> reportsDroppedBuffers{false};
    std::atomic<bool> forcedSecondStartPending{true};
    std::atomic<int64_t> processedSamples{0};
    std::atomic<bool> monitoringMatrixActive{false};
};

AsioEngine& GetAsioEngine();
AsioEngineFlags& GetAsioFlags();
// Physical channel -> buffer index (among the inputs, among the outputs); -1 without a buffer.
extern int32_t AsioInputChannelMap[kMaxAsioBuffers];
extern int32_t AsioOutputChannelMap[kMaxAsioBuffers];

void SetAsioDroppedBufferAnswer(int32_t answer);
int32_t GetAsioDroppedBufferAnswer();

// ---- host calls: one per driver operation, on the loaded driver; kAsioNotPresent without ----
AsioError ASIOInit(AsioEngine* engine);
AsioError ASIOExit();
AsioError ASIOStart();
AsioError ASIOStop();
AsioError ASIOGetChannels(int32_t* inputs, int32_t* outputs);
AsioError ASIOGetLatencies(int32_t* input, int32_t* output);
AsioError ASIOGetBufferSize(int32_t* minSize, int32_t* maxSize, int32_t* preferred, int32_t* granularity);
AsioError ASIOGetSampleRate(double* rate);
AsioError ASIOSetSampleRate(double rate);
AsioError ASIOGetClockSources(AsioClockSource* clocks, int32_t* count);
AsioError ASIOSetClockSource(int32_t reference);
AsioError ASIOGetSamplePosition(AsioSamples* position, AsioTimeStamp* systemTime);
AsioError ASIOGetChannelInfo(AsioChannelInfo* info);
AsioError ASIOCreateBuffers(AsioBufferInfo* infos, int32_t count, int32_t size, AsioCallbacks* callbacks);
AsioError ASIODisposeBuffers();
AsioError ASIOControlPanel();
AsioError ASIOFuture(int32_t selector, void* argument);
AsioError ASIOOutputReady();

// ---- the driver list --------------------------------------------------------------------
struct AsioDriverEntry
{
    int32_t id = 0;
    CLSID clsid = {};
    char libraryPath[512] = "";
    char name[128] = "";
    IAsioDriver* driver = nullptr;
    AsioDriverEntry* next = nullptr;
};
int32_t GetAsioDriverCount();
// The entry's name; an empty string for an index not in the list.
void GetAsioDriverName(int32_t index, char* buffer, int32_t size);
// 0; -5001 null buffer; -5003 index not in the list. A name of `size` or more characters is
// cut to size - 4 characters and "...".
int32_t GetAsioDriverEntryName(int32_t index, char* buffer, int32_t size);
bool LoadAsioDriverByName(const char* name);
// 0; -5001 null argument, -5002 already open, -5003 not in the list, else the class table's error.
HRESULT OpenAsioDriver(int32_t index, IAsioDriver** driver);
void CloseAsioDriver();
void RemoveCurrentAsioDriver();
// The entry that is open now, or null.
const AsioDriverEntry* GetCurrentAsioDriverEntry();

// ---- life cycle (main thread) -----------------------------------------------------------
int32_t StartAsioDriver();
int32_t ShowAsioControlPanel();
int32_t StopAsioDriver(int32_t freeMemory);
int32_t EnsureAsioRunning(int32_t clearMonitoringOnFailure);
int32_t CheckAsioLoop();
void ResetAsioDriver();
int32_t RestartAsioBuffers();
int32_t AsioCrashGuard(int32_t askAgain);
void RestoreBufferSizeBackups();
void FreeAsioEngine();
void WaitAsioCallbackIdle();
// The driver's message callback (any thread).
int32_t AsioMessage(int32_t selector, int32_t value, void* message, double* opt);

// ---- accessors (any thread) -------------------------------------------------------------
int32_t GetAsioBufferSize(int32_t kind);
int32_t GetAsioSampleRate();
int32_t GetAsioDriverSampleRate();
void SetAsioSampleRateValue(int32_t rate);
int64_t GetAsioSamplePosition64();
AsioSamples GetAsioSamplePositionRaw();
AsioSamples GetAsioBlockStartPosition();
AsioSamples GetAsioBlockEndPosition();
uint32_t GetAsioLastCallbackTime();
int32_t GetAsioOutputBits();
int32_t GetAsioInputBits();
void GetAsioChannelPairName(int32_t pair, char* buffer, int32_t size, bool isInput);
const char* GetAsioDeviceTypeName();
int32_t GetAsioRenderWorkerCount();
void StartAsioGraceCountdown();
bool IsAsioRunning();

// The mix buffer and one float buffer per render worker plus one (at most 32), n floats each;
// kept while large enough. Allocates: main thread, before the driver starts.
void AllocateAsioMixBuffers(int32_t samples);
float* GetAsioMixBuffer();
float* GetAsioWorkerBuffer(int32_t index);
int32_t GetAsioMixBufferSamples();
} // namespace halmora
