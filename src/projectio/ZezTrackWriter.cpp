// The track list of the project file: per track its record, the chunks kept from the file it
// was read from (mixer channel, curves, effects: their owners write them once they exist), and
// its objects with their records and kept chunks.
#include "projectio/ZezTrackWriter.h"

#include "model/base/ExecListOps.h"
#include "model/base/ModelHooks.h"
#include "model/base/seams/MixerServices.h"
#include "platform/files/Mmio.h"
#include "projectio/ZezCurves.h"
#include "model/seams/EffectsServices.h"
#include "projectio/ZezEffects.h"
#include "projectio/ZezFile.h"
#include "projectio/ZezFileList.h"
#include "projectio/ZezFormat.h"
#include "projectio/ZezKeptChunks.h"
#include "projectio/ZezMidi.h"
#include "projectio/ZezOrder.h"
#include "projectio/ZezProjektRecords.h"
#include "projectio/ZezRecordBytes.h"
#include "projectio/ZezRecordFields.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <optional>

namespace
{
using zez_bytes::Put;

// Nothing when the object's source track is not a track of its own wave project: such an
// object cannot be numbered, and the save fails rather than point it at another track.
std::optional<std::vector<BYTE>> ZtwObjectRecord(const ProjektInfo* projekt, const PlayListEntry* ple,
                                                 const ZezKeptRecord* kept)
{
    std::vector<BYTE> r = kept ? kept->record : NewZezObjectRecord();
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
    PutZezObjectFields(r, ple);
    const TrackRouteTable* sends = ple->ple_RouteTable;
    Put<LONG>(r, zez_object::kSendCount, sends ? sends->rt_Count : 0);
    Put<DWORD>(r, zez_object::kSendFlags, sends ? sends->rt_Flags : 0);
    return r;
}

std::vector<BYTE> ZtwTrackRecord(const ProjektInfo* projekt, const SampleInfo* si, const ZezKeptRecord* kept)
{
    std::vector<BYTE> r = kept ? kept->record : NewZezTrackRecord();
    PutZezTrackFields(r, si);
    // A new track without kept channel fields gets a default channel's: the record reads back
    // as the same channel.
    const ZezChannelFields* fields = FindZezChannelFields(projekt, si);
    if (fields || !kept)
        PutZezChannelFields(r, fields ? *fields : ZezChannelFields{}, IsZezMasterTrack(projekt, si));
    return r;
}

// A kept chunk list written with groups of chunks of ours inserted at their places (in the
// order given when two share a place).
struct ZtwInsert
{
    size_t at;
    std::function<bool()> write;
};

bool ZtwEmit(HMMIO file, const char* path, const std::vector<ZezKeptChunk>& chunks, std::vector<ZtwInsert> inserts)
{
    for (ZtwInsert& insert : inserts)
        insert.at = std::min(insert.at, chunks.size());
    std::stable_sort(inserts.begin(), inserts.end(), [](const ZtwInsert& a, const ZtwInsert& b) { return a.at < b.at; });
    size_t next = 0;
    for (size_t i = 0; i <= chunks.size(); ++i)
    {
        for (; next < inserts.size() && inserts[next].at == i; ++next)
            if (!inserts[next].write())
                return false;
        if (i < chunks.size() && !WriteZezKeptChunk(file, path, chunks[i]))
            return false;
    }
    return true;
}

// Where a group of chunks goes in a kept chunk list that held none: before the first of the
// chunks that follow it in the writer's order, else at `fallback`.
size_t ZtwPlaceBefore(const ZezKeptRecord& own, size_t from, std::initializer_list<FOURCC> following, size_t fallback)
{
    for (size_t i = from; i < own.chunks.size(); ++i)
    {
        FOURCC key = own.chunks[i].id;
        if (key == FOURCC_LIST && own.chunks[i].data.size() >= 4)
            std::memcpy(&key, own.chunks[i].data.data(), 4);
        if (std::find(following.begin(), following.end(), key) != following.end())
            return i;
    }
    return fallback;
}

// Where sends go in a kept chunk list that held none.
size_t ZtwSendsPlace(const ZezKeptRecord& own, size_t from, std::initializer_list<FOURCC> following, size_t fallback)
{
    return own.sendsAt != SIZE_MAX ? own.sendsAt : ZtwPlaceBefore(own, from, following, fallback);
}

bool ZtwList(HMMIO file, MMCKINFO* ck, FOURCC type)
{
    ck->fccType = type;
    ck->cksize = 0;
    return mmioCreateChunk(file, ck, MMIO_CREATELIST) == MMSYSERR_NOERROR;
}

const ZezKeptRecord* ZtwKept(const ZezKeptState* kept, const void* trackOrObject)
{
    if (!kept)
        return nullptr;
    auto it = kept->records.find(trackOrObject);
    return it == kept->records.end() ? nullptr : &it->second;
}

// An object: its record, the kept chunks, its curves and after them its sends.
bool ZtwObject(ProjektInfo* projekt, const ZezKeptState* kept, const PlayListEntry* ple, const char* path, HMMIO file)
{
    const ZezKeptRecord* own = ZtwKept(kept, ple);
    MMCKINFO list{};
    if (!ZtwList(file, &list, ZEZ_ID_OBJECTS))
        return false;
    const std::optional<std::vector<BYTE>> record = ZtwObjectRecord(projekt, ple, own);
    if (!record)
        return false;
    const ZezKeptRecord none;
    const ZezKeptRecord& k = own ? *own : none;
    const size_t leading = std::min(k.leading, k.chunks.size());
    const size_t curvesAt = own ? std::clamp(k.curvesAt, leading, k.chunks.size()) : 0;
    const size_t sendsAt = std::max(ZtwSendsPlace(k, curvesAt, {MakeZezId("tsur"), MakeZezId("trtx")}, k.chunks.size()),
                                    curvesAt);
    const std::vector<ZezObjectCurve> curves = ZezObjectCurvesOf(ple);
    // The effect array where it was read, else before the object's MIDI and instrument data.
    const size_t effectsAt = k.effectsAt != SIZE_MAX
                                 ? std::clamp(k.effectsAt, leading, k.chunks.size())
                                 : ZtwPlaceBefore(k, leading, {MakeZezId("omid"), MakeZezId("synt")}, curvesAt);
    auto* object = const_cast<PlayListEntry*>(ple);
    return ZtwEmit(file, path, k.chunks,
                   {{leading,
                     [&] {
                         return WriteZezChunk(file, path, ZEZ_ID_OBJECT_RECORD, record->data(),
                                              static_cast<LONG>(record->size()));
                     }},
                    {effectsAt,
                     [&] {
                         return halmora::seams::Effects().writeEffectArray(projekt, ZEZ_EFFECTS_OBJECT, object, file) != 0;
                     }},
                    {curvesAt, [&] { return WriteZezObjectCurves(file, path, curves); }},
                    {sendsAt, [&] { return WriteZezSends(file, path, ple->ple_RouteTable); }}}) &&
           mmioAscend(file, &list, 0) == MMSYSERR_NOERROR;
}

struct ZtwMixerSink
{
    HMMIO file;
    const char* path;
};

bool ZtwPutMixerChunk(void* context, DWORD id, const void* data, uint32_t size)
{
    auto* sink = static_cast<ZtwMixerSink*>(context);
    return WriteZezChunk(sink->file, sink->path, id, data, static_cast<LONG>(size));
}

// A track: its record, the kept chunks with the sends of its channel, its curves and lanes, then
// its objects.
bool ZtwTrack(ProjektInfo* projekt, SampleInfo* si, const char* path, HMMIO file, DWORD options)
{
    const ZezKeptState* kept = FindZezKeptChunks(projekt);
    const ZezKeptRecord* own = ZtwKept(kept, si);
    const ZezChannelFields* fields = FindZezChannelFields(projekt, si);
    MMCKINFO list{};
    if (!ZtwList(file, &list, IsZezMasterTrack(projekt, si) ? ZEZ_ID_MASTER_TRACK : ZEZ_ID_TRACK))
        return false;
    const std::vector<BYTE> record = ZtwTrackRecord(projekt, si, own);
    const ZezKeptRecord none;
    const ZezKeptRecord& k = own ? *own : none;
    const size_t leading = std::min(k.leading, k.chunks.size());
    const size_t curvesAt = own ? std::clamp(k.curvesAt, leading, k.chunks.size()) : 0;
    const size_t sendsAt = std::clamp(ZtwSendsPlace(k, leading,
                                                    {MakeZezId("vaux"), MakeZezId("sfxc"), MakeZezId("surr"),
                                                     MakeZezId("trky"), MakeZezId("tfxn")},
                                                    curvesAt),
                                      leading, curvesAt);
    const std::vector<ZezTrackCurve> curves = ZezTrackCurvesOf(si);
    // A master track's effects are the project's (a top-level list); another track's array
    // goes where it was read, else before the channel's equaliser records.
    const bool master = IsZezMasterTrack(projekt, si);
    const size_t effectsAt =
        k.effectsAt != SIZE_MAX
            ? std::clamp(k.effectsAt, leading, k.chunks.size())
            : ZtwPlaceBefore(k, leading,
                             {MakeZezId("teq1"), MakeZezId("tpq1"), MakeZezId("tsq1"), MakeZezId("tSq1"),
                              MakeZezId("tcmp"), MakeZezId("teco")},
                             curvesAt);
    // The mixer's link entries: where they were read, else before what follows them.
    const size_t namesAt =
        k.namesAt != SIZE_MAX
            ? std::clamp(k.namesAt, leading, k.chunks.size())
            : ZtwPlaceBefore(k, leading,
                             {MakeZezId("tapo"), MakeZezId("snp2"), MakeZezId("idrx"), MakeZezId("id2x"),
                              MakeZezId("2tdx"), MakeZezId("1tdx"), MakeZezId("vstx"), MakeZezId("vsta"),
                              MakeZezId("vsdw"), MakeZezId("teq1"), MakeZezId("tpq1"), MakeZezId("tsq1"),
                              MakeZezId("tSq1"), MakeZezId("tcmp"), MakeZezId("teco")},
                             std::min(effectsAt, curvesAt));
    // The channel's equalisers and dynamics: where they were read, else behind the effects and
    // before what follows them. Sections the mixer left as bytes on load are written from those.
    bool sectionsKept = false;
    for (const ZezKeptChunk& chunk : k.chunks)
        sectionsKept |= IsZezTrackSectionChunk(chunk.id);
    const size_t sectionsAt =
        k.sectionsAt != SIZE_MAX
            ? std::clamp(k.sectionsAt, leading, k.chunks.size())
            : ZtwPlaceBefore(k, std::max(leading, std::min(effectsAt, curvesAt)),
                             {MakeZezId("teco"), MakeZezId("xaux"), MakeZezId("taux"), MakeZezId("Taux"),
                              MakeZezId("xsur"), MakeZezId("asur"), MakeZezId("vaux"), MakeZezId("sfxc"),
                              MakeZezId("surr"), MakeZezId("trky"), MakeZezId("tfxn")},
                             std::max(std::min(effectsAt, curvesAt), std::min(sendsAt, curvesAt)));
    ZtwMixerSink sink{file, path};
    if (!ZtwEmit(file, path, k.chunks,
                 {{leading,
                   [&] {
                       return WriteZezChunk(file, path, ZEZ_ID_TRACK_RECORD, record.data(),
                                            static_cast<LONG>(record.size()));
                   }},
                  {namesAt,
                   [&] {
                       return halmora::seams::Mixer().writeTrackMixerChunks(projekt, si, ZEZ_ID_LINK_ENTRY, options,
                                                                            ZtwPutMixerChunk, &sink) != 0;
                   }},
                  {effectsAt,
                   [&] {
                       return master || halmora::seams::Effects().writeEffectArray(projekt, ZEZ_EFFECTS_TRACK, si, file) != 0;
                   }},
                  {sectionsAt,
                   [&] {
                       return sectionsKept || halmora::seams::Mixer().writeTrackMixerChunks(
                                                  projekt, si, MakeZezId("teq1"), options, ZtwPutMixerChunk, &sink) != 0;
                   }},
                  {sendsAt, [&] { return !fields || WriteZezSends(file, path, fields->routes.get()); }},
                  {curvesAt, [&] {
                       return WriteZezTrackCurves(file, path, curves) && WriteZezTrackLanes(file, path, si);
                   }}}))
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

int WriteZezMixerTrackList(ProjektInfo* projekt, const char* path, HMMIO file, SampleInfo* only)
{
    MMCKINFO list{};
    if (!ZtwList(file, &list, ZEZ_ID_TRACKS))
        return 0;
    for (ListNode* node = GetHead(&projekt->pi_Tracks); node; node = GetSucc(node))
        if ((!only || node == only) && !ZtwTrack(projekt, static_cast<SampleInfo*>(node), path, file, ZEZ_SAVE_TEMPLATE))
            return 0;
    return mmioAscend(file, &list, 0) == MMSYSERR_NOERROR ? 1 : 0;
}

int WriteZezObjectList(ProjektInfo* projekt, const char* path, HMMIO file, const PlayListEntry* object)
{
    return ZtwObject(projekt, FindZezKeptChunks(projekt), object, path, file) ? 1 : 0;
}
