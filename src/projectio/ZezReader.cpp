// The project file reader: walks the top-level chunks, reads the records it knows into the
// project and keeps every other chunk for the next save.
// Every size comes from a chunk that the multimedia layer has checked against its parent and
// the file; no record is read past its chunk and no buffer is larger than its chunk.
#include "projectio/ZezFile.h"

#include "model/records/ExtensionBlocks.h"
#include "projectio/ZezChunkWalk.h"
#include "projectio/ZezCurves.h"
#include "projectio/ZezFileList.h"
#include "projectio/ZezMidi.h"

#include "model/base/ExecListOps.h"
#include "model/base/ModelHooks.h"
#include "model/base/seams/MixerServices.h"
#include "model/effectchains/EffectDataFiles.h"
#include "model/effectchains/EffectRelocations.h"
#include "model/projects/ProjektClose.h"
#include "model/seams/ArrangerServices.h"
#include "model/seams/DocumentServices.h"
#include "model/seams/EffectsServices.h"
#include "model/seams/RoutingServices.h"
#include "platform/files/CodePage.h"
#include "platform/files/Mmio.h"
#include "projectio/ZezEffects.h"
#include "projectio/ZezKeptChunks.h"
#include "projectio/ZezOrder.h"
#include "projectio/ZezProjektRecords.h"
#include "projectio/ZezRecordBytes.h"
#include "projectio/ZezRecordFields.h"
#include "projectio/ZezSettings.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <strings.h>
#include <vector>

namespace
{
constexpr DWORD kZrMaxKeptChunk = 256u * 1024 * 1024; // a kept chunk larger than this fails the load
constexpr LONG kZrMaxWarningText = 65536;
// Records in memory are larger than their smallest form in a file; a project with more objects
// than this is taken as a damaged or hostile file rather than allocated.
constexpr LONG kZrMaxObjects = 262144;
constexpr LONG kZrMaxPoints = 4 * 1024 * 1024;

// The reduced set of top-level chunks read from headers of another product line.
bool ZrReducedModeReads(FOURCC id)
{
    static constexpr FOURCC kRead[] = {
        MakeZezId("PROI"), MakeZezId("SZEZ"), MakeZezId("AUFX"), MakeZezId("rubb"),
        MakeZezId("trci"), MakeZezId("mpli"), MakeZezId("vsti"), MakeZezId("objs"),
        MakeZezId("trks"), MakeZezId("phys"), MakeZezId("vstx")};
    for (FOURCC read : kRead)
        if (id == read)
            return true;
    return false;
}

struct ZezReadContext
{
    HMMIO file = nullptr;
    const char* path = "";
    uint64_t options = 0;
    int64_t fileSize = 0;
    ProjektInfo* projekt = nullptr;
    ZezLoadResult* result = nullptr;
    bool showWarnings = true;
    int lastStep = ZEZ_STEP_WARNING;
    std::vector<ZezKeptChunk> kept;
    MarkerListEntry* lastMarker = nullptr;
    std::vector<char> pendingWideName;
    bool havePendingWide = false;
    LONG objects = 0;
    bool tracksRead = false;
    bool objectFile = false; // the header was "SOBJ"
    LONG entries = 0; // markers and ranges
    LONG points = 0;  // curve points
    LONG version = ZEZ_SOFTWARE_VERSION; // of the file, from its header
    ZezGrooveTable grooves;              // "mgtl", handed to the drum maps at the end
    int masterEffectsStep = 0;           // where the effects took the master's array
    size_t masterEffectsAt = SIZE_MAX;
    halmora::seams::MixerChunkLoad mixer; // the mixer chunk reader's state for this load

    bool Fail(int status, const char* what)
    {
        result->status = status;
        std::snprintf(result->failure, sizeof result->failure, "LoadZez: %s", what);
        return false;
    }
};

// Shows a load step; with mayCancel a cancel request of the user ends the load here.
bool ZrStatus(ZezReadContext& ctx, const char* text, bool mayCancel)
{
    halmora::seams::Document().loadStatus(text);
    if (mayCancel && halmora::seams::Document().loadCancelRequested())
    {
        ctx.result->status = ZEZ_LOAD_CANCELLED;
        std::snprintf(ctx.result->failure, sizeof ctx.result->failure, "LoadZez: cancelled at %s", text);
        return false;
    }
    return true;
}

bool ZrRead(ZezReadContext& ctx, void* buffer, LONG size)
{
    return size == 0 || mmioRead(ctx.file, static_cast<HPSTR>(buffer), size) == size;
}

// Reads min(chunk size, record size) bytes into record, which holds the defaults.
bool ZrReadRecord(ZezReadContext& ctx, const MMCKINFO& ck, void* record, size_t size, const char* what)
{
    LONG want = static_cast<LONG>(ck.cksize < size ? ck.cksize : size);
    if (!ZrRead(ctx, record, want))
        return ctx.Fail(ZEZ_LOAD_SHORT_READ, what);
    return true;
}

// A chunk must lie inside its parent; the multimedia layer returns a matching chunk without
// looking at its size.
bool ZrInside(const MMCKINFO& ck, const MMCKINFO& parent)
{
    const uint64_t end = static_cast<uint64_t>(ck.dwDataOffset) + ck.cksize;
    return end <= static_cast<uint64_t>(parent.dwDataOffset) + parent.cksize;
}

void ZrTerminate(char* field, size_t size) { field[size - 1] = 0; }

bool ZrHeader(ZezReadContext& ctx, const MMCKINFO& ck)
{
    if (ctx.projekt)
        return true; // a second header is ignored
    ZrStatus(ctx, "Loading ZEZ", false);
    ZezHeader h = ZezHeaderDefaults();
    if (!ZrReadRecord(ctx, ck, &h, sizeof h, "SZEZ"))
        return false;
    ZrTerminate(h.zh_Path, sizeof h.zh_Path);
    ctx.result->reducedMode = IsVersionedZezHeader(h.zh_HeaderFormat) ? 1 : 0;
    if (ctx.result->reducedMode)
    {
        // The other product line's header shares only length, track count, rate, its creator
        // code and its tempo with ours; everything else takes the defaults.
        ZezHeader shared = ZezHeaderDefaults();
        shared.zh_Length = h.zh_Length;
        shared.zh_TrackCount = h.zh_TrackCount;
        shared.zh_SampleRate = h.zh_SampleRate;
        shared.zh_HeaderFormat = h.zh_HeaderFormat;
        shared.zh_Tempo = h.zh_Tempo;
        h = shared;
    }
    if (h.zh_TrackCount > ZEZ_MAX_TRACKS)
    {
        char text[128];
        std::snprintf(text, sizeof text, "This version of %s supports a maximum of %d tracks!", "Halmora",
                      static_cast<int>(ZEZ_CUT_TRACKS));
        halmora::model::Hooks().messageBox(text);
        h.zh_TrackCount = ZEZ_CUT_TRACKS;
    }
    if (h.zh_TrackCount < 0)
        h.zh_TrackCount = 0;
    int64_t length = h.zh_Length;
    if (length < 0 || length > MAX_PROJEKT_LENGTH)
        length = 44100;
    // The header says how many tracks the project has and where its master track stands; the
    // data model makes them (the master track with its master channel) and the track lists fill
    // them in order.
    LONG tracks = h.zh_TrackCount;
    LONG masterTrack = 0; // 1-based; 0: after the others
    if (h.zh_SoftwareVersion >= ZEZ_MASTER_FLAGS_VERSION)
    {
        if ((h.zh_Flags & ZH_MASTER_NOT_COUNTED) && h.zh_MasterPosition > 0)
        {
            tracks = h.zh_TrackCount + 1;
            masterTrack = std::min(h.zh_MasterPosition, tracks);
        }
        else if (!(h.zh_Flags & ZH_MASTER_NOT_COUNTED) && (h.zh_Flags & ZH_MASTER_COUNTED_OLD) && h.zh_TrackCount > 1)
        {
            if (h.zh_MasterPosition > 0)
                masterTrack = std::min(h.zh_MasterPosition, tracks);
            else
                tracks = h.zh_TrackCount - 1;
        }
    }
    ProjektInfo* p = NewZezProjektWithTracks(length, h.zh_SampleRate, tracks, masterTrack, ctx.path);
    if (!p)
        return ctx.Fail(ZEZ_LOAD_BAD_RECORD, "no memory for the project");
    ctx.projekt = p;
    tracks = p->pi_Mode;
    ctx.result->tracksToCreate = tracks;
    ctx.result->masterPosition = masterTrack > 0 ? masterTrack - 1 : tracks - 1;

    for (int pane = 0; pane < 3; ++pane)
    {
        LONG first = h.zh_FirstVisible[pane], last = h.zh_LastVisible[pane];
        // A project without tracks keeps 0 rather than a first visible track of -1.
        p->pi_VisibleStartChannels[pane] = first > tracks - 1 ? (tracks > 0 ? tracks - 1 : 0) : first;
        p->pi_VisibleEndChannels[pane] = last > tracks ? tracks : last;
        p->pi_ScrollPanes[pane].value = h.zh_ViewStart[pane];
        p->pi_ScrollPanes[3 + pane].value = h.zh_ViewExtent[pane];
    }
    p->pi_RangeInfo.ri_Left = CombineRangeEdge(h.zh_RangeLeft32, h.zh_RangeLeft);
    p->pi_RangeInfo.ri_Right = CombineRangeEdge(h.zh_RangeRight32, h.zh_RangeRight);
    p->pi_LoopRange.ri_Left = h.zh_LoopLeft;
    p->pi_LoopRange.ri_Right = h.zh_LoopRight;
    if (ctx.result->reducedMode && h.zh_Tempo > 0.0f)
        p->pi_Tempo = h.zh_Tempo;
    ctx.version = h.zh_SoftwareVersion;
    ZezKeptState& kept = ZezKeptChunksFor(p);
    kept.haveHeader = true;
    kept.header = h;
    ClearRelocationLists();
    return true;
}

bool ZrWarning(ZezReadContext& ctx, const MMCKINFO& ck)
{
    if (ck.cksize < 4)
        return true;
    ZezWarningText w{};
    if (!ZrRead(ctx, &w.zw_RecordSize, 4))
        return ctx.Fail(ZEZ_LOAD_SHORT_READ, "yqvi");
    LONG recordSize = w.zw_RecordSize;
    LONG rest = (recordSize < 24 ? recordSize : 24) - 4;
    if (rest > 0 && (static_cast<DWORD>(rest) + 4 > ck.cksize ||
                     !ZrRead(ctx, reinterpret_cast<BYTE*>(&w) + 4, rest)))
        return ctx.Fail(ZEZ_LOAD_SHORT_READ, "yqvi");
    if (recordSize > 24)
    {
        // Skipped past the rest of a newer record; it must lie inside the chunk.
        if (static_cast<DWORD>(recordSize) > ck.cksize)
            return true;
        mmioSeek(ctx.file, recordSize - 24, SEEK_CUR);
    }
    LONG headerBytes = recordSize > 24 ? recordSize : 24;
    LONG room = static_cast<LONG>(ck.cksize) - headerBytes;
    LONG textLength = w.zw_TextLength;
    if (textLength < 1 || room < 1 || ZEZ_SOFTWARE_VERSION >= w.zw_VersionLimit || !ctx.showWarnings)
        return true;
    char language[5] = {};
    std::memcpy(language, w.zw_Language, 4);
    // English texts are shown to everybody; others to users of that interface language.
    const char* ui = std::getenv("YQ_LANGUAGE");
    const bool uiMatch = ui && std::strlen(ui) >= 2 && strncasecmp(ui, language, 2) == 0 && language[0];
    if (strcasecmp(language, "EN") != 0 && !uiMatch)
        return true;
    if (textLength > room)
        textLength = room;
    if (textLength > kZrMaxWarningText)
        textLength = kZrMaxWarningText;
    std::vector<char> text(static_cast<size_t>(textLength) + 1, 0);
    if (!ZrRead(ctx, text.data(), textLength))
        return ctx.Fail(ZEZ_LOAD_SHORT_READ, "yqvi");
    halmora::model::Hooks().messageBox(text.data());
    ctx.result->warningsShown++;
    ctx.showWarnings = false;
    if (w.zw_Severity >= ZEZ_WARNING_STOP_SEVERITY)
    {
        ctx.result->status = ZEZ_LOAD_ABANDONED;
        return false;
    }
    return true;
}

// Inserts behind the last entry at or before the position, so that file order is kept. The
// list is sorted and files are written in list order, so the walk from the tail is short.
void ZrInsertSorted(ListHeader* list, LONG* count, MarkerListEntry* entry)
{
    ListNode* after = GetTail(list);
    while (after && static_cast<MarkerListEntry*>(after)->mle_Position > entry->mle_Position)
        after = GetPred(after);
    InsertNodeAfterLocked(list, entry, after, count, -2);
}

bool ZrMarker(ZezReadContext& ctx, const MMCKINFO& ck, int list)
{
    ZezMarkerRecord r{};
    if (!ZrReadRecord(ctx, ck, &r, sizeof r, "crsr"))
        return false;
    ZrTerminate(r.zm_Name, sizeof r.zm_Name);
    ZrTerminate(r.zm_LongName, sizeof r.zm_LongName);
    // The long name is the 128-byte copy; the wide chunk before it carries what the code page
    // cannot hold or what is longer.
    char name[PROJEKT_PATH_SIZE] = {};
    std::strncpy(name, r.zm_LongName[0] ? r.zm_LongName : r.zm_Name, sizeof name - 1);
    if (ctx.havePendingWide)
    {
        int n = WideCharToMultiByte(CP_ACP, 0, reinterpret_cast<LPCWSTR>(ctx.pendingWideName.data()), -1, name,
                                    static_cast<int>(sizeof name), nullptr, nullptr);
        if (n <= 0)
            std::strncpy(name, r.zm_Name, sizeof name - 1);
        name[sizeof name - 1] = 0;
        ctx.havePendingWide = false;
    }
    ProjektInfo* p = ctx.projekt;
    MarkerListEntry* m = nullptr;
    const int64_t tolerance = (ctx.options & ZEZ_LOAD_NEAR_MARKERS) ? 100 : 0;
    // Only markers at the same position can match; in a sorted list they sit near the tail.
    for (ListNode* node = GetTail(&p->pi_Markers[list]); node; node = GetPred(node))
    {
        auto* candidate = static_cast<MarkerListEntry*>(node);
        if (candidate->mle_Position < r.zm_Position - tolerance)
            break;
        if (std::llabs(candidate->mle_Position - r.zm_Position) <= tolerance &&
            (candidate->mle_Flags & ZM_KIND_MASK) == (r.zm_TypeFlags & ZM_KIND_MASK) &&
            (candidate->mle_TempoFlags & ZM_FLAGS2_KIND_MASK) == (r.zm_Flags2 & ZM_FLAGS2_KIND_MASK) &&
            std::strcmp(candidate->mle_Name, name) == 0)
        {
            m = candidate;
            break;
        }
    }
    if (!m)
    {
        if (++ctx.entries > kZrMaxObjects)
            return ctx.Fail(ZEZ_LOAD_BAD_RECORD, "too many markers");
        m = AddZezMarker(p, list, r.zm_Position, name);
        if (!m)
            return ctx.Fail(ZEZ_LOAD_BAD_RECORD, "no memory for a marker");
        Remove_NoProtection(m, &p->pi_MarkerCount[list], -2);
        ZrInsertSorted(&p->pi_Markers[list], &p->pi_MarkerCount[list], m);
    }
    m->mle_Flags = r.zm_TypeFlags;
    if (strcasecmp(name, "Beat") == 0)
        m->mle_Flags |= 0x40000;
    if (r.zm_Isrc[0])
    {
        std::vector<char> isrc(r.zm_Isrc, r.zm_Isrc + sizeof r.zm_Isrc);
        isrc.back() = 0;
        ZezKeptChunksFor(p).isrc[m] = std::move(isrc);
    }
    m->mle_DisplayFlags = r.zm_DisplayFlags & ~0x10u;
    m->mle_TempoFlags = r.zm_Flags2;
    m->mle_Word = static_cast<LONG>(r.zm_Attribute16 & 0xFFFF);
    m->mle_CDTrack = r.zm_Attribute204;
    m->mle_CDIndex = r.zm_Attribute216;
    m->mle_PartWord = static_cast<DWORD>(r.zm_Attribute220);
    m->mle_Tempo = r.zm_Tempo;
    if ((m->mle_Flags & MLE_FLAG_TEMPO) && r.zm_Tempo < 1.0)
        m->mle_Tempo = p->pi_Tempo;
    m->mle_QuarterPosition = r.zm_MusicalPosition;
    m->mle_EndTempo = r.zm_MusicalValue;
    if (m->mle_Flags & MLE_FLAG_TEMPO)
    {
        if ((m->mle_TempoFlags & MLE_TEMPO_END_TEMPO) && m->mle_EndTempo == 0.0)
        {
            if (!(m->mle_TempoFlags & MLE_TEMPO_INTERPOLATE))
                m->mle_TempoFlags &= ~MLE_TEMPO_END_TEMPO;
            else
                m->mle_EndTempo = std::trunc(m->mle_Tempo * 0.5 + 0.5);
        }
        if (m->mle_TempoFlags & MLE_TEMPO_END_TEMPO)
            m->mle_TempoFlags |= MLE_TEMPO_INTERPOLATE;
    }
    ctx.lastMarker = m;
    return true;
}

bool ZrMarkerList(ZezReadContext& ctx, const MMCKINFO& list, int index)
{
    ctx.lastMarker = nullptr;
    ctx.havePendingWide = false;
    MMCKINFO ck{};
    while (mmioDescend(ctx.file, &ck, &list, 0) == MMSYSERR_NOERROR)
    {
        if (!ZrInside(ck, list))
            return ctx.Fail(ZEZ_LOAD_SHORT_READ, "record passes its list");
        if (ck.ckid == ZEZ_ID_MARKER_WIDE && ck.cksize > 0)
        {
            ctx.pendingWideName.assign(514, 0);
            LONG want = static_cast<LONG>(ck.cksize < 512 ? ck.cksize : 512);
            if (!ZrRead(ctx, ctx.pendingWideName.data(), want))
                return ctx.Fail(ZEZ_LOAD_SHORT_READ, "crsW");
            ctx.pendingWideName[510] = ctx.pendingWideName[511] = 0; // the 256th character
            ctx.havePendingWide = true;
        }
        else if (ck.ckid == ZEZ_ID_MARKER)
        {
            if (!ZrMarker(ctx, ck, index))
                return false;
        }
        else if (ck.ckid == ZEZ_ID_MARKER_NAME && ck.cksize > 0)
        {
            char name[256] = {};
            if (!ZrReadRecord(ctx, ck, name, sizeof name, "crsn"))
                return false;
            name[255] = 0;
            if (ctx.lastMarker)
                SetZezMarkerName(ctx.lastMarker, name);
        }
        else if (ck.ckid == ZEZ_ID_MARKER_CD)
        {
            BYTE cd[ZEZ_CD_EXTENSION_SIZE] = {};
            if (!ZrReadRecord(ctx, ck, cd, sizeof cd, "ccdt"))
                return false;
            if (ctx.lastMarker && (ctx.lastMarker->mle_Flags & MLE_FLAG_CD_TRACK))
                std::memcpy(ZezMarkerCdExtension(ctx.lastMarker), cd, sizeof cd);
        }
        if (mmioAscend(ctx.file, &ck, 0) != MMSYSERR_NOERROR)
            return ctx.Fail(ZEZ_LOAD_SHORT_READ, "marker list");
    }
    return true;
}

bool ZrRangeList(ZezReadContext& ctx, const MMCKINFO& list)
{
    MMCKINFO ck{};
    while (mmioDescend(ctx.file, &ck, &list, 0) == MMSYSERR_NOERROR)
    {
        if (!ZrInside(ck, list))
            return ctx.Fail(ZEZ_LOAD_SHORT_READ, "record passes its list");
        if (ck.ckid == ZEZ_ID_RANGE)
        {
            ZezRangeRecord r{};
            r.zr_Attribute76 = -1;
            if (!ZrReadRecord(ctx, ck, &r, sizeof r, "rnge"))
                return false;
            ZrTerminate(r.zr_Name, sizeof r.zr_Name);
            ZrTerminate(r.zr_Path, sizeof r.zr_Path);
            if (++ctx.entries > kZrMaxObjects)
                return ctx.Fail(ZEZ_LOAD_BAD_RECORD, "too many ranges");
            MarkerListEntry* range = AddZezRange(ctx.projekt, r.zr_Start, r.zr_End, r.zr_Name);
            if (!range)
                return ctx.Fail(ZEZ_LOAD_BAD_RECORD, "no memory for a range");
            range->mle_FirstTrack = r.zr_FirstTrack;
            range->mle_LastTrack = r.zr_LastTrack;
            range->mle_AnchorOffset = r.zr_Attribute80;
            range->mle_AnchorObject = r.zr_Attribute72;
            range->mle_ChannelPair = r.zr_Attribute76;
            range->mle_Flags = 0;
            range->mle_TempoFlags = r.zr_Flags2 & ZR_F2_TAKE;
            if (!(r.zr_Flags2 & ZR_F2_CURRENT) && std::strncmp(r.zr_Name, "Take", 4) == 0)
                range->mle_TempoFlags |= ZR_F2_TAKE;
            if (r.zr_Path[0])
            {
                std::strcpy(ZezRangePath(range), r.zr_Path);
                range->mle_Further = r.zr_FileValue != 0 ? r.zr_FileValue : r.zr_FileValue32;
            }
        }
        if (mmioAscend(ctx.file, &ck, 0) != MMSYSERR_NOERROR)
            return ctx.Fail(ZEZ_LOAD_SHORT_READ, "range list");
    }
    return true;
}

// The stored views; a record naming a pane or slot that does not exist makes the file unusable.
bool ZrViews(ZezReadContext& ctx, const MMCKINFO& list)
{
    ZezViewSnapshots& views = ZezViewSnapshotsOf(ctx.projekt);
    MMCKINFO ck{};
    while (mmioDescend(ctx.file, &ck, &list, 0) == MMSYSERR_NOERROR)
    {
        if (!ZrInside(ck, list))
            return ctx.Fail(ZEZ_LOAD_SHORT_READ, "view passes its list");
        if (ck.ckid == ZEZ_ID_VIEW || ck.ckid == ZEZ_ID_VIEW_ZOOM)
        {
            ZezViewSnapshotRecord r{};
            if (!ZrReadRecord(ctx, ck, &r, sizeof r, "stve"))
                return false;
            if (!ApplyZezViewRecord(views, r, ck.ckid == ZEZ_ID_VIEW_ZOOM))
                return ctx.Fail(ZEZ_LOAD_BAD_RECORD, "view snapshot out of range");
        }
        if (mmioAscend(ctx.file, &ck, 0) != MMSYSERR_NOERROR)
            return ctx.Fail(ZEZ_LOAD_SHORT_READ, "view list");
    }
    return true;
}

bool ZrKeep(ZezReadContext& ctx, const MMCKINFO& ck, FOURCC key)
{
    if (ck.cksize > kZrMaxKeptChunk)
        return ctx.Fail(ZEZ_LOAD_BAD_RECORD, "chunk too large");
    int step = ZezStepOf(key);
    if (step == ZEZ_STEP_NONE)
        step = ctx.lastStep;
    ctx.lastStep = step;
    ZezKeptChunk kept{ck.ckid, step, {}};
    kept.data.resize(ck.cksize);
    // A list's data starts with its form type, which the descent has already passed.
    mmioSeek(ctx.file, static_cast<LONG>(ck.dwDataOffset), SEEK_SET);
    if (!ZrRead(ctx, kept.data.data(), static_cast<LONG>(ck.cksize)))
        return ctx.Fail(ZEZ_LOAD_SHORT_READ, "kept chunk");
    if (key == ZEZ_ID_SETTINGS && ctx.projekt)
    {
        if (ctx.projekt->pi_Kind == PI_KIND_ZEZ)
            ZrStatus(ctx, "Loading Master", false);
        ApplyZezSettings(ctx.projekt, kept.data);
    }
    ctx.kept.push_back(std::move(kept));
    return true;
}

// A chunk as it stands (a list with its form type), for a kept record's chunk list.
bool ZrChunkBytes(ZezReadContext& ctx, const MMCKINFO& ck, std::vector<BYTE>& bytes)
{
    if (ck.cksize > kZrMaxKeptChunk)
        return ctx.Fail(ZEZ_LOAD_BAD_RECORD, "chunk too large");
    bytes.resize(ck.cksize);
    mmioSeek(ctx.file, static_cast<LONG>(ck.dwDataOffset), SEEK_SET);
    if (!ZrRead(ctx, bytes.data(), static_cast<LONG>(ck.cksize)))
        return ctx.Fail(ZEZ_LOAD_SHORT_READ, "chunk");
    return true;
}

// A small record: min(chunk size, size) bytes into buffer; *got says how many.
bool ZrSmall(ZezReadContext& ctx, const MMCKINFO& ck, BYTE* buffer, size_t size, size_t* got, const char* what)
{
    *got = ck.cksize < size ? ck.cksize : size;
    if (!ZrRead(ctx, buffer, static_cast<LONG>(*got)))
        return ctx.Fail(ZEZ_LOAD_SHORT_READ, what);
    return true;
}

bool ZrCountPoint(ZezReadContext& ctx)
{
    if (++ctx.points > kZrMaxPoints)
        return ctx.Fail(ZEZ_LOAD_BAD_RECORD, "too many curve points");
    return true;
}

// The track list is read whole and walked in memory: a project with much automation has
// hundreds of thousands of small chunks, and each one through the multimedia layer costs
// several calls. Every child is checked against its parent by the walk.
using ZrChunk = zez_walk::Chunk;

size_t ZrTake(const ZrChunk& c, size_t size) { return c.size < size ? c.size : size; }

// The curve chunks of an object; false when the load stops.
bool ZrObjectCurveChunk(ZezReadContext& ctx, const ZrChunk& c, ZezObjectCurveReader& reader)
{
    if (c.id == ZEZ_ID_OBJECT_CURVE)
        return reader.Header(c.data, ZrTake(c, ZEZ_OBJECT_CURVE_HEADER_SIZE)) ||
               ctx.Fail(ZEZ_LOAD_BAD_RECORD, "too many object curves");
    const bool wide = c.id == ZEZ_ID_OBJECT_POINT_WIDE;
    if (!ZrCountPoint(ctx))
        return false;
    return reader.Point(c.data, ZrTake(c, wide ? ZEZ_OBJECT_POINT_WIDE_SIZE : ZEZ_OBJECT_POINT_SIZE), wide) ||
           ctx.Fail(ZEZ_LOAD_BAD_RECORD, "too many object curves");
}

bool ZrIsObjectCurveChunk(FOURCC id)
{
    return id == ZEZ_ID_OBJECT_CURVE || id == ZEZ_ID_OBJECT_POINT || id == ZEZ_ID_OBJECT_POINT_WIDE;
}

bool ZrTrackCurveChunk(ZezReadContext& ctx, const ZrChunk& c, SampleInfo* track, ZezTrackCurveReader& reader)
{
    if (c.id == ZEZ_ID_CURVE)
        return reader.Header(c.data, ZrTake(c, ZEZ_CURVE_HEADER_SIZE)) ||
               ctx.Fail(ZEZ_LOAD_BAD_RECORD, "too many track curves");
    if (c.id == ZEZ_ID_CURVE_POINT)
    {
        if (!ZrCountPoint(ctx))
            return false;
        reader.Point(c.data, ZrTake(c, ZEZ_CURVE_EXACT_POINT_SIZE));
        return true;
    }
    BYTE b[ZEZ_LANE_SIZE] = {};
    std::memcpy(b, c.data, ZrTake(c, ZEZ_LANE_SIZE));
    DWORD flags;
    LONG height, kind = TL_KIND_EMPTY;
    std::memcpy(&flags, b, 4);
    std::memcpy(&height, b + 4, 4);
    if (c.size >= 12)
        std::memcpy(&kind, b + 8, 4);
    return AddZezLane(track, flags, height, kind) || ctx.Fail(ZEZ_LOAD_BAD_RECORD, "too many lanes");
}

bool ZrIsTrackCurveChunk(FOURCC id)
{
    return id == ZEZ_ID_CURVE || id == ZEZ_ID_CURVE_POINT || id == ZEZ_ID_LANE;
}

bool ZrIsList(const ZrChunk& c, FOURCC type)
{
    FOURCC form = 0;
    if (c.id != FOURCC_LIST || c.size < 4)
        return false;
    std::memcpy(&form, c.data, 4);
    return form == type;
}

bool ZrFileList(ZezReadContext& ctx, const MMCKINFO& list)
{
    ZezFileListReader reader(ctx.projekt, ctx.options);
    MMCKINFO ck{};
    while (mmioDescend(ctx.file, &ck, &list, 0) == MMSYSERR_NOERROR)
    {
        if (!ZrInside(ck, list))
            return ctx.Fail(ZEZ_LOAD_SHORT_READ, "file entry passes its list");
        BYTE b[sizeof(ZezFileEntry)] = {};
        size_t n = 0;
        if (ck.ckid == ZEZ_ID_FILE_LONG_NAME)
        {
            if (!ZrSmall(ctx, ck, b, ZEZ_FILE_LONG_NAME_MAX, &n, "ufil"))
                return false;
            reader.LongName(b, n);
        }
        else if (ck.ckid == ZEZ_ID_FILE)
        {
            if (ZezFileTable(ctx.projekt).size() >= static_cast<size_t>(kZrMaxObjects))
                return ctx.Fail(ZEZ_LOAD_BAD_RECORD, "too many files");
            ZezFileEntry entry;
            if (ctx.result->reducedMode)
            {
                // The other product line's record is larger and names its file differently.
                std::vector<BYTE> foreign(ZEZ_FOREIGN_FILE_RECORD_SIZE, 0);
                if (!ZrSmall(ctx, ck, foreign.data(), foreign.size(), &n, "file"))
                    return false;
                entry = reader.PrepareForeign(foreign.data(), n);
            }
            else
            {
                if (!ZrSmall(ctx, ck, b, sizeof(ZezFileEntry), &n, "file"))
                    return false;
                entry = reader.Prepare(b, n);
            }
            if (!ZrStatus(ctx, ZezLoadingFileText(entry.zf_Path).c_str(), true))
                return false;
            if (!reader.Load(entry))
                return ctx.Fail(ZEZ_LOAD_BAD_RECORD, "a file of the project could not be loaded");
        }
        if (mmioAscend(ctx.file, &ck, 0) != MMSYSERR_NOERROR)
            return ctx.Fail(ZEZ_LOAD_SHORT_READ, "file list");
    }
    return true;
}

// The send records of a track or an object, each with the target description ("xaux") that
// stood right before it. They are applied once the record (version, table size) is known.
struct ZrSends
{
    std::vector<std::pair<const ZrChunk*, const ZrChunk*>> records;
    const ZrChunk* target = nullptr;

    // Takes the chunk when it belongs to the sends; a held description that no send follows is
    // kept with the other chunks.
    bool Take(const ZrChunk& c, bool afterRecord, ZezKeptRecord& kept)
    {
        const bool send = c.id == ZEZ_ID_SEND || c.id == ZEZ_ID_SEND_WIDE;
        if (target && !send)
            Release(kept);
        if (send)
        {
            if (kept.sendsAt == SIZE_MAX)
                kept.sendsAt = kept.chunks.size();
            records.push_back({&c, target});
            target = nullptr;
            return true;
        }
        if (c.id == ZEZ_ID_SEND_TARGET && afterRecord)
        {
            target = &c;
            return true;
        }
        return false;
    }
    void Release(ZezKeptRecord& kept)
    {
        if (target)
            kept.chunks.push_back({target->id, 0, std::vector<BYTE>(target->data, target->data + target->size)});
        target = nullptr;
    }
};

// The route table of `slots` slots (none for 0) with the sends applied; its flag bit 0 from the
// record. A slot count beyond any real table is taken as damage and cut.
TrackRouteTable* ZrRouteTable(LONG slots, DWORD flags, const ZrSends& sends, LONG version)
{
    constexpr LONG kMaxSlots = 4096;
    TrackRouteTable* table = nullptr;
    slots = std::min(slots, kMaxSlots);
    if (slots <= 0 || !ResizeTrackRouteTable(&table, slots))
        return nullptr;
    table->rt_Flags = flags & RT_BYPASS_SENDS;
    for (const auto& [send, target] : sends.records)
        ApplyZezSendRecord(&table, slots, send->data, send->size, version, target ? target->data : nullptr,
                           target ? target->size : 0);
    return table;
}

// An effect array of a track or an object: the effect chain code takes it, or it stays kept
// as bytes at its place.
bool ZrEffects(ZezReadContext& ctx, int32_t owner, void* record, const ZrChunk& c, ZezKeptRecord& kept)
{
    const int32_t taken = halmora::seams::Effects().readEffectArray(ctx.projekt, owner, record, c.data, c.size);
    if (taken == 0)
        return ctx.Fail(ZEZ_LOAD_BAD_RECORD, "effect settings");
    if (taken != 1)
    {
        kept.chunks.insert(kept.chunks.begin() + static_cast<std::ptrdiff_t>(std::min(kept.effectsAt, kept.chunks.size())),
                           ZezKeptChunk{c.id, 0, std::vector<BYTE>(c.data, c.data + c.size)});
        kept.effectsAt = SIZE_MAX;
    }
    return true;
}

// The object's source: the wave project the file table loaded for its file number and the
// track of it that the record names, or the embedded MIDI sequence it plays.
void ZrObjectSource(ZezReadContext& ctx, PlayListEntry* ple, const std::vector<BYTE>& r)
{
    using namespace zez_object;
    using zez_bytes::Get;
    ZezKeptState& state = ZezKeptChunksFor(ctx.projekt);
    if (const LONG sequence = Get<LONG>(r, kMidiSequence, 0); sequence > 0)
        for (ListNode* n = GetHead(&ctx.projekt->pi_MidiList); n; n = GetSucc(n))
            if (ZezMidiSequenceData(static_cast<ProjektInfo*>(n)).number == sequence)
            {
                ple->ple_MidiProjekt = static_cast<ProjektInfo*>(n);
                break;
            }
    const LONG fileNumber = Get<LONG>(r, kFileNumber, -1);
    if (fileNumber < 0)
        return;
    state.objectFiles[ple] = fileNumber;
    ProjektInfo* wave =
        static_cast<size_t>(fileNumber) < state.files.size() ? state.files[static_cast<size_t>(fileNumber)].loaded : nullptr;
    if (!wave)
        return;
    ple->ple_SourceProjekt = wave;
    LONG index = Get<LONG>(r, kSourceTrack, 0);
    ListNode* n = GetHead(&wave->pi_Tracks);
    for (; n && index > 0; --index)
        n = GetSucc(n);
    if (n && index == 0)
        SetZezObjectSource(ple, static_cast<SampleInfo*>(n));
    // A track beyond its project leaves the object without a source track.
}

bool ZrObject(ZezReadContext& ctx, const BYTE* data, size_t size, SampleInfo* track)
{
    using namespace zez_object;
    using zez_bytes::Get;
    ZezKeptRecord kept;
    bool haveRecord = false;
    const ZrChunk* effects = nullptr;
    ZrSends sends;
    std::vector<ZezObjectCurve> curves;
    ZezObjectCurveReader curveReader(curves, ctx.version);
    std::vector<ZrChunk> children;
    if (!zez_walk::Children(data, size, children))
        return ctx.Fail(ZEZ_LOAD_SHORT_READ, "object chunk passes its list");
    const bool reduced = ctx.result->reducedMode != 0;
    for (const ZrChunk& c : children)
    {
        if (reduced)
        {
            // Of the other product line's object only its record is read.
            if (c.id == ZEZ_ID_OBJECT_RECORD && !haveRecord)
            {
                kept.record = ConvertForeignObjectRecord(c.data, c.size);
                haveRecord = true;
            }
            continue;
        }
        if (sends.Take(c, haveRecord, kept))
            continue;
        if (ZrIsObjectCurveChunk(c.id))
        {
            if (kept.curvesAt == SIZE_MAX)
                kept.curvesAt = kept.chunks.size();
            if (!ZrObjectCurveChunk(ctx, c, curveReader))
                return false;
        }
        else if (c.id == ZEZ_ID_OBJECT_RECORD && !haveRecord)
        {
            kept.record.assign(c.data, c.data + c.size);
            haveRecord = true;
            kept.leading = kept.chunks.size();
        }
        else if (ZrIsList(c, ZEZ_ID_EFFECTS) && !effects)
        {
            // Read once the object exists; its place among the kept chunks is noted.
            effects = &c;
            kept.effectsAt = kept.chunks.size();
        }
        else
            kept.chunks.push_back({c.id, 0, std::vector<BYTE>(c.data, c.data + c.size)});
    }
    sends.Release(kept);
    curveReader.Finish();
    if (!haveRecord)
        return true; // an object list without its record creates nothing
    // Older files keep the state bits in the second flag word; they move to their own field.
    constexpr DWORD kStateBits = 0x313300F0;
    if (kept.record.size() >= kStateFlags + 4 && !(Get<DWORD>(kept.record, kStateFlags, 0) & 1))
    {
        const DWORD flags2 = Get<DWORD>(kept.record, kFlags2, 0);
        zez_bytes::Put<DWORD>(kept.record, kStateFlags, (flags2 & kStateBits) | 1);
        zez_bytes::Put<DWORD>(kept.record, kFlags2, flags2 & ~kStateBits);
    }
    if (++ctx.objects > kZrMaxObjects)
        return ctx.Fail(ZEZ_LOAD_BAD_RECORD, "too many objects");
    const std::vector<BYTE>& r = kept.record;
    std::vector<char> name = zez_bytes::GetText(r, kName128, 128);
    if (!name[0])
        name = zez_bytes::GetText(r, kName30, 30);
    PlayListEntry* ple = AddZezObject(track, 0, 0, 0, name.data());
    if (!ple)
        return ctx.Fail(ZEZ_LOAD_BAD_RECORD, "no memory for an object");
    ReadZezObjectFields(ple, r);
    const LONG version = Get<LONG>(r, kVersion, 0) > 0 ? Get<LONG>(r, kVersion, 0) : ctx.version;
    ple->ple_RouteTable = ZrRouteTable(Get<LONG>(r, kSendCount, 0), Get<DWORD>(r, kSendFlags, 0), sends, version);
    ZrObjectSource(ctx, ple, r);
    if (effects && !ZrEffects(ctx, ZEZ_EFFECTS_OBJECT, ple, *effects, kept))
        return false;
    ZezKeptState& state = ZezKeptChunksFor(ctx.projekt);
    state.records[ple] = std::move(kept);
    // The curve records are made from what was read; nothing stays beside them.
    if (!curves.empty() && !SetZezObjectCurves(ple, curves))
        return ctx.Fail(ZEZ_LOAD_BAD_RECORD, "no memory for an object curve");
    return true;
}

// Hands the track's mixer chunks to the mixer: its link entries and its channel's equaliser and
// dynamics sections. A group the mixer takes leaves the kept chunks (the places recorded after
// them move up) and the writer puts the mixer's chunks back at the group's first place; a group
// it declines (no link arrays, no channel) stands as read.
bool ZrTrackMixerChunks(ZezReadContext& ctx, SampleInfo* track, ZezKeptRecord& kept, const std::vector<size_t>& names,
                        const std::vector<size_t>& sections)
{
    ctx.mixer.options = ctx.options;
    ctx.mixer.version = ctx.version;
    std::vector<size_t> erased;
    bool namesTaken = false;
    bool sectionsTaken = false;
    for (const std::vector<size_t>* group : {&names, &sections})
    {
        bool all = !group->empty();
        for (size_t at : *group)
        {
            const ZezKeptChunk& chunk = kept.chunks[at];
            const int32_t taken = halmora::seams::Mixer().readTrackMixerChunk(ctx.projekt, track, chunk.id,
                                                                             chunk.data.data(), chunk.data.size(), &ctx.mixer);
            if (taken == 0)
                return ctx.Fail(ZEZ_LOAD_SHORT_READ, "track mixer chunk");
            if (taken < 0)
            {
                all = false;
                break;
            }
        }
        if (!all)
            continue;
        erased.insert(erased.end(), group->begin(), group->end());
        (group == &names ? namesTaken : sectionsTaken) = true;
    }
    std::sort(erased.begin(), erased.end());
    auto movedUp = [&](size_t place)
    { return place - static_cast<size_t>(std::lower_bound(erased.begin(), erased.end(), place) - erased.begin()); };
    for (size_t* place : {&kept.curvesAt, &kept.sendsAt, &kept.effectsAt})
        if (*place != SIZE_MAX)
            *place = movedUp(*place);
    if (namesTaken)
        kept.namesAt = movedUp(names.front());
    if (sectionsTaken)
        kept.sectionsAt = movedUp(sections.front());
    for (size_t i = erased.size(); i-- > 0;)
        kept.chunks.erase(kept.chunks.begin() + static_cast<std::ptrdiff_t>(erased[i]));
    return true;
}

bool ZrTrack(ZezReadContext& ctx, const BYTE* data, size_t size, SampleInfo* track, bool master)
{
    ProjektInfo* p = ctx.projekt;
    ZezKeptRecord kept;
    bool haveRecord = false;
    ZrSends sends;
    std::vector<ZezTrackCurve> curves;
    ZezTrackCurveReader curveReader(curves, ctx.version);
    std::vector<ZrChunk> children;
    if (!zez_walk::Children(data, size, children))
        return ctx.Fail(ZEZ_LOAD_SHORT_READ, "track chunk passes its list");
    const bool reduced = ctx.result->reducedMode != 0;
    std::vector<size_t> names;    // places of the link entries among the kept chunks
    std::vector<size_t> sections; // places of the channel's section chunks
    for (const ZrChunk& c : children)
    {
        if (reduced)
        {
            // The other product line's track: its record, its objects and its curve points.
            if (c.id == ZEZ_ID_TRACK_RECORD && !haveRecord)
            {
                kept.record = ConvertForeignTrackRecord(c.data, c.size);
                haveRecord = true;
            }
            else if (ZrIsList(c, ZEZ_ID_OBJECTS) && !ZrObject(ctx, c.data + 4, c.size - 4, track))
                return false;
            else if (c.id == ZEZ_ID_CURVE_POINT && (!ZrCountPoint(ctx) || !curveReader.ForeignPoint(c.data, c.size)))
                return ctx.Fail(ZEZ_LOAD_BAD_RECORD, "too many track curves");
            continue;
        }
        if (sends.Take(c, haveRecord, kept))
            continue;
        if (ZrIsTrackCurveChunk(c.id))
        {
            if (kept.curvesAt == SIZE_MAX)
                kept.curvesAt = kept.chunks.size();
            if (!ZrTrackCurveChunk(ctx, c, track, curveReader))
                return false;
        }
        else if (c.id == ZEZ_ID_TRACK_RECORD && !haveRecord)
        {
            kept.record.assign(c.data, c.data + c.size);
            haveRecord = true;
            kept.leading = kept.chunks.size();
        }
        else if (ZrIsList(c, ZEZ_ID_OBJECTS))
        {
            if (!ZrObject(ctx, c.data + 4, c.size - 4, track))
                return false;
        }
        else if (c.id == ZEZ_ID_LINK_ENTRY && haveRecord)
        {
            // The mixer's link entries wait for the track record (the array's size follows the
            // track's channels); until the mixer takes them they stand as read.
            names.push_back(kept.chunks.size());
            kept.chunks.push_back({c.id, 0, std::vector<BYTE>(c.data, c.data + c.size)});
        }
        else if (IsZezTrackSectionChunk(c.id) && haveRecord)
        {
            // The channel's equalisers and dynamics: read into the channel with the record's
            // version once the record has been applied.
            sections.push_back(kept.chunks.size());
            kept.chunks.push_back({c.id, 0, std::vector<BYTE>(c.data, c.data + c.size)});
        }
        else if (ZrIsList(c, ZEZ_ID_EFFECTS) && kept.effectsAt == SIZE_MAX && !master)
        {
            kept.effectsAt = kept.chunks.size();
            if (!ZrEffects(ctx, ZEZ_EFFECTS_TRACK, track, c, kept))
                return false;
        }
        else
            kept.chunks.push_back({c.id, 0, std::vector<BYTE>(c.data, c.data + c.size)});
    }
    sends.Release(kept);
    const std::vector<BYTE>& r = kept.record;
    if (haveRecord)
    {
        ReadZezTrackFields(track, r);
        ZezChannelFields& fields = ZezChannelFieldsOf(p, track);
        fields = ZezChannelFieldsFromRecord(r, master);
        // Which track is the master track the header has said when it made the tracks.
        fields.flags = master ? fields.flags | ZEZ_CHANNEL_MASTER : fields.flags & ~ZEZ_CHANNEL_MASTER;
        const LONG version = ZezTrackRecordVersion(r);
        *fields.routes.address() = ZrRouteTable(zez_bytes::Get<LONG>(r, zez_track::kRouteCount, 0),
                                                zez_bytes::Get<DWORD>(r, zez_track::kRouteFlags, 0), sends, version);
        ctx.mixer.trackVersion = version > 0 ? version : ZEZ_TRACK_VERSION_OLDEST;
        ctx.mixer.channelFlags = &fields.flags;
        const bool mixed = ZrTrackMixerChunks(ctx, track, kept, names, sections);
        ctx.mixer.trackVersion = 0;
        ctx.mixer.channelFlags = nullptr;
        if (!mixed)
            return false;
    }
    curveReader.Finish(track->si_TrackFlags);
    if (!curves.empty() && !SetZezTrackCurves(track, curves))
        return ctx.Fail(ZEZ_LOAD_BAD_RECORD, "no memory for a track curve");
    if (haveRecord || !kept.chunks.empty() || kept.curvesAt != SIZE_MAX)
        ZezKeptChunksFor(p).records[track] = std::move(kept);
    return true;
}

bool ZrTrackList(ZezReadContext& ctx, const MMCKINFO& list)
{
    // The list lies inside the form, which lies inside the file: its size is a real one.
    if (list.cksize > static_cast<DWORD>(INT32_MAX))
        return ctx.Fail(ZEZ_LOAD_BAD_RECORD, "track list too large");
    std::vector<BYTE> bytes(list.cksize);
    mmioSeek(ctx.file, static_cast<LONG>(list.dwDataOffset), SEEK_SET);
    if (!ZrRead(ctx, bytes.data(), static_cast<LONG>(bytes.size())))
        return ctx.Fail(ZEZ_LOAD_SHORT_READ, "track list");
    std::vector<ZrChunk> children;
    if (bytes.size() < 4 || !zez_walk::Children(bytes.data() + 4, bytes.size() - 4, children))
        return ctx.Fail(ZEZ_LOAD_SHORT_READ, "track passes the track list");
    std::vector<SampleInfo*> tracks;
    for (ListNode* n = GetHead(&ctx.projekt->pi_Tracks); n; n = GetSucc(n))
        tracks.push_back(static_cast<SampleInfo*>(n));
    LONG seen = 0;
    bool lateMaster = false;
    for (const ZrChunk& c : children)
    {
        const bool plain = ZrIsList(c, ZEZ_ID_TRACK);
        const bool master = ZrIsList(c, ZEZ_ID_MASTER_TRACK) || ZrIsList(c, ZEZ_ID_MASTER_TRACK_OLD);
        if (!plain && !master)
            continue;
        // From the thousandth track on only a master track is still read, and only one, into the
        // last place; a list beyond the tracks the header made is skipped.
        const LONG index = std::min<LONG>(seen, ZEZ_MAX_TRACKS - 1);
        const bool read = (seen < ZEZ_MAX_TRACKS - 1 || (master && !lateMaster)) && static_cast<size_t>(index) < tracks.size();
        lateMaster |= read && master && seen >= ZEZ_MAX_TRACKS - 1;
        char text[48];
        std::snprintf(text, sizeof text, "Loading Track %d", static_cast<int>(index + 1));
        if (read && !ZrStatus(ctx, text, true))
            return false;
        if (read && !ZrTrack(ctx, c.data + 4, c.size - 4, tracks[static_cast<size_t>(index)],
                             index == ctx.result->masterPosition))
            return false;
        ++seen;
    }
    return true;
}

// MIDI sequences, drum maps and groove templates, read from the chunk's bytes.
bool ZrMidiChunk(ZezReadContext& ctx, const MMCKINFO& ck, FOURCC key)
{
    std::vector<BYTE> bytes;
    if (!ZrChunkBytes(ctx, ck, bytes))
        return false;
    if (ck.ckid == FOURCC_LIST)
        bytes.erase(bytes.begin(), bytes.begin() + std::min<size_t>(4, bytes.size())); // the form type
    const char* failure = "MIDI chunk";
    bool ok = true;
    if (key == ZEZ_ID_MIDI)
    {
        ZrStatus(ctx, "Loading MIDI", false);
        ctx.lastStep = ZEZ_STEP_MIDI;
        ok = ReadZezMidiSequences(ctx.projekt, bytes, &failure);
    }
    else if (key == ZEZ_ID_DRUMMAPS)
    {
        ctx.lastStep = ZEZ_STEP_DRUMMAPS;
        ok = ReadZezDrumMaps(ctx.projekt, bytes, &failure);
    }
    else
    {
        ctx.lastStep = ZEZ_STEP_GROOVES;
        ok = ReadZezGrooves(ctx.grooves, bytes, &failure);
    }
    return ok || ctx.Fail(ZEZ_LOAD_BAD_RECORD, failure);
}

// The effect data files of the project's effects (list "spnl" spectra, "nsnl" noise prints):
// each entry record goes to the project's manager of that kind; the first one makes it drop
// what it held.
bool ZrEffectFileList(ZezReadContext& ctx, const MMCKINFO& ck, int32_t kind)
{
    std::vector<BYTE> bytes;
    if (!ZrChunkBytes(ctx, ck, bytes))
        return false;
    if (bytes.size() < 4)
        return true;
    std::vector<zez_walk::Chunk> entries;
    if (!zez_walk::Children(bytes.data() + 4, bytes.size() - 4, entries))
        return ctx.Fail(ZEZ_LOAD_BAD_RECORD, kind == 0 ? "spnl passes its list" : "nsnl passes its list");
    const FOURCC entryId = MakeZezId(kind == 0 ? "spne" : "nsne");
    bool first = true;
    for (const zez_walk::Chunk& entry : entries)
    {
        if (entry.id != entryId)
            continue;
        BYTE record[276] = {};
        std::memcpy(record, entry.data, std::min<size_t>(entry.size, sizeof record));
        LoadEffectFileRecord(ctx.projekt, kind, record, sizeof record, first);
        first = false;
    }
    return true;
}

// The settings record of the other product line (848 bytes): the time display and the master
// channel's two volumes are all this program takes from it.
bool ZrReducedSettings(ZezReadContext& ctx, const MMCKINFO& ck)
{
    constexpr size_t kSize = 848;
    std::vector<BYTE> r(kSize, 0);
    if (!ZrReadRecord(ctx, ck, r.data(), kSize, "PROI"))
        return false;
    ProjektInfo* p = ctx.projekt;
    p->pi_TimeUnit = 6;
    LONG index = 0;
    for (ListNode* n = GetHead(&p->pi_Tracks); n; n = GetSucc(n), ++index)
        if (index == ctx.result->masterPosition)
        {
            // Fader positions 0..1 in the curve scale.
            ZezChannelFields& master = ZezChannelFieldsOf(p, static_cast<SampleInfo*>(n));
            master.flags |= ZEZ_CHANNEL_MASTER;
            master.volume = zez_bytes::Get<float>(r, 504, 0.5f) * 65535.0f - 32768.0f;
            master.volume2 = zez_bytes::Get<float>(r, 508, 0.5f) * 65535.0f - 32768.0f;
        }
    return true;
}

// A file of the other product line: its tracks, objects, file table, settings and MIDI
// sequences are read; the chunks of the owners not built yet (plug-ins, effect chains) and
// everything else of that product line are left out, since this program writes its own form.
bool ZrReducedTopLevel(ZezReadContext& ctx, const MMCKINFO& ck, FOURCC key)
{
    if (!ctx.projekt)
        return true;
    const bool isList = ck.ckid == FOURCC_LIST;
    if (isList && key == ZEZ_ID_TRACKS && !ctx.tracksRead)
    {
        ctx.tracksRead = true;
        return ZrTrackList(ctx, ck);
    }
    if (isList && key == ZEZ_ID_FILES)
        return ZrFileList(ctx, ck);
    if (!isList && key == ZEZ_ID_SETTINGS)
        return ZrReducedSettings(ctx, ck);
    if (key == ZEZ_ID_MIDI)
        return ZrMidiChunk(ctx, ck, key);
    return true;
}

bool ZrTopLevel(ZezReadContext& ctx, const MMCKINFO& ck)
{
    const bool isList = ck.ckid == FOURCC_LIST;
    const FOURCC key = isList ? ck.fccType : ck.ckid;
    if (isList && !ctx.projekt)
        return ctx.Fail(ZEZ_LOAD_LIST_FIRST, "list before the project header");
    if (ctx.result->reducedMode && !ZrReducedModeReads(key) && key != ZEZ_ID_WARNING)
        return true;
    // Mixer setups, track presets and object files carry the project header's layout under
    // their own ids.
    if (key == ZEZ_ID_HEADER || key == MakeZezId("SMIX") || key == MakeZezId("TMIX") || key == MakeZezId("SOBJ"))
    {
        ctx.objectFile = ctx.objectFile || (!ctx.projekt && key == MakeZezId("SOBJ"));
        return ZrHeader(ctx, ck);
    }
    // An object file's objects stand at the top level; they go onto the first track.
    if (isList && key == ZEZ_ID_OBJECTS && ctx.objectFile && ctx.projekt && GetHead(&ctx.projekt->pi_Tracks))
    {
        std::vector<BYTE> bytes;
        if (!ZrChunkBytes(ctx, ck, bytes))
            return false;
        if (bytes.size() < 4)
            return ctx.Fail(ZEZ_LOAD_SHORT_READ, "object list");
        return ZrObject(ctx, bytes.data() + 4, bytes.size() - 4, static_cast<SampleInfo*>(GetHead(&ctx.projekt->pi_Tracks)));
    }
    if (!ctx.projekt && (key == MakeZezId("SHDP") || key == MakeZezId("SRAP")))
    {
        // A wave project file: its own reader fills in what its header holds.
        ctx.projekt = NewZezProjekt(44100, 44100, PI_KIND_WAVE);
        if (!ctx.projekt)
            return ctx.Fail(ZEZ_LOAD_BAD_RECORD, "no memory for the project");
        return ZrKeep(ctx, ck, key);
    }
    if (key == ZEZ_ID_WARNING)
        return ZrWarning(ctx, ck);
    if (ctx.result->reducedMode)
        return ZrReducedTopLevel(ctx, ck, key);
    if (!ctx.projekt)
        return ZrKeep(ctx, ck, key); // before the header nothing has a project to go into
    if (isList && key == ZEZ_ID_TRACKS && !ctx.tracksRead)
    {
        ctx.lastStep = ZEZ_STEP_TRACKS;
        ctx.tracksRead = true; // a second track list is kept, not read over the first
        return ZrTrackList(ctx, ck);
    }
    if (isList && key == ZEZ_ID_FILES)
    {
        ctx.lastStep = ZEZ_STEP_FILES;
        return ZrFileList(ctx, ck);
    }
    if (key == ZEZ_ID_MIDI || key == ZEZ_ID_DRUMMAPS || key == ZEZ_ID_GROOVES)
        return ZrMidiChunk(ctx, ck, key);
    if (isList && (key == MakeZezId("spnl") || key == MakeZezId("nsnl")) && ctx.projekt->pi_Kind == PI_KIND_ZEZ)
    {
        // Without the project's manager (the effect host not installed) the list travels as bytes.
        const int32_t kind = key == MakeZezId("spnl") ? 0 : 1;
        if (GetEffectFileManager(ctx.projekt, kind) != nullptr)
        {
            ctx.lastStep = kind == 0 ? ZEZ_STEP_SPECTRUM : ZEZ_STEP_NOISE;
            return ZrEffectFileList(ctx, ck, kind);
        }
    }
    if (isList && key == MakeZezId("INFO"))
    {
        ctx.lastStep = ZEZ_STEP_INFO;
        std::vector<BYTE> bytes;
        if (!ZrChunkBytes(ctx, ck, bytes))
            return false;
        bytes.erase(bytes.begin(), bytes.begin() + std::min<size_t>(4, bytes.size()));
        return ReadZezProjectTexts(ctx.projekt, bytes) || ctx.Fail(ZEZ_LOAD_BAD_RECORD, "INFO passes its list");
    }
    if (!isList && key == MakeZezId("broa"))
    {
        ctx.lastStep = ZEZ_STEP_BROADCAST_WAVE;
        if (ctx.projekt->pi_BroadcastExtension)
            return true;
        size_t n = 0;
        return ZrSmall(ctx, ck, ZezBroadcastExtension(ctx.projekt), ZEZ_BROADCAST_SIZE, &n, "broa");
    }
    if (isList && key == ZEZ_ID_VIEWS)
    {
        ctx.lastStep = ZEZ_STEP_VIEWS;
        return ZrViews(ctx, ck);
    }
    if (isList && key == ZEZ_ID_RANGES)
    {
        ctx.lastStep = ZEZ_STEP_RANGES;
        return ZrRangeList(ctx, ck);
    }
    if (isList && (key == ZEZ_ID_MARKERS0 || key == ZEZ_ID_MARKERS1))
    {
        ctx.lastStep = ZEZ_STEP_MARKERS;
        return ZrMarkerList(ctx, ck, key == ZEZ_ID_MARKERS0 ? 0 : 1);
    }
    if (!isList && ctx.projekt->pi_Kind == PI_KIND_ZEZ && IsZezMixerChunk(key))
    {
        // The mixer reads its groups, snapshots, names and layout; without it they stay bytes.
        ctx.lastStep = ZezStepOf(key);
        std::vector<BYTE> bytes;
        if (!ZrChunkBytes(ctx, ck, bytes))
            return false;
        ctx.mixer.options = ctx.options;
        ctx.mixer.version = ctx.version;
        const int32_t taken =
            halmora::seams::Mixer().readMixerChunk(ctx.projekt, key, bytes.data(), bytes.size(), &ctx.mixer);
        if (taken == 0)
            return ctx.Fail(ZEZ_LOAD_SHORT_READ, "mixer chunk");
        if (taken == 1)
            return true;
        ctx.kept.push_back({ck.ckid, ctx.lastStep, std::move(bytes)});
        return true;
    }
    if (isList && key == ZEZ_ID_EFFECTS && ctx.projekt->pi_Kind == PI_KIND_ZEZ && ctx.masterEffectsAt == SIZE_MAX)
    {
        std::vector<BYTE> bytes;
        if (!ZrChunkBytes(ctx, ck, bytes))
            return false;
        const int32_t taken = halmora::seams::Effects().readEffectArray(ctx.projekt, ZEZ_EFFECTS_MASTER, ctx.projekt,
                                                                     bytes.data(), bytes.size());
        if (taken == 0)
            return ctx.Fail(ZEZ_LOAD_BAD_RECORD, "master effects");
        if (taken == 1)
        {
            ctx.masterEffectsStep = ctx.lastStep;
            ctx.masterEffectsAt = ctx.kept.size();
            return true;
        }
    }
    return ZrKeep(ctx, ck, key);
}

bool ZrWalk(ZezReadContext& ctx)
{
    MMCKINFO form{};
    form.fccType = ZEZ_FORM;
    if (mmioDescend(ctx.file, &form, nullptr, MMIO_FINDRIFF) != MMSYSERR_NOERROR)
        return ctx.Fail(ZEZ_LOAD_NOT_PROJECT, "no QOLF form");
    // A file that ends before the size its form claims still loads when it ends between two
    // chunks: the next chunk header cannot be read and the walk ends there. A chunk that the
    // end of the file cuts inside itself stays a failure.
    const bool formCut = static_cast<int64_t>(form.dwDataOffset) + form.cksize > ctx.fileSize;
    MMCKINFO ck{};
    while (mmioDescend(ctx.file, &ck, &form, 0) == MMSYSERR_NOERROR)
    {
        if (!ZrInside(ck, form))
            return ctx.Fail(ZEZ_LOAD_SHORT_READ, "chunk passes its parent");
        if (static_cast<int64_t>(ck.dwDataOffset) + ck.cksize > ctx.fileSize)
            return ctx.Fail(ZEZ_LOAD_SHORT_READ, "chunk passes the end of the file");
        if (!ZrTopLevel(ctx, ck))
            return false;
        if (mmioAscend(ctx.file, &ck, 0) != MMSYSERR_NOERROR)
            return ctx.Fail(ZEZ_LOAD_SHORT_READ, "chunk end");
    }
    if (!formCut && mmioAscend(ctx.file, &form, 0) != MMSYSERR_NOERROR)
        return ctx.Fail(ZEZ_LOAD_ASCEND, "form end");
    if (!ctx.projekt)
        return ctx.Fail(ZEZ_LOAD_NO_HEADER, "no project header");
    return true;
}

// The finishing steps of a load that the project file's own records need (the others belong
// to the owners of mixer, routing, effects and instruments).
void ZrFinish(ZezReadContext& ctx, const char* path)
{
    ProjektInfo* p = ctx.projekt;
    FinishZezDrumMaps(p, ctx.grooves);
    MakeZezTrackIdentifiersUnique(p);
    // The project now has a file of its own: the folder and name it was read from.
    const char* slash = std::strrchr(path, '/');
    const size_t folder = slash ? static_cast<size_t>(slash - path) + 1 : 0;
    if (folder < sizeof p->pi_Folder && std::strlen(path + folder) < sizeof p->pi_Name)
    {
        std::memcpy(p->pi_Folder, path, folder);
        p->pi_Folder[folder] = 0;
        std::strcpy(p->pi_Name, path + folder);
    }
    const ZezKeptState* kept = FindZezKeptChunks(p);
    if (kept && kept->haveHeader)
        std::memcpy(p->pi_SavedPath, kept->header.zh_Path, sizeof p->pi_SavedPath);
    p->pi_Named = 1;
    // The routing code gives the tracks their mixer channels from what the track lists held.
    if (p->pi_Kind == PI_KIND_ZEZ)
    {
        halmora::seams::Routing().takeOverChannels(p);
        halmora::seams::Effects().finishProjectLoad(p);
        halmora::seams::Arranger().projectLoaded(p);
    }
}
} // namespace

std::string ZezLoadingFileText(const char* path)
{
    std::string text = "Loading File ";
    const std::string p = path ? path : "";
    // Characters, not bytes: positions of the characters' first bytes.
    std::vector<size_t> starts;
    for (size_t i = 0; i < p.size(); ++i)
        if ((static_cast<unsigned char>(p[i]) & 0xC0) != 0x80)
            starts.push_back(i);
    if (starts.size() < 46)
        return text + p;
    return text + p.substr(0, starts[10]) + "..." + p.substr(starts[starts.size() - 32]);
}

void MakeZezTrackIdentifiersUnique(ProjektInfo* projekt)
{
    std::vector<SampleInfo*> tracks;
    for (ListNode* n = GetHead(&projekt->pi_Tracks); n; n = GetSucc(n))
        tracks.push_back(static_cast<SampleInfo*>(n));
    auto low = [](int64_t id) { return static_cast<int32_t>(static_cast<uint32_t>(id)); };
    auto high = [](int64_t id) { return static_cast<int32_t>(static_cast<uint64_t>(id) >> 32); };
    size_t from = 0;
    int32_t prevLow = -1, prevHigh = -1;
    for (; from < tracks.size(); ++from)
    {
        const int64_t id = tracks[from]->si_Identifier;
        if (!(low(id) > prevLow || high(id) > prevHigh))
            break;
        prevLow = low(id);
        prevHigh = high(id);
    }
    std::map<int64_t, int> carriers;
    for (SampleInfo* t : tracks)
        ++carriers[t->si_Identifier];
    // A duplicate takes the next identifier (same high word) that no track carries. An
    // identifier once carried stays carried, so the next duplicate of the same value goes on
    // from where the last one stopped: a file of a thousand equal identifiers costs a thousand
    // steps, not half a million.
    std::map<int64_t, int64_t> resumeAt;
    auto following = [](int64_t id) {
        const uint32_t nextLow = static_cast<uint32_t>(id) + 1u;
        return static_cast<int64_t>((static_cast<uint64_t>(id) & 0xFFFFFFFF00000000ull) | nextLow);
    };
    for (size_t i = from; i < tracks.size(); ++i)
    {
        int64_t& id = tracks[i]->si_Identifier;
        if (carriers[id] <= 1)
            continue;
        --carriers[id];
        const int64_t original = id;
        const auto resume = resumeAt.find(original);
        int64_t next = following(resume != resumeAt.end() ? resume->second : original);
        while (carriers.count(next) && carriers[next] > 0)
            next = following(next);
        id = next;
        carriers[next] = 1;
        resumeAt[original] = next;
    }
}

ProjektInfo* LoadZez(const char* path, uint64_t loadOptions, ZezLoadResult* result)
{
    ZezLoadResult local{};
    ZezLoadResult& res = result ? *result : local;
    res = ZezLoadResult{};
    res.masterPosition = -1;
    if (!path)
    {
        res.status = ZEZ_LOAD_CANNOT_OPEN;
        return nullptr;
    }
    char name[MAX_PATH + 1];
    std::strncpy(name, path, MAX_PATH);
    name[MAX_PATH] = 0;
    ZezReadContext ctx;
    ctx.path = name;
    ctx.options = loadOptions;
    ctx.result = &res;
    ctx.file = mmioOpenA(name, nullptr, MMIO_READ | MMIO_DENYWRITE | MMIO_ALLOCBUF);
    if (!ctx.file)
    {
        res.status = ZEZ_LOAD_CANNOT_OPEN;
        std::snprintf(res.failure, sizeof res.failure, "LoadZez: cannot open");
        return nullptr;
    }
    ctx.fileSize = mmioSeek(ctx.file, 0, SEEK_END);
    mmioSeek(ctx.file, 0, SEEK_SET);
    bool ok = ctx.fileSize > 0 && ZrWalk(ctx);
    if (ctx.fileSize <= 0)
        ctx.Fail(ZEZ_LOAD_NOT_PROJECT, "empty file");
    mmioClose(ctx.file, 0);
    if (!ok && res.status == ZEZ_LOAD_CANCELLED && ctx.projekt)
    {
        // A cancel keeps what was read, without the finishing steps.
        halmora::model::Hooks().writeLog(res.failure, 0);
        ZezKeptChunksFor(ctx.projekt).chunks = std::move(ctx.kept);
        return ctx.projekt;
    }
    if (!ok)
    {
        if (res.status != ZEZ_LOAD_ABANDONED)
            halmora::model::Hooks().writeLog(res.failure, 0);
        if (ctx.projekt)
            DeleteProjekt(ctx.projekt);
        return nullptr;
    }
    ZezKeptState& state = ZezKeptChunksFor(ctx.projekt);
    state.chunks = std::move(ctx.kept);
    state.masterEffectsStep = ctx.masterEffectsStep;
    state.masterEffectsAt = ctx.masterEffectsAt;
    ZrFinish(ctx, name);
    return ctx.projekt;
}
