// The settings of the device layer that the program loads at start-up and keeps in memory:
// the option words "Flags" to "Flags12" of section "Factors" and "SyncFlags" of section
// "Sync" (bit words; each Part names the bits it reads), the wave-device buffer values of
// section "Factors", and the two driver names of section "Special".
//
// Threads: the words are atomics, read by every thread (real-time ones included) without a
// lock; they are written by the main thread (loading, the option pages, a failed driver start).
// The names and buffer values belong to the main thread.
#pragma once

#include "model/base/OptionWords.h"

#include <cstdint>
#include <string>

namespace halmora
{
// Word 1 is "Flags", 2..12 "Flags2".."Flags12", kSyncOptionWord the sync option word: the
// program's one store of them (model/base/OptionWords.h).
constexpr int32_t kSyncOptionWord = model::kSyncFlagsWord;
uint32_t GetOptionWord(int32_t word);
void SetOptionWord(int32_t word, uint32_t value);
inline bool OptionBit(int32_t word, uint32_t bits) { return (GetOptionWord(word) & bits) != 0; }
void SetOptionBits(int32_t word, uint32_t bits, bool on);

// "Flags4" bits of the device layer.
constexpr uint32_t kFlags4ExtensibleWave = 0x4000;    // bit 14: multichannel and extensible wave opens
constexpr uint32_t kFlags4AsioDevice = 0x20000;       // bit 17: ASIO is the audio device type
constexpr uint32_t kFlags4LowLatencyMonitor = 0x40000;
constexpr uint32_t kFlags4PriorityBoost = 0x80000;
constexpr uint32_t kFlags4PreallocateRender = 0x100000;
constexpr uint32_t kFlags4DirectMonitoring = 0x200000;
constexpr uint32_t kFlags4MultiProcessor = 0x80000000u;
constexpr uint32_t kFlags4Default = 0x80160040u;
inline bool IsAsioDeviceMode() { return OptionBit(4, kFlags4AsioDevice); }

// "Flags2" and "Flags6" bits of the disk cache.
constexpr uint32_t kFlags2NoEviction = 0x8000;      // segments near the cache position stay
constexpr uint32_t kFlags2NoIdleCaching = 0x10000;  // no caching while stopped
constexpr uint32_t kFlags2ShowCache = 0x20000;      // cache statistics and spans while playing
constexpr uint32_t kFlags6CacheOff = 0x10000000;    // "Activate TrackSpeed" unchecked

// Bits of the sync option word the device layer reads.
constexpr uint32_t kSyncPositionSync = 0x903;
constexpr uint32_t kSyncRecordStartPending = 0x80000;
constexpr uint32_t kSyncPlaybackStartPending = 0x100000;
constexpr uint32_t kSyncAppIn = 0x200000;
constexpr uint32_t kSyncSmpteIn = 0x400000;
constexpr uint32_t kSyncSmpteOut = 0x1000000;
constexpr uint32_t kSyncAppOut = 0x4000000;

// The wave-device buffer values of section "Factors" (defaults without "OldZEZBufferAlignment";
// devices/CacheOptions.h gives both sets).
struct WaveBufferSettings
{
    int32_t studioBuffer = 4096;
    int32_t realTimeBufferSize = 8192;
    int32_t testBuffer = 1024;
    int32_t bufferNumber = 4;
};
WaveBufferSettings GetWaveBufferSettings();
void SetWaveBufferSettings(const WaveBufferSettings& settings);

// [Special] "AsioDriverName" ("None": no driver; read as empty) and
// "AsioDriverNameBeforeCrash". Setting writes the program profile too.
std::string GetAsioDriverName();
void SetAsioDriverName(const std::string& name);
std::string GetAsioDriverNameBeforeCrash();
void SetAsioDriverNameBeforeCrash(const std::string& name);

// Start-up, after the application loaded its option words: the sync word, buffer values, cache
// settings and names from the program profile (their defaults where a key is missing;
// "BufferNumber" of 11 or more reads as 10).
void LoadDeviceOptions();
// Back to the defaults without reading anything (tests).
void ResetDeviceOptions();
} // namespace halmora
