#include "platform/profile/ConfigFolder.h"

#include "platform/res/ResourceDir.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace halmora::profile
{
namespace
{
std::string HomeFolderOfUser()
{
    if (const char* home = std::getenv("HOME"); home && *home == '/') return home;
    // getpwuid_r keeps this safe from any thread.
    struct passwd pw{};
    struct passwd* found = nullptr;
    char buf[4096];
    if (getpwuid_r(getuid(), &pw, buf, sizeof buf, &found) == 0 && found && found->pw_dir)
        return found->pw_dir;
    return "/tmp";
}
} // namespace

std::string UserConfigFolder()
{
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg == '/')
        return std::string(xdg) + "/halmora";
    return HomeFolderOfUser() + "/.config/halmora";
}

std::string MachineRegistryFolder()
{
    if (const char* dir = std::getenv("HALMORA_MACHINE_REGISTRY_DIR"); dir && *dir) return dir;
    return res::ResourceDir() + "/registry";
}

bool MakeFolders(const std::string& folder)
{
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    return std::filesystem::is_directory(folder, ec);
}
} // namespace halmora::profile
