// Small queries many parts of the program ask: which Windows release the program reports,
// whether certain keys are held, where a shortcut really points, and conversions between
// UTF-8 and the ANSI code page for texts of files.
//
// The version is the one the platform layer reports (osal/YqOSVersion.h: a current 10.0
// release of the NT family), so that the newest code paths run. Shortcuts are symbolic links
// here: a file "name.lnk" that is a symbolic link stands for its target; a Windows shell-link
// file cannot be followed on this system and reports a failed step. The ANSI code page is
// UTF-8, so the text conversions only repair invalid sequences.
//
// Waiting for a key's release and the shortcuts of windows are the window layer's
// (model/ui/WindowKeys.h).
//
// Threads: the version queries and key queries from any thread (the version record is filled
// once, on the first query); ResolveShortcut and ResolvePathShortcuts on the main thread.
#pragma once

#include "platform/base/WinTypes.h"

#include <cstdint>
#include <string>

// The system's version description in its 148-byte ANSI form.
struct OsVersionRecord
{
    DWORD dwOSVersionInfoSize;
    DWORD dwMajorVersion;
    DWORD dwMinorVersion;
    DWORD dwBuildNumber;
    DWORD dwPlatformId; // 2: the NT family, 1: the older line
    char szCSDVersion[128];
};
static_assert(sizeof(OsVersionRecord) == 148);
constexpr DWORD kPlatformWin32Windows = 1;
constexpr DWORD kPlatformWin32Nt = 2;

// The program-wide record, filled by the first query that finds its major version 0.
extern OsVersionRecord g_OsVersion;
// Fills g_OsVersion when it is still empty and returns it.
const OsVersionRecord& GetOsVersionRecord();

bool IsWindows10OrLater();

namespace halmora::model
{
// The operating-system line of the memory report: the release's name by the version tests (first
// match of 10, 8.1, 8, 7, Vista, XP, NT) and the record's numbers.
struct OsDescription
{
    const char* versionName; // "10 ", "8.1 ", ... "XP", "NT"
    int32_t major;
    int32_t minor;
    int32_t build;
};
OsDescription DescribeOperatingSystem();
} // namespace halmora::model

bool IsWindows8OrLater();
bool IsWindows8();
bool IsWindows81();
bool IsWindows7();
bool IsWindowsVistaOrLater();
// servicePack (may be null): when the service-pack text contains "Service", the number of its
// last character; written only when the query is true.
bool IsWindowsXP(int16_t* servicePack);
bool IsWindowsXPOtherBuild(int16_t* servicePack);
bool IsWindows2000(int16_t* servicePack);
// Asks the system afresh (not the cached record).
bool IsWindows2000SP1OrLater();
bool IsWindowsNT4(int16_t* servicePack);
bool IsWindowsNT351(int16_t* servicePack);
// letter (may be null): the last character of the service-pack text.
bool IsWindows95(char* letter);
bool IsWindows98();
bool IsWindows98SE();
bool IsWindowsMe();

// ---- keyboard (physical key state) ---------------------------------------------------------
// The key of setting "ForceAutomationModifier": negative or 255 means Ctrl and Alt together,
// 0 never, any other value that virtual key.
bool IsAutomationModifierDown();
bool IsAltDown();
// Escape is held down now: the cancel key of long work.
bool IsEscapeDown();

// ---- shortcuts -----------------------------------------------------------------------------
// 1 when the target is a folder (given a trailing separator), 0 when it is a file, a negative
// error code when the shortcut cannot be followed. The target is cut to targetSize.
// `owner` is where the system would ask the user about a moved target (unused here).
int32_t ResolveShortcut(HWND owner, const char* shortcutPath, char* target, int32_t targetSize);
// Replaces the first folder of a path (MAX_PATH buffer) that exists only as a shortcut
// ("folder.lnk") by the shortcut's target. kindMask -1 always; otherwise only when it shares a
// bit with setting "ResolvePathLinks". A path that exists, or a result that would not fit,
// leaves the path as it is.
void ResolvePathShortcuts(char* path, int32_t kindMask);

// ---- text encodings ------------------------------------------------------------------------
// Empty output for a missing or empty input.
void Utf8ToAnsiText(std::string& out, const char* utf8);
void AnsiToUtf8Text(std::string& out, const char* ansi);

namespace halmora::model
{
// Empties the version record so the next query fills it again (tests).
void ResetOsVersionRecord();
// Setting identifiers read here.
constexpr int32_t kSettingForceAutomationModifier = 130;
constexpr int32_t kSettingResolvePathLinks = 190;
} // namespace halmora::model
