#include "model/store/RiffAccess.h"

#include "model/records/SampleInfo.h"
#include "model/records/SiExtension.h"
#include "model/store/SampleStoreSeams.h"
#include "model/store/WaveHeader.h"
#include "platform/base/WinFormat.h"
#include "platform/files/CodePage.h"
#include "platform/files/FileApi.h"

#include <sys/vfs.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>
#include <strings.h>

namespace riffaccess_detail
{
constexpr DWORD kRiff = mmioFOURCC('R', 'I', 'F', 'F');
constexpr DWORD kRf64 = mmioFOURCC('R', 'F', '6', '4');
constexpr DWORD kWave = mmioFOURCC('W', 'A', 'V', 'E');
constexpr DWORD kData = mmioFOURCC('d', 'a', 't', 'a');
constexpr DWORD kDs64 = mmioFOURCC('d', 's', '6', '4');
constexpr DWORD kJunk = mmioFOURCC('J', 'U', 'N', 'K');
constexpr DWORD kJunkLower = mmioFOURCC('j', 'u', 'n', 'k');
constexpr DWORD kFmt = mmioFOURCC('f', 'm', 't', ' ');
constexpr DWORD kList = mmioFOURCC('L', 'I', 'S', 'T');
constexpr DWORD kDs64Bytes = 28;
constexpr int32_t kSearchBound = 10000;
constexpr int64_t kLimit2GiB = 0x7FFFFFFF;
constexpr int64_t kLimit4GiB = 0xFFFFFFFF;

std::atomic<int64_t> g_limitOverride{0};
std::atomic<bool> g_saturationLogged{false};

uint32_t Le32(const BYTE* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16)
           | (static_cast<uint32_t>(p[3]) << 24);
}
uint64_t Le64(const BYTE* p) { return Le32(p) | (static_cast<uint64_t>(Le32(p + 4)) << 32); }
void Put32(BYTE* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<BYTE>(v >> (8 * i));
}
void Put64(BYTE* p, uint64_t v)
{
    for (int i = 0; i < 8; ++i)
        p[i] = static_cast<BYTE>(v >> (8 * i));
}

bool ValidHandle(HANDLE h) { return h && h != INVALID_HANDLE_VALUE; }

bool ReadHere(HANDLE h, void* buffer, DWORD count, DWORD* got)
{
    *got = 0;
    return ReadFile(h, buffer, count, got, nullptr) != FALSE;
}

bool WriteHere(HANDLE h, const void* buffer, DWORD count)
{
    DWORD written = 0;
    return WriteFile(h, buffer, count, &written, nullptr) && written == count;
}

// One found chunk: its raw 32-bit length, the size FindRiffChunk reports and where its data begins.
struct Found
{
    uint32_t rawLength = 0;
    int64_t size = 0;
    int64_t position = 0;
};

// The search of FindRiffChunk; `found` also gets the raw length, which the reserve tests need
// (a 27-byte chunk reports 28 after rounding).
bool Search(HANDLE file, DWORD id, bool stopAtData, Found* found)
{
    if (!ValidHandle(file) || !SeekFile64(file, 0))
        return false;
    BYTE head[12];
    DWORD got = 0;
    if (!ReadHere(file, head, 12, &got) || got != 12)
        return false;
    const DWORD form = Le32(head);
    if (form != kRiff && form != kRf64)
        return false;
    bool haveDs64 = false;
    uint64_t ds64Data = 0;
    for (int32_t i = 0; i < kSearchBound; ++i)
    {
        BYTE ch[8];
        if (!ReadHere(file, ch, 8, &got) || got < 8)
            return false;
        const DWORD chunk = Le32(ch);
        const uint32_t length = Le32(ch + 4);
        uint64_t n = length;
        if (length != 0xFFFFFFFFu && (length & 1))
            ++n;
        const int64_t here = GetFilePosition64(file);
        if (here < 0)
            return false;
        if (chunk == id)
        {
            // The data's own length is reported as it stands: a pad byte is no sample.
            int64_t size = chunk == kData && length != 0xFFFFFFFFu ? length : static_cast<int64_t>(n);
            if (chunk == kData && haveDs64)
                size = ds64Data != 0 ? static_cast<int64_t>(std::min<uint64_t>(ds64Data, INT64_MAX / 4))
                                     : (length != 0xFFFFFFFFu ? static_cast<int64_t>(length) : 0);
            found->rawLength = length;
            found->size = size;
            found->position = here;
            return true;
        }
        if (chunk == kData)
        {
            if (stopAtData)
                return false;
            if (length == 0xFFFFFFFFu)
            {
                if (!haveDs64)
                    return false;
                n = ds64Data + (ds64Data & 1);
            }
        }
        else if (chunk == kDs64)
        {
            BYTE payload[kDs64Bytes];
            const DWORD want = static_cast<DWORD>(std::min<uint64_t>(n, kDs64Bytes));
            if (ReadHere(file, payload, want, &got) && got == kDs64Bytes)
            {
                haveDs64 = true;
                ds64Data = Le64(payload + 8);
            }
            if (!SeekFile64(file, here))
                return false;
        }
        if (n > static_cast<uint64_t>(INT64_MAX / 4) || !SeekFile64(file, here + static_cast<int64_t>(n)))
            return false;
    }
    return false;
}

HANDLE OpenRead(const char* path)
{
    if (!path || !path[0])
        return nullptr;
    HANDLE h = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    return h == INVALID_HANDLE_VALUE ? nullptr : h;
}

// A closing guard for handles opened by the probes.
struct OpenedFile
{
    HANDLE h;
    explicit OpenedFile(const char* path) : h(OpenRead(path)) {}
    ~OpenedFile()
    {
        if (h)
            CloseHandle(h);
    }
    OpenedFile(const OpenedFile&) = delete;
    OpenedFile& operator=(const OpenedFile&) = delete;
};

bool PlausibleId(DWORD id)
{
    for (int i = 0; i < 4; ++i)
    {
        const BYTE b = static_cast<BYTE>(id >> (8 * i));
        if (b < 0x20 || b > 0x7A)
            return false;
    }
    return true;
}

// Renames the chunk whose data starts at `dataPos` (its length stays).
bool Rename(HANDLE file, int64_t dataPos, DWORD id)
{
    BYTE b[4];
    Put32(b, id);
    return WriteAt64(file, dataPos - 8, b, 4);
}

void LogSaturation(int64_t fileSize, int64_t dataSize)
{
    if (g_saturationLogged.exchange(true))
        return;
    char line[160];
    halmora::Format(line, sizeof line,
                    "UpdateRf64Header: no 28-byte reserve for RF64 sizes (file %I64d, data %I64d bytes); "
                    "32-bit sizes held at 0xFFFFFFFF",
                    fileSize, dataSize);
    halmora::model::Seams().writeProgramLog(line);
}
} // namespace riffaccess_detail

using namespace riffaccess_detail;

// ---- chunk search and probes ------------------------------------------------------------------

int32_t FindRiffChunk(HANDLE file, DWORD id, int64_t* outSize, int32_t stopAtData, int64_t* outPos)
{
    Found f;
    if (!Search(file, id, stopAtData != 0, &f))
        return 0;
    if (outSize)
        *outSize = f.size;
    if (outPos)
        *outPos = f.position;
    return 1;
}

int32_t IsRf64File(const char* path)
{
    OpenedFile f(path);
    BYTE head[12];
    return f.h && ReadAt64(f.h, 0, head, 12) && Le32(head) == kRf64 ? 1 : 0;
}

int32_t HasRf64Reserve(const char* path, int32_t considerSize)
{
    OpenedFile f(path);
    BYTE head[12];
    if (!f.h || !ReadAt64(f.h, 0, head, 12) || (Le32(head) != kRiff && Le32(head) != kRf64) || Le32(head + 8) != kWave)
        return 0;
    bool sawReserve = false;
    for (DWORD id : {kJunk, kJunkLower, kDs64})
    {
        Found found;
        if (Search(f.h, id, true, &found))
        {
            sawReserve = true;
            if (found.rawLength >= kDs64Bytes)
                return 1;
        }
    }
    if (sawReserve)
        return 0;
    if (static_cast<int32_t>(Le32(head + 4)) < 0)
        return 1;
    return considerSize && GetFileSize64(f.h) > kLimit2GiB ? 1 : 0;
}

int32_t ReadWaveChannelsAndRate(const char* path, int32_t* outRate)
{
    OpenedFile f(path);
    Found found;
    BYTE fmt[16];
    DWORD got = 0;
    if (!f.h || !Search(f.h, kFmt, false, &found) || found.rawLength < 16 || !ReadHere(f.h, fmt, 16, &got) || got != 16)
        return 0;
    if (outRate)
        *outRate = static_cast<int32_t>(Le32(fmt + 4));
    return fmt[2] | (fmt[3] << 8);
}

int32_t ReadFmtAndDataPos(const char* path, BYTE* outFmt16, int64_t* outDataPos)
{
    OpenedFile f(path);
    Found found;
    DWORD got = 0;
    if (!f.h || !outFmt16 || !Search(f.h, kFmt, false, &found) || found.rawLength < 16
        || !ReadHere(f.h, outFmt16, 16, &got) || got != 16)
        return 0;
    if (outDataPos && Search(f.h, kData, false, &found))
        *outDataPos = found.position;
    return 1;
}

int32_t HasAdmChunks(const char* path)
{
    OpenedFile f(path);
    Found found;
    return f.h && Search(f.h, mmioFOURCC('c', 'h', 'n', 'a'), false, &found)
                   && Search(f.h, mmioFOURCC('a', 'x', 'm', 'l'), false, &found)
               ? 1
               : 0;
}

int32_t IsRf64CapableVolume(const char* path)
{
    if (halmora::model::Seams().getSetting("NoRF64", 0) != 0)
        return 0;
    if (!path || !path[0])
        return 1;
    std::string folder = path;
    struct statfs fs{};
    if (statfs(folder.c_str(), &fs) != 0)
    {
        const size_t slash = folder.find_last_of('/');
        folder = slash == std::string::npos ? std::string(".") : folder.substr(0, slash + 1);
        if (statfs(folder.c_str(), &fs) != 0)
            return 1;
    }
    constexpr long kMsdosMagic = 0x4d44; // the kernel's FAT (msdos, vfat) file systems
    return fs.f_type == kMsdosMagic ? 0 : 1;
}

int32_t IsBroadcastWaveExtension(const char* path)
{
    if (!path)
        return 0;
    const char* slash = std::strrchr(path, '/');
    const char* dot = std::strrchr(path, '.');
    if (!dot || (slash && dot < slash))
        return 0;
    return strcasecmp(dot, ".wav") == 0 || strcasecmp(dot, ".bwf") == 0 || strcasecmp(dot, ".rf64") == 0 ? 1 : 0;
}

int32_t FileExists(const char* path) { return path && GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES ? 1 : 0; }

int32_t FileExistsW(const WCHAR* widePath)
{
    if (!widePath)
        return 0;
    char narrow[MAX_PATH * 3];
    const int n = WideCharToMultiByte(CP_UTF8, 0, widePath, -1, narrow, sizeof narrow, nullptr, nullptr);
    return n > 0 ? FileExists(narrow) : 0;
}

// ---- positioning and writing ------------------------------------------------------------------

int32_t SeekFile64(HANDLE file, int64_t position)
{
    LARGE_INTEGER to{};
    to.QuadPart = position;
    LARGE_INTEGER now{};
    return ValidHandle(file) && position >= 0 && SetFilePointerEx(file, to, &now, FILE_BEGIN) && now.QuadPart == position
               ? 1
               : 0;
}

int32_t Rf64Seek(HANDLE file, int64_t position, DWORD moveMethod)
{
    int64_t expected = position;
    if (moveMethod == FILE_CURRENT)
        expected = GetFilePosition64(file) + position;
    else if (moveMethod == FILE_END)
        expected = GetFileSize64(file) + position;
    LARGE_INTEGER to{};
    to.QuadPart = position;
    LARGE_INTEGER now{};
    now.QuadPart = -1;
    const bool ok = ValidHandle(file) && SetFilePointerEx(file, to, &now, moveMethod) && now.QuadPart == expected;
    if (ok)
        return 1;
    char line[160];
    halmora::Format(line, sizeof line, "RF64_Seek error - pos: %016llx  MoveMethod: %d  result: %08x  file: %8p",
                    static_cast<unsigned long long>(position), static_cast<int>(moveMethod),
                    static_cast<unsigned>(static_cast<uint64_t>(now.QuadPart) & 0xFFFFFFFFu), file);
    halmora::model::Seams().writeProgramLog(line);
    return 0;
}

int32_t SetFileEnd(HANDLE file, int64_t position)
{
    return SeekFile64(file, position) && SetEndOfFile(file) ? 1 : 0;
}

int32_t WriteChunkHeader(HANDLE file, DWORD id, DWORD length)
{
    BYTE b[8];
    Put32(b, id);
    Put32(b + 4, length);
    return ValidHandle(file) && WriteHere(file, b, 8) ? 1 : 0;
}

int32_t WriteListHeader(HANDLE file, DWORD type, DWORD length)
{
    BYTE b[12];
    Put32(b, kList);
    Put32(b + 4, length);
    Put32(b + 8, type);
    return ValidHandle(file) && WriteHere(file, b, 12) ? 1 : 0;
}

int64_t GetFileSize64(HANDLE file)
{
    LARGE_INTEGER size{};
    return ValidHandle(file) && GetFileSizeEx(file, &size) ? size.QuadPart : -1;
}

int64_t GetFilePosition64(HANDLE file)
{
    LARGE_INTEGER zero{};
    LARGE_INTEGER now{};
    return ValidHandle(file) && SetFilePointerEx(file, zero, &now, FILE_CURRENT) ? now.QuadPart : -1;
}

bool ReadAt64(HANDLE file, int64_t position, void* buffer, DWORD count)
{
    DWORD got = 0;
    return SeekFile64(file, position) && ReadFile(file, buffer, count, &got, nullptr) && got == count;
}

bool WriteAt64(HANDLE file, int64_t position, const void* buffer, DWORD count)
{
    return SeekFile64(file, position) && WriteHere(file, buffer, count);
}

// ---- the chunk walker -------------------------------------------------------------------------

void RiffChunkWalker::Init()
{
    file = nullptr;
    isRf64 = valid = chunkOpen = listOpen = chunkNew = listNew = ownsHandle = 0;
    chunkId = listType = 0;
    chunkSize = chunkStart = listSize = listStart = 0;
    ds64Pos = riffSize = dataSize = sampleCount = -1;
}

int32_t RiffChunkWalker::Attach(HANDLE h)
{
    valid = 0;
    if (!ValidHandle(h))
        return 0;
    file = h;
    BYTE head[12];
    if (!ReadAt64(h, 0, head, 12))
        return 0;
    const DWORD form = Le32(head);
    if (form == kRf64)
    {
        isRf64 = 1;
        Found ds64;
        if (Search(h, kDs64, true, &ds64))
        {
            ds64Pos = ds64.position - 8;
            BYTE payload[kDs64Bytes];
            DWORD got = 0;
            if (ReadHere(h, payload, kDs64Bytes, &got) && got == kDs64Bytes)
            {
                valid = 1;
                riffSize = static_cast<int64_t>(std::min<uint64_t>(Le64(payload), INT64_MAX / 4));
                dataSize = static_cast<int64_t>(std::min<uint64_t>(Le64(payload + 8), INT64_MAX / 4));
                sampleCount = static_cast<int64_t>(std::min<uint64_t>(Le64(payload + 16), INT64_MAX / 4));
                Found data;
                if (dataSize == 0 && Search(h, kData, false, &data))
                    dataSize = data.size;
            }
        }
    }
    else if (form == kRiff)
    {
        isRf64 = 0;
        valid = 1;
        riffSize = Le32(head + 4);
    }
    SeekFile64(h, 12);
    return 1;
}

int32_t RiffChunkWalker::OpenFile(const char* path)
{
    HANDLE h = OpenRead(path);
    if (!h)
        return 0;
    ownsHandle = 1;
    return Attach(h);
}

int32_t RiffChunkWalker::NextChunk()
{
    if (!valid || chunkOpen)
        return 0;
    const int64_t p = GetFilePosition64(file);
    if (p < 0)
        return 0;
    // A list ends where its length says, also when a sub-chunk overran it or its last
    // sub-chunk's pad byte lies behind it: the walk never runs on into the parent.
    if (listOpen && p + 8 > listStart + 8 + listSize)
        return 0;
    if (riffSize > 0 && p >= riffSize + 8)
        return 0;
    BYTE ch[8];
    DWORD got = 0;
    if (!ReadHere(file, ch, 8, &got) || got < 8)
        return 0;
    const DWORD id = Le32(ch);
    const uint32_t length = Le32(ch + 4);
    if (id == 0 || !PlausibleId(id))
        return 0;
    if (id == kList && !listOpen)
    {
        BYTE type[4];
        if (!ReadHere(file, type, 4, &got) || got < 4)
            return 0;
        listType = Le32(type);
        listStart = p;
        listSize = length;
        chunkId = kList;
        listOpen = 1;
        listNew = 0;
    }
    else
    {
        chunkId = id;
        chunkSize = id == kData && isRf64 && length == 0xFFFFFFFFu && dataSize >= 0 ? dataSize : length;
        chunkStart = p;
        chunkOpen = 1;
    }
    chunkNew = 0;
    return 1;
}

int32_t RiffChunkWalker::NextChunkInForm()
{
    while (!NextChunk())
        if (!listOpen || chunkOpen || !CloseList(0))
            return 0;
    return 1;
}

int32_t RiffChunkWalker::CloseChunk(int32_t finish)
{
    if (!valid)
        return 0;
    if (!chunkOpen)
        return listOpen ? CloseList(finish) : 0;
    if (!finish && !chunkNew)
    {
        chunkOpen = 0;
        return SeekFile64(file, chunkStart + 8 + chunkSize + (chunkSize & 1));
    }
    const int64_t p = GetFilePosition64(file);
    if (p < 0)
        return 0;
    const int64_t n = p - chunkStart - 8;
    int32_t result = 1;
    if (n != chunkSize)
    {
        BYTE b[8];
        if (chunkId == kData && isRf64 && ds64Pos >= 0)
        {
            Put64(b, static_cast<uint64_t>(n));
            result = WriteAt64(file, ds64Pos + 16, b, 8) ? 1 : 0;
        }
        else
        {
            Put32(b, static_cast<uint32_t>(std::min<int64_t>(n, 0xFFFFFFFF)));
            result = WriteAt64(file, chunkStart + 4, b, 4) ? 1 : 0;
        }
        chunkSize = n;
        if (!SeekFile64(file, p))
            result = 0;
    }
    if (n & 1)
    {
        const BYTE pad = 0;
        if (!WriteHere(file, &pad, 1))
            result = 0;
    }
    chunkOpen = chunkNew = 0;
    return result;
}

int32_t RiffChunkWalker::CloseList(int32_t finish)
{
    if (!valid || !listOpen)
        return 0;
    if (!finish && !listNew)
    {
        listOpen = 0;
        return SeekFile64(file, listStart + 8 + listSize + (listSize & 1));
    }
    const int64_t p = GetFilePosition64(file);
    if (p < 0)
        return 0;
    const int64_t n = p - listStart - 8;
    int32_t result = 1;
    if (n != listSize)
    {
        BYTE b[4];
        Put32(b, static_cast<uint32_t>(std::min<int64_t>(n, 0xFFFFFFFF)));
        result = WriteAt64(file, listStart + 4, b, 4) && SeekFile64(file, p) ? 1 : 0;
        listSize = n;
    }
    if (n & 1)
    {
        const BYTE pad = 0;
        if (!WriteHere(file, &pad, 1))
            result = 0;
    }
    listOpen = listNew = 0;
    return result;
}

int32_t RiffChunkWalker::CreateChunk(DWORD id)
{
    if (!valid || chunkOpen)
        return 0;
    const int64_t p = GetFilePosition64(file);
    if (p < 0 || !WriteChunkHeader(file, id, 0))
        return 0;
    chunkId = id;
    chunkSize = 0;
    chunkStart = p;
    chunkOpen = chunkNew = 1;
    return 1;
}

int32_t RiffChunkWalker::CreateList(DWORD type)
{
    if (!valid || chunkOpen || listOpen)
        return 0;
    const int64_t p = GetFilePosition64(file);
    if (p < 0 || !WriteListHeader(file, type, 0))
        return 0;
    listType = type;
    listSize = 0;
    listStart = p;
    listOpen = listNew = 1;
    return 1;
}

void RiffChunkWalker::Close()
{
    if (ownsHandle && ValidHandle(file))
        CloseHandle(file);
    file = nullptr;
    ownsHandle = 0;
}

// ---- the RF64 header --------------------------------------------------------------------------

int32_t WriteWaveFileHeader(HANDLE file)
{
    BYTE head[12 + 8 + kDs64Bytes] = {};
    Put32(head, kRiff);
    Put32(head + 8, kWave);
    Put32(head + 12, kJunk);
    Put32(head + 16, kDs64Bytes);
    return WriteAt64(file, 0, head, sizeof head) ? 1 : 0;
}

int32_t WriteJunkPlaceholderMmio(HMMIO file)
{
    if (!file)
        return 0;
    MMCKINFO junk{};
    junk.ckid = kJunk;
    junk.cksize = kDs64Bytes;
    const char zeros[kDs64Bytes] = {};
    return mmioCreateChunk(file, &junk, 0) == MMSYSERR_NOERROR
                   && mmioWrite(file, zeros, kDs64Bytes) == static_cast<LONG>(kDs64Bytes)
                   && mmioAscend(file, &junk, 0) == MMSYSERR_NOERROR
               ? 1
               : 0;
}

int32_t WriteDs64Payload(HANDLE file, int64_t sampleCount, int64_t dataSize, int64_t fileSize)
{
    BYTE payload[kDs64Bytes] = {};
    Put64(payload, static_cast<uint64_t>(std::max<int64_t>(fileSize - 8, 0)));
    Put64(payload + 8, static_cast<uint64_t>(std::max<int64_t>(dataSize, 0)));
    Put64(payload + 16, static_cast<uint64_t>(std::max<int64_t>(sampleCount, 0)));
    return ValidHandle(file) && WriteHere(file, payload, kDs64Bytes) ? 1 : 0;
}

int64_t Rf64SizeLimit()
{
    const int64_t forced = g_limitOverride.load();
    if (forced > 0)
        return forced;
    return halmora::model::Seams().getSetting("RF64For4GB", 0) != 0 ? kLimit4GiB : kLimit2GiB;
}

void SetRf64SizeLimitOverride(int64_t limit) { g_limitOverride.store(limit > 0 ? limit : 0); }

int32_t UpdateRf64Header(HANDLE file, int64_t sampleCount, int64_t dataSize, int64_t fileSize)
{
    if (!ValidHandle(file))
        return 0;
    if (fileSize <= 0)
        fileSize = GetFileSize64(file);
    const int64_t limit = Rf64SizeLimit();
    bool rf64 = fileSize > limit || dataSize > limit;
    Found ds64;
    if (Search(file, kDs64, true, &ds64))
    {
        // A ds64 shorter than its 28 bytes cannot hold the sizes: it is a reserve no longer.
        if (!rf64 || ds64.rawLength < kDs64Bytes)
        {
            if (!Rename(file, ds64.position, kJunk))
                return 0;
            rf64 = false;
        }
        else if (!SeekFile64(file, ds64.position) || !WriteDs64Payload(file, sampleCount, dataSize, fileSize))
            return 0;
    }
    else if (rf64)
    {
        Found junk;
        const bool reserve = (Search(file, kJunk, true, &junk) || Search(file, kJunkLower, true, &junk))
                             && junk.rawLength >= kDs64Bytes;
        if (reserve)
        {
            if (!Rename(file, junk.position, kDs64) || !SeekFile64(file, junk.position)
                || !WriteDs64Payload(file, sampleCount, dataSize, fileSize))
                return 0;
        }
        else
            rf64 = false;
    }
    if (!rf64 && (fileSize - 8 > kLimit4GiB || dataSize > kLimit4GiB))
        LogSaturation(fileSize, dataSize);
    BYTE head[8];
    Put32(head, rf64 ? kRf64 : kRiff);
    Put32(head + 4, rf64 ? 0xFFFFFFFFu : static_cast<uint32_t>(std::clamp<int64_t>(fileSize - 8, 0, kLimit4GiB)));
    if (!WriteAt64(file, 0, head, 8))
        return 0;
    Found data;
    if (!Search(file, kData, false, &data))
        return 0;
    BYTE length[4];
    Put32(length, rf64 ? 0xFFFFFFFFu : static_cast<uint32_t>(std::clamp<int64_t>(dataSize, 0, kLimit4GiB)));
    return WriteAt64(file, data.position - 4, length, 4) ? 1 : 0;
}

int32_t AppendChunk(ChunkAppender* appender, DWORD id, const void* data, DWORD length)
{
    if (!appender || !ValidHandle(appender->file) || (length && !data))
        return 0;
    HANDLE file = appender->file;
    const int64_t end = GetFileSize64(file);
    if (end < 0 || !SeekFile64(file, end))
        return 0;
    const BYTE pad = 0;
    if ((end & 1) && !WriteHere(file, &pad, 1))
        return 0;
    const DWORD padded = length + (length & 1);
    if (!WriteChunkHeader(file, id, padded) || (length && !WriteHere(file, data, length))
        || ((length & 1) && !WriteHere(file, &pad, 1)))
        return 0;
    return UpdateRf64Header(file, appender->sampleCount, appender->dataSize, 0) ? 1 : 0;
}

void WriteRf64WaveHeader(SampleInfo* sample)
{
    if (!sample || !sample->si_Extension || !ValidHandle(sample->si_Extension->ext_FileHandle))
        return;
    SiExtension* ext = sample->si_Extension;
    HANDLE h = ext->ext_FileHandle;
    const SampleFormatBlock format = WaveFormatOfSample(sample);
    // A format other than PCM has the 18-byte "fmt " with its extension size 0.
    const DWORD fmtSize = format.wFormatTag == WAVE_FORMAT_PCM ? 16 : 18;
    BYTE chunks[8 + 18 + 8] = {};
    Put32(chunks, kFmt);
    Put32(chunks + 4, fmtSize);
    std::memcpy(chunks + 8, &format, 16);
    Put32(chunks + 8 + fmtSize, kData);
    if (!WriteWaveFileHeader(h) || !WriteAt64(h, 48, chunks, 16 + fmtSize))
        return;
    const int64_t at = GetFilePosition64(h);
    ext->ext_DataOffset = at > 0 ? static_cast<LONG>(at) : kLargeWaveDataOffset;
    ext->ext_WaveFormat = format;
    UpdateRf64Header(h, 0, 0, 0);
}

// ---- the multimedia-layer header walk ---------------------------------------------------------

int32_t DescendWaveChunks(HMMIO file, WaveChunkRecords* records, void* format, DWORD formatCapacity)
{
    if (!file || !records)
        return kWaveDescendNoWave;
    *records = WaveChunkRecords{};
    mmioSeek(file, 0, SEEK_SET);
    records->riff.fccType = kWave;
    if (mmioDescend(file, &records->riff, nullptr, MMIO_FINDRIFF) != MMSYSERR_NOERROR)
        return kWaveDescendNoWave;
    const LONG formStart = static_cast<LONG>(records->riff.dwDataOffset + 4);
    records->format.ckid = kFmt;
    if (mmioDescend(file, &records->format, &records->riff, MMIO_FINDCHUNK) != MMSYSERR_NOERROR
        || records->format.cksize < 16
        || static_cast<uint64_t>(records->format.dwDataOffset) + records->format.cksize
               > static_cast<uint64_t>(records->riff.dwDataOffset) + records->riff.cksize)
        return kWaveDescendNoFormat; // a format that claims more than its form holds is no format
    const DWORD want = std::min<DWORD>(records->format.cksize, format ? formatCapacity : 0);
    if (want && mmioRead(file, static_cast<HPSTR>(format), static_cast<LONG>(want)) != static_cast<LONG>(want))
        return kWaveDescendBadFormat;
    records->formatBytes = want;
    MMCKINFO fact{};
    fact.ckid = mmioFOURCC('f', 'a', 'c', 't');
    DWORD frames = 0;
    if (mmioSeek(file, formStart, SEEK_SET) == formStart
        && mmioDescend(file, &fact, &records->riff, MMIO_FINDCHUNK) == MMSYSERR_NOERROR && fact.cksize >= 4
        && mmioRead(file, reinterpret_cast<HPSTR>(&frames), 4) == 4)
    {
        records->hasFact = TRUE;
        records->factFrames = frames;
    }
    records->data.ckid = kData;
    if (mmioSeek(file, formStart, SEEK_SET) != formStart
        || mmioDescend(file, &records->data, &records->riff, MMIO_FINDCHUNK) != MMSYSERR_NOERROR)
        return kWaveDescendNoData;
    return kWaveDescendOk;
}
