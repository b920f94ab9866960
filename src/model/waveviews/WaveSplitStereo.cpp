// "LR-Wave -> 2 Mono": a stereo wave project gives its second channel to a new mono wave
// project; objects that played that channel follow it.
#include "model/waveviews/WaveView.h"
#include "model/projects/UndoProjekt.h"

#include "model/projects/WaveProjektCommit.h"
#include "model/base/ChangeChannel.h"
#include "model/base/Prompts.h"
#include "model/program/Notifications.h"
#include "model/projects/ProjectMessages.h"
#include "model/projects/ProjektClose.h"
#include "model/records/NewProjekt.h"
#include "model/records/PlayListEntry.h"
#include "model/seams/ArrangerServices.h"
#include "model/seams/EditServices.h"
#include "model/seams/ProjectRoutinesServices.h"
#include "model/store/FileLayer.h"
#include "model/store/FileNames.h"
#include "model/waveviews/WaveViewDetail.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>

namespace
{
using namespace halmora::model;
using namespace halmora::model::waveview;

// The project's title cut to 20 characters with the next number no open project has.
void SplitStereoUniqueName(ProjektInfo* wave, char* name)
{
    std::string title = wave->pi_Name;
    std::string extension;
    const size_t dot = title.find_last_of('.');
    if (dot != std::string::npos)
    {
        extension = title.substr(dot);
        title.erase(dot);
    }
    if (title.size() > 20) title.resize(20);
    for (int32_t n = 1; n < 100000; ++n)
    {
        std::snprintf(name, MAX_PATH, "%s%d%s", title.c_str(), static_cast<int>(n), extension.c_str());
        if (!FindOpenWaveProjektByName(name, wave->pi_Folder)) return;
    }
}

// Says which rename would replace a file and lets the user choose another name for the project
// (`name` changes); 0 when the user cancels.
int32_t SplitStereoAskNewName(ProjektInfo* wave, char* name, const char* oldOut, const char* newOut)
{
    char text[3 * MAX_PATH];
    std::snprintf(text, sizeof text,
                  Text(334, "Error while renaming Wave File. Can't rename:\n%s in\n%s\nReason:File exist"),
                  oldOut, newOut);
    if (ShowMessageDialogText(text, Text(604, "New File Name"), Text(21368, "&Cancel"), nullptr, 0,
                              nullptr) != 1)
        return 0;
    char folder[MAX_PATH];
    char chosen[MAX_PATH];
    std::snprintf(folder, sizeof folder, "%s", wave->pi_Folder);
    std::snprintf(chosen, sizeof chosen, "%s", name);
    char result[MAX_PATH] = "";
    if (!FileRequesterDialog(21293, folder, chosen, reinterpret_cast<const char*>(uintptr_t{21265}),
                             kFileRequestSave, nullptr, result, nullptr) ||
        !*chosen)
        return 0;
    SetFileExtensionHdp(chosen, 1);
    std::snprintf(name, MAX_PATH, "%s", chosen);
    return 1;
}

// 1 when the last channel's file can take the name it gets in the new project; on a clash the
// user may choose another project name (the name changes) or cancel (0).
int32_t SplitStereoCheckClash(ProjektInfo* wave, char* name)
{
    SampleInfo* last = LastTrack(wave);
    if (!last || !(last->si_Flags & SI_FILE) || !last->si_Extension) return 1;
    for (int32_t attempt = 0; attempt < 2; ++attempt)
    {
        char projectPath[MAX_PATH];
        JoinPath(wave->pi_Folder, name, projectPath);
        char channelPath[MAX_PATH];
        BuildChannelFileName(projectPath, 0, channelPath, last->si_Flags & SI_WAVE_FILE ? 0x20 : 0, 1);
        char oldOut[MAX_PATH];
        char newOut[MAX_PATH];
        if (CheckRenameTarget(last->si_Extension->ext_FileName, channelPath, FALSE, oldOut, newOut)) return 1;
        if (attempt == 1) return 0;
        if (!SplitStereoAskNewName(wave, name, oldOut, newOut)) return 0;
    }
    return 0;
}

// 1 when the channels that stay can take the names of a project with one channel less
// without replacing a file (the rename of those files replaces without asking). On a clash
// the user may choose another name for the remaining project (`name` changes) or cancel (0).
int32_t SplitStereoCheckRemaining(ProjektInfo* wave, char* name)
{
    SampleInfo* first = FirstTrack(wave);
    if (!first || !(first->si_Flags & SI_FILE) || !first->si_Extension) return 1;
    for (int32_t attempt = 0; attempt < 2; ++attempt)
    {
        char projectPath[MAX_PATH];
        JoinPath(wave->pi_Folder, name, projectPath);
        char oldOut[MAX_PATH] = "";
        char newOut[MAX_PATH] = "";
        bool clear = true;
        int32_t index = 0;
        for (ListNode* n = wave->pi_Tracks.lh_Head; clear && n && n->ln_Succ && n->ln_Succ->ln_Succ;
             n = n->ln_Succ, ++index)
        {
            auto* track = static_cast<SampleInfo*>(n);
            if (!(track->si_Flags & SI_FILE) || !track->si_Extension) continue;
            char channelPath[MAX_PATH];
            BuildChannelFileName(projectPath, index, channelPath, track->si_Flags & SI_WAVE_FILE ? 0x20 : 0,
                                 wave->pi_Mode - 1);
            clear =
                CheckRenameTarget(track->si_Extension->ext_FileName, channelPath, FALSE, oldOut, newOut) != 0;
        }
        if (clear && strcasecmp(name, wave->pi_Name) != 0)
        {
            char oldProject[MAX_PATH];
            JoinPath(wave->pi_Folder, wave->pi_Name, oldProject);
            clear = CheckRenameTarget(oldProject, projectPath, FALSE, oldOut, newOut) != 0;
        }
        if (clear) return 1;
        if (attempt == 1) return 0;
        if (!SplitStereoAskNewName(wave, name, oldOut, newOut)) return 0;
    }
    return 0;
}

// The remaining project takes the name the user chose for it; its project file follows.
bool SplitStereoRenameRemaining(ProjektInfo* wave, const char* name)
{
    if (strcasecmp(name, wave->pi_Name) == 0) return true;
    char oldProject[MAX_PATH];
    char newProject[MAX_PATH];
    JoinPath(wave->pi_Folder, wave->pi_Name, oldProject);
    JoinPath(wave->pi_Folder, name, newProject);
    if (MyRenameFile(oldProject, newProject, 1, 0) != -1) return false;
    std::snprintf(wave->pi_Name, sizeof wave->pi_Name, "%s", name);
    return true;
}

ProjektInfo* SplitStereoCreate(ProjektInfo* wave, char* name)
{
    NewProjekt request{};
    request.np_Kind = wave->pi_Kind;
    request.np_Bits = 16;
    request.np_SampleFlags = wave->pi_SampleFlags & 0x3FFF;
    request.np_Name = name;
    char folder[MAX_PATH];
    std::snprintf(folder, sizeof folder, "%s", wave->pi_Folder);
    request.np_ProjektDir = folder;
    request.np_SampleRate = wave->pi_SampleRate;
    request.np_Tempo = wave->pi_Tempo;
    request.np_TicksPerBeat = wave->pi_TicksPerBeat;
    return CreateNewProject(&request);
}

void SplitStereoResetPanes(ProjektInfo* projekt)
{
    for (int32_t pane = 0; pane < PANE_COUNT; ++pane)
    {
        projekt->pi_VisibleStartChannels[pane] = 0;
        projekt->pi_VisibleEndChannels[pane] = projekt->pi_Mode;
    }
}

// Moves the last channel of the wave into the new project and gives the new project the
// wave's length, ranges, markers and view; false when the move failed (the new project is
// closed again).
bool SplitStereoMove(ProjektInfo* wave, ProjektInfo* created)
{
    if (!MoveLastChannelToProjekt(wave, created, 0, 1))
    {
        CloseProjektAndDeleteTemp(created); // half made: no save, its files go
        return false;
    }
    SplitStereoResetPanes(wave);
    SplitStereoResetPanes(created);
    halmora::seams::ProjectRoutines().renameProjectTrackFiles(wave);
    created->pi_Length = wave->pi_Length;
    halmora::seams::Arranger().copyRangesBetweenProjects(wave, created, 0, INT64_MAX);
    halmora::model::CopyMarkersPlain(created, wave, 0, wave->pi_Length);
    created->pi_RangeInfo = wave->pi_RangeInfo;
    created->pi_SampleRate = wave->pi_SampleRate;
    created->pi_ActivePane = wave->pi_ActivePane;
    created->pi_ViewWord = wave->pi_ViewWord;
    const LONG changes = wave->pi_Changes + 1;
    wave->pi_Changes = created->pi_Changes = changes;
    return true;
}
} // namespace

ProjektInfo* SplitStereoWaveProjekt(ProjektInfo* wave, int32_t)
{
    if (!wave || wave->pi_Kind != PI_KIND_WAVE) return nullptr;
    if (wave->pi_Mode != 2 && wave->pi_Mode != 4 && wave->pi_Mode != 8)
    {
        Message(21239, "Wrong track count!");
        return nullptr;
    }
    char name[MAX_PATH];
    SplitStereoUniqueName(wave, name);
    if (!SplitStereoCheckClash(wave, name)) return nullptr;
    char remaining[MAX_PATH];
    std::snprintf(remaining, sizeof remaining, "%s", wave->pi_Name);
    if (!SplitStereoCheckRemaining(wave, remaining)) return nullptr;
    ProjektInfo* created = SplitStereoCreate(wave, name);
    if (!created)
    {
        halmora::model::ShowCannotOpenNewProjectMessage();
        return nullptr;
    }
    if (!SplitStereoRenameRemaining(wave, remaining))
    {
        CloseProjektAndDeleteTemp(created); // half made: no save, its files go
        return nullptr;
    }
    created->pi_Displays = wave->pi_Displays;
    created->pi_DrawMode = wave->pi_DrawMode;
    if (!SplitStereoMove(wave, created)) return nullptr;
    created->pi_ActivePane = 1;
    CommitWaveProjektEdit(created);
    halmora::model::PostChange(
        halmora::model::Change::OfView(wave, halmora::model::kViewWindow, nullptr, 0, 1));
    return created;
}

void RepointObjectsToSplitChannel(ProjektInfo*, ProjektInfo* created)
{
    SampleInfo* channel = FirstTrack(created);
    if (!channel || channel->si_Users <= 0) return;
    ForEachZez(
        [&](ProjektInfo* zez)
        {
            bool touched = false;
            for (ListNode* t = zez->pi_Tracks.lh_Head; t && t->ln_Succ; t = t->ln_Succ)
                for (PlayListEntry* o = FirstObject(static_cast<SampleInfo*>(t)); o; o = NextObject(o))
                    if (o->ple_SI == channel)
                    {
                        o->ple_SourceProjekt = created;
                        touched = true;
                    }
            if (touched)
            {
                ++zez->pi_Changes;
                // Undo steps would bring back objects that name the old project for this channel.
                DeleteUndoSteps(zez, 1, 0);
            }
        });
}

int32_t SplitStereoWaveProjektCommand(ProjektInfo* wave)
{
    if (!wave || wave->pi_Kind != PI_KIND_WAVE) return 0;
    if (IsWaveProjektInUse(wave))
    {
        ShowProjektUsedInZezMessage();
        return 0;
    }
    if (wave->pi_Mode != 2 && wave->pi_Mode != 4 && wave->pi_Mode != 8)
    {
        Message(21239, "Wrong track count!");
        return 0;
    }
    char name[MAX_PATH];
    SplitStereoUniqueName(wave, name);
    // The renames of the split replace existing files without asking: the command asks first,
    // like the split from a virtual project, rather than lose a file of the user's.
    char remaining[MAX_PATH];
    std::snprintf(remaining, sizeof remaining, "%s", wave->pi_Name);
    if (!SplitStereoCheckClash(wave, name) || !SplitStereoCheckRemaining(wave, remaining)) return 0;
    ProjektInfo* created = SplitStereoCreate(wave, name);
    if (!created)
    {
        halmora::model::ShowCannotOpenNewProjectMessage();
        return 0;
    }
    if (!SplitStereoRenameRemaining(wave, remaining))
    {
        CloseProjektAndDeleteTemp(created); // half made: no save, its files go
        return 0;
    }
    if (!SplitStereoMove(wave, created)) return 0;
    wave->pi_Internal = created->pi_Internal = 0;
    CommitWaveProjektEdit(wave);
    CommitWaveProjektEdit(created);
    halmora::model::PostChange(
        halmora::model::Change::OfView(wave, halmora::model::kViewWindow, nullptr, 0, 1));
    return 1;
}

int32_t SplitObjectsStereoProjects(ProjektInfo* zez)
{
    if (!zez || !g_ProjectStore) return 0;
    ListNode* node = g_ProjectStore->sb_Projekts.cl_List.lh_Head;
    while (node && node->ln_Succ)
    {
        ListNode* next = node->ln_Succ;
        auto* wave = static_cast<ProjektInfo*>(node);
        bool selected = false;
        for (ListNode* t = zez->pi_Tracks.lh_Head; t && t->ln_Succ && !selected; t = t->ln_Succ)
            for (PlayListEntry* o = FirstObject(static_cast<SampleInfo*>(t)); o && !selected;
                 o = NextObject(o))
                selected = o->ple_SourceProjekt == wave && (o->ple_Flags & PLE_F_SELECTED);
        if (wave->pi_Mode == 2 && selected)
        {
            ProjektInfo* created = SplitStereoWaveProjekt(wave, 0);
            if (!created) return 0;
            RepointObjectsToSplitChannel(wave, created);
        }
        node = next;
    }
    NotifyProjectChanged(zez, nullptr, NotifyType::Objects, static_cast<NotifySource>(-1));
    for (ListNode* t = zez->pi_Tracks.lh_Head; t && t->ln_Succ; t = t->ln_Succ)
        for (PlayListEntry* o = FirstObject(static_cast<SampleInfo*>(t)); o; o = NextObject(o))
            o->ple_Flags &= ~PLE_F_SELECTED;
    halmora::model::PostChange(
        halmora::model::Change::OfView(zez, halmora::model::kViewWindow, nullptr, 0, 1));
    return 1;
}
