#include "model/waveviews/WaveViewServices.h"

#include "model/base/ExecListOps.h"
#include "model/projectfiles/ProjectFileNames.h"
#include "model/projectfiles/ProjectRename.h"
#include "model/projects/ProjektClose.h"
#include "model/projects/ProjektCreate.h"
#include "model/projects/ProjektNames.h"
#include "model/records/NewProjekt.h"
#include "model/records/PlayListEntry.h"
#include "model/store/FileLayer.h"
#include "model/store/FileNames.h"
#include "model/store/SampleRecords.h"
#include "model/store/VPointer.h"
#include "model/tracks/ObjectRecords.h"
#include "model/waveviews/WaveViewDetail.h"

#include "model/base/Prompts.h"
#include "model/store/SampleStoreSeams.h"
#include "osal/ProgramText.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>

namespace halmora::model
{
namespace waveview
{
const char* Text(UINT id, const char* fallback)
{
    const char* text = GetProgramText(id, fallback);
    return text && *text ? text : fallback;
}

void Message(UINT id, const char* fallback) { MessageBoxText(Text(id, fallback), 0); }

int32_t Setting(const char* key, int32_t fallback) { return Seams().getSetting(key, fallback); }

SampleInfo* TrackAt(ProjektInfo* projekt, int32_t index)
{
    if (!projekt || index < 0)
        return nullptr;
    ListNode* node = projekt->pi_Tracks.lh_Head;
    for (int32_t i = 0; node && node->ln_Succ; node = node->ln_Succ, ++i)
        if (i == index)
            return static_cast<SampleInfo*>(node);
    return nullptr;
}

SampleInfo* FirstTrack(ProjektInfo* projekt) { return TrackAt(projekt, 0); }

SampleInfo* LastTrack(ProjektInfo* projekt)
{
    if (!projekt)
        return nullptr;
    return static_cast<SampleInfo*>(GetTail(&projekt->pi_Tracks));
}

PlayListEntry* FirstObject(SampleInfo* track)
{
    return track ? static_cast<PlayListEntry*>(GetHead(&track->si_Objects)) : nullptr;
}

PlayListEntry* NextObject(PlayListEntry* object) { return static_cast<PlayListEntry*>(GetSucc(object)); }

namespace
{
bool WaveViewListHolds(const CountedList& list, const ProjektInfo* projekt)
{
    for (const ListNode* node = list.cl_List.lh_Head; node && node->ln_Succ; node = node->ln_Succ)
        if (node == projekt)
            return true;
    return false;
}
} // namespace

bool IsListedProjekt(const ProjektInfo* projekt)
{
    return projekt && g_ProjectStore &&
           (WaveViewListHolds(g_ProjectStore->sb_Projekts, projekt) ||
            WaveViewListHolds(g_ProjectStore->sb_PLProjekts, projekt));
}

bool IsListedZez(const ProjektInfo* projekt)
{
    return projekt && g_ProjectStore && WaveViewListHolds(g_ProjectStore->sb_PLProjekts, projekt);
}

ProjektInfo* LinkedWave(ProjektInfo* zez)
{
    if (!zez || !zez->pi_Linked || !IsListedProjekt(zez->pi_Linked))
        return nullptr;
    return zez->pi_Linked;
}

const char* FirstChannelFile(ProjektInfo* projekt)
{
    SampleInfo* track = FirstTrack(projekt);
    return track && track->si_Extension ? track->si_Extension->ext_FileName : "";
}
} // namespace waveview

namespace
{
using namespace waveview;

WaveViewServices g_waveViewServices = DefaultWaveViewServices();

void WaveServicesDeleteObject(ProjektInfo*, SampleInfo* track, PlayListEntry* object)
{
    RemoveLocked(object, &track->si_ObjectCount, 0);
    if (object->ple_SI)
        UnLockSample(object->ple_SI);
    object->ple_SI = nullptr;
    FreePlayListEntry(object, 0);
}

int32_t WaveServicesCopyTrack(ProjektInfo*, SampleInfo* source, SampleInfo* target)
{
    if (!source || !target || source->si_Length != target->si_Length || source->si_ValueSize != target->si_ValueSize)
        return 0;
    if (source->si_Length == 0)
        return 1;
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
    if (in)
        FreeVPointer(in, __FILE__, __LINE__);
    if (out)
        FreeVPointer(out, __FILE__, __LINE__);
    return ok ? 1 : 0;
}

int32_t WaveServicesSetLength(ProjektInfo* wave, int64_t length)
{
    for (ListNode* n = wave->pi_Tracks.lh_Head; n && n->ln_Succ; n = n->ln_Succ)
    {
        auto* track = static_cast<SampleInfo*>(n);
        const int64_t values = track->si_Channels > 1 ? length * track->si_Channels : length;
        if (track->si_Length < values && !SetSampleSize(track, values, 0, 0, 0))
            return 0;
    }
    if (wave->pi_Length < length)
        wave->pi_Length = length;
    return 1;
}

// A file of a track (or its overview levels) of an open wave project.
bool WaveServicesFileInUse(const char* path)
{
    if (!g_ProjectStore)
        return false;
    for (const CountedList* list : {&g_ProjectStore->sb_Projekts, &g_ProjectStore->sb_PLProjekts})
        for (ListNode* p = list->cl_List.lh_Head; p && p->ln_Succ; p = p->ln_Succ)
            for (ListNode* t = static_cast<ProjektInfo*>(p)->pi_Tracks.lh_Head; t && t->ln_Succ; t = t->ln_Succ)
                for (auto* s = static_cast<SampleInfo*>(t); s; s = s->si_Linked)
                    if (s->si_Extension && strcasecmp(s->si_Extension->ext_FileName, path) == 0)
                        return true;
    return false;
}

bool WaveServicesDeleteIfFile(const char* path)
{
    DWORD attributes = 0;
    if (!*path || GetFileAttributesChecked(path, &attributes) != 0 || WaveServicesFileInUse(path))
        return false;
    return DeleteFileChecked(path, 0, 0) != 0;
}

// The names a wave project's files have: the project file, its channel files (".WAV" with
// channel numbers, as the project names them), their overview files and split continuation
// parts. Only these exact names are deleted; nothing is matched by pattern, so files of the
// folder that merely look alike stay.
int32_t WaveServicesDeleteCompanions(const char* path, int32_t, int32_t)
{
    if (!path || !*path)
        return 0;
    int32_t deleted = 0;
    auto deleteWithParts = [&deleted](const char* file) {
        if (WaveServicesDeleteIfFile(file))
            ++deleted;
        for (int32_t part = 1; part < MAX_WAVE_PARTS; ++part)
        {
            char partName[MAX_PATH];
            char extension[16];
            MakeSplitWaveName(file, part, partName, extension);
            if (!WaveServicesDeleteIfFile(partName))
                break;
            ++deleted;
        }
        for (bool family : {true, false})
        {
            char overview[MAX_PATH];
            std::snprintf(overview, sizeof overview, "%s", file);
            SetOverviewFileExtensionFamily(overview, 0, family);
            if (WaveServicesDeleteIfFile(overview))
                ++deleted;
        }
    };
    char projectFile[MAX_PATH];
    std::snprintf(projectFile, sizeof projectFile, "%s", path);
    deleteWithParts(projectFile);
    for (int32_t count : {1, 2})
        for (int32_t channel = 0; channel < count; ++channel)
        {
            char channelFile[MAX_PATH];
            BuildChannelFileName(projectFile, channel, channelFile, 0x20, count);
            if (*channelFile && strcasecmp(channelFile, projectFile) != 0)
                deleteWithParts(channelFile);
        }
    return deleted > 0 ? 1 : 0;
}
// The open wave project by its name and folder: a lookup request that carries only these.
ProjektInfo* WaveServicesFindOpen(const char* name, const char* folder, const char*)
{
    if (!name)
        return nullptr;
    char nameBuffer[MAX_PATH] = {};
    char folderBuffer[MAX_PATH] = {};
    std::snprintf(nameBuffer, sizeof nameBuffer, "%s", name);
    std::snprintf(folderBuffer, sizeof folderBuffer, "%s", folder ? folder : "");
    NewProjekt request{};
    request.np_Name = nameBuffer;
    request.np_ProjektDir = folderBuffer;
    return FindOpenWaveProjekt(&request);
}

// The files take the names the project gives them under its own name.
int32_t WaveServicesRenameProjectFiles(ProjektInfo* wave)
{
    if (!wave)
        return 0;
    char name[MAX_PATH];
    std::snprintf(name, sizeof name, "%s", wave->pi_Name);
    return RenameProjectTrackFiles(wave, name);
}

int32_t WaveServicesRenameTrackFile(ProjektInfo* toProjekt, SampleInfo* track, int32_t index, int32_t level)
{
    if (!toProjekt)
        return 0;
    char name[MAX_PATH];
    std::snprintf(name, sizeof name, "%s", toProjekt->pi_Name);
    return RenameTrackFileForProject(toProjekt, track, index, name, level);
}
} // namespace

WaveViewServices DefaultWaveViewServices()
{
    WaveViewServices s{};
    s.createNewProject = CreateNewProject;
    s.showCannotOpenNewProjectMessage = []() {};
    s.closeProjekt = CloseProjekt;
    s.isWaveProjektInUse = [](ProjektInfo* projekt) { return IsWaveProjektInUse(projekt); };
    s.createUndoProjekt = [](ProjektInfo*, const char*, DWORD) {};
    s.deleteUndoSteps = [](ProjektInfo* projekt, int32_t all) { DeleteUndoSteps(projekt, all, 0); };
    s.findClipProjekt = []() -> ProjektInfo* { return nullptr; };
    s.findProjektByLinked = [](ProjektInfo* wave) { return FindProjektByLinked(wave); };
    s.findOpenWaveProjekt = WaveServicesFindOpen;
    s.findProjektByName = [](const char* path) -> ProjektInfo* {
        if (!g_ProjectStore || !path || !*path)
            return nullptr;
        for (ListNode* n = g_ProjectStore->sb_Projekts.cl_List.lh_Head; n && n->ln_Succ; n = n->ln_Succ)
        {
            auto* projekt = static_cast<ProjektInfo*>(n);
            if (strcasecmp(FirstChannelFile(projekt), path) == 0)
                return projekt;
        }
        return nullptr;
    };
    s.activateProjekt = ActivateProjekt;
    s.showProjekt = [](ProjektInfo*) {};
    s.updateWindowTitle = [](ProjektInfo*) {};
    s.findFreeGroupNumber = [](ProjektInfo* zez) -> SHORT {
        SHORT largest = 0;
        for (ListNode* t = zez->pi_Tracks.lh_Head; t && t->ln_Succ; t = t->ln_Succ)
            for (PlayListEntry* o = FirstObject(static_cast<SampleInfo*>(t)); o; o = NextObject(o))
                if (o->ple_GroupNumber > largest)
                    largest = o->ple_GroupNumber;
        return static_cast<SHORT>(largest + 1);
    };
    s.insertTracks = [](ProjektInfo*, int32_t, int32_t) { return 0; };
    s.isTrackRangeFree = [](ProjektInfo*, SampleInfo* track, int64_t from, int64_t length) {
        for (PlayListEntry* o = FirstObject(track); o; o = NextObject(o))
            if (o->ple_StartZeit < from + length && o->ple_EndZeit > from)
                return false;
        return true;
    };
    s.setProjectLength = [](ProjektInfo* zez, int64_t length) { zez->pi_Length = length; };
    s.setProjectLengthOfProject = WaveServicesSetLength;
    s.splitObjectAtPosition = [](ProjektInfo*, SampleInfo*, PlayListEntry*, int64_t) -> PlayListEntry* {
        return nullptr;
    };
    s.deleteObject = WaveServicesDeleteObject;
    s.insertGap = [](ProjektInfo*, SampleInfo*, int64_t, int64_t) {};
    s.deleteObjectsInRange = [](ProjektInfo* zez, SampleInfo* track, int64_t from, int64_t to) {
        PlayListEntry* o = FirstObject(track);
        while (o)
        {
            PlayListEntry* next = NextObject(o);
            if (o->ple_StartZeit >= from && o->ple_EndZeit <= to)
                WaveServicesDeleteObject(zez, track, o);
            o = next;
        }
    };
    s.mergeToStereo = [](ProjektInfo*, ProjektInfo*, int64_t, int64_t, int64_t, int32_t, int32_t) { return 0; };
    s.mixChannels = [](SampleInfo*, SampleInfo*, int64_t) { return 0; };
    s.eraseWaveProjectFiles = [](ProjektInfo* wave) {
        ForEachZez([wave](ProjektInfo* zez) {
            for (ListNode* t = zez->pi_Tracks.lh_Head; t && t->ln_Succ; t = t->ln_Succ)
                for (PlayListEntry* o = FirstObject(static_cast<SampleInfo*>(t)); o; o = NextObject(o))
                    if (o->ple_SourceProjekt == wave)
                    {
                        if (o->ple_SI)
                            UnLockSample(o->ple_SI);
                        o->ple_SI = nullptr;
                        o->ple_SourceProjekt = nullptr;
                        o->ple_MissingMedia = 1;
                    }
        });
    };
    s.applyDefaultStretch = [](PlayListEntry*, ProjektInfo*) {};
    s.applyObjectStretchFactor = [](PlayListEntry*, ProjektInfo*) {};
    s.importFileIntoZez = [](const char*, int32_t) -> ProjektInfo* { return nullptr; };
    s.commitWaveProjektEdit = [](ProjektInfo*) {};
    s.saveProjekt = [](ProjektInfo*, int32_t) { return 0; };
    s.buildEffectResultFileName = [](ProjektInfo*, char* output) { output[0] = '\0'; };
    s.isSampleUsedInProjekt = [](ProjektInfo* wave, ProjektInfo* zez) -> int32_t {
        for (ListNode* t = zez->pi_Tracks.lh_Head; t && t->ln_Succ; t = t->ln_Succ)
            for (PlayListEntry* o = FirstObject(static_cast<SampleInfo*>(t)); o; o = NextObject(o))
                if (o->ple_SourceProjekt == wave)
                    return 1;
        return 0;
    };
    s.deleteSampleFileWithCompanions = WaveServicesDeleteCompanions;
    s.renameProjectTrackFiles = WaveServicesRenameProjectFiles;
    s.renameTrackFileForProject = WaveServicesRenameTrackFile;
    s.createSampleLike = CreateSampleLike;
    s.copyTrackContents = WaveServicesCopyTrack;
    s.deleteMarkersInRange = [](ProjektInfo*, int64_t, int64_t) {};
    s.copyMarkersBetweenProjects = [](ProjektInfo*, ProjektInfo*, int64_t) {};
    s.copyRangesBetweenProjects = [](ProjektInfo*, ProjektInfo*) {};
    s.copyProjectMetadata = [](ProjektInfo*, ProjektInfo*) {};
    s.writeRiffMetadata = [](ProjektInfo*, SampleInfo*, HMMIO) { return 1; };
    s.bounceZezToWaveFile = [](ProjektInfo*, const WaveViewRenderRequest&) -> ProjektInfo* { return nullptr; };
    s.bounceRangeIntoObject = [](ProjektInfo*, ProjektInfo*, const char*, int32_t, int32_t,
                                 int32_t) -> PlayListEntry* { return nullptr; };
    s.convertProjektSampleRate = [](ProjektInfo*, int32_t) -> ProjektInfo* { return nullptr; };
    s.askSampleRate = [](ProjektInfo*, ProjektInfo*) { return 1; };
    s.defaultObjectColour = [](int32_t which) -> DWORD { return which == 0 ? 0x804000u : 0xC0C0C0u; };
    s.defaultStretchMode = []() { return 1; };
    s.hqResamplingFlags = []() { return 5; };
    s.autoFadesOn = [](ProjektInfo*) { return false; };
    s.appStateFlag = [](int32_t) { return false; };
    s.rateAdoption = []() { return false; };
    s.alternateDisplay = []() { return false; };
    s.buildSampleOverview = [](ProjektInfo*) {};
    s.metadataTitle = [](const char*, char*) { return false; };
    s.defaultWritableDirectory = [](char* output) {
        const char* home = std::getenv("HOME");
        std::snprintf(output, MAX_PATH, "%s/", home && *home ? home : "/tmp");
    };
    s.redrawAllProjectViews = []() {};
    return s;
}

const WaveViewServices& WaveServices() { return g_waveViewServices; }

WaveViewServices InstallWaveViewServices(const WaveViewServices& services)
{
    WaveViewServices previous = g_waveViewServices;
    WaveViewServices next = previous;
#define HALMORA_TAKE_SERVICE(member)                                                                   \
    if (services.member) next.member = services.member
    HALMORA_TAKE_SERVICE(createNewProject);
    HALMORA_TAKE_SERVICE(showCannotOpenNewProjectMessage);
    HALMORA_TAKE_SERVICE(closeProjekt);
    HALMORA_TAKE_SERVICE(isWaveProjektInUse);
    HALMORA_TAKE_SERVICE(createUndoProjekt);
    HALMORA_TAKE_SERVICE(deleteUndoSteps);
    HALMORA_TAKE_SERVICE(findClipProjekt);
    HALMORA_TAKE_SERVICE(findProjektByLinked);
    HALMORA_TAKE_SERVICE(findOpenWaveProjekt);
    HALMORA_TAKE_SERVICE(findProjektByName);
    HALMORA_TAKE_SERVICE(activateProjekt);
    HALMORA_TAKE_SERVICE(showProjekt);
    HALMORA_TAKE_SERVICE(updateWindowTitle);
    HALMORA_TAKE_SERVICE(findFreeGroupNumber);
    HALMORA_TAKE_SERVICE(insertTracks);
    HALMORA_TAKE_SERVICE(isTrackRangeFree);
    HALMORA_TAKE_SERVICE(setProjectLength);
    HALMORA_TAKE_SERVICE(setProjectLengthOfProject);
    HALMORA_TAKE_SERVICE(splitObjectAtPosition);
    HALMORA_TAKE_SERVICE(deleteObject);
    HALMORA_TAKE_SERVICE(insertGap);
    HALMORA_TAKE_SERVICE(deleteObjectsInRange);
    HALMORA_TAKE_SERVICE(mergeToStereo);
    HALMORA_TAKE_SERVICE(mixChannels);
    HALMORA_TAKE_SERVICE(eraseWaveProjectFiles);
    HALMORA_TAKE_SERVICE(applyDefaultStretch);
    HALMORA_TAKE_SERVICE(applyObjectStretchFactor);
    HALMORA_TAKE_SERVICE(importFileIntoZez);
    HALMORA_TAKE_SERVICE(commitWaveProjektEdit);
    HALMORA_TAKE_SERVICE(saveProjekt);
    HALMORA_TAKE_SERVICE(buildEffectResultFileName);
    HALMORA_TAKE_SERVICE(isSampleUsedInProjekt);
    HALMORA_TAKE_SERVICE(deleteSampleFileWithCompanions);
    HALMORA_TAKE_SERVICE(renameProjectTrackFiles);
    HALMORA_TAKE_SERVICE(renameTrackFileForProject);
    HALMORA_TAKE_SERVICE(createSampleLike);
    HALMORA_TAKE_SERVICE(copyTrackContents);
    HALMORA_TAKE_SERVICE(deleteMarkersInRange);
    HALMORA_TAKE_SERVICE(copyMarkersBetweenProjects);
    HALMORA_TAKE_SERVICE(copyRangesBetweenProjects);
    HALMORA_TAKE_SERVICE(copyProjectMetadata);
    HALMORA_TAKE_SERVICE(writeRiffMetadata);
    HALMORA_TAKE_SERVICE(bounceZezToWaveFile);
    HALMORA_TAKE_SERVICE(bounceRangeIntoObject);
    HALMORA_TAKE_SERVICE(convertProjektSampleRate);
    HALMORA_TAKE_SERVICE(askSampleRate);
    HALMORA_TAKE_SERVICE(defaultObjectColour);
    HALMORA_TAKE_SERVICE(defaultStretchMode);
    HALMORA_TAKE_SERVICE(hqResamplingFlags);
    HALMORA_TAKE_SERVICE(autoFadesOn);
    HALMORA_TAKE_SERVICE(appStateFlag);
    HALMORA_TAKE_SERVICE(rateAdoption);
    HALMORA_TAKE_SERVICE(alternateDisplay);
    HALMORA_TAKE_SERVICE(buildSampleOverview);
    HALMORA_TAKE_SERVICE(metadataTitle);
    HALMORA_TAKE_SERVICE(defaultWritableDirectory);
    HALMORA_TAKE_SERVICE(redrawAllProjectViews);
#undef HALMORA_TAKE_SERVICE
    g_waveViewServices = next;
    return previous;
}
} // namespace halmora::model
