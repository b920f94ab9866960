// Mixer setups, track presets, object files and the mixer snapshot slots.
#include "projectio/MixerFiles.h"

#include "formats/Quillon32.h"
#include "model/base/EngineLocks.h"
#include "model/base/ExecListOps.h"
#include "model/base/ModelHooks.h"
#include "model/base/Prompts.h"
#include "model/records/ProjectStore.h"
#include "model/store/SafeSave.h"
#include "model/seams/RoutingServices.h"
#include "osal/ProgramPaths.h"
#include "osal/ProgramText.h"
#include "platform/files/CodePage.h"
#include "platform/files/FileApi.h"
#include "platform/files/Mmio.h"
#include "projectio/FileTypeCheck.h"
#include "projectio/ProjectFileUtils.h"
#include "projectio/ZezFile.h"
#include "projectio/ZezFileList.h"
#include "projectio/ZezKeptChunks.h"
#include "projectio/ZezOrder.h"
#include "projectio/ZezProjektRecords.h"
#include "projectio/ZezRelocation.h"
#include "projectio/ZezSettings.h"
#include "projectio/ZezTrackWriter.h"
#include "model/base/seams/MixerServices.h"
#include "model/projects/MixerSlots.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <strings.h>

namespace
{
constexpr size_t kMfMaxMixFile = 256u << 20; // a slot never expands beyond this

bool MfIsMixerState(FOURCC id, bool withSnapshots)
{
    static const FOURCC state[] = {MakeZezId("teq1"), MakeZezId("teq2"), MakeZezId("teq3"), MakeZezId("teq4"),
                                   MakeZezId("tpq1"), MakeZezId("tpq2"), MakeZezId("tpq3"), MakeZezId("tpq4"),
                                   MakeZezId("comp"), MakeZezId("surr"), MakeZezId("nsml"), MakeZezId("mix1")};
    for (FOURCC s : state)
        if (id == s)
            return true;
    return withSnapshots && (id == MakeZezId("mix2") || id == MakeZezId("mix0"));
}

bool MfIsRack(FOURCC id) { return id == MakeZezId("vsti") || id == MakeZezId("vstj"); }

bool MfWriteHeader(ProjektInfo* p, const char* path, HMMIO file, FOURCC id, SampleInfo* track)
{
    ZezHeader h{};
    h.zh_Length = p->pi_Length;
    h.zh_FormatCode = 9;
    h.zh_SampleRate = p->pi_SampleRate;
    h.zh_HeaderFormat = ZEZ_HEADER_FORMAT;
    std::snprintf(h.zh_Path, sizeof h.zh_Path, "%s", path);
    h.zh_SoftwareVersion = ZEZ_SOFTWARE_VERSION;
    h.zh_Constant20 = 20;
    h.zh_SystemCodePage = static_cast<LONG>(GetACP());
    h.zh_UserCodePage = static_cast<LONG>(GetACP());
    h.zh_Constant119 = 119;
    // The reader makes the tracks from the header: the tracks written, the master not counted.
    LONG tracks = 0;
    LONG index = 0;
    for (ListNode* n = GetHead(&p->pi_Tracks); n; n = GetSucc(n), ++index)
    {
        auto* t = static_cast<SampleInfo*>(n);
        if (track && t != track)
            continue;
        if (IsZezMasterTrack(p, t))
        {
            h.zh_Flags = ZH_MASTER_NOT_COUNTED;
            h.zh_MasterPosition = track || index == p->pi_Mode - 1 ? 0 : index + 1;
        }
        else
            ++tracks;
    }
    h.zh_TrackCount = tracks;
    return WriteZezChunk(file, path, id, &h, sizeof h);
}

std::vector<BYTE> MfReadWhole(const char* path)
{
    std::vector<BYTE> bytes;
    HANDLE f = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    if (f == INVALID_HANDLE_VALUE)
        return bytes;
    LARGE_INTEGER size{};
    if (GetFileSizeEx(f, &size) && size.QuadPart > 0 && static_cast<uint64_t>(size.QuadPart) <= kMfMaxMixFile)
    {
        bytes.resize(static_cast<size_t>(size.QuadPart));
        DWORD got = 0;
        if (!ReadFile(f, bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr) || got != bytes.size())
            bytes.clear();
    }
    CloseHandle(f);
    return bytes;
}

// Keeps the written file compressed in the slot; when the compression is not available the
// slot stays as it was.
void MfStoreSlot(ProjektInfo* p, const char* path, LONG slot)
{
    const std::vector<BYTE> file = MfReadWhole(path);
    if (file.empty())
        return;
    uint32_t capacity = static_cast<uint32_t>(file.size() + file.size() / 10 + 12);
    std::vector<BYTE> packed(capacity);
    const int32_t result = CompressViaCompanion(packed.data(), &capacity, file.data(), static_cast<uint32_t>(file.size()));
    if (result != 0 || capacity == 0 || capacity > packed.size())
    {
        char line[96];
        std::snprintf(line, sizeof line, "Mixer snapshot %d not stored: compression answered %d", slot, result);
        halmora::model::Hooks().writeLog(line, 0);
        return;
    }
    packed.resize(capacity);
    ProjektMixerSlots* slots = GetProjektMixerSlots(p, true);
    if (!slots)
        return;
    MixerSlotRecord* target = nullptr;
    if (slot == kMixSlotBackup)
    {
        // The two last-mixer records are written in turn.
        slots->pms_LastMixCounter = slots->pms_LastMixCounter == 1 ? 2 : 1;
        target = &slots->pms_LastMixes[slots->pms_LastMixCounter - 1];
        target->msr_Flags |= kMixerSlotStored;
    }
    else
        target = &slots->pms_Snapshots[slot];
    target->msr_Mix = std::move(packed);
    target->msr_MixSize = static_cast<int32_t>(file.size());
}

std::string MfSnapshotFile(LONG slot)
{
    char folder[MAX_PATH] = {};
    GetProgramPath(81, folder, sizeof folder);
    // The preset folder is made on first use: a snapshot must not fail for want of it.
    if (folder[0])
    {
        std::error_code ignored;
        std::filesystem::create_directories(folder, ignored);
    }
    return GetSnapshotMixPath(folder, slot);
}

// The channel fields and kept record of one track of `from` become those of `to`'s track.
void MfTakeTrack(ProjektInfo* from, SampleInfo* source, ProjektInfo* to, SampleInfo* target)
{
    if (const ZezChannelFields* fields = FindZezChannelFields(from, source))
    {
        ZezChannelFields copy = *fields;
        const DWORD master = ZezChannelFieldsOf(to, target).flags & ZEZ_CHANNEL_MASTER;
        copy.flags = (copy.flags & ~ZEZ_CHANNEL_MASTER) | master;
        ZezChannelFieldsOf(to, target) = copy;
    }
    const ZezKeptState* kept = FindZezKeptChunks(from);
    if (kept)
        if (auto it = kept->records.find(source); it != kept->records.end())
            ZezKeptChunksFor(to).records[target] = it->second;
}

std::vector<SampleInfo*> MfTracks(ProjektInfo* p)
{
    std::vector<SampleInfo*> tracks;
    for (ListNode* n = GetHead(&p->pi_Tracks); n; n = GetSucc(n))
        tracks.push_back(static_cast<SampleInfo*>(n));
    return tracks;
}

// A mixer setup read as a project of its own, whose mixer goes into the project.
void MfApplySetup(ProjektInfo* setup, ProjektInfo* p)
{
    const std::vector<SampleInfo*> from = MfTracks(setup);
    const std::vector<SampleInfo*> to = MfTracks(p);
    std::vector<SampleInfo*> plainFrom, plainTo;
    SampleInfo* masterFrom = nullptr;
    SampleInfo* masterTo = nullptr;
    for (SampleInfo* t : from)
    {
        if (IsZezMasterTrack(setup, t))
            masterFrom = t;
        else
            plainFrom.push_back(t);
    }
    for (SampleInfo* t : to)
    {
        if (IsZezMasterTrack(p, t))
            masterTo = t;
        else
            plainTo.push_back(t);
    }
    for (size_t i = 0; i < std::min(plainFrom.size(), plainTo.size()); ++i)
        MfTakeTrack(setup, plainFrom[i], p, plainTo[i]);
    if (masterFrom && masterTo)
        MfTakeTrack(setup, masterFrom, p, masterTo);
    // The master's equaliser and the mixer's records of the setup (groups, names, layout;
    // snapshots when it has them) replace the project's own.
    halmora::seams::Mixer().takeMasterSection(setup, p);
    if (const ProjektMixerSlots* from = GetProjektMixerSlots(setup, false))
        if (ProjektMixerSlots* own = GetProjektMixerSlots(p, true))
        {
            std::copy(std::begin(from->pms_Groups), std::end(from->pms_Groups), std::begin(own->pms_Groups));
            if (!from->pms_MasterGroups.empty())
                own->pms_MasterGroups = from->pms_MasterGroups;
            if (!from->pms_SpeakerLayout.empty())
                own->pms_SpeakerLayout = from->pms_SpeakerLayout;
            if (std::any_of(std::begin(from->pms_Snapshots), std::end(from->pms_Snapshots),
                            [](const MixerSlotRecord& r) { return (r.msr_Flags & kMixerSlotStored) != 0; }))
                std::copy(std::begin(from->pms_Snapshots), std::end(from->pms_Snapshots), std::begin(own->pms_Snapshots));
        }
    // The project-level mixer chunks kept as bytes replace the project's own.
    const ZezKeptState* kept = FindZezKeptChunks(setup);
    if (!kept)
        return;
    ZezKeptState& own = ZezKeptChunksFor(p);
    for (const ZezKeptChunk& c : kept->chunks)
        if (MfIsMixerState(c.id, true) || MfIsRack(c.id))
        {
            std::erase_if(own.chunks, [&c](const ZezKeptChunk& k) { return k.id == c.id; });
            own.chunks.push_back(c);
        }
}
struct MfSink
{
    HMMIO file;
    const char* path;
};

bool MfPutChunk(void* context, DWORD id, const void* data, uint32_t size)
{
    auto* sink = static_cast<MfSink*>(context);
    return WriteZezChunk(sink->file, sink->path, id, data, static_cast<LONG>(size));
}
} // namespace

std::string TrackPresetFolder(const char* presetRoot, bool master)
{
    std::string folder = presetRoot ? presetRoot : "";
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    return folder + (master ? "MasterFX/" : "TrackFX/");
}

int32_t WriteMixFileBody(ProjektInfo* p, const char* path, HMMIO file, int32_t withSnapshots, SampleInfo* track)
{
    if (!p || !path || !file)
        return 0;
    halmora::seams::Routing().handBackChannels(p);
    MMCKINFO form{};
    form.fccType = ZEZ_FORM;
    if (mmioCreateChunk(file, &form, MMIO_CREATERIFF) != MMSYSERR_NOERROR ||
        !MfWriteHeader(p, path, file, MakeZezId(track ? "TMIX" : "SMIX"), track))
        return 0;
    if (!track)
    {
        const std::vector<BYTE> settings = BuildZezSettings(p, nullptr);
        if (!WriteZezChunk(file, path, ZEZ_ID_SETTINGS, settings.data(), static_cast<LONG>(settings.size())))
            return 0;
        if (const ZezKeptState* kept = FindZezKeptChunks(p))
            for (const ZezKeptChunk& c : kept->chunks)
                if (MfIsMixerState(c.id, withSnapshots != 0) && !WriteZezKeptChunk(file, path, c))
                    return 0;
        // The mixer's own records: layout, names, groups and, with them, the snapshots.
        MfSink sink{file, path};
        const ZezKeptState* kept = FindZezKeptChunks(p);
        for (FOURCC id : {MakeZezId("teq1"), MakeZezId("tpq1"), MakeZezId("comp"), MakeZezId("surr"), MakeZezId("nsml"),
                          MakeZezId("mix1"), MakeZezId("mix0")})
        {
            // Chunks the mixer left as bytes on load were written above; it adds none of theirs.
            bool keptAsBytes = false;
            for (size_t i = 0; kept && i < kept->chunks.size(); ++i)
                keptAsBytes |= IsZezMixerChunk(kept->chunks[i].id) && ZezStepOf(kept->chunks[i].id) == ZezStepOf(id);
            if (!keptAsBytes && (withSnapshots || id != MakeZezId("mix0")) &&
                halmora::seams::Mixer().writeMixerChunks(p, id, 0, MfPutChunk, &sink) == 0)
                return 0;
        }
        if (const ZezKeptState* kept = FindZezKeptChunks(p))
        {
            for (const ZezKeptChunk& c : kept->chunks)
                if (MfIsRack(c.id) && !WriteZezKeptChunk(file, path, c))
                    return 0;
        }
    }
    if (!WriteZezMixerTrackList(p, path, file, track))
        return 0;
    return mmioAscend(file, &form, 0) == MMSYSERR_NOERROR ? 1 : 0;
}

// The safe save's writer of an MMIO file: `body` fills the temporary file; a failed write keeps
// its cause (the close would overwrite the last error) so the save can name it.
static bool MfWriteThroughMmio(const char* temporary, const std::function<int32_t(HMMIO)>& body)
{
    char name[MAX_PATH];
    std::snprintf(name, sizeof name, "%s", temporary);
    HMMIO file = mmioOpenA(name, nullptr, MMIO_CREATE | MMIO_READWRITE | MMIO_ALLOCBUF);
    if (!file)
        return false;
    const int32_t ok = body(file);
    const DWORD error = GetLastError();
    const bool closed = mmioClose(file, 0) == MMSYSERR_NOERROR;
    if (!ok && closed)
        SetLastError(error);
    return ok && closed;
}

int32_t WriteMixFile(ProjektInfo* p, const char* path, LONG slot, SampleInfo* track)
{
    if (!p || !path)
        return 0;
    const bool toSlot = slot == kMixSlotBackup || (slot >= 0 && slot < kMixSnapshotSlots);
    SafeSaveSteps steps;
    steps.write = [&](const char* temporary)
    {
        return MfWriteThroughMmio(temporary, [&](HMMIO file)
                                  { return WriteMixFileBody(p, path, file, slot == kMixSlotWithSnapshots, track); });
    };
    // The working files of the slots are the program's own: a failure there is answered, not shown.
    if (!SaveFileSafely(path, steps, !toSlot))
        return 0;
    if (toSlot)
        MfStoreSlot(p, path, slot);
    return 1;
}

// The file requester of mixer setups and track presets: the project's folder for a setup, the
// preset folder of the track's kind (created when missing) for a track. False when cancelled.
static bool AskMixerFilePath(ProjektInfo* p, SampleInfo* track, bool save, std::string& path, const char*& ext)
{
    const bool master = track && IsZezMasterTrack(p, track);
    std::string folder = p->pi_Folder;
    ext = ".MIX";
    const char* filter = "Mixer Setup(*.mix)|*.mix;|All files (*.*)|*.*||";
    if (track)
    {
        char root[MAX_PATH] = {};
        GetProgramPath(81, root, sizeof root);
        folder = TrackPresetFolder(root, master);
        CreateDirectoryA(folder.c_str(), nullptr);
        ext = master ? ".MTRK" : ".TRK";
        filter = master ? "Master Mixer Setup(*.mtrk)|*.mtrk;|All Files (*.*)|*.*||"
                        : "Track Mixer Setup(*.trk)|*.trk;|All Files (*.*)|*.*||";
    }
    std::string start = p->pi_Name;
    const size_t dot = start.find_last_of('.');
    start = (dot == std::string::npos ? start : start.substr(0, dot)) + ext;
    char dialogFolder[MAX_PATH];
    char dialogName[MAX_PATH];
    char result[MAX_PATH] = {};
    std::snprintf(dialogFolder, sizeof dialogFolder, "%s", folder.c_str());
    std::snprintf(dialogName, sizeof dialogName, "%s", start.c_str());
    if (!FileRequester(save ? 20001 : 0, dialogFolder, dialogName, filter, save ? kFileRequestSave : 0, nullptr, result,
                       save ? "Save Mixer..." : "Load Mixer...", nullptr) ||
        !*result)
        return false;
    path = result;
    return true;
}

int32_t SaveMixerOrTrackPreset(ProjektInfo* p, int32_t withSnapshots, SampleInfo* track)
{
    if (!p)
        return 0;
    const char* ext = nullptr;
    std::string path;
    if (!AskMixerFilePath(p, track, true, path, ext))
        return 0;
    if (std::strrchr(path.c_str(), '.') < std::strrchr(path.c_str(), '/') || !std::strrchr(path.c_str(), '.'))
        path += ext;
    if (GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES)
    {
        char text[MAX_PATH + 64];
        std::snprintf(text, sizeof text, "The project\n%s\nalready exists!", path.c_str());
        if (!ShowMessageDialogText(text, GetProgramText(333, "Overwrite"), GetProgramText(21368, "&Cancel"), nullptr, 0,
                                   nullptr))
            return 0;
    }
    return WriteMixFile(p, path.c_str(), withSnapshots ? kMixSlotWithSnapshots : kMixSlotWithoutSnapshots, track) ? 1 : 0;
}

int32_t WriteObjectsFile(ProjektInfo* p, const char* path, HMMIO file, PlayListEntry* object)
{
    if (!p || !path || !file)
        return 0;
    MMCKINFO form{};
    form.fccType = ZEZ_FORM;
    if (mmioCreateChunk(file, &form, MMIO_CREATERIFF) != MMSYSERR_NOERROR ||
        !MfWriteHeader(p, path, file, MakeZezId("SOBJ"), nullptr) || !WriteZezFileList(p, path, file, 1, 0))
        return 0;
    for (ListNode* t = GetHead(&p->pi_Tracks); t; t = GetSucc(t))
        for (ListNode* o = GetHead(&static_cast<SampleInfo*>(t)->si_Objects); o; o = GetSucc(o))
        {
            auto* ple = static_cast<PlayListEntry*>(o);
            if ((object ? ple == object : (ple->ple_Flags & PLE_F_SELECTED) != 0) && !WriteZezObjectList(p, path, file, ple))
                return 0;
        }
    return mmioAscend(file, &form, 0) == MMSYSERR_NOERROR ? 1 : 0;
}

int32_t SaveObjectsFile(ProjektInfo* p, int32_t /*ignored*/, int32_t inPresetFolder)
{
    if (!p)
        return 0;
    std::string folder = p->pi_Folder;
    if (inPresetFolder)
    {
        char root[MAX_PATH] = {};
        GetProgramPath(81, root, sizeof root);
        folder = std::string(root) + (root[0] && root[std::strlen(root) - 1] != '/' ? "/" : "") + "ObjectFX/";
        CreateDirectoryA(folder.c_str(), nullptr);
    }
    std::string start = p->pi_Name;
    const size_t dot = start.find_last_of('.');
    start = (dot == std::string::npos ? start : start.substr(0, dot)) + ".OBJ";
    char dialogFolder[MAX_PATH];
    char dialogName[MAX_PATH];
    char result[MAX_PATH] = {};
    std::snprintf(dialogFolder, sizeof dialogFolder, "%s", folder.c_str());
    std::snprintf(dialogName, sizeof dialogName, "%s", start.c_str());
    if (!FileRequester(21293, dialogFolder, dialogName, "Object Files  (*.obj)|*.obj|All Files (*.*)|*.*||",
                       kFileRequestSave, nullptr, result, nullptr, nullptr) ||
        !*result)
        return 0;
    std::string path = result;
    if (std::strrchr(path.c_str(), '.') < std::strrchr(path.c_str(), '/') || !std::strrchr(path.c_str(), '.'))
        path += ".OBJ";
    SafeSaveSteps steps;
    steps.write = [&](const char* temporary)
    {
        return MfWriteThroughMmio(temporary, [&](HMMIO file) { return WriteObjectsFile(p, path.c_str(), file, nullptr); });
    };
    return SaveFileSafely(path.c_str(), steps) ? 1 : 0;
}

int32_t StoreMixerSnapshot(ProjektInfo* p, LONG slot)
{
    if (!p || slot < 0 || slot >= kMixSnapshotSlots)
        return 0;
    ProjektMixerSlots* slots = GetProjektMixerSlots(p, true);
    if (!slots)
        return 0;
    slots->pms_Snapshots[slot].msr_Mix.clear();
    slots->pms_Snapshots[slot].msr_MixSize = 0;
    return WriteMixFile(p, MfSnapshotFile(slot).c_str(), slot, nullptr) && FindMixerSnapshotSlot(p, slot) ? 1 : 0;
}

const MixerSlotRecord* FindMixerSnapshotSlot(ProjektInfo* p, LONG slot)
{
    ProjektMixerSlots* slots = GetProjektMixerSlots(p, false);
    if (!slots)
        return nullptr;
    const MixerSlotRecord* s = nullptr;
    if (slot == kMixSlotBackup && (slots->pms_LastMixCounter == 1 || slots->pms_LastMixCounter == 2))
        s = &slots->pms_LastMixes[slots->pms_LastMixCounter - 1];
    else if (slot >= 0 && slot < kMixSnapshotSlots)
        s = &slots->pms_Snapshots[slot];
    return s && !s->msr_Mix.empty() ? s : nullptr;
}

int32_t LoadMixerFile(ProjektInfo* p, const char* path, LONG slot, SampleInfo* track, uint64_t /*options*/)
{
    if (!p)
        return 0;
    std::string file = path ? path : "";
    const bool fromSlot = slot == kMixSlotBackup || (slot >= 0 && slot < kMixSnapshotSlots);
    std::vector<BYTE> setup;
    uint32_t length = 0;
    if (fromSlot)
    {
        // A slot is expanded first; its recorded size bounds the output.
        const MixerSlotRecord* s = FindMixerSnapshotSlot(p, slot);
        if (!s || s->msr_MixSize <= 0 || static_cast<size_t>(s->msr_MixSize) > kMfMaxMixFile)
            return 0;
        setup.resize(static_cast<size_t>(s->msr_MixSize));
        length = static_cast<uint32_t>(setup.size());
        if (DecompressViaCompanion(setup.data(), &length, s->msr_Mix.data(), static_cast<uint32_t>(s->msr_Mix.size())) != 0 ||
            length == 0 || length > setup.size())
            return 0;
    }
    // Loading over the project's mixer: the mixer as it was goes into the next last-mixer record
    // first, so that "Load last Mixer" swaps between the two latest mixes.
    if (!track)
        WriteMixFile(p, MfSnapshotFile(kMixSlotBackup).c_str(), kMixSlotBackup, nullptr);
    if (fromSlot)
    {
        file = MfSnapshotFile(slot);
        if (!SaveBytesSafely(file.c_str(), setup.data(), length, false))
            return 0;
    }
    char name[MAX_PATH];
    std::snprintf(name, sizeof name, "%s", file.c_str());
    HMMIO handle = mmioOpenA(name, nullptr, MMIO_READ | MMIO_DENYNONE);
    if (!handle)
        return 0;
    const int type = CheckFile(handle, name, 1, 0, 0);
    if (handle)
        mmioClose(handle, 0);
    if ((track && type != FT_TRACK_PRESET) || (!track && type != FT_MIXER_SNAPSHOT))
        return 0;
    ProjektInfo* read = LoadZez(name, 0, nullptr);
    if (!read)
        return 0;
    halmora::seams::Routing().handBackChannels(read);
    halmora::seams::Routing().handBackChannels(p);
    int32_t loaded = 1;
    // The file was read off the lock; the project's channels change under it, so that a running
    // playback never renders a half-replaced mixer.
    LockPlayBuffer lock(true);
    if (track)
    {
        // The preset's one track: a master preset only for the master track and a track preset
        // only for another track.
        SampleInfo* source = nullptr;
        for (SampleInfo* t : MfTracks(read))
            if (IsZezMasterTrack(read, t) == IsZezMasterTrack(p, track) &&
                (IsZezMasterTrack(p, track) || FindZezKeptChunks(read)->records.count(t)))
                source = t;
        if (source)
            MfTakeTrack(read, source, p, track);
        loaded = source ? 1 : 0;
    }
    else
        MfApplySetup(read, p);
    halmora::seams::Routing().takeOverChannels(p);
    UnlockPlayBuffer(lock);
    DeleteProjekt(read);
    return loaded;
}

int32_t LoadMixerPresetCommand(ProjektInfo* p, SampleInfo* track, uint64_t options)
{
    if (!p)
        return 1;
    const char* ext = nullptr;
    std::string path;
    if (!AskMixerFilePath(p, track, false, path, ext))
        return 1;
    if (std::strrchr(path.c_str(), '.') < std::strrchr(path.c_str(), '/') || !std::strrchr(path.c_str(), '.'))
        path += ext;
    LoadMixerFile(p, path.c_str(), kMixSlotWithoutSnapshots, track, options);
    return 1;
}

int32_t LoadObjectEffectPreset(ProjektInfo* p, const char* path, SampleInfo* target)
{
    if (!p)
        return 1;
    std::string file = path ? path : "";
    if (file.empty())
    {
        char dialogFolder[MAX_PATH];
        char dialogName[MAX_PATH];
        char result[MAX_PATH] = {};
        std::snprintf(dialogFolder, sizeof dialogFolder, "%s", p->pi_Folder);
        std::string start = p->pi_Name;
        const size_t dot = start.find_last_of('.');
        start = (dot == std::string::npos ? start : start.substr(0, dot)) + ".OBJ";
        std::snprintf(dialogName, sizeof dialogName, "%s", start.c_str());
        if (!FileRequester(0, dialogFolder, dialogName, "Object Files  (*.obj)|*.obj|All Files (*.*)|*.*||", 0, nullptr,
                           result, "Load Project...", nullptr) ||
            !*result)
            return 1;
        file = result;
        if (std::strrchr(file.c_str(), '.') < std::strrchr(file.c_str(), '/') || !std::strrchr(file.c_str(), '.'))
            file += ".OBJ";
    }
    char name[MAX_PATH];
    std::snprintf(name, sizeof name, "%s", file.c_str());
    HMMIO handle = mmioOpenA(name, nullptr, MMIO_READ | MMIO_DENYNONE);
    if (!handle)
        return 1;
    const int type = CheckFile(handle, name, 1, 0, 0);
    if (handle)
        mmioClose(handle, 0);
    if (type != FT_OBJECTS)
        return 1;
    if (g_ProjectStore)
        for (ListNode* n = g_ProjectStore->sb_Projekts.cl_List.lh_Head; n && n->ln_Succ; n = n->ln_Succ)
            static_cast<ProjektInfo*>(n)->pi_LoadIndex = -1;
    ProjektInfo* read = LoadZez(name, 0x40000020, nullptr);
    if (!read)
        return 1;
    if (!target)
        for (SampleInfo* t : MfTracks(p))
            if (!IsZezMasterTrack(p, t))
            {
                target = t;
                break;
            }
    auto* from = static_cast<SampleInfo*>(GetHead(&read->pi_Tracks));
    ZezKeptState* kept = FindZezKeptChunks(read);
    while (target && from)
    {
        ListNode* node = GetHead(&from->si_Objects);
        if (!node)
            break;
        RemoveLocked(node, &from->si_ObjectCount, -2);
        AddTailLocked(&target->si_Objects, node, &target->si_ObjectCount, -2);
        if (kept)
            if (auto it = kept->records.find(node); it != kept->records.end())
            {
                ZezKeptChunksFor(p).records[node] = std::move(it->second);
                kept->records.erase(it);
            }
    }
    DeleteProjekt(read);
    return 1;
}
