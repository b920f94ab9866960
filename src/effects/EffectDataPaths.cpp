#include "effects/EffectDataPaths.h"

#include "effects/EffectTypes.h"
#include "effects/IAudioEffect.h"
#include "model/program/CurrentProject.h"
#include "model/records/ProjektInfo.h"
#include "model/store/FileLayer.h"
#include "osal/LogWriter.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <strings.h>
#include <system_error>

namespace
{
namespace fs = std::filesystem;

constexpr int32_t kRoomSimulation = 240;
constexpr int32_t kVocoder = 242;

struct ArchivedKind
{
    int32_t type;
    const char* folder;
};
// Amp-simulation speaker files are not archived.
constexpr ArchivedKind kArchived[] = {{kRoomSimulation, "RoomSim"}, {kVocoder, "Vocoder"}};

struct RelocationLists
{
    std::vector<std::string> oldPaths;
    std::vector<std::string> newPaths;
    int32_t silent = 0;
    int32_t accepted = 0;
};
RelocationLists g_relocations;

bool SamePath(const std::string& a, const char* b)
{
    return strcasecmp(a.c_str(), b) == 0;
}

// Every effect of a type in a chain, sub-chains and containers walked entry by entry.
void EffectsOfType(IAudioEffect* effect, int32_t type, std::vector<IAudioEffect*>& out)
{
    if (effect == nullptr)
        return;
    if (effect->GetEffectType() == type)
    {
        out.push_back(effect);
        return;
    }
    const int32_t count = effect->GetEffectClass() == AE_CLASS_PLAIN ? 0 : effect->GetEffectCount();
    if (count <= 0)
        return;
    effect->BeginEffectWalk();
    for (int32_t i = 0; i < count; ++i)
        EffectsOfType(effect->GetEffectAt(i), type, out);
    effect->EndEffectWalk();
}

// The effect's file when it names one that exists (a folder is no file).
bool ExistingDataFile(IAudioEffect* effect, std::string* path)
{
    char text[MAX_PATH] = "";
    if (effect->GetDataBufferString(text, kEffectPathBuffer, sizeof text) < 0 || text[0] == '\0')
        return false;
    std::error_code error;
    if (!fs::is_regular_file(text, error))
        return false;
    *path = text;
    return true;
}

// "name_NN.ext" in the folder, the first number from 00 that names no file yet.
std::string UniqueCopyName(const fs::path& folder, const fs::path& source)
{
    std::string extension = source.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    const std::string stem = source.stem().string();
    std::error_code error;
    for (int32_t n = 0;; ++n)
    {
        char suffix[16];
        std::snprintf(suffix, sizeof suffix, "_%02d", n);
        fs::path candidate = folder / (stem + suffix + extension);
        if (!fs::exists(candidate, error))
            return candidate.string();
    }
}
} // namespace

void ClearRelocationLists()
{
    g_relocations = RelocationLists{};
}

void RecordRelocation(const char* oldPath, const char* newPath, bool accepted, bool silent)
{
    g_relocations.oldPaths.emplace_back(oldPath != nullptr ? oldPath : "");
    g_relocations.newPaths.emplace_back(newPath != nullptr ? newPath : "");
    g_relocations.accepted += accepted ? 1 : 0;
    g_relocations.silent += silent ? 1 : 0;
}

bool FindRelocation(const char* oldPath, std::string* newPath)
{
    for (size_t i = 0; oldPath != nullptr && i < g_relocations.oldPaths.size(); ++i)
        if (SamePath(g_relocations.oldPaths[i], oldPath))
        {
            *newPath = g_relocations.newPaths[i];
            return true;
        }
    return false;
}

void LogRelocations(ProjektInfo* project)
{
    if (g_relocations.oldPaths.empty() || project == nullptr)
        return;
    const std::string title = fs::path(project->pi_Name).stem().string();
    const std::string reference = std::string(project->pi_Folder) + project->pi_Name;
    std::string text = "Loading information...\r\n";
    bool replaced = false;
    for (size_t i = 0; i < g_relocations.oldPaths.size(); ++i)
    {
        const std::string& to = g_relocations.newPaths[i];
        char line[2 * MAX_PATH + 64];
        std::snprintf(line, sizeof line, "OldPath%02d: %s\r\nNewPath%02d: %s\r\n", static_cast<int>(i + 1),
                      g_relocations.oldPaths[i].c_str(), static_cast<int>(i + 1),
                      to.empty() ? "<no changes>" : to.c_str());
        text += line;
        replaced = replaced || !to.empty();
    }
    WriteLogFile(text.c_str(), 0, title.c_str(), reference.c_str());
    if (replaced && g_relocations.accepted > 0)
        SetProjektModified(project);
}

int32_t CollectEffectDataFiles(IAudioEffect* chain, EffectFileList* list)
{
    if (chain == nullptr || list == nullptr)
        return 1;
    for (const ArchivedKind& kind : kArchived)
    {
        std::vector<IAudioEffect*> effects;
        EffectsOfType(chain, kind.type, effects);
        for (IAudioEffect* effect : effects)
        {
            std::string path;
            if (!ExistingDataFile(effect, &path))
                continue;
            if (std::any_of(list->paths.begin(), list->paths.end(),
                            [&](const std::string& known) { return SamePath(known, path.c_str()); }))
                continue;
            list->paths.push_back(path);
            list->totalBytes += std::max<int64_t>(GetSplitWaveLength(path.c_str()), 0);
        }
    }
    return 1;
}

bool CopyEffectDataFiles(IAudioEffect* chain, EffectCopyTarget* target)
{
    if (target == nullptr || target->folder.empty())
        return false;
    bool ok = true;
    for (const ArchivedKind& kind : kArchived)
    {
        std::vector<IAudioEffect*> effects;
        EffectsOfType(chain, kind.type, effects);
        const fs::path folder = fs::path(target->folder) / kind.folder;
        for (IAudioEffect* effect : effects)
        {
            std::string source;
            if (!ExistingDataFile(effect, &source))
                continue;
            std::string destination;
            for (size_t i = 0; i < target->sources.size() && destination.empty(); ++i)
                if (SamePath(target->sources[i], source.c_str()))
                    destination = target->copies[i];
            // The file is copied before the effect is pointed at it: an effect never names a
            // copy that does not exist.
            if (destination.empty())
            {
                std::error_code error;
                fs::create_directories(folder, error);
                destination = UniqueCopyName(folder, source);
                if (error || !fs::copy_file(source, destination, fs::copy_options::none, error) || error)
                {
                    ok = false;
                    continue;
                }
                target->sources.push_back(source);
                target->copies.push_back(destination);
            }
            if (effect->SetDataBufferString(destination.c_str(), kEffectPathBuffer, false) <= 0)
                ok = false;
        }
    }
    return ok;
}
