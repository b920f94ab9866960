// Records, codes and bit words shared by effects, chains, the host and effect modules.
#pragma once

#include <cstddef>
#include <cstdint>

class IAudioHost; // the program-wide audio host; its access interfaces are built separately

// Return codes of the effect operations (negative = failure).
enum : int32_t
{
    AE_OK = 0,
    AE_ERR_NOT_POSSIBLE = -1,
    AE_ERR_FAILED = -2,
    AE_ERR_NULL = -3,
    AE_ERR_STATE = -4,
    AE_ERR_NOT_OPENED = -6,
    AE_ERR_NOT_IN_CHAIN = -7,
    AE_ERR_SAMPLE_FORMAT = -8,
    AE_ERR_NO_PRESET_NAME = -11,
    AE_ERR_NO_PRESET_VALUES = -12,
    AE_ERR_KIND = -14,
    AE_ERR_BLOCK = -15,
    AE_ERR_RANGE = -16,
    AE_ERR_RESERVED_ID = -17,
    AE_ERR_NOT_A_CHAIN = -21,
    AE_ERR_KIND_BITS = -22,
    AE_ERR_SUSPEND_TIMEOUT = -23,
    AE_HOOK_REWIND = 5,
    AE_HOOK_INITIALISED = 9,
    AE_HOOK_BASE = 10,
    AE_HOOK_QUEUED = 11,
    AE_HOOK_SUSPENSION_HELD = 12,
};

// States (low byte of the state word) and state flags.
enum : uint32_t
{
    EFFECT_STATE_UNKNOWN = 0,
    EFFECT_CLOSED = 1,
    EFFECT_OPENED = 2,
    EFFECT_CALC = 6,
    EFFECT_CALC_ASYNCH = 7,

    EFFECT_GLOBAL_PLAYING = 0x100,
    EFFECT_LOCAL_PLAYING = 0x200,
    EFFECT_ALLOCATED = 0x400,
    EFFECT_CALC_STARTED = 0x800,
    EFFECT_WAS_RESETED = 0x1000,
    EFFECT_DEFAULT = 0x2000,
    EFFECT_HAS_ASYNCH_FILL_FUNC = 0x4000,
    EFFECT_MODIFIED = 0x8000,
    EFFECT_OBJECT_RESTART = 0x10000,
    EFFECT_RESTART_REQUEST = 0x20000,
    EFFECT_INITIALIZED = 0x40000,
    EFFECT_SUSPENDED = 0x80000,
    EFFECT_RESTART_PENDING = 0x200000,
    EFFECT_HELD = 0x400000,
    EFFECT_LOADING = 0x800000, // its settings are being read
    EFFECT_RELEASING = 0x1000000,
    EFFECT_STATIC = 0x2000000,
    EFFECT_RESTART_RESET = 0x4000000,
    EFFECT_WARMUP = 0x10000000,
    EFFECT_SETTINGS_CHANGE = 0x20000000,
    EFFECT_STARTING = 0x40000000,
};

// Mode word bits.
enum : uint32_t
{
    AE_MODE_BYPASS = 1,
    AE_MODE_OFF = 2,
    AE_MODE_SAVED_BYPASS = 4,
    AE_MODE_SAVED_OFF = 8,
    AE_MODE_OFF_SAVED = 16,
    AE_MODE_BYPASS_SAVED = 32,
    AE_MODE_COPYING = 64,
    AE_MODE_LATENCY_VARIES = 512,
    AE_MODE_ATTACHED = 1024,
    AE_MODE_EDITOR_OPEN = 2048, // the editor was open when the settings were stored
    AE_MODE_SIDE_INPUT = 8192,
};

// Effect flags (capabilities and options).
enum : uint32_t
{
    AE_FLAG_BUFFERED = 1,
    AE_FLAG_IN_PLACE = 2,
    AE_FLAG_ATTACHED = 4,
    AE_FLAG_NEEDS_STEREO = 8,
    AE_FLAG_NEEDS_FLOAT = 0x10,
    AE_FLAG_HIDDEN = 0x80,
    AE_FLAG_NO_BYPASS = 0x100,
    AE_FLAG_NO_OFF = 0x200,
    AE_FLAG_RESTART_ON_SEEK = 0x400,
    AE_FLAG_REMEMBER_BYPASS = 0x800,
    AE_FLAG_REMEMBER_ACTIVE = 0x1000,
    AE_FLAG_MULTICHANNEL = 0x10000,
    AE_FLAG_OWN_CHANNELS = 0x20000,
    AE_FLAG_PROXY_COPY = 0x100000,
    AE_FLAG_NO_SUSPEND = 0x200000,
    AE_FLAG_SOURCE_START = 0x400000,
    AE_FLAG_FOUND_HIDDEN = 0x800000,
    AE_FLAG_NO_STRETCH = 0x2000000,
};

// Processing kinds (format flags).
enum : uint32_t
{
    AE_KIND_PULL = 0x10,
    AE_KIND_IN_PLACE = 0x20,
    AE_KIND_BUFFERED = 0x40,
    AE_KIND_ASYNCH = 0x80,
    AE_KIND_MASK = 0xF0,
};

// Effect classes.
enum : int32_t
{
    AE_CLASS_PLAIN = 0,
    AE_CLASS_PROXY = 1,
    AE_CLASS_CHAIN = 2,
};

// Sample format codes: bit 1 float, bit 2 stereo.
enum : int32_t
{
    AE_SF_NONE = 0,
    AE_SF_INT16_MONO = 4,
    AE_SF_FLOAT_MONO = 5,
    AE_SF_INT16_STEREO = 6,
    AE_SF_FLOAT_STEREO = 7,
};

// The 56-byte format record passed between effects, chains, the host and effect modules.
#pragma pack(push, 4)
struct EffectFormat
{
    uint32_t flags = AE_KIND_PULL;
    int32_t blockSize = -1;
    int32_t minBlockSize = -1;
    int32_t sampleRate = 44100;
    int32_t channelCount = 0;
    uint8_t reserved20 = 0;
    uint8_t reserved21 = 0;
    uint8_t prepareAtStart = 0;
    uint8_t sampleFormatWord = 0;
    int32_t processingThreadSlot = 0;
    int32_t contextKind = -1;
    uint8_t sideInput = 0;
    uint8_t reserved33[7] = {};
    IAudioHost* host = nullptr;
    uint32_t groupWord = 1;
    uint32_t reserved52 = 0;
};
#pragma pack(pop)
static_assert(sizeof(void*) == 8, "the effect module contract is defined for 64-bit builds");
static_assert(sizeof(EffectFormat) == 56);
static_assert(offsetof(EffectFormat, blockSize) == 4);
static_assert(offsetof(EffectFormat, sampleRate) == 12);
static_assert(offsetof(EffectFormat, channelCount) == 16);
static_assert(offsetof(EffectFormat, prepareAtStart) == 22);
static_assert(offsetof(EffectFormat, sampleFormatWord) == 23);
static_assert(offsetof(EffectFormat, processingThreadSlot) == 24);
static_assert(offsetof(EffectFormat, contextKind) == 28);
static_assert(offsetof(EffectFormat, sideInput) == 32);
static_assert(offsetof(EffectFormat, host) == 40);
static_assert(offsetof(EffectFormat, groupWord) == 48);
static_assert(offsetof(EffectFormat, reserved52) == 52);

// Bytes a frame of a sample format (0 outside 4..7).
constexpr int32_t SampleFormatFrameBytes(int32_t format)
{
    switch (format)
    {
    case AE_SF_INT16_MONO: return 2;
    case AE_SF_FLOAT_MONO:
    case AE_SF_INT16_STEREO: return 4;
    case AE_SF_FLOAT_STEREO: return 8;
    default: return 0;
    }
}

// Bytes in format `to` that hold as many frames as `count` bytes of format `from`.
constexpr int32_t ConvertByteCount(int32_t count, int32_t to, int32_t from)
{
    const int32_t fromBytes = SampleFormatFrameBytes(from);
    const int32_t toBytes = SampleFormatFrameBytes(to);
    if (count == 0 || fromBytes == 0 || toBytes == 0)
        return 0;
    return static_cast<int32_t>(static_cast<int64_t>(count) / fromBytes * toBytes);
}

// Whether a type belongs to a family key (0 every id, 4 none, ranges by key).
bool IsEffectOfFamily(int32_t type, int32_t family);
