#include "app/AppServicesInstall.h"
#include "app/Splash.h"

#include "app/AppDialogs.h"
#include "app/AppProfile.h"
#include "app/MainFrame.h"
#include "app/ProjectCheck.h"
#include "app/ProjectDocument.h"
#include "app/WaitWindows.h"

#include "model/base/OptionWords.h"
#include "model/base/Prompts.h"
#include "model/base/SettingsTable.h"
#include "model/store/SampleStoreSeams.h"
#include "platform/profile/PrivateProfile.h"
#include "platform/win/WinMetrics.h"
#include "platform/msg/WinMessages.h"
#include "platform/msg/MessageQueue.h"
#include "model/support/SupportServices.h"
#include "osal/PathUtils.h"
#include "osal/ProgramText.h"
#include "platform/win/WinInput.h"
#include "platform/gdi/Gdi.h"
#include "platform/win/WinWindows.h"

#include <atomic>
#include <memory>
#include <cstdlib>
#include <QFont>
#include <QCursor>
#include <QGuiApplication>

#include <algorithm>
#include <cstring>
#include <strings.h>
#include <sys/statvfs.h>

namespace halmora::app
{
namespace
{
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

int g_waitCursorDepth = 0;

} // namespace

void CloseEngineWaitWindows()
{
    g_engineAbortWindow.reset();
    g_enginePleaseWait.reset();
}

seams::AppServices ProvidedAppServices()
{
    seams::AppServices s{};
    s.mainFrameWindow = [] { return GetMainFrameHwnd(); };
    s.programDpi = [] { return static_cast<int32_t>(gdi::ScreenDpi()); };
    s.uiFontName = AppServicesUiFontName;
    s.folderSetting = [](const char* key) { return FolderSetting(key); };
    s.browseForFolder = BrowseForFolderDialog;
    s.docViewWindowFor = [](ProjektInfo* projekt) { return GetDocViewWindow(projekt); };
    s.pleaseWait = AppServicesPleaseWait;
    s.abortWindow = AppServicesAbortWindow;
    s.abortProgress = AppServicesAbortProgress;
    s.abortButtonClicked = AppServicesAbortClicked;
    s.isForegroundProcess = [] { return GetActiveWindow() != nullptr; };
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
    s.addToRecentFiles = [](const char* path)
    {
        if (CWinApp* app = AfxGetApp())
            app->AddToRecentFileList(path);
    };
    s.checkProjectStructure = [](const ProjektInfo* projekt, DWORD flags) { ShowProjectStructureCheck(projekt, flags); };
    return s;
}

model::SupportServices ProvidedSupportServices()
{
    model::SupportServices s{};
    s.releaseMouseCapture = [] { ReleaseCapture(); };
    s.waitCursor = [](bool on)
    {
        // Nested users pair up; only the outermost changes the cursor.
        if (on && g_waitCursorDepth++ == 0)
            QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        else if (!on && g_waitCursorDepth > 0 && --g_waitCursorDepth == 0)
            QGuiApplication::restoreOverrideCursor();
    };
    return s;
}

void InstallAppServices()
{
    seams::Install(ProvidedAppServices());
    seams::Install(ProvidedSupportServices());
}
} // namespace halmora::app
