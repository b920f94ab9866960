#include "effects/StreamBuffer.h"

#include "effects/ThreadSlot.h"
#include "model/base/Memory.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <strings.h>

namespace streambuffer_detail
{
int32_t Held(const EffectStreamBuffer& b)
{
    return GetKept(b) + GetUnread(b);
}

uint8_t* KeptStart(const EffectStreamBuffer& b)
{
    return b.base + b.released;
}

// Gives the buffer's memory back and leaves it empty.
void FreeBytes(EffectStreamBuffer& b)
{
    FreeEffectMemory(b.base, b.capacity);
    b.base = b.write = b.read = b.dataEnd = nullptr;
    b.capacity = 0;
    b.released = 0;
    b.lentBlock = nullptr;
    b.lentLength = 0;
}

// Moves the held bytes to the base (no allocation); the free room in front goes behind them.
void Compact(EffectStreamBuffer& b)
{
    if (b.released == 0)
        return;
    const int32_t held = Held(b);
    std::memmove(b.base, KeptStart(b), static_cast<size_t>(held));
    b.read -= b.released;
    b.dataEnd -= b.released;
    b.write = b.dataEnd;
    if (b.lentBlock != nullptr)
        b.lentBlock -= b.released;
    b.released = 0;
}

// Makes room for needed bytes behind the held ones: in place when the capacity suffices, else
// in a larger buffer (the grow size doubles from half the first requirement).
bool Relayout(EffectStreamBuffer& b, int32_t needed)
{
    const int32_t kept = GetKept(b);
    const int32_t unread = GetUnread(b);
    const int32_t required = std::max({b.growSize, needed, kept + unread, b.capacity});
    if (b.capacity >= required && b.base != nullptr)
    {
        Compact(b);
        return true;
    }
    if (b.growSize <= 0)
        b.growSize = std::max(1, required / 2);
    while (b.growSize < required)
        b.growSize *= 2;
    auto* fresh = static_cast<uint8_t*>(AllocEffectMemory(b.growSize, false));
    if (fresh == nullptr)
    {
        FreeBytes(b);
        b.lastError = kStreamMemoryError;
        return false;
    }
    if (kept + unread > 0)
        std::memcpy(fresh, KeptStart(b), static_cast<size_t>(kept + unread));
    FreeEffectMemory(b.base, b.capacity);
    b.base = fresh;
    b.capacity = b.growSize;
    b.released = 0;
    b.read = b.base + kept;
    b.write = b.dataEnd = b.base + kept + unread;
    b.lentBlock = nullptr;
    b.lentLength = 0;
    return true;
}

bool IsOrderedKind(int32_t kind)
{
    return kind == kMarkerBeat || kind == kMarkerDataEnd || kind == kMarkerLoopEnd;
}

// Deletes the markers from the front whose position lies before limit (every one for -1).
void DropMarkersBefore(EffectStreamBuffer& b, int64_t limit)
{
    if (b.markers == nullptr)
        return;
    b.markers->BeginIteration(false);
    for (TAEMarker* m = b.markers->GetFirst(); m != nullptr && (limit < 0 || m->position < limit);
         m = b.markers->GetFirst())
        delete b.markers->RemoveCurrent(false);
    b.markers->EndIteration(false);
}

void CopyOut(const TAEMarker& m, int64_t from, uint32_t flags, TAEMarker* out, int32_t capacity, int32_t& count)
{
    if (out != nullptr && count < capacity)
    {
        out[count] = m;
        if (flags & 2)
            out[count].position -= from;
    }
    ++count;
}
} // namespace streambuffer_detail


EffectStreamBuffer::~EffectStreamBuffer()
{
    ResetStream(*this);
}

int32_t GetMarkerKind(uint32_t markerFlags, const char* name)
{
    if (markerFlags & 0x40000000u)
        return kMarkerNamed;
    if (name == nullptr || name[0] == '\0')
        return kMarkerOther;
    if (strcasecmp(name, "Data end") == 0)
        return kMarkerDataEnd;
    if (strcasecmp(name, "Loop end") == 0)
        return kMarkerLoopEnd;
    if (strcasecmp(name, "Beat") == 0)
        return kMarkerBeat;
    if (strcasecmp(name, "Quar") == 0)
        return kMarkerQuarter;
    if (strcasestr(name, "Bar") != nullptr)
        return kMarkerBar;
    return kMarkerOther;
}

const char* GetMarkerKindName(const TAEMarker& marker)
{
    switch (marker.kind)
    {
    case kMarkerBeat: return "Beat";
    case kMarkerDataEnd: return "Data end";
    case kMarkerLoopEnd: return "Loop end";
    case kMarkerBar: return "Bar";
    case kMarkerQuarter: return "Quar";
    case kMarkerNamed: return marker.name;
    default: return nullptr;
    }
}

bool InitStreamBuffer(EffectStreamBuffer& b, int32_t capacity)
{
    ResetStream(b);
    const int32_t grow = b.growSize;
    b.growSize = 0;
    b.released = 0;
    b.handedOut = 0;
    b.stateFlags = 0;
    b.counterSinceMark = -1;
    b.bufferFlags = kStreamInitialised;
    b.fraction = 0.0;
    b.tag = 0;
    b.lastError = 0;
    if (capacity <= 0)
        return true;
    const int32_t size = std::max(capacity, grow);
    b.base = static_cast<uint8_t*>(AllocEffectMemory(size, false));
    if (b.base == nullptr)
    {
        b.lastError = kStreamMemoryError;
        return false;
    }
    b.capacity = size;
    b.write = b.read = b.dataEnd = b.base;
    return true;
}

int32_t GetUnread(const EffectStreamBuffer& b)
{
    return b.base == nullptr ? 0 : std::max<int32_t>(0, static_cast<int32_t>(b.dataEnd - b.read));
}

int32_t GetKept(const EffectStreamBuffer& b)
{
    return b.base == nullptr ? 0 : std::max<int32_t>(0, static_cast<int32_t>(b.read - streambuffer_detail::KeptStart(b)));
}

uint8_t* GetWriteRegion(EffectStreamBuffer& b, int32_t length, int32_t minimum, IAudioHost*)
{
    if (length <= 0)
        return nullptr;
    const int32_t held = streambuffer_detail::Held(b);
    if (b.base != nullptr && held == 0 && b.capacity >= length)
    {
        b.write = b.read = b.dataEnd = b.base;
        b.released = 0;
        b.handedOut = 0;
        b.lentBlock = nullptr;
        b.lentLength = 0;
        return b.write;
    }
    if (b.base != nullptr && b.base + b.capacity - b.dataEnd >= length)
        return b.write;
    if (b.base != nullptr && b.capacity - held >= length)
    {
        streambuffer_detail::Compact(b);
        return b.write;
    }
    if (!streambuffer_detail::Relayout(b, std::max(length, minimum) + held))
        return nullptr;
    return b.write;
}

int32_t CommitWrite(EffectStreamBuffer& b, const uint8_t* pointer, int32_t length)
{
    if (b.base == nullptr || pointer != b.write || length <= 0)
        return 0;
    const int32_t room = static_cast<int32_t>(b.base + b.capacity - b.write);
    const int32_t n = std::min(length, room);
    b.write += n;
    b.dataEnd = b.write;
    b.written += n;
    if (b.stateFlags & kStreamCounting)
        b.counterSinceMark += n;
    return n;
}

int32_t WriteStream(EffectStreamBuffer& b, const void* source, int32_t length, int64_t tag, IAudioHost* host)
{
    if (source == nullptr || length <= 0)
        return -3;
    uint8_t* region = GetWriteRegion(b, length, 0, host);
    if (region == nullptr)
        return -2;
    std::memcpy(region, source, static_cast<size_t>(length));
    b.tag = tag;
    return CommitWrite(b, region, length) == length ? 0 : -2;
}

const uint8_t* ReadStream(EffectStreamBuffer& b, int32_t length, IAudioHost*)
{
    // A block lent before that no longer lies inside the buffer means its bookkeeping broke.
    if (b.lentBlock != nullptr && (b.lentBlock < b.base || b.lentBlock + b.lentLength > b.base + b.capacity))
        b.lastError = kStreamMemoryError;
    if (length <= 0 || GetUnread(b) < length)
    {
        b.bufferFlags |= kStreamShortRead;
        return nullptr;
    }
    b.bufferFlags &= ~kStreamShortRead;
    const uint8_t* block = b.read;
    b.read += length;
    b.handedOut += length;
    b.lentBlock = const_cast<uint8_t*>(block);
    b.lentLength = length;
    return block;
}

int32_t ReleaseStream(EffectStreamBuffer& b, int32_t length, double speed, int32_t granularity)
{
    const int32_t kept = GetKept(b);
    const int32_t unread = GetUnread(b);
    b.outputPosition = b.written - unread - kept;
    const bool scaled = std::fabs(speed - 1.0) >= 1e-6;
    if (scaled && granularity > 0)
    {
        const double t = static_cast<double>(length) * speed + b.fraction;
        length = granularity * static_cast<int32_t>(std::trunc(t / granularity));
        b.fraction = t - length;
    }
    int32_t n = length < 0 ? kept : std::min(length, kept + unread);
    // A speed-scaled release keeps whole granules: an excess over the kept bytes of at most one
    // granule is left for the next release.
    if (n > kept && scaled && granularity > 0 && n - kept <= granularity && granularity < n)
        n -= granularity;
    n = std::max(n, 0);
    b.released += n;
    if (b.read < streambuffer_detail::KeptStart(b))
        b.read = streambuffer_detail::KeptStart(b);
    b.lentBlock = nullptr;
    b.lentLength = 0;
    b.nextOutputPosition = b.written - GetUnread(b) - GetKept(b);
    streambuffer_detail::DropMarkersBefore(b, b.outputPosition);
    if (n > 0 && n == kept + unread)
    {
        b.written = 0;
        b.handedOut = 0;
        b.outputPosition = b.nextOutputPosition = 0;
        b.write = b.read = b.dataEnd = b.base;
        b.released = 0;
        streambuffer_detail::DropMarkersBefore(b, -1);
    }
    return n;
}

int32_t AddMarkers(EffectStreamBuffer& b, const uint8_t* pointer, const TAEMarker* markers, int32_t count)
{
    if (pointer == nullptr || pointer != b.write || markers == nullptr || count <= 0)
        return 0;
    if (b.markers == nullptr)
        b.markers = new CMRList<TAEMarker>(false, true, false);
    int32_t lastKind = 0;
    int64_t lastPosition = -1;
    int64_t lastBar = -1;
    int64_t lastQuarter = -1;
    bool closed = false;
    int32_t beforeKind = 0;
    b.markers->BeginIteration(false);
    const TAEMarker* previous = nullptr;
    for (TAEMarker* m = b.markers->GetFirst(); m != nullptr; previous = m, m = b.markers->GetNext())
    {
        if (streambuffer_detail::IsOrderedKind(m->kind))
        {
            lastKind = m->kind;
            lastPosition = m->position;
            beforeKind = previous != nullptr ? previous->kind : 0;
        }
        else if (m->kind == kMarkerBar)
            lastBar = m->position;
        else if (m->kind == kMarkerQuarter)
            lastQuarter = m->position;
    }
    b.markers->EndIteration(false);
    closed = lastKind == kMarkerDataEnd || beforeKind == kMarkerDataEnd;
    int32_t added = 0;
    for (int32_t i = 0; i < count && !closed; ++i)
    {
        TAEMarker m = markers[i];
        m.position += b.written;
        bool take = false;
        if (streambuffer_detail::IsOrderedKind(m.kind))
        {
            if (m.kind == kMarkerDataEnd && b.pendingMarker != nullptr)
                take = false;
            else if (m.position > lastPosition)
                take = true;
            else if (m.position == lastPosition)
                take = m.kind == kMarkerBeat ? lastKind != kMarkerBeat : (lastKind == kMarkerBeat && added >= 2);
        }
        else if (m.kind == kMarkerBar)
            take = m.position > lastBar;
        else if (m.kind == kMarkerQuarter)
            take = m.position > lastQuarter;
        else
            take = m.kind == kMarkerNamed;
        if (!take)
            continue;
        m.name[sizeof m.name - 1] = '\0';
        b.markers->AddTail(new TAEMarker(m));
        ++added;
        if (streambuffer_detail::IsOrderedKind(m.kind))
        {
            lastKind = m.kind;
            lastPosition = m.position;
            closed = m.kind == kMarkerDataEnd;
        }
        else if (m.kind == kMarkerBar)
            lastBar = m.position;
        else if (m.kind == kMarkerQuarter)
            lastQuarter = m.position;
    }
    return added;
}

int32_t GetMarkers(EffectStreamBuffer& b, int64_t from, int64_t to, TAEMarker* out, int32_t capacity, uint32_t flags)
{
    int32_t count = 0;
    bool pendingDue = b.pendingMarker != nullptr;
    if (pendingDue && b.pendingMarker->position < from && !(flags & 1))
    {
        // Delivered first, at the start of the range.
        if (out != nullptr && capacity > 0)
        {
            out[0] = *b.pendingMarker;
            out[0].position = 0;
        }
        ++count;
        pendingDue = false;
    }
    if (b.markers == nullptr)
        return count;
    b.markers->BeginIteration(false);
    for (TAEMarker* m = b.markers->GetFirst(); m != nullptr; m = b.markers->GetNext())
    {
        if (pendingDue && m->position >= b.pendingMarker->position && b.pendingMarker->position >= from)
        {
            streambuffer_detail::CopyOut(*b.pendingMarker, from, flags, out, capacity, count);
            pendingDue = false;
        }
        if (m->position >= from && (to < 0 || m->position <= to))
            streambuffer_detail::CopyOut(*m, from, flags, out, capacity, count);
    }
    b.markers->EndIteration(false);
    return count;
}

int32_t GetBlockMarkers(EffectStreamBuffer& b, const uint8_t* pointer, TAEMarker* out, int32_t capacity)
{
    if (pointer == nullptr || pointer != b.lentBlock || b.lentLength == 0)
        return 0;
    // The lent block begins where the unread bytes behind it begin, less its own length.
    const int64_t blockStart = std::max<int64_t>(0, b.written - GetUnread(b) - b.lentLength);
    return GetMarkers(b, blockStart, blockStart + b.lentLength - 1, out, capacity, 2 | 1);
}

void SetPendingMarker(EffectStreamBuffer& b, const TAEMarker* marker)
{
    delete b.pendingMarker;
    b.pendingMarker = marker != nullptr ? new TAEMarker(*marker) : nullptr;
}

void MarkOutputPosition(EffectStreamBuffer& b)
{
    b.stateFlags |= kStreamCounting;
    b.counterSinceMark = 0;
    b.outputPosition = b.written - GetUnread(b) - GetKept(b);
}

void ClearMark(EffectStreamBuffer& b)
{
    b.stateFlags &= ~kStreamCounting;
    b.bufferFlags &= ~static_cast<uint32_t>(kStreamRewound);
    b.counterSinceMark = -1;
}

int32_t RewindRead(EffectStreamBuffer& b)
{
    const int32_t kept = GetKept(b);
    b.read = std::max(b.base, streambuffer_detail::KeptStart(b));
    b.lentBlock = nullptr;
    b.lentLength = 0;
    b.bufferFlags |= kStreamRewound;
    b.bufferFlags &= ~kStreamShortRead;
    return kept;
}

void FreeMarkers(EffectStreamBuffer& b)
{
    if (b.markers == nullptr)
        return;
    streambuffer_detail::DropMarkersBefore(b, -1);
    delete b.markers;
    b.markers = nullptr;
}

void ResetStream(EffectStreamBuffer& b)
{
    streambuffer_detail::FreeBytes(b);
    delete b.pendingMarker;
    b.pendingMarker = nullptr;
    FreeMarkers(b);
    b.written = 0;
    b.handedOut = 0;
    b.outputPosition = b.nextOutputPosition = 0;
    b.stateFlags &= ~8u;
}

void RestartStream(EffectStreamBuffer& b)
{
    b.write = b.read = b.dataEnd = b.base;
    b.released = 0;
    b.lentBlock = nullptr;
    b.lentLength = 0;
    b.written = b.handedOut = 0;
    b.outputPosition = b.nextOutputPosition = 0;
    b.fraction = 0.0;
    b.bufferFlags &= ~static_cast<uint32_t>(kStreamShortRead | kStreamRewound);
    streambuffer_detail::DropMarkersBefore(b, -1);
}

void* AllocEffectMemory(int32_t size, bool zero)
{
    if (size <= 0)
        return nullptr;
    void* p = MyGlobalAllocMemPtr(size, kEffectMemoryType);
    if (p != nullptr && zero)
        std::memset(p, 0, static_cast<size_t>(size));
    return p;
}

void FreeEffectMemory(void* pointer, int32_t size)
{
    if (pointer != nullptr)
        MyGlobalFreeMemPtr(pointer, size, kEffectMemoryType);
}

namespace streambuffer_detail
{
constexpr int32_t kScratchRows = 32;
ScratchBuffer scratchPool[kScratchRows][kScratchRows] = {};
} // namespace streambuffer_detail

bool GetScratchBuffers(ScratchBuffer* out, int32_t size, int32_t threadSlot, int32_t row, int32_t count, bool zero)
{
    if (threadSlot < 0)
        threadSlot = halmora::effects::CurrentThreadSlot();
    const int32_t r = row + threadSlot;
    if (out == nullptr || threadSlot >= streambuffer_detail::kScratchRows || row < 0 || r >= streambuffer_detail::kScratchRows || count < 1 ||
        count > streambuffer_detail::kScratchRows - 1 || size < 0)
        return false;
    for (int32_t i = 0; i < count; ++i)
    {
        ScratchBuffer& e = streambuffer_detail::scratchPool[r][i];
        if (e.size < size)
        {
            FreeEffectMemory(e.pointer, e.size);
            e.pointer = AllocEffectMemory(size, false);
            e.size = e.pointer != nullptr ? size : 0;
            if (e.pointer == nullptr)
                return false;
        }
        if (zero && e.pointer != nullptr)
            std::memset(e.pointer, 0, static_cast<size_t>(e.size));
        out[i] = e;
    }
    return true;
}

int64_t FreeScratchBuffers()
{
    int64_t bytes = 0;
    for (auto& row : streambuffer_detail::scratchPool)
        for (ScratchBuffer& e : row)
        {
            FreeEffectMemory(e.pointer, e.size);
            bytes += e.size;
            e = ScratchBuffer{nullptr, 0};
        }
    return bytes;
}
