// Reading a wave file's metadata chunks into a project, the musical record and the project's
// descriptive texts.
#include "formats/RiffMetadata.h"

#include "formats/CommentMarkers.h"
#include "formats/FormatsPending.h"
#include "formats/MarkerChunk.h"
#include "formats/MarkerRecords.h"
#include "formats/ReaderDispatch.h"
#include "formats/WriterDispatch.h"
#include "model/base/ExecListOps.h"
#include "model/base/Memory.h"
#include "model/records/MarkerListEntry.h"
#include "model/records/PoolRecords.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "model/records/SiExtension.h"
#include "model/store/FileLayer.h"
#include "model/store/RiffAccess.h"
#include "model/store/SampleStoreSeams.h"
#include "osal/seams/ModelServices.h"
#include "platform/base/WinFormat.h"
#include "platform/files/FileApi.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

namespace riffimport_detail
{
constexpr int32_t kChunkLimit = 1000;
constexpr int64_t kLargeFile = 2147483647;
constexpr size_t kTextLimit = 399;
constexpr size_t kTakeRecordLimit = 280;
constexpr DWORD kSamplerHeader = 36;
constexpr DWORD kSamplerLoop = 24;
constexpr int32_t kSamplerMemType = 7;
constexpr int32_t kTextMemType = 0; // the general type the project code frees texts with
constexpr int32_t kNotifyTexts = 67;
constexpr WORD kTagMpeg = 0x50;
constexpr DWORD kInfoIds[kInfoTextCount] = {
    mmioFOURCC('I', 'N', 'A', 'M'), mmioFOURCC('I', 'C', 'M', 'T'), mmioFOURCC('I', 'S', 'B', 'J'),
    mmioFOURCC('I', 'K', 'E', 'Y'), mmioFOURCC('I', 'S', 'F', 'T'), mmioFOURCC('I', 'E', 'N', 'G'),
    mmioFOURCC('I', 'T', 'C', 'H'), mmioFOURCC('I', 'C', 'O', 'P'), mmioFOURCC('I', 'A', 'R', 'T')};

int32_t Le32(const BYTE* p) { return static_cast<int32_t>(p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24)); }
uint32_t ULe32(const BYTE* p) { return static_cast<uint32_t>(Le32(p)); }

// Reads up to `n` bytes of the current chunk's data from its start.
using ChunkRead = std::function<int64_t(void* buffer, int64_t n)>;

// What a walk notes before it reads the chunks, and what it makes.
struct ImportState
{
    ProjektInfo* projekt = nullptr;
    AudioReader2* reader = nullptr;
    int32_t readerKind = 0;
    int32_t blockAlign = 1;
    bool patcher = false;
    bool mpeg = false;
    bool sawR64m = false;
    bool r64mMarkers = false;
    std::vector<MarkerListEntry*> cueMarkers; // made from cue points
};

void Prepare(ImportState& s, ProjektInfo* projekt)
{
    s.projekt = projekt;
    s.reader = GetFirstTrackAudioReader(projekt);
    s.readerKind = GetFirstTrackExtensionWord(projekt);
    WAVEFORMATEX format{};
    GetProjectWaveFormat(projekt, &format, false);
    s.blockAlign = std::max<WORD>(format.nBlockAlign, 1);
    s.patcher = halmora::model::Seams().getSetting("OnyraPatcher", 0) != 0;
}

bool ReaderIsLossless(AudioReader2* reader)
{
    AudioFormatInfo info{};
    return reader && reader->GetFormat(&info, 0) == S_OK && (info.flags & (AFI_FLAG_DIRECT_PCM | AFI_FLAG_STEREO_PAIR));
}

void ReadCues(ImportState& s, const BYTE* data, size_t size)
{
    if (size < 4)
        return;
    // The count never reaches past the chunk.
    const size_t count = std::min<size_t>(ULe32(data), (size - 4) / 24);
    const bool computed = !(s.reader && !ReaderIsLossless(s.reader)) && !s.mpeg;
    for (size_t i = 0; i < count; ++i)
    {
        const BYTE* p = data + 4 + 24 * i;
        const uint32_t id = ULe32(p);
        const int64_t field = ULe32(p + 4);
        const int64_t blockStart = ULe32(p + 16);
        const int64_t offset = ULe32(p + 20);
        int64_t c = -1;
        if (computed)
        {
            c = offset;
            const int64_t q = blockStart / s.blockAlign;
            if (q != offset)
                c += q;
        }
        else if (s.readerKind == kReaderMpeg)
        {
            int32_t frame = 0;
            if (s.reader && s.reader->FindFrameIndex(blockStart, &frame) == S_OK)
                c = static_cast<int64_t>(frame) * 1152 + offset;
            else if (blockStart == 0)
                c = offset;
        }
        int64_t position = field;
        if (c >= 0 && c < s.projekt->pi_Length && field < 100)
            position = c;
        if (position < 0)
            continue;
        char name[16];
        halmora::Format(name, sizeof name, "%u", id & 0xFFFFFF);
        MarkerListEntry* marker = halmora::formats::AddImportedMarker(s.projekt, position, name);
        if (marker)
        {
            marker->mle_CueId = static_cast<LONG>(id);
            s.cueMarkers.push_back(marker);
        }
    }
}

void ReadLabel(ImportState& s, const BYTE* data, size_t size)
{
    if (size < 4)
        return;
    const auto id = static_cast<LONG>(ULe32(data));
    char name[kTextLimit + 1] = {};
    std::memcpy(name, data + 4, std::min(size - 4, kTextLimit));
    if (MarkerListEntry* marker = FindMarkerByCueId(s.projekt, id))
    {
        SetMarkerName(marker, name);
        marker->mle_Flags2 |= MLE_F2_IMPORTED;
        if (halmora::formats::MergeDuplicateMarker(s.projekt, marker))
            s.cueMarkers.erase(std::remove(s.cueMarkers.begin(), s.cueMarkers.end(), marker), s.cueMarkers.end());
    }
    if (MarkerListEntry* range = FindRangeByCueId(s.projekt, id))
        SetMarkerName(range, name);
}

void ReadRangeText(ImportState& s, const BYTE* data, size_t size)
{
    if (size < 8)
        return;
    const auto id = static_cast<LONG>(ULe32(data));
    const int64_t length = ULe32(data + 4);
    MarkerListEntry* marker = FindMarkerByCueId(s.projekt, id);
    if (!marker)
        return;
    const int64_t start = marker->mle_Position;
    s.cueMarkers.erase(std::remove(s.cueMarkers.begin(), s.cueMarkers.end(), marker), s.cueMarkers.end());
    halmora::formats::RemoveMarker(s.projekt, marker);
    char name[16];
    halmora::Format(name, sizeof name, "F%d", static_cast<int>(s.projekt->pi_RangeCount + 2));
    if (MarkerListEntry* range = halmora::formats::AddImportedRange(s.projekt, start, start + length, name))
        range->mle_CueId = id;
}

void ReadSampler(ImportState& s, const BYTE* data, size_t size)
{
    if (size < kSamplerHeader)
        return;
    ProjektInfo* p = s.projekt;
    if (p->pi_SamplerRecord)
        MyGlobalFreeMemPtr(p->pi_SamplerRecord, static_cast<int32_t>(p->pi_SamplerRecordSize), kSamplerMemType);
    p->pi_SamplerRecord = nullptr;
    p->pi_SamplerRecordSize = 0;
    // The loops the chunk holds, whatever count its header states.
    const size_t loops = std::min<size_t>(ULe32(data + 28), (size - kSamplerHeader) / kSamplerLoop);
    const auto bytes = static_cast<DWORD>(kSamplerHeader + loops * kSamplerLoop);
    auto* record = static_cast<BYTE*>(MyGlobalAllocMemPtr(static_cast<int32_t>(bytes), kSamplerMemType));
    if (!record)
        return;
    std::memcpy(record, data, bytes);
    p->pi_SamplerRecord = record;
    p->pi_SamplerRecordSize = bytes;
    if (loops > 0)
    {
        const int64_t start = ULe32(data + kSamplerHeader + 8);
        const int64_t end = ULe32(data + kSamplerHeader + 12);
        if (start < p->pi_Length && end < p->pi_Length)
        {
            p->pi_RangeInfo.ri_Left = start;
            p->pi_RangeInfo.ri_Right = end + 1;
        }
    }
}

void ReadInfoList(ImportState& s, DWORD id, const BYTE* data, size_t size)
{
    for (int32_t i = 0; i < kInfoTextCount; ++i)
        if (id == kInfoIds[i] && size > 0)
        {
            char text[kTextLimit + 1] = {};
            std::memcpy(text, data, std::min(size, kTextLimit));
            if (AssignStringIfChanged(&s.projekt->pi_InfoTexts[i], text) && i == 1)
                halmora::seams::Model().notifyProjectChanged(s.projekt, kNotifyTexts);
        }
}

void ReadMusical(ImportState& s, const BYTE* data, size_t size)
{
    BYTE record[kMusicalRecordBytes] = {};
    std::memcpy(record, data, std::min<size_t>(size, sizeof record));
    if (s.patcher)
        ApplyMusicalRecord(s.projekt, record);
    else
    {
        std::memcpy(s.projekt->pi_MusicalRecord, record, sizeof record);
        // A tempo outside 2..240 (0 too) is no tempo: the project keeps its own.
        const double tempo = GetMusicalTempo(record, 0);
        if (IsValidBpm(tempo))
            s.projekt->pi_Tempo = tempo;
    }
}

// One chunk (inside a list: `listType` is its list's type).
void Visit(ImportState& s, DWORD listType, DWORD id, int64_t length, const ChunkRead& read, HANDLE plain)
{
    auto take = [&read, length](size_t limit) {
        std::vector<BYTE> bytes(static_cast<size_t>(std::clamp<int64_t>(length, 0, static_cast<int64_t>(limit))));
        bytes.resize(static_cast<size_t>(std::max<int64_t>(read(bytes.data(), static_cast<int64_t>(bytes.size())), 0)));
        return bytes;
    };
    constexpr size_t kAll = 1u << 24; // chunks of this reader are small; the bound keeps them so
    if (listType == mmioFOURCC('I', 'N', 'F', 'O'))
    {
        const auto bytes = take(kTextLimit);
        ReadInfoList(s, id, bytes.data(), bytes.size());
        return;
    }
    if (listType == mmioFOURCC('a', 'd', 't', 'l'))
    {
        if (id == mmioFOURCC('l', 'a', 'b', 'l'))
        {
            const auto bytes = take(4 + kTextLimit);
            ReadLabel(s, bytes.data(), bytes.size());
        }
        else if (id == mmioFOURCC('l', 't', 'x', 't'))
        {
            const auto bytes = take(20);
            ReadRangeText(s, bytes.data(), bytes.size());
        }
        return;
    }
    switch (id)
    {
    case mmioFOURCC('f', 'm', 't', ' '):
    {
        const auto bytes = take(18);
        s.mpeg = bytes.size() >= 2 && (bytes[0] | (bytes[1] << 8)) == kTagMpeg;
        break;
    }
    case mmioFOURCC('c', 'u', 'e', ' '):
    {
        const auto bytes = take(kAll);
        ReadCues(s, bytes.data(), bytes.size());
        break;
    }
    case mmioFOURCC('k', 'e', 'l', 'v'):
    {
        const auto bytes = take(kMusicalRecordBytes);
        ReadMusical(s, bytes.data(), bytes.size());
        break;
    }
    case mmioFOURCC('s', 'm', 'p', 'l'):
    {
        const auto bytes = take(kAll);
        ReadSampler(s, bytes.data(), bytes.size());
        break;
    }
    case mmioFOURCC('r', '6', '4', 'm'):
        s.sawR64m = true;
        if (plain && ReadR64mChunk(s.projekt, plain, length))
            s.r64mMarkers = true;
        break;
    case mmioFOURCC('c', 'h', 'r', 'p'):
    {
        const auto bytes = take(sizeof s.projekt->pi_ChrpRecord);
        std::memcpy(s.projekt->pi_ChrpRecord, bytes.data(), bytes.size());
        break;
    }
    case mmioFOURCC('Y', 'Q', 'r', 't'):
    {
        auto bytes = take(kTakeRecordLimit);
        bytes.resize(kTakeRecordLimit, 0);
        ApplyTakeRecord(s.projekt, bytes.data(), bytes.size());
        break;
    }
    default:
        break; // "plst" and the rest: not read
    }
}

// The r64m markers stand for the cue points' markers: those that stayed markers go.
void DropCueDuplicates(ImportState& s)
{
    if (!s.r64mMarkers)
        return;
    for (MarkerListEntry* marker : s.cueMarkers)
        for (ListNode* n = GetHead(&s.projekt->pi_Markers[0]); n; n = GetSucc(n))
            if (n == marker)
            {
                halmora::formats::RemoveMarker(s.projekt, marker);
                break;
            }
    s.cueMarkers.clear();
}

SampleInfo* FirstTrack(ProjektInfo* projekt)
{
    return projekt ? static_cast<SampleInfo*>(GetHead(&projekt->pi_Tracks)) : nullptr;
}

int64_t FileSize(const char* path)
{
    WIN32_FILE_ATTRIBUTE_DATA d{};
    if (!path || !GetFileAttributesExA(path, GetFileExInfoStandard, &d))
        return -1;
    return (static_cast<int64_t>(d.nFileSizeHigh) << 32) | d.nFileSizeLow;
}

double Tempo(const BYTE* record, int32_t which)
{
    static constexpr int32_t kOffsets[3] = {16, 128, 168};
    const BYTE* p = record + kOffsets[std::clamp(which, 0, 2)];
    const int32_t whole = Le32(p);
    const int32_t fraction = Le32(p + 4);
    return fraction == 0 ? static_cast<double>(whole) : whole + fraction / 1e8;
}

// The fix-up of an older patcher's record: tempo B and the fourth text take tempo A and the
// first text.
void FixTempos(BYTE* record)
{
    const double a = Tempo(record, 0);
    const double c = Tempo(record, 2);
    if (!IsValidBpm(a) || IsValidBpm(Tempo(record, 1)) || (IsValidBpm(c) && std::fabs(c - a) < 1e-6))
        return;
    std::memcpy(record + 128, record + 16, 8);
    std::memset(record + 136, 0, 32);
    std::memcpy(record + 136, record + 34, 30);
    if (IsValidBpm(c))
        std::memset(record + 168, 0, 4);
}

char* NewText(const char* text)
{
    const size_t n = std::strlen(text);
    auto* copy = static_cast<char*>(MyMalloc(static_cast<int64_t>(n + 1), kTextMemType));
    if (copy)
        std::memcpy(copy, text, n + 1);
    return copy;
}
} // namespace riffimport_detail

namespace rid = riffimport_detail;

MarkerListEntry* FindMarkerByCueId(ProjektInfo* projekt, LONG id)
{
    for (ListNode* n = projekt ? GetHead(&projekt->pi_Markers[0]) : nullptr; n; n = GetSucc(n))
        if (static_cast<MarkerListEntry*>(n)->mle_CueId == id)
            return static_cast<MarkerListEntry*>(n);
    return nullptr;
}

MarkerListEntry* FindRangeByCueId(ProjektInfo* projekt, LONG id)
{
    for (ListNode* n = projekt ? GetHead(&projekt->pi_RangeList) : nullptr; n; n = GetSucc(n))
        if (static_cast<MarkerListEntry*>(n)->mle_CueId == id)
            return static_cast<MarkerListEntry*>(n);
    return nullptr;
}

void ApplyTakeRecord(ProjektInfo* projekt, const BYTE* record, size_t size)
{
    if (!projekt || !record || size < 16 || rid::Le32(record) != 20)
        return;
    MarkerListEntry* take = nullptr;
    for (ListNode* n = GetHead(&projekt->pi_RangeList); n && !take; n = GetSucc(n))
    {
        auto* range = static_cast<MarkerListEntry*>(n);
        if ((range->mle_Name && std::strncmp(range->mle_Name, "Take", 4) == 0) || (range->mle_RangeKind & MLE_RANGE_TAKE))
            take = range;
    }
    if (!take)
    {
        SampleInfo* first = rid::FirstTrack(projekt);
        uint64_t reference = 0;
        if (first && first->si_Extension)
            std::memcpy(&reference, reinterpret_cast<const BYTE*>(&first->si_Extension->ext_Broadcast) + 338, 8);
        take = halmora::formats::AddTimestampRange(projekt, static_cast<int64_t>(reference));
        if (!take)
            return;
    }
    std::memcpy(&take->mle_TakeValue, record + 8, 8);
    if (!take->mle_TakeText)
        take->mle_TakeText = static_cast<char*>(MyGlobalAllocMemPtr(MLE_TAKE_TEXT_SIZE, 1));
    if (take->mle_TakeText)
    {
        std::memset(take->mle_TakeText, 0, MLE_TAKE_TEXT_SIZE);
        std::memcpy(take->mle_TakeText, record + 16, std::min<size_t>(size - 16, MLE_TAKE_TEXT_SIZE - 1));
    }
}

int32_t ImportRiffChunks64(ProjektInfo* projekt, SampleInfo* track, const char* path)
{
    if (!projekt)
        return 1;
    SampleInfo* first = track ? track : rid::FirstTrack(projekt);
    if (first && first->si_Extension && first->si_Extension->ext_ReaderType == static_cast<DWORD>(kReaderOgg))
        return ImportCommentMarkers(projekt, path);
    RiffChunkWalker walker;
    walker.Init();
    if (!walker.OpenFile(path))
        return 1;
    rid::ImportState s;
    rid::Prepare(s, projekt);
    HANDLE h = walker.file;
    for (int32_t i = 0; i < rid::kChunkLimit && walker.valid && walker.NextChunkInForm(); ++i)
    {
        if (!walker.chunkOpen)
            continue; // a list: its sub-chunks follow
        const int64_t start = walker.chunkStart + 8;
        rid::Visit(s, walker.listOpen ? walker.listType : 0, walker.chunkId, walker.chunkSize,
              [h, start](void* buffer, int64_t n) -> int64_t {
                  DWORD got = 0;
                  return SeekFile64(h, start) && ReadFile(h, buffer, static_cast<DWORD>(n), &got, nullptr) ? got : 0;
              },
              h);
        walker.CloseChunk(0);
    }
    walker.Close();
    rid::DropCueDuplicates(s);
    return 1;
}

int32_t ImportRiffChunks(ProjektInfo* projekt, HMMIO file, const char* path)
{
    SampleInfo* first = rid::FirstTrack(projekt);
    if (!first)
        return 0;
    const int32_t kind = GetFirstTrackExtensionWord(projekt);
    if (kind == kReaderOgg || kind == kReaderFlac)
        return ImportCommentMarkers(projekt, path);
    if ((projekt->pi_SampleFlags & SI_PLAIN_HANDLE) || (first->si_Flags & SI_PLAIN_HANDLE) || rid::FileSize(path) > rid::kLargeFile)
        return ImportRiffChunks64(projekt, first, path);
    const bool own = !file;
    if (own)
        file = MyOpen(path, kMyOpenRead, 0, 0);
    if (!file)
        return 0;
    rid::ImportState s;
    rid::Prepare(s, projekt);
    MMCKINFO riff{};
    riff.fccType = mmioFOURCC('W', 'A', 'V', 'E');
    mmioSeek(file, 0, SEEK_SET);
    int32_t result = 0;
    if (mmioDescend(file, &riff, nullptr, MMIO_FINDRIFF) == MMSYSERR_NOERROR)
    {
        result = 1;
        int32_t visited = 0;
        MMCKINFO ck{};
        while (visited < rid::kChunkLimit && mmioDescend(file, &ck, &riff, 0) == MMSYSERR_NOERROR)
        {
            ++visited;
            auto readAt = [file](LONG start) {
                return [file, start](void* buffer, int64_t n) -> int64_t {
                    return mmioSeek(file, start, SEEK_SET) == start ? mmioRead(file, static_cast<HPSTR>(buffer), static_cast<LONG>(n)) : 0;
                };
            };
            if (ck.ckid == FOURCC_LIST)
            {
                MMCKINFO sub{};
                const LONG listData = static_cast<LONG>(ck.dwDataOffset + 4);
                mmioSeek(file, listData, SEEK_SET);
                while (visited < rid::kChunkLimit && mmioDescend(file, &sub, &ck, 0) == MMSYSERR_NOERROR)
                {
                    ++visited;
                    rid::Visit(s, ck.fccType, sub.ckid, sub.cksize, readAt(static_cast<LONG>(sub.dwDataOffset)), nullptr);
                    mmioSeek(file, static_cast<LONG>(sub.dwDataOffset), SEEK_SET);
                    if (mmioAscend(file, &sub, 0) != MMSYSERR_NOERROR)
                        break;
                }
            }
            else
                rid::Visit(s, 0, ck.ckid, ck.cksize, readAt(static_cast<LONG>(ck.dwDataOffset)), nullptr);
            mmioSeek(file, static_cast<LONG>(ck.dwDataOffset), SEEK_SET);
            if (mmioAscend(file, &ck, 0) != MMSYSERR_NOERROR)
                break;
        }
    }
    if (own)
        MyClose(file);
    if (s.sawR64m)
    {
        // The 64-bit walk reads the markers with their full positions.
        RiffChunkWalker walker;
        walker.Init();
        if (walker.OpenFile(path))
        {
            for (int32_t i = 0; i < rid::kChunkLimit && walker.valid && walker.NextChunkInForm(); ++i)
            {
                if (walker.chunkOpen && walker.chunkId == mmioFOURCC('r', '6', '4', 'm') && !walker.listOpen
                    && ReadR64mChunk(projekt, walker.file, walker.chunkSize))
                    s.r64mMarkers = true;
                walker.CloseChunk(0);
            }
            walker.Close();
        }
        rid::DropCueDuplicates(s);
    }
    return result;
}

// ---- the musical record -----------------------------------------------------------------------

double GetMusicalTempo(const BYTE* record, int32_t which) { return record ? rid::Tempo(record, which) : 0.0; }

bool IsValidBpm(double tempo) { return tempo >= 2.0 && tempo <= 240.0; }

bool IsMusicalTempoValid(const BYTE* record, int32_t which) { return IsValidBpm(GetMusicalTempo(record, which)); }

bool SetMusicalTempo(BYTE* record, double tempo, bool keepB)
{
    if (!record || (keepB && IsMusicalTempoValid(record, 1)))
        return false;
    const auto whole = static_cast<int32_t>(tempo);
    const auto fraction = static_cast<int32_t>((tempo - whole) * 1e8);
    std::memcpy(record + 16, &whole, 4);
    std::memcpy(record + 20, &fraction, 4);
    return true;
}

void ScaleProjectTempo(ProjektInfo* projekt, double factor)
{
    if (!projekt || std::fabs(factor) < 1e-6)
        return;
    if (IsValidBpm(projekt->pi_Tempo))
        projekt->pi_Tempo *= factor;
    if (IsMusicalTempoValid(projekt->pi_MusicalRecord, 0))
        SetMusicalTempo(projekt->pi_MusicalRecord, GetMusicalTempo(projekt->pi_MusicalRecord, 0) * factor, true);
}

void ClearMusicalTempos(BYTE* record)
{
    if (!record)
        return;
    std::memset(record + 124, 0, 12);
    std::memset(record + 136, 0, 4);
    std::memset(record + 168, 0, 4);
}

void ApplyMusicalRecord(ProjektInfo* projekt, const BYTE* record)
{
    if (!projekt || !record)
        return;
    BYTE fixed[kMusicalRecordBytes];
    std::memcpy(fixed, record, sizeof fixed);
    rid::FixTempos(fixed);
    std::memcpy(projekt->pi_MusicalRecord, fixed, sizeof fixed);
    const double tempo = GetMusicalTempo(fixed, 0);
    if (IsValidBpm(tempo))
        projekt->pi_Tempo = tempo;
}

// ---- descriptive texts --------------------------------------------------------------------------

bool AssignStringIfChanged(char** string, const char* text)
{
    if (!string)
        return false;
    if (!text || !text[0])
    {
        if (!*string || !(*string)[0])
            return false;
        DeleteString(string);
        return true;
    }
    if (*string && std::strcmp(*string, text) == 0)
        return false;
    DeleteString(string);
    *string = rid::NewText(text);
    return true;
}

void CopyProjectMetadata(ProjektInfo* source, ProjektInfo* target)
{
    if (!source || !target)
        return;
    for (int32_t i = 0; i < kInfoTextCount; ++i)
        if (source->pi_InfoTexts[i] && AssignStringIfChanged(&target->pi_InfoTexts[i], source->pi_InfoTexts[i]))
            halmora::seams::Model().notifyProjectChanged(target, rid::kNotifyTexts);
    if (source->pi_Comment)
        AssignStringIfChanged(&target->pi_Comment, source->pi_Comment);
}

void NewStringFromText(char** string, const char* text)
{
    if (!string)
        return;
    DeleteString(string);
    if (text)
        *string = rid::NewText(text);
}

void DeleteString(char** string)
{
    if (string && *string)
    {
        MyFree(*string, rid::kTextMemType);
        *string = nullptr;
    }
}

void FreeProjectMetadata(ProjektInfo* projekt)
{
    if (!projekt)
        return;
    const bool comment = projekt->pi_InfoTexts[1] && projekt->pi_InfoTexts[1][0];
    for (char*& text : projekt->pi_InfoTexts)
        DeleteString(&text);
    DeleteString(&projekt->pi_Comment);
    if (projekt->pi_SamplerRecord)
        MyGlobalFreeMemPtr(projekt->pi_SamplerRecord, static_cast<int32_t>(projekt->pi_SamplerRecordSize), rid::kSamplerMemType);
    projekt->pi_SamplerRecord = nullptr;
    projekt->pi_SamplerRecordSize = 0;
    if (comment)
        halmora::seams::Model().notifyProjectChanged(projekt, rid::kNotifyTexts);
}
