// The take objects of a recording into a multitrack project: they appear at the record start
// once the takes hold data, grow with the takes (pushing aside older material under them), share
// the recording's group number; and the take number and take name of a project.
#include "model/base/ChangeChannel.h"
#include "model/tracks/ObjectGroupNumbers.h"
#include "model/base/ProgramState.h"
#include "recording/RecordBlockInternal.h"
#include "recording/RecordEngine.h"
#include "recording/RecordFinish.h"
#include "recording/RecordInputs.h"
#include "recording/RecordMultiUnits.h"
#include "recording/RecordNames.h"

#include "devices/DeviceOptions.h"
#include "model/store/seams/ProjectLength.h"
#include "devices/DeviceServices.h"
#include "model/base/ExecListOps.h"
#include "model/program/CurrentProject.h"
#include "model/program/Notifications.h"
#include "model/records/PlayListEntry.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "model/seams/ArrangerServices.h"
#include "model/tracks/TrackFolderQueries.h"
#include "model/tracks/ObjectOrder.h"
#include "model/tempo/ObjectGeometry.h"

#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <cstring>

namespace
{
constexpr uint32_t kTakesFlagsObjects = 0x400;
constexpr uint32_t kTakesFlagsToggle = 0x4;
constexpr uint32_t kTakesFlags7ThreeDigits = 1u << 22;
constexpr uint32_t kTakesProjectLinkedWave = 0x4000000;
constexpr uint32_t kTakesProjectNoGroups = 0x2000000;
constexpr uint32_t kTakesObjectFromProject = 0x4;
constexpr NotifyType kTakesNotifyTakeName = NotifyType::Takes;
constexpr NotifyType kTakesNotifyPositions = NotifyType::Positions;

int32_t g_lastTakeNumber = 0;
// The group number of the recording and the start it was taken for.
int16_t g_recordGroup = 0;
int64_t g_recordGroupStart = -1;

int64_t TakesCrossfade(const ProjektInfo* project)
{
    if (!project || !project->pi_AutoCrossfade)
        return 0;
    return static_cast<int64_t>(static_cast<double>(project->pi_SampleRate) * project->pi_AutoCrossfadeLength / 1000.0);
}

// Audio and MIDI tracks the recording records.
int32_t TakesRecordingTracks(ProjektInfo* project)
{
    int32_t audio = 0, midi = 0;
    CountRecordTracks(project, 0, &audio, &midi, nullptr, nullptr);
    return audio + midi;
}

bool TakesGrouping(ProjektInfo* project)
{
    return !(project->pi_Flags & kTakesProjectNoGroups) && TakesRecordingTracks(project) > 1;
}

// The recording's group number for objects starting at `start`: kept for the same start. Group
// numbers are unique across the open projects, so the project does not narrow the search.
int16_t TakesGroupFor(int64_t start)
{
    if (g_recordGroup == 0 || g_recordGroupStart != start)
    {
        g_recordGroup = static_cast<SHORT>(halmora::model::FindFreeGroupNumber());
        g_recordGroupStart = start;
    }
    return g_recordGroup;
}

SampleInfo* TakesTrackOf(ProjektInfo* project, const PlayListEntry* object)
{
    for (ListNode* t = GetHead(&project->pi_Tracks); t; t = GetSucc(t))
        for (ListNode* o = GetHead(&static_cast<SampleInfo*>(t)->si_Objects); o; o = GetSucc(o))
            if (o == object)
                return static_cast<SampleInfo*>(t);
    return nullptr;
}
} // namespace

int16_t GetRecordingGroup(ProjektInfo*, int64_t start) { return TakesGroupFor(start); }

void SetTakeNumber(ProjektInfo* project, int32_t n)
{
    char* name = GetTakeNameBuffer(project);
    char* last = GetTakeNameBuffer(nullptr);
    constexpr int32_t kSize = 256;
    int32_t number = 0;
    bool fresh = name[0] == 0;
    if (n < 0)
        number = project ? project->pi_TakeNumber : g_lastTakeNumber;
    else if (n == 0)
    {
        number = 1;
        if (project && project->pi_TakeNumber == 0)
        {
            number = GetHighestTakeNumber(project, 0) + 1;
            project->pi_TakeNumber = number;
            fresh = true;
        }
        g_lastTakeNumber = number;
    }
    else
    {
        number = project ? GetHighestTakeNumber(project, 0) + 1 : 1;
        if (project)
            project->pi_TakeNumber = number;
        g_lastTakeNumber = number;
    }
    char text[kSize];
    if (fresh)
    {
        std::snprintf(text, sizeof text, "%s", last[0] ? last : "Take");
        ReplaceNumberInName(text, kSize, -1, 0, 2);
        AppendTakeNumber(text, kSize, number);
    }
    else
    {
        std::snprintf(text, sizeof text, "%s", name);
        const int32_t digits = halmora::OptionBit(7, kTakesFlags7ThreeDigits) ? 3 : 2;
        const int32_t found = ReplaceNumberInName(text, kSize, -1, 0, 1);
        if (found < 0)
            AppendTakeNumber(text, kSize, number);
        else
        {
            if (n != -1)
                number = found;
            if (n > 0)
                ++number;
            if (n != -1)
            {
                if (project)
                    project->pi_TakeNumber = number;
                g_lastTakeNumber = number;
            }
            ReplaceNumberInName(text, kSize, number, digits, 1);
        }
    }
    std::snprintf(last, kSize, "%s", text);
    if (project)
        std::snprintf(name, kSize, "%s", text);
    if (project && n != -1)
        NotifyProjectChanged(project, nullptr, kTakesNotifyTakeName, 0);
    if (project)
        NotifyProjectChanged(project, nullptr, kTakesNotifyPositions, 0);
}

void UpdateTakeObjects(ProjektInfo* project, RecordUnit* unit, int64_t limit, int32_t keepMarks)
{
    if (!project || !unit)
        return;
    const int64_t x = TakesCrossfade(project);
    bool missing = false;
    for (int32_t side = 0; side < 2; ++side)
    {
        ProjektInfo* take = unit->ru_PI[side];
        if (!unit->ru_SideOn[side] || !take)
            continue;
        PlayListEntry* object =
            unit->ru_ObjNo[side] ? FindObjectByNumber(project, unit->ru_ObjNo[side]) : nullptr;
        if (!object)
        {
            missing = true;
            break;
        }
        if (!keepMarks)
            object->ple_PlayState |= kTakeObjectProtected;
        const double factor = object->ple_StretchFactor > 0.0f ? object->ple_StretchFactor : 1.0;
        int64_t newEnd = static_cast<int64_t>(
            static_cast<double>(std::min(unit->ru_ProjLenAtStart[side] + limit, take->pi_Length)) / factor);
        if (const RecordUnit* active = GetActiveRecordUnit(project))
        {
            const int64_t t = active->ru_Pos - object->ple_EndZeit + object->ple_SourceEnd;
            if (t >= 0 && std::abs(t - newEnd) <= 4 * int64_t{project->pi_SampleRate})
                newEnd = std::min(t, take->pi_Length);
        }
        if (newEnd <= object->ple_SourceEnd)
            continue;
        const int64_t delta = newEnd - object->ple_SourceEnd;
        if (SampleInfo* track = TakesTrackOf(project, object))
        {
            int32_t index = 0;
            for (ListNode* t = GetHead(&project->pi_Tracks); t && t != track; t = GetSucc(t))
                ++index;
            ClearRecordRange(project, index, take->pi_Mode, object->ple_EndZeit, object->ple_SourceEnd, newEnd - x / 2, 0);
        }
        SetObjectEnd(object, object->ple_EndZeit + delta, project);
        if (object->ple_StartZeit != GetPlacedTakePosition())
        {
            object->ple_PlayState |= kTakeObjectGrown;
            GetRecordSession().takeChanged.store(false);
        }
        if (object->ple_EndZeit > project->pi_Length)
            halmora::seams::SetProjectLength(project, object->ple_EndZeit + 60 * int64_t{project->pi_SampleRate});
    }
    if (!missing)
        return;
    PlayListEntry* made[2] = {nullptr, nullptr};
    PlaceTakeObjects(unit, &made[0], &made[1]);
    const bool grouping = TakesGrouping(project);
    for (PlayListEntry* o : made)
    {
        if (!o)
            continue;
        o->ple_Flags |= kTakesObjectFromProject;
        o->ple_PlayState |= kTakeObjectProtected | kTakeObjectRecording;
        if (grouping)
            o->ple_GroupNumber = TakesGroupFor(o->ple_StartZeit);
    }
}

void UpdateRecordingObjects(ProjektInfo* project)
{
    if (halmora::OptionBit(1, kTakesFlagsToggle) || !halmora::OptionBit(1, kTakesFlagsObjects) || !project ||
        project->pi_Kind != PI_KIND_ZEZ || (project->pi_Flags & kTakesProjectLinkedWave))
        return;
    int64_t limit = kMaxRecordFrames;
    const int32_t n = GetRecordUnitCount(project);
    for (int32_t i = 0; i < n; ++i)
    {
        const RecordUnit* u = GetRecordUnit(i);
        if (!u->ru_hWaveIn || u->ru_Proj != project)
            continue;
        for (int32_t side = 0; side < 2; ++side)
            if (u->ru_SideOn[side] && u->ru_PI[side])
                limit = std::min(limit, u->ru_RecLen[side] - u->ru_ProjLenAtStart[side]);
    }
    for (int32_t i = 0; i < n; ++i)
    {
        RecordUnit* u = GetRecordUnit(i);
        if (!u->ru_hWaveIn || u->ru_Proj != project)
            continue;
        u->ru_Flags.fetch_and(~RU_F_OVERVIEW_EXTENDED);
        if ((u->ru_SideOn[0] && u->ru_PI[0]) || (u->ru_SideOn[1] && u->ru_PI[1]))
            UpdateTakeObjects(project, u, limit, 0);
    }
    halmora::model::PostChange(
        halmora::model::Change::OfView(project, halmora::model::kViewWindow, nullptr, 0, 0));
}

