// The numbered special folders on Linux: one table onto the XDG base and user folders, the
// program's own files and a few system folders. Folders that have no counterpart here
// (virtual shell folders, browser and shell-internal folders) do not resolve.
#include "osal/YqPath.h"
#include "platform/files/FileApi.h"
#include "platform/kernel/Module.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <pwd.h>
#include <string>
#include <unistd.h>

namespace YqOSAL
{
namespace
{
enum class SpecialKind
{
    None,       // no counterpart: the folder does not resolve
    Home,       // the user's home folder
    BaseDir,    // an XDG base folder: environment variable, else home + default
    UserDir,    // an XDG user folder from user-dirs.dirs, else home + default
    DataDirs,   // the first folder of XDG_DATA_DIRS
    Fixed,      // a fixed system folder
    Temp,       // the files layer's temporary folder (TMPDIR, else /tmp)
    VstPlugins, // folder 21 followed by "VSTPlugins/"
    ExeFolder,  // the folder of the running program
    ExeFile,    // the running program itself
};

struct SpecialFolderRow
{
    SpecialKind kind;
    const char* key;   // variable or user-dirs key
    const char* value; // default below home, or the fixed folder
};

// Indexed by YqPath::SpecialFolder.
constexpr SpecialFolderRow kSpecialFolders[47] = {
    {SpecialKind::BaseDir, "XDG_CONFIG_HOME", ".config"},         // 0 roaming application data
    {SpecialKind::DataDirs, "XDG_DATA_DIRS", "/usr/local/share"}, // 1 application data of all users
    {SpecialKind::UserDir, "PUBLICSHARE", "Public"},              // 2 documents of all users
    {SpecialKind::Fixed, nullptr, "/usr/share/applications"},     // 3 programs menu of all users
    {SpecialKind::Fixed, nullptr, "/usr/share/applications"},     // 4 start menu of all users
    {SpecialKind::Fixed, nullptr, "/etc/xdg/autostart"},          // 5 start-up programs of all users
    {SpecialKind::UserDir, "TEMPLATES", "Templates"},             // 6 templates of all users
    {SpecialKind::Temp, nullptr, nullptr},                        // 7 temporary folder
    {SpecialKind::None, nullptr, nullptr},                        // 8 cookies
    {SpecialKind::UserDir, "DESKTOP", "Desktop"},                 // 9 desktop
    {SpecialKind::UserDir, "DESKTOP", "Desktop"},                 // 10 desktop folder
    {SpecialKind::None, nullptr, nullptr},                        // 11 computer (virtual)
    {SpecialKind::None, nullptr, nullptr},                        // 12 favourites
    {SpecialKind::Fixed, nullptr, "/usr/share/fonts"},            // 13 fonts
    {SpecialKind::BaseDir, "XDG_CACHE_HOME", ".cache"},           // 14 internet cache
    {SpecialKind::BaseDir, "XDG_DATA_HOME", ".local/share"},      // 15 local application data
    {SpecialKind::UserDir, "MUSIC", "Music"},                     // 16 music
    {SpecialKind::UserDir, "PICTURES", "Pictures"},               // 17 pictures
    {SpecialKind::UserDir, "DOCUMENTS", "Documents"},             // 18 documents
    {SpecialKind::Home, nullptr, nullptr},                        // 19 profile
    {SpecialKind::UserDir, "TEMPLATES", "Templates"},             // 20 templates
    {SpecialKind::Fixed, nullptr, "/usr/local/lib"},              // 21 program files
    {SpecialKind::Fixed, nullptr, "/usr/local/share"},            // 22 common program files
    {SpecialKind::Fixed, nullptr, "/usr/lib"},                    // 23 system
    {SpecialKind::Fixed, nullptr, "/usr"},                        // 24 operating system
    {SpecialKind::None, nullptr, nullptr},                        // 25 network (virtual)
    {SpecialKind::None, nullptr, nullptr},                        // 26 network shortcuts
    {SpecialKind::None, nullptr, nullptr},                        // 27 administrative tools of all users
    {SpecialKind::UserDir, "MUSIC", "Music"},                     // 28 music of all users
    {SpecialKind::None, nullptr, nullptr},                        // 29 maker links
    {SpecialKind::UserDir, "PICTURES", "Pictures"},               // 30 pictures of all users
    {SpecialKind::UserDir, "VIDEOS", "Videos"},                   // 31 videos of all users
    {SpecialKind::None, nullptr, nullptr},                        // 32 computers near me (virtual)
    {SpecialKind::None, nullptr, nullptr},                        // 33 network connections (virtual)
    {SpecialKind::UserDir, "DOCUMENTS", "Documents"},             // 34 documents, as 18
    {SpecialKind::UserDir, "VIDEOS", "Videos"},                   // 35 videos
    {SpecialKind::VstPlugins, nullptr, nullptr},                  // 36 plug-in folder below 21
    {SpecialKind::Fixed, nullptr, "/usr/local/lib"},              // 37 program files of the other width
    {SpecialKind::Fixed, nullptr, "/usr/local/share"},            // 38 common files of the other width
    {SpecialKind::Fixed, nullptr, "/usr/share/themes"},           // 39 resources (themes)
    {SpecialKind::None, nullptr, nullptr},                        // 40 localised resources
    {SpecialKind::Fixed, nullptr, "/usr/lib"},                    // 41 system of the other width
    {SpecialKind::ExeFolder, nullptr, nullptr},                   // 42 the program's folder
    {SpecialKind::ExeFile, nullptr, nullptr},                     // 43 the program itself
    {SpecialKind::None, nullptr, nullptr},                        // 44 history
    {SpecialKind::None, nullptr, nullptr},                        // 45 administrative tools
    {SpecialKind::None, nullptr, nullptr},                        // 46 disc-burning staging area
};

std::string SpecialHomeFolder()
{
    const char* home = std::getenv("HOME");
    if (home && *home) return home;
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return pw->pw_dir;
    return std::string();
}

std::string SpecialBaseFolder(const char* variable, const char* below)
{
    const char* value = std::getenv(variable);
    if (value && value[0] == '/') return value; // relative values are invalid and ignored
    std::string home = SpecialHomeFolder();
    return home.empty() ? std::string() : home + "/" + below;
}

// XDG_<KEY>_DIR of user-dirs.dirs ("$HOME/..." or an absolute path), else home + default.
std::string SpecialUserFolder(const char* key, const char* fallback)
{
    std::string home = SpecialHomeFolder();
    if (home.empty()) return std::string();
    std::ifstream file(SpecialBaseFolder("XDG_CONFIG_HOME", ".config") + "/user-dirs.dirs");
    std::string wanted = std::string("XDG_") + key + "_DIR=";
    for (std::string line; std::getline(file, line);)
    {
        if (line.compare(0, wanted.size(), wanted) != 0) continue;
        std::string value = line.substr(wanted.size());
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        if (value.compare(0, 5, "$HOME") == 0) value = home + value.substr(5);
        if (!value.empty() && value[0] == '/') return value;
    }
    return home + "/" + fallback;
}

std::string SpecialExecutablePath()
{
    char buffer[4096];
    const DWORD n = GetModuleFileNameA(nullptr, buffer, sizeof buffer);
    if (n == 0 || n >= sizeof buffer) return std::string();
    return std::string(buffer, n);
}
} // namespace

YqPath::YqPath(SpecialFolder folder, const char* subPath)
{
    int number = folder < 0 || folder > 46 ? int(Desktop) : int(folder);
    const SpecialFolderRow& row = kSpecialFolders[number];
    std::string text;
    bool success = true;
    switch (row.kind)
    {
    case SpecialKind::None:
        success = false;
        break;
    case SpecialKind::Home:
        text = SpecialHomeFolder();
        break;
    case SpecialKind::BaseDir:
        text = SpecialBaseFolder(row.key, row.value);
        break;
    case SpecialKind::UserDir:
        text = SpecialUserFolder(row.key, row.value);
        break;
    case SpecialKind::DataDirs:
    {
        const char* dirs = std::getenv(row.key);
        text = dirs && dirs[0] == '/' ? std::string(dirs, std::strcspn(dirs, ":")) : row.value;
        break;
    }
    case SpecialKind::Fixed:
        text = row.value;
        break;
    case SpecialKind::Temp:
    {
        char tmp[MAX_PATH];
        const DWORD n = GetTempPathA(MAX_PATH, tmp);
        success = n != 0 && n < MAX_PATH;
        if (success) text = tmp;
        break;
    }
    case SpecialKind::VstPlugins:
        text = YqPath(ProgramFiles, "VSTPlugins/").GetPathText();
        break;
    case SpecialKind::ExeFolder:
    case SpecialKind::ExeFile:
    {
        text = SpecialExecutablePath();
        if (row.kind == SpecialKind::ExeFolder && !text.empty()) text.erase(text.rfind('/') + 1);
        break;
    }
    }
    if (text.empty()) success = false;
    if (!success) text.clear();
    YqString full(text.c_str());
    if (number != ExecutableFile) AddTrailingBackslash(full);
    YqPath::operator=(full);
    if (success && subPath && (IsResourceId(subPath) || *subPath)) Append(subPath);
}
} // namespace YqOSAL
