#include "model/base/WindowsQueries.h"

#include "model/base/PathRoutines.h"
#include "model/base/SettingsTable.h"
#include "osal/YqOSVersion.h"
#include "platform/files/CodePage.h"
#include "platform/files/FileApi.h"
#include "platform/msg/WindowTable.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <vector>

OsVersionRecord g_OsVersion{};

namespace
{
constexpr int kWinQueryVkMenu = 0x12;
constexpr int kWinQueryVkEscape = 0x1B;
constexpr int kWinQueryVkControl = 0x11;

void WinQueryFillVersion(OsVersionRecord& record)
{
    const YqOSAL::YqSystemVersion v = YqOSAL::QuerySystemVersion();
    std::memset(&record, 0, sizeof record);
    record.dwOSVersionInfoSize = sizeof record;
    record.dwMajorVersion = v.major;
    record.dwMinorVersion = v.minor;
    record.dwBuildNumber = v.build;
    record.dwPlatformId = v.platformId;
    if (v.servicePackMajor > 0)
        std::snprintf(record.szCSDVersion, sizeof record.szCSDVersion, "Service Pack %u",
                      static_cast<unsigned>(v.servicePackMajor));
}

void WinQueryServicePack(const OsVersionRecord& r, int16_t* servicePack)
{
    if (!servicePack || !std::strstr(r.szCSDVersion, "Service"))
        return;
    const size_t n = std::strlen(r.szCSDVersion);
    *servicePack = static_cast<int16_t>(r.szCSDVersion[n - 1] - '0');
}

bool WinQueryKeyDown(int vk) { return (halmora::msg::AsyncKeyState(vk) & 0x8000) != 0; }

} // namespace

const OsVersionRecord& GetOsVersionRecord()
{
    if (g_OsVersion.dwMajorVersion == 0)
        WinQueryFillVersion(g_OsVersion);
    return g_OsVersion;
}

bool IsWindows10OrLater()
{
    const auto& r = GetOsVersionRecord();
    return (r.dwMajorVersion == 6 && r.dwMinorVersion >= 4) || r.dwMajorVersion >= 10;
}

bool IsWindows8OrLater()
{
    const auto& r = GetOsVersionRecord();
    return (r.dwMajorVersion == 6 && r.dwMinorVersion >= 2) || r.dwMajorVersion >= 8;
}

bool IsWindows8()
{
    const auto& r = GetOsVersionRecord();
    return (r.dwMajorVersion == 6 && r.dwMinorVersion >= 2) || r.dwMajorVersion == 8;
}

bool IsWindows81()
{
    const auto& r = GetOsVersionRecord();
    return r.dwMajorVersion == 6 && r.dwMinorVersion >= 3;
}

bool IsWindows7()
{
    const auto& r = GetOsVersionRecord();
    return (r.dwMajorVersion == 6 && r.dwMinorVersion == 1) || r.dwMajorVersion == 7;
}

bool IsWindowsVistaOrLater() { return GetOsVersionRecord().dwMajorVersion > 5; }

bool IsWindowsXP(int16_t* servicePack)
{
    const auto& r = GetOsVersionRecord();
    if (r.dwMajorVersion != 5 || r.dwMinorVersion != 1 || r.dwBuildNumber != 2600)
        return false;
    WinQueryServicePack(r, servicePack);
    return true;
}

bool IsWindowsXPOtherBuild(int16_t* servicePack)
{
    const auto& r = GetOsVersionRecord();
    if (r.dwMajorVersion != 5 || r.dwMinorVersion != 1 || r.dwBuildNumber == 2600)
        return false;
    WinQueryServicePack(r, servicePack);
    return true;
}

bool IsWindows2000(int16_t* servicePack)
{
    const auto& r = GetOsVersionRecord();
    if (r.dwMajorVersion != 5 || r.dwMinorVersion != 0)
        return false;
    WinQueryServicePack(r, servicePack);
    return true;
}

bool IsWindows2000SP1OrLater()
{
    OsVersionRecord r;
    WinQueryFillVersion(r);
    if (r.dwPlatformId != kPlatformWin32Nt)
        return false;
    return r.dwMajorVersion > 5 || (r.dwMajorVersion == 5 && (r.dwMinorVersion > 0 || r.dwBuildNumber > 2195));
}

bool IsWindowsNT4(int16_t* servicePack)
{
    const auto& r = GetOsVersionRecord();
    if (r.dwMajorVersion != 4 || r.dwMinorVersion != 0 || r.dwPlatformId != kPlatformWin32Nt)
        return false;
    WinQueryServicePack(r, servicePack);
    return true;
}

bool IsWindowsNT351(int16_t* servicePack)
{
    const auto& r = GetOsVersionRecord();
    if (r.dwMajorVersion != 3 || r.dwMinorVersion != 51)
        return false;
    WinQueryServicePack(r, servicePack);
    return true;
}

bool IsWindows95(char* letter)
{
    const auto& r = GetOsVersionRecord();
    if (r.dwMajorVersion != 4 || r.dwMinorVersion != 0 || r.dwPlatformId != kPlatformWin32Windows)
        return false;
    if (letter)
    {
        const size_t n = std::strlen(r.szCSDVersion);
        *letter = n ? r.szCSDVersion[n - 1] : '\0';
    }
    return true;
}

bool IsWindows98()
{
    const auto& r = GetOsVersionRecord();
    return r.dwMajorVersion == 4 && r.dwMinorVersion == 10 && r.dwBuildNumber == 1998 &&
           r.dwPlatformId == kPlatformWin32Windows;
}

bool IsWindows98SE()
{
    const auto& r = GetOsVersionRecord();
    return r.dwMajorVersion == 4 && r.dwMinorVersion == 10 && r.dwBuildNumber == 2222 &&
           r.dwPlatformId == kPlatformWin32Windows;
}

bool IsWindowsMe()
{
    const auto& r = GetOsVersionRecord();
    return r.dwMajorVersion == 4 && r.dwMinorVersion == 90 && r.dwPlatformId == kPlatformWin32Windows;
}

bool IsAutomationModifierDown()
{
    const int32_t key = GetFactorSetting(halmora::model::kSettingForceAutomationModifier);
    if (key < 0 || key == 255)
        return WinQueryKeyDown(kWinQueryVkControl) && WinQueryKeyDown(kWinQueryVkMenu);
    if (key == 0)
        return false;
    return WinQueryKeyDown(key);
}

bool IsAltDown() { return WinQueryKeyDown(kWinQueryVkMenu); }

bool IsEscapeDown() { return WinQueryKeyDown(kWinQueryVkEscape); }

int32_t ResolveShortcut(HWND, const char* shortcutPath, char* target, int32_t targetSize)
{
    constexpr int32_t kShortcutFailed = static_cast<int32_t>(0x80004005u); // E_FAIL
    constexpr int32_t kShortcutNotFound = static_cast<int32_t>(0x80070002u);
    if (!shortcutPath || !*shortcutPath || !target || targetSize <= 0)
        return kShortcutFailed;
    struct stat link{};
    if (lstat(shortcutPath, &link) != 0)
        return kShortcutNotFound;
    // A shell-link file of the other system names a target in that system's form: it cannot
    // be followed here.
    if (!S_ISLNK(link.st_mode))
        return kShortcutFailed;
    char resolved[PATH_MAX];
    if (!realpath(shortcutPath, resolved) || std::strlen(resolved) >= MAX_PATH)
        return kShortcutNotFound;
    struct stat info{};
    const bool folder = stat(resolved, &info) == 0 && S_ISDIR(info.st_mode);
    char full[MAX_PATH + 1];
    std::snprintf(full, sizeof full, "%s", resolved);
    if (folder)
        StripTrailingSeparator(full, 0);
    std::snprintf(target, static_cast<size_t>(targetSize), "%s", full);
    return folder ? 1 : 0;
}

void ResolvePathShortcuts(char* path, int32_t kindMask)
{
    if (!path || !*path)
        return;
    if (kindMask != -1 && (kindMask & GetFactorSetting(halmora::model::kSettingResolvePathLinks)) == 0)
        return;
    if (GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES)
        return;
    const std::string whole = path;
    for (size_t end = 1; end <= whole.size(); ++end)
    {
        const bool atSeparator = end < whole.size() && (whole[end] == '/' || whole[end] == '\\');
        if (!atSeparator && end != whole.size())
            continue;
        const std::string shortcut = whole.substr(0, end) + ".lnk";
        struct stat link{};
        if (lstat(shortcut.c_str(), &link) != 0)
            continue;
        // Only the first shortcut found is replaced.
        if (end == whole.size())
            return;
        char target[MAX_PATH];
        if (ResolveShortcut(nullptr, shortcut.c_str(), target, MAX_PATH) < 0 || !*target)
            return;
        std::string result = target;
        if (result.back() != '/' && result.back() != '\\')
            result += '/';
        result += whole.substr(end + 1);
        if (result.size() < MAX_PATH)
            std::memcpy(path, result.c_str(), result.size() + 1);
        return;
    }
}

void Utf8ToAnsiText(std::string& out, const char* utf8)
{
    out.clear();
    if (!utf8 || !*utf8)
        return;
    const int wideSize = MultiByteToWideChar(CP_UTF8, 0, utf8, -1, nullptr, 0);
    if (wideSize <= 0)
        return;
    std::vector<WCHAR> wide(static_cast<size_t>(wideSize));
    MultiByteToWideChar(CP_UTF8, 0, utf8, -1, wide.data(), wideSize);
    const int size = WideCharToMultiByte(CP_ACP, 0, wide.data(), -1, nullptr, 0, nullptr, nullptr);
    if (size <= 0)
        return;
    std::vector<char> text(static_cast<size_t>(size));
    WideCharToMultiByte(CP_ACP, 0, wide.data(), -1, text.data(), size, nullptr, nullptr);
    out = text.data();
}

void AnsiToUtf8Text(std::string& out, const char* ansi)
{
    out.clear();
    if (!ansi || !*ansi)
        return;
    const int wideSize = MultiByteToWideChar(CP_ACP, 0, ansi, -1, nullptr, 0);
    if (wideSize <= 0)
        return;
    std::vector<WCHAR> wide(static_cast<size_t>(wideSize));
    MultiByteToWideChar(CP_ACP, 0, ansi, -1, wide.data(), wideSize);
    const int size = WideCharToMultiByte(CP_UTF8, 0, wide.data(), -1, nullptr, 0, nullptr, nullptr);
    if (size <= 0)
        return;
    std::vector<char> text(static_cast<size_t>(size));
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), -1, text.data(), size, nullptr, nullptr);
    out = text.data();
}

namespace halmora::model
{
void ResetOsVersionRecord() { std::memset(&g_OsVersion, 0, sizeof g_OsVersion); }
} // namespace halmora::model

namespace halmora::model
{
OsDescription DescribeOperatingSystem()
{
    const OsVersionRecord& r = GetOsVersionRecord();
    const char* name = IsWindows10OrLater()      ? "10 "
                       : IsWindows81()           ? "8.1 "
                       : IsWindows8()            ? "8 "
                       : IsWindows7()            ? "7 "
                       : IsWindowsVistaOrLater() ? "Vista"
                       : r.dwMinorVersion > 0    ? "XP"
                                                 : "NT";
    return {name, static_cast<int32_t>(r.dwMajorVersion), static_cast<int32_t>(r.dwMinorVersion),
            static_cast<int32_t>(r.dwBuildNumber)};
}
} // namespace halmora::model
