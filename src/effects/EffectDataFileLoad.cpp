// The effects' audio files: where the amp simulation, the room simulation and the vocoder look
// for a file whose stored path no longer holds, and the file opened as a project of its own
// (converted to the rate the effect needs).
#include "effects/EffectDataPaths.h"

#include "model/base/ModelHooks.h"
#include "model/projects/ProjektClose.h"
#include "model/projects/ProjektNames.h"
#include "model/records/ProjektInfo.h"
#include "model/store/FileLayer.h"
#include "model/seams/TempoServices.h"
#include "osal/ProgramPaths.h"
#include "osal/ProgramText.h"
#include "projectio/FileTypeCheck.h"
#include "projectio/ImportRouter.h"
#include "projectio/ProjectLookup.h"
#include "projectio/WaveFileLoad.h"
#include "projectio/ZezSourceFiles.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <strings.h>
#include <system_error>
#include <vector>

namespace
{
namespace fs = std::filesystem;

bool EdlIsFile(const std::string& path)
{
    std::error_code error;
    return !path.empty() && fs::is_regular_file(path, error);
}

std::string EdlWithSeparator(std::string folder)
{
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    return folder;
}

// How one effect looks for its file.
struct EdlResolverKind
{
    const char* folder;          // preset sub-folder of "fx-preset"
    const char* bareExtension;   // a stored bare name is looked for in the preset folder with it
    const char* fallback;        // the standard file of the preset folder (status 3), or null
    bool searchSubFolders;       // the preset folder's sub-folders are tried too
    const char* acceptedMissing; // a title taken although its file does not exist, or null
};
constexpr EdlResolverKind kEdlAmpSim{"AmpSim", "wav", "Standard-Speaker.wav", false, nullptr};
// "CHIRP_REV_TMP" is the impulse-response maker's reversed chirp, made again when needed.
constexpr EdlResolverKind kEdlRoomSim{"RoomSim", nullptr, "Standard-Impulseresponse.rap", true, "CHIRP_REV_TMP"};
constexpr EdlResolverKind kEdlVocoder{"Vocoder", nullptr, nullptr, false, nullptr};

bool EdlSameFolder(std::string a, std::string b)
{
    a = EdlWithSeparator(a);
    b = EdlWithSeparator(b);
    return strcasecmp(a.c_str(), b.c_str()) == 0;
}

bool EdlResolve(const EdlResolverKind& kind, const char* stored, std::string* result, const char* previousFolder,
                const char* currentFolder, int32_t* status)
{
    if (status != nullptr)
        *status = 0;
    if (result != nullptr)
        result->clear();
    if (stored == nullptr || *stored == '\0' || result == nullptr)
        return false;
    const std::string presets = EffectPresetFolder(kind.folder);
    fs::path p(stored);
    const std::string name = p.filename().string();
    if (kind.bareExtension != nullptr && !p.has_parent_path())
    {
        p = fs::path(presets + name);
        p.replace_extension(kind.bareExtension);
    }
    // A project that kept its presets in a sub-folder of its own folder and moved with it finds
    // them in its new folder first.
    const std::string sub = std::string("fx-preset/") + kind.folder + "/";
    const std::string folder = EdlWithSeparator(p.parent_path().string());
    std::string base;
    for (size_t at = 0; at + sub.size() <= folder.size(); ++at)
        if (strncasecmp(folder.c_str() + at, sub.c_str(), sub.size()) == 0)
        {
            base = folder.substr(0, at);
            break;
        }
    const bool local = previousFolder != nullptr && *previousFolder != '\0' && !base.empty() &&
                       EdlSameFolder(base, previousFolder);
    std::string candidate;
    if (currentFolder != nullptr && *currentFolder != '\0')
        candidate = EdlWithSeparator(currentFolder) + sub + p.filename().string();

    // A relative stored path names no place of its own (it would depend on the working folder).
    const std::string stays = p.is_absolute() ? p.string() : std::string();
    const bool staysAnyway = !stays.empty() && kind.acceptedMissing != nullptr &&
                             strcasecmp(p.stem().string().c_str(), kind.acceptedMissing) == 0;
    std::vector<std::string> tries;
    if (local)
        tries.push_back(candidate);
    tries.push_back(stays);
    if (!local)
        tries.push_back(candidate);
    tries.push_back(presets + p.filename().string());
    for (const std::string& path : tries)
        if (EdlIsFile(path) || (staysAnyway && !path.empty() && path == stays))
        {
            *result = path;
            return true;
        }
    if (kind.searchSubFolders)
    {
        // In name order, so that the same folder always gives the same answer.
        std::vector<std::string> subFolders;
        std::error_code error;
        for (fs::directory_iterator it(presets, error), end; !error && it != end; it.increment(error))
            if (it->is_directory(error))
                subFolders.push_back(it->path().string());
        std::sort(subFolders.begin(), subFolders.end());
        for (const std::string& subFolder : subFolders)
            if (EdlIsFile(subFolder + "/" + p.filename().string()))
            {
                *result = subFolder + "/" + p.filename().string();
                return true;
            }
    }
    if (kind.fallback != nullptr && EdlIsFile(presets + kind.fallback))
    {
        *result = presets + kind.fallback;
        if (status != nullptr)
            *status = 3;
        return true;
    }
    return false;
}

// The paths of the projects that stand for an effect's file: the file itself and the RAM project a
// load makes of it (its title with ".rap", in its folder).
std::vector<std::string> EdlStandIns(const std::string& path)
{
    std::vector<std::string> paths{path};
    const fs::path p(path);
    if (strcasecmp(p.extension().string().c_str(), ".rap") != 0)
        paths.push_back((p.parent_path() / (p.stem().string() + ".rap")).string());
    return paths;
}

ProjektInfo* EdlFindOpen(const std::string& path)
{
    for (const std::string& standIn : EdlStandIns(path))
        if (ProjektInfo* open = FindProjektByName(standIn.c_str()))
            return open;
    return nullptr;
}

// "name#NNkHz.ext" beside the file.
std::string EdlRateCopyName(const std::string& path, int32_t rate)
{
    const fs::path p(path);
    char tag[32];
    std::snprintf(tag, sizeof tag, "#%02dkHz", rate / 1000);
    return (p.parent_path() / (p.stem().string() + tag + p.extension().string())).string();
}

// The project at rate for the file it came from: the open or stored copy at that rate (as the
// file was named, or the RAM project a conversion saved), else a new conversion.
ProjektInfo* EdlResampled(ProjektInfo* project, const std::string& source, int32_t rate, bool closeOld,
                          uint32_t flags)
{
    if (project == nullptr || rate <= 0 || rate == project->pi_SampleRate)
        return project;
    const std::string copy = EdlRateCopyName(source, rate);
    ProjektInfo* result = EdlFindOpen(copy);
    const bool wasOpen = result != nullptr;
    for (const std::string& stored : EdlStandIns(copy))
        if (result == nullptr && EdlIsFile(stored))
            result = LoadEffectDataFile(stored.c_str(), 0, false, 0, flags);
    if (result == nullptr)
        result = halmora::seams::Tempo().resampledProjektCopy(project, rate);
    if (result != nullptr && result->pi_SampleRate != rate)
    {
        // A copy opened here only to be refused goes without a save: opening writes nothing.
        if (result != project && !wasOpen)
            CloseProjektAndDeleteTemp(result);
        else if (result != project)
            CloseProjekt(result, 0);
        return nullptr;
    }
    if (closeOld && result != nullptr && result != project)
        CloseProjekt(project, 0);
    return result;
}

void EdlMessage(bool show, UINT id, const char* text)
{
    if (show)
        halmora::model::Hooks().messageBox(GetProgramText(id, text));
}
} // namespace

std::string EffectPresetFolder(const char* effectFolder)
{
    char folder[MAX_PATH] = "";
    GetProgramPath(80, folder, sizeof folder);
    return EdlWithSeparator(std::string(folder) + (effectFolder != nullptr ? effectFolder : ""));
}

bool ResolveAmpSimFile(const char* stored, std::string* result, const char* previousFolder, const char* currentFolder,
                       int32_t* status)
{
    return EdlResolve(kEdlAmpSim, stored, result, previousFolder, currentFolder, status);
}

bool ResolveRoomSimFile(const char* stored, std::string* result, const char* previousFolder,
                        const char* currentFolder, int32_t* status)
{
    return EdlResolve(kEdlRoomSim, stored, result, previousFolder, currentFolder, status);
}

bool ResolveVocoderCarrierFile(const char* stored, std::string* result, const char* previousFolder,
                               const char* currentFolder, int32_t* status)
{
    return EdlResolve(kEdlVocoder, stored, result, previousFolder, currentFolder, status);
}

ProjektInfo* LoadEffectDataFile(const char* path, int32_t importMode, bool showErrors, int32_t sampleRate,
                                uint32_t flags)
{
    if (path == nullptr || *path == '\0')
        return nullptr;
    ProjektInfo* project = EdlFindOpen(path);
    if (project == nullptr)
    {
        if (!EdlIsFile(path))
        {
            EdlMessage(showErrors, 151, "Could not run external program !\nFile was not found.");
            return nullptr;
        }
        HMMIO file = MyOpen(path, MMIO_READ, showErrors ? 1 : 0, 0);
        if (file == nullptr)
            return nullptr;
        const int kind = CheckFile(file, path, 0, showErrors ? 1 : 0, 0);
        if (file != nullptr)
            mmioClose(file, 0);
        switch (kind)
        {
        case FT_PCM24_STEREO:
        case FT_PCM24_MONO:
        case FT_WAVE:
        case FT_READER:
            if (flags & kEffectFileAsProject)
            {
                // 27: opened, typed, in memory; 59 also without the RAM-size question. Without
                // the import mode the project is not opened in a window.
                const int32_t load = ((flags & kEffectFileNoQuestion) ? 59 : 27) - (importMode != 0 ? 0 : 1);
                project = LoadFileAsProjekt(nullptr, path, 0, 0, load);
            }
            else
                project = ImportFileIntoZez(path, 0, IMPORT_MODE_WAVE, showErrors ? 1 : 0, nullptr, nullptr, nullptr,
                                            0, 0, 0, 0.0);
            break;
        case FT_LEGACY_SAMPLE:
        case FT_HIDDEN_WAVE_PROJECT:
            project = ImportFileIntoZez(path, 0, IMPORT_MODE_WAVE, showErrors ? 1 : 0, nullptr, nullptr, nullptr, 0, 0,
                                        0, 0.0);
            break;
        case FT_LEGACY_TAVR:
        case FT_RAM_WAVE_PROJECT:
            project = ImportFileIntoZez(path, 0, IMPORT_MODE_PROJECT_FILE, showErrors ? 1 : 0, nullptr, nullptr,
                                        nullptr, 0, 0, 0, 0.0);
            break;
        default: EdlMessage(showErrors, 21270, "Wrong file format!"); return nullptr;
        }
    }
    if (project != nullptr && sampleRate > 0 && project->pi_SampleRate > 0 && project->pi_SampleRate != sampleRate)
        project = EdlResampled(project, path, sampleRate, false, flags);
    return project;
}

ProjektInfo* GetResampledProject(ProjektInfo* project, int32_t rate, bool closeOld, uint32_t flags)
{
    if (project == nullptr)
        return nullptr;
    return EdlResampled(project, GetProjektFileName(project, 0, 0), rate, closeOld, flags);
}
