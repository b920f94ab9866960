#include "model/store/SampleMoves.h"

#include "model/base/ExecListOps.h"
#include "model/base/WindowsQueries.h"
#include "model/records/SampleInfo.h"
#include "model/store/SampleCancel.h"
#include "model/store/SampleOverview.h"
#include "model/store/SampleRecords.h"
#include "model/store/SampleStoreSeams.h"
#include "model/store/VPointer.h"
#include "osal/seams/AppServices.h"
#include "platform/kernel/Threads.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <system_error>
#include <thread>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace halmora::model
{
namespace
{
struct SampleMovesText
{
    int32_t id;
    const char* text;
};
constexpr SampleMovesText kSampleMovesTexts[] = {
    {176, "Creating undo file"},
    {21303, "Cutting"},
    {21304, "Clearing..."},
    {21318, "Saving"},
    {21323, "Mixing"},
    {21374, "Pasting (moving data to the end)..."},
    {21377, "Extracting..."},
    {32968, "Undo last action"},
};

// The pair of pointers of one move; both are freed with the scope.
struct SampleMovesPointers
{
    VPointer* in = nullptr;
    VPointer* out = nullptr;
    SampleInfo* target = nullptr;
    int64_t first = 0;
    int64_t last = -1;
    // A pointer left one past its block's end is put back on its last value before release.
    static void Settle(VPointer* vp)
    {
        if (vp && vp->vp_Current >= vp->vp_Limit && vp->vp_Current > vp->vp_BlockStart)
            vp->vp_Current -= vp->vp_Format;
    }
    // Opens the reading and writing pointers at their positions; the written span is
    // [written, written + count). False when a pointer cannot be made.
    bool Open(SampleInfo* source, int64_t sourceAt, DWORD inMode, SampleInfo* destination, int64_t destinationAt,
              DWORD outMode, int64_t written, int64_t count)
    {
        in = CreateSamplePointer(source, sourceAt, inMode, __FILE__, __LINE__, 0);
        out = CreateSamplePointer(destination, destinationAt, outMode, __FILE__, __LINE__, 0);
        if (!in || !out)
            return false;
        target = destination;
        first = written;
        last = written + count - 1;
        return true;
    }
    ~SampleMovesPointers()
    {
        Settle(in);
        Settle(out);
        if (in)
            FreeVPointer(in, __FILE__, __LINE__);
        if (out)
            FreeVPointer(out, __FILE__, __LINE__);
        // The second overview level follows the first, which the derived pointer kept.
        if (target && last >= first)
            BuildSecondOverviewLevel(target, first, last);
    }
};

int64_t SampleMovesClamp(const SampleInfo* source, const SampleInfo* destination, int64_t sourcePosition,
                         int64_t destinationPosition, int64_t count)
{
    if (sourcePosition < 0 || destinationPosition < 0)
        return 0;
    count = std::min(count, source->si_Length - sourcePosition);
    count = std::min(count, destination->si_Length - destinationPosition);
    return std::max<int64_t>(count, 0);
}

// Progress over the destination span; closed with the scope.
struct SampleMovesProgress
{
    SampleMovesProgress(int64_t from, int64_t to, int32_t textId)
    {
        seams::App().beginStatusProgress(from, to, EditProgressText(textId));
    }
    ~SampleMovesProgress() { seams::App().closeStatusProgress(); }
    void At(int64_t value) { seams::App().setStatusProgress(value, false); }
};

// Same-format moves go through a destination block in runs of this many bytes: small enough
// that a run's values are still in the first-level cache when its overview is taken.
constexpr int64_t kSampleMovesRunBytes = 8192;
// From this size on a copy writes around the caches: the destination is not read again soon,
// and writes that first fetch the old contents would double the memory traffic.
constexpr int64_t kSampleMovesStreamBytes = int64_t{4} << 20;

bool SampleMovesOverlap(const BYTE* a, const BYTE* b, int64_t bytes)
{
    return a < b + bytes && b < a + bytes;
}

#if defined(__SSE2__)
void SampleMovesStream64(BYTE* to, const BYTE* from)
{
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 16));
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 32));
    const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 48));
    _mm_stream_si128(reinterpret_cast<__m128i*>(to), a);
    _mm_stream_si128(reinterpret_cast<__m128i*>(to + 16), b);
    _mm_stream_si128(reinterpret_cast<__m128i*>(to + 32), c);
    _mm_stream_si128(reinterpret_cast<__m128i*>(to + 48), d);
}
#endif

// memmove where the two spans overlap; otherwise a copy, with streaming stores when asked, in
// the direction the whole operation goes (the processor fetches ahead in that direction).
void SampleMovesCopyBytes(BYTE* to, const BYTE* from, int64_t bytes, bool stream, bool descending = false)
{
    if (bytes <= 0)
        return;
    if (SampleMovesOverlap(to, from, bytes))
    {
        std::memmove(to, from, static_cast<size_t>(bytes));
        return;
    }
#if defined(__SSE2__)
    if (stream && bytes >= 256)
    {
        const int64_t head = static_cast<int64_t>((16 - reinterpret_cast<uintptr_t>(to) % 16) % 16);
        const int64_t tail = head + (bytes - head) / 64 * 64;
        if (descending)
        {
            std::memcpy(to + tail, from + tail, static_cast<size_t>(bytes - tail));
            for (int64_t i = tail - 64; i >= head; i -= 64)
                SampleMovesStream64(to + i, from + i);
            std::memcpy(to, from, static_cast<size_t>(head));
        }
        else
        {
            std::memcpy(to, from, static_cast<size_t>(head));
            for (int64_t i = head; i < tail; i += 64)
                SampleMovesStream64(to + i, from + i);
            std::memcpy(to + tail, from + tail, static_cast<size_t>(bytes - tail));
        }
        return;
    }
#else
    (void)stream;
    (void)descending;
#endif
    std::memcpy(to, from, static_cast<size_t>(bytes));
}

// Streaming stores are ordered with the stores after them once the operation ends.
void SampleMovesStreamDone()
{
#if defined(__SSE2__)
    _mm_sfence();
#endif
}

// The values of the pointer's block from its start (or its end, going backwards), when the
// remaining `left` values cover all of it: then the block's overview is taken as it is written.
bool SampleMovesWholeBlockAhead(const VPointer* vp, int64_t left, bool backwards)
{
    const int64_t size = vp->vp_Format;
    const int64_t inBlock = (vp->vp_Limit - vp->vp_BlockStart) / size;
    const BYTE* edge = backwards ? vp->vp_Limit - size : vp->vp_BlockStart;
    return vp->vp_Current == edge && left >= inBlock;
}

int64_t SampleMovesOffset(const VPointer* vp, const BYTE* at) { return (at - vp->vp_BlockStart) / vp->vp_Format; }

// Copies n values to `to` in the block of `out` and gives them to the block's overview. The
// overview reads the source, which the copy has just brought into the cache; where the two
// spans overlap (a move inside one block) it reads it before the move overwrites it.
void SampleMovesCopyRun(BlockOverview& overview, const VPointer* out, BYTE* to, const BYTE* from, int64_t n,
                        bool stream, bool descending)
{
    const int64_t bytes = n * out->vp_Format;
    const bool before = overview.Active() && SampleMovesOverlap(to, from, bytes);
    if (before)
        overview.Add(SampleMovesOffset(out, to), from, n);
    SampleMovesCopyBytes(to, from, bytes, stream, descending);
    if (overview.Active() && !before)
        overview.Add(SampleMovesOffset(out, to), from, n);
}
} // namespace

const char* EditProgressText(int32_t textId)
{
    for (const auto& t : kSampleMovesTexts)
        if (t.id == textId)
            return t.text;
    return "";
}

bool EditNotCancelled() { return SampleContinueFlag(); }
void SetEditNotCancelled(bool goOn) { GetSampleCancelState().continueFlag = goOn ? 1 : 0; }

bool EditEscapeCancels()
{
    if (!IsEscapeDown())
        return false;
    // Bounded, so that a key state that never clears cannot hang the main thread.
    for (int i = 0; i < 500 && IsEscapeDown(); ++i)
        Sleep(2);
    SetEditNotCancelled(false);
    return true;
}

int32_t CopySampleData(SampleInfo* source, SampleInfo* destination, int64_t sourcePosition,
                       int64_t destinationPosition, int64_t count, int32_t progressTextId, int32_t cancellable)
{
    if (count < 1)
        return 1;
    if (!source || !destination)
        return 0;
    count = SampleMovesClamp(source, destination, sourcePosition, destinationPosition, count);
    if (count < 1)
        return 1;
    SampleMovesPointers p;
    if (!p.Open(source, sourcePosition, VP_READ, destination, destinationPosition, VP_WRITE | VP_DERIVED,
                destinationPosition, count))
        return 0;
    SampleMovesProgress progress(destinationPosition, destinationPosition + count, progressTextId);
    int64_t left = count;
    if (p.in->vp_Format == p.out->vp_Format)
    {
        const int64_t size = p.in->vp_Format;
        const bool stream = count * size >= kSampleMovesStreamBytes;
        BlockOverview overview;
        int32_t result = 1;
        while (left > 0)
        {
            if (!overview.Active() && SampleMovesWholeBlockAhead(p.out, left, false))
                overview.Begin(p.out);
            int64_t n = std::min({left, (p.in->vp_Limit - p.in->vp_Current) / size,
                                  (p.out->vp_Limit - p.out->vp_Current) / size});
            if (overview.Active())
                n = std::min(n, kSampleMovesRunBytes / size);
            if (n <= 0)
            {
                result = 0;
                break;
            }
            SampleMovesCopyRun(overview, p.out, p.out->vp_Current, p.in->vp_Current, n, stream, false);
            p.in->vp_Current += n * size;
            p.out->vp_Current += n * size;
            left -= n;
            if (overview.Active() && p.out->vp_Current >= p.out->vp_Limit)
                overview.Finish();
            bool crossed = false;
            if (left > 0)
            {
                if (p.in->vp_Current >= p.in->vp_Limit)
                {
                    crossed = true;
                    if (!NextPage(p.in))
                    {
                        result = 0;
                        break;
                    }
                }
                if (p.out->vp_Current >= p.out->vp_Limit)
                {
                    crossed = true;
                    if (!NextPage(p.out))
                    {
                        result = 0;
                        break;
                    }
                }
            }
            if (!crossed && left > 0)
                continue;
            progress.At(destinationPosition + count - left);
            if ((cancellable && left > 0 && EditEscapeCancels()) || !EditNotCancelled())
            {
                result = 0;
                break;
            }
        }
        SampleMovesStreamDone();
        return result;
    }
    for (int64_t i = 0; i < count; ++i)
    {
        WriteSampleScaled(p.out, ReadSampleAsFloat(p.in));
        if ((i & 0xFFFF) == 0xFFFF)
        {
            progress.At(destinationPosition + i);
            if (cancellable && EditEscapeCancels())
                return 0;
            if (!EditNotCancelled())
                return 0;
        }
    }
    return 1;
}

int32_t MoveSampleDataBackward(SampleInfo* source, SampleInfo* destination, int64_t sourcePosition,
                               int64_t destinationPosition, int64_t count, int32_t progressTextId,
                               int32_t cancellable)
{
    if (count < 1)
        return 1;
    if (!source || !destination || source->si_ValueSize != destination->si_ValueSize)
        return 0;
    count = SampleMovesClamp(source, destination, sourcePosition, destinationPosition, count);
    if (count < 1)
        return 1;
    SampleMovesPointers p;
    if (!p.Open(source, sourcePosition + count - 1, VP_READ, destination, destinationPosition + count - 1,
                VP_WRITE | VP_DERIVED, destinationPosition, count))
        return 0;
    SampleMovesProgress progress(destinationPosition, destinationPosition + count, progressTextId);
    const int64_t size = p.in->vp_Format;
    const bool stream = count * size >= kSampleMovesStreamBytes;
    BlockOverview overview;
    int32_t result = 1;
    int64_t left = count;
    while (left > 0)
    {
        if (!overview.Active() && SampleMovesWholeBlockAhead(p.out, left, true))
            overview.Begin(p.out);
        int64_t n = std::min({left, (p.in->vp_Current - p.in->vp_BlockStart) / size + 1,
                              (p.out->vp_Current - p.out->vp_BlockStart) / size + 1});
        if (overview.Active())
            n = std::min(n, kSampleMovesRunBytes / size);
        if (n <= 0)
        {
            result = 0;
            break;
        }
        BYTE* to = p.out->vp_Current - (n - 1) * size;
        const BYTE* from = p.in->vp_Current - (n - 1) * size;
        SampleMovesCopyRun(overview, p.out, to, from, n, stream, true);
        p.in->vp_Current -= n * size;
        p.out->vp_Current -= n * size;
        left -= n;
        if (overview.Active() && p.out->vp_Current < p.out->vp_BlockStart)
            overview.Finish();
        bool crossed = false;
        if (left > 0)
        {
            if (p.in->vp_Current < p.in->vp_BlockStart)
            {
                crossed = true;
                if (!PrevPage(p.in))
                {
                    result = 0;
                    break;
                }
            }
            if (p.out->vp_Current < p.out->vp_BlockStart)
            {
                crossed = true;
                if (!PrevPage(p.out))
                {
                    result = 0;
                    break;
                }
            }
        }
        else
        {
            // Leave both pointers on a value of their block for the release.
            p.in->vp_Current += size;
            p.out->vp_Current += size;
        }
        if (!crossed && left > 0)
            continue;
        progress.At(destinationPosition + left);
        if ((cancellable && left > 0 && EditEscapeCancels()) || !EditNotCancelled())
        {
            result = 0;
            break;
        }
    }
    SampleMovesStreamDone();
    return result;
}

void WriteSilence(SampleInfo* track, int64_t position, int64_t count, int32_t trackIndex, int32_t trackCount,
                  int32_t channelSelect)
{
    (void)trackIndex;
    (void)trackCount;
    if (!track || count < 1 || position < 0)
        return;
    count = std::min(count, track->si_Length - position);
    if (count < 1)
        return;
    if (channelSelect == 0)
        MarkSampleBlocksModified(track, position, position + count);
    SampleMovesPointers p;
    p.out = CreateSamplePointer(track, position, VP_WRITE | VP_DERIVED, __FILE__, __LINE__, 0);
    if (!p.out)
        return;
    p.target = track;
    p.first = 0;
    p.last = track->si_Length - 1;
    SampleMovesProgress progress(position, position + count, 21304);
    const int64_t size = p.out->vp_Format;
    if (channelSelect != 0 && track->si_Channels == 2)
    {
        // One value of each interleaved pair.
        int64_t frames = count / 2;
        if (channelSelect & 1)
            AdvanceVPointer(p.out);
        for (; frames > 0; --frames)
        {
            std::memset(p.out->vp_Current, 0, static_cast<size_t>(size));
            AdvanceVPointer(p.out);
            if (frames > 1)
                AdvanceVPointer(p.out);
        }
        return;
    }
    int64_t left = count;
    while (left > 0)
    {
        const int64_t n = std::min(left, (p.out->vp_Limit - p.out->vp_Current) / size);
        if (n <= 0)
            return;
        std::memset(p.out->vp_Current, 0, static_cast<size_t>(n * size));
        p.out->vp_Current += n * size;
        left -= n;
        if (left > 0 && !NextPage(p.out))
            return;
    }
}

int32_t MixSampleData(SampleInfo* source, SampleInfo* destination, int64_t sourcePosition,
                      int64_t destinationPosition, int64_t count, int32_t progressTextId, int32_t cancellable)
{
    if (count < 1)
        return 1;
    if (!source || !destination)
        return 0;
    count = SampleMovesClamp(source, destination, sourcePosition, destinationPosition, count);
    if (count < 1)
        return 1;
    SampleMovesPointers p;
    if (!p.Open(source, sourcePosition, VP_READ, destination, destinationPosition, VP_WRITE | VP_DERIVED,
                destinationPosition, count))
        return 0;
    SampleMovesProgress progress(destinationPosition, destinationPosition + count, progressTextId);
    for (int64_t i = 0; i < count; ++i)
    {
        const float sum = PeekSampleAsFloat(p.out) + ReadSampleAsFloat(p.in);
        WriteSampleScaled(p.out, sum);
        if ((i & 0xFFFF) == 0xFFFF)
        {
            progress.At(destinationPosition + i);
            if (cancellable && EditEscapeCancels())
                return 0;
            if (!EditNotCancelled())
                return 0;
        }
    }
    return 1;
}

namespace
{
// The exchange itself; releasing its pointers brings the first levels up to date and the
// second sample's second level after them.
int32_t SwapSampleRuns(SampleInfo* first, SampleInfo* second, int64_t firstPosition, int64_t secondPosition,
                       int64_t count)
{
    SampleMovesPointers p;
    if (!p.Open(first, firstPosition, VP_READ | VP_WRITE | VP_DERIVED, second, secondPosition,
                VP_READ | VP_WRITE | VP_DERIVED, secondPosition, count))
        return 0;
    SampleMovesProgress progress(secondPosition, secondPosition + count, 32968);
    const int64_t size = p.in->vp_Format;
    // Two spans of one sample go through a buffer, a piece at a time, and their blocks are
    // summarised at the block change: a later piece may change values of an earlier one.
    const bool oneSample = first == second;
    BlockOverview firstOverview;
    BlockOverview secondOverview;
    BYTE buffer[4096];
    int64_t left = count;
    while (left > 0)
    {
        // Whole blocks of two memory samples change hands by their memory (an undo of an edit
        // from the project's start, or of the whole project); their overviews are read after.
        if (!oneSample && !firstOverview.Active() && !secondOverview.Active())
            if (const int64_t moved = ExchangeBlockMemory(p.in, p.out, left); moved > 0)
            {
                for (VPointer* vp : {p.in, p.out})
                {
                    BlockOverview overview;
                    if (overview.Begin(vp))
                    {
                        overview.Add(0, vp->vp_BlockStart, moved);
                        overview.Finish();
                    }
                    vp->vp_Current += moved * size;
                }
                left -= moved;
                if (left > 0 && (!NextPage(p.in) || !NextPage(p.out)))
                    return 0;
                continue;
            }
        if (!oneSample && !firstOverview.Active() && SampleMovesWholeBlockAhead(p.in, left, false))
            firstOverview.Begin(p.in);
        if (!oneSample && !secondOverview.Active() && SampleMovesWholeBlockAhead(p.out, left, false))
            secondOverview.Begin(p.out);
        const int64_t piece = oneSample ? static_cast<int64_t>(sizeof buffer) : kSampleMovesRunBytes;
        const int64_t n = std::min({left, (p.in->vp_Limit - p.in->vp_Current) / size,
                                    (p.out->vp_Limit - p.out->vp_Current) / size, piece / size});
        if (n <= 0)
            return 0;
        const auto bytes = static_cast<size_t>(n * size);
        if (oneSample)
        {
            std::memcpy(buffer, p.in->vp_Current, bytes);
            std::memmove(p.in->vp_Current, p.out->vp_Current, bytes);
            std::memcpy(p.out->vp_Current, buffer, bytes);
        }
        else
        {
            ExchangeSampleBytes(p.in->vp_Current, p.out->vp_Current, n * size);
            if (firstOverview.Active())
                firstOverview.Add(SampleMovesOffset(p.in, p.in->vp_Current), p.in->vp_Current, n);
            if (secondOverview.Active())
                secondOverview.Add(SampleMovesOffset(p.out, p.out->vp_Current), p.out->vp_Current, n);
        }
        p.in->vp_Current += n * size;
        p.out->vp_Current += n * size;
        left -= n;
        if (firstOverview.Active() && p.in->vp_Current >= p.in->vp_Limit)
            firstOverview.Finish();
        if (secondOverview.Active() && p.out->vp_Current >= p.out->vp_Limit)
            secondOverview.Finish();
        if (left > 0)
        {
            if (p.in->vp_Current >= p.in->vp_Limit && !NextPage(p.in))
                return 0;
            if (p.out->vp_Current >= p.out->vp_Limit && !NextPage(p.out))
                return 0;
        }
    }
    return 1;
}
} // namespace

namespace
{
// From this many bytes on, an exchange of two memory samples is split over two threads.
constexpr int64_t kSplitExchangeBytes = int64_t{8} << 20;
int64_t g_splitExchangeBytes = kSplitExchangeBytes;
// The split exchange moves runs of this many bytes of each sample and then summarises them:
// both runs stay in the first- or second-level cache, and runs that do not start on a bucket
// pay their partial buckets less often than with the shorter runs of the other moves.
constexpr int64_t kSplitExchangeRunBytes = 16384;

// One stretch of an exchange that lies within one block of each sample.
struct SplitExchangePiece
{
    BlockEntry* x;
    BlockEntry* y;
    int64_t at;     // values of the exchange before the piece
    int64_t values;
    bool handedOver; // whole blocks that changed hands by their memory
};

// The pieces of an exchange of two memory samples; false when a block is missing or not in
// memory (the exchange then goes through pointers).
bool SplitExchangePieces(SampleInfo* first, SampleInfo* second, int64_t firstPosition, int64_t secondPosition,
                         int64_t count, std::vector<SplitExchangePiece>& pieces)
{
    BlockEntry* x = FindBlockEntry(first, firstPosition);
    BlockEntry* y = FindBlockEntry(second, secondPosition);
    int64_t a = firstPosition;
    int64_t b = secondPosition;
    for (int64_t at = 0; at < count;)
    {
        if (!x || !y || !(x->be_Flags & BE_RESIDENT) || !(y->be_Flags & BE_RESIDENT) || !x->be_Memory || !y->be_Memory)
            return false;
        const int64_t n = std::min({count - at, x->be_End - a, y->be_End - b});
        if (n <= 0)
            return false;
        const bool whole = a == x->be_Start && b == y->be_Start && n == x->be_End - x->be_Start
                           && n == y->be_End - y->be_Start && x->be_Size == y->be_Size;
        pieces.push_back({x, y, at, n, whole});
        at += n;
        a += n;
        b += n;
        if (a >= x->be_End)
            x = static_cast<BlockEntry*>(GetSucc(x));
        if (b >= y->be_End)
            y = static_cast<BlockEntry*>(GetSucc(y));
    }
    return true;
}

// The level-1 entries of every block the exchange touched: from what the threads gathered
// where one of them saw all of a block's values, else from the block's values as the block
// change makes them (blocks at the edges of the span, at the split, or not of whole buckets).
void SplitExchangeEntries(SampleInfo* sample, int64_t position, int64_t count, const RangeOverview (&gathered)[2])
{
    if (!sample->si_Linked)
        return;
    int32_t from = -1;
    int64_t runStart = 0;
    int64_t runEnd = 0;
    auto flush = [&] {
        if (from >= 0)
            gathered[from].Write(sample, runStart, runEnd);
        from = -1;
    };
    for (BlockEntry* block = FindBlockEntry(sample, position); block && block->be_Start < position + count;
         block = static_cast<BlockEntry*>(GetSucc(block)))
    {
        int32_t which = -1;
        for (int32_t t = 0; t < 2; ++t)
            if (gathered[t].Covers(block->be_Start, block->be_End))
                which = t;
        if (which < 0)
        {
            flush();
            BuildSubSampleForData(sample, block->be_Start, block->be_End - block->be_Start, block->be_Memory);
            continue;
        }
        if (which != from || runEnd != block->be_Start)
        {
            flush();
            from = which;
            runStart = block->be_Start;
        }
        runEnd = block->be_End;
    }
    flush();
}

// An exchange of two memory samples split over the calling thread and one worker: each
// exchanges its half of the span and gathers the overview of what it moved while the values
// are still in its caches; whole blocks on the same grid change hands by their memory and are
// only read. False (nothing changed) where this does not apply.
bool SwapSampleDataSplit(SampleInfo* first, SampleInfo* second, int64_t firstPosition, int64_t secondPosition,
                         int64_t count)
{
    const int64_t size = first->si_ValueSize;
    if (first == second || count * size < g_splitExchangeBytes || (size != 1 && size != 2 && size != 4)
        || ((first->si_ProcFlags | second->si_ProcFlags) & (SIP_PROTECT_LEFT | SIP_PROTECT_RIGHT)))
        return false;
    std::vector<SplitExchangePiece> pieces;
    if (!SplitExchangePieces(first, second, firstPosition, secondPosition, count, pieces))
        return false;
    std::vector<BlockEntry*> xs;
    std::vector<BlockEntry*> ys;
    for (const SplitExchangePiece& piece : pieces)
        if (piece.handedOver)
        {
            xs.push_back(piece.x);
            ys.push_back(piece.y);
        }
    const bool handed = !xs.empty()
                        && ExchangeBlockMemoryOfSamples(first, second, xs.data(), ys.data(),
                                                        static_cast<int64_t>(xs.size()));
    SampleMovesProgress progress(secondPosition, secondPosition + count, 32968);

    // Halves on a bucket of the first sample. A block that reaches over the split (or over an
    // end of the span) is summarised from its values after the join.
    const int64_t half = std::clamp<int64_t>((count / 2 + firstPosition) / 256 * 256 - firstPosition, 0, count);
    RangeOverview firstGathered[2];
    RangeOverview secondGathered[2];
    const int64_t bounds[3] = {0, half, count};
    for (int32_t t = 0; t < 2; ++t)
    {
        if (bounds[t] >= bounds[t + 1])
            continue;
        firstGathered[t].Begin(first, firstPosition + bounds[t], firstPosition + bounds[t + 1]);
        secondGathered[t].Begin(second, secondPosition + bounds[t], secondPosition + bounds[t + 1]);
    }
    // The worker touches only the values of the pieces and its own gatherers; the blocks stay
    // where they are until it is joined.
    auto work = [&](int32_t t) {
        for (const SplitExchangePiece& piece : pieces)
        {
            const int64_t begin = std::max(piece.at, bounds[t]);
            const int64_t end = std::min(piece.at + piece.values, bounds[t + 1]);
            const int64_t a0 = firstPosition + piece.at - piece.x->be_Start;
            const int64_t b0 = secondPosition + piece.at - piece.y->be_Start;
            const bool swap = !(handed && piece.handedOver);
            const int64_t run = swap ? kSplitExchangeRunBytes / size : end - begin;
            for (int64_t i = begin; i < end; i += run)
            {
                const int64_t n = std::min(run, end - i);
                const int64_t inPiece = i - piece.at;
                BYTE* a = piece.x->be_Memory + (a0 + inPiece) * size;
                BYTE* b = piece.y->be_Memory + (b0 + inPiece) * size;
                if (swap)
                    RangeOverview::Exchange(firstGathered[t], firstPosition + i, a, secondGathered[t],
                                            secondPosition + i, b, n, static_cast<int32_t>(size));
                else
                {
                    firstGathered[t].Add(firstPosition + i, a, n);
                    secondGathered[t].Add(secondPosition + i, b, n);
                }
            }
        }
        firstGathered[t].Finish();
        secondGathered[t].Finish();
    };
    std::thread worker;
    try
    {
        worker = std::thread(work, 1);
    }
    catch (const std::system_error&)
    {
        work(1);
    }
    work(0);
    if (worker.joinable())
        worker.join();

    SplitExchangeEntries(first, firstPosition, count, firstGathered);
    SplitExchangeEntries(second, secondPosition, count, secondGathered);
    // Level 2 over every block whose level-1 entries were written.
    for (SampleInfo* sample : {first, second})
    {
        const int64_t position = sample == first ? firstPosition : secondPosition;
        const BlockEntry* head = FindBlockEntry(sample, position);
        const BlockEntry* tail = FindBlockEntry(sample, position + count - 1);
        if (head && tail)
            BuildSecondOverviewLevel(sample, head->be_Start, tail->be_End - 1);
    }
    return true;
}
} // namespace

void SetSplitExchangeThresholdForTesting(int64_t bytes)
{
    g_splitExchangeBytes = bytes > 0 ? bytes : kSplitExchangeBytes;
}

int32_t SwapSampleData(SampleInfo* first, SampleInfo* second, int64_t firstPosition, int64_t secondPosition,
                       int64_t count)
{
    if (count < 1)
        return 1;
    if (!first || !second || first->si_ValueSize != second->si_ValueSize)
        return 0;
    count = SampleMovesClamp(first, second, firstPosition, secondPosition, count);
    if (count < 1)
        return 1;
    if (SwapSampleDataSplit(first, second, firstPosition, secondPosition, count))
        return 1;
    const int32_t swapped = SwapSampleRuns(first, second, firstPosition, secondPosition, count);
    // After the release, which wrote the first sample's first level for the blocks the
    // pointer still stood on.
    BuildSecondOverviewLevel(first, firstPosition, firstPosition + count - 1);
    return swapped;
}
int32_t CopyWholeSampleData(SampleInfo* source, SampleInfo* destination)
{
    if (!source || !destination || source->si_Length != destination->si_Length ||
        source->si_Channels != destination->si_Channels)
        return 0;
    return CopySampleData(source, destination, 0, 0, source->si_Length, 176, 0);
}
} // namespace halmora::model
