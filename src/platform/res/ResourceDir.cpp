#include "platform/res/ResourceDir.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace halmora::res
{
std::string ResourceDir()
{
    if (const char* env = std::getenv("HALMORA_RESOURCE_DIR"); env && *env) return env;
    std::error_code ec;
    if (std::filesystem::is_directory(HALMORA_RESOURCE_DIR_DEFAULT, ec)) return HALMORA_RESOURCE_DIR_DEFAULT;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) return (exe.parent_path().parent_path() / "share" / "halmora").string();
    return "/usr/share/halmora";
}
} // namespace halmora::res
