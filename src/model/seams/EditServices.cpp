// The pending stand-ins of EditServices, the table of the edit operations: each logs its name once and
// answers what its callers rely on until the owner installs its function.
#include "model/seams/EditServices.h"
#include "osal/PathUtils.h"
#include "model/store/seams/RecordingServices.h"

#include "model/base/ExecListOps.h"
#include "model/projects/ProjektClose.h"
#include "model/projects/UndoProjekt.h"
#include "model/records/NewProjekt.h"
#include "model/records/PlayListEntry.h"
#include "model/records/ProjectStore.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "model/store/SampleRecords.h"
#include "model/store/VPointer.h"
#include "model/tracks/ObjectRecords.h"
#include "model/tracks/SampleLife.h"
#include "platform/base/Pending.h"

#include <cstring>
#include <filesystem>
#include <system_error>

namespace halmora::seams
{
namespace
{
PlayListEntry* EditFirstObject(SampleInfo* track)
{
    return track ? static_cast<PlayListEntry*>(GetHead(&track->si_Objects)) : nullptr;
}

PlayListEntry* EditNextObject(PlayListEntry* object)
{
    return static_cast<PlayListEntry*>(GetSucc(object));
}

int32_t EditExtendChannels(ProjektInfo* wave, int64_t length)
{
    for (ListNode* n = wave->pi_Tracks.lh_Head; n && n->ln_Succ; n = n->ln_Succ)
    {
        auto* track = static_cast<SampleInfo*>(n);
        const int64_t values = track->si_Channels > 1 ? length * track->si_Channels : length;
        if (track->si_Length < values && !SetSampleSize(track, values, 0, 0, 0)) return 0;
    }
    if (wave->pi_Length < length) wave->pi_Length = length;
    return 1;
}

int32_t EditDiskSpaceForLength(const NewProjekt* request)
{
    if (!request || !request->np_ProjektDir) return 1;
    const int64_t free = FileSystemFreeBytes(request->np_ProjektDir);
    if (free < 0) return 1;
    const int64_t channels = request->np_Tracks > 0 ? request->np_Tracks : 1;
    const int64_t valueSize = request->np_Bits <= 8 ? 1 : request->np_Bits <= 16 ? 2 : 4;
    const int64_t needed = request->np_Length * channels * valueSize;
    return needed > free ? 2 : 1;
}

void EditDeleteObject(SampleInfo* track, PlayListEntry* object)
{
    RemoveLocked(object, &track->si_ObjectCount, 0);
    if (object->ple_SI) UnLockSample(object->ple_SI);
    object->ple_SI = nullptr;
    FreePlayListEntry(object, 0);
}

void EditDeleteObjectsInside(SampleInfo* track, int64_t from, int64_t to)
{
    PlayListEntry* o = EditFirstObject(track);
    while (o)
    {
        PlayListEntry* next = EditNextObject(o);
        if (o->ple_StartZeit >= from && o->ple_EndZeit <= to) EditDeleteObject(track, o);
        o = next;
    }
}

// The objects of open virtual projects that play the wave project lose their source.
void EditDetachObjectsOf(ProjektInfo* wave)
{
    if (!g_ProjectStore) return;
    for (ListNode* z = g_ProjectStore->sb_PLProjekts.cl_List.lh_Head; z && z->ln_Succ; z = z->ln_Succ)
        for (ListNode* t = static_cast<ProjektInfo*>(z)->pi_Tracks.lh_Head; t && t->ln_Succ; t = t->ln_Succ)
            for (PlayListEntry* o = EditFirstObject(static_cast<SampleInfo*>(t)); o; o = EditNextObject(o))
                if (o->ple_SourceProjekt == wave)
                {
                    if (o->ple_SI) UnLockSample(o->ple_SI);
                    o->ple_SI = nullptr;
                    o->ple_SourceProjekt = nullptr;
                    o->ple_MissingMedia = 1;
                }
}

SampleInfo* EditCreateTrackLike(ProjektInfo* projekt, SampleInfo* templateTrack)
{
    NewSample request{};
    request.ns_Length = templateTrack ? templateTrack->si_Length : 10;
    request.ns_Bits = templateTrack ? templateTrack->si_Bits : 16;
    request.ns_Flags = SI_MEM_RAM | SI_LENGTH_ONLY;
    return CreateSample(projekt, &request, nullptr, 0);
}

SHORT EditFreeGroupNumber(ProjektInfo* zez)
{
    SHORT largest = 0;
    for (ListNode* t = zez->pi_Tracks.lh_Head; t && t->ln_Succ; t = t->ln_Succ)
        for (PlayListEntry* o = EditFirstObject(static_cast<SampleInfo*>(t)); o; o = EditNextObject(o))
            if (o->ple_GroupNumber > largest) largest = o->ple_GroupNumber;
    return static_cast<SHORT>(largest + 1);
}

bool EditRangeFree(SampleInfo* track, int64_t from, int64_t length)
{
    for (PlayListEntry* o = EditFirstObject(track); o; o = EditNextObject(o))
        if (o->ple_StartZeit < from + length && o->ple_EndZeit > from) return false;
    return true;
}

int32_t EditCopyChannel(SampleInfo* source, SampleInfo* target)
{
    if (!source || !target || source->si_Length != target->si_Length ||
        source->si_ValueSize != target->si_ValueSize)
        return 0;
    if (source->si_Length == 0) return 1;
    VPointer* in = CreateVPointer(source, 0, VP_READ, source->si_ValueSize, __FILE__, __LINE__, 0, nullptr);
    VPointer* out = CreateVPointer(target, 0, VP_WRITE, target->si_ValueSize, __FILE__, __LINE__, 0, nullptr);
    const bool ok = in && out;
    for (int64_t i = 0; ok && i < source->si_Length; ++i)
    {
        std::memcpy(out->vp_Current, in->vp_Current, static_cast<size_t>(in->vp_Format));
        if (i + 1 < source->si_Length)
        {
            AdvanceVPointer(in);
            AdvanceVPointer(out);
        }
    }
    if (in) FreeVPointer(in, __FILE__, __LINE__);
    if (out) FreeVPointer(out, __FILE__, __LINE__);
    return ok ? 1 : 0;
}

// The wave history's entries are objects whose source project is the undo project.
void EditFreeWaveUndoEntries(ProjektInfo* wave)
{
    if (!wave) return;
    if (!GetHead(&wave->pi_WaveUndo)) return;
    while (auto* entry = static_cast<PlayListEntry*>(RemHeadLocked(&wave->pi_WaveUndo, &wave->pi_WaveUndoCount, 0)))
    {
        ProjektInfo* step = entry->ple_SourceProjekt;
        entry->ple_SourceProjekt = nullptr;
        entry->ple_SI = nullptr;
        FreePlayListEntry(entry, 0);
        if (step) DeleteProjekt(step);
    }
    wave->pi_WaveUndoPosition = 0;
}

constinit ServiceTable<EditServices> g_editServices{EditServices{
    .setProjectLengthOfProject = [](ProjektInfo* wave, int64_t length) -> int32_t
    {
        HALMORA_PENDING("ExtendWaveProjekt");
        return EditExtendChannels(wave, length);
    },
    .checkDiskSpaceForLength = [](const NewProjekt* request) -> int32_t
    {
        HALMORA_PENDING("CheckDiskSpaceForLength");
        return EditDiskSpaceForLength(request);
    },
    .calculateProjectDataSize = [](ProjektInfo*, int32_t) -> int64_t
    {
        HALMORA_PENDING("CalculateProjectDataSize");
        return 0;
    },
    .toggleCutMode =
        [](ProjektInfo* projekt)
    {
        HALMORA_PENDING("ToggleSourceDestinationCutMode");
        projekt->pi_Flags ^= PI_F_CUT_MODE;
    },
    .clearViewPointer = [](ProjektInfo*, int32_t) { HALMORA_PENDING("ClearViewPointer"); },
    .showCannotOpenNewProjectMessage = []() { HALMORA_PENDING("ShowCannotOpenNewProjectMessage"); },
    .deleteDirectoryTree =
        [](const char* folder)
    {
        HALMORA_PENDING("DeleteDirectoryTree");
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    },
    .closeQueuedSourceProjekts = [](ProjektInfo*) { HALMORA_PENDING("CloseQueuedSourceProjekts"); },
    .eraseWaveProjectFiles =
        [](ProjektInfo* wave)
    {
        HALMORA_PENDING("EraseWaveProjectFiles");
        EditDetachObjectsOf(wave);
    },
    .waveUndoLastStep = [](ProjektInfo*) { HALMORA_PENDING("UndoLastStep"); },
    .waveRedoLastStep = [](ProjektInfo*) { HALMORA_PENDING("RedoLastStep"); },
    .freeWaveUndoList =
        [](ProjektInfo* wave)
    {
        HALMORA_PENDING("FreeUndoList");
        EditFreeWaveUndoEntries(wave);
    },
    .writeWaveProjektCopy = [](ProjektInfo*, ProjektInfo*, const char*) -> ProjektInfo*
    {
        HALMORA_PENDING("WriteWaveProjektCopy");
        return nullptr;
    },
    .decodeWaveProjektCopy = [](ProjektInfo*, ProjektInfo*, const char*) -> ProjektInfo*
    {
        HALMORA_PENDING("DecodeWaveProjektCopy");
        return nullptr;
    },
    .mergeToStereo = [](ProjektInfo*, ProjektInfo*, int64_t, int64_t, int64_t, int32_t, int32_t) -> int32_t
    {
        HALMORA_PENDING("MergeToStereoWave");
        return 0;
    },
    .insertTracks = [](ProjektInfo*, int32_t, int32_t) -> int32_t
    {
        HALMORA_PENDING("InsertTracks");
        return 0;
    },
    .createTrackLike = [](ProjektInfo* projekt, SampleInfo* templateTrack, int32_t, DWORD) -> SampleInfo*
    {
        HALMORA_PENDING("CreateTrackLike");
        return EditCreateTrackLike(projekt, templateTrack);
    },
    .findFreeGroupNumber = [](ProjektInfo* zez) -> SHORT
    {
        HALMORA_PENDING("FindFreeGroupNumber");
        return EditFreeGroupNumber(zez);
    },
    .isTrackRangeFree = [](ProjektInfo*, SampleInfo* track, int64_t from, int64_t length) -> bool
    {
        HALMORA_PENDING("IsTrackRangeFree");
        return EditRangeFree(track, from, length);
    },
    .splitObjectAtPosition = [](ProjektInfo*, SampleInfo*, PlayListEntry*, int64_t) -> PlayListEntry*
    {
        HALMORA_PENDING("SplitObjectAtPosition");
        return nullptr;
    },
    .deleteObject =
        [](ProjektInfo* zez, SampleInfo* track, PlayListEntry* object)
    {
        HALMORA_PENDING("DeleteObject");
        halmora::seams::Recording().releaseTakeObject(zez, object);
        EditDeleteObject(track, object);
    },
    .insertGap = [](ProjektInfo*, SampleInfo*, int64_t, int64_t) { HALMORA_PENDING("OpenGapAtPosition"); },
    .deleteObjectsInRange =
        [](ProjektInfo*, SampleInfo* track, int64_t from, int64_t to)
    {
        HALMORA_PENDING("DeleteObjectsInRange");
        EditDeleteObjectsInside(track, from, to);
    },
    .copyChannelData = [](ProjektInfo*, SampleInfo* source, SampleInfo* target) -> int32_t
    {
        HALMORA_PENDING("CopyChannelData");
        return EditCopyChannel(source, target);
    },
    .copyTrackObjectsForUndo = [](ProjektInfo* step, SampleInfo* source, SampleInfo* target,
                                  SampleInfo* older, int64_t start, int64_t end, DWORD selector,
                                  ProjektInfo* sourceProjekt) -> int32_t
    {
        HALMORA_PENDING("CopyTrackObjectsForUndo");
        return halmora::model::CopyTrackObjectsPlain(step, source, target, older, start, end, selector,
                                                     sourceProjekt);
    },
    .restoreTrackObjectsFromUndo =
        [](ProjektInfo* projekt, SampleInfo* stepTrack, SampleInfo* track, int64_t start, int64_t end,
           DWORD selector)
    {
        HALMORA_PENDING("RestoreTrackObjectsFromUndo");
        halmora::model::RestoreTrackObjectsPlain(projekt, stepTrack, track, start, end, selector);
    },
    .restoreObjectGroups = [](ProjektInfo*) { HALMORA_PENDING("RestoreObjectGroup"); },
    .centreViewOnPosition = [](ProjektInfo*, int64_t) { HALMORA_PENDING("CenterViewOnPosition"); },
    .pasteWaveMarkers = [](ProjektInfo*, ProjektInfo*, int64_t, double, DWORD)
    { HALMORA_PENDING("PasteWaveMarkers"); },
    .editRange = [](ProjektInfo*, int32_t, int64_t*, int64_t*) -> bool
    {
        HALMORA_PENDING("GetEditRange");
        return false;
    },
    .cutModeOptions = []() -> DWORD
    {
        HALMORA_PENDING("GetCutModeOptions");
        return 0;
    },
}};
const TableRegistration<EditServices> g_editRegistration{"EditServices"};
} // namespace

template <> ServiceTable<EditServices>& Storage<EditServices>()
{
    return g_editServices;
}
} // namespace halmora::seams
