// Reading the broadcast metadata of a sample file: bext with its coding history, the ISRC of an
// axml chunk, the levl peak envelope into the overview, and the chunks behind the audio data.
#include "formats/Broadcast.h"

#include "formats/BroadcastDetail.h"
#include "model/base/EngineLocks.h"
#include "model/base/ExecListOps.h"
#include "model/base/Memory.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "model/records/SiExtension.h"
#include "model/store/FileNames.h"
#include "model/store/RiffAccess.h"
#include "model/store/SampleStoreSeams.h"
#include "model/store/VPointer.h"
#include "model/store/seams/ProjectioServices.h"
#include "platform/base/WinFormat.h"
#include "platform/files/FileApi.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <strings.h>
#include <vector>

namespace broadcastread_detail
{
constexpr DWORD kIdBext = mmioFOURCC('b', 'e', 'x', 't');
constexpr DWORD kIdBextUpper = mmioFOURCC('B', 'E', 'X', 'T');
constexpr DWORD kIdLevl = mmioFOURCC('l', 'e', 'v', 'l');
constexpr DWORD kIdLevlUpper = mmioFOURCC('L', 'E', 'V', 'L');
constexpr DWORD kIdAxml = mmioFOURCC('a', 'x', 'm', 'l');
constexpr DWORD kIdAxmlUpper = mmioFOURCC('A', 'X', 'M', 'L');
constexpr DWORD kIdData = mmioFOURCC('d', 'a', 't', 'a');
constexpr DWORD kIdCont = mmioFOURCC('c', 'o', 'n', 't');
constexpr int64_t kBextLimit = 102400;
constexpr DWORD kAxmlLimit = 10240;
constexpr int32_t kWalkLimit = 1001;
constexpr int32_t kHistoryMemType = 9;
constexpr int32_t kTrailingMemType = 9;
// Chunks behind the data are carried through a save up to this size in all; more is logged.
constexpr int64_t kTrailingLimit = 256ll << 20;
constexpr char kIsrcMarker[] = "<dc:identifier>ISRC:";

// Reads `n` bytes from the current chunk's data.
using ChunkReader = std::function<int64_t(void* buffer, int64_t n)>;

void TakeBext(SiExtension* ext, const std::vector<BYTE>& chunk)
{
    std::memset(&ext->ext_Broadcast, 0, kBextImageBytes);
    std::memcpy(&ext->ext_Broadcast, chunk.data(), std::min<size_t>(chunk.size(), kBextImageBytes));
    broadcast_detail::ReleaseHistory(ext);
    if (chunk.size() < kBextImageBytes + 1)
        return;
    // The history without the zero bytes that pad it, at least one character and a terminator.
    int64_t n = static_cast<int64_t>(chunk.size()) - 601;
    for (size_t end = chunk.size(); n > 2 && end > kBextImageBytes && chunk[end - 1] == 0; --end)
        --n;
    auto* history = static_cast<char*>(MyGlobalAllocMemPtr(static_cast<int32_t>(n), kHistoryMemType));
    if (!history)
        return;
    std::memcpy(history, chunk.data() + kBextImageBytes, static_cast<size_t>(n - 1));
    history[n - 1] = 0;
    ext->ext_CodingHistory = history;
    ext->ext_CodingHistorySize = static_cast<DWORD>(n);
}

void TakeAxml(SiExtension* ext, const std::vector<BYTE>& chunk)
{
    std::string text(reinterpret_cast<const char*>(chunk.data()), chunk.size());
    text.resize(strnlen(text.c_str(), text.size()));
    const char* found = strcasestr(text.c_str(), kIsrcMarker);
    // An identifier at the very start is no ISRC of this program's writing.
    if (!found || found == text.c_str())
        return;
    found += sizeof kIsrcMarker - 1;
    halmora::Format(ext->ext_Isrc, sizeof ext->ext_Isrc, "%.12s", found);
}

// One chunk of the walk: its id, its length and a reader of its data.
void VisitChunk(ProjektInfo* projekt, SampleInfo* sample, DWORD id, int64_t length, const ChunkReader& read, bool plain,
                HMMIO mmio, HANDLE file, int32_t* result)
{
    SiExtension* ext = sample->si_Extension;
    if (id == kIdBext || id == kIdBextUpper)
    {
        // A chunk this long is no bext of any writer: it is passed over, never allocated.
        if (length >= kBextLimit)
            return;
        std::vector<BYTE> chunk(static_cast<size_t>(length));
        chunk.resize(static_cast<size_t>(std::max<int64_t>(read(chunk.data(), length), 0)));
        TakeBext(ext, chunk);
        sample->si_ProcFlags |= kSampleHasBext;
        *result = 1;
    }
    else if (id == kIdLevl || id == kIdLevlUpper)
        ReadPeakEnvelopeChunk(projekt, sample, plain ? nullptr : mmio, plain ? file : nullptr, length);
    else if (id == kIdAxml || id == kIdAxmlUpper)
    {
        std::vector<BYTE> chunk(std::min<int64_t>(length, kAxmlLimit), 0);
        const int64_t got = read(chunk.data(), static_cast<int64_t>(chunk.size()));
        if (got > 0)
        {
            chunk.resize(static_cast<size_t>(got));
            TakeAxml(ext, chunk);
        }
    }
}

HMMIO OpenMmio(const std::string& path)
{
    char name[MAX_PATH];
    halmora::Format(name, sizeof name, "%s", path.c_str());
    return mmioOpenA(name, nullptr, MMIO_READ | MMIO_DENYNONE);
}

std::string MetadataFile(const SampleInfo* sample)
{
    const char* name = sample->si_Extension->ext_FileName;
    return (sample->si_Flags & SI_SPLIT_CHANNELS) ? SplitSetBaseName(name) : std::string(name);
}

// The levl peaks of one peak frame in the 16-bit range: positive and negative of each channel.
struct PeakFrame
{
    float positive[2];
    float negative[2];
};
} // namespace broadcastread_detail

namespace brd = broadcastread_detail;

int32_t ReadBroadcastChunks(ProjektInfo* projekt, SampleInfo* sample, HMMIO mmioFile)
{
    if (!sample || !sample->si_Extension)
        return 0;
    LockPageAccess lock(true);
    SiExtension* ext = sample->si_Extension;
    const std::string path = brd::MetadataFile(sample);
    int32_t result = 0;
    if ((sample->si_Flags & SI_PLAIN_HANDLE) && !mmioFile)
    {
        RiffChunkWalker walker;
        walker.Init();
        HANDLE h = ext->ext_FileHandle;
        if (h ? !walker.Attach(h) : !walker.OpenFile(path.c_str()))
            return 0;
        h = walker.file;
        for (int32_t i = 0; i < brd::kWalkLimit && walker.valid && walker.NextChunkInForm(); ++i)
        {
            if (!walker.chunkOpen)
                continue;
            const int64_t start = walker.chunkStart + 8;
            if (walker.chunkId != brd::kIdData)
                brd::VisitChunk(projekt, sample, walker.chunkId, walker.chunkSize,
                           [h, start](void* buffer, int64_t n) -> int64_t {
                               DWORD got = 0;
                               return SeekFile64(h, start) && ReadFile(h, buffer, static_cast<DWORD>(n), &got, nullptr) ? got : 0;
                           },
                           true, nullptr, h, &result);
            walker.CloseChunk(0);
        }
        walker.Close();
        return result;
    }
    HMMIO m = mmioFile ? mmioFile : ext->ext_Handle;
    const bool own = !m;
    if (own)
        m = brd::OpenMmio(path);
    if (!m)
        return 0;
    MMCKINFO riff{};
    riff.fccType = mmioFOURCC('W', 'A', 'V', 'E');
    mmioSeek(m, 0, SEEK_SET);
    if (mmioDescend(m, &riff, nullptr, MMIO_FINDRIFF) == MMSYSERR_NOERROR)
    {
        MMCKINFO ck{};
        for (int32_t i = 0; i < brd::kWalkLimit && mmioDescend(m, &ck, &riff, 0) == MMSYSERR_NOERROR; ++i)
        {
            const LONG start = static_cast<LONG>(ck.dwDataOffset);
            brd::VisitChunk(projekt, sample, ck.ckid, ck.cksize,
                       [m, start](void* buffer, int64_t n) -> int64_t {
                           return mmioSeek(m, start, SEEK_SET) == start ? mmioRead(m, static_cast<HPSTR>(buffer), static_cast<LONG>(n)) : 0;
                       },
                       false, m, nullptr, &result);
            mmioSeek(m, start, SEEK_SET);
            if (mmioAscend(m, &ck, 0) != MMSYSERR_NOERROR)
                break;
        }
    }
    if (own)
        mmioClose(m, 0);
    return result;
}

void ReadPeakEnvelopeChunk(ProjektInfo* projekt, SampleInfo* sample, HMMIO mmioFile, HANDLE file, int64_t length)
{
    if (!sample || !sample->si_Extension || !(halmora::model::Seams().getSetting("Flags6", 0) & 0x2))
        return;
    SampleInfo* overview = sample->si_Linked;
    if (!overview || overview->si_Length <= 0
        || halmora::seams::Projectio().loadPeakFileIfCurrent(projekt, sample->si_Extension))
        return;
    auto read = [mmioFile, file](void* buffer, int64_t n) -> int64_t {
        if (mmioFile)
            return mmioRead(mmioFile, static_cast<HPSTR>(buffer), static_cast<LONG>(n));
        DWORD got = 0;
        return ReadFile(file, buffer, static_cast<DWORD>(n), &got, nullptr) ? got : 0;
    };
    BYTE header[120] = {};
    const int64_t headerBytes = std::min<int64_t>(length, sizeof header);
    if (read(header, headerBytes) != headerBytes)
        return;
    uint32_t field[8];
    std::memcpy(field, header, sizeof field);
    const uint32_t format = field[1], points = field[2], channels = field[4], offset = field[7];
    int64_t peakFrames = field[5];
    const bool known = format == 1 || format == 2 || format == 257 || format == 258;
    // Peaks that would start inside the header, or lie past the chunk, are refused.
    if (peakFrames == 0 || (points != 1 && points != 2) || (channels != 1 && channels != 2) || !known || offset < 128
        || offset - 8 > length)
        return;
    int64_t skip = static_cast<int64_t>(offset) - 128;
    for (BYTE scratch[256]; skip > 0;)
    {
        const int64_t n = std::min<int64_t>(skip, sizeof scratch);
        if (read(scratch, n) != n)
            return;
        skip -= n;
    }
    if (projekt)
        projekt->pi_DrawLock &= ~PI_DL_OVERVIEW_PENDING;
    sample->si_State &= ~SIS_OVERVIEW_PENDING;
    const bool pairs = (sample->si_ProcFlags & SIP_MINMAX_PAIRS) != 0;
    const bool stereo = sample->si_Channels == 2;
    int64_t entries = pairs ? overview->si_Length / 2 : overview->si_Length;
    if (stereo)
        entries /= 2;
    const int64_t valueBytes = (format == 2 || format == 258) ? 2 : 1;
    const int64_t frameBytes = valueBytes * channels * points;
    peakFrames = std::min(peakFrames, (length - offset + 8) / frameBytes);
    if (peakFrames <= 0 || entries <= 0)
        return;
    const float scale = format == 1 ? 128.0f : format == 2 ? 0.5f : format == 257 ? 256.0f : 1.0f;
    VPointer* vp = CreateVPointer(overview, 0, VP_WRITE, overview->si_ValueSize, "levl", __LINE__, 1, nullptr);
    if (!vp)
        return;
    std::vector<BYTE> block(static_cast<size_t>(1024 * frameBytes));
    int64_t blockFirst = -1, blockFrames = 0, fileFrame = 0;
    auto value = [&](const BYTE* p) -> float {
        switch (format)
        {
        case 1: return static_cast<float>(p[0]) * scale;
        case 2: return static_cast<float>(p[0] | (p[1] << 8)) * scale;
        case 257: return std::abs(static_cast<float>(static_cast<int8_t>(p[0]))) * scale;
        default: return std::abs(static_cast<float>(static_cast<int16_t>(p[0] | (p[1] << 8)))) * scale;
        }
    };
    auto frameAt = [&](int64_t index, brd::PeakFrame* f) -> bool {
        if (index < blockFirst || index >= blockFirst + blockFrames)
        {
            // Frames the overview does not use are read past.
            for (int64_t gap = (index - fileFrame) * frameBytes; gap > 0;)
            {
                const int64_t n = std::min<int64_t>(gap, static_cast<int64_t>(block.size()));
                if (read(block.data(), n) != n)
                    return false;
                gap -= n;
            }
            blockFirst = index;
            blockFrames = std::min<int64_t>(1024, peakFrames - index);
            if (read(block.data(), blockFrames * frameBytes) != blockFrames * frameBytes)
                return false;
            fileFrame = index + blockFrames;
        }
        const BYTE* p = block.data() + (index - blockFirst) * frameBytes;
        for (uint32_t c = 0; c < 2; ++c)
        {
            const uint32_t src = c < channels ? c : 0;
            const BYTE* v = p + src * points * valueBytes;
            f->positive[c] = value(v);
            f->negative[c] = points == 2 ? value(v + valueBytes) : f->positive[c];
        }
        return true;
    };
    // Peak frames are read forward only: the chunk is read once, in blocks.
    for (int64_t k = 0; k < entries; ++k)
    {
        brd::PeakFrame f{};
        const int64_t index = std::min(k * peakFrames / entries, peakFrames - 1);
        if (!frameAt(index, &f))
            break;
        if (pairs)
        {
            if (stereo)
                for (int c = 0; c < 2; ++c)
                {
                    WriteSampleScaled(vp, f.positive[c]);
                    WriteSampleScaled(vp, -f.negative[c]);
                }
            else
            {
                WriteSampleScaled(vp, std::max(f.positive[0], f.positive[1]));
                WriteSampleScaled(vp, -std::max(f.negative[0], f.negative[1]));
            }
        }
        else if (stereo)
        {
            WriteSampleScaled(vp, std::max(f.positive[0], f.negative[0]));
            WriteSampleScaled(vp, std::max(f.positive[1], f.negative[1]));
        }
        else
            WriteSampleScaled(vp, std::max({f.positive[0], f.negative[0], f.positive[1], f.negative[1]}));
    }
    FreeVPointer(vp, "levl", __LINE__);
    halmora::seams::Projectio().overviewUpdated(projekt);
}

int32_t ReadTrailingChunks(SampleInfo* sample, HMMIO mmioFile)
{
    if (!sample || !sample->si_Extension)
        return 0;
    SiExtension* ext = sample->si_Extension;
    if (ext->ext_KeptChunks)
        MyGlobalFreeMemPtr(ext->ext_KeptChunks, static_cast<int32_t>(MyGetMemSize(ext->ext_KeptChunks)), brd::kTrailingMemType);
    ext->ext_KeptChunks = nullptr;
    ext->ext_KeptChunksSize = 0;
    LockPageAccess lock(true);
    auto keep = [ext](int64_t count, const std::function<int64_t(BYTE*, int64_t)>& read) {
        if (count <= 0)
            return;
        if (count >= brd::kTrailingLimit)
        {
            halmora::model::Seams().writeProgramLog("ReadTrailingChunks: chunks behind the data too large to keep");
            return;
        }
        auto* buffer = static_cast<BYTE*>(MyGlobalAllocMemPtr(static_cast<int32_t>(count), brd::kTrailingMemType));
        if (!buffer)
            return;
        const int64_t got = read(buffer, count);
        if (got <= 0)
        {
            MyGlobalFreeMemPtr(buffer, static_cast<int32_t>(MyGetMemSize(buffer)), brd::kTrailingMemType);
            return;
        }
        ext->ext_KeptChunks = buffer;
        ext->ext_KeptChunksSize = static_cast<DWORD>(got);
    };
    if (!(sample->si_Flags & SI_PLAIN_HANDLE))
    {
        HMMIO m = mmioFile ? mmioFile : ext->ext_Handle;
        if (!m)
            return 0;
        MMCKINFO riff{};
        riff.fccType = mmioFOURCC('W', 'A', 'V', 'E');
        mmioSeek(m, 0, SEEK_SET);
        if (mmioDescend(m, &riff, nullptr, MMIO_FINDRIFF) != MMSYSERR_NOERROR)
            return 0;
        int64_t dataEnd = -1, walkEnd = -1;
        MMCKINFO ck{};
        for (int32_t i = 0; i < brd::kWalkLimit && mmioDescend(m, &ck, &riff, 0) == MMSYSERR_NOERROR; ++i)
        {
            const int64_t end = static_cast<int64_t>(ck.dwDataOffset) + ck.cksize + (ck.cksize & 1);
            if (ck.ckid == brd::kIdData)
                dataEnd = end;
            walkEnd = end;
            if (mmioAscend(m, &ck, 0) != MMSYSERR_NOERROR)
                break;
        }
        if (dataEnd >= 0 && walkEnd > dataEnd)
            keep(walkEnd - dataEnd, [m, dataEnd](BYTE* buffer, int64_t n) -> int64_t {
                return mmioSeek(m, static_cast<LONG>(dataEnd), SEEK_SET) == dataEnd
                           ? mmioRead(m, reinterpret_cast<HPSTR>(buffer), static_cast<LONG>(n))
                           : 0;
            });
        return 1;
    }
    const std::string path = brd::MetadataFile(sample);
    HANDLE h = ext->ext_FileHandle;
    const bool own = !h;
    if (own)
    {
        h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
        if (h == INVALID_HANDLE_VALUE)
            return 0;
    }
    int64_t size = 0, position = 0;
    if (FindRiffChunk(h, brd::kIdData, &size, 0, &position))
    {
        const int64_t dataEnd = position + size + (size & 1);
        const int64_t fileSize = GetFileSize64(h);
        if (fileSize > dataEnd && size < fileSize)
            keep(fileSize - dataEnd, [h, dataEnd](BYTE* buffer, int64_t n) -> int64_t {
                DWORD got = 0;
                return SeekFile64(h, dataEnd) && ReadFile(h, buffer, static_cast<DWORD>(n), &got, nullptr) ? got : 0;
            });
    }
    if (own)
        CloseHandle(h);
    return 1;
}

void CopyTrailingChunks(ProjektInfo* source, ProjektInfo* destination)
{
    if (!source || !destination || source->pi_Kind != PI_KIND_WAVE || destination->pi_Kind != PI_KIND_WAVE)
        return;
    ListNode* s = GetHead(&source->pi_Tracks);
    ListNode* d = GetHead(&destination->pi_Tracks);
    for (; s && d; s = GetSucc(s), d = GetSucc(d))
    {
        SiExtension* from = static_cast<SampleInfo*>(s)->si_Extension;
        SiExtension* to = static_cast<SampleInfo*>(d)->si_Extension;
        if (!from || !to || !from->ext_KeptChunks || !from->ext_KeptChunksSize)
            continue;
        auto* copy = static_cast<BYTE*>(MyGlobalAllocMemPtr(static_cast<int32_t>(from->ext_KeptChunksSize), brd::kTrailingMemType));
        if (!copy)
            continue;
        std::memcpy(copy, from->ext_KeptChunks, from->ext_KeptChunksSize);
        if (to->ext_KeptChunks)
            MyGlobalFreeMemPtr(to->ext_KeptChunks, static_cast<int32_t>(MyGetMemSize(to->ext_KeptChunks)), brd::kTrailingMemType);
        to->ext_KeptChunks = copy;
        to->ext_KeptChunksSize = from->ext_KeptChunksSize;
    }
}

int32_t ReadContChunk(ProjektInfo* projekt)
{
    auto* first = projekt ? static_cast<SampleInfo*>(GetHead(&projekt->pi_Tracks)) : nullptr;
    if (!first || !first->si_Extension)
        return 0;
    HANDLE h = CreateFileA(first->si_Extension->ext_FileName, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return 0;
    int64_t size = 0;
    BYTE cont[760];
    DWORD got = 0;
    if (FindRiffChunk(h, brd::kIdCont, &size, 0, nullptr))
        ReadFile(h, cont, static_cast<DWORD>(std::min<int64_t>(size, sizeof cont)), &got, nullptr);
    CloseHandle(h);
    return 0; // split sets are not rebuilt from the chunk
}
