// Writing and reading the project files of wave projects.
#include "projectio/WaveProjectFile.h"

#include "model/base/ExecListOps.h"
#include "model/projects/ProjektClose.h"
#include "model/records/SampleInfo.h"
#include "model/records/SiExtension.h"
#include "platform/files/Mmio.h"
#include "projectio/FileTypeCheck.h"
#include "projectio/ZezFile.h"
#include "projectio/ZezFormat.h"
#include "projectio/ZezKeptChunks.h"
#include "projectio/ZezProjektRecords.h"
#include "projectio/ZezSettings.h"

#include <algorithm>
#include <cstring>

namespace
{
constexpr FOURCC kWpfHdp = MakeZezId("SHDP");
constexpr FOURCC kWpfRap = MakeZezId("SRAP");
constexpr FOURCC kWpfData = MakeZezId("data");
constexpr FOURCC kWpfSplit = MakeZezId("lwav");
constexpr FOURCC kWpfMp3Tag = MakeZezId("mp3t");
constexpr LONG kWpfSplitRecord = 72;
constexpr LONG kWpfMaxParts = 16;
constexpr int64_t kWpfPartLimit = 0x7FFF0000;
constexpr DWORD kWpfNoSplitChunks = 0x8 | 0x10 | 0x2000 | 0x8000 | 0x20000;
constexpr int64_t kWpfMaxAudioBytes = int64_t{1} << 31; // what one RIFF chunk can hold

SampleInfo* WpfFirstTrack(ProjektInfo* p) { return static_cast<SampleInfo*>(GetHead(&p->pi_Tracks)); }

WaveProjectHeader WpfHeader(ProjektInfo* p, bool disk)
{
    WaveProjectHeader h{};
    SampleInfo* first = WpfFirstTrack(p);
    h.wh_Length = p->pi_Length;
    h.wh_Tracks = p->pi_Mode;
    h.wh_SampleRate = p->pi_SampleRate;
    h.wh_StorageFlags = p->pi_SampleFlags;
    h.wh_Constant4 = 4;
    if (first)
    {
        h.wh_Bits = first->si_Bits == 32 ? 24 : first->si_Bits;
        h.wh_RealBits = first->si_Bits;
        h.wh_BytesPerSample = first->si_ValueSize;
        if (first->si_Extension)
        {
            std::strncpy(h.wh_FileName, first->si_Extension->ext_FileName, sizeof h.wh_FileName - 1);
            if (disk && first->si_Extension->ext_PartCount > 1)
                h.wh_StorageFlags |= WH_SPLIT_FILE;
        }
    }
    if (disk && (p->pi_Flags & 0x10000000))
        h.wh_StorageFlags |= WH_PROJECT_BIT28;
    return h;
}

bool WpfBegin(ProjektInfo* p, const char* path, HMMIO file, MMCKINFO* form, bool disk)
{
    WaveProjectHeader h = WpfHeader(p, disk);
    form->fccType = ZEZ_FORM;
    return mmioCreateChunk(file, form, MMIO_CREATERIFF) == MMSYSERR_NOERROR &&
           WriteZezChunk(file, path, disk ? kWpfHdp : kWpfRap, &h, sizeof h);
}

bool WpfKept(ProjektInfo* p, const char* path, HMMIO file, bool mp3TagOnly)
{
    const ZezKeptState* kept = FindZezKeptChunks(p);
    if (!kept)
        return true;
    for (const ZezKeptChunk& chunk : kept->chunks)
    {
        if ((chunk.id == kWpfMp3Tag) != mp3TagOnly || chunk.id == kWpfSplit || chunk.id == ZEZ_ID_SETTINGS)
            continue;
        bool ok;
        if (chunk.id == FOURCC_LIST && chunk.data.size() >= 4)
        {
            MMCKINFO ck{};
            std::memcpy(&ck.fccType, chunk.data.data(), 4);
            ok = mmioCreateChunk(file, &ck, MMIO_CREATELIST) == MMSYSERR_NOERROR &&
                 mmioWrite(file, reinterpret_cast<const char*>(chunk.data.data() + 4), static_cast<LONG>(chunk.data.size() - 4)) ==
                     static_cast<LONG>(chunk.data.size() - 4) &&
                 mmioAscend(file, &ck, 0) == MMSYSERR_NOERROR;
        }
        else
            ok = WriteZezChunk(file, path, chunk.id, chunk.data.data(), static_cast<LONG>(chunk.data.size()));
        if (!ok)
            return false;
    }
    return true;
}

// The chunks every wave project file carries after its markers: the stored views and the
// settings record (the one read from the file with the project's fields, or a new one).
bool WpfViewsAndSettings(ProjektInfo* p, const char* path, HMMIO file)
{
    if (!WriteZezViewSnapshots(p, path, file))
        return false;
    const std::vector<BYTE>* read = nullptr;
    if (const ZezKeptState* kept = FindZezKeptChunks(p))
        for (const ZezKeptChunk& chunk : kept->chunks)
            if (chunk.id == ZEZ_ID_SETTINGS)
            {
                read = &chunk.data;
                break;
            }
    const std::vector<BYTE> settings = BuildZezSettings(p, read);
    return WriteZezChunk(file, path, ZEZ_ID_SETTINGS, settings.data(), static_cast<LONG>(settings.size()));
}

// Writes exactly bytes of the track's audio: its memory blocks in order, then silence.
bool WpfTrackAudio(SampleInfo* si, HMMIO file, int64_t bytes)
{
    int64_t written = 0;
    for (ListNode* node = GetHead(&si->si_BlockList); node && written < bytes; node = GetSucc(node))
    {
        auto* block = static_cast<BlockEntry*>(node);
        if (!block->be_Memory)
            return false; // blocks on disk are read back by the sample store, not here
        int64_t n = std::min<int64_t>(block->be_Size, bytes - written);
        if (mmioWrite(file, reinterpret_cast<const char*>(block->be_Memory), static_cast<LONG>(n)) != n)
            return false;
        written += n;
    }
    static const char silence[4096] = {};
    while (written < bytes)
    {
        LONG n = static_cast<LONG>(std::min<int64_t>(sizeof silence, bytes - written));
        if (mmioWrite(file, silence, n) != n)
            return false;
        written += n;
    }
    return true;
}

bool WpfRead(HMMIO file, void* buffer, LONG size) { return size == 0 || mmioRead(file, static_cast<HPSTR>(buffer), size) == size; }
} // namespace

int WriteSplitFileChunks(ProjektInfo* p, HMMIO file, const char* path)
{
    if (p->pi_SampleFlags & kWpfNoSplitChunks)
        return 1;
    LONG index = 0;
    for (ListNode* node = GetHead(&p->pi_Tracks); node; node = GetSucc(node), ++index)
    {
        auto* si = static_cast<SampleInfo*>(node);
        const SiExtension* ext = si->si_Extension;
        if (!ext || ext->ext_PartCount < 1)
            continue;
        LONG record[kWpfSplitRecord / 4] = {};
        LONG parts = std::min<LONG>(ext->ext_PartCount, kWpfMaxParts);
        record[0] = index;
        record[1] = parts;
        for (LONG i = 0; i < parts; ++i)
        {
            int64_t length = ext->ext_Parts[i].wp_End - ext->ext_Parts[i].wp_Start;
            record[2 + i] = static_cast<LONG>(length > kWpfPartLimit || length < 0 ? kWpfPartLimit : length);
        }
        if (!WriteZezChunk(file, path, kWpfSplit, record, sizeof record))
            return 0;
    }
    return 1;
}

int WriteHdpFile(ProjektInfo* p, const char* path, HMMIO file, int forced)
{
    if (!p || p->pi_Mode == 0)
        return 0;
    if (!forced && !(p->pi_SampleFlags & 0x20000000) && (p->pi_Flags & PI_F_READ_ONLY) && !(p->pi_Flags & 0x1000000) &&
        !(p->pi_StateWord & 0x8000000))
        return 1; // counts as written; the file is not touched
    if (!file)
        return 0;
    MMCKINFO form{};
    if (!WpfBegin(p, path, file, &form, true) || !WpfKept(p, path, file, true))
        return 0;
    if (!WriteZezRangeList(p, path, file) || !WriteZezMarkerLists(p, path, file) ||
        !WpfViewsAndSettings(p, path, file) || !WpfKept(p, path, file, false))
        return 0;
    WriteSplitFileChunks(p, file, path); // does not fail the file
    return mmioAscend(file, &form, 0) == MMSYSERR_NOERROR ? 1 : 0;
}

int WriteRapFile(ProjektInfo* p, const char* path, HMMIO file)
{
    if (!p || !file)
        return 0;
    MMCKINFO form{};
    if (!WpfBegin(p, path, file, &form, false))
        return 0;
    MMCKINFO data{};
    data.ckid = kWpfData;
    if (mmioCreateChunk(file, &data, 0) != MMSYSERR_NOERROR)
        return 0;
    int64_t total = 0;
    for (ListNode* node = GetHead(&p->pi_Tracks); node; node = GetSucc(node))
    {
        auto* si = static_cast<SampleInfo*>(node);
        const int64_t bytes = p->pi_Length * std::max<LONG>(si->si_Channels, 1) * si->si_ValueSize;
        total += bytes;
        if (bytes < 0 || total >= kWpfMaxAudioBytes || !WpfTrackAudio(si, file, bytes))
            return 0;
    }
    if (mmioAscend(file, &data, 0) != MMSYSERR_NOERROR)
        return 0;
    if (!WriteZezRangeList(p, path, file) || !WriteZezMarkerLists(p, path, file) ||
        !WpfViewsAndSettings(p, path, file) || !WpfKept(p, path, file, false))
        return 0;
    return mmioAscend(file, &form, 0) == MMSYSERR_NOERROR ? 1 : 0;
}

ProjektInfo* LoadWaveProjectFile(const char* path, WaveProjectFileContent* content)
{
    if (!path || !content || std::strlen(path) >= MAX_PATH)
        return nullptr;
    // Markers and ranges are read by the project reader; this adds the wave-project chunks.
    ZezLoadResult result{};
    *content = WaveProjectFileContent{};
    char name[MAX_PATH + 1];
    std::snprintf(name, sizeof name, "%s", path);
    HMMIO file = mmioOpenA(name, nullptr, MMIO_READ | MMIO_DENYWRITE);
    if (!file)
        return nullptr;
    ProjektInfo* p = nullptr;
    bool ok = false;
    MMCKINFO form{};
    form.fccType = ZEZ_FORM;
    LONG fileSize = mmioSeek(file, 0, SEEK_END);
    mmioSeek(file, 0, SEEK_SET);
    MMCKINFO ck{};
    if (mmioDescend(file, &form, nullptr, MMIO_FINDRIFF) == MMSYSERR_NOERROR &&
        static_cast<int64_t>(form.dwDataOffset) + form.cksize <= fileSize &&
        mmioDescend(file, &ck, &form, 0) == MMSYSERR_NOERROR && (ck.ckid == kWpfHdp || ck.ckid == kWpfRap) &&
        ck.dwDataOffset + static_cast<int64_t>(ck.cksize) <= static_cast<int64_t>(form.dwDataOffset) + form.cksize)
    {
        content->type = ck.ckid == kWpfHdp ? FT_HIDDEN_WAVE_PROJECT : FT_RAM_WAVE_PROJECT;
        LONG want = static_cast<LONG>(std::min<DWORD>(ck.cksize, sizeof(WaveProjectHeader)));
        ok = WpfRead(file, &content->header, want) && mmioAscend(file, &ck, 0) == MMSYSERR_NOERROR;
        content->header.wh_FileName[sizeof content->header.wh_FileName - 1] = 0;
        const WaveProjectHeader& h = content->header;
        ok = ok && h.wh_Tracks >= 0 && h.wh_Tracks <= 64 && h.wh_Length >= 0 && h.wh_Length <= MAX_PROJEKT_LENGTH;
        while (ok && mmioDescend(file, &ck, &form, 0) == MMSYSERR_NOERROR)
        {
            if (ck.dwDataOffset + static_cast<int64_t>(ck.cksize) > static_cast<int64_t>(form.dwDataOffset) + form.cksize)
            {
                ok = false;
                break;
            }
            if (ck.ckid == kWpfData && content->type == FT_RAM_WAVE_PROJECT && h.wh_Tracks > 0)
            {
                // Every track holds the same number of bytes.
                const DWORD each = ck.cksize / static_cast<DWORD>(h.wh_Tracks);
                for (LONG t = 0; ok && t < h.wh_Tracks; ++t)
                {
                    content->audio.emplace_back(each);
                    ok = WpfRead(file, content->audio.back().data(), static_cast<LONG>(each));
                }
            }
            else if (ck.ckid == kWpfSplit)
            {
                LONG record[kWpfSplitRecord / 4] = {};
                ok = WpfRead(file, record, static_cast<LONG>(std::min<DWORD>(ck.cksize, sizeof record)));
                if (ok && record[0] >= 0 && record[0] < h.wh_Tracks)
                {
                    content->partLengths.resize(static_cast<size_t>(h.wh_Tracks));
                    LONG parts = std::clamp<LONG>(record[1], 0, kWpfMaxParts);
                    content->partLengths[static_cast<size_t>(record[0])].assign(record + 2, record + 2 + parts);
                }
            }
            ok = ok && mmioAscend(file, &ck, 0) == MMSYSERR_NOERROR;
        }
    }
    mmioClose(file, 0);
    if (!ok)
        return nullptr;
    // The shared chunks (ranges, markers, settings and the rest) go through the project reader,
    // which accepts both header chunks.
    p = LoadZez(path, 0, &result);
    if (!p)
        return nullptr;
    // The reader makes a wave project from the leading "SHDP" or "SRAP"; a virtual project is
    // listed as one and must not change its kind.
    if (p->pi_Kind != PI_KIND_WAVE)
    {
        DeleteProjekt(p);
        return nullptr;
    }
    p->pi_Length = content->header.wh_Length;
    p->pi_SampleRate = content->header.wh_SampleRate;
    p->pi_SampleFlags = content->header.wh_StorageFlags;
    // The audio and the part lengths are in content; only what the next save writes back stays.
    ZezKeptState& kept = ZezKeptChunksFor(p);
    std::erase_if(kept.chunks, [](const ZezKeptChunk& c) { return c.id == kWpfData || c.id == kWpfSplit || c.id == kWpfHdp || c.id == kWpfRap; });
    return p;
}
