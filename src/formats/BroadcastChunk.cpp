// The bext chunk: coding history, defaults, USID, copies to derived projects, and the chunk's
// writers and readers through the multimedia layer and plain files.
#include "formats/Broadcast.h"
#include "model/base/Settings.h"

#include "formats/BroadcastDetail.h"
#include "formats/BitResolution.h"
#include "model/base/ExecListOps.h"
#include "model/base/Memory.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "model/records/SiExtension.h"
#include "model/store/RiffAccess.h"
#include "model/store/SampleStoreSeams.h"
#include "osal/ProgramText.h"
#include "osal/seams/AppServices.h"
#include "osal/seams/ModelServices.h"
#include "platform/base/WinFormat.h"
#include "platform/files/FileApi.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <random>

namespace broadcast_detail
{
constexpr int32_t kHistoryMemType = 9;
constexpr int32_t kProjectImageMemType = 0; // the general type projectio frees it with
constexpr int32_t kWalkLimitMmio = 1000;
constexpr int32_t kWalkLimitFile = 1001;
constexpr DWORD kIdBext = mmioFOURCC('b', 'e', 'x', 't');
constexpr DWORD kIdBextUpper = mmioFOURCC('B', 'E', 'X', 'T');
constexpr DWORD kIdData = mmioFOURCC('d', 'a', 't', 'a');
constexpr DWORD kIdJunk = mmioFOURCC('J', 'U', 'N', 'K');
constexpr int64_t kLargeFile = 2147483648ll;

BYTE g_defaults[kBextImageBytes];
BYTE g_defaultsLoaded[kBextImageBytes];

struct DefaultKey
{
    halmora::model::TextSettingId setting;
    int32_t offset;
    int32_t length;
};
using halmora::model::TextSettingId;
constexpr DefaultKey kDefaultKeys[] = {{TextSettingId::BroadcastDescription, kBextDescription, 256},
                                       {TextSettingId::BroadcastOriginator, kBextOriginator, 32},
                                       {TextSettingId::BroadcastOriginatorReference, kBextOriginatorReference, 32},
                                       {TextSettingId::BroadcastUmid, kBextUmid, 64}};

void CopyDefaults(BYTE* image)
{
    for (const DefaultKey& k : kDefaultKeys)
        std::memcpy(image + k.offset, g_defaults + k.offset, static_cast<size_t>(k.length));
}

// A local time with the program's year rule: a year below 1000 is 2000 + year up to 60, else
// 1900 + year.
std::tm LocalTime(int64_t seconds)
{
    const auto t = static_cast<std::time_t>(seconds);
    std::tm tm{};
    localtime_r(&t, &tm);
    int year = tm.tm_year + 1900;
    if (year < 1000)
        year = year <= 60 ? 2000 + year : 1900 + year;
    tm.tm_year = year - 1900;
    return tm;
}

void WriteDateTime(BYTE* image, const std::tm& tm)
{
    char text[32];
    halmora::Format(text, sizeof text, "%4d-%.2d-%.2d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
    std::memcpy(image + kBextDate, text, 10);
    halmora::Format(text, sizeof text, "%.2d:%.2d:%.2d", tm.tm_hour, tm.tm_min, tm.tm_sec);
    std::memcpy(image + kBextTime, text, 8);
}

uint64_t TimeReferenceOf(const BYTE* image)
{
    uint64_t v = 0;
    std::memcpy(&v, image + kBextTimeReference, 8);
    return v;
}

void SetTimeReference(BYTE* image, uint64_t value) { std::memcpy(image + kBextTimeReference, &value, 8); }

SampleInfo* FirstTrack(ProjektInfo* projekt)
{
    return projekt ? static_cast<SampleInfo*>(GetHead(&projekt->pi_Tracks)) : nullptr;
}

// The image's date and time when unset, TimeReference from the time stamp, version 2.
void CompleteImage(ProjektInfo* projekt, BYTE* image)
{
    if (image[kBextDate] == 0 && image[kBextTime] == 0)
        WriteDateTime(image, LocalTime(std::time(nullptr)));
    if (TimeReferenceOf(image) == 0)
    {
        const int64_t stamp = ProjectTimeStamp(projekt);
        if (stamp > 0)
            SetTimeReference(image, static_cast<uint64_t>(stamp));
    }
    image[kBextVersion] = 2;
    image[kBextVersion + 1] = 0;
}

// The history bytes a chunk carries: the smaller of capacity and text length + 1.
DWORD HistoryBytes(const SiExtension* ext) { return HistoryChunkBytes(ext); }

int32_t WriteBody(ProjektInfo* projekt, SiExtension* ext, const std::function<bool(const void*, DWORD)>& write)
{
    BYTE* image = reinterpret_cast<BYTE*>(&ext->ext_Broadcast);
    CompleteImage(projekt, image);
    if (!write(image, kBextImageBytes))
        return 0;
    const DWORD history = HistoryBytes(ext);
    if (history)
    {
        ext->ext_CodingHistory[ext->ext_CodingHistorySize - 1] = 0;
        const BYTE pad = 0;
        if (!write(ext->ext_CodingHistory, history) || ((history & 1) && !write(&pad, 1)))
            return 0;
    }
    return 1;
}
} // namespace broadcast_detail

namespace bcd = broadcast_detail;

namespace broadcast_detail
{
DWORD HistoryChunkBytes(const SiExtension* ext)
{
    if (!ext || !ext->ext_CodingHistory || ext->ext_CodingHistorySize == 0)
        return 0;
    const size_t text = strnlen(ext->ext_CodingHistory, ext->ext_CodingHistorySize);
    return static_cast<DWORD>(std::min<size_t>(ext->ext_CodingHistorySize, text + 1));
}

int64_t ProjectTimeStamp(ProjektInfo* projekt)
{
    if (!projekt)
        return 0;
    int64_t rangeStart = 0;
    const int64_t position = halmora::seams::Model().timestampRangePosition(projekt, &rangeStart);
    if (position < 0)
        return 0;
    return std::max<int64_t>(0, position - rangeStart) + static_cast<int64_t>(projekt->pi_TimecodeOffset);
}

bool GrowHistory(SiExtension* ext, DWORD capacity)
{
    if (capacity <= ext->ext_CodingHistorySize)
        return true;
    auto* grown = static_cast<char*>(MyGlobalAllocMemPtr(static_cast<int32_t>(capacity), bcd::kHistoryMemType));
    if (!grown)
        return false; // the history stays as it was
    std::memset(grown, 0, capacity);
    if (ext->ext_CodingHistory)
    {
        std::memcpy(grown, ext->ext_CodingHistory, strnlen(ext->ext_CodingHistory, ext->ext_CodingHistorySize));
        MyGlobalFreeMemPtr(ext->ext_CodingHistory, static_cast<int32_t>(ext->ext_CodingHistorySize), bcd::kHistoryMemType);
    }
    ext->ext_CodingHistory = grown;
    ext->ext_CodingHistorySize = capacity;
    return true;
}

void ReleaseHistory(SiExtension* ext)
{
    if (ext->ext_CodingHistory)
        MyGlobalFreeMemPtr(ext->ext_CodingHistory, static_cast<int32_t>(ext->ext_CodingHistorySize), bcd::kHistoryMemType);
    ext->ext_CodingHistory = nullptr;
    ext->ext_CodingHistorySize = 0;
}
} // namespace broadcast_detail

BYTE* BroadcastDefaults() { return bcd::g_defaults; }

void LoadBroadcastDefaults()
{
    for (const bcd::DefaultKey& k : bcd::kDefaultKeys)
    {
        char text[257] = {};
        std::snprintf(text, sizeof text, "%s", halmora::model::ReadTextSetting(k.setting).c_str());
        std::memset(bcd::g_defaults + k.offset, 0, static_cast<size_t>(k.length));
        std::memcpy(bcd::g_defaults + k.offset, text, std::min<size_t>(std::strlen(text), static_cast<size_t>(k.length)));
    }
    std::memcpy(bcd::g_defaultsLoaded, bcd::g_defaults, sizeof bcd::g_defaults);
}

void SaveBroadcastDefaults()
{
    for (const bcd::DefaultKey& k : bcd::kDefaultKeys)
    {
        if (std::memcmp(bcd::g_defaults + k.offset, bcd::g_defaultsLoaded + k.offset, static_cast<size_t>(k.length)) == 0)
            continue;
        char text[257] = {};
        std::memcpy(text, bcd::g_defaults + k.offset, static_cast<size_t>(k.length));
        halmora::model::WriteTextSetting(k.setting, text);
    }
    std::memcpy(bcd::g_defaultsLoaded, bcd::g_defaults, sizeof bcd::g_defaults);
}

void BuildBextCodingHistory(ProjektInfo* projekt, const char* line)
{
    SampleInfo* track = bcd::FirstTrack(projekt);
    if (!track || !track->si_Extension)
        return;
    SiExtension* ext = track->si_Extension;
    char own[160];
    if (!line)
    {
        bool isFloat = false;
        halmora::Format(own, sizeof own, "A=PCM,F=%ld,W=%ld,M=%s,T=%s software%c%c", projekt->pi_SampleRate,
                        static_cast<LONG>(GetProjectBitResolution(projekt, &isFloat)),
                        track->si_Channels > 1 ? "stereo" : "mono", GetProductShortName(), '\r', '\n');
        line = own;
    }
    track->si_ProcFlags |= kSampleHasBext;
    const size_t lineLength = std::strlen(line);
    const size_t text = ext->ext_CodingHistory ? strnlen(ext->ext_CodingHistory, ext->ext_CodingHistorySize) : 0;
    if (text >= lineLength && std::memcmp(ext->ext_CodingHistory + text - lineLength, line, lineLength) == 0)
        return;
    if (ext->ext_CodingHistorySize - text < lineLength + 2
        && !bcd::GrowHistory(ext, static_cast<DWORD>(ext->ext_CodingHistorySize + lineLength + 130)))
        return;
    char* h = ext->ext_CodingHistory;
    size_t at = text;
    if (at > 2 && !(h[at - 2] == '\r' && h[at - 1] == '\n'))
    {
        h[at++] = '\r';
        h[at++] = '\n';
    }
    std::memcpy(h + at, line, lineLength);
    h[at + lineLength] = 0;
}

void BuildUsid(BYTE* image, const std::tm* time)
{
    if (!image)
        return;
    char* reference = reinterpret_cast<char*>(image + kBextOriginatorReference);
    char text[16];
    if (time)
    {
        halmora::Format(text, sizeof text, "%02ld%02ld%02ld", static_cast<LONG>(time->tm_hour),
                        static_cast<LONG>(time->tm_min), static_cast<LONG>(time->tm_sec));
        std::memcpy(reference + 17, text, 6);
    }
    char serial[10] = "000000000";
    std::string id = halmora::seams::App().installationId();
    id.erase(std::remove(id.begin(), id.end(), '-'), id.end());
    if (id.size() > 8)
        std::memcpy(serial, id.c_str() + id.size() - 9, 9);
    std::memcpy(reference + 5, "SEQ", 3);
    std::memcpy(reference + 8, serial, 9);
    static std::mt19937 random{std::random_device{}()};
    for (int i = 0; i < 9; ++i)
        reference[23 + i] = static_cast<char>('0' + static_cast<int>(random() % 10));
}

void InitBextDefaults(ProjektInfo* projekt, SampleInfo* sample)
{
    if (!sample || !sample->si_Extension)
        return;
    BYTE* image = reinterpret_cast<BYTE*>(&sample->si_Extension->ext_Broadcast);
    bcd::CopyDefaults(image);
    const std::tm tm = bcd::LocalTime(projekt ? projekt->pi_Created : static_cast<int64_t>(std::time(nullptr)));
    bcd::WriteDateTime(image, tm);
    if (halmora::model::Seams().getSetting("Flags5", 0) & 0x100)
        BuildUsid(image, &tm);
    for (const bcd::DefaultKey& k : bcd::kDefaultKeys)
        if (image[k.offset])
            sample->si_ProcFlags |= kSampleHasBext;
}

void FillBextChunk(ProjektInfo* source, ProjektInfo* destination)
{
    if (!source || !destination)
        return;
    auto projectCopy = [destination](const void* image) {
        if (!destination->pi_BroadcastExtension)
            destination->pi_BroadcastExtension = MyMalloc(kBextImageBytes, bcd::kProjectImageMemType);
        if (destination->pi_BroadcastExtension)
            std::memcpy(destination->pi_BroadcastExtension, image, kBextImageBytes);
    };
    SampleInfo* from = bcd::FirstTrack(source);
    if (destination->pi_Kind == PI_KIND_ZEZ)
    {
        if (source->pi_Kind == PI_KIND_ZEZ && source->pi_BroadcastExtension)
            projectCopy(source->pi_BroadcastExtension);
        else if (source->pi_Kind == PI_KIND_WAVE && from && from->si_Extension && (from->si_ProcFlags & kSampleHasBext))
            projectCopy(&from->si_Extension->ext_Broadcast);
        return;
    }
    SampleInfo* to = bcd::FirstTrack(destination);
    if (!from || !to || from == to || !from->si_Extension || !to->si_Extension)
        return;
    SiExtension* src = from->si_Extension;
    SiExtension* dst = to->si_Extension;
    BYTE* image = reinterpret_cast<BYTE*>(&dst->ext_Broadcast);
    BYTE loudness[10];
    std::memcpy(loudness, image + kBextLoudness, sizeof loudness);
    std::memcpy(image, &src->ext_Broadcast, kBextImageBytes);
    std::memcpy(image + kBextLoudness, loudness, sizeof loudness);
    std::memcpy(dst->ext_Isrc, src->ext_Isrc, sizeof dst->ext_Isrc);
    const int64_t fromRate = from->si_SampleRate;
    const int64_t toRate = to->si_SampleRate;
    if (fromRate != 0 && fromRate != toRate)
    {
        const unsigned __int128 scaled = static_cast<unsigned __int128>(bcd::TimeReferenceOf(image)) * static_cast<uint64_t>(toRate)
                                         / static_cast<uint64_t>(fromRate);
        bcd::SetTimeReference(image, static_cast<uint64_t>(scaled));
    }
    if (src->ext_CodingHistory && src->ext_CodingHistorySize)
    {
        const DWORD capacity = src->ext_CodingHistorySize + dst->ext_CodingHistorySize;
        auto* copy = static_cast<char*>(MyGlobalAllocMemPtr(static_cast<int32_t>(capacity), bcd::kHistoryMemType));
        if (copy)
        {
            std::memset(copy, 0, capacity);
            std::memcpy(copy, src->ext_CodingHistory, strnlen(src->ext_CodingHistory, src->ext_CodingHistorySize));
            bcd::ReleaseHistory(dst);
            dst->ext_CodingHistory = copy;
            dst->ext_CodingHistorySize = capacity;
            BuildBextCodingHistory(destination, nullptr);
        }
    }
    to->si_ProcFlags |= kSampleHasBext;
}

int32_t WriteBextBodyMmio(ProjektInfo* projekt, SiExtension* record, HMMIO file)
{
    if (!record || !file)
        return 0;
    return bcd::WriteBody(projekt, record, [file](const void* data, DWORD n) {
        return mmioWrite(file, static_cast<const char*>(data), static_cast<LONG>(n)) == static_cast<LONG>(n);
    });
}

int32_t WriteBextBodyFile(ProjektInfo* projekt, SiExtension* record, HANDLE file)
{
    if (!record || !file)
        return 0;
    return bcd::WriteBody(projekt, record, [file](const void* data, DWORD n) {
        DWORD written = 0;
        return WriteFile(file, data, n, &written, nullptr) && written == n;
    });
}

int32_t WriteBextChunkMmio(ProjektInfo* projekt, SiExtension* record, HMMIO file)
{
    if (!record || !file)
        return 0;
    MMCKINFO riff{};
    riff.fccType = mmioFOURCC('W', 'A', 'V', 'E');
    mmioSeek(file, 0, SEEK_SET);
    if (mmioDescend(file, &riff, nullptr, MMIO_FINDRIFF) != MMSYSERR_NOERROR)
        return 0;
    const DWORD required = kBextImageBytes + bcd::HistoryBytes(record);
    int32_t result = 0;
    MMCKINFO ck{};
    for (int32_t i = 0; i < bcd::kWalkLimitMmio && mmioDescend(file, &ck, &riff, 0) == MMSYSERR_NOERROR; ++i)
    {
        if (ck.ckid == bcd::kIdBext || ck.ckid == bcd::kIdBextUpper)
        {
            if (ck.cksize < required)
            {
                const DWORD junk = bcd::kIdJunk;
                const LONG at = static_cast<LONG>(ck.dwDataOffset - 8);
                if (mmioSeek(file, at, SEEK_SET) == at)
                    mmioWrite(file, reinterpret_cast<const char*>(&junk), 4);
            }
            else
            {
                mmioSeek(file, static_cast<LONG>(ck.dwDataOffset), SEEK_SET);
                result = WriteBextBodyMmio(projekt, record, file);
            }
            break;
        }
        const bool data = ck.ckid == bcd::kIdData;
        if (mmioAscend(file, &ck, 0) != MMSYSERR_NOERROR || data)
            break;
    }
    return result;
}

int32_t WriteBextChunkFile(ProjektInfo* projekt, SiExtension* record, HANDLE file)
{
    if (!record || !file)
        return 0;
    RiffChunkWalker walker;
    walker.Init();
    if (!walker.Attach(file) || !walker.valid)
        return 0;
    const int64_t required = kBextImageBytes + bcd::HistoryBytes(record);
    int32_t result = 0;
    for (int32_t i = 0; i < bcd::kWalkLimitFile && walker.NextChunkInForm(); ++i)
    {
        if (!walker.chunkOpen)
            continue; // a LIST: its sub-chunks follow
        if (walker.chunkId == bcd::kIdBext || walker.chunkId == bcd::kIdBextUpper)
        {
            if (walker.chunkSize < required)
            {
                const DWORD junk = bcd::kIdJunk;
                WriteAt64(file, walker.chunkStart, &junk, 4);
            }
            else if (SeekFile64(file, walker.chunkStart + 8))
                result = WriteBextBodyFile(projekt, record, file);
            break;
        }
        const bool data = walker.chunkId == bcd::kIdData;
        walker.CloseChunk(0);
        if (data)
            break;
    }
    return result;
}

int32_t FillBextDateTime(SampleInfo* sample, ChunkAppender* appender, int64_t timeReference)
{
    if (!appender)
        return 0;
    BYTE image[kBextImageBytes] = {};
    SiExtension* ext = sample ? sample->si_Extension : nullptr;
    if (ext)
        std::memcpy(image, &ext->ext_Broadcast, kBextImageBytes);
    bcd::CopyDefaults(image);
    bcd::WriteDateTime(image, bcd::LocalTime(std::time(nullptr)));
    bcd::SetTimeReference(image, static_cast<uint64_t>(std::max<int64_t>(timeReference, 0)));
    image[kBextVersion] = 2;
    image[kBextVersion + 1] = 0;
    std::string chunk(reinterpret_cast<const char*>(image), kBextImageBytes);
    if (ext && ext->ext_CodingHistory && ext->ext_CodingHistorySize)
    {
        ext->ext_CodingHistory[ext->ext_CodingHistorySize - 1] = 0;
        size_t n = std::min<size_t>(ext->ext_CodingHistorySize, std::strlen(ext->ext_CodingHistory));
        n += n & 1; // the bounce pads the history inside the chunk
        chunk.append(ext->ext_CodingHistory, n);
    }
    return AppendChunk(appender, bcd::kIdBext, chunk.data(), static_cast<DWORD>(chunk.size()));
}

int32_t ReadBextChunkMmio(HMMIO file, BYTE* buffer)
{
    if (!file || !buffer)
        return 0;
    std::memset(buffer, 0, kBextImageBytes);
    MMCKINFO riff{};
    riff.fccType = mmioFOURCC('W', 'A', 'V', 'E');
    mmioSeek(file, 0, SEEK_SET);
    MMCKINFO ck{};
    ck.ckid = bcd::kIdBext;
    if (mmioDescend(file, &riff, nullptr, MMIO_FINDRIFF) != MMSYSERR_NOERROR
        || mmioDescend(file, &ck, &riff, MMIO_FINDCHUNK) != MMSYSERR_NOERROR)
        return 0;
    const LONG want = static_cast<LONG>(std::min<DWORD>(ck.cksize, kBextImageBytes));
    return mmioRead(file, reinterpret_cast<HPSTR>(buffer), want) == kBextImageBytes ? 1 : 0;
}

int32_t ReadBextChunkFile(HANDLE file, BYTE* buffer)
{
    if (!file || !buffer)
        return 0;
    std::memset(buffer, 0, kBextImageBytes);
    int64_t size = 0;
    DWORD got = 0;
    if (!FindRiffChunk(file, bcd::kIdBext, &size, 0, nullptr))
        return 0;
    const auto want = static_cast<DWORD>(std::min<int64_t>(size, kBextImageBytes));
    return ReadFile(file, buffer, want, &got, nullptr) && got == kBextImageBytes ? 1 : 0;
}

int32_t HasBextLoudness(const char* path)
{
    if (!path || !IsBroadcastWaveExtension(path))
        return 0;
    BYTE image[kBextImageBytes] = {};
    HANDLE h = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return 0;
    const int64_t size = GetFileSize64(h);
    bool read = false;
    if (size >= bcd::kLargeFile)
    {
        int64_t length = 0;
        DWORD got = 0;
        read = FindRiffChunk(h, bcd::kIdBext, &length, 0, nullptr)
               && ReadFile(h, image, static_cast<DWORD>(std::min<int64_t>(length, kBextImageBytes)), &got, nullptr) && got > 0;
    }
    CloseHandle(h);
    if (size < bcd::kLargeFile)
    {
        char name[MAX_PATH];
        halmora::Format(name, sizeof name, "%s", path);
        HMMIO file = mmioOpenA(name, nullptr, MMIO_READ | MMIO_DENYNONE);
        if (!file)
            return 0;
        MMCKINFO riff{};
        riff.fccType = mmioFOURCC('W', 'A', 'V', 'E');
        MMCKINFO ck{};
        ck.ckid = bcd::kIdBext;
        read = mmioDescend(file, &riff, nullptr, MMIO_FINDRIFF) == MMSYSERR_NOERROR
               && mmioDescend(file, &ck, &riff, MMIO_FINDCHUNK) == MMSYSERR_NOERROR
               && mmioRead(file, reinterpret_cast<HPSTR>(image), static_cast<LONG>(std::min<DWORD>(ck.cksize, kBextImageBytes))) > 0;
        mmioClose(file, 0);
    }
    if (!read)
        return 0;
    for (int32_t i = 0; i < 10; ++i)
        if (image[kBextLoudness + i])
            return 1;
    return 0;
}
