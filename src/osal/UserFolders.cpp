// The user-content and user-data folders, the install configuration and its helpers.
#include "osal/PathUtils.h"
#include "osal/ProgramPathsInternal.h"
#include "osal/YqMultiByte.h"
#include "platform/base/WinFormat.h"
#include "platform/files/FileApi.h"
#include "platform/kernel/Module.h"
#include "platform/profile/PrivateProfile.h"
#include "platform/res/ResourceDir.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;

namespace halmora::osal
{
namespace paths
{
ProgramPathEnvironment DefaultEnvironment()
{
    ProgramPathEnvironment env;
    env.programFolder = WithSlash(res::ResourceDir());
    char exe[4096];
    const DWORD n = GetModuleFileNameA(nullptr, exe, sizeof exe);
    env.programFile = n == 0 || n >= sizeof exe ? std::string() : std::string(exe, n);
    env.getenv = [](const std::string& name, std::string& value) {
        const char* v = std::getenv(name.c_str());
        if (!v) return false;
        value = v;
        return true;
    };
    return env;
}

State& GetState()
{
    static State state;
    return state;
}

const ProgramPathEnvironment& Env()
{
    State& s = GetState();
    if (!s.envSet)
    {
        s.env = DefaultEnvironment();
        s.envSet = true;
    }
    return s.env;
}

namespace
{

// Where the folder of an XDG variable comes from: the variable when it holds an absolute
// path (the XDG rule: relative values are ignored), else HOME + fallback. source names it
// ("XDG_DATA_HOME=/x"); empty base when neither is usable.
struct XdgBase
{
    std::string base;
    std::string source;
};

XdgBase XdgBaseOf(const char* variable, const char* homeFallback)
{
    std::string v;
    if (GetEnv(variable, v) && !v.empty() && v[0] == '/') return {v, std::string(variable) + "=" + v};
    if (GetEnv("HOME", v) && !v.empty() && v[0] == '/') return {WithSlash(v) + homeFallback, "HOME=" + v};
    return {};
}

// The per-user folder of an XDG variable; the program folder when there is none (start-up
// refuses to run then, see UserFolderProblem).
std::string XdgFolder(const char* variable, const char* homeFallback)
{
    const XdgBase b = XdgBaseOf(variable, homeFallback);
    return b.base.empty() ? ProgramFolder() : WithSlash(b.base) + "halmora/";
}

// Empty when `folder` (as resolved) is a writable folder, or can be made one; else what is
// wrong, naming the variable it came from. configured: the install configuration named the
// folder, so neither the variable nor HOME matter.
std::string XdgFolderProblem(const char* variable, const char* homeFallback, const std::string& folder,
                             bool configured)
{
    const XdgBase b = XdgBaseOf(variable, homeFallback);
    if (b.base.empty() && !configured)
        return std::string("HOME is not set (nor ") + variable + "): the user folders cannot be found";
    std::error_code ec;
    if (!IsFolder(folder)) fs::create_directories(folder, ec);
    if (IsFolder(folder) && ::access(folder.c_str(), W_OK) == 0) return {};
    // The nearest part of the path that exists says most about what is wrong.
    fs::path existing = fs::path(folder).lexically_normal();
    while (existing.has_relative_path() && !Exists(existing.string())) existing = existing.parent_path();
    std::string why;
    if (!IsFolder(existing.string())) why = existing.string() + " is a file, not a folder";
    else if (ec) why = ec.message();
    else why = "no write access";
    return "the user folder " + folder + " cannot be used (" + (configured ? "install configuration" : b.source) +
           "): " + why;
}
} // namespace

bool GetEnv(const std::string& name, std::string& value)
{
    const auto& env = Env();
    return env.getenv && env.getenv(name, value);
}

bool Exists(const std::string& path)
{
    std::error_code ec;
    return !path.empty() && fs::exists(path, ec);
}

bool IsFolder(const std::string& path)
{
    std::error_code ec;
    return !path.empty() && fs::is_directory(path, ec);
}

std::string WithSlash(std::string path)
{
    if (!path.empty() && path.back() != '/') path += '/';
    return path;
}

std::string Canonical(const std::string& path)
{
    if (path.empty()) return path;
    const bool trailing = path.back() == '/';
    std::string out = fs::path(path).lexically_normal().string();
    if (trailing) out = WithSlash(out);
    else if (out.size() > 1 && out.back() == '/') out.pop_back();
    return out;
}

std::string Normalise(const std::string& path)
{
    if (path.empty() || Exists(path)) return path;
    // The files layer's lookup gives the stored form (exact first, else ignoring case).
    std::string stored(MAX_PATH, '\0');
    DWORD n = GetLongPathNameA(path.c_str(), stored.data(), static_cast<DWORD>(stored.size()));
    if (n >= stored.size())
    {
        stored.resize(n);
        n = GetLongPathNameA(path.c_str(), stored.data(), static_cast<DWORD>(stored.size()));
    }
    if (n == 0 || n >= stored.size()) return path;
    stored.resize(n);
    return path.back() == '/' ? WithSlash(stored) : stored;
}

std::string ExpandEnvironment(const std::string& text)
{
    std::string out;
    size_t i = 0;
    while (i < text.size())
    {
        const size_t open = text.find('%', i);
        if (open == std::string::npos) break;
        const size_t close = text.find('%', open + 1);
        if (close == std::string::npos) break;
        std::string value;
        if (close > open + 1 && GetEnv(text.substr(open + 1, close - open - 1), value))
        {
            out += text.substr(i, open - i) + value;
            i = close + 1;
        }
        else
        {
            out += text.substr(i, close - i);
            i = close;
        }
    }
    return out + text.substr(std::min(i, text.size()));
}

bool InstallConfigExists()
{
    char p[MAX_PATH];
    GetProgramPath(73, p, MAX_PATH);
    return Exists(p) && !IsFolder(p);
}

std::string InstallConfigString(const char* section, const char* key, const char* def)
{
    char p[MAX_PATH];
    GetProgramPath(73, p, MAX_PATH);
    char value[MAX_PATH];
    GetPrivateProfileStringA(section, key, def ? def : "", value, sizeof value, p);
    return value;
}

int32_t InstallConfigInt(const char* section, const char* key, int32_t def)
{
    char p[MAX_PATH];
    GetProgramPath(73, p, MAX_PATH);
    return static_cast<int32_t>(GetPrivateProfileIntA(section, key, def, p));
}

void CopyUpdateFolder(const std::string& from, const std::string& to)
{
    std::error_code ec;
    fs::create_directories(to, ec);
    for (auto it = fs::recursive_directory_iterator(from, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
    {
        const fs::path rel = fs::relative(it->path(), from, ec);
        if (ec) break;
        // Hidden files (and folders) are not copied.
        if (it->path().filename().string().starts_with("."))
        {
            if (it->is_directory(ec)) it.disable_recursion_pending();
            continue;
        }
        const fs::path target = fs::path(to) / rel;
        if (it->is_directory(ec))
        {
            fs::create_directories(target, ec);
            continue;
        }
        if (!it->is_regular_file(ec)) continue;
        std::error_code tec;
        const bool present = fs::exists(target, tec);
        if (present && fs::last_write_time(target, tec) >= fs::last_write_time(it->path(), tec)) continue;
        fs::copy_file(it->path(), target, fs::copy_options::overwrite_existing, tec);
    }
}

bool MoveToTrash(const std::string& path)
{
    // The freedesktop trash: the file goes to files/, a .trashinfo beside it in info/.
    std::string home;
    std::string base;
    if (GetEnv("XDG_DATA_HOME", home) && !home.empty()) base = WithSlash(home) + "Trash/";
    else if (GetEnv("HOME", home) && !home.empty()) base = WithSlash(home) + ".local/share/Trash/";
    else return false;
    std::error_code ec;
    fs::create_directories(base + "files", ec);
    fs::create_directories(base + "info", ec);
    const std::string name = fs::path(path).filename().string();
    std::string target = name;
    for (int n = 1; Exists(base + "files/" + target) || Exists(base + "info/" + target + ".trashinfo"); ++n)
        target = name + "." + std::to_string(n);
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%S", &tm);
    {
        std::ofstream info(base + "info/" + target + ".trashinfo");
        info << "[Trash Info]\nPath=" << fs::absolute(path, ec).string() << "\nDeletionDate=" << stamp << "\n";
    }
    fs::rename(path, base + "files/" + target, ec);
    if (ec)
    {
        fs::remove(base + "info/" + target + ".trashinfo", ec);
        return false;
    }
    return true;
}
} // namespace paths

void SetProgramPathEnvironment(ProgramPathEnvironment env)
{
    paths::State& s = paths::GetState();
    s = paths::State();
    s.env = std::move(env);
    s.env.programFolder = paths::WithSlash(s.env.programFolder);
    s.envSet = true;
}

void ResetProgramPathEnvironment()
{
    paths::GetState() = paths::State();
}

std::string ProgramFolder() { return paths::Env().programFolder; }
std::string ProgramFile() { return paths::Env().programFile; }
std::string ProgramTitle()
{
    return fs::path(paths::Env().programFile).stem().string();
}

namespace
{
using namespace paths;

void ResolveContentFolder()
{
    State& s = GetState();
    const std::string program = ProgramFolder();
    std::string value;
    int32_t kinds = -1;
    if (InstallConfigExists())
    {
        kinds = InstallConfigInt("install", "UserContentPath_Enable", -1);
        if (kinds != 0) value = InstallConfigString("install", "UserContentPath", "");
    }
    if (!value.empty() && value[0] == '.')
    {
        std::string p = program;
        if (!p.empty()) p.pop_back();
        value = WithSlash(p + value.substr(1));
    }
    std::string result;
    const std::string update = program + "_ProgramData_Update";
    if (!value.empty() && IsFolder(value))
    {
        result = WithSlash(value);
    }
    else
    {
        // Nothing configured: the per-user folder, since the program folder is not writable.
        result = XdgFolder("XDG_CONFIG_HOME", ".config/");
        kinds = -1;
        std::error_code ec;
        fs::create_directories(result, ec);
    }
    if (IsFolder(update)) CopyUpdateFolder(update, result);

    const std::string blacklist = program + "blacklist.cfg";
    if (Exists(blacklist))
    {
        const auto count = static_cast<int32_t>(GetPrivateProfileIntA("ContentFiles", "files", 0, blacklist.c_str()));
        for (int32_t i = 1; i <= count; ++i)
        {
            char key[32], name[MAX_PATH];
            halmora::Format(key, sizeof key, "file%03ld", i);
            if (GetPrivateProfileStringA("ContentFiles", key, "", name, sizeof name, blacklist.c_str()) == 0) continue;
            char file[MAX_PATH];
            StrCopyBounded(file, (result + name).c_str(), MAX_PATH);
            std::error_code ec;
            if (!fs::is_regular_file(file, ec)) continue;
            fs::permissions(file, fs::perms::owner_write, fs::perm_options::add, ec);
            MoveToTrash(file);
        }
    }
    s.contentFolder = Canonical(result);
    s.contentKinds = kinds;
    s.contentResolved = true;
}

void ResolveDataFolder()
{
    State& s = GetState();
    s.dataFolder.clear();
    s.dataConfigured = false;
    if (InstallConfigExists())
    {
        std::string value = InstallConfigString("install", "UserDataPath", "");
        if (!value.empty())
        {
            value = ExpandEnvironment(value);
            std::error_code ec;
            if (value.find('%') == std::string::npos)
            {
                fs::create_directories(value, ec);
                if (IsFolder(value))
                {
                    s.dataFolder = WithSlash(value);
                    s.dataConfigured = true;
                }
            }
        }
    }
    if (!s.dataConfigured)
    {
        s.dataFolder = XdgFolder("XDG_DATA_HOME", ".local/share/");
        std::error_code ec;
        fs::create_directories(s.dataFolder, ec);
    }
    s.dataResolved = true;
}

void CopyResult(char* buffer, const std::string& text)
{
    if (buffer) StrCopyBounded(buffer, text.c_str(), MAX_PATH);
}
} // namespace

std::string UserFolderProblem()
{
    State& s = GetState();
    if (!s.contentResolved) ResolveContentFolder();
    if (!s.dataResolved) ResolveDataFolder();
    const bool contentConfigured = s.contentFolder != Canonical(XdgFolder("XDG_CONFIG_HOME", ".config/"));
    std::string problem = XdgFolderProblem("XDG_CONFIG_HOME", ".config/", s.contentFolder, contentConfigured);
    if (problem.empty()) problem = XdgFolderProblem("XDG_DATA_HOME", ".local/share/", s.dataFolder, s.dataConfigured);
    return problem;
}
} // namespace halmora::osal


void GetUserContentPath(const char* name, char* buffer, int32_t kinds)
{
    halmora::osal::paths::State& s = halmora::osal::paths::GetState();
    if (!s.contentResolved) halmora::osal::ResolveContentFolder();
    std::string base = (kinds & s.contentKinds) ? s.contentFolder : halmora::osal::ProgramFolder();
    if (name) base += name;
    halmora::osal::CopyResult(buffer, base);
}

CString GetUserContentPathString(const char* name)
{
    char buffer[MAX_PATH];
    GetUserContentPath(name, buffer, CONTENT_ANY);
    return CString(buffer);
}

CString GetUserContentPathCString(const char* name)
{
    char buffer[MAX_PATH];
    GetUserContentPathBuffer(name, buffer);
    return CString(buffer);
}

void GetUserContentPathBuffer(const char* name, char* buffer) { GetUserContentPath(name, buffer, CONTENT_ANY); }

void GetUserDataPath(const char* name, char* buffer)
{
    halmora::osal::paths::State& s = halmora::osal::paths::GetState();
    if (!s.dataResolved) halmora::osal::ResolveDataFolder();
    std::string rest = name ? name : "";
    if (s.dataConfigured && rest.size() >= 5 && YqOSAL::MbEqualNoCase(rest.c_str(), 5, "Audio", 5))
    {
        rest.erase(0, 5);
        if (!rest.empty() && (rest[0] == '/' || rest[0] == '\\')) rest.erase(0, 1);
    }
    halmora::osal::CopyResult(buffer, s.dataFolder + rest);
}

CString GetUserDataPathString(const char* name)
{
    char buffer[MAX_PATH];
    GetUserDataPath(name, buffer);
    return CString(buffer);
}
