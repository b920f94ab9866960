// Writing a project's metadata chunks behind the audio of a wave file, through the multimedia
// layer (files below 2 GiB) or a plain file (any size, RF64).
#include "formats/RiffMetadata.h"

#include "formats/MarkerChunk.h"
#include "model/base/Diagnostics.h"
#include "model/base/ExecListOps.h"
#include "model/base/ModelHooks.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "model/records/SiExtension.h"
#include "model/store/RiffAccess.h"
#include "model/store/SampleStoreSeams.h"
#include "platform/files/FileApi.h"

#include <algorithm>
#include <cstring>
#include <strings.h>
#include <vector>

namespace riffexport_detail
{
constexpr DWORD kSamplerHeader = 36;
constexpr DWORD kSamplerLoop = 24;
constexpr int64_t kMmioCueLimit = 0x7FFFFF00;
constexpr DWORD kCuePointBytes = 24;
constexpr DWORD kInfoIds[kInfoTextCount] = {
    mmioFOURCC('I', 'N', 'A', 'M'), mmioFOURCC('I', 'C', 'M', 'T'), mmioFOURCC('I', 'S', 'B', 'J'),
    mmioFOURCC('I', 'K', 'E', 'Y'), mmioFOURCC('I', 'S', 'F', 'T'), mmioFOURCC('I', 'E', 'N', 'G'),
    mmioFOURCC('I', 'T', 'C', 'H'), mmioFOURCC('I', 'C', 'O', 'P'), mmioFOURCC('I', 'A', 'R', 'T')};

void Put32(BYTE* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<BYTE>(v >> (8 * i));
}

uint32_t Clamp32(int64_t v) { return static_cast<uint32_t>(std::clamp<int64_t>(v, 0, 0xFFFFFFFF)); }

// Where the chunks go: the multimedia layer or a plain file. Chunks nest one list deep.
class ChunkSink
{
public:
    virtual ~ChunkSink() = default;
    virtual bool Begin(DWORD id) = 0;
    virtual bool BeginList(DWORD type) = 0;
    virtual bool Write(const void* data, DWORD n) = 0;
    virtual bool End() = 0; // the chunk's size and pad byte
    virtual bool EndList() = 0;
    virtual int64_t Position() = 0;
    bool Chunk(DWORD id, const void* data, DWORD n) { return Begin(id) && (n == 0 || Write(data, n)) && End(); }
};

class MmioSink : public ChunkSink
{
public:
    explicit MmioSink(HMMIO file) : file_(file) {}
    bool Begin(DWORD id) override
    {
        chunk_ = MMCKINFO{};
        chunk_.ckid = id;
        return mmioCreateChunk(file_, &chunk_, 0) == MMSYSERR_NOERROR;
    }
    bool BeginList(DWORD type) override
    {
        list_ = MMCKINFO{};
        list_.fccType = type;
        return mmioCreateChunk(file_, &list_, MMIO_CREATELIST) == MMSYSERR_NOERROR;
    }
    bool Write(const void* data, DWORD n) override
    {
        return mmioWrite(file_, static_cast<const char*>(data), static_cast<LONG>(n)) == static_cast<LONG>(n);
    }
    bool End() override { return AscendChunkFixingSize(file_, &chunk_) != 0; }
    bool EndList() override { return AscendChunkFixingSize(file_, &list_) != 0; }
    int64_t Position() override { return mmioSeek(file_, 0, SEEK_CUR); }

private:
    HMMIO file_;
    MMCKINFO chunk_{};
    MMCKINFO list_{};
};

class PlainSink : public ChunkSink
{
public:
    explicit PlainSink(HANDLE file) : file_(file) {}
    bool Begin(DWORD id) override
    {
        chunk_ = GetFilePosition64(file_);
        return chunk_ >= 0 && WriteChunkHeader(file_, id, 0);
    }
    bool BeginList(DWORD type) override
    {
        list_ = GetFilePosition64(file_);
        return list_ >= 0 && WriteListHeader(file_, type, 0);
    }
    bool Write(const void* data, DWORD n) override
    {
        DWORD written = 0;
        return WriteFile(file_, data, n, &written, nullptr) && written == n;
    }
    bool End() override { return Close(chunk_); }
    bool EndList() override { return Close(list_); }
    int64_t Position() override { return GetFilePosition64(file_); }

private:
    bool Close(int64_t start)
    {
        const int64_t p = GetFilePosition64(file_);
        if (start < 0 || p < start + 8)
            return false;
        BYTE size[4];
        Put32(size, Clamp32(p - start - 8));
        const BYTE pad = 0;
        return WriteAt64(file_, start + 4, size, 4) && SeekFile64(file_, p) && (!((p - start) & 1) || Write(&pad, 1));
    }
    HANDLE file_;
    int64_t chunk_ = -1;
    int64_t list_ = -1;
};

bool IsTakeRange(const MarkerListEntry* range)
{
    return range->mle_Name && strncmp(range->mle_Name, "Take", 4) == 0;
}

struct Counts
{
    int32_t markers = 0;                 // exported markers
    int32_t ranges = 0;                  // ranges other than takes
    const MarkerListEntry* take = nullptr;
};

Counts Count(ProjektInfo* projekt, bool patcher)
{
    Counts c;
    for (ListNode* n = GetHead(&projekt->pi_RangeList); n; n = GetSucc(n))
    {
        const auto* range = static_cast<const MarkerListEntry*>(n);
        if (IsTakeRange(range))
        {
            if (!c.take && range->mle_TakeText && range->mle_TakeText[0])
                c.take = range;
        }
        else
            ++c.ranges;
    }
    for (ListNode* n = GetHead(&projekt->pi_Markers[0]); n; n = GetSucc(n))
        if (IsCueExportMarker(static_cast<const MarkerListEntry*>(n), patcher))
            ++c.markers;
    return c;
}

bool WriteSampler(ProjektInfo* projekt, ChunkSink& sink)
{
    const RangeInfo& range = projekt->pi_RangeInfo;
    const bool selection = range.ri_Left < range.ri_Right;
    std::vector<BYTE> record;
    if (projekt->pi_SamplerRecord && projekt->pi_SamplerRecordSize >= kSamplerHeader)
    {
        // The loops that follow the header, whatever count the header states.
        const DWORD loops = (projekt->pi_SamplerRecordSize - kSamplerHeader) / kSamplerLoop;
        record.assign(projekt->pi_SamplerRecord, projekt->pi_SamplerRecord + kSamplerHeader + loops * kSamplerLoop);
        if (!selection)
        {
            if (loops == 1)
                return true; // that loop was the range
        }
        else
        {
            if (loops == 0)
                record.resize(kSamplerHeader + kSamplerLoop, 0);
            Put32(record.data() + kSamplerHeader + 8, Clamp32(range.ri_Left));
            Put32(record.data() + kSamplerHeader + 12, Clamp32(range.ri_Right - 1));
            // The kept record takes the range selection into its first loop.
            std::memcpy(projekt->pi_SamplerRecord + kSamplerHeader, record.data() + kSamplerHeader,
                        std::min<size_t>(kSamplerLoop, projekt->pi_SamplerRecordSize - kSamplerHeader));
        }
        Put32(record.data() + 28, static_cast<uint32_t>((record.size() - kSamplerHeader) / kSamplerLoop));
    }
    else
    {
        if (!selection)
            return true;
        record.assign(kSamplerHeader + kSamplerLoop, 0);
        Put32(record.data() + 28, 1);
        Put32(record.data() + kSamplerHeader + 8, Clamp32(range.ri_Left));
        Put32(record.data() + kSamplerHeader + 12, Clamp32(range.ri_Right - 1));
    }
    return sink.Chunk(mmioFOURCC('s', 'm', 'p', 'l'), record.data(), static_cast<DWORD>(record.size()));
}

// "cue " and LIST "adtl". Markers are numbered 1..m in order, ranges m+1.. in order: the ids of
// markers and ranges never coincide, whatever the filter skips.
bool WriteCuesAndLabels(ProjektInfo* projekt, ChunkSink& sink, bool patcher, const Counts& c, bool lists)
{
    std::vector<BYTE> cue(4 + kCuePointBytes * static_cast<size_t>(c.markers + c.ranges), 0);
    Put32(cue.data(), static_cast<uint32_t>(c.markers + c.ranges));
    size_t at = 4;
    auto point = [&cue, &at](LONG id, int64_t position) {
        BYTE* p = cue.data() + at;
        Put32(p, static_cast<uint32_t>(id));
        Put32(p + 4, Clamp32(position));
        std::memcpy(p + 8, "data", 4);
        Put32(p + 20, Clamp32(position));
        at += kCuePointBytes;
    };
    LONG id = 0;
    for (ListNode* n = GetHead(&projekt->pi_Markers[0]); n; n = GetSucc(n))
    {
        auto* marker = static_cast<MarkerListEntry*>(n);
        if (!IsCueExportMarker(marker, patcher))
            continue;
        marker->mle_CueId = ++id;
        point(id, marker->mle_Position);
    }
    for (ListNode* n = GetHead(&projekt->pi_RangeList); n; n = GetSucc(n))
    {
        auto* range = static_cast<MarkerListEntry*>(n);
        if (IsTakeRange(range))
            continue;
        range->mle_CueId = ++id;
        point(id, range->mle_Position);
    }
    if (!sink.Chunk(mmioFOURCC('c', 'u', 'e', ' '), cue.data(), static_cast<DWORD>(cue.size())))
        return false;
    if (!lists)
        return true;
    if (!sink.BeginList(mmioFOURCC('a', 'd', 't', 'l')))
        return false;
    auto label = [&sink](const MarkerListEntry* entry) {
        BYTE idBytes[4];
        Put32(idBytes, static_cast<uint32_t>(entry->mle_CueId));
        const char* name = entry->mle_Name ? entry->mle_Name : "";
        return sink.Begin(mmioFOURCC('l', 'a', 'b', 'l')) && sink.Write(idBytes, 4)
               && sink.Write(name, static_cast<DWORD>(std::strlen(name) + 1)) && sink.End();
    };
    for (ListNode* n = GetHead(&projekt->pi_Markers[0]); n; n = GetSucc(n))
    {
        const auto* marker = static_cast<const MarkerListEntry*>(n);
        if (IsCueExportMarker(marker, patcher) && !label(marker))
            return false;
    }
    for (ListNode* n = GetHead(&projekt->pi_RangeList); n; n = GetSucc(n))
    {
        const auto* range = static_cast<const MarkerListEntry*>(n);
        if (IsTakeRange(range))
            continue;
        BYTE ltxt[20] = {};
        Put32(ltxt, static_cast<uint32_t>(range->mle_CueId));
        Put32(ltxt + 4, Clamp32(range->mle_End - range->mle_Position));
        std::memcpy(ltxt + 8, "rgn ", 4);
        if (!sink.Chunk(mmioFOURCC('l', 't', 'x', 't'), ltxt, sizeof ltxt))
            return false;
    }
    // Range names follow their "ltxt": a reader that turns the cue point into the range first
    // then finds the range by its id and names it.
    for (ListNode* n = GetHead(&projekt->pi_RangeList); n; n = GetSucc(n))
    {
        const auto* range = static_cast<const MarkerListEntry*>(n);
        if (!IsTakeRange(range) && range->mle_Name && range->mle_Name[0] && !label(range))
            return false;
    }
    return sink.EndList();
}

bool WriteTake(const MarkerListEntry* take, ChunkSink& sink)
{
    const size_t text = strnlen(take->mle_TakeText, MLE_TAKE_TEXT_SIZE - 1);
    std::vector<BYTE> record(text + 21 + ((text + 21) & 1), 0);
    Put32(record.data(), 20);
    std::memcpy(record.data() + 8, &take->mle_TakeValue, 8);
    std::memcpy(record.data() + 16, take->mle_TakeText, text);
    return sink.Chunk(mmioFOURCC('Y', 'Q', 'r', 't'), record.data(), static_cast<DWORD>(record.size()));
}

bool WriteDescriptive(ProjektInfo* projekt, ChunkSink& sink, bool lists)
{
    if (lists)
    {
        if (!sink.BeginList(mmioFOURCC('I', 'N', 'F', 'O')))
            return false;
        for (int32_t i = 0; i < kInfoTextCount; ++i)
        {
            const char* text = projekt->pi_InfoTexts[i];
            if (text && text[0] && !sink.Chunk(kInfoIds[i], text, static_cast<DWORD>(std::strlen(text) + 1)))
                return false;
        }
        if (!sink.EndList())
            return false;
    }
    BYTE kelv[kMusicalRecordBytes];
    std::memcpy(kelv, projekt->pi_MusicalRecord, sizeof kelv);
    Put32(kelv + 24, static_cast<uint32_t>(projekt->pi_Numerator));
    Put32(kelv + 28, static_cast<uint32_t>(projekt->pi_Denominator));
    return sink.Chunk(mmioFOURCC('k', 'e', 'l', 'v'), kelv, sizeof kelv)
           && sink.Chunk(mmioFOURCC('c', 'h', 'r', 'p'), projekt->pi_ChrpRecord, sizeof projekt->pi_ChrpRecord);
}

bool NoChunks(const ProjektInfo* projekt)
{
    return projekt->pi_Kind == PI_KIND_WAVE && halmora::model::Seams().getSetting("NoChunksAtWaveEnd", 0) != 0;
}

bool Patcher() { return halmora::model::Seams().getSetting("OnyraPatcher", 0) != 0; }
} // namespace riffexport_detail

namespace red = riffexport_detail;

bool IsCueExportMarker(const MarkerListEntry* marker, bool patcher)
{
    if (!marker)
        return false;
    const DWORD t = marker->mle_Flags;
    const DWORD m = halmora::model::Seams().getSetting("SavePunchMarkerInWave", 0) ? 0x1F8100u : 0x1FE100u;
    return !(t & m) || ((t & 0x30000) && (t & 0x1E00)) || ((t & 0x40000) && patcher);
}

int32_t WriteInfoTextChunk(const char* text, DWORD id, HMMIO file)
{
    if (!text || !text[0] || !file)
        return 0;
    red::MmioSink sink(file);
    return sink.Chunk(id, text, static_cast<DWORD>(std::strlen(text) + 1)) ? 1 : 0;
}

int32_t WriteInfoTextChunk64(const char* text, DWORD id, HANDLE file)
{
    if (!text || !text[0] || !file)
        return 0;
    red::PlainSink sink(file);
    return sink.Chunk(id, text, static_cast<DWORD>(std::strlen(text) + 1)) ? 1 : 0;
}

int32_t WriteStdStringChunk(const std::string& text, DWORD id, HMMIO file)
{
    return WriteInfoTextChunk(text.c_str(), id, file);
}

int32_t AscendChunkFixingSize(HMMIO file, MMCKINFO* chunk)
{
    if (!file || !chunk)
        return 0;
    const LONG position = mmioSeek(file, 0, SEEK_CUR);
    if (position < static_cast<LONG>(chunk->dwDataOffset))
        return 0;
    // The ascend writes the size from the position when it differs from the header's
    // (the one given at creation), so the header's value stays in cksize until then.
    chunk->dwFlags |= MMIO_DIRTY;
    return mmioAscend(file, chunk, 0) == MMSYSERR_NOERROR ? 1 : 0;
}

int32_t ExportRiffChunks(ProjektInfo* projekt, HMMIO file, const char*, int32_t full)
{
    if (!projekt || !file)
        return 0;
    if (red::NoChunks(projekt))
        return 1;
    const LONG remembered = mmioSeek(file, 0, SEEK_CUR);
    const bool patcher = red::Patcher();
    red::MmioSink sink(file);
    if (full)
    {
        if (!red::WriteSampler(projekt, sink))
            return 0;
        const red::Counts c = red::Count(projekt, patcher);
        // Cue points and labels only while the file stays below 2 GiB.
        if (static_cast<int64_t>(c.ranges) * 60 + static_cast<int64_t>(c.markers) * 32 + remembered < red::kMmioCueLimit)
        {
            if (!red::WriteCuesAndLabels(projekt, sink, patcher, c, true))
                return 0;
            if (c.take && !red::WriteTake(c.take, sink))
                return 0;
        }
    }
    return red::WriteDescriptive(projekt, sink, true) ? 1 : 0;
}

int32_t ExportRiffChunks64(ProjektInfo* projekt, HANDLE file, const char*, int32_t mode)
{
    if (!projekt || !file || file == INVALID_HANDLE_VALUE)
        return 0;
    if (red::NoChunks(projekt))
        return 1;
    const int64_t remembered = GetFilePosition64(file);
    RiffChunkWalker walker;
    walker.Init();
    const bool lists = walker.Attach(file) && walker.valid;
    if (!SeekFile64(file, remembered))
        return 0;
    const bool patcher = red::Patcher();
    red::PlainSink sink(file);
    bool ok = true;
    if (mode >= kRiffChunksAll)
    {
        ok = WriteR64mChunk(projekt, file, patcher) >= 0 && red::WriteSampler(projekt, sink);
        const red::Counts c = red::Count(projekt, patcher);
        ok = ok && red::WriteCuesAndLabels(projekt, sink, patcher, c, lists) && (!c.take || red::WriteTake(c.take, sink));
    }
    ok = ok && red::WriteDescriptive(projekt, sink, lists);
    if (ok && mode == kRiffChunksAllWithKeptBlock)
    {
        auto* first = static_cast<SampleInfo*>(GetHead(&projekt->pi_Tracks));
        const SiExtension* ext = first ? first->si_Extension : nullptr;
        if (ext && ext->ext_FormatData && ext->ext_FormatDataSize)
            ok = sink.Write(ext->ext_FormatData, static_cast<DWORD>(ext->ext_FormatDataSize));
    }
    if (!ok)
        halmora::model::CountDiagnosticMessage("ExportRiffChunks64");
    return ok ? 1 : 0;
}
