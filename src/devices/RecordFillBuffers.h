// Record fill buffers: whatever a record unit records from (a wave-in device through the
// wave-in worker, or ASIO input channels on the driver's thread), the bytes reach the record
// engine in the unit's record buffers. The device side takes the current buffer with
// IO_GetRecordFillBuffer, writes into it and hands it back with IO_ReturnRecordFillBuffer; a
// full buffer goes to the engine with MM_WIM_DATA (960) posted to the unit's notification
// window; the engine gives it back with IO_AddRecordBuffer / AddRecordBufferByHeader. When no
// buffer is free the bytes go into overflow nodes, which are handed over in fill order as buffers
// come back (each buffer or node that becomes current takes the next sequence number, which the
// buffer record carries to the engine).
//
// Recording never loses audio for want of a buffer: every recording, single-track ones too,
// overflows into nodes. The nodes are made ahead of need by the overflow keeper thread (the
// device threads never allocate); when the keeper may not make more (the memory rules: 32 MiB
// freely, beyond that only while memory is plentiful, fewer than 3 lost device blocks, below
// 256 MiB and Escape not held) it logs "IO_GetRecordFillBuffer - Abort Recording, No Memory for
// OverflowBuffer, RecordOverflowMemSize: %ld KB" and sets the record engine's forced-stop and
// overload flags while spare nodes still take the input; what is held is handed over, never
// thrown away.
//
// Threads: one device thread fills a unit at a time (IO_Get/IO_Return, real-time safe: no
// allocation, no lock, no wait). The engine gives buffers back from the main thread or the
// "Play" worker. Flush, clear and open run on the main thread; they shut the unit's gate and
// wait for the filling thread to leave, and a thread that finds the gate shut takes nothing
// (the device is being stopped). While a unit runs, full nodes are handed over by its filling
// thread; once its device is stopped (ru_Flags 0x10 or 0x20), by the thread that gives a buffer back.
#pragma once

#include "devices/RecordUnit.h"

#include <cstdint>

struct RecordOverflowNode
{
    RecordOverflowNode* next;
    int32_t fill;     // bytes written
    int32_t sequence; // the fill order
    int32_t capacity; // data bytes (the unit's ru_BufLen when it was made)
    int32_t spare;
    uint8_t* Data() { return reinterpret_cast<uint8_t*>(this + 1); }
};

// ru_FillIdx of an overflow node.
constexpr int32_t kRecordFillNode = 10;

namespace halmora
{
// Device threads. The write pointer into the current buffer or node and its free bytes; null
// (space 0) when the unit takes nothing now (stopped, or no node left after the abort).
// A non-null answer must be handed back with IO_ReturnRecordFillBuffer.
uint8_t* IO_GetRecordFillBuffer(RecordUnit* unit, int32_t* space);
void IO_ReturnRecordFillBuffer(RecordUnit* unit, uint8_t* pointer, int32_t bytes);

// The engine, after processing buffer `index`: the oldest full node goes into it at once when
// the unit's device is stopped, else the filling thread hands it over at its next block.
void IO_AddRecordBuffer(RecordUnit* unit, int32_t index);
// The buffer whose data the header's lpData is; -1 when it belongs to none of the unit's buffers.
int32_t AddRecordBufferByHeader(RecordUnit* unit, WAVEHDR* header);

// Main thread. Hands every buffer that holds bytes to the engine (with its byte count; a partly
// filled node is finished and handed over like a full one), then every empty given-back buffer
// with 0 bytes.
void FlushRecordFillBuffers(RecordUnit* unit);
// Start-up state of a unit (no buffer current, all levels -1, no nodes).
void InitRecordFillState(RecordUnit* unit);
// At every open: the same resets; the unit's nodes are freed and spare nodes for its buffer
// length are made.
void ClearRecordOverflow(RecordUnit* unit);
// Frees the unit's nodes and pool (the table's reset).
void FreeRecordFillState(RecordUnit* unit);

// Bytes of all overflow nodes of all units (made or holding data).
int64_t GetRecordOverflowMemSize();
// The memory rule for one more node of `nodeBytes` with `inUse` bytes made: free memory and
// page file as the system reports them, the unit's lost device blocks, the stop key.
struct OverflowMemoryState
{
    int64_t inUse = 0;
    int64_t freePhysical = 0;
    int64_t freePageFile = 0;
    int32_t drops = 0;
    bool stopKeyHeld = false;
};
bool MayMakeOverflowNode(const OverflowMemoryState& state, int64_t nodeBytes);
// Ends the overflow keeper (the device layer's end). Main thread.
void StopRecordOverflowKeeper();
// Whether the unit's pool holds all the spare nodes the keeper keeps for it (tests that run
// devices faster than real time wait for it).
bool RecordOverflowSparesReady(RecordUnit* unit);
// Tests: spare nodes kept per unit (0: the default of a quarter second of the unit's input).
void SetRecordOverflowSpares(int32_t nodes);
} // namespace halmora
