// The output side of the device layer: multimedia wave-out devices, and the ASIO driver's
// per-unit slot ring that takes the blocks the playback engine rendered; multichannel wave-out
// devices used as several stereo outputs (extra pair entries, one shared open handle, one
// master that merges the pairs into one multichannel block); and the start and end of the
// device layer as a whole.
//
// An audio-out unit has two halves: the playback engine's (state, device, project, format and
// block size; the device layer reads them through EngineClient().unit) and the device layer's
// here (the device handle, the wave headers and block data, the multichannel flags and the ASIO
// slot ring). Unit i of one array belongs to unit i of the other.
//
// Threads: open, close, start, names and counts on the main thread; prepare, write and the
// multichannel merge on the playback engine's worker; the wave-out callback on the device's
// thread; the slot ring's reads and completions on the ASIO driver's thread. Every device call
// but the block write runs under the device lock (engine lock 5).
#pragma once

#include "devices/EngineClient.h"
#include "platform/audio/WaveApi.h"

#include <atomic>
#include <cstdint>

struct ProjektInfo;

namespace halmora
{
constexpr int32_t kDeviceLock = 5;
constexpr int32_t kMaxWaveOutEntries = 128;
// The handle value of a unit that plays through the ASIO driver.
inline HWAVEOUT AsioWaveOutHandle() { return reinterpret_cast<HWAVEOUT>(static_cast<intptr_t>(1)); }

// aou_Flags of the device half.
constexpr uint32_t kUnitNoSpeedOnPosition = 0x1;
constexpr uint32_t kUnitWrittenByMaster = 0x08;
constexpr uint32_t kUnitBlocksForMerge = 0x10;
constexpr uint32_t kUnitMaster = 0x20;
constexpr uint32_t kUnitSharedHandle = 0x40;

struct WaveBlockRecord
{
    HWAVEOUT device = nullptr; // the handle the block is written with
};

struct WaveOutUnit
{
    int32_t index = -1; // of the engine's unit i
    HWAVEOUT aou_hWaveOut = nullptr;
    uint32_t aou_Flags = 0;
    int32_t aou_Lead = 0;
    WaveBlockRecord aou_BlockRec[kMaxUnitBlocks];
    WAVEHDR* aou_Hdr[kMaxUnitBlocks] = {};
    uint8_t* aou_Data[kMaxUnitBlocks] = {};
    std::atomic<int32_t> aou_Written{0};
    int32_t aou_LastDevPos = 0;
    int32_t aou_PosOffset = 0;
    // The ASIO slot ring: bytes of each block taken (-1 not queued) and the queue of block
    // indices; one producer (the engine's worker), one consumer (the driver's thread).
    std::atomic<int32_t> aou_AsioFill[kMaxUnitBlocks];
    std::atomic<int32_t> aou_AsioRing[kMaxUnitBlocks];
    std::atomic<int32_t> aou_AsioRead{0};
    std::atomic<int32_t> aou_AsioWrite{0};
    std::atomic<int32_t> aou_LostBlocks{0};

    // The engine's half (any thread: plain reads of its fields).
    DeviceUnitView Engine() const
    {
        DeviceUnitView v;
        if (!EngineClient().unit(index, &v))
            v = DeviceUnitView{};
        return v;
    }
    int32_t Device() const { return Engine().device; }
    bool Started() const { return Engine().started; }
    ProjektInfo* Project() const { return Engine().project; }
    int32_t Channels() const { return Engine().channels; }
    int32_t Bits() const { return Engine().bits; }
    int32_t BlockCount() const { return Engine().blockCount; }
    int32_t BlockBytes() const { return Engine().blockBytes; }
};
// The extensible form of a format: PCM, the given channel count, a channel mask.
WAVEFORMATEXTENSIBLE MakeExtensibleFormat(const WAVEFORMATEX& format, WORD channels, DWORD mask);
// Unit i's device half (0..127); null outside.
WaveOutUnit* GetWaveOutUnit(int32_t index);
// The device half of the engine's unit that plays a device (one global unit, or the unit of
// that device), or null.
WaveOutUnit* GetWaveOutUnitOfDevice(int32_t device);

// The multichannel fields of an output device entry.
constexpr uint32_t kPortHasPairs = 0x1;
constexpr uint32_t kPortIsPair = 0x2;
constexpr uint32_t kPortPlaysShared = 0x4;
struct DevicePortEntry
{
    uint32_t dp_MultiFlags = 0;
    int32_t dp_PairCount = 0;
    int32_t dp_PairsOpen = 0;
    int32_t dp_PairLink = 0;
};
// The entry of an output index in the table of the current driver type; null outside.
DevicePortEntry* GetOutputPortEntry(int32_t index);
// What both directions share (wave-out here, wave-in in devices/WaveIn.h):
// - the pair entries of multichannel devices: for each of `devices` physical entries, the first
//   layout of 3, 2 or 1 extra pairs the device takes (asked through `takes`), within `limit`
//   entries in all. Returns the pair entries made.
int32_t BuildPairEntries(DevicePortEntry* ports, int32_t devices, int32_t limit,
                         bool (*takes)(int32_t device, const WAVEFORMATEX* format));
// - the name of the k-th pair entry of a device: the device's name with " (3+4)", " (5+6)"...
void NamePairEntry(char* deviceName, int32_t size, int32_t k, char* name);
// - an open in ASIO mode: the driver runs at the format's rate. False when it cannot be started.
bool PrepareAsioOpen(const WAVEFORMATEX* format);


// ---- device layer ----------------------------------------------------------------------------
struct DeviceLayerState
{
    std::atomic<uint32_t> closePending{0}; // 0x2 wave-in, 0x4 wave-out, 0x8 MIDI-in; 0x1 re-arm
    int32_t outputFrameSize = 4;
    std::atomic<int64_t> asioPlayStart{0};
    std::atomic<bool> asioPlayRunning{false};
    std::atomic<bool> asioRecordRunning{false};
    std::atomic<int32_t> cachedOutputCount{-1};
};
DeviceLayerState& GetDeviceLayerState();

// Start-up of the data model: the device counts, every unit's device half cleared and its slot
// ring reset, the extra pair entries. Main thread.
void CountWaveDevices(LONG* inputs, LONG* outputs);
void InitDeviceUnits();
void InitMultiChannelMMEPlayback();
int32_t InitDeviceLayer();
void ExitDeviceLayer();
bool HasDeckLinkWaveIn();

int32_t GetWaveOutDeviceCount(uint32_t flags);
MMRESULT GetWaveOutDeviceName(int32_t index, WAVEOUTCAPSA* caps, char* name);
MMRESULT OpenWaveOutDevice(WaveOutUnit* unit, HWAVEOUT* handle, int32_t index, WAVEFORMATEX* format, DWORD openFlags,
                           int32_t noAsio);
MMRESULT CloseWaveOutDevice(WaveOutUnit* unit);
MMRESULT PauseWaveOut(WaveOutUnit* unit);
MMRESULT ResetWaveOut(WaveOutUnit* unit);
MMRESULT RestartWaveOut(WaveOutUnit* unit);
MMRESULT SetWaveOutPitch(WaveOutUnit* unit, DWORD pitch);
MMRESULT PrepareWaveOutHeader(WaveOutUnit* unit, HWAVEOUT device, WAVEHDR* header);
MMRESULT UnprepareWaveOutHeader(WaveOutUnit* unit, HWAVEOUT device, WAVEHDR* header);
int32_t WriteWaveOutBlock(WaveOutUnit* unit, WaveBlockRecord* record, WAVEHDR* header);
int32_t StartAudioOutput(ProjektInfo* project, uint32_t startFlags);
void WaveOutCallback(HANDLE device, UINT message, DWORD_PTR unit, DWORD_PTR param1, DWORD_PTR param2);

void ChooseMultiChannelMasters();
int32_t SendMultiChannelBlockSet(WaveOutUnit* unit, WAVEHDR* header, uint32_t sendFlags);
int32_t SendAllMultiChannelBlocks();
int32_t MergeAndWriteMultiChannelBlock(WaveOutUnit* unit, int32_t block);
void CopyChannelIntoMultiChannelBlock(WaveOutUnit* unit, const uint8_t* source, uint8_t* destination,
                                      int32_t sourceChannel, int32_t destinationChannel, int32_t pairs);
void ClearChannelPairOfMultiChannelBlock(WaveOutUnit* unit, uint8_t* destination, int32_t firstChannel, int32_t pairs);

void QueueAsioOutputBlock(WaveOutUnit* unit, int32_t block);
uint8_t* GetAsioOutputReadPointer(WaveOutUnit* unit, int32_t* bytes);
int32_t ConsumeAsioOutput(WaveOutUnit* unit, const uint8_t* readPointer, int32_t bytes);
int32_t CompleteAsioOutputBlock(WaveOutUnit* unit, int32_t block);
void FlushAsioOutputBlocks(WaveOutUnit* unit);
void ResetAsioOutputSlots(WaveOutUnit* unit);
} // namespace halmora
