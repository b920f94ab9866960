#include "app/AppServicesInstall.h"
#include "app/Splash.h"

#include "app/AppDialogs.h"
#include "app/AppProfile.h"
#include "app/MainFrame.h"
#include "app/ProjectDocument.h"
#include "app/UndoGroup.h"
#include "app/WaitWindows.h"

#include "model/base/ModelHooks.h"
#include "model/base/Prompts.h"
#include "model/base/SettingsTable.h"
#include "model/store/SampleStoreSeams.h"
#include "osal/PathUtils.h"
#include "osal/ProgramText.h"
#include "platform/win/WinInput.h"
#include "platform/gdi/Gdi.h"
#include "platform/win/WinWindows.h"

#include <atomic>
#include <memory>
#include <cstdlib>
#include <QFont>
#include <QGuiApplication>

#include <algorithm>
#include <cstring>
#include <sys/statvfs.h>

namespace halmora::app
{
namespace
{
constexpr int32_t kSettingEnableTesthostDsp = 233;
constexpr int32_t kSettingPatcher = 307;
std::atomic<int32_t> g_testHostMode{-1}; // -1: not set at run time, the setting decides
// The windows the engine opens and closes through its table (main thread).
std::unique_ptr<CPleaseWait> g_enginePleaseWait;
std::unique_ptr<CAbortWindow> g_engineAbortWindow;

void AppServicesPleaseWait(bool show)
{
    if (show && !g_enginePleaseWait)
        g_enginePleaseWait = std::make_unique<CPleaseWait>();
    else if (!show)
        g_enginePleaseWait.reset();
}

void AppServicesAbortWindow(bool open)
{
    if (open && !g_engineAbortWindow)
        g_engineAbortWindow = std::make_unique<CAbortWindow>("", true);
    else if (!open)
        g_engineAbortWindow.reset();
}

void AppServicesAbortProgress(const char* fileName, int32_t done, int32_t count)
{
    if (!g_engineAbortWindow)
        return;
    g_engineAbortWindow->SetText(fileName);
    UpdateProgressDisplay(g_engineAbortWindow.get(), count > 0 ? static_cast<double>(done) / count : 0.0);
}

bool AppServicesAbortClicked()
{
    CAbortWindow* window = CAbortWindow::Current();
    return window && window->Aborted();
}

// The file layer's two-button questions through the program's question dialog: the button
// ids are program texts.
UINT AppServicesAskTwoButtons(const char* text, UINT firstButton, UINT secondButton)
{
    const char* first = GetProgramText(firstButton, "OK");
    const char* second = GetProgramText(secondButton, "Cancel");
    return ShowMessageDialogText(text, first ? first : "OK", second ? second : "Cancel", nullptr, 0, GetMainFrameHwnd())
               ? firstButton
               : secondButton;
}


bool AppServicesJapaneseUi()
{
    const char* language = std::getenv("YQ_LANGUAGE");
    return language && (std::strncmp(language, "ja", 2) == 0 || std::strncmp(language, "JA", 2) == 0);
}
// The interface font is the desktop's (the application font Qt takes from it); the same family
// serves regular and bold text.
void AppServicesUiFontName(uint32_t, char* buffer, int32_t size)
{
    if (buffer == nullptr || size <= 0)
        return;
    const QByteArray face = QGuiApplication::instance() != nullptr ? QGuiApplication::font().family().toUtf8()
                                                                   : QByteArray("DejaVu Sans");
    const int32_t n = std::min<int32_t>(size - 1, static_cast<int32_t>(face.size()));
    std::memcpy(buffer, face.constData(), static_cast<size_t>(n));
    buffer[n] = '\0';
}
} // namespace

void CloseEngineWaitWindows()
{
    g_engineAbortWindow.reset();
    g_enginePleaseWait.reset();
}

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
    s.uiFontName = AppServicesUiFontName;
    s.uiCharset = []() -> BYTE { return AppServicesJapaneseUi() ? 128 : 1; };
    s.uiFontQuality = []() -> BYTE { return 5; };
    s.folderSetting = [](const char* key) { return FolderSetting(key); };
    s.freeDiskSpace = FileSystemFreeBytes;
    s.recordUsageEvent = [](const char* event) { RecordUsageEvent(event); };
    s.browseForFolder = BrowseForFolderDialog;
    s.docViewWindowFor = [](ProjektInfo* projekt) { return GetDocViewWindow(projekt); };
    s.undoGroupDepth = [](ProjektInfo* projekt) { return UndoGroupDepth(projekt); };
    s.beginUndoGroup = [](ProjektInfo* projekt, int32_t textId) { BeginUndoGroup(projekt, textId); };
    s.endUndoGroup = [](ProjektInfo* projekt) { EndUndoGroup(projekt, true); };
    s.flushPendingUndo = [](ProjektInfo* projekt) { return FlushPendingUndo(projekt); };
    s.pleaseWait = AppServicesPleaseWait;
    s.abortWindow = AppServicesAbortWindow;
    s.abortProgress = AppServicesAbortProgress;
    s.abortButtonClicked = AppServicesAbortClicked;
    s.isForegroundProcess = [] { return GetActiveWindow() != nullptr; };
    s.escapePressed = [] { return (GetAsyncKeyState(VK_ESCAPE) & 0x8000) != 0; };
    s.beginStatusProgress = [](int64_t from, int64_t to, const char* text) { BeginStatusProgress(from, to, text); };
    s.setStatusProgress = [](int64_t value, bool pump) { SetStatusProgress(value, pump); };
    s.closeStatusProgress = [] { CloseStatusProgress(); };
    s.hideSplashWindow = [] { HideSplashWindow(); };
    s.cancelWindow = []() -> HWND
    {
        CAbortWindow* window = CAbortWindow::Current();
        return window != nullptr ? window->m_hWnd : nullptr;
    };
    s.takeDispatchAllRequest = [] { return TakeDispatchAllRequest(); };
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
    halmora::seams::Install(hooks);

    model::SampleStoreSeams& store = model::Seams();
    store.askTwoButtons = AppServicesAskTwoButtons;
}
} // namespace halmora::app
