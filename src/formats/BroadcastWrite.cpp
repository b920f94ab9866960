// The broadcast chunks written when a sample file's header is saved: loudness, axml, levl,
// bext and cont.
#include "formats/Broadcast.h"
#include "model/base/ProgramState.h"

#include "formats/BroadcastDetail.h"
#include "model/base/EngineLocks.h"
#include "model/base/ExecListOps.h"
#include "model/base/Memory.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "model/records/SiExtension.h"
#include "model/store/FileLayer.h"
#include "model/store/RiffAccess.h"
#include "model/store/SampleStoreSeams.h"
#include "model/store/VPointer.h"
#include "model/store/WaveHeader.h"
#include "model/store/seams/DiscServices.h"
#include "model/store/seams/MeteringServices.h"
#include "platform/base/WinFormat.h"
#include "platform/files/FileApi.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace broadcastwrite_detail
{
constexpr DWORD kIdAxml = mmioFOURCC('a', 'x', 'm', 'l');
constexpr DWORD kIdAxmlUpper = mmioFOURCC('A', 'X', 'M', 'L');
constexpr DWORD kIdData = mmioFOURCC('d', 'a', 't', 'a');
constexpr DWORD kIdJunk = mmioFOURCC('J', 'U', 'N', 'K');
constexpr DWORD kIdBext = mmioFOURCC('b', 'e', 'x', 't');
constexpr DWORD kIdLevl = mmioFOURCC('l', 'e', 'v', 'l');
constexpr DWORD kIdCont = mmioFOURCC('c', 'o', 'n', 't');
constexpr int32_t kKeptMemType = 9;
constexpr int32_t kXmlLimit = 1023;
constexpr int64_t kMmioLimit = 0x7FFFFFC0;
constexpr DWORD kLevlHeader = 120;
constexpr DWORD kContBase = 760;
constexpr DWORD kPlainModeFlags = 0x20000 | 0x80000;
constexpr DWORD kLoudnessForbidden = 0x200402;
constexpr DWORD kLoudnessReset = 0x1000000;
constexpr DWORD kProjectNoLevl = 0x20000000;

std::atomic<bool> g_loudnessCancelled{false};

void Put32(BYTE* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<BYTE>(v >> (8 * i));
}

// Puts a whole chunk (header, data, pad) in front of the sample's trailing chunks.
bool PrependTrailingChunk(SiExtension* ext, DWORD id, const void* data, DWORD length)
{
    const DWORD whole = 8 + length + (length & 1);
    const DWORD old = ext->ext_KeptChunks ? ext->ext_KeptChunksSize : 0;
    if (static_cast<uint64_t>(whole) + old > INT32_MAX)
        return false;
    auto* grown = static_cast<BYTE*>(MyGlobalAllocMemPtr(static_cast<int32_t>(whole + old), kKeptMemType));
    if (!grown)
        return false;
    Put32(grown, id);
    Put32(grown + 4, length);
    std::memcpy(grown + 8, data, length);
    if (length & 1)
        grown[8 + length] = 0;
    if (old)
        std::memcpy(grown + whole, ext->ext_KeptChunks, old);
    if (ext->ext_KeptChunks)
        MyGlobalFreeMemPtr(ext->ext_KeptChunks, static_cast<int32_t>(MyGetMemSize(ext->ext_KeptChunks)), kKeptMemType);
    ext->ext_KeptChunks = grown;
    ext->ext_KeptChunksSize = whole + old;
    return true;
}

// "%04d:%02d:%02d:%02d:%02d:%02d:%03d" of a time in local time (zeros for time 0).
void TimeText(int64_t seconds, int32_t millis, char* out, size_t size)
{
    std::tm tm{};
    if (seconds > 0)
    {
        const auto t = static_cast<std::time_t>(seconds);
        localtime_r(&t, &tm);
        halmora::Format(out, size, "%04d:%02d:%02d:%02d:%02d:%02d:%03d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                        tm.tm_hour, tm.tm_min, tm.tm_sec, millis);
    }
    else
        halmora::Format(out, size, "0000:00:00:00:00:00:000");
}

int64_t ProjectFileWriteTime(const ProjektInfo* projekt, int32_t* millis)
{
    *millis = 0;
    char path[MAX_PATH * 2];
    halmora::Format(path, sizeof path, "%s%s", projekt->pi_Folder, projekt->pi_Name);
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExA(path, GetFileExInfoStandard, &data))
        return 0;
    const uint64_t ticks = (static_cast<uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) | data.ftLastWriteTime.dwLowDateTime;
    constexpr uint64_t kEpoch = 116444736000000000ull; // 1601 to 1970 in 100 ns
    if (ticks < kEpoch)
        return 0;
    *millis = static_cast<int32_t>((ticks - kEpoch) / 10000 % 1000);
    return static_cast<int64_t>((ticks - kEpoch) / 10000000);
}

// The levl chunk of the sample's overview (EBU Tech 3285 supplement 3): one 16-bit positive
// peak per 256 values, channels interleaved.
bool BuildLevl(ProjektInfo* projekt, SampleInfo* sample, std::vector<BYTE>& chunk)
{
    SampleInfo* overview = sample->si_Linked;
    const int32_t channels = std::max<LONG>(sample->si_Channels, 1);
    const int64_t n = (sample->si_Length + 255) / 256;
    if (!overview || overview->si_Length <= 0 || n <= 0 || n > 0x3FFFFFFF)
        return false;
    chunk.assign(kLevlHeader + 2 * static_cast<size_t>(n), 0);
    BYTE* h = chunk.data();
    Put32(h + 4, 2);
    Put32(h + 8, 1);
    Put32(h + 12, 256);
    Put32(h + 16, static_cast<uint32_t>(channels));
    Put32(h + 20, static_cast<uint32_t>(n / channels));
    Put32(h + 24, 0xFFFFFFFFu);
    Put32(h + 28, 128);
    int32_t millis = 0;
    char stamp[32];
    TimeText(ProjectFileWriteTime(projekt, &millis), millis, stamp, sizeof stamp);
    std::memcpy(h + 32, stamp, std::min<size_t>(std::strlen(stamp), 28));
    VPointer* vp = CreateVPointer(overview, 0, VP_READ, overview->si_ValueSize, "levl", __LINE__, 1, nullptr);
    if (!vp)
        return false;
    const bool pairs = (sample->si_ProcFlags & SIP_MINMAX_PAIRS) != 0;
    const int64_t available = overview->si_Length;
    int64_t read = 0;
    auto next = [&]() -> float {
        if (read >= available)
            return 0.0f;
        ++read;
        return ReadSampleAsFloat(vp);
    };
    // One entry of the overview: a magnitude, or max(maximum, -minimum) of a pair.
    auto entry = [&]() -> float {
        if (!pairs)
            return next();
        const float maximum = next();
        const float minimum = next();
        return std::max(maximum, -minimum);
    };
    BYTE* out = h + kLevlHeader;
    for (int64_t k = 0; k < n; k += channels)
    {
        float first[2] = {entry(), channels == 2 ? entry() : 0.0f};
        float second[2] = {entry(), channels == 2 ? entry() : 0.0f};
        for (int32_t c = 0; c < channels && k + c < n; ++c)
        {
            const float peak = std::max(first[c & 1], second[c & 1]) * 2.0f;
            const auto v = static_cast<uint16_t>(std::clamp(static_cast<int32_t>(peak), 0, 65535));
            out[2 * (k + c)] = static_cast<BYTE>(v);
            out[2 * (k + c) + 1] = static_cast<BYTE>(v >> 8);
        }
    }
    FreeVPointer(vp, "levl", __LINE__);
    return true;
}

std::vector<BYTE> BuildCont(ProjektInfo* projekt, SampleInfo* sample, int32_t partIndex, int32_t parts)
{
    std::vector<BYTE> c(kContBase + 256 * static_cast<size_t>(parts), 0);
    Put32(c.data(), 3);
    Put32(c.data() + 4, static_cast<uint32_t>(parts));
    Put32(c.data() + 8, 768);
    Put32(c.data() + 12, static_cast<uint32_t>(partIndex));
    const uint64_t bytes = static_cast<uint64_t>(std::max<LONG>(sample->si_Bits, 8) / 8) * static_cast<uint64_t>(sample->si_Length);
    std::memcpy(c.data() + 16, &bytes, 8);
    char stamp[32];
    TimeText(projekt && projekt->pi_LastEditTime > 0 ? projekt->pi_LastEditTime : static_cast<int64_t>(std::time(nullptr)), 0,
             stamp, sizeof stamp);
    std::memcpy(c.data() + 24, stamp, std::min<size_t>(std::strlen(stamp), 23));
    // Names of the parts: the base name with ".wav" for part 0, ".W%02ld" for the others.
    std::string base = sample->si_Extension->ext_FileName;
    const size_t slash = base.find_last_of('/');
    if (slash != std::string::npos)
        base.erase(0, slash + 1);
    const size_t dot = base.find_last_of('.');
    if (dot != std::string::npos)
        base.erase(dot);
    auto nameOf = [&base](int32_t part) {
        char name[256];
        if (part == 0)
            halmora::Format(name, sizeof name, "%s.wav", base.c_str());
        else
            halmora::Format(name, sizeof name, "%s.W%02ld", base.c_str(), static_cast<LONG>(part));
        return std::string(name);
    };
    auto put = [&c](size_t at, const std::string& name) { std::memcpy(c.data() + at, name.c_str(), std::min<size_t>(name.size(), 255)); };
    if (partIndex > 0)
        put(248, nameOf(partIndex - 1));
    if (partIndex + 1 < parts)
        put(504, nameOf(partIndex + 1));
    for (int32_t i = 0; i < parts; ++i)
        put(kContBase + 256 * static_cast<size_t>(i), nameOf(i));
    return c;
}

void MeasureLoudness(ProjektInfo* projekt, SampleInfo* sample)
{
    SiExtension* ext = sample->si_Extension;
    auto* fields = reinterpret_cast<SHORT*>(reinterpret_cast<BYTE*>(&ext->ext_Broadcast) + kBextLoudness);
    auto& seams = halmora::model::Seams();
    if (!(seams.getSetting("Flags11", 0) & 0x4) || sample->si_Channels <= 0 || !projekt
        || (projekt->pi_DrawLock & kLoudnessForbidden))
        return;
    if ((projekt->pi_DrawLock & kLoudnessReset) && !(seams.getSetting("Flags11", 0) & 0x80000))
    {
        std::memset(fields, 0, 10);
        return;
    }
    const bool unset = std::all_of(fields, fields + 5, [](SHORT v) { return v == 0; });
    const bool unchanged = !ext->ext_SavedTimeValid && !ext->ext_WriteState;
    const char* temp = seams.projectFilesFolder();
    const bool inTemp = temp && strcasecmp(projekt->pi_Folder, temp) == 0;
    if ((!unset && !unchanged) || inTemp || g_loudnessCancelled.load())
        return;
    const int64_t mmioAt = ext->ext_Handle ? mmioSeek(ext->ext_Handle, 0, SEEK_CUR) : -1;
    const int64_t plainAt = GetFilePosition64(ext->ext_FileHandle);
    SHORT measured[5] = {};
    const int32_t result = halmora::seams::Metering().measureProjectLoudness(projekt, measured);
    if (result == 0)
        std::memcpy(fields, measured, sizeof measured);
    else if (result == 1)
        g_loudnessCancelled = true; // no further automatic measurement until the next start
    if (mmioAt >= 0)
        mmioSeek(ext->ext_Handle, static_cast<LONG>(mmioAt), SEEK_SET);
    if (plainAt >= 0)
        SeekFile64(ext->ext_FileHandle, plainAt);
}

bool PlainMode(const SampleInfo* sample, HMMIO mmio) { return !mmio && (sample->si_Flags & kPlainModeFlags); }
} // namespace broadcastwrite_detail

namespace bwd = broadcastwrite_detail;

std::string BuildIsrcXml(const char* isrc)
{
    std::string code;
    for (const char* p = isrc; p && *p; ++p)
    {
        if (*p == '-')
            continue;
        const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
        // Only the code's own characters go into the XML text: nothing needs escaping.
        if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')))
            return {};
        code += c;
    }
    if (code.size() != 12)
        return {};
    std::string xml = "<ebucore:ebuCoreMain xmlns:dc=\"http://purl.org/dc/elements/1.1/\" "
                      "xmlns:ebucore=\"urn:ebu:metadata-schema:ebuCore_2012\">\n"
                      "<ebucore:coreMetadata>\n"
                      "<ebucore:identifier typeLabel=\"GUID\" typeDefinition=\"Globally Unique Identifier\" "
                      "formatLabel=\"ISRC\" formatDefinition=\"International Standard Recording Code\" "
                      "formatLink=\"http://www.ebu.ch/metadata/cs/ebu_IdentifierTypeCodeCS.xml#3.7\">\n"
                      "<dc:identifier>ISRC:"
                      + code
                      + "</dc:identifier>\n"
                        "</ebucore:identifier>\n"
                        "</ebucore:coreMetadata>\n"
                        "</ebucore:ebuCoreMain>";
    if (xml.size() > static_cast<size_t>(bwd::kXmlLimit))
        return {};
    return xml;
}

int32_t ReplaceAxmlChunkMmio(ProjektInfo*, SiExtension*, HMMIO file, DWORD length, const char* xml)
{
    if (!file)
        return 0;
    MMCKINFO riff{};
    riff.fccType = mmioFOURCC('W', 'A', 'V', 'E');
    mmioSeek(file, 0, SEEK_SET);
    if (mmioDescend(file, &riff, nullptr, MMIO_FINDRIFF) != MMSYSERR_NOERROR)
        return 0;
    MMCKINFO ck{};
    for (int32_t i = 0; i < 1000 && mmioDescend(file, &ck, &riff, 0) == MMSYSERR_NOERROR; ++i)
    {
        if (ck.ckid == bwd::kIdAxml || ck.ckid == bwd::kIdAxmlUpper)
        {
            if (xml && ck.cksize >= length)
            {
                mmioSeek(file, static_cast<LONG>(ck.dwDataOffset), SEEK_SET);
                return mmioWrite(file, xml, static_cast<LONG>(length)) == static_cast<LONG>(length) ? 1 : 0;
            }
            const DWORD junk = bwd::kIdJunk;
            mmioSeek(file, static_cast<LONG>(ck.dwDataOffset - 8), SEEK_SET);
            mmioWrite(file, reinterpret_cast<const char*>(&junk), 4);
            return 0;
        }
        const bool data = ck.ckid == bwd::kIdData;
        if (mmioAscend(file, &ck, 0) != MMSYSERR_NOERROR || data)
            break; // chunks behind the data are rewritten by the file's writer
    }
    return 0;
}

int32_t ReplaceAxmlChunkFile(ProjektInfo*, SiExtension*, HANDLE file, DWORD length, const char* xml)
{
    RiffChunkWalker walker;
    walker.Init();
    if (!file || !walker.Attach(file) || !walker.valid)
        return 0;
    for (int32_t i = 0; i < 1001 && walker.NextChunkInForm(); ++i)
    {
        if (!walker.chunkOpen)
            continue;
        if (walker.chunkId == bwd::kIdAxml || walker.chunkId == bwd::kIdAxmlUpper)
        {
            if (xml && walker.chunkSize >= length)
                return WriteAt64(file, walker.chunkStart + 8, xml, length) ? 1 : 0;
            const DWORD junk = bwd::kIdJunk;
            WriteAt64(file, walker.chunkStart, &junk, 4);
            return 0;
        }
        const bool data = walker.chunkId == bwd::kIdData;
        walker.CloseChunk(0);
        if (data)
            break;
    }
    return 0;
}

int32_t WriteEbuCoreXml(ProjektInfo* projekt, SampleInfo* sample, HMMIO mmioFile, int32_t bextOnly, int32_t partIndex,
                        HANDLE plainFile)
{
    if (!sample || !sample->si_Extension)
        return 0;
    auto& seams = halmora::model::Seams();
    if (seams.getSetting("NoBWFExport", 0) || seams.getSetting("NoChunksAtWaveEnd", 0))
        return 0;
    LockPageAccess lock(true);
    if (!projekt)
        projekt = sample->si_Projekt;
    SiExtension* ext = sample->si_Extension;
    if (!bextOnly)
        bwd::MeasureLoudness(projekt, sample);

    // ISRC: the exported CD track's takes precedence over the sample's own.
    if (!bextOnly && halmora::model::IsFeatureEnabled(42))
    {
        if (const char* trackIsrc = halmora::seams::Disc().exportingTrackIsrc())
            halmora::Format(ext->ext_Isrc, sizeof ext->ext_Isrc, "%s", trackIsrc);
        const std::string xml = ext->ext_Isrc[0] ? BuildIsrcXml(ext->ext_Isrc) : std::string();
        if (!xml.empty())
        {
            PurgeKeptChunks(sample, KEPT_XML);
            const auto length = static_cast<DWORD>(xml.size() + 1);
            int32_t replaced = 0;
            if (bwd::PlainMode(sample, mmioFile))
            {
                HANDLE h = plainFile ? plainFile : ext->ext_FileHandle;
                const int64_t at = GetFilePosition64(h);
                replaced = ReplaceAxmlChunkFile(projekt, ext, h, length, xml.c_str());
                if (at >= 0)
                    SeekFile64(h, at);
            }
            else if (HMMIO m = mmioFile ? mmioFile : ext->ext_Handle)
            {
                const LONG at = mmioSeek(m, 0, SEEK_CUR);
                replaced = ReplaceAxmlChunkMmio(projekt, ext, m, length, xml.c_str());
                mmioSeek(m, at, SEEK_SET);
            }
            if (!replaced)
                bwd::PrependTrailingChunk(ext, bwd::kIdAxml, xml.c_str(), length);
        }
    }

    if (!bextOnly && (seams.getSetting("Flags6", 0) & 0x1) && sample->si_Linked && sample->si_Linked->si_Length > 0
        && sample->si_Channels > 0 && !(projekt && (projekt->pi_Flags & bwd::kProjectNoLevl)))
    {
        std::vector<BYTE> levl;
        PurgeKeptChunks(sample, KEPT_LEVELS);
        if (bwd::BuildLevl(projekt, sample, levl))
            bwd::PrependTrailingChunk(ext, bwd::kIdLevl, levl.data(), static_cast<DWORD>(levl.size()));
    }

    if (bwd::PlainMode(sample, mmioFile))
    {
        HANDLE h = plainFile ? plainFile : ext->ext_FileHandle;
        if (!h)
            return 0;
        const int64_t at = GetFilePosition64(h);
        if (WriteBextChunkFile(projekt, ext, h))
            return SeekFile64(h, at); // rewritten in place before the data: the caller goes on here
        RiffChunkWalker walker;
        walker.Init();
        return walker.Attach(h) && walker.valid && SeekFile64(h, at) && walker.CreateChunk(bwd::kIdBext)
                       && WriteBextBodyFile(projekt, ext, h) && walker.CloseChunk(1)
                   ? 1
                   : 0;
    }
    HMMIO m = mmioFile ? mmioFile : ext->ext_Handle;
    if (!m)
        return 0;
    const LONG at = mmioSeek(m, 0, SEEK_CUR);
    const DWORD size = kBextImageBytes + broadcast_detail::HistoryChunkBytes(ext);
    if (at < 0 || static_cast<int64_t>(at) + size > bwd::kMmioLimit)
        return 0;
    if (!WriteBextChunkMmio(projekt, ext, m))
    {
        mmioSeek(m, at, SEEK_SET);
        MMCKINFO ck{};
        ck.ckid = bwd::kIdBext;
        ck.cksize = size;
        if (mmioCreateChunk(m, &ck, 0) != MMSYSERR_NOERROR || !WriteBextBodyMmio(projekt, ext, m)
            || mmioAscend(m, &ck, 0) != MMSYSERR_NOERROR)
            return 0;
    }
    else
        mmioSeek(m, at, SEEK_SET); // rewritten in place before the data
    const int32_t parts = ext->ext_PartCount;
    if (!bextOnly && parts >= 2)
    {
        const std::vector<BYTE> cont = bwd::BuildCont(projekt, sample, partIndex, parts);
        MMCKINFO ck{};
        ck.ckid = bwd::kIdCont;
        ck.cksize = static_cast<DWORD>(cont.size());
        if (mmioCreateChunk(m, &ck, 0) != MMSYSERR_NOERROR
            || mmioWrite(m, reinterpret_cast<const char*>(cont.data()), static_cast<LONG>(cont.size())) != static_cast<LONG>(cont.size())
            || mmioAscend(m, &ck, 0) != MMSYSERR_NOERROR)
            return 0;
    }
    return 1;
}

int32_t WriteEbuCoreXmlForProject(ProjektInfo* projekt, HMMIO mmioFile, int32_t bextOnly)
{
    auto* first = projekt ? static_cast<SampleInfo*>(GetHead(&projekt->pi_Tracks)) : nullptr;
    return first ? WriteEbuCoreXml(projekt, first, mmioFile, bextOnly, 0, nullptr) : 0;
}

int32_t WriteTrailingMetadataChunks(const SampleInfo* sample, HMMIO mmioFile, HANDLE plainFile)
{
    const SiExtension* ext = sample ? sample->si_Extension : nullptr;
    if (!ext || !ext->ext_KeptChunks)
        return 1;
    const BYTE* buffer = ext->ext_KeptChunks;
    const DWORD size = ext->ext_KeptChunksSize;
    for (DWORD at = 0; size - at >= 8;)
    {
        DWORD id, length;
        std::memcpy(&id, buffer + at, 4);
        std::memcpy(&length, buffer + at + 4, 4);
        const uint64_t whole = 8ull + length + (length & 1);
        if (whole > size - at)
            break;
        if (id == bwd::kIdAxml || id == bwd::kIdLevl)
        {
            const auto n = static_cast<DWORD>(whole);
            const bool written = mmioFile ? MyWrite(mmioFile, buffer + at, static_cast<LONG>(n), ext->ext_FileName, 0) == static_cast<LONG>(n)
                                          : [&] {
                                                DWORD done = 0;
                                                return WriteFile(plainFile, buffer + at, n, &done, nullptr) && done == n;
                                            }();
            if (!written)
                return 0;
        }
        at += static_cast<DWORD>(whole);
    }
    return 1;
}
