#include "osal/YqOSVersion.h"

#include "osal/YqPath.h"
#include "platform/kernel/Module.h"

#include <atomic>

namespace YqOSAL
{
namespace
{
// A current 64-bit release, workstation.
constexpr YqSystemVersion kYqSystemVersion = {10, 0, 22631, 2, 0, 0, 0, 1, true, 0x30};
std::atomic<const YqSystemVersion*> g_yqVersionOverride{nullptr};

struct YqReleaseRow
{
    uint32_t major;
    uint32_t minor;
    bool client;
};
constexpr YqReleaseRow kYqReleases[16] = {
    {0, 0, false}, {4, 0, false}, {4, 10, false}, {4, 90, false}, {3, 51, true}, {4, 0, true},
    {5, 0, true},  {5, 1, true},  {5, 2, false},  {6, 0, true},   {6, 0, false}, {6, 1, true},
    {6, 1, false}, {6, 2, true},  {6, 3, true},   {10, 0, true},
};

int32_t YqReleaseOf(const YqSystemVersion& v)
{
    bool nt = v.platformId == 2;
    bool workstation = v.productType == 1;
    bool ntWorkstation = nt && workstation;
    switch (v.major)
    {
    case 3:
        return v.minor == 51 ? 4 : 0;
    case 4:
        if (v.minor == 0) return ntWorkstation ? 5 : 1;
        if (v.minor == 10 && !ntWorkstation) return 2;
        if (v.minor == 90 && !ntWorkstation) return 3;
        return 0;
    case 5:
        return v.minor == 0 ? 6 : v.minor == 1 ? 7 : v.minor == 2 ? 8 : 0;
    case 6:
        if (v.minor == 0) return workstation ? 9 : 10;
        if (v.minor == 1) return workstation ? 11 : 12;
        if (v.minor == 2 && workstation) return 13;
        if (v.minor == 3 && workstation) return 14;
        return 0;
    case 10:
        if (v.minor != 0) return 999;
        return workstation ? 15 : 0;
    default:
        return v.major > 10 ? 999 : 0;
    }
}

// DPI support state, process-wide; set on first use from the user-interface thread.
using YqDpiEntry = int (*)(int);
std::atomic<HMODULE> g_dpiLibrary{nullptr};
std::atomic<YqDpiEntry> g_dpiEntry{nullptr};
std::atomic<bool> g_dpiNotAvailable{false};
std::atomic<int32_t> g_dpiLoadAttempts{0};
constexpr const char* kDpiLibraryName = "Cindralco10_rel_u_dynCRT_x64_vc15_170323.dll";
} // namespace

YqSystemVersion QuerySystemVersion()
{
    const YqSystemVersion* v = g_yqVersionOverride.load(std::memory_order_acquire);
    return v ? *v : kYqSystemVersion;
}

void SetSystemVersionForTesting(const YqSystemVersion* version)
{
    g_yqVersionOverride.store(version, std::memory_order_release);
}

int32_t EditionFromProductType(uint32_t t)
{
    switch (t)
    {
    case 6:
    case 16:
        return 3;
    case 18:
        return 4;
    case 8:
        return 5;
    case 37:
        return 6;
    case 12:
        return 7;
    case 39:
        return 8;
    case 4:
    case 10:
    case 14:
    case 15:
    case 27:
    case 38:
    case 41:
        return 9;
    case 2:
    case 5:
        return 10;
    case 3:
    case 26:
        return 11;
    case 42:
        return 12;
    case 19:
        return 13;
    case 30:
    case 31:
    case 32:
        return 14;
    case 9:
    case 24:
    case 25:
    case 33:
    case 35:
        return 15;
    case 7:
    case 13:
    case 36:
    case 40:
        return 16;
    case 11:
        return 17;
    case 20:
    case 21:
    case 22:
    case 23:
        return 18;
    case 1:
    case 28:
        return 19;
    case 17:
    case 29:
        return 20;
    case 0xABCDABCDu:
        return 21;
    default:
        return 0;
    }
}

bool YqOSVersionInfo::IsNewerThan(const YqOSVersionInfo& other) const
{
    const YqVersion& a = m_systemVersion;
    const YqVersion& b = other.m_systemVersion;
    if (a.m_major != b.m_major) return a.m_major > b.m_major;
    if (a.m_minor != b.m_minor) return a.m_minor > b.m_minor;
    if (a.m_build != b.m_build) return a.m_build > b.m_build;
    return a.m_revision >= b.m_revision;
}

YqOSVersionInfoWindows::YqOSVersionInfoWindows()
{
    YqSystemVersion v = QuerySystemVersion();
    m_systemVersion = YqVersion(v.major, v.minor);
    m_servicePack = YqVersion(v.servicePackMajor, v.servicePackMinor);
    m_release = YqReleaseOf(v);
    if (v.major == 5 && v.minor == 1)
        m_edition = (v.suiteMask & 0x200) ? 2 : 1;
    else if (v.major == 6 && v.hasProductInfo)
        m_edition = EditionFromProductType(v.productInfo);
}

YqOSVersionInfoWindows::YqOSVersionInfoWindows(int32_t release) : YqOSVersionInfoWindows()
{
    m_edition = 0;
    m_release = release;
    if (release >= 1 && release <= 15)
    {
        m_systemVersion.m_major = kYqReleases[release].major;
        m_systemVersion.m_minor = kYqReleases[release].minor;
        m_client = kYqReleases[release].client;
    }
}

bool LoadDpiHelperLibrary(bool retry)
{
    if (retry)
    {
        g_dpiNotAvailable.store(false);
    }
    else if (g_dpiNotAvailable.load())
    {
        g_dpiLibrary.store(nullptr);
        g_dpiEntry.store(nullptr);
        return false;
    }
    if (g_dpiEntry.load()) return false;

    YqSystemVersion v = QuerySystemVersion();
    if (v.major < 6 || (v.major == 6 && v.minor < 2) || (v.major == 6 && v.minor == 2 && v.build <= 9199))
    {
        g_dpiNotAvailable.store(true);
        return false;
    }
    // Vendor libraries are loaded from the program's folder only, never searched for.
    ++g_dpiLoadAttempts;
    HMODULE library = g_dpiLibrary.load();
    if (!library)
    {
        YqPath path(YqPath::ExecutableFolder, nullptr);
        if (!path.IsEmpty()) library = LoadLibraryA((YqString(path.GetPathText()) + kDpiLibraryName).c_str());
    }
    FARPROC entry = library ? GetProcAddress(library, "setThreadDpiAwareness") : nullptr;
    if (entry)
    {
        g_dpiLibrary.store(library);
        g_dpiEntry.store(reinterpret_cast<YqDpiEntry>(entry));
        return true;
    }
    if (library) FreeLibrary(library);
    g_dpiNotAvailable.store(true);
    g_dpiLibrary.store(nullptr);
    return false;
}

int32_t SetThreadDpiAwareness(int32_t awareness)
{
    LoadDpiHelperLibrary(false);
    YqDpiEntry entry = g_dpiEntry.load();
    if (!entry || awareness == -1) return -1;
    return entry(awareness);
}

int32_t detail::DpiLibraryLoadAttempts()
{
    return g_dpiLoadAttempts.load();
}
} // namespace YqOSAL
