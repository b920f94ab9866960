// Stream buffers of effects that work in blocks of their own size (FFT windows, look-ahead,
// overlapping blocks): one per channel. Input is written as it arrives, handed out in the
// block size the effect needs and released when the effect no longer needs it. Markers of
// input positions (beats, bars, data end ...) travel through the same buffer so they leave the
// effect with the audio they belong to.
//
// The held bytes are, in stream order, kept bytes (handed out, not yet released) followed by
// unread bytes. This buffer keeps them contiguous: free room in front of the kept bytes is
// reclaimed by moving the held bytes down when a write needs it (no allocation), and the
// buffer grows only when the held bytes and the new block exceed its capacity.
//
// Threads: a stream buffer is used by the one thread that runs the effect's processing at a
// time; the marker list has its own lock.
#pragma once

#include "effects/MRList.h"

#include <cstddef>
#include <cstdint>

class IAudioHost;

enum : int32_t
{
    kMarkerBeat = 1,
    kMarkerDataEnd = 2,
    kMarkerLoopEnd = 4,
    kMarkerBar = 8,
    kMarkerQuarter = 16,
    kMarkerNamed = 32,
    kMarkerOther = 0x8000,
};

// A marker of the stream: plain data, copied byte for byte.
struct TAEMarker
{
    int32_t kind = 0;
    int64_t position = 0;       // byte position in the buffer's stream
    int64_t sourcePosition = 0; // sample position before conversion
    int64_t value = 0;
    char name[128] = {};
};
static_assert(sizeof(TAEMarker) == 160 && offsetof(TAEMarker, position) == 8 && offsetof(TAEMarker, name) == 32);

// The kind of a project marker: 32 with the named-marker flag (0x40000000), else by its name.
int32_t GetMarkerKind(uint32_t markerFlags, const char* name);
// "Beat", "Data end", "Loop end", "Bar", "Quar", the stored name of a named marker, else null.
const char* GetMarkerKindName(const TAEMarker& marker);

enum : uint32_t
{
    kStreamCounting = 4, // state flag: counting bytes since MarkOutputPosition
    kStreamInitialised = 1,
    kStreamRewound = 4,
    kStreamShortRead = 8,
};

enum : int32_t
{
    kStreamMemoryError = 254,
};

struct EffectStreamBuffer
{
    uint8_t* base = nullptr;
    int32_t capacity = 0;
    int32_t growSize = 0;
    int32_t released = 0; // free bytes in front of the kept bytes
    uint8_t* write = nullptr;
    uint8_t* read = nullptr;
    uint8_t* dataEnd = nullptr;
    uint8_t* lentBlock = nullptr;
    int32_t lentLength = 0;
    int64_t written = 0;
    int64_t handedOut = 0;
    TAEMarker* pendingMarker = nullptr;
    CMRList<TAEMarker>* markers = nullptr;
    int64_t outputPosition = 0;
    int64_t nextOutputPosition = 0;
    uint32_t stateFlags = 0;
    int64_t counterSinceMark = -1;
    uint32_t bufferFlags = 0;
    double fraction = 0.0;
    int64_t tag = 0;
    int32_t lastError = 0; // kStreamMemoryError after an allocation failure

    EffectStreamBuffer() = default;
    EffectStreamBuffer(const EffectStreamBuffer&) = delete;
    EffectStreamBuffer& operator=(const EffectStreamBuffer&) = delete;
    ~EffectStreamBuffer();
};

// Clears every field and, for a positive capacity, allocates max(capacity, grow size) bytes.
bool InitStreamBuffer(EffectStreamBuffer& buffer, int32_t capacity);
int32_t GetUnread(const EffectStreamBuffer& buffer);
int32_t GetKept(const EffectStreamBuffer& buffer);
// A contiguous region of length bytes at the write position; null on failure.
uint8_t* GetWriteRegion(EffectStreamBuffer& buffer, int32_t length, int32_t minimum, IAudioHost* host);
// Commits up to length bytes written at pointer (which must be the write position).
int32_t CommitWrite(EffectStreamBuffer& buffer, const uint8_t* pointer, int32_t length);
// 0; -3 for a null source or length <= 0; -2 when not everything could be written.
int32_t WriteStream(EffectStreamBuffer& buffer, const void* source, int32_t length, int64_t tag, IAudioHost* host);
// length unread bytes, which become kept; null (and buffer flag 8) when fewer are unread.
const uint8_t* ReadStream(EffectStreamBuffer& buffer, int32_t length, IAudioHost* host);
// Releases the oldest held bytes, scaled by speed in whole granules; answers the bytes released.
int32_t ReleaseStream(EffectStreamBuffer& buffer, int32_t length, double speed, int32_t granularity);
// Markers of the block just written at pointer (positions relative to the block).
int32_t AddMarkers(EffectStreamBuffer& buffer, const uint8_t* pointer, const TAEMarker* markers, int32_t count);
// flags: 1 no pending marker before from, 2 positions relative to from. to < 0: no upper end.
int32_t GetMarkers(EffectStreamBuffer& buffer, int64_t from, int64_t to, TAEMarker* out, int32_t capacity,
                   uint32_t flags);
int32_t GetBlockMarkers(EffectStreamBuffer& buffer, const uint8_t* pointer, TAEMarker* out, int32_t capacity);
// Holds a marker back (for instance a data end that arrives before its audio).
void SetPendingMarker(EffectStreamBuffer& buffer, const TAEMarker* marker);
void MarkOutputPosition(EffectStreamBuffer& buffer);
void ClearMark(EffectStreamBuffer& buffer);
int32_t RewindRead(EffectStreamBuffer& buffer);
void ResetStream(EffectStreamBuffer& buffer);
// Starts the stream over on the processing thread: held bytes, counts and markers are dropped,
// the memory stays.
void RestartStream(EffectStreamBuffer& buffer);
void FreeMarkers(EffectStreamBuffer& buffer);

// Effect memory: the program allocator with the effects' memory type. Size 0 gives null.
constexpr int32_t kEffectMemoryType = 27;
void* AllocEffectMemory(int32_t size, bool zero);
void FreeEffectMemory(void* pointer, int32_t size);

// A pool of 32 rows x 32 entries of scratch memory. Row row + thread slot (slot -1: the calling
// thread's) is used; its entries 0..count-1 are grown to at least size bytes. False for thread
// slots of 32 or more and counts outside 1..31.
struct ScratchBuffer
{
    void* pointer;
    int32_t size;
};
bool GetScratchBuffers(ScratchBuffer* out, int32_t size, int32_t threadSlot, int32_t row, int32_t count, bool zero);
// At program exit: frees every entry; answers the bytes released.
int64_t FreeScratchBuffers();
