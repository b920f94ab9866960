// The track list of the project file: per track its record, the chunks kept from the file it
// was read from (mixer channel, curves, effects: their owners write them once they exist), and
// its objects with their records and kept chunks.
#include "projectio/ZezTrackWriter.h"

#include "model/ExecListOps.h"
#include "model/ModelHooks.h"
#include "platform/files/Mmio.h"
#include "projectio/ZezCurves.h"
#include "projectio/ZezFile.h"
#include "projectio/ZezFileList.h"
#include "projectio/ZezFormat.h"
#include "projectio/ZezKeptChunks.h"
#include "projectio/ZezMidi.h"
#include "projectio/ZezRecordBytes.h"

#include <algorithm>
#include <optional>

namespace
{
using zez_bytes::Put;
using zez_bytes::PutText;

constexpr float kZtwAbsent = -131072.0f;

std::vector<BYTE> ZtwFreshTrackRecord()
{
    std::vector<BYTE> r(ZEZ_TRACK_RECORD_SIZE, 0);
    Put<float>(r, 4, 1.0f);
    Put<float>(r, 8, 90.0f);
    Put<float>(r, 12, 1.0f);
    Put<float>(r, 28, -100.0f);
    Put<float>(r, 32, -100.0f);
    Put<LONG>(r, 92, 4);
    Put<LONG>(r, zez_track::kAltVolume, -65535);
    Put<LONG>(r, zez_track::kValues696, -1);
    Put<LONG>(r, zez_track::kValues696 + 4, -1);
    Put<LONG>(r, zez_track::kSetting784, -1);
    for (int i = 0; i < 4; ++i)
        Put<float>(r, zez_track::kFloats816 + 4 * i, kZtwAbsent);
    return r;
}

std::vector<BYTE> ZtwTrackRecord(const SampleInfo* si, const ZezKeptRecord* kept)
{
    std::vector<BYTE> r = kept ? kept->record : ZtwFreshTrackRecord();
    const char* name = si->si_Name ? si->si_Name : "";
    Put<DWORD>(r, zez_track::kTrackFlags, si->si_TrackFlags & ~0x200u);
    PutText(r, zez_track::kName30, 30, name);
    Put<LONG>(r, zez_track::kNumber, si->si_Number);
    PutText(r, zez_track::kName128, 128, name);
    Put<DWORD>(r, zez_track::kTrackFlags2, si->si_TrackFlags2 & ~(0x40u | 0x3C00u));
    Put<LONG>(r, zez_track::kVersion, ZEZ_SOFTWARE_VERSION);
    Put<LONG>(r, zez_track::kExtraIndex, 0);
    Put<int64_t>(r, zez_track::kIdentifier, si->si_Identifier);
    return r;
}

std::vector<BYTE> ZtwFreshObjectRecord()
{
    std::vector<BYTE> r(ZEZ_OBJECT_RECORD_SIZE, 0);
    Put<LONG>(r, 164, -1);
    Put<float>(r, 192, -1.0f);
    Put<float>(r, 196, -1.0f);
    Put<float>(r, 336, 1.0f);
    Put<LONG>(r, 340, -1);
    Put<LONG>(r, 344, -1);
    Put<LONG>(r, 356, -65535);
    Put<float>(r, 364, 1.0f);
    Put<LONG>(r, 448, -1);
    Put<LONG>(r, zez_object::kFileNumber, -1);
    Put<DWORD>(r, zez_object::kStateFlags, 1);
    return r;
}

// Nothing when the object's source track is not a track of its own wave project: such an
// object cannot be numbered, and the save fails rather than point it at another track.
std::optional<std::vector<BYTE>> ZtwObjectRecord(const ProjektInfo* projekt, const PlayListEntry* ple,
                                                 const ZezKeptRecord* kept)
{
    std::vector<BYTE> r = kept ? kept->record : ZtwFreshObjectRecord();
    Put<LONG>(r, zez_object::kFileNumber, ZezObjectFileNumber(projekt, ple));
    if (ple->ple_SI && ple->ple_SI->si_Projekt && ple->ple_SI->si_Projekt != projekt)
    {
        // The number of the source track within its wave project.
        LONG index = 0;
        ListNode* n = GetHead(&ple->ple_SI->si_Projekt->pi_Tracks);
        for (; n && n != ple->ple_SI; n = GetSucc(n))
            ++index;
        if (!n)
        {
            halmora::model::Hooks().messageBox("Trouble with PI and SI number in SaveObject !");
            return std::nullopt;
        }
        Put<LONG>(r, zez_object::kSourceTrack, index);
    }
    // The sequence list is written before the tracks, so its numbers are those of this save.
    Put<LONG>(r, zez_object::kMidiSequence, ple->ple_MidiProjekt ? ZezMidiSequenceData(ple->ple_MidiProjekt).number : 0);
    const char* name = ple->ple_Name ? ple->ple_Name : "";
    // The 32-bit copies are what versions before 64-bit positions read.
    const bool startFits = ple->ple_SourceStart >= 0 && ple->ple_SourceStart <= 0xFFFFFFFFLL;
    const bool endFits = ple->ple_SourceEnd >= 0 && ple->ple_SourceEnd <= 0xFFFFFFFFLL;
    Put<DWORD>(r, zez_object::kSourceStart32, startFits ? static_cast<DWORD>(ple->ple_SourceStart) : 0);
    Put<DWORD>(r, zez_object::kSourceEnd32, endFits ? static_cast<DWORD>(ple->ple_SourceEnd) : 0xFFFFFFFFu);
    Put<int64_t>(r, zez_object::kStart, ple->ple_StartZeit);
    Put<int64_t>(r, zez_object::kEnd, ple->ple_EndZeit);
    Put<DWORD>(r, zez_object::kFlags, ple->ple_Flags);
    Put<DWORD>(r, zez_object::kGroup, static_cast<uint16_t>(ple->ple_GroupNumber));
    Put<DWORD>(r, zez_object::kSavedGroup, static_cast<uint16_t>(ple->ple_SavedGroupNumber));
    Put<int64_t>(r, zez_object::kFadeIn, ple->ple_FadeInLen);
    Put<int64_t>(r, zez_object::kFadeOut, ple->ple_FadeOutLen);
    PutText(r, zez_object::kName30, 30, name);
    Put<DWORD>(r, zez_object::kFlags2, ple->ple_Flags2);
    PutText(r, zez_object::kName128, 128, name);
    Put<LONG>(r, zez_object::kVersion, ZEZ_SOFTWARE_VERSION);
    // Reserved: a reader fills it with 0xFF before reading, but it is written as zero.
    Put<int64_t>(r, zez_object::kReserved176, 0);
    Put<int64_t>(r, zez_object::kReserved176 + 8, 0);
    Put<int64_t>(r, zez_object::kSourceStart, ple->ple_SourceStart);
    Put<int64_t>(r, zez_object::kSourceEnd, ple->ple_SourceEnd);
    return r;
}

bool ZtwChunks(HMMIO file, const char* path, const std::vector<ZezKeptChunk>& chunks, size_t from, size_t to)
{
    for (size_t i = from; i < to && i < chunks.size(); ++i)
        if (!WriteZezKeptChunk(file, path, chunks[i]))
            return false;
    return true;
}

bool ZtwList(HMMIO file, MMCKINFO* ck, FOURCC type)
{
    ck->fccType = type;
    ck->cksize = 0;
    return mmioCreateChunk(file, ck, MMIO_CREATELIST) == MMSYSERR_NOERROR;
}

bool ZtwObject(ProjektInfo* projekt, const ZezKeptState* kept, const PlayListEntry* ple, const char* path, HMMIO file)
{
    const ZezKeptRecord* own = nullptr;
    if (kept)
    {
        auto it = kept->records.find(ple);
        own = it == kept->records.end() ? nullptr : &it->second;
    }
    MMCKINFO list{};
    if (!ZtwList(file, &list, ZEZ_ID_OBJECTS))
        return false;
    const std::optional<std::vector<BYTE>> numbered = ZtwObjectRecord(projekt, ple, own);
    if (!numbered)
        return false;
    const std::vector<BYTE>& record = *numbered;
    const size_t leading = own ? own->leading : 0;
    const size_t end = own ? own->chunks.size() : 0;
    const size_t curvesAt = own ? std::clamp(own->curvesAt, leading, end) : 0;
    const std::vector<ZezObjectCurve>* curves = kept ? FindZezObjectCurves(projekt, ple) : nullptr;
    return (!own || ZtwChunks(file, path, own->chunks, 0, leading)) &&
           WriteZezChunk(file, path, ZEZ_ID_OBJECT_RECORD, record.data(), static_cast<LONG>(record.size())) &&
           (!own || ZtwChunks(file, path, own->chunks, leading, curvesAt)) &&
           (!curves || WriteZezObjectCurves(file, path, *curves)) &&
           (!own || ZtwChunks(file, path, own->chunks, curvesAt, end)) &&
           mmioAscend(file, &list, 0) == MMSYSERR_NOERROR;
}

bool ZtwTrack(ProjektInfo* projekt, SampleInfo* si, const char* path, HMMIO file, DWORD options)
{
    const ZezKeptState* kept = FindZezKeptChunks(projekt);
    const ZezKeptRecord* own = nullptr;
    if (kept)
    {
        auto it = kept->records.find(si);
        own = it == kept->records.end() ? nullptr : &it->second;
    }
    const bool master = kept && kept->masterTrack == si;
    MMCKINFO list{};
    if (!ZtwList(file, &list, master ? ZEZ_ID_MASTER_TRACK : ZEZ_ID_TRACK))
        return false;
    const std::vector<BYTE> record = ZtwTrackRecord(si, own);
    const size_t leading = own ? own->leading : 0;
    const size_t end = own ? own->chunks.size() : 0;
    const size_t curvesAt = own ? std::clamp(own->curvesAt, leading, end) : 0;
    const std::vector<ZezTrackCurve>* curves = FindZezTrackCurves(projekt, si);
    if ((own && !ZtwChunks(file, path, own->chunks, 0, leading)) ||
        !WriteZezChunk(file, path, ZEZ_ID_TRACK_RECORD, record.data(), static_cast<LONG>(record.size())) ||
        (own && !ZtwChunks(file, path, own->chunks, leading, curvesAt)) ||
        (curves && !WriteZezTrackCurves(file, path, *curves)) || !WriteZezTrackLanes(file, path, si) ||
        (own && !ZtwChunks(file, path, own->chunks, curvesAt, end)))
        return false;
    if (!(options & ZEZ_SAVE_TEMPLATE))
    {
        for (ListNode* node = GetHead(&si->si_Objects); node; node = GetSucc(node))
            if (!ZtwObject(projekt, kept, static_cast<const PlayListEntry*>(node), path, file))
                return false;
    }
    return mmioAscend(file, &list, 0) == MMSYSERR_NOERROR;
}
} // namespace

bool WriteZezKeptChunk(HMMIO file, const char* path, const ZezKeptChunk& chunk)
{
    if (chunk.id == FOURCC_LIST && chunk.data.size() >= 4)
    {
        // The multimedia layer writes a list's form type itself.
        MMCKINFO ck{};
        FOURCC type;
        std::memcpy(&type, chunk.data.data(), 4);
        const LONG rest = static_cast<LONG>(chunk.data.size() - 4);
        return ZtwList(file, &ck, type) &&
               (rest == 0 || mmioWrite(file, reinterpret_cast<const char*>(chunk.data.data() + 4), rest) == rest) &&
               mmioAscend(file, &ck, 0) == MMSYSERR_NOERROR;
    }
    return WriteZezChunk(file, path, chunk.id, chunk.data.data(), static_cast<LONG>(chunk.data.size()));
}

int WriteZezTrackList(ProjektInfo* projekt, const char* path, HMMIO file, DWORD options)
{
    MMCKINFO list{};
    if (!ZtwList(file, &list, ZEZ_ID_TRACKS))
        return 0;
    for (ListNode* node = GetHead(&projekt->pi_Tracks); node; node = GetSucc(node))
        if (!ZtwTrack(projekt, static_cast<SampleInfo*>(node), path, file, options))
            return 0;
    return mmioAscend(file, &list, 0) == MMSYSERR_NOERROR ? 1 : 0;
}
