// Binding record units to their take projects: finding or making the take project of every
// side that records, and the unit's write positions in it.
#include "recording/RecordBlockInternal.h"
#include "recording/RecordEngine.h"
#include "recording/RecordInputs.h"
#include "recording/RecordNames.h"

#include "devices/DeviceOptions.h"
#include "model/base/ExecListOps.h"
#include "model/base/Prompts.h"
#include "model/projects/ProjektCreate.h"
#include "model/records/MarkerListEntry.h"
#include "model/records/NewProjekt.h"
#include "model/records/PlayListEntry.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "model/store/WaveHeader.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <strings.h>

namespace
{
constexpr uint32_t kFlagsCreateObjects = 0x400;
constexpr uint32_t kRecordInUse = 0x1000000;
constexpr uint32_t kMarkerRecorded = 0x40;
constexpr uint32_t kProjectLockedToWave = 0x4000000;

int32_t TakesRate(const RecordUnit* unit)
{
    return halmora::OptionBit(1, kRecordFlagsResampleTo441) ? 44100 : unit->ru_SampleRate;
}

bool TakesWide() { return (GetRecordFormatFlags() & (kRecordFormat24 | kRecordFormat32)) != 0; }

SampleInfo* TakesFirstTrack(ProjektInfo* project)
{
    return project ? static_cast<SampleInfo*>(GetHead(&project->pi_Tracks)) : nullptr;
}

void TakesClearMarks(ProjektInfo* project, uint32_t bits)
{
    for (int32_t list = 0; list < 2; ++list)
        for (ListNode* n = GetHead(&project->pi_Markers[list]); n; n = GetSucc(n))
            static_cast<MarkerListEntry*>(n)->mle_Flags &= ~bits;
}

std::string TakesTitle(const char* name)
{
    std::string title = name;
    const size_t dot = title.find_last_of('.');
    return dot == std::string::npos ? title : title.substr(0, dot);
}

// A name whose data file does not exist yet: a new take never writes over a file that is there.
std::string TakesFreeTitle(const char* folder, const char* name)
{
    std::string title = TakesTitle(name);
    char counted[MAX_PATH];
    std::snprintf(counted, sizeof counted, "%s", title.c_str());
    while (std::filesystem::exists(std::string(folder) + counted + ".wav"))
    {
        if (ReplaceNumberInName(counted, sizeof counted, -2, 2, 1) < 0)
            std::snprintf(counted, sizeof counted, "%s_01", title.c_str());
    }
    return counted;
}

// The open project that has this take name in the folder, or null.
ProjektInfo* TakesFindOpen(const char* folder, const char* name)
{
    if (!g_ProjectStore)
        return nullptr;
    const std::string title = TakesTitle(name);
    for (ListNode* n = GetHead(&g_ProjectStore->sb_Projekts.cl_List); n; n = GetSucc(n))
    {
        auto* p = static_cast<ProjektInfo*>(n);
        if (p->pi_Kind == PI_KIND_WAVE && strcasecmp(TakesTitle(p->pi_Name).c_str(), title.c_str()) == 0 &&
            strcasecmp(p->pi_Folder, folder) == 0)
            return p;
    }
    return nullptr;
}

// Whether a found take project can take this unit's recording.
bool TakesFits(const RecordUnit* unit, ProjektInfo* found, ProjektInfo* project, const char* folder)
{
    const SampleInfo* first = TakesFirstTrack(found);
    if (!first)
        return false;
    const bool stereo = (first->si_Flags & SI_STEREO) != 0;
    const bool floats = first->si_ValueSize == 4;
    if (stereo != ((unit->ru_Mode & RU_MODE_STEREO_TAKE) != 0) || found->pi_SampleRate != TakesRate(unit) ||
        floats != TakesWide() || strcasecmp(found->pi_Folder, folder) != 0)
        return false;
    if (project && project->pi_Kind == PI_KIND_ZEZ && CountSampleReferences(project, const_cast<SampleInfo*>(first), 0) > 0)
        return false;
    return !halmora::OptionBit(4, kRecordFlags4EachTakeNewFile) && GetRecordMode() == 0;
}

// A new take project in the record folder: one track (stereo for a stereo take) of 16-bit
// values, or of floats for 24- and 32-bit recording (a 24-bit take keeps 3-byte values in its
// file).
ProjektInfo* TakesCreate(RecordUnit* unit, ProjektInfo* project, const char* folder, const char* name)
{
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    const std::string title = TakesFreeTitle(folder, name);
    char file[MAX_PATH];
    std::snprintf(file, sizeof file, "%s.wav", title.c_str());
    char dir[MAX_PATH];
    std::snprintf(dir, sizeof dir, "%s", folder);
    const int32_t rate = TakesRate(unit);
    NewProjekt request{};
    request.np_Kind = PI_KIND_WAVE;
    request.np_Tracks = 1;
    request.np_Length = 0;
    request.np_Bits = TakesWide() ? 32 : 16;
    request.np_SampleRate = rate;
    request.np_SampleFlags = ((unit->ru_Mode & RU_MODE_DISK) ? NPS_HARD_DISK | NPS_WAVE_FILES : NPS_RAM) |
                             ((unit->ru_Mode & RU_MODE_STEREO_TAKE) ? SI_STEREO : 0);
    request.np_Options = NPO_NEVER_REUSE;
    request.np_Name = file;
    request.np_ProjektDir = dir;
    request.np_Tempo = 120.0;
    request.np_TicksPerBeat = 384;
    ProjektInfo* take = CreateNewProject(&request);
    if (!take)
    {
        MessageBoxText("Can't open a new project!", 0);
        return nullptr;
    }
    take->pi_SampleRate = rate;
    take->pi_RecordFlags = unit->ru_Mode;
    take->pi_RecordInUse |= kRecordInUse;
    if (project)
        take->pi_DrawMode = 0;
    SampleInfo* first = TakesFirstTrack(take);
    if (first && (GetRecordFormatFlags() & kRecordFormat24))
    {
        // A take becomes packed after it was made (the model makes float files): its header
        // says 24 bits from here on.
        first->si_Flags |= SI_PACKED_24;
        first->si_FileValueSize = 3;
        first->si_Bits = 24;
        if (unit->ru_Mode & RU_MODE_DISK)
            SaveWaveHeader(first, take, 0, 0);
    }
    return take;
}
} // namespace

int32_t OpenAudioInProject(RecordUnit* unit, int32_t, ProjektInfo* project, int32_t trackIndex, uint32_t flags)
{
    if (!unit || GetRecordUnitIndex(unit) < 0)
        return 0;
    unit->ru_StartPos = 0;
    char folder[MAX_PATH];
    GetRecordFolder(project, folder);
    ProjektInfo* last = nullptr;
    for (int32_t side = 0; side < 2; ++side)
    {
        if (!unit->ru_SideOn[side])
            continue;
        unit->ru_PreMarker[side].rmt_Position = -1;
        ProjektInfo*& target = unit->ru_PI[side];
        if (target && !IsOpenProject(target, 1))
            target = nullptr;
        int32_t takeKind = 1;
        if (target && (target->pi_RecordInUse & kRecordInUse))
        {
            target = nullptr;
            takeKind = 2;
        }
        char name[MAX_PATH] = "";
        const bool multitrack = project && project->pi_Kind == PI_KIND_ZEZ;
        if (multitrack && unit->ru_TakeFile[side][0])
            std::snprintf(name, sizeof name, "%s", unit->ru_TakeFile[side]);
        else if (multitrack)
            MakeTakeFileName(project, name, trackIndex >= 0 ? trackIndex : FirstRecordTrack(project, nullptr), unit->ru_Mode,
                             (unit->ru_Mode & RU_MODE_STEREO_TAKE) ? 1 : 0, takeKind);
        else
        {
            MakeUniqueRecordName(0);
            std::snprintf(name, sizeof name, "%s", GetRecordFileName());
        }
        ProjektInfo* found = target ? target : TakesFindOpen(folder, name);
        if (found && (found->pi_RecordInUse & kRecordInUse))
        {
            MessageBoxText("Record project used twice!", 0);
            return 0;
        }
        if (!found || !TakesFits(unit, found, project, folder))
            found = TakesCreate(unit, project, folder, name);
        else if (!CheckTakeProjectMode(found, unit->ru_Mode))
            return 0;
        if (!found)
            return 0;
        found->pi_RecordInUse |= kRecordInUse;
        TakesClearMarks(found, kMarkerRecorded);
        target = found;
        last = found;
    }
    return InitRecordUnitTakes(unit, project, last, flags);
}

int32_t InitRecordUnitTakes(RecordUnit* unit, ProjektInfo* project, ProjektInfo* previous, uint32_t)
{
    if (!unit)
        return 0;
    RecordSessionState& session = GetRecordSession();
    unit->ru_Flags.fetch_or(RU_F_BOUND);
    if (unit->ru_Proj && !(unit->ru_Proj->pi_Kind == PI_KIND_ZEZ && (unit->ru_Proj->pi_Flags & kProjectLockedToWave) &&
                           !halmora::OptionBit(4, kRecordFlags4EachTakeNewFile) && GetRecordMode() == 0))
        unit->ru_Proj = nullptr;
    if (halmora::OptionBit(1, kFlagsCreateObjects) && project && project->pi_Kind == PI_KIND_ZEZ)
    {
        unit->ru_Proj = project;
        unit->ru_StartPos = project->pi_RangeInfo.ri_Left;
        unit->ru_Pos = project->pi_RangeInfo.ri_Left;
        TakesClearMarks(project, kMarkerRecorded);
    }
    for (int32_t side = 0; side < 2; ++side)
    {
        unit->ru_SI[side] = unit->ru_PeakSI[side] = nullptr;
        unit->ru_ObjNo[side] = 0;
        unit->ru_PreMarker[side] = RecordMarkerTemplate{};
    }
    for (int32_t side = 0; side < 2; ++side)
    {
        ProjektInfo* take = unit->ru_PI[side];
        if (!unit->ru_SideOn[side] || !take)
            continue;
        SampleInfo* sample = TakesFirstTrack(take);
        if (!sample)
            return 0;
        unit->ru_SI[side] = sample;
        unit->ru_PeakSI[side] = sample->si_Linked;
        const int32_t channels = (sample->si_Flags & SI_STEREO) ? 2 : 1;
        const int64_t bytes = sample->si_ValueSize;
        unit->ru_FilePos[side] = take->pi_Length * bytes * channels;
        const int64_t peak = unit->ru_FilePos[side] / 128;
        const int64_t align = (bytes > 2 ? 4 : 2) * channels;
        unit->ru_PeakPos[side] = static_cast<int32_t>(peak / align * align);
        unit->ru_RecLen[side] = unit->ru_ProjLenAtStart[side] = take->pi_Length;
        unit->ru_Written[side] = unit->ru_SizeAtStart[side] = sample->si_Length;
    }
    if (previous && project && (previous->pi_Flags & 2) && project->pi_Tempo > 0 &&
        std::abs(previous->pi_Tempo - project->pi_Tempo) > 1e-6)
        previous->pi_Tempo = project->pi_Tempo;
    std::snprintf(GetTakeNameBuffer(nullptr), 256, "%s", GetTakeNameBuffer(unit->ru_Proj));
    session.takeChanged.store(true);
    return 1;
}

void ReplaceRecordingObject(ProjektInfo* project, PlayListEntry* newObject, PlayListEntry* oldObject)
{
    if (!newObject || !oldObject)
        return;
    const int32_t n = GetRecordUnitCount(project);
    for (int32_t i = 0; i < n; ++i)
    {
        RecordUnit* u = GetRecordUnit(i);
        for (int32_t side = 0; side < 2; ++side)
            if (u->ru_SideOn[side] && u->ru_ObjNo[side] == oldObject->ple_Number)
            {
                u->ru_ObjNo[side] = newObject->ple_Number;
                newObject->ple_Flags |= 0xC0;                     // recording, being recorded into
                oldObject->ple_Flags &= ~static_cast<DWORD>(0x44); // recording, selection refresh
                GetRecordSession().takeChanged.store(false);
            }
    }
}
