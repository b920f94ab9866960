// Joining two mono wave projects into one stereo wave project, and deleting wave project files
// chosen in a file dialog.
#include "model/waveviews/WaveView.h"

#include "model/base/ChangeChannel.h"
#include "model/base/ExecListOps.h"
#include "model/base/Prompts.h"
#include "model/projects/ProjectLength.h"
#include "model/projects/WaveObjectsDetach.h"
#include "model/store/FileNames.h"
#include "model/store/SampleStoreSeams.h"
#include "model/waveviews/WaveViewDetail.h"

#include "model/seams/ArrangerServices.h"
#include "platform/files/FileApi.h"
#include "model/seams/EditServices.h"
#include "model/store/seams/ProjectioServices.h"
#include "osal/seams/CommandsServices.h"
#include "model/seams/ProjectRoutinesServices.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace
{
using namespace halmora::model;
using namespace halmora::model::waveview;

int32_t WaveJoinRefuse(UINT id, const char* fallback)
{
    MessageBoxText(Text(id, fallback), 0);
    return 0;
}

// The first failing check of a link or merge, with its message; true when both may be joined.
bool WaveJoinChecks(ProjektInfo* right, ProjektInfo* left)
{
    if (right == left)
        return WaveJoinRefuse(21287, "Can't link project with itself");
    if (right->pi_Kind != left->pi_Kind || right->pi_Kind != PI_KIND_WAVE)
        return WaveJoinRefuse(21288, "Can't link virtual projects!");
    if (right->pi_Mode != left->pi_Mode || right->pi_Mode > 1)
        return WaveJoinRefuse(21239, "Wrong track count!");
    if ((right->pi_SampleFlags | left->pi_SampleFlags) & 0x8)
        return WaveJoinRefuse(19143, "Not available in MIDI projects !");
    SampleInfo* r = FirstTrack(right);
    SampleInfo* l = FirstTrack(left);
    if (!r || !l)
        return WaveJoinRefuse(21239, "Wrong track count!");
    if ((r->si_Flags & 0x3) != (l->si_Flags & 0x3))
        return WaveJoinRefuse(21289, "Can't link a RAM-Project with a HD-Project");
    if ((r->si_Flags | l->si_Flags) & SI_STEREO)
        return WaveJoinRefuse(21401, "Can't link stereo-projects!");
    if (r->si_Bits != l->si_Bits)
        return WaveJoinRefuse(21290, "Only projects with the same bit resolution can be linked");
    return true;
}

int32_t WaveJoinMerge(ProjektInfo* right, ProjektInfo* left)
{
    const auto lo = [](const RangeInfo& r) { return std::min(r.ri_Left, r.ri_Right); };
    const auto span = [](const RangeInfo& r) { return std::max(r.ri_Left, r.ri_Right) - std::min(r.ri_Left, r.ri_Right); };
    const bool leftRange = span(left->pi_RangeInfo) > 0;
    const bool rightRange = span(right->pi_RangeInfo) > 0;
    int64_t leftStart = 0;
    int64_t rightStart = 0;
    int64_t length = 0;
    if (leftRange)
    {
        leftStart = lo(left->pi_RangeInfo);
        if (rightRange)
        {
            rightStart = lo(right->pi_RangeInfo);
            length = std::max(span(left->pi_RangeInfo), span(right->pi_RangeInfo));
        }
        else
            length = span(left->pi_RangeInfo);
    }
    else if (rightRange)
    {
        rightStart = lo(right->pi_RangeInfo);
        length = span(right->pi_RangeInfo);
    }
    else
        length = std::max(left->pi_Length, right->pi_Length);
    SampleInfo* l = FirstTrack(left);
    return halmora::seams::Edit().mergeToStereo(left, right, leftStart, rightStart, length, 1,
                                        l && (l->si_Flags & SI_MEM_RAM) ? 1 : 0);
}

int32_t WaveJoinLink(ProjektInfo* right, ProjektInfo* left)
{
    if (IsWaveProjektInUse(left) || IsWaveProjektInUse(right))
    {
        ShowProjektUsedInZezMessage();
        return 0;
    }
    const int64_t leftLength = FirstTrack(left)->si_Length;
    const int64_t rightLength = FirstTrack(right)->si_Length;
    if (leftLength < rightLength && !halmora::model::SetProjectLengthOfProject(left, rightLength, 0))
        return 0;
    if (rightLength < leftLength && !halmora::model::SetProjectLengthOfProject(right, leftLength, 0))
        return 0;

    int32_t index = left->pi_Mode;
    while (SampleInfo* channel = FirstTrack(right))
    {
        RemoveLocked(channel, &right->pi_Mode, 0);
        AddTailLocked(&left->pi_Tracks, channel, &left->pi_Mode, 0);
        channel->si_Projekt = left;
        halmora::seams::ProjectRoutines().renameTrackFileForProject(left, channel, index, 0);
        // The channel's overview file follows it, or it would keep the right project's name.
        if (channel->si_Linked)
            halmora::seams::ProjectRoutines().renameTrackFileForProject(left, channel, index, 1);
        ++index;
    }
    SampleInfo* leftFirst = FirstTrack(left);
    if (leftFirst->si_Flags & SI_WAVE_FILE)
        halmora::seams::ProjectRoutines().renameTrackFileForProject(left, leftFirst, 0, 0);
    left->pi_Length = std::max(left->pi_Length, right->pi_Length);
    for (int32_t pane = 0; pane < PANE_COUNT; ++pane)
    {
        left->pi_VisibleStartChannels[pane] = 0;
        left->pi_VisibleEndChannels[pane] = left->pi_Mode;
    }
    left->pi_Changes += right->pi_Changes + 1;
    right->pi_Mode = 0;
    right->pi_Changes = 0;

    std::string remembered;
    if (!(right->pi_Flags & PI_F_RAM) && *right->pi_Name)
        remembered = std::string(right->pi_Folder) + right->pi_Name;
    halmora::seams::ProjectRoutines().closeProjekt(right, 1);
    halmora::model::PostChange(
        halmora::model::Change::OfView(left, halmora::model::kViewWindow, nullptr, 0, 1));
    // The project file of the right project goes; its audio now belongs to the left project,
    // and the deletion never touches a file an open project still uses.
    if (!remembered.empty())
        halmora::seams::Projectio().deleteSampleFileWithCompanions(remembered.c_str());
    return 1;
}

// ---- deleting wave project files --------------------------------------------------------------

void WaveDeleteFolderOf(const std::string& path, char* folder)
{
    const size_t slash = path.find_last_of('/');
    std::snprintf(folder, MAX_PATH, "%s", slash == std::string::npos ? "" : path.substr(0, slash + 1).c_str());
}

// Deletes one chosen project file; false ends the whole routine.
bool WaveDeleteOne(const std::string& folder, const std::string& name, const std::string& fullPath)
{
    char hdpName[MAX_PATH];
    std::snprintf(hdpName, sizeof hdpName, "%s", name.c_str());
    SetFileExtensionHdp(hdpName, 1);
    if (ProjektInfo* open = FindOpenWaveProjektByName(hdpName, folder.c_str()))
    {
        if (ShowMessageDialogText(Text(21451, "This file is still open !\nWould you continue to delete ?"),
                                  Text(501, "Delete"), Text(21368, "&Cancel"), nullptr, 0, nullptr) != 1)
            return false;
        halmora::model::DetachObjectsFromWaveProject(open);
        halmora::seams::ProjectRoutines().closeProjekt(open, 1);
        if (FindOpenWaveProjektByName(hdpName, folder.c_str()))
        {
            MessageBoxText(Text(21384, "This project is still in use and can't be deleted !"), 0);
            return false;
        }
    }
    char path[MAX_PATH];
    std::snprintf(path, sizeof path, "%s", fullPath.c_str());
    SetFileExtensionHdp(path, 1);
    halmora::seams::Projectio().deleteSampleFileWithCompanions(path);
    return true;
}
} // namespace

int32_t JoinMonoWaveProjekts(ProjektInfo* right, ProjektInfo* left)
{
    if (!right || !left)
        return 0;
    char text[1024];
    std::snprintf(text, sizeof text,
                  Text(21414, "Link Project '%s' on left channel \nwith Project '%s' on right channel ?"),
                  left->pi_Name, right->pi_Name);
    const int32_t answer = ShowTextDialog(text, Text(21415, "Link to L && R Wave"), Text(21368, "&Cancel"),
                                          Text(634, "Merge to Stereo Wave"), 0, 0, nullptr);
    if (answer != 1 && answer != 5)
        return 0;
    if (!WaveJoinChecks(right, left))
        return 0;
    return answer == 5 ? WaveJoinMerge(right, left) : WaveJoinLink(right, left);
}

int32_t DeleteWaveProjectFiles(UINT titleId, char* folder, UINT filterId)
{
    if (!halmora::seams::Commands().checkWriteAccess(folder))
        std::snprintf(folder, MAX_PATH, "%s", halmora::seams::Commands().defaultWritableFolder(folder).c_str());
    std::string selection;
    int32_t filterIndex = 0;
    const char* filter = reinterpret_cast<const char*>(static_cast<uintptr_t>(filterId));
    if (!MultiFileRequester(titleId, folder, filter, 0x204, &selection, &filterIndex))
        return 0;
    // The selection: entries ended by zero characters (one full path, or a folder and names).
    std::vector<std::string> entries;
    for (size_t at = 0; at < selection.size();)
    {
        const size_t end = selection.find('\0', at);
        const std::string entry = selection.substr(at, end == std::string::npos ? std::string::npos : end - at);
        if (entry.empty())
            break;
        entries.push_back(entry);
        if (end == std::string::npos)
            break;
        at = end + 1;
    }
    if (entries.empty())
        return 0;
    char chosenFolder[MAX_PATH];
    WaveDeleteFolderOf(entries[0], chosenFolder);
    if (!halmora::seams::Commands().checkWriteAccess(entries.size() > 1 ? entries[0].c_str() : chosenFolder))
        return 0;
    DWORD attributes = GetFileAttributesA(entries[0].c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES)
    {
        char question[1024];
        std::snprintf(question, sizeof question, Text(684, "Delete file(s) ?\n%s"), entries[0].c_str());
        if (ShowMessageDialogText(question, Text(501, "Delete"), Text(21248, "&Abort"), nullptr, 0, nullptr) != 1)
            return 0;
        if ((attributes & FILE_ATTRIBUTE_DIRECTORY) && entries.size() > 1)
        {
            std::string base = entries[0];
            if (base.back() != '/' && base.back() != ':')
                base += '/';
            for (size_t i = 1; i < entries.size(); ++i)
                if (!WaveDeleteOne(base, entries[i], base + entries[i]))
                    return 0;
            std::snprintf(folder, MAX_PATH, "%s", base.c_str());
        }
        else
        {
            const std::string& path = entries[0];
            const size_t slash = path.find_last_of('/');
            if (!WaveDeleteOne(chosenFolder, slash == std::string::npos ? path : path.substr(slash + 1), path))
                return 0;
            std::snprintf(folder, MAX_PATH, "%s", chosenFolder);
        }
    }
    halmora::model::PostChange(halmora::model::Change::OfView(nullptr, halmora::model::kViewWindow));
    SetRequesterFilterIndex(filterIndex);
    return 1;
}
