#include "edit/WaveProjectRelink.h"
#include "osal/PathUtils.h"

#include "edit/ObjectEditing.h"
#include "edit/ObjectOps.h"
#include "edit/WaveProjectFiles.h"
#include "model/projects/DiskSpace.h"
#include "model/projects/WaveTracks.h"
#include "model/store/SampleMoves.h"
#include "model/base/Prompts.h"
#include "model/projects/ProjektClose.h"
#include "model/program/Notifications.h"
#include "model/projects/ProjectMessages.h"
#include "model/projects/ProjektCreate.h"
#include "model/projects/UndoProjekt.h"
#include "model/records/NewProjekt.h"
#include "model/records/PlayListEntry.h"
#include "model/records/ProjectStore.h"
#include "model/records/SiExtension.h"
#include "model/support/FourButtonRequest.h"
#include "model/store/SampleRecords.h"
#include "model/waveviews/WaveView.h"
#include "model/projects/WaveProjektCommit.h"
#include "projectio/ZezSourceFiles.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <strings.h>
#include <system_error>
#include <vector>

namespace halmora::edit
{
namespace
{
constexpr UINT kRelinkBoxOk = 0;
constexpr int32_t kRelinkUndoLabel = 597; // "Exchange Wave File"

std::vector<ProjektInfo*> RelinkOpenProjects()
{
    std::vector<ProjektInfo*> all;
    if (!g_ProjectStore)
        return all;
    for (const CountedList* list : {&g_ProjectStore->sb_PLProjekts, &g_ProjectStore->sb_Projekts})
        for (ListNode* n = GetHead(&list->cl_List); n; n = GetSucc(n))
            all.push_back(static_cast<ProjektInfo*>(n));
    return all;
}

std::string RelinkWithHdp(const char* path)
{
    std::string p = path ? path : "";
    const size_t slash = p.find_last_of('/');
    const size_t dot = p.find_last_of('.');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
        p.erase(dot);
    return p + ".HDP";
}

constexpr NotifyType kRelinkNotifyExchanged = NotifyType::Objects;
constexpr DWORD kExchangeOptionMove = 1u << 9;
constexpr DWORD kExchangeOptionAllObjects = 1u << 10;

bool ExchangePlays(const PlayListEntry* object, const ProjektInfo* old, int32_t sourceId)
{
    if (old)
        return object->ple_SourceProjekt == old;
    return !object->ple_SourceProjekt && sourceId != 0 && object->ple_SourceId == sourceId;
}

// The objects of zez (of every open project when null) that play the old source.
std::vector<PlayListEntry*> ExchangeObjects(ProjektInfo* zez, const ProjektInfo* old, int32_t sourceId)
{
    std::vector<PlayListEntry*> found;
    for (ProjektInfo* p : zez ? std::vector<ProjektInfo*>{zez} : RelinkOpenProjects())
        for (SampleInfo* track : model::WaveTracks(p))
            for (ListNode* n = GetHead(&track->si_Objects); n; n = GetSucc(n))
                if (ExchangePlays(static_cast<PlayListEntry*>(n), old, sourceId))
                    found.push_back(static_cast<PlayListEntry*>(n));
    return found;
}

bool ExchangeBehindEnd(const std::vector<PlayListEntry*>& objects, const ProjektInfo* wave)
{
    return std::any_of(objects.begin(), objects.end(),
                       [&](const PlayListEntry* o) { return o->ple_SourceEnd > wave->pi_Length; });
}

bool ExchangeAcceptShorter()
{
    return ShowMessageDialogText("Warning:  The new wave project is shorter than the old one !\n\nAt least one object "
                                 "refers to data behind the new wave project !\nDo you really want to continue ?",
                                 "C&ontinue", "&Cancel", nullptr, 0, nullptr) == 1;
}

void ExchangePoint(PlayListEntry* object, ProjektInfo* wave)
{
    auto* first = static_cast<SampleInfo*>(GetHead(&wave->pi_Tracks));
    if (object->ple_SI)
        UnLockSample(object->ple_SI);
    object->ple_SourceProjekt = wave;
    object->ple_SI = first;
    if (first)
        IncrementUseCount(first);
}

void ExchangeCommit(ProjektInfo* zez, ProjektInfo* wave, bool record)
{
    if (zez)
        ++zez->pi_Changes;
    if (!record)
        return;
    if (zez)
        CreateUndoProjekt(zez, kRelinkUndoLabel, 0, 0, nullptr);
    RefreshDiskCacheForProjekt(wave);
}

std::string ExchangeOldPath(ProjektInfo* old)
{
    if (!old)
        return {};
    auto* first = static_cast<SampleInfo*>(GetHead(&old->pi_Tracks));
    if (first && first->si_Extension && first->si_Extension->ext_FileName[0])
        return first->si_Extension->ext_FileName;
    return std::string(old->pi_Folder) + old->pi_Name;
}

// The new file exists and is open as `wave`: the objects the mode chooses play it.
int32_t ExchangeToProject(ProjektInfo* old, int32_t sourceId, ProjektInfo* wave, ProjektInfo* zez,
                          PlayListEntry* object, int32_t mode)
{
    int32_t scope = 3;
    bool asked = false;
    if (object)
    {
        if (mode < 0)
        {
            scope = 1;
            if (zez && ExchangeObjects(zez, old, sourceId).size() >= 2)
            {
                char text[MAX_PATH + 80];
                std::snprintf(text, sizeof text,
                              "Change reference to project\n%s\nfor all objects pointing to to this file ?",
                              wave->pi_Name);
                switch (ShowFourButtonRequest(text, 416, 433, 417, 21368, 0))
                {
                case 1: scope = 1; break;
                case 2: scope = 5; break;
                case 5: scope = 3; break;
                default: return 0;
                }
                asked = true;
            }
        }
        else
            scope = mode == 1 || mode == 5 || mode == 2 ? mode : 3;
        if (scope == 2)
            return 0;
    }
    const bool askUser = mode < 0;
    if (object && scope == 1)
    {
        if (askUser && ExchangeBehindEnd({object}, wave))
        {
            if (!ExchangeAcceptShorter())
                return 0;
        }
        else if (askUser && !asked)
        {
            char text[MAX_PATH + 80];
            std::snprintf(text, sizeof text, "Do you want to change the object reference to the wave project\n%s?",
                          wave->pi_Name);
            if (ShowMessageDialogText(text, "Change", "&Cancel", nullptr, 0, nullptr) != 1)
                return 0;
        }
        ExchangePoint(object, wave);
        ExchangeCommit(zez, wave, askUser);
        return 1;
    }
    if (object && scope == 5)
    {
        std::vector<PlayListEntry*> selected;
        for (PlayListEntry* o : ExchangeObjects(zez, old, sourceId))
            if (o->ple_Flags & PLE_F_SELECTED)
                selected.push_back(o);
        // Asked before anything changes, so that a cancel leaves every object as it was.
        if (ExchangeBehindEnd(selected, wave) && !ExchangeAcceptShorter())
            return 0;
        for (PlayListEntry* o : selected)
            ExchangePoint(o, wave);
        ExchangeCommit(zez, wave, true);
        return 1;
    }
    const bool warned = ExchangeBehindEnd(ExchangeObjects(nullptr, old, sourceId), wave);
    if (warned && !ExchangeAcceptShorter())
        return 0;
    if (old)
    {
        if (ChangeObjectsToNewWaveProject(old, wave, 0, askUser && !warned ? 1 : 0, 1, zez) == 0)
            return 0;
        CloseProjekt(old, 1);
    }
    else
        RelinkObjectsBySourceId(sourceId, wave, 0);
    RefreshDiskCacheForProjekt(wave);
    return 1;
}

// The new file does not exist: the old audio goes there as the options say.
int32_t ExchangeToNewFile(ProjektInfo* old, const std::string& path, ProjektInfo* zez, PlayListEntry* object,
                          DWORD options)
{
    if (options & kExchangeOptionMove)
    {
        ProjektInfo* slot = old;
        MoveWaveProjectFiles(&slot, path.c_str());
        return slot ? 1 : 0;
    }
    // A cancelled copy removes its own files (SaveWaveProjectAs): nothing else is deleted here.
    const bool all = !object || (options & kExchangeOptionAllObjects);
    ProjektInfo* copy = SaveWaveProjectAs(old, path.c_str(), 1, 0, all ? 1 : 0, all ? zez : nullptr);
    if (!copy)
        return 0;
    if (!all)
    {
        ExchangePoint(object, copy);
        ExchangeCommit(zez, copy, true);
    }
    if (copy != old)
        CloseProjekt(old, 1);
    return 1;
}
} // namespace

int32_t ChangeObjectsToNewWaveProject(ProjektInfo* from, ProjektInfo* to, int64_t offset, int32_t ask,
                                      int32_t recordUndo, ProjektInfo* onlyProject)
{
    if (!from || from->pi_Kind != PI_KIND_WAVE || !to)
        return 0;
    if (ask)
    {
        char text[512];
        std::snprintf(text, sizeof text, "Project '%s' is used by virtual projects!\nChange objects to new project?",
                      from->pi_Name);
        if (ShowMessageDialogText(text, "Change", "Don't change", nullptr, 0, nullptr) != 1)
            return 0;
    }
    const std::vector<SampleInfo*> oldTracks = model::WaveTracks(from);
    const std::vector<SampleInfo*> newTracks = model::WaveTracks(to);
    int32_t walked = 0;
    for (ProjektInfo* projekt : RelinkOpenProjects())
    {
        ++walked;
        if (onlyProject && projekt != onlyProject)
            continue;
        bool changed = false;
        for (SampleInfo* track : model::WaveTracks(projekt))
            for (ListNode* o = GetHead(&track->si_Objects); o; o = GetSucc(o))
            {
                auto* object = static_cast<PlayListEntry*>(o);
                if (object->ple_SourceProjekt != from)
                    continue;
                const auto at = std::find(oldTracks.begin(), oldTracks.end(), object->ple_SI);
                const size_t index = static_cast<size_t>(at - oldTracks.begin());
                if (at == oldTracks.end() || index >= newTracks.size())
                {
                    MessageBoxText("Trouble while Changing Objects", kRelinkBoxOk);
                    continue;
                }
                object->ple_SourceProjekt = to;
                // The loop lies in the source window's positions: it moves with the window.
                object->ple_SourceStart += offset;
                object->ple_SourceEnd += offset;
                object->ple_LoopStart += offset;
                object->ple_LoopEnd += offset;
                UnLockSample(object->ple_SI);
                object->ple_SI = newTracks[index];
                IncrementUseCount(object->ple_SI);
                changed = true;
            }
        if (changed && projekt->pi_Kind == PI_KIND_ZEZ)
        {
            ++projekt->pi_Changes;
            if (recordUndo)
                CreateUndoProjekt(projekt, kRelinkUndoLabel, 0, 0, nullptr);
        }
    }
    return walked;
}

void RelinkObjectsBySourceId(int32_t sourceId, ProjektInfo* wave, int32_t recordUndo)
{
    SampleInfo* first = wave ? static_cast<SampleInfo*>(GetHead(&wave->pi_Tracks)) : nullptr;
    if (!first || sourceId == 0 || !g_ProjectStore)
        return;
    auto relinkTrack = [&](SampleInfo* track, bool live) {
        bool changed = false;
        for (ListNode* o = GetHead(&track->si_Objects); o; o = GetSucc(o))
        {
            // A snapshot's reference entry is a small record that stands for a shared object.
            PlayListEntry* object = ResolveEntry(static_cast<PlayListEntry*>(o));
            if (!object || object->ple_SourceProjekt || object->ple_SourceId != sourceId)
                continue;
            object->ple_SourceProjekt = wave;
            object->ple_SI = first;
            // Snapshot copies hold no use count of their source.
            if (live)
                IncrementUseCount(first);
            changed = true;
        }
        return changed;
    };
    for (ListNode* n = GetHead(&g_ProjectStore->sb_PLProjekts.cl_List); n; n = GetSucc(n))
    {
        auto* zez = static_cast<ProjektInfo*>(n);
        bool changed = false;
        for (SampleInfo* track : model::WaveTracks(zez))
            changed = relinkTrack(track, true) || changed;
        for (int32_t list = 0; list < 2; ++list)
            for (ListNode* s = GetHead(&zez->pi_Undo[list]); s; s = GetSucc(s))
                for (SampleInfo* track : model::WaveTracks(static_cast<ProjektInfo*>(s)))
                    changed = relinkTrack(track, false) || changed;
        if (changed)
        {
            ++zez->pi_Changes;
            if (recordUndo)
                CreateUndoProjekt(zez, kRelinkUndoLabel, 0, 0, nullptr);
        }
    }
}

ProjektInfo* SaveWaveProjectAs(ProjektInfo* projekt, const char* newPath, int32_t checkSpace, int32_t askRetarget,
                               int32_t retarget, ProjektInfo* onlyProject)
{
    if (!projekt || projekt->pi_Kind != PI_KIND_WAVE || !newPath || !newPath[0])
        return nullptr;
    const std::string target = RelinkWithHdp(newPath);
    if (strcasecmp(target.c_str(), RelinkWithHdp((std::string(projekt->pi_Folder) + projekt->pi_Name).c_str()).c_str()) == 0)
    {
        CommitWaveProjektEdit(projekt);
        return projekt;
    }
    const size_t slash = target.find_last_of('/');
    char folder[MAX_PATH];
    char name[MAX_PATH];
    std::snprintf(folder, sizeof folder, "%s", slash == std::string::npos ? projekt->pi_Folder : target.substr(0, slash + 1).c_str());
    std::snprintf(name, sizeof name, "%s", slash == std::string::npos ? target.c_str() : target.substr(slash + 1).c_str());
    if (checkSpace)
    {
        const int64_t free = FileSystemFreeBytes(folder);
        if (free >= 0 && free < model::GetProjectSizeOnDisk(projekt) + 1000)
        {
            MessageBoxText("Not enough free disk space!", kRelinkBoxOk);
            return nullptr;
        }
    }
    auto* first = static_cast<SampleInfo*>(GetHead(&projekt->pi_Tracks));
    NewProjekt request{};
    request.np_Kind = PI_KIND_WAVE;
    request.np_Length = projekt->pi_Length;
    request.np_Tracks = projekt->pi_Mode;
    request.np_Bits = first ? first->si_Bits : 16;
    // Always new files: the copy never opens the file it is named after.
    request.np_SampleFlags = first ? ((first->si_Flags & 0x3FFF & ~SI_KIND_MASK) | SI_KIND_NEW_FILE | SI_WAVE_FILE) : NPS_HARD_DISK;
    request.np_SampleFlags &= ~DWORD{SI_MEM_RAM};
    request.np_SampleRate = projekt->pi_SampleRate;
    request.np_Tempo = projekt->pi_Tempo;
    request.np_Options = NPO_NEVER_REUSE;
    request.np_Name = name;
    request.np_ProjektDir = folder;
    ProjektInfo* copy = CreateNewProject(&request);
    if (!copy)
    {
        model::ShowCannotOpenNewProjectMessage();
        return nullptr;
    }
    model::SetEditNotCancelled(true);
    const std::vector<SampleInfo*> from = model::WaveTracks(projekt);
    const std::vector<SampleInfo*> to = model::WaveTracks(copy);
    bool done = from.size() == to.size();
    for (size_t i = 0; done && i < from.size(); ++i)
    {
        MarkSampleBlocksModified(to[i], 0, to[i]->si_Length);
        done = model::CopySampleData(from[i], to[i], 0, 0, from[i]->si_Length, 21318, 1) != 0 && model::EditNotCancelled();
    }
    if (!done)
    {
        model::SetEditNotCancelled(true);
        copy->pi_DrawLock |= PI_DL_UNDO_STEP;
        CloseProjekt(copy, 1);
        return nullptr;
    }
    model::CopyMarkersPlain(copy, projekt, 0, projekt->pi_Length);
    copy->pi_RangeInfo = projekt->pi_RangeInfo;
    CommitWaveProjektEdit(copy);
    if (retarget)
        ChangeObjectsToNewWaveProject(projekt, copy, 0, askRetarget, 0, onlyProject);
    return copy;
}

int32_t ExchangeWaveFile(ProjektInfo* old, int32_t sourceId, const char* newPath, ProjektInfo* zez,
                         PlayListEntry* object, int32_t mode, int32_t /*loadFlag: files open as they are*/)
{
    if (!newPath || !newPath[0] || (!old && sourceId == 0))
        return 0;
    std::string path = newPath;
    const std::string oldPath = ExchangeOldPath(old);
    // A name without extension takes the old file's.
    const size_t slash = path.find_last_of('/');
    if (path.find('.', slash == std::string::npos ? 0 : slash + 1) == std::string::npos)
    {
        const size_t oldSlash = oldPath.find_last_of('/');
        const size_t dot = oldPath.find_last_of('.');
        if (dot != std::string::npos && (oldSlash == std::string::npos || dot > oldSlash))
            path += oldPath.substr(dot);
    }
    int32_t result = 0;
    std::error_code ec;
    if (std::filesystem::is_regular_file(path, ec))
    {
        ProjektInfo* wave = OpenWaveFileAsProjekt(path.c_str(), nullptr);
        if (wave && wave != old && wave->pi_Kind == PI_KIND_WAVE)
            result = ExchangeToProject(old, sourceId, wave, zez, object, mode);
    }
    else if (old && mode < 0)
    {
        const int32_t options = AskChangeWaveOptions(oldPath.c_str(), path.c_str(), object != nullptr);
        if (options >= 0)
            result = ExchangeToNewFile(old, path, zez, object, static_cast<DWORD>(options));
    }
    if (zez)
        NotifyProjectChanged(zez, nullptr, kRelinkNotifyExchanged, -1);
    return result;
}
} // namespace halmora::edit
