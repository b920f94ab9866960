// The file side of sample records: creating and opening a sample's file, keeping the file
// and the page pool in step when the block list grows or shrinks, reopening with other
// access rights, and releasing the file. Main thread (or the thread that owns the project);
// file and page changes run under the PageAccess lock.
#include "model/store/SampleFiles.h"

#include "model/base/EngineLocks.h"
#include "model/base/InternalFailure.h"
#include "model/base/Memory.h"
#include "model/records/ModelTypes.h"
#include "model/records/NewProjekt.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "model/records/SiExtension.h"
#include "model/store/FileLayer.h"
#include "model/store/FileNames.h"
#include "model/store/PagedMemory.h"
#include "model/store/RiffAccess.h"
#include "model/store/SampleRecords.h"
#include "model/store/SampleStoreSeams.h"
#include "model/store/WaveHeader.h"

#include "platform/base/WinFormat.h"
#include "platform/files/FileApi.h"
#include "platform/files/Mmio.h"
#include "osal/seams/CommandsServices.h"
#include "model/store/seams/FormatsServices.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>

namespace
{
constexpr const char* kSampleFileSource = "Intern";
constexpr int32_t kExtensionMemType = 9;
constexpr int32_t kBuffer528MemType = 22;
constexpr LONG kPackedDataOffset = 56;
constexpr int64_t kSampleFileSplitBytes = 0x7FFF0000;
constexpr const char* kAllocLogger = "dorvix.io.alloc_sample_mem_file";
constexpr const char* kCannotCreateText = "Can't create the file:\n%s\n\nPlease check write access for this directory.";

void SampleFilesReport(const char* text, int32_t line) { ReportInternalFailure(text, kSampleFileSource, line, 0); }

bool SampleFilesHasPlainHandle(const SiExtension* ext)
{
    return ext->ext_FileHandle && ext->ext_FileHandle != INVALID_HANDLE_VALUE;
}

void SampleFilesClosePlain(SiExtension* ext)
{
    if (SampleFilesHasPlainHandle(ext))
        CloseHandle(ext->ext_FileHandle);
    ext->ext_FileHandle = nullptr;
}

HANDLE SampleFilesOpenPlain(const char* path, bool write, DWORD disposition)
{
    HANDLE h = CreateFileA(path, GENERIC_READ | (write ? GENERIC_WRITE : 0), FILE_SHARE_READ | FILE_SHARE_WRITE,
                           nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    return h == INVALID_HANDLE_VALUE ? nullptr : h;
}

bool SampleFilesSetPlainEnd(HANDLE h, int64_t end)
{
    LARGE_INTEGER at{};
    at.QuadPart = end;
    return SetFilePointerEx(h, at, nullptr, FILE_BEGIN) && SetEndOfFile(h);
}

SiExtension* SampleFilesNewExtension(SampleInfo* sample, const char* name)
{
    auto* ext = static_cast<SiExtension*>(MyGlobalAllocMemPtr(sizeof(SiExtension), kExtensionMemType));
    if (!ext)
        return nullptr;
    std::memset(static_cast<void*>(ext), 0, sizeof(SiExtension));
    ext->ext_OpenedDataSize = -1;
    halmora::Format(ext->ext_FileName, sizeof ext->ext_FileName, "%s", name ? name : "");
    sample->si_Extension = ext;
    return ext;
}

// Frees the record's own buffers and the record; the sample's pointer is cleared. Handles
// must be closed before. The reader, the spectral cache and the format data belong to the
// format and drawing code, which release them before the record goes.
void SampleFilesFreeExtension(SampleInfo* sample)
{
    SiExtension* ext = sample->si_Extension;
    if (!ext)
        return;
    if (ext->ext_CodingHistory)
        MyGlobalFreeMemPtr(ext->ext_CodingHistory, static_cast<int32_t>(ext->ext_CodingHistorySize), kExtensionMemType);
    if (ext->ext_KeptChunks)
        MyGlobalFreeMemPtr(ext->ext_KeptChunks, static_cast<int32_t>(MyGetMemSize(ext->ext_KeptChunks)),
                           kExtensionMemType);
    if (ext->ext_Buffer528)
        MyGlobalFreeMemPtr(ext->ext_Buffer528, 528, kBuffer528MemType);
    if (ext->ext_Buffer2)
        MyGlobalFreeMemPtr(ext->ext_Buffer2, static_cast<int32_t>(ext->ext_Buffer2Size), kExtensionMemType);
    MyGlobalFreeMemPtr(ext, sizeof(SiExtension), kExtensionMemType);
    sample->si_Extension = nullptr;
}

// Closes every handle of the record and frees it: the clean-up of a failed creation.
void SampleFilesDiscard(SampleInfo* sample)
{
    SiExtension* ext = sample->si_Extension;
    if (!ext)
        return;
    MyClose(ext->ext_Handle);
    ext->ext_Handle = nullptr;
    SampleFilesClosePlain(ext);
    LargeWave_CloseParts(sample);
    SampleFilesFreeExtension(sample);
}

void SampleFilesSaveWriteTime(SiExtension* ext)
{
    const auto time = static_cast<uint64_t>(GetSampleFileTime(ext));
    ext->ext_SavedWriteTime.dwLowDateTime = static_cast<DWORD>(time);
    ext->ext_SavedWriteTime.dwHighDateTime = static_cast<DWORD>(time >> 32);
    ext->ext_SavedTimeValid = time != 0 ? 1 : 0;
}

void SampleFilesFolderOf(const char* path, char* folder)
{
    halmora::Format(folder, MAX_PATH, "%s", path);
    char* slash = std::strrchr(folder, '/');
    if (slash)
        slash[1] = '\0';
    else
        halmora::Format(folder, MAX_PATH, "./");
}

// The format marks of a decoded sample by its reader type (type 0 is handled by the caller).
DWORD SampleFilesReaderMarks(int32_t readerType, const char* extension)
{
    switch (readerType)
    {
    case 0:
    case 6:
        return 0;
    case 1:
        return SI_FORMAT_1;
    case 5:
        return SI_FORMAT_5;
    case 7:
        return SI_FORMAT_7;
    case 2:
        if (strcasecmp(extension, ".wav") != 0)
            return SI_FORMAT_2;
        return 0;
    default:
        return readerType == 12 ? SI_FORMAT_12 : 0;
    }
}

const char* SampleFilesExtensionOf(const char* path)
{
    const char* slash = std::strrchr(path, '/');
    const char* dot = std::strrchr(path, '.');
    return dot && (!slash || dot > slash) ? dot : "";
}

// Creates the file of a headerless sample in the "Graphics" folder beside its name; the
// record and the caller's buffer take the new path.
HMMIO SampleFilesCreateInSubFolder(SampleInfo* sample, ProjektInfo* projekt, char* fileName)
{
    SiExtension* ext = sample->si_Extension;
    char folder[MAX_PATH];
    SampleFilesFolderOf(ext->ext_FileName, folder);
    const size_t len = std::strlen(folder);
    constexpr const char* kSub = "Graphics/";
    if (len < std::strlen(kSub) || strcasecmp(folder + len - std::strlen(kSub), kSub) != 0)
    {
        char longer[MAX_PATH];
        if (halmora::Format(longer, sizeof longer, "%s%s", folder, kSub) >= MAX_PATH - 1)
            return nullptr;
        halmora::Format(folder, sizeof folder, "%s", longer);
    }
    ::mkdir(folder, 0777);
    const char* slash = std::strrchr(ext->ext_FileName, '/');
    char path[MAX_PATH];
    JoinPath(folder, slash ? slash + 1 : ext->ext_FileName, path);
    if (!path[0])
        return nullptr;
    HMMIO h = MyOpen(path, kMyOpenCreate | kMyOpenReadWrite, 1, 0);
    if (!h)
        return nullptr;
    halmora::Format(ext->ext_FileName, sizeof ext->ext_FileName, "%s", path);
    if (fileName)
        halmora::Format(fileName, MAX_PATH, "%s", path);
    if (projekt)
    {
        halmora::Format(projekt->pi_Folder, sizeof projekt->pi_Folder, "%s", folder);
        projekt->pi_Flags |= PI_F_FOLDER_SET;
    }
    return h;
}

// Opening a created file: a plain handle for a large-capable wave file, else the file
// layer at the name (or in the folder for headerless files).
void SampleFilesCreate(SampleInfo* sample, ProjektInfo* projekt, DWORD& flags, char* fileName)
{
    SiExtension* ext = sample->si_Extension;
    const bool wave = (flags & SI_WAVE_FILE) != 0;
    char folder[MAX_PATH];
    SampleFilesFolderOf(ext->ext_FileName, folder);
    if (ext->ext_Handle || !halmora::seams::Commands().checkWriteAccess(folder))
        return;
    if (wave && !(flags & SI_NO_PLAIN_HANDLE) && IsRf64CapableVolume(ext->ext_FileName))
        ext->ext_FileHandle = SampleFilesOpenPlain(ext->ext_FileName, true, CREATE_ALWAYS);
    if (SampleFilesHasPlainHandle(ext))
    {
        flags |= SI_PLAIN_HANDLE;
        sample->si_Flags |= SI_PLAIN_HANDLE;
        if (projekt)
            projekt->pi_SampleFlags |= SI_PLAIN_HANDLE;
        return;
    }
    ext->ext_FileHandle = nullptr;
    flags &= ~SI_PLAIN_HANDLE;
    sample->si_Flags &= ~SI_PLAIN_HANDLE;
    // The project's mark follows its wave files, not the overview files made beside them.
    if (projekt && wave)
        projekt->pi_SampleFlags &= ~SI_PLAIN_HANDLE;
    const auto& seams = halmora::model::Seams();
    if (!wave && seams.getSetting("AllHdpFilesInOneDirectory", 0) != 0)
        return;
    if (seams.getSetting("AllHdpFilesInSubDirectory", 0) == 0 || wave)
        ext->ext_Handle = MyOpen(ext->ext_FileName, kMyOpenCreate | kMyOpenReadWrite, 1, 0);
    else
        ext->ext_Handle = SampleFilesCreateInSubFolder(sample, projekt, fileName);
}

// The chunk records and data offset of an existing wave file opened through the file layer.
bool SampleFilesReadWaveHeader(SiExtension* ext)
{
    HMMIO h = ext->ext_Handle;
    WaveChunkRecords records;
    SampleFormatBlock format{};
    if (DescendWaveChunks(h, &records, &format, sizeof format) != kWaveDescendOk || records.formatBytes < sizeof format)
        return false;
    if (format.wFormatTag != 1 && format.wFormatTag != 3 && format.wFormatTag != 0xFFFE)
        return false;
    ext->ext_Riff = records.riff;
    ext->ext_Format = records.format;
    ext->ext_Data = records.data;
    ext->ext_WaveFormat = format;
    ext->ext_DataOffset = static_cast<LONG>(records.data.dwDataOffset);
    mmioSeek(h, 0, SEEK_SET);
    return true;
}

uint16_t SampleFilesLe16(const unsigned char* b) { return static_cast<uint16_t>(b[0] | (b[1] << 8)); }
uint32_t SampleFilesLe32(const unsigned char* b)
{
    return b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<uint32_t>(b[3]) << 24);
}

// The "fmt " record: the tag, or an extensible file's sub-format, and the value layout.
bool SampleFilesParseFormat(const unsigned char* b, uint32_t size, WaveFileLayout* l)
{
    if (size < 16)
        return false;
    l->wl_FormatTag = SampleFilesLe16(b);
    l->wl_Channels = SampleFilesLe16(b + 2);
    l->wl_SampleRate = static_cast<int32_t>(SampleFilesLe32(b + 4));
    l->wl_BlockAlign = SampleFilesLe16(b + 12);
    l->wl_Bits = SampleFilesLe16(b + 14);
    if (l->wl_FormatTag == 0xFFFE)
        l->wl_FormatTag = size >= 40 ? SampleFilesLe16(b + 24) : 0;
    return true;
}

// The layout of a wave file through its plain handle: "fmt " and "data" found by the chunk
// search; a file may end inside its data chunk (the data is then what is there).
bool SampleFilesReadLayout(HANDLE h, WaveFileLayout* out)
{
    const int64_t fileSize = GetFileSize64(h);
    BYTE head[12];
    if (fileSize < 12 || !ReadAt64(h, 0, head, sizeof head) || std::memcmp(head + 8, "WAVE", 4) != 0)
        return false;
    WaveFileLayout l;
    l.wl_Rf64 = std::memcmp(head, "RF64", 4) == 0;
    int64_t fmtSize = 0, dataSize = 0, dataPos = 0;
    unsigned char format[40] = {};
    DWORD got = 0;
    if (!FindRiffChunk(h, mmioFOURCC('f', 'm', 't', ' '), &fmtSize, 0, nullptr)
        || !ReadFile(h, format, static_cast<DWORD>(std::min<int64_t>(fmtSize, sizeof format)), &got, nullptr)
        || !SampleFilesParseFormat(format, std::min<uint32_t>(got, static_cast<uint32_t>(fmtSize)), &l)
        || !FindRiffChunk(h, mmioFOURCC('d', 'a', 't', 'a'), &dataSize, 0, &dataPos))
        return false;
    l.wl_DataOffset = dataPos;
    l.wl_DataBytes = std::clamp<int64_t>(dataSize, 0, fileSize - dataPos);
    const bool integer = l.wl_FormatTag == 1 && l.wl_Bits >= 8 && l.wl_Bits <= 32;
    const bool floats = l.wl_FormatTag == 3 && (l.wl_Bits == 32 || l.wl_Bits == 64);
    if ((!integer && !floats) || l.wl_Bits % 8 != 0 || l.wl_Channels < 1 || l.wl_SampleRate < 1
        || l.wl_BlockAlign != l.wl_Channels * (l.wl_Bits / 8))
        return false;
    l.wl_DataBytes -= l.wl_DataBytes % l.wl_BlockAlign;
    *out = l;
    return true;
}
} // namespace

bool ReadWaveFileLayout(const char* path, WaveFileLayout* layout)
{
    if (!path || !layout)
        return false;
    HANDLE h = SampleFilesOpenPlain(path, false, OPEN_EXISTING);
    if (!h)
        return false;
    const bool ok = SampleFilesReadLayout(h, layout);
    CloseHandle(h);
    return ok;
}

bool IsWaveLayoutPageable(const WaveFileLayout& layout)
{
    const bool values = (layout.wl_FormatTag == 1 && layout.wl_Bits == 16) ||
                        (layout.wl_FormatTag == 3 && layout.wl_Bits == 32);
    return values && layout.wl_Channels >= 1 && layout.wl_Channels <= 2;
}

namespace
{
// The length and bits of an existing wave file opened in place come from its header; a file
// whose values the store cannot read in place, or whose channels differ from the request's,
// is refused with a line in the program's log.
bool SampleFilesInPlaceLayout(const char* fileName, DWORD flags, WaveFileLayout* layout)
{
    const char* why = nullptr;
    if (!ReadWaveFileLayout(fileName, layout))
        why = "no readable wave header";
    else if (!IsWaveLayoutPageable(*layout))
        why = "values that cannot be read in place";
    else if (layout->wl_Channels != ((flags & SI_STEREO) ? 2 : 1))
        why = "another channel count";
    if (!why)
        return true;
    char text[MAX_PATH + 96];
    halmora::Format(text, sizeof text, "OpenSampleMemFile: %s has %s", fileName, why);
    halmora::model::Seams().writeProgramLog(text);
    return false;
}
} // namespace

// ---- creating and opening ------------------------------------------------------------------
int32_t AllocSampleMemFile(ProjektInfo* projekt, SampleInfo* sample, int64_t length, int32_t bits, char* fileName,
                           DWORD flags, NewSample* request)
{
    auto& seams = halmora::model::Seams();
    char line[MAX_PATH + 64];
    halmora::Format(line, sizeof line, "Entering with Filename = %s",
                    fileName && fileName[0] ? fileName : "<empty>");
    seams.logLine(kAllocLogger, 1, line);
    if (!sample || !fileName || !fileName[0])
        return 0;
    const int32_t fileValueSize = BitsToFileValueSize(bits);
    if (fileValueSize == 0)
        return 0;
    const int32_t valueSize = BitsToValueSize(bits);
    const int64_t dataBytes = length * fileValueSize;
    const DWORD options = request ? (request->ns_Options & 0xFF) : 0;

    SiExtension* ext = SampleFilesNewExtension(sample, fileName);
    if (!ext)
    {
        SampleFilesReport("Error in FileSampleInfo", __LINE__);
        return 0;
    }
    const bool decoded = (flags & SI_DECODED) != 0;
    if (decoded)
    {
        // The reader's own questions (read-only, 24-bit source, data offset) are answered by
        // the format code once it is built; until then a decoded file is taken as it is.
        if (request && request->ns_Reader)
        {
            ext->ext_Reader = request->ns_Reader;
            ext->ext_ReaderType = static_cast<DWORD>(request->ns_ReaderType);
            const DWORD marks = SampleFilesReaderMarks(request->ns_ReaderType, SampleFilesExtensionOf(fileName));
            flags |= marks;
            if (projekt)
                projekt->pi_SampleFlags |= marks;
        }
    }
    else
    {
        if ((flags & SI_OPEN_EXISTING_READ) && (flags & SI_WAVE_FILE))
        {
            SampleFilesSaveWriteTime(ext);
            ext->ext_Handle = MyOpen(ext->ext_FileName, kMyOpenReadWrite, 1, 0);
        }
        else
            SampleFilesCreate(sample, projekt, flags, fileName);
        if (!ext->ext_Handle && !SampleFilesHasPlainHandle(ext))
        {
            SampleFilesFreeExtension(sample);
            if (!(options & NS_OPT_NO_CREATE_MESSAGE))
            {
                char text[MAX_PATH + 128];
                halmora::Format(text, sizeof text, kCannotCreateText, fileName);
                seams.showMessage(text, 0);
            }
            return 0;
        }
    }

    if (projekt)
        projekt->pi_Flags |= PI_F_OVERVIEWS_MISSING;
    sample->si_Flags = flags & ~SI_NO_SIZE_FLAG;
    sample->si_Channels = (flags & SI_STEREO) ? 2 : 1;
    // The new file's header below carries the rate: a track takes its project's.
    if (projekt && sample->si_SampleRate <= 0)
        sample->si_SampleRate = projekt->pi_SampleRate;
    if (!AllocFileBlocks(sample, valueSize, dataBytes / fileValueSize))
    {
        SampleFilesDiscard(sample);
        return 0;
    }
    SetSampleFormat(sample, bits, valueSize);

    ext->ext_DataOffset = (flags & SI_PACKED_24) ? kPackedDataOffset : 0;
    MySeek(ext->ext_Handle, 0, kMySeekStart);
    const bool plain = SampleFilesHasPlainHandle(ext);
    const bool setSize = !decoded && !(options & NS_OPT_NO_FILE_SIZE);
    int64_t fileEnd = ext->ext_DataOffset + dataBytes;
    if (flags & SI_WAVE_FILE)
    {
        WriteNewWaveHeader(sample, ext->ext_Handle, ext->ext_FileName);
        fileEnd = ext->ext_DataOffset + dataBytes;
        if (plain)
        {
            ext->ext_PartCount = 1;
            std::memset(static_cast<void*>(&ext->ext_Parts[0]), 0, sizeof ext->ext_Parts[0]);
            LargeWave_Init(sample, dataBytes, 1, 0);
        }
        else if (!decoded)
        {
            LargeWave_Init(sample, dataBytes, 1, setSize);
            fileEnd = ext->ext_DataOffset + std::min(dataBytes, kSampleFileSplitBytes);
        }
    }
    if (!setSize)
        return 1;
    bool sized;
    if (plain)
        sized = SampleFilesSetPlainEnd(ext->ext_FileHandle, fileEnd);
    else
        sized = MySetFileSize(&ext->ext_Handle, fileEnd, ext->ext_FileName, 1) == fileEnd;
    if (!sized)
    {
        SampleFilesDiscard(sample);
        return 0;
    }
    return 1;
}

int32_t OpenSampleMemFile(ProjektInfo* projekt, SampleInfo* sample, int64_t length, int32_t bits,
                          const char* fileName, DWORD flags, int32_t /*flag*/, NewSample* request)
{
    if (!sample)
        return 0;
    const bool wave = (flags & SI_WAVE_FILE) != 0;
    const bool decoded = (flags & SI_DECODED) != 0;
    // A wave file read in place says itself how long it is and how its values are stored; the
    // request's length and bits are what the caller expected, the file is what there is.
    WaveFileLayout layout;
    const bool inPlace = wave && !decoded && !(flags & SI_PACKED_24);
    if (inPlace)
    {
        if (!SampleFilesInPlaceLayout(fileName, flags, &layout))
            return 0;
        bits = layout.wl_Bits;
        length = layout.wl_DataBytes / (layout.wl_Bits / 8);
    }
    const int32_t fileValueSize = BitsToFileValueSize(bits);
    if (fileValueSize == 0)
        return 0;
    int32_t valueSize = BitsToValueSize(bits);
    if (valueSize == 0)
        valueSize = 2;
    const DWORD options = request ? (request->ns_Options & 0xFF) : 0;
    SiExtension* ext = SampleFilesNewExtension(sample, fileName);
    if (!ext)
    {
        SampleFilesReport("No SI->si_Extension", __LINE__);
        return 0;
    }
    if (wave)
        SampleFilesSaveWriteTime(ext);
    const bool readOnlyAsked = (options & NS_OPT_READ_ONLY) != 0;
    if (decoded)
    {
        if (request && request->ns_Reader)
        {
            ext->ext_Reader = request->ns_Reader;
            ext->ext_ReaderType = static_cast<DWORD>(request->ns_ReaderType);
            DWORD marks = SampleFilesReaderMarks(request->ns_ReaderType, SampleFilesExtensionOf(ext->ext_FileName));
            if (request->ns_ReaderType == 0 && (flags & SI_SPLIT_CHANNELS))
                marks |= SI_PLAIN_HANDLE;
            flags |= marks;
            if (projekt)
                projekt->pi_SampleFlags |= marks;
        }
    }
    else
    {
        // A wave file the file layer cannot read (RF64) goes through a plain handle.
        if (wave && !(flags & SI_NO_PLAIN_HANDLE))
        {
            bool writable = !readOnlyAsked;
            HANDLE h = SampleFilesOpenPlain(ext->ext_FileName, writable, OPEN_EXISTING);
            if (!h && writable)
            {
                writable = false;
                h = SampleFilesOpenPlain(ext->ext_FileName, false, OPEN_EXISTING);
            }
            const int64_t dataStart = h && inPlace && layout.wl_Rf64 ? layout.wl_DataOffset : -1;
            if (dataStart >= 0)
            {
                ext->ext_FileHandle = h;
                ext->ext_DataOffset = static_cast<LONG>(dataStart);
                if (!writable)
                    sample->si_State |= SIS_READ_ONLY;
                flags |= SI_PLAIN_HANDLE;
                if (projekt)
                    projekt->pi_SampleFlags |= SI_PLAIN_HANDLE;
            }
            else
            {
                if (h)
                    CloseHandle(h);
                flags &= ~SI_PLAIN_HANDLE;
                sample->si_Flags &= ~SI_PLAIN_HANDLE;
                if (projekt)
                    projekt->pi_SampleFlags &= ~SI_PLAIN_HANDLE;
            }
        }
        if (!SampleFilesHasPlainHandle(ext))
        {
            // A file the user may not write is opened for reading and the sample says so (its
            // project becomes write-protected); its permissions are never changed.
            if (!readOnlyAsked)
                ext->ext_Handle = MyOpen(ext->ext_FileName, kMyOpenReadWrite, 0, 1);
            if (!ext->ext_Handle)
            {
                ext->ext_Handle = MyOpen(ext->ext_FileName, kMyOpenRead, 1, 0);
                if (ext->ext_Handle)
                    sample->si_State |= SIS_READ_ONLY;
                if (ext->ext_Handle && !readOnlyAsked)
                {
                    char text[MAX_PATH + 64];
                    halmora::Format(text, sizeof text, "OpenSampleMemFile: %s is write-protected: opened read-only",
                                    ext->ext_FileName);
                    halmora::model::Seams().writeProgramLog(text);
                }
            }
            if (!ext->ext_Handle)
            {
                SampleFilesFreeExtension(sample);
                return 0;
            }
        }
    }

    sample->si_Flags = flags & ~SI_NO_SIZE_FLAG;
    sample->si_Channels = (flags & SI_STEREO) ? 2 : 1;
    if (!AllocFileBlocks(sample, valueSize, length))
    {
        SampleFilesDiscard(sample);
        return 0;
    }
    SetSampleFormat(sample, bits, valueSize);
    if (!SampleFilesHasPlainHandle(ext))
        MySeek(ext->ext_Handle, 0, kMySeekStart);
    if (flags & SI_PACKED_24)
        ext->ext_DataOffset = kPackedDataOffset;
    if (wave && !decoded && !SampleFilesHasPlainHandle(ext))
    {
        // A file that is no readable wave leaves no sample behind (the caller frees it).
        if (!SampleFilesReadWaveHeader(ext))
        {
            SampleFilesDiscard(sample);
            return 0;
        }
        LargeWave_Init(sample, static_cast<int64_t>(valueSize) * length, 0, 0);
    }
    else if (wave && SampleFilesHasPlainHandle(ext))
        LargeWave_Init(sample, static_cast<int64_t>(valueSize) * length, 0, 0);
    if (inPlace)
        ext->ext_OpenedDataSize = static_cast<int64_t>(sample->si_FileValueSize) * sample->si_Length;
    if (wave && !decoded)
    {
        halmora::seams::Formats().readWaveMetadata(sample, projekt);
        if (!SampleFilesHasPlainHandle(ext))
            MySeek(ext->ext_Handle, 0, kMySeekStart);
    }
    return 1;
}

// ---- growth and shrinking ----------------------------------------------------------------------
int32_t DetachGrowingBlockPage(SampleInfo* sample, BlockEntry* block)
{
    LockPageAccess lock(true);
    PageEntry* page = FindPageOfBlock(sample, block);
    if (!page)
        return 1;
    if (page->pe_Users > 0)
        SampleFilesReport("SetSampleSizeAdd: Page in use", __LINE__);
    if (page->pe_Flags & PE_MODIFIED)
    {
        if (!WritePageChain(page))
            return 0;
        if (page->pe_Flags & PE_MODIFIED)
        {
            SampleFilesReport("SetSampleSizeAdd: Page not written", __LINE__);
            return 0;
        }
    }
    page->pe_Owner = nullptr;
    page->pe_Block = nullptr;
    return 1;
}

void DropRemovedBlockPage(SampleInfo* sample, BlockEntry* block)
{
    LockPageAccess lock(true);
    PageEntry* page = FindPageOfBlock(sample, block);
    if (!page)
        return;
    page->pe_Flags &= ~PE_MODIFIED;
    // The block goes back to its pool: an unpinned page must not keep its range, or a later
    // growth over the same values would find the discarded data instead of the file's.
    if (page->pe_Users == 0)
    {
        page->pe_Owner = nullptr;
        page->pe_Block = nullptr;
    }
}

void ShortenBlockPage(SampleInfo* sample, BlockEntry* block, int64_t newEnd)
{
    LockPageAccess lock(true);
    PageEntry* page = FindPageOfBlock(sample, block);
    if (!page)
        return;
    page->pe_End = newEnd;
    page->pe_PhysEnd = newEnd * sample->si_ValueSize;
}

int32_t ResizeSampleFile(SampleInfo* sample, int64_t target, int64_t previousBytes, bool dropSavedTime)
{
    SiExtension* ext = sample ? sample->si_Extension : nullptr;
    if (!ext)
        return 0;
    int32_t result = 1;
    {
        LockPageAccess lock(true);
        MySeek(ext->ext_Handle, 0, kMySeekStart);
        const int64_t newBytes = target * sample->si_FileValueSize;
        const int64_t offset = std::max<LONG>(ext->ext_DataOffset, 0);
        if (sample->si_Flags & SI_DECODED)
        {
            // The format's reader sets the length of a decoded file; nothing to do here.
        }
        else if (SampleFilesHasPlainHandle(ext))
            result = SampleFilesSetPlainEnd(ext->ext_FileHandle, offset + newBytes) ? 1 : 0;
        else if (ext->ext_PartCount > 1 || newBytes > kSampleFileSplitBytes)
        {
            if (newBytes > previousBytes && !LargeWave_AddParts(sample, newBytes, 1, 1))
                result = 0;
            else
                result = LargeWave_SetLength(sample, newBytes);
        }
        else if (MySetFileSize(&ext->ext_Handle, offset + newBytes, ext->ext_FileName, 1) != offset + newBytes)
            result = 0;
    }
    if (dropSavedTime)
        ext->ext_SavedTimeValid = 0;
    // The sample's length is now the program's: the next header save writes it.
    ext->ext_OpenedDataSize = -1;
    return result;
}

// ---- release ---------------------------------------------------------------------------------
void FlushSamplePages(ProjektInfo* projekt, SampleInfo* sample)
{
    if (!sample || !sample->si_Extension)
        return;
    if (!projekt)
        WriteAllPagesForSI(nullptr, sample, 1);
    else if (!(sample->si_State & SIS_READ_ONLY))
        WriteAllPagesForSI(projekt, sample, 0);
    FreeAllPagesForSI(sample);
}

void ReleaseSampleFile(SampleInfo* sample, ProjektInfo* projekt)
{
    SiExtension* ext = sample ? sample->si_Extension : nullptr;
    if (!ext)
        return;
    if (!(projekt && (projekt->pi_DrawLock & PI_DL_UNDO_STEP)))
    {
        // Writes only what differs; chunks only of a project with a counted change.
        SaveWaveHeader(sample, projekt, -1, 0);
        LargeWave_WriteHeaders(sample, projekt);
    }
    MyClose(ext->ext_Handle);
    ext->ext_Handle = nullptr;
    SampleFilesClosePlain(ext);
    LargeWave_CloseParts(sample);
    if ((sample->si_Flags & SI_WAVE_FILE) && ext->ext_SavedTimeValid && !(sample->si_State & SIS_READ_ONLY)
        && halmora::model::Seams().getSetting("OldSaveWaveFileTime", 0) != 0)
    {
        if (HANDLE h = SampleFilesOpenPlain(ext->ext_FileName, true, OPEN_EXISTING))
        {
            SetFileTime(h, nullptr, nullptr, &ext->ext_SavedWriteTime);
            CloseHandle(h);
        }
        ext->ext_SavedTimeValid = 0;
    }
    SampleFilesFreeExtension(sample);
}

// ---- reopening -------------------------------------------------------------------------------
int32_t ReopenSampleFileAccess(SampleInfo* sample, int32_t access, int32_t keepState)
{
    if (!sample)
        return 0;
    bool readOnlyOnly = false;
    if (SiExtension* ext = sample->si_Extension)
    {
        LockPageAccess lock(true);
        if (SampleFilesHasPlainHandle(ext))
        {
            SampleFilesClosePlain(ext);
            ext->ext_FileHandle = SampleFilesOpenPlain(ext->ext_FileName, access != 0, OPEN_EXISTING);
            if (!ext->ext_FileHandle && access)
            {
                ext->ext_FileHandle = SampleFilesOpenPlain(ext->ext_FileName, false, OPEN_EXISTING);
                readOnlyOnly = ext->ext_FileHandle != nullptr;
                access = 0;
            }
        }
        else if (!(sample->si_Flags & SI_DECODED) || ext->ext_Handle)
        {
            MyClose(ext->ext_Handle);
            ext->ext_Handle = MyOpen(ext->ext_FileName, access, 1, 0);
            if (!ext->ext_Handle && access)
            {
                ext->ext_Handle = MyOpen(ext->ext_FileName, kMyOpenRead, 1, 0);
                readOnlyOnly = ext->ext_Handle != nullptr;
                access = 0;
            }
            for (int32_t i = 1; i < std::min<int32_t>(ext->ext_PartCount, MAX_WAVE_PARTS); ++i)
            {
                WavePart& part = ext->ext_Parts[i];
                if (!part.wp_Handle)
                    continue;
                char name[MAX_PATH];
                char partExtension[8];
                MakeSplitWaveName(ext->ext_FileName, i, name, partExtension);
                MyClose(part.wp_Handle);
                part.wp_Handle = MyOpen(name, access, 1, 0);
            }
        }
    }
    if (readOnlyOnly)
    {
        sample->si_State |= SIS_READ_ONLY;
        sample->si_ProcFlags &= ~SIP_SAVED_READ_ONLY;
        return 0;
    }
    if (keepState)
    {
        if (sample->si_ProcFlags & SIP_SAVED_READ_ONLY)
            sample->si_State |= SIS_READ_ONLY;
        else
            sample->si_State &= ~SIS_READ_ONLY;
        sample->si_ProcFlags &= ~SIP_SAVED_READ_ONLY;
    }
    else
    {
        if (sample->si_State & SIS_READ_ONLY)
            sample->si_ProcFlags |= SIP_SAVED_READ_ONLY;
        else
            sample->si_ProcFlags &= ~SIP_SAVED_READ_ONLY;
        if (access)
            sample->si_State &= ~SIS_READ_ONLY;
        else
            sample->si_State |= SIS_READ_ONLY;
    }
    return 1;
}

int32_t ReopenSampleFiles(ProjektInfo* projekt, int32_t access, int32_t keepState)
{
    if (!projekt)
        return 0;
    for (ListNode* node = projekt->pi_Tracks.lh_Head; node && node->ln_Succ; node = node->ln_Succ)
    {
        auto* track = static_cast<SampleInfo*>(node);
        if (!ReopenSampleFileAccess(track, access, keepState))
            return 0;
        if (track->si_Linked)
            ReopenSampleFileAccess(track->si_Linked, access, keepState);
    }
    return 1;
}

int32_t ReopenSampleFilesForEditing(ProjektInfo* projekt)
{
    if (!projekt || projekt->pi_Kind != PI_KIND_WAVE)
        return 0;
    ListNode* head = projekt->pi_Tracks.lh_Head;
    const auto* first = head && head->ln_Succ ? static_cast<SampleInfo*>(head) : nullptr;
    const bool readOnly = (projekt->pi_Flags & PI_F_READ_ONLY) || (first && (first->si_State & SIS_READ_ONLY));
    if (!readOnly || !(projekt->pi_DrawLock & PI_DL_REOPEN_WRITABLE))
        return 0;
    const int32_t result = ReopenSampleFiles(projekt, kMyOpenReadWrite, 0);
    if (result)
        projekt->pi_Flags &= ~(PI_F_READ_ONLY | PI_F_READ_ONLY2);
    return result;
}
