// Moves of sample data from one place of a sample file to another (destructive edits of wave
// projects), in 4 MiB steps with a progress.
#include "devices/DeviceServices.h"
#include "model/base/WindowsQueries.h"
#include "devices/DirectDiscAccess.h"

#include "model/store/FileLayer.h"
#include "model/base/Memory.h"
#include "model/store/PagedMemory.h"
#include "model/store/SampleCancel.h"
#include "model/records/SampleInfo.h"
#include "model/store/SampleOverview.h"
#include "model/store/SampleRecords.h"
#include "model/store/SampleStoreSeams.h"
#include "model/records/SiExtension.h"
#include "platform/files/Mmio.h"
#include "osal/seams/AppServices.h"

#include <algorithm>
#include <cstring>

namespace halmora
{
namespace
{
constexpr int64_t kMoveStepBytes = 0x400000;
constexpr int32_t kMoveDirectBuffer = 0x410000;
constexpr int32_t kMoveMemType = 13;

int64_t MoveFrameBytes(const SampleInfo* si)
{
    return static_cast<int64_t>(std::max<LONG>(si->si_Channels, 1)) * std::max<LONG>(si->si_FileValueSize, 1);
}

bool MovePreconditions(SampleInfo* src, SampleInfo* dst)
{
    return src && dst && src->si_Extension && dst->si_Extension && !(src->si_Flags & SI_MEM_RAM) &&
           !(dst->si_Flags & SI_MEM_RAM) && MoveFrameBytes(src) == MoveFrameBytes(dst);
}

// A sample whose data lies in its one multimedia file at the data offset: the direct reader and
// writer reach it by file position. Others (split, decoded, plain-handle files) take the file layer.
bool MoveIsSimpleFile(const SampleInfo* si)
{
    const SiExtension* ext = si->si_Extension;
    return ext && ext->ext_Handle && ext->ext_PartCount <= 1 && !(si->si_Flags & (SI_DECODED | SI_PLAIN_HANDLE)) &&
           ext->ext_DataOffset > 0;
}

int64_t MoveRead(SampleInfo* si, CDirectDiscAccess* direct, void* buffer, int64_t position, int64_t bytes)
{
    if (direct && MoveIsSimpleFile(si))
        return direct->Read(buffer, bytes, si->si_Extension->ext_DataOffset + position, si->si_Extension->ext_FileName);
    return ReadSampleFileData(si, buffer, position, bytes, 1, direct);
}

int64_t MoveWrite(SampleInfo* si, CDirectDiscAccess* direct, const void* buffer, int64_t position, int64_t bytes)
{
    if (direct && MoveIsSimpleFile(si))
        return direct->WriteFile(buffer, bytes, si->si_Extension->ext_DataOffset + position,
                                 si->si_Extension->ext_FileName)
                   ? bytes
                   : 0;
    return WritePositionBlock(si, buffer, position, bytes, 1, 0, direct, 0);
}

// The user's abort: Escape held while this program has the foreground.
bool MoveContinues(int32_t checkAbort)
{
    if (checkAbort)
    {
        if (halmora::seams::App().isForegroundProcess() && IsEscapeDown())
            GetSampleCancelState().continueFlag.store(0);
    }
    return SampleContinueFlag();
}

// What every move does before it starts: pages out, buffered file data out, cached reads dropped.
void MoveFlushFiles(SampleInfo* src, SampleInfo* dst)
{
    WriteAllPagesForSI(src->si_Projekt, src, 0);
    if (dst != src)
        WriteAllPagesForSI(dst->si_Projekt, dst, 0);
    for (SampleInfo* si : {src, dst})
        if (si->si_Extension->ext_Handle)
            mmioFlush(si->si_Extension->ext_Handle, 0);
    dst->si_Extension->ext_SavedTimeValid = 0;
}

// What every move does at its end: the moved range is what the file holds, and the pages of the
// destination are read again from it.
void MoveFinish(SampleInfo* dst, int64_t dstFrame, int64_t frames)
{
    const int64_t channels = std::max<LONG>(dst->si_Channels, 1);
    ClearBlocksModified(dst, dstFrame * channels, (dstFrame + frames) * channels);
    ReReadAllPagesForSI(dst, dst->si_Length);
}

void MoveOverview(SampleInfo* dst, int64_t dstFrame, int64_t frames, const void* data)
{
    if (dst->si_Linked)
        BuildSubSampleForData(dst, dstFrame * std::max<LONG>(dst->si_Channels, 1),
                              frames * std::max<LONG>(dst->si_Channels, 1), data);
}

// Into one channel of an interleaved two-channel file: the other channel's values of the
// destination's current data are carried into the data to be written.
// The set-up both moves share: the preconditions, the files brought up to date, the transfer
// buffer (null: do not move).
uint8_t* MoveBegin(SampleInfo* src, SampleInfo* dst, int64_t srcFrame, int64_t dstFrame, int64_t frames)
{
    if (!MovePreconditions(src, dst) || frames < 0 || srcFrame < 0 || dstFrame < 0)
        return nullptr;
    MoveFlushFiles(src, dst);
    return static_cast<uint8_t*>(MyGlobalAllocMemPtr(static_cast<int32_t>(kMoveStepBytes), kMoveMemType));
}

// A short read leaves the rest of the step silent.
void MoveClearShort(uint8_t* buffer, int64_t got, int64_t wanted)
{
    got = std::max<int64_t>(got, 0);
    if (got < wanted)
        std::memset(buffer + got, 0, static_cast<size_t>(wanted - got));
}

void MoveKeepOtherChannel(const SampleInfo* dst, uint8_t* data, const uint8_t* current, int64_t bytes)
{
    const DWORD pair = dst->si_State & (SIS_LEFT_OF_PAIR | SIS_RIGHT_OF_PAIR);
    if (!pair)
        return;
    const int64_t width = std::clamp<LONG>(dst->si_FileValueSize, 1, 4);
    // State bit 0x1000 makes this sample the second channel of its file: the first values are
    // the other channel's and stay; else the second values do.
    const int64_t keep = (pair & 0x1000) ? 0 : width;
    for (int64_t at = keep; at + width <= bytes; at += 2 * width)
        std::memcpy(data + at, current + at, static_cast<size_t>(width));
}
} // namespace

int32_t CopySampleBlockForward(SampleInfo* src, SampleInfo* dst, int64_t srcFrame, int64_t dstFrame, int64_t frames,
                               const char* progressText, int32_t checkAbort)
{
    uint8_t* buffer = MoveBegin(src, dst, srcFrame, dstFrame, frames);
    if (!buffer)
        return 0;
    const int64_t frameBytes = MoveFrameBytes(src);
    const int64_t total = frames * frameBytes;
    halmora::seams::App().workProgressBegin(progressText ? progressText : "", total / 1024);
    {
        CDirectDiscAccess direct(kMoveDirectBuffer);
        const int64_t step = kMoveStepBytes / frameBytes * frameBytes;
        int64_t done = 0;
        while (done < total && SampleContinueFlag())
        {
            const int64_t n = std::min(step, total - done);
            MoveClearShort(buffer, MoveRead(src, &direct, buffer, srcFrame * frameBytes + done, n), n);
            if (!MoveContinues(checkAbort))
                break;
            MoveWrite(dst, &direct, buffer, dstFrame * frameBytes + done, n);
            MoveOverview(dst, dstFrame + done / frameBytes, n / frameBytes, buffer);
            done += n;
            if (!MoveContinues(checkAbort))
                break;
            halmora::seams::App().workProgressStep(done / 1024);
        }
    }
    halmora::seams::App().workProgressEnd();
    MyGlobalFreeMemPtr(buffer, static_cast<int32_t>(kMoveStepBytes), kMoveMemType);
    MoveFinish(dst, dstFrame, frames);
    return 1;
}

int32_t CopySampleBlockBackward(SampleInfo* src, SampleInfo* dst, int64_t srcFrame, int64_t dstFrame, int64_t frames,
                                const char* progressText, int32_t checkAbort)
{
    uint8_t* buffer = MoveBegin(src, dst, srcFrame, dstFrame, frames);
    if (!buffer)
        return 0;
    const bool pair = (dst->si_State & (SIS_LEFT_OF_PAIR | SIS_RIGHT_OF_PAIR)) != 0;
    uint8_t* current = nullptr;
    if (pair && !(current = static_cast<uint8_t*>(MyGlobalAllocMemPtr(static_cast<int32_t>(kMoveStepBytes), kMoveMemType))))
    {
        MyGlobalFreeMemPtr(buffer, static_cast<int32_t>(kMoveStepBytes), kMoveMemType);
        return 0;
    }
    const int64_t frameBytes = MoveFrameBytes(src);
    const int64_t total = frames * frameBytes;
    const int64_t step = kMoveStepBytes / frameBytes * frameBytes;
    halmora::seams::App().workProgressBegin(progressText ? progressText : "", total / 1024);
    int64_t remaining = total;
    while (remaining > 0 && SampleContinueFlag())
    {
        const int64_t n = std::min(step, remaining);
        const int64_t at = remaining - n;
        MoveClearShort(buffer, MoveRead(src, nullptr, buffer, srcFrame * frameBytes + at, n), n);
        if (current)
        {
            MoveClearShort(current, MoveRead(dst, nullptr, current, dstFrame * frameBytes + at, n), n);
            MoveKeepOtherChannel(dst, buffer, current, n);
        }
        if (!MoveContinues(checkAbort))
            break;
        MoveWrite(dst, nullptr, buffer, dstFrame * frameBytes + at, n);
        MoveOverview(dst, dstFrame + at / frameBytes, n / frameBytes, buffer);
        remaining = at;
        if (!MoveContinues(checkAbort))
            break;
        halmora::seams::App().workProgressStep((total - remaining) / 1024);
    }
    halmora::seams::App().workProgressEnd();
    if (current)
        MyGlobalFreeMemPtr(current, static_cast<int32_t>(kMoveStepBytes), kMoveMemType);
    MyGlobalFreeMemPtr(buffer, static_cast<int32_t>(kMoveStepBytes), kMoveMemType);
    MoveFinish(dst, dstFrame, frames);
    return 1;
}
} // namespace halmora
