#include "model/base/EngineLocks.h"
#include "model/records/SampleInfo.h"
#include "model/records/SiExtension.h"
#include "model/store/FileLayer.h"
#include "model/store/FileNames.h"
#include "model/store/RiffAccess.h"
#include "model/store/SampleStoreSeams.h"
#include "model/store/WaveHeader.h"
#include "platform/base/WinFormat.h"
#include "platform/files/FileApi.h"
#include "platform/files/Mmio.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace
{
bool LargeIsPagedWave(const SampleInfo* si)
{
    return (si->si_Flags & SI_WAVE_FILE) && !(si->si_Flags & SI_DECODED);
}

void LargePartName(const SiExtension* ext, const WavePart& part, char* out)
{
    std::memcpy(out, ext->ext_FileName, MAX_PATH);
    out[MAX_PATH - 1] = '\0';
    SetFileExtension(out, part.wp_Extension, 1);
}

void LargeSwapChunks(SiExtension* ext, WavePart& part)
{
    std::swap(ext->ext_Riff, part.wp_Riff);
    std::swap(ext->ext_Format, part.wp_Format);
    std::swap(ext->ext_Data, part.wp_Data);
}

// Reads the chunk records of an existing part file into the record.
bool LargeReadHeader(SiExtension* ext, HMMIO h)
{
    WaveChunkRecords records;
    if (DescendWaveChunks(h, &records, nullptr, 0) != kWaveDescendOk)
        return false;
    ext->ext_Riff = records.riff;
    ext->ext_Format = records.format;
    ext->ext_Data = records.data;
    return true;
}

HMMIO& LargeHandleOf(SiExtension* ext, int32_t index)
{
    return index == 0 ? ext->ext_Handle : ext->ext_Parts[index].wp_Handle;
}

int64_t LargeFileSize(const char* path)
{
    WIN32_FILE_ATTRIBUTE_DATA d{};
    if (!GetFileAttributesExA(path, GetFileExInfoStandard, &d))
        return -1;
    return (static_cast<int64_t>(d.nFileSizeHigh) << 32) | d.nFileSizeLow;
}
} // namespace

int32_t LargeWave_Init(SampleInfo* si, int64_t dataLength, int32_t create, int32_t setSize)
{
    if (!si || !si->si_Extension)
        return 0;
    if (!LargeIsPagedWave(si))
        return 1;
    SiExtension* ext = si->si_Extension;
    ext->ext_PartCount = 1;
    WavePart& main = ext->ext_Parts[0];
    main.wp_Start = 0;
    if (main.wp_End == 0)
        main.wp_End = WAVE_SPLIT_SIZE;
    const char* slash = std::strrchr(ext->ext_FileName, '/');
    const char* dot = std::strrchr(ext->ext_FileName, '.');
    const char* mainExt = dot && (!slash || dot > slash) ? dot : "";
    halmora::Format(main.wp_Extension, sizeof main.wp_Extension, "%s", mainExt);
    if (si->si_Flags & SI_PLAIN_HANDLE)
    {
        main.wp_End = kPlainHandlePartEnd;
        return 1;
    }
    return LargeWave_AddParts(si, dataLength, create, setSize);
}

int32_t LargeWave_AddParts(SampleInfo* si, int64_t position, int32_t create, int32_t setSize)
{
    if (!si || !si->si_Extension)
        return 0;
    if (!LargeIsPagedWave(si))
        return 1;
    if (position < WAVE_SPLIT_SIZE)
        return 1;
    SiExtension* ext = si->si_Extension;
    int64_t nextStart = WAVE_SPLIT_SIZE;
    for (int32_t i = 1; i < MAX_WAVE_PARTS; ++i)
    {
        WavePart& part = ext->ext_Parts[i];
        if (!part.wp_Handle)
        {
            const int64_t oldLength = part.wp_End - part.wp_Start;
            ++ext->ext_PartCount;
            part.wp_Start = nextStart;
            part.wp_End = part.wp_Start + (oldLength > 0 ? oldLength : WAVE_SPLIT_SIZE);
            char name[MAX_PATH];
            MakeSplitWaveName(ext->ext_FileName, i, name, part.wp_Extension);
            HMMIO h = name[0] ? MyOpen(name, create ? kMyOpenCreate | kMyOpenReadWrite : kMyOpenReadWrite, 0, 0)
                              : nullptr;
            if (!h)
            {
                --ext->ext_PartCount;
                return 0;
            }
            MySeek(h, 0, kMySeekStart);
            // The header code works on the record's chunks: lend it this part's. The data
            // offset stays the main file's.
            const LONG mainOffset = ext->ext_DataOffset;
            LargeSwapChunks(ext, part);
            if (create || !LargeReadHeader(ext, h))
            {
                MySeek(h, 0, kMySeekStart);
                WriteNewWaveHeader(si, h, name);
            }
            LargeSwapChunks(ext, part);
            ext->ext_DataOffset = mainOffset;
            part.wp_Handle = h;
            if (create && setSize)
            {
                const int64_t want = std::max<LONG>(mainOffset, 0)
                                     + std::min(position - part.wp_Start, part.wp_End - part.wp_Start);
                if (MySetFileSize(&part.wp_Handle, want, name, 0) != want)
                    return 0;
            }
            si->si_Flags |= SI_SPLIT_WAVE;
        }
        else if (i == ext->ext_PartCount - 1 && part.wp_End - part.wp_Start < WAVE_SPLIT_SIZE)
            part.wp_End = part.wp_Start + WAVE_SPLIT_SIZE;
        nextStart = part.wp_End;
        if (position < nextStart)
            return 1;
    }
    return 0;
}

HMMIO LargeWave_GetHandle(SampleInfo* si, int64_t position, int64_t* available, int32_t mayExtend,
                          char* nameOut, int64_t* fileOffsetOut)
{
    if (!si || !si->si_Extension || (si->si_Flags & SI_PLAIN_HANDLE))
        return nullptr;
    SiExtension* ext = si->si_Extension;
    const int32_t count = std::min<int32_t>(ext->ext_PartCount, MAX_WAVE_PARTS);
    if (count < 1)
        return nullptr;
    for (int32_t i = 0; i < count; ++i)
    {
        WavePart& part = ext->ext_Parts[i];
        if (position < part.wp_Start || position >= part.wp_End)
            continue;
        char name[MAX_PATH];
        LargePartName(ext, part, name);
        HMMIO& h = LargeHandleOf(ext, i);
        if (!h)
            h = MyOpen(name, kMyOpenReadWrite, 0, 0);
        if (!h)
            return nullptr;
        const int64_t offset = std::max<LONG>(ext->ext_DataOffset, 0) + position - part.wp_Start;
        const LONG result = offset <= 0x7FFFFFFF ? mmioSeek(h, static_cast<LONG>(offset), SEEK_SET) : -1;
        if (result != offset)
            halmora::model::Seams().writeProgramLog(
                halmora::FormatString("LargeWave_GetHandle seek failed  SeekPos: %ld  ResultPos: %ld  File: %s %s",
                                      static_cast<LONG>(offset), result, ext->ext_FileName, part.wp_Extension)
                    .c_str());
        if (available)
            *available = part.wp_End - position;
        if (nameOut)
            std::memcpy(nameOut, name, MAX_PATH);
        if (fileOffsetOut)
            *fileOffsetOut = offset;
        return h;
    }
    if (mayExtend && position >= ext->ext_Parts[count - 1].wp_End && LargeWave_AddParts(si, position, 1, 0))
        return LargeWave_GetHandle(si, position, available, 0, nameOut, fileOffsetOut);
    return nullptr;
}

int32_t LargeWave_FindPart(SampleInfo* si, int64_t* position, int64_t* count)
{
    if (!si || !si->si_Extension || !(si->si_Flags & SI_WAVE_FILE) || !position || !count)
        return 0;
    SiExtension* ext = si->si_Extension;
    const int32_t parts = std::min<int32_t>(ext->ext_PartCount, MAX_WAVE_PARTS);
    for (int32_t i = 0; i < parts; ++i)
    {
        const WavePart& part = ext->ext_Parts[i];
        if (*position >= part.wp_Start && *position < part.wp_End)
        {
            *count = std::min(*count, part.wp_End - *position);
            *position -= part.wp_Start;
            return i;
        }
    }
    for (int32_t i = 0; i < parts; ++i)
    {
        const WavePart& part = ext->ext_Parts[i];
        if (*position >= part.wp_Start && *position < part.wp_Start + WAVE_SPLIT_SIZE)
        {
            *count = std::min(*count, part.wp_Start + WAVE_SPLIT_SIZE - *position);
            *position -= part.wp_Start;
            return i;
        }
    }
    return 0;
}

void LargeWave_CloseParts(SampleInfo* si)
{
    if (!si || !si->si_Extension)
        return;
    SiExtension* ext = si->si_Extension;
    for (int32_t i = 1; i < MAX_WAVE_PARTS; ++i)
    {
        if (ext->ext_Parts[i].wp_Handle)
            MyClose(ext->ext_Parts[i].wp_Handle);
        ext->ext_Parts[i].wp_Handle = nullptr;
    }
    ext->ext_PartCount = 0;
}

int32_t LargeWave_SetLength(SampleInfo* si, int64_t newLength)
{
    if (!si || !si->si_Extension)
        return 0;
    LockPageAccess lock(true);
    SiExtension* ext = si->si_Extension;
    const int64_t offset = std::max<LONG>(ext->ext_DataOffset, 0);
    for (int32_t i = 0; i < std::min<int32_t>(ext->ext_PartCount, MAX_WAVE_PARTS); ++i)
    {
        WavePart& part = ext->ext_Parts[i];
        char name[MAX_PATH];
        LargePartName(ext, part, name);
        HMMIO& h = LargeHandleOf(ext, i);
        if (newLength >= part.wp_Start && newLength < part.wp_End)
        {
            const int64_t want = offset + newLength - part.wp_Start;
            if (MySetFileSize(&h, want, name, 0) != want)
                return 0;
        }
        else if (newLength >= part.wp_End && i == ext->ext_PartCount - 1 && h
                 && LargeFileSize(name) - offset < WAVE_SPLIT_SIZE)
        {
            const int64_t want = offset + std::min(newLength - part.wp_Start, WAVE_SPLIT_SIZE);
            if (MySetFileSize(&h, want, name, 0) != want)
                return 0;
        }
        else if (newLength < part.wp_Start && i > 0)
        {
            MyClose(h);
            DeleteFileA(name);
            part = WavePart{};
            --ext->ext_PartCount;
            --i; // the entries behind it are examined against the shorter table
            if (ext->ext_PartCount == 1)
            {
                si->si_Flags &= ~SI_SPLIT_WAVE;
                const int64_t want = offset + newLength;
                if (MySetFileSize(&ext->ext_Handle, want, ext->ext_FileName, 0) != want)
                    return 0;
            }
        }
    }
    const int32_t last = ext->ext_PartCount - 1;
    if (last >= 0 && ext->ext_Parts[last].wp_End < newLength)
        return LargeWave_AddParts(si, newLength, 1, 1);
    return 1;
}

int32_t LargeWave_RenameParts(SampleInfo* si, const char* oldMainPath, const char* newMainPath)
{
    if (!si || !si->si_Extension || !oldMainPath || !newMainPath)
        return 0;
    SiExtension* ext = si->si_Extension;
    const int32_t count = std::min<int32_t>(ext->ext_PartCount, MAX_WAVE_PARTS);
    if (count <= 1)
        return 1;
    LargeWave_CloseParts(si);
    bool ok = true;
    for (int32_t i = 1; i < count; ++i)
    {
        char from[MAX_PATH];
        char to[MAX_PATH];
        halmora::Format(from, sizeof from, "%s", oldMainPath);
        halmora::Format(to, sizeof to, "%s", newMainPath);
        SetFileExtension(from, ext->ext_Parts[i].wp_Extension, 1);
        SetFileExtension(to, ext->ext_Parts[i].wp_Extension, 1);
        ok = MyRenameFile(from, to, 1, 1) == -1 && ok;
    }
    const int64_t dataLength = static_cast<int64_t>(si->si_Bits / 8) * si->si_Length;
    return LargeWave_Init(si, dataLength, 0, 1) == 1 && ok ? 1 : 0;
}

int32_t LargeWave_WriteHeaders(SampleInfo* si, ProjektInfo* pi)
{
    if (!si || !si->si_Extension)
        return 0;
    LockPageAccess lock(true);
    SiExtension* ext = si->si_Extension;
    const int64_t dataSize = static_cast<int64_t>(si->si_FileValueSize) * si->si_Length;
    int32_t result = 1;
    for (int32_t i = 1; i < std::min<int32_t>(ext->ext_PartCount, MAX_WAVE_PARTS); ++i)
    {
        WavePart& part = ext->ext_Parts[i];
        if (!part.wp_Handle)
            continue;
        const int64_t length = std::max<int64_t>(0, std::min(dataSize, part.wp_End) - part.wp_Start);
        LargeSwapChunks(ext, part);
        std::swap(ext->ext_Handle, part.wp_Handle);
        if (!SaveWaveHeader(si, pi, length, i))
            result = 0;
        std::swap(ext->ext_Handle, part.wp_Handle);
        LargeSwapChunks(ext, part);
    }
    return result;
}

int64_t ReadSampleFileData(SampleInfo* si, void* buffer, int64_t position, int64_t count, int32_t /*direct*/,
                           void* /*streamingReader*/)
{
    if (!si || !si->si_Extension || !buffer || count <= 0 || position < 0)
        return 0;
    SiExtension* ext = si->si_Extension;
    char* out = static_cast<char*>(buffer);
    const int64_t dataSize = static_cast<int64_t>(si->si_FileValueSize) * si->si_Length;
    if (position + count > dataSize)
    {
        std::memset(out, 0, static_cast<size_t>(count));
        count = std::max<int64_t>(0, dataSize - position);
        if (count == 0)
            return 0;
    }
    if (si->si_Flags & SI_DECODED)
    {
        // Decoded formats are read by their reader, which lives with the format code.
        std::memset(out, 0, static_cast<size_t>(count));
        return count;
    }
    // The file's handle is shared: a seek and its read must not interleave with another
    // thread's (pages, the overview builder, a header save, which hold this lock too), or the
    // read gets other bytes and a write lands where the other thread moved the position.
    LockPageAccess lock(true);
    if (si->si_Flags & SI_PLAIN_HANDLE)
    {
        HANDLE h = ext->ext_FileHandle;
        LARGE_INTEGER at{};
        at.QuadPart = std::max<LONG>(ext->ext_DataOffset, 0) + position;
        int64_t total = 0;
        if (!h || !SetFilePointerEx(h, at, nullptr, FILE_BEGIN))
            return 0;
        while (total < count)
        {
            DWORD got = 0;
            const DWORD step = static_cast<DWORD>(std::min<int64_t>(count - total, 1 << 30));
            if (!ReadFile(h, out + total, step, &got, nullptr) || got == 0)
                break;
            total += got;
        }
        return total;
    }
    if (ext->ext_PartCount > 0)
    {
        int64_t total = 0;
        while (total < count)
        {
            int64_t available = 0;
            HMMIO h = LargeWave_GetHandle(si, position + total, &available, 0, nullptr, nullptr);
            if (!h || available <= 0)
                break;
            const LONG step = static_cast<LONG>(std::min({available, count - total, int64_t{0x40000000}}));
            const LONG got = MyRead(h, out + total, step);
            if (got <= 0)
                break;
            total += got;
            if (got < step)
                break;
        }
        return total;
    }
    if (!ext->ext_Handle)
        ext->ext_Handle = MyOpen(ext->ext_FileName, kMyOpenReadWrite, 0, 0);
    const int64_t offset = std::max<LONG>(ext->ext_DataOffset, 0) + position;
    if (!ext->ext_Handle || offset > 0x7FFFFFFF || mmioSeek(ext->ext_Handle, static_cast<LONG>(offset), SEEK_SET) != offset)
        return 0;
    const LONG got = MyRead(ext->ext_Handle, out, static_cast<LONG>(std::min<int64_t>(count, 0x7FFFFFFF)));
    return got > 0 ? got : 0;
}
