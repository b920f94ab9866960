#include "edit/WaveProjectFiles.h"

#include "edit/WaveProjectRelink.h"
#include "edit/WaveRangeEdits.h"
#include "model/projects/DiskSpace.h"
#include "model/projects/WaveTracks.h"
#include "model/base/ExecListOps.h"
#include "model/base/Prompts.h"
#include "model/projects/ProjectFileNames.h"
#include "model/projects/ProjektClose.h"
#include "model/projects/ProjectMessages.h"
#include "model/projects/ProjektCreate.h"
#include "model/projects/ProjektLists.h"
#include "model/projects/UndoProjekt.h"
#include "model/records/MarkerListEntry.h"
#include "model/records/NewProjekt.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "model/records/SiExtension.h"
#include "model/store/FileLayer.h"
#include "model/store/FileNames.h"
#include "model/store/SampleMoves.h"
#include "model/store/SampleRecords.h"
#include "projectio/ProjectLookup.h"
#include "model/projects/WaveProjektCommit.h"
#include "projectio/ZezSourceFiles.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace halmora::edit
{
namespace
{
namespace fs = std::filesystem;

constexpr UINT kWaveFilesBoxOk = 0;

bool WaveFilesExists(const std::string& path)
{
    std::error_code ec;
    return !path.empty() && fs::is_regular_file(path, ec);
}

// Moves one file; a copy and a deletion where renaming cannot (another file system). A file
// already at the target is never replaced: it belongs to someone else.
bool WaveFilesMove(const std::string& from, const std::string& to)
{
    std::error_code ec;
    if (!WaveFilesExists(from) || fs::exists(to, ec))
        return false;
    fs::rename(from, to, ec);
    if (!ec)
        return true;
    ec.clear();
    if (!fs::copy_file(from, to, fs::copy_options::none, ec) || ec)
    {
        fs::remove(to, ec);
        return false;
    }
    fs::remove(from, ec);
    return true;
}

std::string WaveFilesOverviewName(const std::string& path, bool firstFamily)
{
    char name[MAX_PATH];
    std::snprintf(name, sizeof name, "%s", path.c_str());
    SetOverviewFileExtensionFamily(name, GetFormatFlagsByExtension(path.c_str()), firstFamily);
    return name;
}

std::string WaveFilesPartName(const std::string& path, int32_t part)
{
    char name[MAX_PATH];
    char extension[16];
    MakeSplitWaveName(path.c_str(), part, name, extension);
    return name;
}

// The one file a wave project plays from, when it has exactly that: a single track whose data
// lies in a file of its own on disk.
std::string WaveFilesSingleFile(ProjektInfo* wave)
{
    const std::vector<SampleInfo*> tracks = model::WaveTracks(wave);
    if (tracks.size() != 1 || !tracks[0]->si_Extension)
        return {};
    const std::string file = tracks[0]->si_Extension->ext_FileName;
    return WaveFilesExists(file) ? file : std::string{};
}

// The number of split parts: the main file and the parts ".W01" on that exist next to it.
int32_t WaveFilesPartCount(const std::string& file)
{
    int32_t count = 1;
    while (count < 100 && WaveFilesExists(WaveFilesPartName(file, count)))
        ++count;
    return count;
}

// Every marker and range entry of the copied range, moved so that the range starts at 0.
void WaveFilesCopyRangeMarkers(ProjektInfo* copy, ProjektInfo* projekt, int64_t left, int64_t right)
{
    if (right <= left)
        return;
    model::CopyMarkersPlain(copy, projekt, left, right - 1);
    for (int32_t list = 0; list < 2; ++list)
        for (ListNode* n = GetHead(&copy->pi_Markers[list]); n; n = GetSucc(n))
        {
            auto* marker = static_cast<MarkerListEntry*>(n);
            marker->mle_Position -= left;
            if (marker->mle_Kind == MLE_KIND_RANGE)
                marker->mle_End = std::min(marker->mle_End - left, right - left);
        }
}
} // namespace

void MoveWaveProjectFiles(ProjektInfo** slot, const char* newPath)
{
    ProjektInfo* wave = slot ? *slot : nullptr;
    if (!wave || wave->pi_Kind != PI_KIND_WAVE || !newPath || !newPath[0])
        return;
    model::SetEditNotCancelled(true);
    const int32_t identity = DetachObjectsFromWaveProject(wave);
    const std::string oldFile = WaveFilesSingleFile(wave);
    const std::string newFile = newPath;
    std::error_code ec;
    if (oldFile == newFile || fs::exists(newFile, ec))
    {
        // Nothing to do, or the name belongs to a file of someone else's, which is never replaced.
        if (oldFile != newFile)
            MessageBoxText("The file already exists!", kWaveFilesBoxOk);
        RelinkObjectsBySourceId(identity, wave, 0);
        return;
    }

    if (IsWaveProjektInUse(wave) || oldFile.empty())
    {
        // Someone else holds the project (or it has no single file to move): the audio goes to the
        // new name as a copy, and the objects follow the copy. A copy that did not come about
        // leaves the old project in place with its objects, rather than objects without audio.
        ProjektInfo* copy = SaveWaveProjectAs(wave, newPath, 1, 0, 0, nullptr);
        if (!copy)
        {
            model::SetEditNotCancelled(true);
            RelinkObjectsBySourceId(identity, wave, 0);
            return;
        }
        RelinkObjectsBySourceId(identity, copy, 0);
        *slot = copy;
        if (copy != wave)
            CloseProjekt(wave, 1);
        return;
    }

    // The file must hold everything before it moves.
    CommitWaveProjektEdit(wave);
    const int32_t parts = WaveFilesPartCount(oldFile);
    const std::string overviews[2] = {WaveFilesOverviewName(oldFile, true), WaveFilesOverviewName(oldFile, false)};
    wave->pi_DrawLock &= ~PI_DL_DELETE_ZEZ;
    CloseProjekt(wave, 1);
    if (IsProjekt(wave))
    {
        // Closing was refused: nothing moves.
        RelinkObjectsBySourceId(identity, wave, 0);
        return;
    }
    *slot = nullptr;

    const bool moved = WaveFilesMove(oldFile, newFile);
    if (moved)
    {
        for (int32_t part = 1; part < parts; ++part)
            WaveFilesMove(WaveFilesPartName(oldFile, part), WaveFilesPartName(newFile, part));
        for (int32_t family = 0; family < 2; ++family)
        {
            const std::string target = WaveFilesOverviewName(newFile, family == 0);
            if (overviews[family] != oldFile && target != newFile)
                WaveFilesMove(overviews[family], target);
        }
    }

    ProjektInfo* reopened = OpenWaveFileAsProjekt(moved ? newFile.c_str() : oldFile.c_str(), nullptr);
    if (!reopened && moved)
        reopened = OpenWaveFileAsProjekt(oldFile.c_str(), nullptr);
    *slot = reopened;
    if (reopened)
        RelinkObjectsBySourceId(identity, reopened, 0);
}

ProjektInfo* SaveRangeAsWaveProject(ProjektInfo* projekt, const char* path, DWORD projectFlags)
{
    const std::vector<SampleInfo*> from = model::WaveTracks(projekt);
    if (!projekt || projekt->pi_Kind != PI_KIND_WAVE || from.empty() || !path || !path[0])
        return nullptr;
    const int64_t left = projekt->pi_RangeInfo.ri_Left;
    const int64_t right = projekt->pi_RangeInfo.ri_Right;
    if (right <= left)
    {
        MessageBoxText("No range marked!", kWaveFilesBoxOk);
        return nullptr;
    }
    const bool disk = (from[0]->si_Flags & SI_MEM_RAM) == 0;
    char folder[MAX_PATH];
    char name[MAX_PATH];
    SplitPath(path, folder, name);
    SetFileExtension(name, disk ? ".HDP" : ".rap", 1);

    NewProjekt request{};
    request.np_Kind = PI_KIND_WAVE;
    request.np_Length = right - left;
    request.np_Tracks = projekt->pi_Mode;
    request.np_Bits = from[0]->si_Bits;
    request.np_SampleRate = projekt->pi_SampleRate;
    request.np_Tempo = projekt->pi_Tempo;
    // The copy's data is always new: it never opens the file it is named after.
    request.np_SampleFlags = (from[0]->si_Flags & 0x3FFF & ~SI_KIND_MASK) | projectFlags;
    request.np_SampleFlags |= disk ? (SI_KIND_NEW_FILE | SI_WAVE_FILE) : NPS_RAM;
    request.np_Options = NPO_NEVER_REUSE;
    request.np_Name = name;
    request.np_ProjektDir = folder;

    for (;;)
    {
        const int32_t space = model::CheckDiskSpaceForLength(projekt, &request, 1, 1);
        if (space == 0)
            return nullptr;
        if (space != 2)
            break;
        char proposed[MAX_PATH];
        MakeNumberedFileName(projekt, proposed, projekt->pi_Folder, ".wav", 1);
        char chosen[MAX_PATH] = {};
        if (!FileRequester(0, folder, proposed, "Wave files (*.wav)|*.wav|All Files (*.*)|*.*||",
                           kFileRequestSave | kFileRequestAskOverwrite, nullptr, chosen,
                           "Choose name for Wave Project...", nullptr))
            return nullptr;
        SplitPath(chosen, folder, name);
        SetFileExtension(name, disk ? ".HDP" : ".rap", 1);
    }

    ProjektInfo* copy = CreateNewProject(&request);
    if (!copy)
    {
        model::ShowCannotOpenNewProjectMessage();
        return nullptr;
    }
    model::SetEditNotCancelled(true);
    const std::vector<SampleInfo*> to = model::WaveTracks(copy);
    bool done = from.size() == to.size();
    for (size_t i = 0; done && i < from.size(); ++i)
    {
        const int64_t channels = from[i]->si_Flags & SI_STEREO ? 2 : 1;
        MarkSampleBlocksModified(to[i], 0, to[i]->si_Length);
        done = model::CopySampleData(from[i], to[i], left * channels, 0, (right - left) * channels, 21318, 1) != 0
               && model::EditNotCancelled();
    }
    if (!done)
    {
        model::SetEditNotCancelled(true);
        CloseProjektAndDeleteTemp(copy);
        return nullptr;
    }
    WaveFilesCopyRangeMarkers(copy, projekt, left, right);
    copy->pi_Flags &= ~PI_F_OVERVIEWS_MISSING;
    copy->pi_RangeInfo.ri_Left = 0;
    copy->pi_RangeInfo.ri_Right = 0;
    if (disk)
        CommitWaveProjektEdit(copy);
    else
    {
        copy->pi_Changes = 1;
        copy->pi_WritePending = 1;
    }
    return copy;
}
} // namespace halmora::edit
