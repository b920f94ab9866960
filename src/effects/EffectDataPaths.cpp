#include "effects/EffectDataPaths.h"

#include "effects/EffectSetup.h"
#include "model/base/ExecListOps.h"
#include "model/base/Prompts.h"
#include "model/effectchains/EffectTypes.h"
#include "model/effectchains/IAudioEffect.h"
#include "model/program/CurrentProject.h"
#include "model/records/PlayListEntry.h"
#include "model/records/ProjektInfo.h"
#include "model/records/RecordNames.h"
#include "model/records/SampleInfo.h"
#include "model/store/FileLayer.h"
#include "osal/LogWriter.h"
#include "osal/ProgramText.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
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

// ---- verification after a load ---------------------------------------------------------------

namespace
{
using PathResolver = bool (*)(const char* stored, std::string* result, const char* previousFolder,
                              const char* currentFolder, int32_t* status);
struct DataFileKind
{
    int32_t type;
    UINT filterId;
    const char* filter;
    UINT descriptionId;
    const char* description;
    PathResolver resolve;
};
const DataFileKind kDataFileKinds[] = {
    {kRoomSimulation, 21448, "RAP & WAV & IMR (*.rap;*.wav;*.imr)|*.rap;*.wav;*.imr|All files (*.*)|*.*||", 430,
     "Impulse response file", ResolveRoomSimFile},
    {241, 21265, "Wave files (*.wav)|*.wav|All Files (*.*)|*.*||", 431, "Speaker file", ResolveAmpSimFile},
    {kVocoder, 21265, "Wave files (*.wav)|*.wav|All Files (*.*)|*.*||", 432, "Carrier file", ResolveVocoderCarrierFile},
};

bool FileExists(const std::string& path)
{
    std::error_code error;
    return !path.empty() && fs::is_regular_file(path, error);
}

// Effects of a type with the member of the holder that contains them (the effect itself when
// it is a member of the chain).
void EffectsOfTypeWithHolder(IAudioEffect* effect, IAudioEffect* holder, int32_t type,
                             std::vector<std::pair<IAudioEffect*, IAudioEffect*>>& out)
{
    if (effect == nullptr)
        return;
    if (effect->GetEffectType() == type)
    {
        out.emplace_back(effect, holder != nullptr ? holder : effect);
        return;
    }
    const int32_t count = effect->GetEffectClass() == AE_CLASS_PLAIN ? 0 : effect->GetEffectCount();
    effect->BeginEffectWalk();
    for (int32_t i = 0; i < count; ++i)
    {
        IAudioEffect* member = effect->GetEffectAt(i);
        // Members of the chain stand for themselves; members of a container for the container.
        EffectsOfTypeWithHolder(member, holder != nullptr ? holder : (effect->GetEffectClass() == 4 ? effect : nullptr),
                                type, out);
    }
    effect->EndEffectWalk();
}

// The file dialog until an existing file is chosen or the user gives up.
bool AskForDataFile(const std::string& oldPath, const DataFileKind& kind, std::string* chosen)
{
    const fs::path old(oldPath);
    for (;;)
    {
        char folder[MAX_PATH] = "";
        char name[MAX_PATH] = "";
        char result[MAX_PATH] = "";
        std::snprintf(folder, sizeof folder, "%s", old.parent_path().string().c_str());
        std::snprintf(name, sizeof name, "%s", old.filename().string().c_str());
        if (FileRequester(249, folder, name, GetProgramText(kind.filterId, kind.filter), 0, nullptr, result,
                          GetProgramText(249, "Search other file for the effect"), nullptr) != 1)
            return false;
        if (FileExists(result))
        {
            *chosen = result;
            return true;
        }
        // Retry and Cancel with the warning icon; the answer 4 is Retry.
        if (MessageBoxText(GetProgramText(1209, "The path is invalid, please try again."), 0x5 | 0x30) != 4)
            return false;
    }
}
} // namespace

bool RelocateEffectDataPath(const EffectRelocationContext& context, IAudioEffect* effect, const std::string& oldPath,
                            const std::string& alternative)
{
    if (effect == nullptr)
        return false;
    const DataFileKind* row = nullptr;
    for (const DataFileKind& k : kDataFileKinds)
        if (k.type == effect->GetEffectType())
            row = &k;
    if (row == nullptr)
        return false;
    const DataFileKind& kind = *row;
    std::string newPath;
    bool decided = false;
    if (FindRelocation(oldPath.c_str(), &newPath))
        decided = true; // asked once per load: the earlier answer holds
    else
    {
        bool accepted = false;
        bool silent = false;
        bool enter = false;
        char description[64];
        std::snprintf(description, sizeof description, " (%s)", GetProgramText(kind.descriptionId, kind.description));
        const char* effectName = effect->GetName() != nullptr ? effect->GetName() : "";
        char text[2048];
        if (!alternative.empty() && !context.ask)
        {
            newPath = alternative;
            silent = true;
        }
        else if (!alternative.empty())
        {
            char tag[96] = "";
            if (context.defaultFile)
                std::snprintf(tag, sizeof tag, " (**** %s ****)", GetProgramText(443, "ATTENTION! DEFAULT FILE"));
            std::snprintf(text, sizeof text,
                          GetProgramText(248, "%s - EFFECT \"%s\"%s\n\nThe following path is invalid:\n\"%s\".\n\nThe "
                                              "alternative path have been found%s:\n\"%s\".\n\nDo you want to proceed "
                                              "with the suggested path resp. another path - or do you want to keep "
                                              "the current path?"),
                          context.ownerLabel.c_str(), effectName, description, oldPath.c_str(), tag,
                          alternative.c_str());
            const int32_t answer = ShowTextDialog(text, GetProgramText(1001, "Apply path"),
                                                  GetProgramText(1208, "No changes in the path"),
                                                  GetProgramText(1000, "Enter path"), 0, 0, nullptr);
            if (answer == 1)
            {
                newPath = alternative;
                accepted = true;
            }
            enter = answer == 5;
        }
        else
        {
            std::snprintf(text, sizeof text,
                          GetProgramText(247, "%s - EFFECT \"%s\"%s\n\nThe following path is invalid:\n\"%s\".\n\nDo "
                                              "you want to enter a  new path for this file?"),
                          context.ownerLabel.c_str(), effectName, description, oldPath.c_str());
            enter = ShowMessageDialogText(text, GetProgramText(1000, "Enter path"),
                                          GetProgramText(1208, "No changes in the path"), nullptr, 0, nullptr) == 1;
        }
        if (enter && AskForDataFile(oldPath, kind, &newPath))
            accepted = true;
        RecordRelocation(oldPath.c_str(), newPath.c_str(), accepted, silent);
        decided = true;
    }
    if (!decided || newPath.empty())
        return false;
    return effect->SetDataBufferString(newPath.c_str(), kEffectPathBuffer, false) >= 0;
}

namespace
{
std::string StoredPath(IAudioEffect* effect)
{
    char text[260] = "";
    if (effect->GetDataBufferString(text, kEffectPathBuffer, sizeof text) < 0)
        return std::string();
    return text;
}
} // namespace

int32_t CheckChainDataPaths(const EffectRelocationContext& context, IAudioEffect* chain)
{
    if (chain == nullptr)
        return 0;
    int32_t switchedOff = 0;
    const int32_t projectRate = context.project != nullptr ? context.project->pi_SampleRate : 0;
    for (const DataFileKind& kind : kDataFileKinds)
    {
        std::vector<std::pair<IAudioEffect*, IAudioEffect*>> found;
        EffectsOfTypeWithHolder(chain, nullptr, kind.type, found);
        for (const auto& [effect, holder] : found)
        {
            if (!effect->IsProcessingEnabled())
                continue;
            std::string path = StoredPath(effect);
            if (path.empty())
                continue;
            // The room simulation needs its impulse response at the project's rate.
            int32_t rate = 0;
            if (kind.type == kRoomSimulation && projectRate > 0)
            {
                const EffectFormat* format = effect->GetFormat();
                if (format == nullptr || format->sampleRate != projectRate)
                    rate = projectRate;
            }
            // The effect's own places for the file: beside the moved project, the stored path,
            // its preset folders, its standard file.
            std::string alternative;
            int32_t status = 0;
            const bool resolved =
                kind.resolve(path.c_str(), &alternative, context.previousFolder.c_str(), context.currentFolder.c_str(),
                             &status);
            bool open = false;
            if (resolved)
            {
                if (!SamePath(alternative, path.c_str()))
                {
                    EffectRelocationContext asked = context;
                    asked.defaultFile = status == 3;
                    if (RelocateEffectDataPath(asked, effect, path, alternative))
                        path = StoredPath(effect);
                }
                open = FileExists(path);
            }
            else
            {
                open = RelocateEffectDataPath(context, effect, path, std::string());
                if (open)
                {
                    path = StoredPath(effect);
                    open = FileExists(path);
                }
                else if (kind.type == kRoomSimulation)
                {
                    // A room without its impulse response would play silence or noise.
                    holder->SetActive(false);
                    ++switchedOff;
                }
            }
            // The effect finds its file among the open projects.
            if (open)
                LoadEffectDataFile(path.c_str(), 0, false, rate, kEffectFileLoadFlags);
        }
    }
    return switchedOff;
}

bool CheckEffectDataPaths(ProjektInfo* project)
{
    if (project == nullptr || !halmora::model::IsPromptMainThread())
        return true;
    EffectRelocationContext context;
    context.project = project;
    context.ask = true;
    context.currentFolder = project->pi_Folder;
    const std::string saved(project->pi_SavedPath, strnlen(project->pi_SavedPath, sizeof project->pi_SavedPath));
    if (const size_t slash = saved.find_last_of('/'); slash != std::string::npos)
        context.previousFolder = saved.substr(0, slash + 1);
    int32_t count = 0;
    if (IAudioEffect** master = GetMasterChains(project, &count))
    {
        context.ownerLabel = "MASTER";
        for (int32_t i = 0; i < count; ++i)
            CheckChainDataPaths(context, master[i]);
    }
    int32_t index = 0;
    for (ListNode* n = GetHead(&project->pi_Tracks); n != nullptr; n = GetSucc(n), ++index)
    {
        auto* track = static_cast<SampleInfo*>(n);
        char label[400];
        std::snprintf(label, sizeof label, "TRACK %d \"%s\"", index + 1, track->si_Name != nullptr ? track->si_Name : "");
        context.ownerLabel = label;
        for (int32_t i = 0; track->si_EffectChains != nullptr && i < track->si_EffectChainCount; ++i)
            CheckChainDataPaths(context, track->si_EffectChains[i]);
        for (ListNode* o = GetHead(&track->si_Objects); o != nullptr; o = GetSucc(o))
        {
            auto* object = static_cast<PlayListEntry*>(o);
            if (object->ple_EffectChain == nullptr)
                continue;
            const char* name = GetPlayListEntryName(object, 0);
            std::snprintf(label, sizeof label, "OBJECT \"%s\"", name != nullptr ? name : "");
            context.ownerLabel = label;
            for (int32_t i = 0; i < object->ple_EffectCount; ++i)
                CheckChainDataPaths(context, object->ple_EffectChain[i]);
        }
    }
    return true;
}
