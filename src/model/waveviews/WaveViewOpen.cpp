// The wave view: wrapping a wave project in a ZEZ of its own, switching between the view and
// destructive editing, finishing a project's open, and reading a sample file's wave format.
#include "model/waveviews/WaveView.h"
#include "model/projects/UndoProjekt.h"
#include "model/base/ProgramState.h"

#include "model/projects/WaveProjektCommit.h"
#include "model/base/ChangeChannel.h"
#include "model/base/ExecListOps.h"
#include "model/base/Memory.h"
#include "model/base/Prompts.h"
#include "model/program/CurrentProject.h"
#include "model/program/Notifications.h"
#include "model/records/NewProjekt.h"
#include "model/records/PlayListEntry.h"
#include "model/seams/ArrangerServices.h"
#include "model/seams/ProjectRoutinesServices.h"
#include "model/store/FileLayer.h"
#include "model/store/FileNames.h"
#include "model/store/RiffAccess.h"
#include "formats/RiffMetadata.h"
#include "model/store/seams/ProjectioServices.h"
#include "model/tracks/ObjectRecords.h"
#include "model/waveviews/WaveViewDetail.h"
#include "osal/seams/AppServices.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace
{
using namespace halmora::model;
using namespace halmora::model::waveview;

void WaveOpenSplitPath(const char* path, char* folder, char* name)
{
    std::string p = path ? path : "";
    const size_t slash = p.find_last_of('/');
    const std::string f = slash == std::string::npos ? std::string() : p.substr(0, slash + 1);
    const std::string n = slash == std::string::npos ? p : p.substr(slash + 1);
    std::snprintf(folder, MAX_PATH, "%s", f.c_str());
    std::snprintf(name, MAX_PATH, "%s", n.c_str());
}
} // namespace

void LinkZezToWaveProjekt(ProjektInfo* zez, ProjektInfo* wave)
{
    if (!zez || !wave)
        return;
    std::memcpy(zez->pi_DataExtension, wave->pi_DataExtension, sizeof zez->pi_DataExtension);
    char folder[MAX_PATH];
    char name[MAX_PATH];
    WaveOpenSplitPath(FirstChannelFile(wave), folder, name);
    if (*name)
    {
        std::snprintf(zez->pi_Name, sizeof zez->pi_Name, "%s", name);
        std::snprintf(zez->pi_Folder, sizeof zez->pi_Folder, "%s", folder);
    }
    std::memcpy(zez->pi_UpcEan, wave->pi_UpcEan, sizeof zez->pi_UpcEan);
    std::memcpy(zez->pi_DiscTitle, wave->pi_DiscTitle, sizeof zez->pi_DiscTitle);
    // The CD-text block belongs to the disc code, which duplicates it when it copies a project;
    // the view shares nothing it could free twice.
    wave->pi_Flags |= PI_F_WAVE_VIEW;
    zez->pi_Flags |= PI_F_WAVE_VIEW;
    zez->pi_DrawMode = 4;
    zez->pi_Internal = 1;
    zez->pi_Linked = wave;
    zez->pi_Displays = 1;
}

ProjektInfo* OpenProjektFromPath(ProjektInfo* wave, int32_t noInsert, int32_t notify)
{
    if (!wave || wave->pi_Kind != PI_KIND_WAVE || (wave->pi_SampleFlags & 0xA018))
        return nullptr;
    char folder[MAX_PATH];
    char name[MAX_PATH];
    WaveOpenSplitPath(*FirstChannelFile(wave) ? FirstChannelFile(wave) : wave->pi_Name, folder, name);
    if (!*folder)
        std::snprintf(folder, sizeof folder, "%s", wave->pi_Folder);
    SetFileExtension(name, wave->pi_DataExtension[0] ? wave->pi_DataExtension : ".wav", 1);

    NewProjekt request{};
    request.np_Length = wave->pi_Length;
    request.np_Bits = 16;
    request.np_SampleFlags = 1;
    request.np_Tracks = 1;
    request.np_Name = name;
    request.np_ProjektDir = folder;
    request.np_Kind = PI_KIND_ZEZ;
    request.np_Options = (!notify && !(Setting("Flags4", static_cast<int32_t>(0x80160040)) & 0x400)) ? 10 : 2;
    request.np_CallerField = notify;
    request.np_SampleRate = wave->pi_SampleRate;
    request.np_Tempo = wave->pi_Tempo;
    request.np_TicksPerBeat = wave->pi_TicksPerBeat;
    request.np_Spare = 1;
    request.np_TrackLayout = 9;
    ProjektInfo* zez = CreateNewProject(&request);
    if (!zez)
        return nullptr;
    if (wave->pi_Doc && !noInsert)
        FinishProjektOpen(wave, 0);
    LinkZezToWaveProjekt(zez, wave);
    if (!noInsert)
    {
        const RangeInfo savedRange = wave->pi_RangeInfo;
        halmora::model::CopyMarkersPlain(zez, wave, 0, wave->pi_Length);
        halmora::seams::Arranger().copyRangesBetweenProjects(wave, zez, 0, INT64_MAX);
        ProjektInfo* savedSource = GetInsertSourceProjekt();
        SetInsertSourceProjekt(wave);
        wave->pi_InsertTemplate = nullptr;
        wave->pi_RangeInfo.ri_Left = 0;
        wave->pi_RangeInfo.ri_Right = wave->pi_Length;
        PlayListEntry* object = InsertObjectFromWaveProjekt(zez, 0, 0, kPlaceholderColourB, kPlaceholderColourA, 0, "",
                                                            0, nullptr, 1, 1, 0);
        if (object)
            SetPlayListEntryName(object, "");
        SetInsertSourceProjekt(savedSource);
        wave->pi_RangeInfo = savedRange;
        zez->pi_Changes = 0;
        halmora::model::PostChange(halmora::model::Change::OfView(zez, halmora::model::kViewTitle));
        halmora::seams::ProjectRoutines().createUndoProjekt(zez, kUndoLabelNewProject, 0x08);
        halmora::model::PostChange(
            halmora::model::Change::OfView(zez, halmora::model::kViewWindow, nullptr, 0, 1));
        if (notify) NotifyProjectChanged(zez, nullptr, NotifyType::Contents, static_cast<NotifySource>(-1));
    }
    return zez;
}

void FinishProjektOpen(ProjektInfo* projekt, int32_t show)
{
    if (!projekt)
        return;
    if (projekt->pi_DrawLock & PI_DL_OVERVIEW_PENDING)
    {
        BuildProjektOverviews(projekt);
        projekt->pi_DrawLock &= ~PI_DL_OVERVIEW_PENDING;
    }
    if (projekt->pi_DrawLock & 0x400)
        show = 0;
    if (!projekt->pi_Doc && show)
        halmora::seams::App().showProjekt(projekt);
    if (projekt->pi_Doc && projekt->pi_Kind == PI_KIND_WAVE)
        projekt->pi_Flags &= ~PI_F_WAVE_VIEW;
}

int32_t AskSaveProject(ProjektInfo* projekt, int32_t mustSave)
{
    if (!projekt)
        return 0;
    char text[1024];
    if (mustSave)
        std::snprintf(text, sizeof text, "%s", Text(1103, "The project must saved before this action."));
    else
        std::snprintf(text, sizeof text, Text(21280, "Project \n%s\nwas changed and not saved!\nSave project now?"),
                      projekt->pi_Name);
    const int32_t answer = ShowTextDialog(text, Text(21281, "&Save project"), Text(21368, "&Cancel"),
                                          Text(1104, "Save &as"), 0, 0, nullptr);
    if (answer == 1)
        return halmora::seams::Projectio().saveProjekt(projekt, 1) ? 1 : 0;
    if (answer == 5)
        return halmora::seams::Projectio().saveProjektAs(projekt) ? 1 : 0;
    return 0;
}

bool IsSpecialModeActive() { return halmora::model::ProgramStateFlag(1) || halmora::model::ProgramStateFlag(30); }

DWORD GetLongPathNameSafe(const char* shortPath, char* output, DWORD size)
{
    if (!shortPath || !output || size == 0)
        return 0;
    std::snprintf(output, size, "%s", shortPath);
    // POSIX has no short names; the long form is the resolved path of an existing file.
    char resolved[PATH_MAX];
    if (!realpath(shortPath, resolved))
        return 0;
    const size_t length = std::strlen(resolved);
    if (length + 1 > size)
        return static_cast<DWORD>(length + 1);
    std::memcpy(output, resolved, length + 1);
    return static_cast<DWORD>(length);
}

int32_t ReadWaveFormatHeader(SampleInfo* sample, HMMIO file, const char* path, int32_t report)
{
    (void)path;
    if (!sample || !sample->si_Extension || !file)
        return 0;
    SiExtension* ext = sample->si_Extension;
    auto fail = [report](UINT id, const char* fallback) {
        if (report)
            Message(id, fallback);
        return 0;
    };
    WaveChunkRecords records;
    SampleFormatBlock block{};
    const int32_t found = DescendWaveChunks(file, &records, &block, sizeof block);
    switch (found)
    {
    case kWaveDescendNoWave:
    case kWaveDescendNoFormat:
        return fail(21232, "The wave file is defective!");
    case kWaveDescendBadFormat:
        return fail(21392, "Failed to read format chunk!");
    default:
        break;
    }
    if (records.formatBytes < sizeof block)
        return fail(21392, "Failed to read format chunk!");
    if (block.wFormatTag != 1 && block.wFormatTag != 3 && block.wFormatTag != 0xFFFE)
        return fail(21315, "File is not a PCM file");
    if (found == kWaveDescendNoData)
        return fail(21391, "WAVE file has no data chunk !");
    const MMCKINFO& riff = records.riff;
    const MMCKINFO& format = records.format;
    const MMCKINFO& data = records.data;
    ext->ext_DataOffset = static_cast<LONG>(data.dwDataOffset);
    ext->ext_Riff = riff;
    ext->ext_Format = format;
    ext->ext_Data = data;
    if (ext->ext_RecordPending)
        return 1;
    const LONG here = mmioSeek(file, 0, SEEK_CUR);
    mmioSeek(file, 0, SEEK_END);
    mmioSeek(file, here, SEEK_SET);
    return 1;
}

int32_t ToggleWaveView(ProjektInfo* projekt, int32_t toWaveView, ProjektInfo** outProjekt, int32_t commandId)
{
    if (outProjekt)
        *outProjekt = nullptr;
    if (!projekt)
        return 0;
    char path[MAX_PATH];
    ProjektInfo* result = nullptr;
    if (toWaveView)
    {
        if (projekt->pi_Kind != PI_KIND_WAVE)
            return 0;
        if (projekt->pi_SampleFlags & 0x8)
        {
            Message(19143, "Not available in MIDI projects !");
            return 0;
        }
        if (projekt->pi_Mode > 1)
            return 0;
        ChangeProgramState(0x220000, 0);
        const RangeInfo range = projekt->pi_RangeInfo;
        const LONG timeUnit = projekt->pi_TimeUnit;
        projekt->pi_Flags &= ~PI_F_DESTRUCTIVE_EDIT;
        CommitWaveProjektEdit(projekt);
        std::snprintf(path, sizeof path, "%s", FirstChannelFile(projekt));
        if (!halmora::seams::ProjectRoutines().closeProjekt(projekt, 0))
        {
            ChangeProgramState(0, 0x220000);
            return 0;
        }
        ChangeProgramState(0x2000, 0);
        ProjektInfo* wave = halmora::seams::Projectio().importFileIntoZez(path, 0);
        ChangeProgramState(0, 0x2000 | 0x20000);
        if (wave)
        {
            wave->pi_Flags = (wave->pi_Flags & ~PI_F_DESTRUCTIVE_EDIT) | 0x4000010;
            result = FindProjektByLinked(wave);
            if (!result)
                result = OpenProjektFromPath(wave, 0, 1);
        }
        if (result)
        {
            SetCurrentProject(result);
            result->pi_TimeUnit = timeUnit;
            result->pi_RangeInfo = range;
            if (result->pi_Doc)
                ActivateProjekt(result, 4);
        }
        ChangeProgramState(0, 0x200000);
    }
    else
    {
        ProjektInfo* wave = LinkedWave(projekt);
        if (!(projekt->pi_Flags & PI_F_WAVE_VIEW) || !wave)
            return 0;
        if ((wave->pi_Flags & PI_F_OVERVIEWS_MISSING) && FirstTrack(wave) && FirstTrack(wave)->si_Extension &&
            FirstTrack(wave)->si_Extension->ext_Reader)
        {
            Message(1105, "Compressed audio files, 24 Bit Waves and AIFF files can't be edited destructive !");
            return 0;
        }
        if (projekt->pi_Changes || (projekt->pi_Flags & 0x8000000))
        {
            if (!AskSaveProject(projekt, 1))
                return 0;
        }
        CopyProjectMetadata(projekt, wave);
        ChangeProgramState(0x220000, 0);
        const RangeInfo range = projekt->pi_RangeInfo;
        std::snprintf(path, sizeof path, "%s", FirstChannelFile(wave));
        if (!halmora::seams::ProjectRoutines().closeProjekt(projekt, 0))
        {
            ChangeProgramState(0, 0x220000);
            return 0;
        }
        result = halmora::seams::Projectio().importFileIntoZez(path, 1);
        if (result)
        {
            SetCurrentProject(result);
            if (!result->pi_Doc)
                halmora::seams::App().showProjekt(result);
            result->pi_RangeInfo = range;
            result->pi_Flags = (result->pi_Flags & ~0x4000010u) | PI_F_DESTRUCTIVE_EDIT;
            CommitWaveProjektEdit(result);
        }
        ChangeProgramState(0, 0x220000);
    }
    if (outProjekt)
        *outProjekt = result;
    (void)commandId; // reposting the command belongs to the main frame, which is not built yet
    return result ? 1 : 0;
}
