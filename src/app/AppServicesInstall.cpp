#include "app/AppServicesInstall.h"

#include "app/AppProfile.h"
#include "app/MainFrame.h"
#include "app/ProjectDocument.h"
#include "app/UndoGroup.h"

#include "model/base/ModelHooks.h"
#include "model/base/SettingsTable.h"
#include "platform/gdi/Gdi.h"
#include "platform/win/WinWindows.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <sys/statvfs.h>

namespace halmora::app
{
namespace
{
constexpr int32_t kSettingEnableTesthostDsp = 233;
constexpr int32_t kSettingPatcher = 307;
std::atomic<int32_t> g_testHostMode{-1}; // -1: not set at run time, the setting decides

int64_t AppServicesFreeDiskSpace(const char* path)
{
    std::string folder = path ? path : "";
    const size_t slash = folder.find_last_of('/');
    folder = slash == std::string::npos ? std::string(".") : folder.substr(0, slash + 1);
    struct statvfs st
    {
    };
    if (::statvfs(folder.c_str(), &st) != 0)
        return -1;
    return static_cast<int64_t>(st.f_bavail) * static_cast<int64_t>(st.f_frsize);
}

bool AppServicesJapaneseUi()
{
    const char* language = std::getenv("YQ_LANGUAGE");
    return language && (std::strncmp(language, "ja", 2) == 0 || std::strncmp(language, "JA", 2) == 0);
}
} // namespace

bool TestHostMode()
{
    const int32_t set = g_testHostMode.load();
    return set >= 0 ? set != 0 : GetFactorSetting(kSettingEnableTesthostDsp) != 0;
}

seams::AppServices ProvidedAppServices()
{
    seams::AppServices s{};
    s.mainFrameWindow = [] { return GetMainFrameHwnd(); };
    s.isFeatureEnabled = [](int32_t feature) { return IsFeatureEnabled(feature); };
    s.appStateFlag = [](int32_t which) -> bool
    {
        switch (which)
        {
        case 1: return GetFactorSetting(kSettingPatcher) != 0;
        case 2: return TestHostMode();
        default: return false;
        }
    };
    s.programOptions = [] { return ProgramOptionWord(); };
    s.flags6 = [] { return FactorsWord(6); };
    s.setTestHostMode = [](bool on) -> bool
    {
        if (TestHostMode() == on)
            return false;
        g_testHostMode.store(on ? 1 : 0);
        if (CMainFrame* frame = GetMainFrame())
            frame->UpdateMainWindowTitle();
        return true;
    };
    s.updateMainWindowTitle = []
    {
        if (CMainFrame* frame = GetMainFrame())
            frame->UpdateMainWindowTitle();
    };
    s.programDpi = [] { return static_cast<int32_t>(gdi::ScreenDpi()); };
    s.isJapaneseUI = AppServicesJapaneseUi;
    s.folderSetting = [](const char* key) { return FolderSetting(key); };
    s.freeDiskSpace = AppServicesFreeDiskSpace;
    s.recordUsageEvent = [](const char* event) { RecordUsageEvent(event); };
    s.docViewWindowFor = [](ProjektInfo* projekt) { return GetDocViewWindow(projekt); };
    s.undoGroupDepth = [](ProjektInfo* projekt) { return UndoGroupDepth(projekt); };
    s.beginUndoGroup = [](ProjektInfo* projekt, int32_t textId) { BeginUndoGroup(projekt, textId); };
    s.endUndoGroup = [](ProjektInfo* projekt) { EndUndoGroup(projekt, true); };
    s.flushPendingUndo = [](ProjektInfo* projekt) { return FlushPendingUndo(projekt); };
    s.beginStatusProgress = [](int64_t from, int64_t to, const char* text) { BeginStatusProgress(from, to, text); };
    s.setStatusProgress = [](int64_t value, bool pump) { SetStatusProgress(value, pump); };
    s.closeStatusProgress = [] { CloseStatusProgress(); };
    return s;
}

void InstallAppServices()
{
    seams::Install(ProvidedAppServices());
    model::ModelHooks hooks{};
    hooks.windowTextLength = [](HWND window) -> int32_t { return window ? GetWindowTextLengthA(window) : 0; };
    hooks.windowText = [](HWND window, char* buffer, int32_t capacity) -> int32_t
    {
        if (!window || !buffer || capacity <= 0)
            return 0;
        return GetWindowTextA(window, buffer, capacity);
    };
    model::InstallHooks(hooks);
}
} // namespace halmora::app
