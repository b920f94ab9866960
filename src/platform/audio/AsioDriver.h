// The low-latency driver model: what a host passes to a driver object and what it relies on.
// Written for this program from the operations its device layer calls; the numbers (sample
// types, error codes, message selectors, time flags) are those of the published model, so
// that a value means the same here as there. Drivers are in-process objects made through the
// class table (platform/com/Com.h); ours live in platform/audio/drivers.
//
// Threads: a host calls the driver from one thread at a time (its main thread); the driver
// calls the host's callbacks from its own thread while it runs.
#pragma once

#include "platform/com/Com.h"

#include <cstdint>

using AsioBool = int32_t;
constexpr AsioBool kAsioTrue = 1;
constexpr AsioBool kAsioFalse = 0;

using AsioError = int32_t;
constexpr AsioError kAsioOk = 0;
constexpr AsioError kAsioSuccess = 0x3f4847a0; // the answer of a supported future selector
constexpr AsioError kAsioNotPresent = -1000;   // no driver, or no such channel
constexpr AsioError kAsioHwMalfunction = -999;
constexpr AsioError kAsioInvalidParameter = -998;
constexpr AsioError kAsioInvalidMode = -997;
constexpr AsioError kAsioSpNotAdvancing = -996;
constexpr AsioError kAsioNoClock = -995;
constexpr AsioError kAsioNoMemory = -994;

// Sample types of driver buffers. MSB types are big-endian, LSB little-endian.
enum AsioSampleType : int32_t
{
    kAsioInt16Msb = 0,
    kAsioInt24Msb = 1, // packed, three bytes
    kAsioInt32Msb = 2,
    kAsioFloat32Msb = 3,
    kAsioFloat64Msb = 4,
    kAsioInt32Msb16 = 8, // 32-bit container, the value in the low 16, 18, 20, 24 bits
    kAsioInt32Msb18 = 9,
    kAsioInt32Msb20 = 10,
    kAsioInt32Msb24 = 11,
    kAsioInt16Lsb = 16,
    kAsioInt24Lsb = 17,
    kAsioInt32Lsb = 18,
    kAsioFloat32Lsb = 19,
    kAsioFloat64Lsb = 20,
    kAsioInt32Lsb16 = 24,
    kAsioInt32Lsb18 = 25,
    kAsioInt32Lsb20 = 26,
    kAsioInt32Lsb24 = 27,
};

// A 64-bit count as the two 32-bit halves the model passes.
struct AsioSamples
{
    uint32_t hi;
    uint32_t lo;
};
using AsioTimeStamp = AsioSamples;

inline int64_t AsioToInt64(const AsioSamples& s)
{
    return static_cast<int64_t>((static_cast<uint64_t>(s.hi) << 32) | s.lo);
}
inline AsioSamples AsioFromInt64(int64_t v)
{
    return AsioSamples{static_cast<uint32_t>(static_cast<uint64_t>(v) >> 32), static_cast<uint32_t>(v)};
}

struct AsioDriverInfo
{
    int32_t asioVersion;    // set by the host
    int32_t driverVersion;  // set by the driver
    char name[32];
    char errorMessage[124];
    void* sysRef;           // the host's main window
};

struct AsioClockSource
{
    int32_t index;
    int32_t associatedChannel;
    int32_t associatedGroup;
    AsioBool isCurrentSource;
    char name[32];
};

struct AsioChannelInfo
{
    int32_t channel;      // in: the channel number
    AsioBool isInput;     // in
    AsioBool isActive;    // out: a buffer exists for it
    int32_t channelGroup; // out
    int32_t type;         // out: AsioSampleType
    char name[32];        // out
};

struct AsioBufferInfo
{
    AsioBool isInput;  // in
    int32_t channelNum; // in
    void* buffers[2];  // out: the two halves
};

// Flags of AsioTimeInfo::flags.
constexpr uint32_t kAsioSystemTimeValid = 1;
constexpr uint32_t kAsioSamplePositionValid = 2;
constexpr uint32_t kAsioSampleRateValid = 4;
constexpr uint32_t kAsioSpeedValid = 8;
constexpr uint32_t kAsioSampleRateChanged = 16;
constexpr uint32_t kAsioClockSourceChanged = 32;
// Flags of AsioTimeCode::flags.
constexpr uint32_t kAsioTcValid = 1;
constexpr uint32_t kAsioTcRunning = 2;
constexpr uint32_t kAsioTcReverse = 4;
constexpr uint32_t kAsioTcOnspeed = 8;
constexpr uint32_t kAsioTcStill = 16;
constexpr uint32_t kAsioTcSpeedValid = 0x100;

struct AsioTimeInfo
{
    double speed;
    AsioTimeStamp systemTime; // nanoseconds
    AsioSamples samplePosition;
    double sampleRate;
    uint32_t flags;
    char reserved[12];
};

struct AsioTimeCode
{
    double speed;
    AsioSamples timeCodeSamples;
    uint32_t flags;
    char future[64];
};

struct AsioTime
{
    int32_t reserved[4];
    AsioTimeInfo timeInfo;
    AsioTimeCode timeCode;
};

// The host's callbacks, in the order of the model's callback record.
struct AsioCallbacks
{
    void (*bufferSwitch)(int32_t doubleBufferIndex, AsioBool directProcess);
    void (*sampleRateDidChange)(double rate);
    int32_t (*asioMessage)(int32_t selector, int32_t value, void* message, double* opt);
    AsioTime* (*bufferSwitchTimeInfo)(AsioTime* params, int32_t doubleBufferIndex, AsioBool directProcess);
};

// Selectors of AsioCallbacks::asioMessage.
constexpr int32_t kAsioSelectorSupported = 1;
constexpr int32_t kAsioEngineVersion = 2;
constexpr int32_t kAsioResetRequest = 3;
constexpr int32_t kAsioBufferSizeChange = 4;
constexpr int32_t kAsioResyncRequest = 5;
constexpr int32_t kAsioLatenciesChanged = 6;
constexpr int32_t kAsioSupportsTimeInfo = 7;
constexpr int32_t kAsioSupportsTimeCode = 8;
constexpr int32_t kAsioMmcCommand = 9;
constexpr int32_t kAsioSupportsInputMonitor = 10;

// Selectors of IAsioDriver::future.
constexpr int32_t kAsioEnableTimeCodeRead = 1;
constexpr int32_t kAsioDisableTimeCodeRead = 2;
constexpr int32_t kAsioSetInputMonitor = 3;
constexpr int32_t kAsioCanInputMonitor = 12;
constexpr int32_t kAsioCanTimeInfo = 13;
constexpr int32_t kAsioCanTimeCode = 14;

// The argument of kAsioSetInputMonitor: an input channel heard on an output channel (-1 all
// inputs), gain 0 .. 0x7fffffff (0x20000000 unity), on or off, pan 0 left .. 0x7fffffff right.
struct AsioInputMonitor
{
    int32_t input;
    int32_t output;
    int32_t gain;
    AsioBool state;
    int32_t pan;
};

// The driver object. A class id names the driver; its interface id is the class id itself,
// as the model has it.
struct IAsioDriver : IUnknown
{
    virtual AsioBool init(void* sysHandle) = 0;
    virtual void getDriverName(char* name) = 0; // at most 31 characters and the terminator
    virtual int32_t getDriverVersion() = 0;
    virtual void getErrorMessage(char* string) = 0; // at most 123 characters and the terminator
    virtual AsioError start() = 0;
    virtual AsioError stop() = 0; // returns after the last callback has returned
    virtual AsioError getChannels(int32_t* numInputChannels, int32_t* numOutputChannels) = 0;
    virtual AsioError getLatencies(int32_t* inputLatency, int32_t* outputLatency) = 0;
    virtual AsioError getBufferSize(int32_t* minSize, int32_t* maxSize, int32_t* preferredSize, int32_t* granularity) = 0;
    virtual AsioError canSampleRate(double sampleRate) = 0;
    virtual AsioError getSampleRate(double* sampleRate) = 0;
    virtual AsioError setSampleRate(double sampleRate) = 0;
    virtual AsioError getClockSources(AsioClockSource* clocks, int32_t* numSources) = 0;
    virtual AsioError setClockSource(int32_t reference) = 0;
    virtual AsioError getSamplePosition(AsioSamples* samplePosition, AsioTimeStamp* timeStamp) = 0;
    virtual AsioError getChannelInfo(AsioChannelInfo* info) = 0;
    virtual AsioError createBuffers(AsioBufferInfo* bufferInfos, int32_t numChannels, int32_t bufferSize,
                                    AsioCallbacks* callbacks) = 0;
    virtual AsioError disposeBuffers() = 0;
    virtual AsioError controlPanel() = 0;
    virtual AsioError future(int32_t selector, void* opt) = 0;
    virtual AsioError outputReady() = 0;

protected:
    ~IAsioDriver() = default;
};
