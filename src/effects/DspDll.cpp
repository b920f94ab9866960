#include "effects/DspDll.h"

#include "effects/AudioEffect.h"
#include "effects/ElfNeeded.h"
#include "platform/base/WinFormat.h"
#include "platform/kernel/LastError.h"
#include "platform/kernel/Module.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace halmora::effects
{
void DspDllModuleNotBuilt(int32_t effectTypeId); // pending.cpp

namespace
{
constexpr int32_t kEffectIds = 1024;

struct DspDllEntry
{
    HMODULE module = nullptr;
    DspDllMainFn create = nullptr;
    DspDllLiveEffectsFn live = nullptr;
    int32_t loadCount = 0;
    std::atomic<bool> failed{false};
    std::atomic<int32_t> guard{0};
};

struct DspDllTable
{
    DspDllEntry entries[kEffectIds];
    std::mutex filterLock;
    std::map<int32_t, FilterDspDllMsgFn> filters;
    int32_t hostMajor = kDspDllHostMajor;
    int32_t hostMinor = kDspDllHostMinor;
};

std::mutex dspTableLock;
std::shared_ptr<DspDllTable> dspTable;
std::mutex dspFolderLock;
std::vector<std::string> dspFolders;
std::string dspOptionFolder;
std::mutex dspSinkLock;
DspDllReportSink dspSink;
std::mutex dspLinkedLock;
std::map<int32_t, DspDllMainFn> dspLinked;

DspDllMainFn FindLinked(int32_t id)
{
    std::lock_guard<std::mutex> hold(dspLinkedLock);
    const auto it = dspLinked.find(id);
    return it != dspLinked.end() ? it->second : nullptr;
}

std::shared_ptr<DspDllTable> CurrentTable(bool create)
{
    std::lock_guard<std::mutex> hold(dspTableLock);
    if (!dspTable && create)
        dspTable = std::make_shared<DspDllTable>();
    return dspTable;
}

bool IsTrustedFolder(const std::string& folder)
{
    struct stat st{};
    if (folder.empty() || folder[0] != '/' || stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return false;
    return (st.st_mode & S_IWOTH) == 0;
}

std::string ProgramFolder()
{
    char path[4096];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0)
        return std::string();
    path[n] = '\0';
    std::string p(path);
    return p.substr(0, p.rfind('/'));
}

// The one place that loads a module: an absolute path, a trusted folder, a file not writable
// by everyone; the kernel's LoadLibrary takes absolute paths only and counts the loads.
HMODULE LoadModuleFile(const std::string& path)
{
    struct stat st{};
    if (path.empty() || path[0] != '/' || stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) ||
        (st.st_mode & S_IWOTH) != 0 || !IsTrustedFolder(path.substr(0, path.rfind('/'))))
        return nullptr;
    return LoadLibraryA(path.c_str());
}

template <class Fn>
Fn DspDllExport(HMODULE module, const char* name)
{
    return reinterpret_cast<Fn>(GetProcAddress(module, name));
}

bool IsQuietId(int32_t id)
{
    return id == 5 || (id >= 22 && id <= 30) || (id >= 60 && id <= 67) || id == 81 || (id >= 84 && id <= 88) ||
           id == 101 || (id >= 120 && id <= 127) || id == 158 || id == 190 || id == 191 || id == 244;
}

// Takes the per-id guard: polls for a holder to finish, sleeping 1 ms every 10,000 polls.
bool EnterGuard(DspDllEntry& entry)
{
    for (int32_t poll = 0; poll < 999999; ++poll)
    {
        int32_t expected = 0;
        if (entry.guard.compare_exchange_strong(expected, 1))
            return true;
        if (poll % 10000 == 9999)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}
} // namespace

const char* GetDspDllBaseName(int32_t id)
{
    switch (id)
    {
    case 237: case 400: case 401: return "DSP_DLL_01";
    case 234: case 238: return "DSP_DLL_02";
    case 235: return "DSP_DLL_03";
    case 193: return "DSP_DLL_04";
    case 194: case 210: return "DSP_DLL_05";
    case 363: return "DSP_DLL_06";
    case 203: return "DSP_DLL_07";
    case 353: return "DSP_DLL_08";
    case 239: return "DSP_DLL_09";
    case 242: return "DSP_DLL_10";
    case 240: return "DSP_DLL_11";
    case 241: return "DSP_DLL_12";
    case 236: return "DSP_DLL_13";
    case 102: return "DSP_DLL_14";
    case 142: case 143: case 144: case 147: case 149: case 150: case 156: case 158: return "DSP_DLL_15";
    case 151: return "DSP_DLL_16";
    case 152: return "DSP_DLL_17";
    case 101: return "DSP_DLL_18";
    case 41: return "DSP_DLL_20";
    case 22: case 23: case 24: return "DSP_DLL_21";
    case 121: case 122: return "DSP_DLL_22";
    case 61: case 62: return "DSP_DLL_23";
    case 190: case 191: return "DSP_DLL_24";
    case 244: return "DSP_DLL_25";
    case 157: return "DSP_DLL_26";
    case 243: return "DSP_DLL_27";
    case 5: return "DSP_DLL_28";
    case 15: case 17: return "DSP_DLL_29";
    case 192: return "DSP_DLL_30";
    case 420: return "DSP_DLL_31";
    case 430: return "DSP_DLL_32";
    case 246: return "DSP_DLL_33";
    case 247: return "DSP_DLL_34";
    case 370: return "DSP_DLL_35";
    case 195: return "DSP_Volume";
    default: return "";
    }
}

std::string GetDspDllFileName(int32_t id)
{
    return std::string(GetDspDllBaseName(id)) + ".so";
}

bool SetDspFolderOption(const std::string& argument)
{
    static const std::string kOption = "/DSP_FOLDER:";
    if (argument.compare(0, kOption.size(), kOption) != 0)
        return false;
    std::string folder = argument.substr(kOption.size());
    if (folder.size() >= 2 && folder.front() == '"' && folder.back() == '"')
        folder = folder.substr(1, folder.size() - 2);
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    if (!IsTrustedFolder(folder))
        return false;
    std::lock_guard<std::mutex> hold(dspFolderLock);
    dspOptionFolder = folder;
    if (!dspFolders.empty())
        dspFolders.insert(dspFolders.begin(), folder);
    return true;
}

void EnsureDspDllFolders()
{
    std::lock_guard<std::mutex> hold(dspFolderLock);
    if (!dspFolders.empty())
        return;
    if (!dspOptionFolder.empty())
        dspFolders.push_back(dspOptionFolder);
    const std::string own = ProgramFolder();
    if (!own.empty())
        dspFolders.push_back(own + "/DspDll/x64");
}

bool GetDspDllFolder(int32_t index, std::string& folder)
{
    EnsureDspDllFolders();
    std::lock_guard<std::mutex> hold(dspFolderLock);
    if (index < 0 || index >= static_cast<int32_t>(dspFolders.size()))
        return false;
    folder = dspFolders[static_cast<size_t>(index)];
    return true;
}

void ClearDspDllFolders()
{
    std::lock_guard<std::mutex> hold(dspFolderLock);
    dspFolders.clear();
    dspOptionFolder.clear();
}

bool IsDspDllFailed(int32_t id)
{
    auto table = CurrentTable(false);
    return table && id >= 0 && id < kEffectIds && table->entries[id].failed.load();
}

void MarkDspDllFailed(int32_t id)
{
    auto table = CurrentTable(true);
    if (id >= 0 && id < kEffectIds)
        table->entries[id].failed.store(true);
}

void RegisterLinkedDspDll(int32_t id, DspDllMainFn create)
{
    std::lock_guard<std::mutex> hold(dspLinkedLock);
    if (create != nullptr)
        dspLinked[id] = create;
    else
        dspLinked.erase(id);
}

bool IsLinkedDspDll(int32_t id)
{
    return FindLinked(id) != nullptr;
}

IAudioEffect* CreateDspDllEffect(int32_t id, EffectFormat* format, int32_t flags)
{
    if (id < 0 || id >= kEffectIds)
        return nullptr;
    if (const DspDllMainFn linked = FindLinked(id))
    {
        int32_t major = kDspDllHostMajor;
        int32_t minor = kDspDllHostMinor;
        int32_t error = 0;
        return linked(id, format, &major, &minor, flags, &error);
    }
    // Held for the whole load, so a table replaced meanwhile stays alive until we let go.
    std::shared_ptr<DspDllTable> table = CurrentTable(true);
    DspDllEntry& entry = table->entries[id];
    if (entry.failed.load())
        return nullptr;
    const char* base = GetDspDllBaseName(id);
    if (!EnterGuard(entry))
    {
        ReportDspDllError(17, base, id, nullptr, std::string());
        return nullptr;
    }
    int32_t major = table->hostMajor;
    int32_t minor = table->hostMinor;
    int32_t error = 0;
    IAudioEffect* effect = nullptr;
    if (entry.module != nullptr && entry.create != nullptr)
    {
        effect = entry.create(id, format, &major, &minor, flags, &error);
        entry.guard.store(0);
        return effect;
    }
    EnsureDspDllFolders();
    DspDllLoadInfo info;
    bool haveInfo = false;
    int32_t attemptCode = 0;
    std::string missing;
    std::string folder;
    std::string lastPath;
    bool fileFound = false;
    for (int32_t i = 0; effect == nullptr && GetDspDllFolder(i, folder); ++i)
    {
        const std::string path = folder + "/" + GetDspDllFileName(id);
        lastPath = path;
        HMODULE module = LoadModuleFile(path);
        if (module == nullptr)
        {
            struct stat st{};
            if (stat(path.c_str(), &st) == 0)
            {
                fileFound = true;
                missing = FindMissingDependencies(path);
            }
        }
        else if (entry.module == nullptr)
        {
            ++entry.loadCount;
            entry.module = module;
            entry.create = DspDllExport<DspDllMainFn>(module, kDspDllMainName);
            entry.live = DspDllExport<DspDllLiveEffectsFn>(module, kDspDllLiveEffectsName);
            std::lock_guard<std::mutex> hold(table->filterLock);
            table->filters.emplace(id, DspDllExport<FilterDspDllMsgFn>(module, kFilterDspDllMsgName));
        }
        else
        {
            FreeLibrary(module); // one module per id; a copy in a later folder is not used
        }
        if (entry.module != nullptr && entry.create != nullptr)
        {
            major = table->hostMajor;
            minor = table->hostMinor;
            effect = entry.create(id, format, &major, &minor, flags, &error);
            if (effect == nullptr)
            {
                attemptCode = major != table->hostMajor ? DSPDLL_ERR_WRONG_MAJOR : error;
                info = DspDllLoadInfo{major, minor, path, static_cast<int32_t>(GetLastError())};
                haveInfo = true;
            }
        }
    }
    if (effect == nullptr)
    {
        if (!haveInfo)
            info = DspDllLoadInfo{0, 0, lastPath, static_cast<int32_t>(GetLastError())};
        int32_t code = 0;
        if (entry.module != nullptr)
            code = entry.create == nullptr ? 11 : (attemptCode == 0 ? 15 : attemptCode);
        else
            code = fileFound ? 10 : 9;
        if (code == 9)
            DspDllModuleNotBuilt(id);
        ReportDspDllError(code, base, id, &info, missing);
        entry.failed.store(true);
    }
    entry.guard.store(0);
    return effect;
}

bool DispatchDspDllMessage(const void* message)
{
    auto table = CurrentTable(false);
    if (!table)
        return false;
    std::lock_guard<std::mutex> hold(table->filterLock);
    for (const auto& [id, filter] : table->filters)
        if (filter != nullptr && filter(message) != 0)
            return true;
    return false;
}

int32_t FreeAllDspDll()
{
    auto table = CurrentTable(false);
    if (!table)
        return 0;
    int32_t kept = 0;
    for (DspDllEntry& entry : table->entries)
    {
        if (entry.module == nullptr)
            continue;
        if (!EnterGuard(entry))
        {
            ++kept; // a creation of this id is still running
            continue;
        }
        // Held while the entry changes, so a creation of this id waits for the unload.
        struct GuardRelease
        {
            DspDllEntry& e;
            ~GuardRelease() { e.guard.store(0); }
        } release{entry};
        // A module whose effects may still live stays loaded: unloading it would leave their
        // code and tables dangling.
        if (entry.live == nullptr || entry.live() > 0)
        {
            ++kept;
            continue;
        }
        for (int32_t n = 0; n < entry.loadCount; ++n)
            FreeLibrary(entry.module);
        entry.module = nullptr;
        entry.create = nullptr;
        entry.live = nullptr;
        entry.loadCount = 0;
    }
    return kept;
}

void ResetDspDllTable()
{
    std::lock_guard<std::mutex> hold(dspTableLock);
    dspTable = std::make_shared<DspDllTable>();
}

void SetDspDllReportSink(DspDllReportSink sink)
{
    std::lock_guard<std::mutex> hold(dspSinkLock);
    dspSink = std::move(sink);
}

bool ReportDspDllError(int32_t code, const char* baseName, int32_t id, const DspDllLoadInfo* info,
                       const std::string& missing)
{
    const std::string typeName = GetEffectTypeName(id);
    const std::string base = baseName != nullptr ? baseName : "";
    const std::string moduleLabel = base.empty() ? typeName : FormatString("%s (%s)", base.c_str(), typeName.c_str());
    const std::string fileLabel =
        base.empty() ? typeName : FormatString("%s%s (%s)", base.c_str(), ".so", typeName.c_str());
    const std::string suffix = missing.empty() ? std::string() : FormatString(" (%s not found)", missing.c_str());
    std::string message;
    std::string error;
    switch (code)
    {
    case 1:
        message = FormatString("Wrong %s version.", moduleLabel.c_str());
        error = FormatString("Interfaces between host and %s are not compatible -> use a compatible dll version",
                       moduleLabel.c_str());
        break;
    case 2:
        message = FormatString("Wrong %s minor version.", moduleLabel.c_str());
        error = FormatString("The minor interfaces between host and %s is not compatible.", moduleLabel.c_str());
        break;
    case 4:
        message = FormatString("Could not be loaded: %s.", moduleLabel.c_str());
        error = FormatString("DspDll_ErrorCode_WrongHostHandshakeExecute %s", moduleLabel.c_str());
        break;
    case 5:
    case 6:
        message = FormatString("Could not be loaded: %s.", moduleLabel.c_str());
        error = FormatString("DspDll_ErrorCode_EffectCouldNotCreated %s", moduleLabel.c_str());
        break;
    case 7:
        message = error = FormatString("The effect %s is not allowed to load.", moduleLabel.c_str());
        break;
    case 9:
        message = FormatString("Could not be found: %s.", fileLabel.c_str());
        error = FormatString("Could not be found: %s - Effect: \"%s\" [%d].", fileLabel.c_str(), typeName.c_str(), id);
        break;
    case 10:
        message = FormatString("Could not be loaded: %s%s.", fileLabel.c_str(), suffix.c_str());
        error = FormatString("LoadLibraryFailed for: %s - Effect: \"%s\" [%d].%s", fileLabel.c_str(), typeName.c_str(),
                       id, suffix.c_str());
        break;
    case 11:
        message = FormatString("Could not be loaded: %s.", fileLabel.c_str());
        error = FormatString("MainProcMissing in: %s - Effect: \"%s\" [%d].", fileLabel.c_str(), typeName.c_str(), id);
        break;
    case 12:
    case 13:
        message = FormatString("Internal DSP error: Effect \"%s\" will be ignored.", typeName.c_str());
        error = code == 12 ? FormatString("The effect: \"%s\" [%d] is not handled.", typeName.c_str(), id)
                           : FormatString("Neither DSPDLL nor HOST effect was instantiated: \"%s\" [%d]", typeName.c_str(), id);
        break;
    case 15:
        message = FormatString("Could not be loaded: %s.", fileLabel.c_str());
        error = FormatString("Unknown Internal DSP error: \"%s\" [%d]", fileLabel.c_str(), id);
        break;
    case 17:
        message = error = FormatString("Lock not passed during loading EffID: %d.", id);
        break;
    default: return false;
    }
    if (IsQuietId(id))
        return false;
    const std::string dashes = "\n" + std::string(70, '-') + "\n";
    std::string log = FormatString("Host Information:\n\nIMaj:%d\nIMin:%d\n\n", kDspDllHostMajor, kDspDllHostMinor) + dashes;
    if (info != nullptr)
    {
        log += FormatString("Library Information:\n\nFullpath:%s\nIMaj:%d\nIMin:%d\nWin32 Error Code:%d\n\n",
                      info->path.c_str(), info->major, info->minor, info->errorCode) +
               dashes;
    }
    if (!error.empty())
        log += FormatString("Error message:\n\n%s\n", error.c_str()) + dashes;
    std::lock_guard<std::mutex> hold(dspSinkLock);
    if (dspSink)
        dspSink(code, message, log);
    else
        std::fprintf(stderr, "%s\n%s", message.c_str(), log.c_str());
    return true;
}
} // namespace halmora::effects
