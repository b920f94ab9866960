#include "edit/SampleMoves.h"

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

namespace halmora::edit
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
    const auto& app = seams::App();
    if (!app.escapePressed())
        return false;
    // Bounded, so that a key state that never clears cannot hang the main thread.
    for (int i = 0; i < 500 && app.escapePressed(); ++i)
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
        while (left > 0)
        {
            const int64_t n = std::min({left, (p.in->vp_Limit - p.in->vp_Current) / size,
                                        (p.out->vp_Limit - p.out->vp_Current) / size});
            if (n <= 0)
                return 0;
            // memmove: a move inside one block of one sample overlaps.
            std::memmove(p.out->vp_Current, p.in->vp_Current, static_cast<size_t>(n * size));
            p.in->vp_Current += n * size;
            p.out->vp_Current += n * size;
            left -= n;
            if (left > 0)
            {
                if (p.in->vp_Current >= p.in->vp_Limit && !NextPage(p.in))
                    return 0;
                if (p.out->vp_Current >= p.out->vp_Limit && !NextPage(p.out))
                    return 0;
            }
            progress.At(destinationPosition + count - left);
            if (cancellable && left > 0 && EditEscapeCancels())
                return 0;
            if (!EditNotCancelled())
                return 0;
        }
        return 1;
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
    int64_t left = count;
    while (left > 0)
    {
        const int64_t n = std::min({left, (p.in->vp_Current - p.in->vp_BlockStart) / size + 1,
                                    (p.out->vp_Current - p.out->vp_BlockStart) / size + 1});
        if (n <= 0)
            return 0;
        std::memmove(p.out->vp_Current - (n - 1) * size, p.in->vp_Current - (n - 1) * size,
                     static_cast<size_t>(n * size));
        p.in->vp_Current -= n * size;
        p.out->vp_Current -= n * size;
        left -= n;
        if (left > 0)
        {
            if (p.in->vp_Current < p.in->vp_BlockStart && !PrevPage(p.in))
                return 0;
            if (p.out->vp_Current < p.out->vp_BlockStart && !PrevPage(p.out))
                return 0;
        }
        else
        {
            // Leave both pointers on a value of their block for the release.
            p.in->vp_Current += size;
            p.out->vp_Current += size;
        }
        progress.At(destinationPosition + left);
        if (cancellable && left > 0 && EditEscapeCancels())
            return 0;
        if (!EditNotCancelled())
            return 0;
    }
    return 1;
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
    SampleMovesPointers p;
    if (!p.Open(first, firstPosition, VP_READ | VP_WRITE | VP_DERIVED, second, secondPosition,
                VP_READ | VP_WRITE | VP_DERIVED, secondPosition, count))
        return 0;
    SampleMovesProgress progress(secondPosition, secondPosition + count, 32968);
    const int64_t size = p.in->vp_Format;
    BYTE buffer[4096];
    int64_t left = count;
    while (left > 0)
    {
        const int64_t n = std::min({left, (p.in->vp_Limit - p.in->vp_Current) / size,
                                    (p.out->vp_Limit - p.out->vp_Current) / size,
                                    static_cast<int64_t>(sizeof buffer) / size});
        if (n <= 0)
            return 0;
        const auto bytes = static_cast<size_t>(n * size);
        std::memcpy(buffer, p.in->vp_Current, bytes);
        std::memmove(p.in->vp_Current, p.out->vp_Current, bytes);
        std::memcpy(p.out->vp_Current, buffer, bytes);
        p.in->vp_Current += n * size;
        p.out->vp_Current += n * size;
        left -= n;
        if (left > 0)
        {
            if (p.in->vp_Current >= p.in->vp_Limit && !NextPage(p.in))
                return 0;
            if (p.out->vp_Current >= p.out->vp_Limit && !NextPage(p.out))
                return 0;
        }
    }
    BuildSecondOverviewLevel(first, firstPosition, firstPosition + count - 1);
    return 1;
}
} // namespace halmora::edit
