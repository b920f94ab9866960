// The project file writer: the container, the header, the warning texts, markers and ranges,
// and the kept chunks of the subsystems that are not built yet, each at its place in the
// writer's order.
#include "projectio/ZezFile.h"

#include "model/base/ExecListOps.h"
#include "model/base/ModelHooks.h"
#include "model/base/seams/MixerServices.h"
#include "model/effectchains/EffectDataFiles.h"
#include "model/seams/EffectsServices.h"
#include "model/seams/RoutingServices.h"
#include "platform/files/CodePage.h"
#include "platform/files/Mmio.h"
#include "projectio/ZezEffects.h"
#include "projectio/ZezFileList.h"
#include "projectio/ZezKeptChunks.h"
#include "projectio/ZezMidi.h"
#include "projectio/ZezOrder.h"
#include "projectio/ZezProjektRecords.h"
#include "projectio/ZezSettings.h"
#include "projectio/ZezTrackWriter.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace
{
const char kZwGermanWarning[] =
    "Das Effektrouting kann beim Laden in eine \xC3\xA4ltere Version u.U. nicht exakt wiederhergestellt werden.";
const char kZwEnglishWarning[] =
    "Effect routing might not be completely restored after loading into an older version.";

// Copies text into a fixed field of size bytes, cut on a character boundary and terminated.
void ZwCopyField(char* field, size_t size, const char* text)
{
    std::memset(field, 0, size);
    if (!text)
        return;
    size_t n = std::strlen(text);
    if (n > size - 1)
    {
        n = size - 1;
        while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
            --n;
    }
    std::memcpy(field, text, n);
}

bool ZwWrite(HMMIO file, const void* data, LONG size)
{
    return size == 0 || mmioWrite(file, static_cast<const char*>(data), size) == size;
}

bool ZwCreate(HMMIO file, MMCKINFO* ck, FOURCC id, UINT flags)
{
    if (flags & (MMIO_CREATELIST | MMIO_CREATERIFF))
        ck->fccType = id;
    else
        ck->ckid = id;
    ck->cksize = 0;
    return mmioCreateChunk(file, ck, flags) == MMSYSERR_NOERROR;
}

bool ZwClose(HMMIO file, MMCKINFO* ck) { return mmioAscend(file, ck, 0) == MMSYSERR_NOERROR; }

ZezHeader ZwBuildHeader(ProjektInfo* projekt, const char* targetPath)
{
    const ZezKeptState* kept = FindZezKeptChunks(projekt);
    ZezHeader h{};
    h.zh_Length = projekt->pi_Length;
    h.zh_SampleRate = projekt->pi_SampleRate;
    h.zh_HeaderFormat = ZEZ_HEADER_FORMAT;
    h.zh_FormatCode = kept && kept->haveHeader ? kept->header.zh_FormatCode : 9;
    h.zh_TrackCount = projekt->pi_Mode;
    if (projekt->pi_Mode == 0 && kept && kept->haveHeader)
    {
        // A project read without its track list (another product line's header) keeps the
        // count it was read with.
        h.zh_TrackCount = kept->header.zh_TrackCount;
        h.zh_Flags = kept->header.zh_Flags & ZH_MASTER_NOT_COUNTED;
        h.zh_MasterPosition = kept->header.zh_MasterPosition;
    }
    else
    {
        LONG index = 0;
        for (ListNode* node = GetHead(&projekt->pi_Tracks); node; node = GetSucc(node), ++index)
        {
            if (!IsZezMasterTrack(projekt, static_cast<SampleInfo*>(node)))
                continue;
            h.zh_Flags = ZH_MASTER_NOT_COUNTED;
            h.zh_TrackCount = projekt->pi_Mode - 1;
            h.zh_MasterPosition = index == projekt->pi_Mode - 1 ? 0 : index + 1;
            break;
        }
    }
    for (int pane = 0; pane < 3; ++pane)
    {
        h.zh_FirstVisible[pane] = projekt->pi_VisibleStartChannels[pane];
        h.zh_LastVisible[pane] = projekt->pi_VisibleEndChannels[pane];
        h.zh_ViewStart[pane] = projekt->pi_ScrollPanes[pane].value;
        h.zh_ViewExtent[pane] = projekt->pi_ScrollPanes[3 + pane].value;
    }
    ClampRangeEdge(projekt->pi_RangeInfo.ri_Left, &h.zh_RangeLeft32, &h.zh_RangeLeft);
    ClampRangeEdge(projekt->pi_RangeInfo.ri_Right, &h.zh_RangeRight32, &h.zh_RangeRight);
    h.zh_ShowFlag = ZEZ_SHOW_FLAG;
    ZwCopyField(h.zh_Path, sizeof h.zh_Path, targetPath);
    h.zh_SoftwareVersion = ZEZ_SOFTWARE_VERSION;
    h.zh_LoopLeft = projekt->pi_LoopRange.ri_Left;
    h.zh_LoopRight = projekt->pi_LoopRange.ri_Right;
    h.zh_Constant20 = 20;
    h.zh_SystemCodePage = static_cast<LONG>(GetACP());
    h.zh_UserCodePage = static_cast<LONG>(GetACP());
    h.zh_Constant119 = 119;
    return h;
}

bool ZwWarning(HMMIO file, const char* targetPath, const char* language, const char* text)
{
    ZezWarningText w{};
    LONG length = static_cast<LONG>(std::strlen(text)) + 1;
    w.zw_RecordSize = sizeof w;
    w.zw_TextLength = length;
    w.zw_Version = ZEZ_WARNING_VERSION;
    w.zw_VersionLimit = ZEZ_WARNING_VERSION;
    w.zw_Severity = 0;
    std::strncpy(w.zw_Language, language, sizeof w.zw_Language);
    std::vector<BYTE> bytes(sizeof w + length);
    std::memcpy(bytes.data(), &w, sizeof w);
    std::memcpy(bytes.data() + sizeof w, text, length);
    return WriteZezChunk(file, targetPath, ZEZ_ID_WARNING, bytes.data(), static_cast<LONG>(bytes.size()));
}

// The master's effect array: where it was read, else at the end of the master's plug-in data.
bool ZwMasterEffects(ProjektInfo* projekt, HMMIO file)
{
    return projekt->pi_Kind != PI_KIND_ZEZ ||
           halmora::seams::Effects().writeEffectArray(projekt, ZEZ_EFFECTS_MASTER, projekt, file) != 0;
}

bool ZwKeptAt(ProjektInfo* projekt, HMMIO file, const char* targetPath, const ZezKeptState* kept, int step, DWORD options)
{
    const size_t effectsAt = kept ? kept->masterEffectsAt : SIZE_MAX;
    const int effectsStep = effectsAt != SIZE_MAX ? kept->masterEffectsStep : ZEZ_STEP_MASTER_PLUGINS;
    if (!kept)
        return step != effectsStep || ZwMasterEffects(projekt, file);
    for (size_t i = 0; i < kept->chunks.size(); ++i)
    {
        if (step == effectsStep && i == effectsAt && !ZwMasterEffects(projekt, file))
            return false;
        const ZezKeptChunk& chunk = kept->chunks[i];
        if (chunk.step != step)
            continue;
        if ((options & ZEZ_SAVE_NO_MIXER_GROUPS) && (chunk.id == MakeZezId("mix2") || chunk.id == MakeZezId("mix0")))
            continue;
        if (chunk.id == ZEZ_ID_SETTINGS)
        {
            const std::vector<BYTE> settings = BuildZezSettings(projekt, &chunk.data);
            if (!WriteZezChunk(file, targetPath, ZEZ_ID_SETTINGS, settings.data(), static_cast<LONG>(settings.size())))
                return false;
        }
        else if (!WriteZezKeptChunk(file, targetPath, chunk))
            return false;
    }
    return step != effectsStep || effectsAt < kept->chunks.size() || ZwMasterEffects(projekt, file);
}

struct ZwMixerSink
{
    HMMIO file;
    const char* targetPath;
};

bool ZwPutMixerChunk(void* context, DWORD id, const void* data, uint32_t size)
{
    auto* sink = static_cast<ZwMixerSink*>(context);
    return WriteZezChunk(sink->file, sink->targetPath, id, data, static_cast<LONG>(size));
}

// The mixer's own chunks of a step (master equaliser, layout, names, groups, snapshots), first
// in their step: what was kept there stood behind them. A step whose chunks the mixer left to
// the file layer on load (kept as bytes) is written from those alone.
bool ZwMixerAt(ProjektInfo* projekt, HMMIO file, const char* targetPath, const ZezKeptState* kept, int step,
               DWORD options)
{
    const FOURCC id = ZezMixerChunkOfStep(step);
    if (!id || projekt->pi_Kind != PI_KIND_ZEZ)
        return true;
    if (kept)
        for (const ZezKeptChunk& chunk : kept->chunks)
            if (chunk.step == step && IsZezMixerChunk(chunk.id))
                return true;
    ZwMixerSink sink{file, targetPath};
    return halmora::seams::Mixer().writeMixerChunks(projekt, id, options, ZwPutMixerChunk, &sink) != 0;
}

bool ZwHasKept(const ZezKeptState* kept, FOURCC id)
{
    if (!kept)
        return false;
    for (const ZezKeptChunk& chunk : kept->chunks)
    {
        FOURCC key = chunk.id;
        if (key == FOURCC_LIST && chunk.data.size() >= 4)
            std::memcpy(&key, chunk.data.data(), 4);
        if (key == id)
            return true;
    }
    return false;
}

ZezMarkerRecord ZwMarkerRecord(const MarkerListEntry* m, const ZezKeptState* kept)
{
    ZezMarkerRecord r{};
    r.zm_Position = m->mle_Position;
    r.zm_TypeFlags = m->mle_Flags;
    ZwCopyField(r.zm_Name, sizeof r.zm_Name, m->mle_Name);
    if (kept)
    {
        auto it = kept->isrc.find(m);
        if (it != kept->isrc.end())
            std::memcpy(r.zm_Isrc, it->second.data(), std::min(it->second.size(), sizeof r.zm_Isrc));
    }
    r.zm_DisplayFlags = m->mle_DisplayFlags;
    r.zm_Attribute16 = static_cast<uint16_t>(m->mle_Word);
    r.zm_Flags2 = m->mle_TempoFlags;
    ZwCopyField(r.zm_LongName, sizeof r.zm_LongName, m->mle_Name);
    r.zm_Attribute204 = m->mle_CDTrack;
    r.zm_Tempo = m->mle_Tempo;
    r.zm_Attribute216 = m->mle_CDIndex;
    r.zm_Attribute220 = static_cast<LONG>(m->mle_PartWord);
    r.zm_MusicalPosition = m->mle_QuarterPosition;
    r.zm_MusicalValue = m->mle_EndTempo;
    return r;
}

bool ZwMarkerList(ProjektInfo* projekt, const char* targetPath, HMMIO file, int list)
{
    const ZezKeptState* kept = FindZezKeptChunks(projekt);
    MMCKINFO ck{};
    if (!ZwCreate(file, &ck, list == 0 ? ZEZ_ID_MARKERS0 : ZEZ_ID_MARKERS1, MMIO_CREATELIST))
        return false;
    for (ListNode* node = GetHead(&projekt->pi_Markers[list]); node; node = GetSucc(node))
    {
        const auto* m = static_cast<const MarkerListEntry*>(node);
        const char* name = m->mle_Name ? m->mle_Name : "";
        if (std::strlen(name) >= static_cast<size_t>(ZEZ_WIDE_NAME_MIN))
        {
            int chars = MultiByteToWideChar(CP_ACP, 0, name, -1, nullptr, 0);
            if (chars <= 0)
                return false;
            std::vector<WCHAR> wide(static_cast<size_t>(chars));
            MultiByteToWideChar(CP_ACP, 0, name, -1, wide.data(), chars);
            if (!WriteZezChunk(file, targetPath, ZEZ_ID_MARKER_WIDE, wide.data(), chars * 2))
                return false;
        }
        ZezMarkerRecord r = ZwMarkerRecord(m, kept);
        if (!WriteZezChunk(file, targetPath, ZEZ_ID_MARKER, &r, sizeof r))
            return false;
        if (m->mle_Extension &&
            !WriteZezChunk(file, targetPath, ZEZ_ID_MARKER_CD, m->mle_Extension, ZEZ_CD_EXTENSION_SIZE))
            return false;
    }
    return ZwClose(file, &ck);
}

bool ZwHeader(ProjektInfo* projekt, const char* targetPath, HMMIO file)
{
    ZezHeader h = ZwBuildHeader(projekt, targetPath);
    return WriteZezChunk(file, targetPath, ZEZ_ID_HEADER, &h, sizeof h);
}

// The effect data files the project's effects use ("spnl" spectra, "nsnl" noise prints), one
// 276-byte record each; a kind without a used file writes no list.
bool ZwEffectFileList(ProjektInfo* projekt, const char* targetPath, HMMIO file, int32_t kind)
{
    std::vector<std::vector<BYTE>> records;
    BYTE record[276];
    for (bool first = true;; first = false)
    {
        std::memset(record, 0, sizeof record);
        if (!NextEffectFileRecord(projekt, kind, record, first))
            break;
        if (record[0] != 0)
            records.emplace_back(record, record + sizeof record);
    }
    if (records.empty())
        return true;
    MMCKINFO list{};
    if (!ZwCreate(file, &list, MakeZezId(kind == 0 ? "spnl" : "nsnl"), MMIO_CREATELIST))
        return false;
    for (const std::vector<BYTE>& r : records)
        if (!WriteZezChunk(file, targetPath, MakeZezId(kind == 0 ? "spne" : "nsne"), r.data(),
                           static_cast<LONG>(r.size())))
            return false;
    return ZwClose(file, &list);
}

// The body of SaveZez between the header and the end of the form, in the writer's order.
bool ZwBody(ProjektInfo* projekt, const char* targetPath, HMMIO file, DWORD options)
{
    const ZezKeptState* kept = FindZezKeptChunks(projekt);
    const bool template_ = (options & ZEZ_SAVE_TEMPLATE) != 0;
    // The setting that lets templates keep their markers is not available here yet; off.
    const bool templateKeepsMarkers = false;
    for (int step = ZEZ_STEP_FILES; step <= ZEZ_STEP_LAST; ++step)
    {
        if (step == ZEZ_STEP_FILES && template_)
        {
            NumberZezFiles(projekt);
            continue;
        }
        if (step == ZEZ_STEP_FILES && !WriteZezFileList(projekt, targetPath, file, 1, options))
            return false;
        if ((step == ZEZ_STEP_MARKERS || step == ZEZ_STEP_CLIPSTORE || step == ZEZ_STEP_TAKES) && template_ &&
            !templateKeepsMarkers)
            continue;
        if (step == ZEZ_STEP_INFO && !WriteZezProjectTexts(projekt, targetPath, file))
            return false;
        // The extension travels as it is; a failure to write it does not fail the save.
        if (step == ZEZ_STEP_BROADCAST_WAVE && projekt->pi_BroadcastExtension)
            WriteZezChunk(file, targetPath, MakeZezId("broa"), projekt->pi_BroadcastExtension, ZEZ_BROADCAST_SIZE);
        if ((step == ZEZ_STEP_SPECTRUM || step == ZEZ_STEP_NOISE) && projekt->pi_Kind == PI_KIND_ZEZ)
        {
            const int32_t kind = step == ZEZ_STEP_SPECTRUM ? 0 : 1;
            if (GetEffectFileManager(projekt, kind) != nullptr &&
                !ZwEffectFileList(projekt, targetPath, file, kind))
                return false;
        }
        if (step == ZEZ_STEP_DRUMMAPS && !WriteZezDrumMaps(projekt, targetPath, file))
            return false;
        if (step == ZEZ_STEP_MIDI && !WriteZezMidiSequences(projekt, targetPath, file))
            return false;
        if (step == ZEZ_STEP_TRACKS && !WriteZezTrackList(projekt, targetPath, file, options))
            return false;
        if (step == ZEZ_STEP_RANGES && !WriteZezRangeList(projekt, targetPath, file))
            return false;
        if (step == ZEZ_STEP_MARKERS && !WriteZezMarkerLists(projekt, targetPath, file))
            return false;
        if (step == ZEZ_STEP_VIEWS && !WriteZezViewSnapshots(projekt, targetPath, file))
            return false;
        if (step == ZEZ_STEP_SETTINGS && !ZwHasKept(kept, ZEZ_ID_SETTINGS))
        {
            const std::vector<BYTE> settings = BuildZezSettings(projekt, nullptr);
            if (!WriteZezChunk(file, targetPath, ZEZ_ID_SETTINGS, settings.data(), static_cast<LONG>(settings.size())))
                return false;
        }
        if (!ZwMixerAt(projekt, file, targetPath, kept, step, options) ||
            !ZwKeptAt(projekt, file, targetPath, kept, step, options))
            return false;
    }
    return true;
}
} // namespace

bool WriteZezChunk(HMMIO file, const char* targetPath, FOURCC id, const void* data, LONG size)
{
    (void)targetPath;
    MMCKINFO ck{};
    if (!file || size < 0 || !ZwCreate(file, &ck, id, 0))
        return false;
    if (!ZwWrite(file, data, size))
        return false;
    return ZwClose(file, &ck);
}

int WriteZezMarkerLists(ProjektInfo* projekt, const char* targetPath, HMMIO file)
{
    return ZwMarkerList(projekt, targetPath, file, 0) && ZwMarkerList(projekt, targetPath, file, 1) ? 1 : 0;
}

int WriteZezRangeList(ProjektInfo* projekt, const char* targetPath, HMMIO file)
{
    MMCKINFO ck{};
    if (!ZwCreate(file, &ck, ZEZ_ID_RANGES, MMIO_CREATELIST))
        return 0;
    for (ListNode* node = GetHead(&projekt->pi_RangeList); node; node = GetSucc(node))
    {
        const auto* m = static_cast<const MarkerListEntry*>(node);
        ZezRangeRecord r{};
        r.zr_Start = m->mle_Position;
        r.zr_End = m->mle_End;
        r.zr_FirstTrack = m->mle_FirstTrack;
        r.zr_LastTrack = m->mle_LastTrack;
        r.zr_FileValue32 = static_cast<LONG>(m->mle_Further);
        ZwCopyField(r.zr_Name, sizeof r.zr_Name, m->mle_Name);
        r.zr_Attribute72 = m->mle_AnchorObject;
        r.zr_Attribute76 = m->mle_ChannelPair;
        r.zr_Attribute80 = m->mle_AnchorOffset;
        r.zr_TypeFlags = m->mle_Flags;
        r.zr_Flags2 = m->mle_TempoFlags | ZR_F2_CURRENT;
        if (m->mle_FilePath)
            ZwCopyField(r.zr_Path, sizeof r.zr_Path, m->mle_FilePath);
        r.zr_FileValue = m->mle_Further;
        if (!WriteZezChunk(file, targetPath, ZEZ_ID_RANGE, &r, sizeof r))
            return 0;
    }
    return ZwClose(file, &ck) ? 1 : 0;
}

int WriteZezViewSnapshots(ProjektInfo* projekt, const char* targetPath, HMMIO file)
{
    const ZezKeptState* state = FindZezKeptChunks(projekt);
    static const ZezViewSnapshots kUnused{};
    const ZezViewSnapshots& views = state && state->views ? *state->views : kUnused;
    MMCKINFO ck{};
    if (!ZwCreate(file, &ck, ZEZ_ID_VIEWS, MMIO_CREATELIST))
        return 0;
    for (LONG pane = 0; pane < ZEZ_VIEW_PANES; ++pane)
        for (LONG slot = 0; slot < ZEZ_VIEW_STORED_SLOTS; ++slot)
            for (bool zoom : {false, true})
            {
                const ZezViewSnapshotRecord r = BuildZezViewRecord(views, pane, slot, zoom);
                if (!WriteZezChunk(file, targetPath, zoom ? ZEZ_ID_VIEW_ZOOM : ZEZ_ID_VIEW, &r, sizeof r))
                    return 0;
            }
    return ZwClose(file, &ck) ? 1 : 0;
}

int SaveZez(ProjektInfo* projekt, const char* targetPath, HMMIO file, int showErrors, DWORD saveOptions)
{
    if (!projekt || !file || !targetPath)
        return 0;
    // The mixer channels' values come back into the kept channel fields first: the header
    // names the master track by its channel.
    if (projekt->pi_Kind == PI_KIND_ZEZ)
    {
        halmora::seams::Routing().handBackChannels(projekt);
        // The data the effects wrote since the last save goes into files the saved project names.
        EnsureProjectEffectFilesOnDisk(projekt);
        // Tracks made in memory all carry identifier 0, and a load makes the identifiers of its
        // tracks unique: they are given now, so that the file holds what its load gives back.
        MakeZezTrackIdentifiersUnique(projekt);
    }
    MMCKINFO form{};
    bool ok = ZwCreate(file, &form, ZEZ_FORM, MMIO_CREATERIFF) && ZwHeader(projekt, targetPath, file) &&
              ZwWarning(file, targetPath, "DE", kZwGermanWarning) &&
              ZwWarning(file, targetPath, "EN", kZwEnglishWarning) && ZwBody(projekt, targetPath, file, saveOptions) &&
              ZwClose(file, &form);
    if (!ok && showErrors)
        halmora::model::Hooks().messageBox("Error writing data!");
    return ok ? 1 : 0;
}
