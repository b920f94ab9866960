// The record of one recording input and the table of all 256 of them, the record buffer
// records, the record input device records, and the process-wide recording state words.
// Opening, preloading, starting and handling the blocks of a unit belong to the recording
// engine (not built yet); the device layer fills the unit's record buffers
// (devices/RecordFillBuffers.h). This file holds the data model both work on.
//
// Threads: the table is read by the device threads (the ASIO driver's thread, the wave-in
// worker) while the main thread starts, stops and sets units up. The words the device threads
// read are atomics.
#pragma once

#include "platform/audio/WaveApi.h"
#include "platform/base/WinTypes.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

struct ProjektInfo;
struct SampleInfo;
struct RecordUnit;
struct RecordOverflowNode;
struct RecordNodePool;

constexpr int32_t kRecordUnits = 256;
constexpr int32_t kRecordUnitBuffers = 10;

// ru_State
constexpr int32_t RU_STATE_OPENED = 256;
constexpr int32_t RU_STATE_PRELOADED = 512;
constexpr int32_t RU_STATE_STARTED = 768;
constexpr int32_t RU_STATE_STOPPED = 1024;

// ru_Mode
constexpr uint32_t RU_MODE_RAM = 0x1;
constexpr uint32_t RU_MODE_DISK = 0x2;
constexpr uint32_t RU_MODE_OPENED = 0x20;
constexpr uint32_t RU_MODE_STEREO_TAKE = 0x80;
constexpr uint32_t RU_MODE_SPLIT_INPUT = 0x200;
constexpr uint32_t RU_MODE_EXPORT_WRITER = 0x20000000;

// ru_Flags
constexpr uint32_t RU_F_SPEED_SENT = 0x1;
constexpr uint32_t RU_F_BOUND = 0x2;
constexpr uint32_t RU_F_OVERVIEW_EXTENDED = 0x4;
constexpr uint32_t RU_F_UPDATE_PENDING = 0x8;
constexpr uint32_t RU_F_DEVICE_STOPPED = 0x10;
constexpr uint32_t RU_F_DEVICE_RESET = 0x20;
constexpr uint32_t RU_F_SHARED_DEVICE = 0x200 | 0x800 | 0x1000;
constexpr uint32_t RU_F_MARKED = 0x2000;
constexpr uint32_t RU_F_TRACK_OWN = 0x4000;

// One record buffer: size 104 identifies it.
struct RecordBufferInfo
{
    int32_t rbi_Size = 104;
    WAVEHDR* rbi_Header = nullptr;
    uint32_t rbi_Mode = 0; // 2 queued for recording, 1 for input monitoring only
    HANDLE rbi_Device = nullptr;
    uint8_t* rbi_Data = nullptr;
    RecordUnit* rbi_Unit = nullptr;
    int16_t rbi_Index = 0;
    int32_t rbi_Sequence = 0;
};

// The punch state of one side (the punch and record modes fill it): rp_State 1 idle, 2
// recording a pass, 4 punched out.
constexpr int32_t RU_PUNCH_IDLE = 0x1;
constexpr int32_t RU_PUNCH_RECORDING = 0x2;
constexpr int32_t RU_PUNCH_OUT = 0x4;
constexpr uint32_t RU_PUNCH_ALWAYS = 0x4000;        // pending points stay after they were taken over
constexpr uint32_t RU_PUNCH_SHOW_OUTSIDE = 0x8000;  // punch in as soon as pending points are taken over
constexpr uint32_t RU_PUNCH_HIDE_INSIDE = 0x10000;
constexpr uint32_t RU_PUNCH_KEEP_START = 0x20000;   // the next take continues the last one
constexpr uint32_t RU_PUNCH_IN_CALL = 0x40000;      // cleared on every call of the punch decision
constexpr uint32_t RU_PUNCH_IN_REQUEST = 0x80000;   // the next block punches in
constexpr uint32_t RU_PUNCH_OUT_REQUEST = 0x100000; // the next block punches out
constexpr uint32_t RU_PUNCH_PREPARED = 0x200000;    // opened for track punch, not recording
struct RecordPunch
{
    int32_t rp_State = 0;
    uint32_t rp_Flags = 0;
    int64_t rp_In = -1;
    int64_t rp_Out = -1;
    int64_t rp_PendingIn = -1;  // set by the punch commands; -1 none
    int64_t rp_PendingOut = -1;
    uint32_t rp_UpdateTime = 0; // ms of the last take-object update of the pass
    int64_t rp_Countdown = 0;   // post-record frames still to write
};

// The marker that marks pre-recorded material.
struct RecordMarkerTemplate
{
    int64_t rmt_Position = -1;
    uint32_t rmt_Flags = 0;
    char rmt_Name[32] = "";
};

struct RecordUnit
{
    RecordBufferInfo* ru_BufInfo[kRecordUnitBuffers];
    WAVEHDR* ru_WaveHdr[kRecordUnitBuffers];
    uint8_t* ru_BufData[kRecordUnitBuffers];
    int32_t ru_BufLen;
    int16_t* ru_SideBuf16[2];
    int32_t ru_SideLen;
    int16_t* ru_PeakBuf[2];
    int32_t ru_PeakLen;
    uint8_t* ru_VsOut;
    void* ru_Resampler;
    uint8_t* ru_VsIn;
    int32_t ru_VsCarry;
    uint8_t ru_VsCarryData[24];
    int32_t* ru_Conv32[2];
    int32_t ru_Conv32Len;
    int32_t ru_BufCount;
    int32_t ru_Lead;
    std::atomic<int32_t> ru_State;
    int32_t ru_Bits;
    int32_t ru_BytesPerSample;
    int32_t ru_Channels;
    int32_t ru_SampleRate;
    int32_t ru_Sides;
    uint32_t ru_Mode;
    int64_t ru_SizeAtStart[2];
    int64_t ru_Written[2];
    int64_t ru_ProjLenAtStart[2];
    int64_t ru_RecLen[2];
    HWAVEIN ru_hWaveIn;
    std::atomic<int32_t> ru_Device;
    HWND ru_Notify;
    SampleInfo* ru_SI[2];
    SampleInfo* ru_PeakSI[2];
    ProjektInfo* ru_PI[2];
    int32_t ru_SideOn[2];
    int32_t ru_Track[2];
    char ru_TakeFile[2][MAX_PATH];
    ProjektInfo* ru_Proj;
    int32_t ru_TakeNo;
    int32_t ru_Queued;
    int64_t ru_StartPos;
    int32_t ru_Latency;
    ProjektInfo* ru_PlayProj;
    int64_t ru_FilePos[2];
    int32_t ru_PeakPos[2];
    std::atomic<int32_t> ru_Drops;
    int64_t ru_TakeEnd;
    int32_t ru_PeakHi, ru_PeakLo;
    int32_t ru_Silence;
    int32_t ru_PeakRem;
    int32_t ru_Peak[2];
    int32_t ru_PeakHold[2];
    int64_t ru_Elapsed, ru_Recorded;
    int32_t ru_Format; // 0 16-bit, 4 24-bit packed, 5 32-bit
    std::atomic<uint32_t> ru_Flags;
    int64_t ru_PunchSrc[2], ru_PunchDst[2];
    int64_t ru_Pos;
    int32_t ru_BlockCount;
    int64_t ru_RangeStart, ru_RangeEnd;
    int32_t ru_PunchCount;
    int32_t ru_SideCount;
    RecordMarkerTemplate ru_PreMarker[2];
    int32_t ru_ObjNo[2];
    uint8_t* ru_CopyBuf[9];
    int32_t ru_CopyIdx;
    // The fill state (devices/RecordFillBuffers.h). The device thread that fills the unit owns
    // the index, the node, the sequence counter and the overflow queue; a level goes from -1
    // (with the engine) to 0 only by the engine giving the buffer back.
    int32_t ru_FillIdx;
    RecordOverflowNode* ru_FillNode;
    std::atomic<int32_t> ru_FillLevel[kRecordUnitBuffers];
    RecordOverflowNode* ru_OverflowHead; // full nodes waiting for a buffer, oldest first
    RecordOverflowNode* ru_OverflowTail;
    int32_t ru_OverflowCount;
    int32_t ru_FillSeq;
    int32_t ru_NextDoneSeq;
    void* ru_IdleHdrs;                   // the unit's wave-in device buffers
    std::atomic<uint32_t> ru_FillGate;   // filling threads inside, and the engine's closed bit
    RecordNodePool* ru_NodePool;         // free overflow nodes, refilled off the device threads
    std::atomic<int32_t> ru_QueuedHeaders; // device buffers of the unit waiting for the worker
    int64_t ru_FailStartPos;
    int64_t ru_StopLen[2];
    void* ru_Loudness[2];
    int32_t ru_FolderChannel[2];
    // The pre-record ring: the driver's thread writes it, the record engine takes from it.
    uint8_t* ru_PreBuf;
    int32_t ru_PreSize;
    std::atomic<int32_t> ru_PreWrite;
    std::atomic<int32_t> ru_PreAsioPos;
    int32_t ru_PreMark;
    int32_t ru_PreMarkLen;
    std::atomic<int32_t> ru_PreFill;
    int64_t ru_PreStart[2];
    int64_t ru_PrePos[2];
    RecordPunch ru_Punch[2];
    std::atomic<bool> ru_DataFlag; // the last block carried data for the take
    int32_t ru_ErrorCount;        // numbers the "E%ld" markers of lost blocks
    int64_t ru_UpdateWritten[2];  // ru_Written of each side at the last take-object update
};

// The table; unit i of 0..255, null outside.
RecordUnit* GetRecordUnit(int32_t index);
int32_t GetRecordUnitIndex(const RecordUnit* unit);
// Start-up and tests: every unit back to zero, numbered by its place.
void ClearRecordUnits();
// The table's start and one unit's size: whether a pointer is the start of a unit of the table.
const void* RecordUnitTableBase(size_t* unitSize);

// ---- record input device records ------------------------------------------------------------
struct RecordDeviceRecord
{
    DWORD rd_Flags;        // word 0: capability bits (2 zero-latency monitoring supported, 4 tested);
                           // 1 for an ASIO channel beyond the visible count
    char rd_Name[256];
    DWORD rd_Missing;
    LONG rd_Order;
    BYTE rd_Kind;          // byte 268: bit 1 a multichannel device
    BYTE rd_Spare[15];
};
static_assert(sizeof(RecordDeviceRecord) == 284);
static_assert(offsetof(RecordDeviceRecord, rd_Kind) == 268);

// ---- process-wide recording state ---------------------------------------------------------------
struct RecordSessionState
{
    std::atomic<bool> recordRunning{false};
    std::atomic<bool> recordingOpen{false};
    std::atomic<ProjektInfo*> recordedProject{nullptr};
    std::atomic<bool> waitingForSync{false};
    std::atomic<bool> recordPaused{false};
    std::atomic<int64_t> punchIn{-1}, punchOut{-1};
    std::atomic<bool> stopNow{false}, forcedStop{false}, overload{false}, diskFull{false}, postStop{false};
    std::atomic<bool> midiOnly{false};
    std::atomic<bool> driverMonitoring{false};
    std::atomic<bool> takeChanged{false};
    std::atomic<bool> postRecording{false};
    std::atomic<bool> monitoringLock{false};
    std::atomic<float> recordSpeedFactor{1.0f};
    // The record state word and the record session flags (bits named by the recording Parts).
    std::atomic<uint32_t> recordStateWord{0};
    std::atomic<uint32_t> sessionFlags{0};
    std::atomic<int32_t> recordTrackCount{0};
    std::atomic<uint32_t> lastObjectUpdate{0};
    std::atomic<uint32_t> recordStartTime{0};
    std::atomic<bool> forcedUpdateLogged{false};
    std::atomic<int32_t> selectedRecordMode{0}; // 1 replace .. 5 jam, with "Flags" bit 2
    std::atomic<uint32_t> deviceSpeedOptions{0}; // bits 0 and 3: the resampler is used
    std::atomic<int32_t> activeRecordUnit{0};     // the lead unit of the running recording
};
RecordSessionState& GetRecordSession();
void ResetRecordSession();
