// The search for a project's files on load, in the order that finds a moved project's files
// without asking: the moved-project rule, the project folder and its neighbours, the folders the
// user chose earlier in this run, the loop library, the replace pattern, then the question.
#include "projectio/ZezFileLocate.h"

#include "model/base/ModelHooks.h"
#include "model/base/Prompts.h"
#include "model/base/SettingsTable.h"
#include "model/store/SampleStoreSeams.h"
#include "osal/ProgramPaths.h"
#include "osal/ProgramText.h"
#include "platform/profile/PrivateProfile.h"
#include "projectio/ImportRouter.h"
#include "projectio/ProjectLookup.h"
#include "projectio/ZezKeptChunks.h"
#include "projectio/ZezSourceFiles.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <strings.h>
#include <sys/stat.h>
#include <utility>
#include <vector>

namespace
{
struct LocateState
{
    const ProjektInfo* projekt = nullptr; // the project whose load the state belongs to
    bool begun = false;                   // BeginZezFileLocate ran and no load took the state yet
    std::string projectPath;              // the real path when the reader works on a copy
    bool patternRead = false;
    std::string pattern;
    ZezLocateSummary summary;
};
LocateState g_locate;
// Pairs (old folder, new folder), both ending with a separator, learned from searches; kept for
// the whole run so that one search also serves the projects opened later.
std::vector<std::pair<std::string, std::string>> g_replacements;

bool ZlSep(char c) { return c == '/' || c == '\\'; }

// Stored texts may come from a system with the other separator.
std::string ZlLocal(std::string path)
{
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

std::string ZlWithSep(std::string folder)
{
    if (!folder.empty() && !ZlSep(folder.back()))
        folder += '/';
    return folder;
}

std::string ZlFolderOf(const std::string& path)
{
    const size_t at = path.find_last_of("/\\");
    return at == std::string::npos ? std::string() : path.substr(0, at + 1);
}

std::string ZlNameOf(const std::string& path)
{
    const size_t at = path.find_last_of("/\\");
    return at == std::string::npos ? path : path.substr(at + 1);
}

std::string ZlExtensionOf(const std::string& name)
{
    const size_t dot = name.rfind('.');
    const size_t sep = name.find_last_of("/\\");
    return dot == std::string::npos || (sep != std::string::npos && dot < sep) ? std::string() : name.substr(dot);
}

std::string ZlWithExtension(const std::string& name, const std::string& extension)
{
    const std::string old = ZlExtensionOf(name);
    return name.substr(0, name.size() - old.size()) + extension;
}

// Equal without regard to case over count characters, either separator standing for the other.
bool ZlSameText(const std::string& a, const std::string& b, size_t count)
{
    if (a.size() < count || b.size() < count)
        return false;
    for (size_t i = 0; i < count; ++i)
    {
        const char x = a[i], y = b[i];
        if (ZlSep(x) && ZlSep(y))
            continue;
        if (std::tolower(static_cast<unsigned char>(x)) != std::tolower(static_cast<unsigned char>(y)))
            return false;
    }
    return true;
}

bool ZlSame(const std::string& a, const std::string& b) { return a.size() == b.size() && ZlSameText(a, b, a.size()); }

bool ZlIsFile(const std::string& path)
{
    struct stat st;
    return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string ZlProjectPath(const ProjektInfo* projekt)
{
    if (g_locate.projekt == projekt && !g_locate.projectPath.empty())
        return g_locate.projectPath;
    return ZlWithSep(projekt->pi_Folder) + projekt->pi_Name;
}

// The path the project was saved under: set after the load, read from the header during it.
std::string ZlLastSavedPath(const ProjektInfo* projekt)
{
    if (projekt->pi_SavedPath[0])
        return std::string(projekt->pi_SavedPath, strnlen(projekt->pi_SavedPath, sizeof projekt->pi_SavedPath));
    const ZezKeptState* kept = FindZezKeptChunks(projekt);
    if (kept && kept->haveHeader)
        return std::string(kept->header.zh_Path, strnlen(kept->header.zh_Path, sizeof kept->header.zh_Path));
    return {};
}

// The file opened as its kind wants: an open project standing for it, a wave file in place,
// else the import path. A wave file with a hidden wave-project file takes the import path too,
// which opens that project (its markers, ranges and channel files) as opening the file anywhere
// else does. Null with why set when it cannot be opened.
ProjektInfo* ZlOpen(ProjektInfo* loading, const std::string& path, uint16_t kind, uint64_t fileFlags, std::string* why)
{
    if (ProjektInfo* open = FindProjektByName(path.c_str()))
        return open != loading ? open : nullptr;
    if (!ZlIsFile(path))
    {
        if (why->empty())
            *why = "no such file";
        return nullptr;
    }
    std::string reason;
    if (kind != ZEZ_FILE_MIDI && FindHiddenWaveProjektFile(path.c_str(), 0).empty())
        if (ProjektInfo* wave = OpenWaveFileAsProjekt(path.c_str(), &reason))
            return wave;
    int32_t mode = IMPORT_MODE_WAVE;
    uint64_t flags = fileFlags;
    if (kind == ZEZ_FILE_MIDI)
        mode = IMPORT_MODE_MIDI;
    else if (kind == ZEZ_FILE_WAVE && strcasecmp(ZlExtensionOf(path).c_str(), ".rap") == 0)
        mode = IMPORT_MODE_PROJECT_FILE;
    else if (kind == ZEZ_FILE_OFFLINE)
        flags |= ZEZ_LOAD_OFFLINE_KIND;
    else if (kind == ZEZ_FILE_ADM)
        flags |= IMPORT_LOAD_AS_READER;
    ProjektInfo* imported = ImportFileIntoZez(path.c_str(), 0, mode, 0, nullptr, nullptr, nullptr, 0, 0, flags, 0.0);
    if (imported && imported != loading)
        return imported;
    *why = reason.empty() ? "the file could not be opened" : reason;
    return nullptr;
}

// The probe of the moved-project rule for a file stored one per channel: the title loses a
// trailing "_ch" and three characters (or, without it, its last character).
std::string ZlChannelProbeName(const std::string& name)
{
    const std::string extension = ZlExtensionOf(name);
    std::string title = name.substr(0, name.size() - extension.size());
    if (title.size() >= 6 && strncasecmp(title.c_str() + title.size() - 6, "_ch", 3) == 0)
        title.resize(title.size() - 6);
    else if (!title.empty())
        title.pop_back();
    return title + extension;
}

// The last `count` folder names of a folder, with '/' between and at the end; empty when the
// folder has fewer.
std::string ZlLastFolders(const std::string& folder, int count)
{
    std::string f = ZlLocal(folder);
    while (!f.empty() && f.back() == '/')
        f.pop_back();
    size_t at = f.size();
    for (int i = 0; i < count; ++i)
    {
        const size_t slash = at == 0 ? std::string::npos : f.rfind('/', at - 1);
        if (slash == std::string::npos)
            return {};
        at = slash;
    }
    return at + 1 < f.size() ? f.substr(at + 1) + "/" : std::string();
}

bool ZlCanAsk()
{
    return !(GetProgramState() & kStateSilent) &&
           halmora::model::CurrentPromptBackend() != halmora::model::PendingInteractivePromptBackend();
}

// The pattern of the "Debug" profile section, read and confirmed once per project open.
const std::string& ZlReplacePattern()
{
    if (!g_locate.patternRead)
    {
        g_locate.patternRead = true;
        char text[MAX_PATH] = {};
        const char* profile = halmora::model::SettingsProgramProfile();
        const std::string file = profile ? profile : "";
        GetPrivateProfileStringA("Debug", "LoadFileReplacePattern", "", text, sizeof text, file.c_str());
        g_locate.pattern = text;
        if (!g_locate.pattern.empty())
        {
            const std::string question = "Replace missing files with\n" + g_locate.pattern;
            if (!ShowMessageDialogText(question.c_str(), "&OK", "&No", nullptr, 0, nullptr))
                g_locate.pattern.clear();
        }
    }
    return g_locate.pattern;
}

// The pattern with its one "%ld" replaced by the identity; everything else is taken as it is.
std::string ZlApplyPattern(const std::string& pattern, LONG identity)
{
    const size_t at = pattern.find("%ld");
    if (at == std::string::npos)
        return pattern;
    return pattern.substr(0, at) + std::to_string(identity) + pattern.substr(at + 3);
}

const char* ZlDialogTitle(uint16_t kind)
{
    switch (kind)
    {
    case ZEZ_FILE_WAVE: return "Load RAM Project...";
    case ZEZ_FILE_MIDI: return "Load MIDI file";
    default: return "Import an audio file...";
    }
}

const char* ZlDialogFilter(uint16_t kind, bool haveStoredPath)
{
    switch (kind)
    {
    case ZEZ_FILE_WAVE: return "RAM-Wave-Projects (*.rap)|*.rap|All Files (*.*)|*.*||";
    case ZEZ_FILE_MIDI: return "MIDI Files (*.mid)|*.mid|All Files (*.*)|*.*||";
    default:
        return haveStoredPath ? reinterpret_cast<const char*>(static_cast<uintptr_t>(1481))
                              : "HD-Wave-Projects (*.hdp)|*.hdp;*.hmp;*.hap|All Files (*.*)|*.*||";
    }
}

void ZlLog(const std::string& text)
{
    if (halmora::model::Hooks().writeLog)
        halmora::model::Hooks().writeLog(text.c_str(), 0);
}
} // namespace

void BeginZezFileLocate(const char* projectPath)
{
    g_locate = LocateState{};
    g_locate.begun = true;
    g_locate.projectPath = projectPath ? projectPath : "";
}

ZezLocateSummary GetZezLocateSummary() { return g_locate.summary; }

void AddZezFolderReplacement(const char* oldFolder, const char* newFolder)
{
    if (!oldFolder || !newFolder || !*newFolder)
        return;
    const std::string from = ZlWithSep(oldFolder);
    for (auto& pair : g_replacements)
        if (ZlSame(pair.first, from))
        {
            pair.second = ZlWithSep(newFolder);
            return;
        }
    g_replacements.emplace_back(from, ZlWithSep(newFolder));
}

void ClearZezFolderReplacements() { g_replacements.clear(); }

int32_t RelocateMovedProjectPath(const ProjektInfo* projekt, std::string& folder)
{
    if (!projekt || projekt->pi_Kind != PI_KIND_ZEZ || IsClipProjekt(projekt))
        return 0;
    const std::string saved = ZlLastSavedPath(projekt);
    const std::string current = ZlProjectPath(projekt);
    if (saved.empty() || ZlSame(current, saved))
        return 0;
    const std::string oldFolder = ZlFolderOf(saved);
    const std::string here = ZlFolderOf(current);
    if (oldFolder.empty() || here.empty())
        return 0;
    const std::string f = ZlWithSep(folder);
    if (ZlSame(f, oldFolder))
    {
        folder = here;
        return 1;
    }
    if (f.size() > oldFolder.size() && ZlSameText(f, oldFolder, oldFolder.size()))
    {
        folder = here + ZlLocal(f.substr(oldFolder.size()));
        return 1;
    }
    return 0;
}

int32_t LoadZezFileEntry(ProjektInfo* projekt, const ZezFileEntry* entry, const char* zezPath, LONG identity,
                         int32_t* askedCount, uint64_t* options, uint64_t fileFlags, ProjektInfo** sourceOut)
{
    *sourceOut = nullptr;
    if (!projekt || !entry)
        return 0;
    const uint16_t kind = entry->zf_Kind;
    const std::string stored(entry->zf_Path, strnlen(entry->zf_Path, sizeof entry->zf_Path));
    const std::string storedLocal = ZlLocal(stored);
    const std::string storedName = ZlNameOf(stored);
    std::string name(entry->zf_Name, strnlen(entry->zf_Name, sizeof entry->zf_Name));
    std::string entryFolder(entry->zf_Folder, strnlen(entry->zf_Folder, sizeof entry->zf_Folder));
    while (entryFolder.size() > 1 && ZlSep(entryFolder.back()))
        entryFolder.pop_back();
    const halmora::model::SampleStoreSeams& settings = halmora::model::Seams();
    if (!stored.empty() && settings.getSetting &&
        (settings.getSetting("AllHdpFilesInOneDirectory", 0) || settings.getSetting("AllHdpFilesInSubDirectory", 0)))
        entryFolder = ZlFolderOf(stored);
    std::string path = ZlLocal(ZlWithSep(entryFolder)) + name;
    const std::string savedAt = stored.empty() ? path : storedLocal;
    const std::string projectFolder = ZlFolderOf(zezPath && *zezPath ? std::string(zezPath) : ZlProjectPath(projekt));

    // The moved-project rule: the old folder (or one below it) under the project's new folder.
    std::string moved = entryFolder;
    if (RelocateMovedProjectPath(projekt, moved))
    {
        std::string probe = storedName.empty() ? name : storedName;
        if (kind == ZEZ_FILE_ADM)
            probe = ZlChannelProbeName(probe);
        if (ZlIsFile(moved + probe))
        {
            path = moved + name;
            *options |= LOCATE_MOVED_REFERENCES;
        }
    }
    if (kind == ZEZ_FILE_OFFLINE && !stored.empty())
    {
        name = ZlWithExtension(name, ZlExtensionOf(stored));
        path = ZlWithExtension(path, ZlExtensionOf(stored));
    }

    std::string why;
    ProjektInfo* found = nullptr;
    std::string foundAt;
    std::vector<std::string> tried;
    auto attempt = [&](const std::string& candidate) {
        // Only absolute paths: a stored path of another system or a project without a folder
        // must not reach files relative to the working folder.
        if (found || candidate.empty() || candidate[0] != '/' ||
            std::find(tried.begin(), tried.end(), candidate) != tried.end())
            return found != nullptr;
        tried.push_back(candidate);
        found = ZlOpen(projekt, candidate, kind, fileFlags, &why);
        if (found)
            foundAt = candidate;
        return found != nullptr;
    };

    attempt(path);
    if (!found && kind == ZEZ_FILE_OFFLINE && ZlIsFile(path))
    {
        // A media file that exists but no reader takes: no search would find a better one.
        char text[2 * MAX_PATH];
        std::snprintf(text, sizeof text, "%s\n\n%s", path.c_str(), GetProgramText(21270, "Wrong file format!"));
        MessageBoxText(text, 0);
        ++g_locate.summary.missing;
        return 1;
    }
    if (!stored.empty() && !attempt(storedLocal))
        name = ZlWithExtension(name, ZlExtensionOf(stored));
    // Beside the project, then the places a moved or reorganised project keeps its files.
    attempt(projectFolder + name);
    if (!storedName.empty())
    {
        attempt(ZlLocal(ZlWithSep(entryFolder)) + storedName);
        attempt(projectFolder + storedName);
    }
    for (int depth = 1; depth <= 2 && !found; ++depth)
    {
        const std::string last = ZlLastFolders(entryFolder, depth);
        if (!last.empty())
            attempt(projectFolder + last + name);
    }
    if (!found && !projectFolder.empty())
    {
        std::vector<std::string> subFolders;
        std::error_code ec;
        for (std::filesystem::directory_iterator it(projectFolder, ec), end; !ec && it != end; it.increment(ec))
            if (it->is_directory(ec))
                subFolders.push_back(it->path().string() + "/");
        std::sort(subFolders.begin(), subFolders.end());
        for (const std::string& sub : subFolders)
            if (ZlIsFile(sub + name) ? attempt(sub + name) : (!storedName.empty() && attempt(sub + storedName)))
                break;
        std::string parent = projectFolder;
        parent.pop_back();
        parent = ZlFolderOf(parent);
        if (!parent.empty())
            attempt(parent + name);
    }
    if (!found)
    {
        const std::string from = ZlWithSep(entryFolder);
        for (const auto& pair : g_replacements)
            if (ZlSame(pair.first, from) && !pair.second.empty())
            {
                attempt(pair.second + name);
                break;
            }
    }
    if (!found && !stored.empty())
    {
        // The loop library: the part of the stored path behind "Vellacords" under this
        // installation's library folder.
        for (size_t i = 0; i + 12 <= stored.size(); ++i)
            if (ZlSep(stored[i]) && ZlSep(stored[i + 11]) && strncasecmp(stored.c_str() + i + 1, "Vellacords", 10) == 0)
            {
                char library[MAX_PATH] = {};
                GetProgramPath(143, library, MAX_PATH);
                if (library[0])
                    attempt(ZlWithSep(library) + ZlLocal(stored.substr(i + 12)));
                break;
            }
    }
    if (!found && !(*options & LOCATE_SKIP_ALL))
    {
        const std::string& pattern = ZlReplacePattern();
        if (!pattern.empty())
            attempt(ZlApplyPattern(pattern, identity));
    }

    // The question: search elsewhere, skip this file, or skip all further ones.
    bool counted = false;
    while (!found && !(*options & LOCATE_SKIP_ALL))
    {
        if (!ZlCanAsk())
        {
            // Nobody to ask (a silent run or a program without windows): the file is named to
            // the user and the load goes on without it.
            char text[3 * MAX_PATH];
            std::snprintf(text, sizeof text,
                          "A file \"%s\" of the ZEZ can't be opened (%s).\nThe objects that play from it stay "
                          "without their source.",
                          savedAt.c_str(), why.c_str());
            if (halmora::model::Hooks().messageBox)
                halmora::model::Hooks().messageBox(text);
            break;
        }
        if (!counted)
        {
            counted = true;
            ++*askedCount;
        }
        char text[2 * MAX_PATH];
        std::snprintf(text, sizeof text,
                      "A file \"%s\" of the ZEZ can't be opened. Do you want to search in another directory or "
                      "skip this file?",
                      stored.empty() ? name.c_str() : stored.c_str());
        const int32_t answer = ShowTextDialog(text, GetProgramText(301, "Search"), "Skip &all", "&Skip", 0, 0, nullptr);
        if (answer == 2)
        {
            *options |= LOCATE_SKIP_ALL;
            break;
        }
        if (answer != 1)
            break;
        char dialogFolder[MAX_PATH] = {};
        char dialogName[MAX_PATH] = {};
        char chosen[MAX_PATH] = {};
        std::snprintf(dialogFolder, sizeof dialogFolder, "%s", projectFolder.c_str());
        std::snprintf(dialogName, sizeof dialogName, "%s", (storedName.empty() ? name : storedName).c_str());
        if (!FileRequester(0, dialogFolder, dialogName, ZlDialogFilter(kind, !stored.empty()), 0, nullptr, chosen,
                           ZlDialogTitle(kind), nullptr) ||
            !chosen[0])
            continue; // cancelled: the question again
        why.clear();
        tried.clear();
        if (attempt(chosen))
            AddZezFolderReplacement(entryFolder.c_str(), ZlFolderOf(chosen).c_str());
    }

    if (!found)
    {
        ++g_locate.summary.missing;
        ZlLog("File not found, its objects keep its name: " + savedAt);
        return 1;
    }
    if (!ZlSame(foundAt, savedAt))
    {
        ++g_locate.summary.relocated;
        ZlLog("File found at another place: " + savedAt + " -> " + foundAt);
    }
    *sourceOut = found;
    return 1;
}

int LocateZezReferencedFile(ProjektInfo* projekt, const ZezFileEntry* entry, LONG number, uint64_t loadOptions,
                            ProjektInfo** loaded)
{
    if (g_locate.projekt != projekt)
    {
        // A load that no project open announced (or the next one) starts with fresh state.
        if (!g_locate.begun)
            g_locate = LocateState{};
        g_locate.projekt = projekt;
        g_locate.begun = false;
    }
    uint64_t options = loadOptions | g_locate.summary.options;
    // The import flags that belong to this file; the rest of the load options are the reader's.
    const uint64_t fileFlags = loadOptions & (ZEZ_LOAD_PROJECT_FILES | ZEZ_LOAD_OFFLINE_KIND | ZEZ_LOAD_LEFT_OF_STEREO_PAIR);
    const int32_t result =
        LoadZezFileEntry(projekt, entry, nullptr, number, &g_locate.summary.asked, &options, fileFlags, loaded);
    g_locate.summary.options |= options & (LOCATE_SKIP_ALL | LOCATE_MOVED_REFERENCES);
    return result;
}
