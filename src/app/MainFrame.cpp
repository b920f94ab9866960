#include "app/MainFrame.h"
#include "model/base/UsageStatistics.h"

#include "metering/VisuViews.h"
#include "routing/ThreadSafeProgress.h"

#include "app/AppProfile.h"
#include "app/AppResources.h"
#include "app/AutoSave.h"
#include "app/ProjectDocument.h"
#include "app/Tav4App.h"

#include "model/base/ChangeChannel.h"
#include "model/base/Prompts.h"
#include "model/program/Notifications.h"
#include "model/records/ProjektInfo.h"
#include "osal/LogWriter.h"
#include "recording/RecordEngine.h"
#include "recording/RecordPunch.h"
#include "osal/ProgramPaths.h"
#include "osal/ProgramText.h"
#include "platform/kernel/Time.h"
#include "platform/win/WinMetrics.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace halmora::app
{
namespace
{
std::atomic<CMainFrame*> g_mainFrame{nullptr};
std::atomic<HWND> g_mainFrameHwnd{nullptr};
std::atomic<int32_t> g_modalZones{0};

// The status text other threads leave for the frame (SetStatusText), at most 512 bytes.
std::mutex g_statusMutex;
char g_statusText[513] = {};

constexpr UINT kStatusIndicators[] = {ID_SEPARATOR, ID_INDICATOR_SLOT1, ID_INDICATOR_SLOT2};
constexpr uint32_t kStatusHoldMs = 1000;

std::string MainFrameText(UINT id, const char* fallback)
{
    const char* text = GetProgramText(id, fallback);
    return text ? text : fallback;
}
} // namespace

IMPLEMENT_DYNAMIC(CMainFrame, CMDIFrameWnd)

BEGIN_MESSAGE_MAP(CMainFrame, CMDIFrameWnd)
    ON_WM_CREATE()
    ON_WM_CLOSE()
    ON_WM_DESTROY()
    ON_WM_TIMER()
    ON_MESSAGE(WM_MAINFRAME_STATUS_TEXT, &CMainFrame::OnStatusTextMessage)
    ON_MESSAGE(WM_MAINFRAME_MESSAGE_BOX, &CMainFrame::OnPostedMessageBox)
    ON_MESSAGE(WM_MAINFRAME_HAND_OVER, &CMainFrame::OnHandOver)
    ON_MESSAGE(routing::WM_THREADSAFE_PROGRESS, &CMainFrame::OnThreadSafeProgress)
    ON_MESSAGE(MM_WIM_DATA, &CMainFrame::OnRecordBufferMessage)
    ON_MESSAGE(kRecordStopMessage, &CMainFrame::OnRecordStopMessage)
    ON_MESSAGE(kRecordStatusMessage, &CMainFrame::OnRecordStatusMessage)
    ON_COMMAND(ID_TRANSPORT_STOP_REQUEST, &CMainFrame::OnStopRequest)
    ON_COMMAND(ID_HELP_INDEX, &CMainFrame::OnHelpTopics)
    ON_COMMAND(ID_APP_ABOUT, &CMainFrame::OnAppAbout)
    ON_COMMAND(ID_APP_EXIT, &CMainFrame::OnAppExit)
    ON_COMMAND(ID_WINDOW_NEXT_PANE, &CMainFrame::OnWindowNext)
    ON_COMMAND(ID_WINDOW_CASCADE_ALL, &CMainFrame::OnWindowCascade)
    ON_COMMAND(ID_WINDOW_TILE_ALL, &CMainFrame::OnWindowTile)
    ON_UPDATE_COMMAND_UI(ID_HELP_INDEX, &CMainFrame::OnUpdateAlwaysEnabled)
    ON_UPDATE_COMMAND_UI(ID_APP_ABOUT, &CMainFrame::OnUpdateAlwaysEnabled)
    // The owners of these commands (document commands, transport, mixer, options and
    // administration) are not built yet: greyed, never hidden.
    ON_UPDATE_COMMAND_UI(ID_FILE_NEW, &CMainFrame::OnUpdateNotBuilt)
    ON_UPDATE_COMMAND_UI(ID_EDIT_UNDO, &CMainFrame::OnUpdateNotBuilt)
    ON_UPDATE_COMMAND_UI(ID_EDIT_REDO, &CMainFrame::OnUpdateNotBuilt)
    ON_UPDATE_COMMAND_UI(ID_VIEW_MIXER, &CMainFrame::OnUpdateNotBuilt)
    ON_UPDATE_COMMAND_UI(ID_TRANSPORT_PLAY, &CMainFrame::OnUpdateNotBuilt)
    ON_UPDATE_COMMAND_UI(ID_TRANSPORT_STOP, &CMainFrame::OnUpdateNotBuilt)
    ON_UPDATE_COMMAND_UI(ID_TRANSPORT_LOOP, &CMainFrame::OnUpdateNotBuilt)
    ON_UPDATE_COMMAND_UI(ID_OPTIONS_INPUT_MONITORING, &CMainFrame::OnUpdateNotBuilt)
    ON_UPDATE_COMMAND_UI(ID_OPTIONS_HARDWARE_CONTROLLER, &CMainFrame::OnUpdateNotBuilt)
    ON_UPDATE_COMMAND_UI(ID_OPTIONS_ADMINISTRATION, &CMainFrame::OnUpdateNotBuilt)
END_MESSAGE_MAP()

CMainFrame::CMainFrame() = default;

CMainFrame::~CMainFrame()
{
    CMainFrame* self = this;
    if (g_mainFrame.compare_exchange_strong(self, nullptr))
        g_mainFrameHwnd.store(nullptr);
}

int CMainFrame::OnCreate(LPCREATESTRUCT lpcs)
{
    if (CMDIFrameWnd::OnCreate(lpcs) == -1)
        return -1;
    if (!m_wndStatusBar.Create(this) || !m_wndStatusBar.SetIndicators(kStatusIndicators, 3))
        return -1;
    m_wndStatusBar.SetPaneInfo(1, ID_INDICATOR_SLOT1, SBPS_NORMAL, 160);
    m_wndStatusBar.SetPaneInfo(2, ID_INDICATOR_SLOT2, SBPS_NORMAL, 160);
    m_wndStatusBar.SetPaneText(0, MainFrameText(IDS_APP_READY, "Ready").c_str());
    m_wndStatusBar.SetPaneText(1, "");
    m_wndStatusBar.SetPaneText(2, "");
    g_mainFrame.store(this);
    g_mainFrameHwnd.store(m_hWnd);
    model::SetPromptMainFrame(m_hWnd);
    m_titleChanges.emplace(model::KindBit(model::ChangeKind::View),
                           [this](const model::Change& change)
                           {
                               if (change.view.parts & model::kViewTitle) UpdateMainWindowTitle();
                           });
    SetTimer(kMainFrameTimerId, kMainFrameTimerMs);
    // The loudness histories hold a minute of these refreshes.
    VisuSetRefreshInterval(static_cast<int32_t>(kMainFrameTimerMs));
    return 0;
}

void CMainFrame::OnClose()
{
    // Every changed project is offered for saving first; a cancel keeps the program running.
    CWinApp* app = AfxGetApp();
    if (app && !app->SaveAllModified())
        return;
    if (CTav4App* tav = GetTav4App())
        tav->RememberOpenProjects();
    SaveWindowPlacement(m_hWnd, "Main");
    SaveProgramSettings();
    if (app)
        app->CloseAllDocuments(FALSE);
    CMDIFrameWnd::OnClose();
}

void CMainFrame::OnDestroy()
{
    KillTimer(kMainFrameTimerId);
    m_titleChanges.reset();
    model::SetPromptMainFrame(nullptr);
    CMainFrame* self = this;
    if (g_mainFrame.compare_exchange_strong(self, nullptr))
        g_mainFrameHwnd.store(nullptr);
    CMDIFrameWnd::OnDestroy();
}

void CMainFrame::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent != kMainFrameTimerId)
    {
        CMDIFrameWnd::OnTimer(nIDEvent);
        return;
    }
    FlushTraceToFile();
    AutoSaveTick(GetTickCount());
    // The views learn of the data changes posted since the last tick.
    model::DeliverChanges();
    // The meter engines apply what their real-time feeds asked for (formats, resets) and let
    // their views and parked analysers read.
    CVisuMain::Main(0).RefreshViews();
    CVisuMain::Main(1).RefreshViews();
    // The held peaks of the recording units go to their track meters.
    FlushUnitMeters();
    // Punch-marker recording: driver monitoring follows the play position through the punch range.
    if (ProjektInfo* recorded = GetRecordSession().recordedProject.load())
        UpdatePunchMonitoring(recorded);
}

// A record buffer the device filled: the record engine takes it (its blocks into the takes).
LRESULT CMainFrame::OnRecordBufferMessage(WPARAM wParam, LPARAM lParam)
{
    return OnRecordBufferDone(reinterpret_cast<HWAVEIN>(wParam), reinterpret_cast<WAVEHDR*>(lParam));
}

// The record engine asks for the recording's stop (a limit, the stop key, a refused block).
LRESULT CMainFrame::OnRecordStopMessage(WPARAM wParam, LPARAM lParam)
{
    HandleRecordStopRequest(wParam, lParam);
    return 0;
}

// A status figure of the record engine (converter loads, synchronisation) for the statistics slot.
LRESULT CMainFrame::OnRecordStatusMessage(WPARAM wParam, LPARAM lParam)
{
    char text[128];
    FormatRecordStatusValue(wParam, lParam, text, sizeof text);
    ShowStatusMessage(text, 2, 0);
    return 0;
}

void CMainFrame::ShowStatusMessage(const char* text, int32_t slot, DWORD priority)
{
    if (slot < 0 || slot > 2 || !m_wndStatusBar.GetSafeHwnd())
        return;
    SlotState& state = m_slots[slot];
    const std::string value = text ? text : "";
    const uint32_t now = GetTickCount();
    const bool recent = state.shownAt != 0 && now - state.shownAt < kStatusHoldMs;
    if (recent && (value == state.text || priority < state.priority))
        return;
    state.text = value;
    state.priority = priority;
    state.shownAt = now;
    if (slot == 0 && m_progressActive)
        return; // the progress owns the message pane until it closes
    m_wndStatusBar.SetPaneText(slot, value.c_str());
}

std::string CMainFrame::StatusText(int32_t slot) const
{
    if (slot < 0 || slot > 2 || !m_wndStatusBar.GetSafeHwnd())
        return {};
    return std::string(static_cast<LPCSTR>(m_wndStatusBar.GetPaneText(slot)));
}

void CMainFrame::BeginStatusProgress(int64_t from, int64_t to, const char* text)
{
    m_progressActive = true;
    m_progressFrom = from;
    m_progressTo = to;
    m_progressPercent = -1;
    m_progressText = text ? text : "";
    SetStatusProgress(from);
}

void CMainFrame::SetStatusProgress(int64_t value)
{
    if (!m_progressActive || !m_wndStatusBar.GetSafeHwnd())
        return;
    const int64_t span = m_progressTo - m_progressFrom;
    int32_t percent = span > 0 ? static_cast<int32_t>((value - m_progressFrom) * 100 / span) : 100;
    percent = percent < 0 ? 0 : percent > 100 ? 100 : percent;
    if (percent == m_progressPercent)
        return; // unchanged: nothing to draw
    m_progressPercent = percent;
    char line[600];
    std::snprintf(line, sizeof line, MainFrameText(IDS_APP_PROGRESS, "%s (%d%%)").c_str(), m_progressText.c_str(),
                  static_cast<int>(percent));
    m_wndStatusBar.SetPaneText(0, line);
}

void CMainFrame::CloseStatusProgress()
{
    if (!m_progressActive)
        return;
    m_progressActive = false;
    m_progressPercent = -1;
    if (m_wndStatusBar.GetSafeHwnd())
        m_wndStatusBar.SetPaneText(0, MainFrameText(IDS_APP_READY, "Ready").c_str());
}

void CMainFrame::UpdateMainWindowTitle()
{
    std::string title = MainFrameText(IDR_MAINFRAME, "Halmora");
    if (CDocument* doc = GetActiveDocument())
    {
        title += " - ";
        title += static_cast<LPCSTR>(doc->GetTitle());
        if (auto* project = dynamic_cast<CProjectDocument*>(doc))
        {
            const std::vector<std::string> tracks = project->TrackNames();
            if (!tracks.empty())
            {
                title += " [";
                for (size_t i = 0; i < tracks.size(); ++i)
                    title += (i ? ", " : "") + tracks[i];
                title += "]";
            }
        }
    }
    if (m_hWnd)
        SetWindowText(title.c_str());
}

LRESULT CMainFrame::OnStatusTextMessage(WPARAM wParam, LPARAM lParam)
{
    std::string text;
    if (lParam)
    {
        char copy[513] = {};
        std::snprintf(copy, sizeof copy, "%s", reinterpret_cast<const char*>(lParam));
        text = copy;
    }
    else
    {
        std::lock_guard<std::mutex> lock(g_statusMutex);
        text = g_statusText;
    }
    const int32_t slot = static_cast<int32_t>(LOWORD(wParam)) <= 2 ? static_cast<int32_t>(LOWORD(wParam)) : 0;
    ShowStatusMessage(text.c_str(), slot, HIWORD(wParam));
    return 0;
}

// A worker's progress step, done here on the main thread.
LRESULT CMainFrame::OnThreadSafeProgress(WPARAM wParam, LPARAM lParam)
{
    routing::HandleThreadSafeProgressMessage(wParam, lParam);
    return 0;
}

LRESULT CMainFrame::OnPostedMessageBox(WPARAM wParam, LPARAM lParam)
{
    if (lParam == 0)
        ShowPostedMessageBox(wParam);
    return 0;
}

LRESULT CMainFrame::OnHandOver(WPARAM, LPARAM)
{
    if (CTav4App* app = GetTav4App())
        app->TakeHandedOverFiles();
    return 0;
}

void CMainFrame::OnStopRequest()
{
    NotifyProjectEvent(nullptr, NotifyType::PlaybackStopped);
}

void CMainFrame::OnHelpTopics()
{
    char help[MAX_PATH] = {};
    GetProgramPath(96, help, MAX_PATH);
    // No help file is shipped yet; when one is installed it is named here.
    std::string text = MainFrameText(IDS_APP_NO_HELP, "No help files are installed with this version of Halmora.");
    if (help[0])
        text += std::string("\n\n") + help;
    MessageBoxText(text.c_str(), MB_OK | MB_ICONINFORMATION);
}

void CMainFrame::OnAppAbout()
{
    char text[512];
    std::snprintf(text, sizeof text, MainFrameText(IDS_APP_ABOUT, "Halmora\nVersion %s").c_str(), HALMORA_VERSION);
    model::RecordUsageEvent("About.fct");
    MessageBoxText(text, MB_OK | MB_ICONINFORMATION);
}

void CMainFrame::OnAppExit()
{
    PostMessage(WM_CLOSE);
}

void CMainFrame::OnUpdateAlwaysEnabled(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(TRUE);
}

void CMainFrame::OnUpdateNotBuilt(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(FALSE);
}

// ---- access ----------------------------------------------------------------------------------------
CMainFrame* GetMainFrame()
{
    return g_mainFrame.load();
}

HWND GetMainFrameHwnd()
{
    return g_mainFrameHwnd.load();
}

bool PostToMainFrame(UINT message, WPARAM wParam, LPARAM lParam)
{
    const HWND frame = g_mainFrameHwnd.load();
    return frame && ::PostMessageA(frame, message, wParam, lParam) != FALSE;
}

LRESULT SendToMainFrame(UINT message, WPARAM wParam, LPARAM lParam)
{
    const HWND frame = g_mainFrameHwnd.load();
    return frame ? ::SendMessageA(frame, message, wParam, lParam) : 0;
}

void SetStatusText(const char* text)
{
    {
        std::lock_guard<std::mutex> lock(g_statusMutex);
        std::snprintf(g_statusText, sizeof g_statusText, "%s", text ? text : "");
    }
    PostToMainFrame(WM_MAINFRAME_STATUS_TEXT, 0, 0);
}

void ShowStatusMessage(const char* text, int32_t slot, DWORD priority)
{
    if (CMainFrame* frame = GetMainFrame())
        frame->ShowStatusMessage(text, slot, priority);
}

void FocusMainFrame()
{
    if (CMainFrame* frame = GetMainFrame())
        frame->SetFocus();
}

// ---- window placement -----------------------------------------------------------------------------
void SaveWindowPlacement(HWND window, const char* name, const char* file)
{
    if (!window || !name)
        return;
    WINDOWPLACEMENT placement{};
    placement.length = sizeof placement;
    if (!GetWindowPlacement(window, &placement))
        return;
    const struct
    {
        const char* key;
        int32_t value;
    } keys[] = {
        {"LeftEdge", placement.rcNormalPosition.left},    {"TopEdge", placement.rcNormalPosition.top},
        {"RightEdge", placement.rcNormalPosition.right},  {"BottomEdge", placement.rcNormalPosition.bottom},
        {"MaxX", placement.ptMaxPosition.x},              {"MaxY", placement.ptMaxPosition.y},
        {"MinX", placement.ptMinPosition.x},              {"MinY", placement.ptMinPosition.y},
        {"ShowCmd", static_cast<int32_t>(placement.showCmd)},
    };
    for (const auto& k : keys)
        WriteIniInt("Windows", (std::string(name) + k.key).c_str(), k.value, file);
}

int32_t RestoreWindowPlacement(HWND window, const char* name, DWORD flags, const char* file)
{
    if (!window || !name)
        return -1;
    const std::string n = name;
    constexpr int32_t kAbsent = INT32_MIN;
    const int32_t left = GetIniInt("Windows", (n + "LeftEdge").c_str(), kAbsent, file);
    const int32_t top = GetIniInt("Windows", (n + "TopEdge").c_str(), kAbsent, file);
    const int32_t right = GetIniInt("Windows", (n + "RightEdge").c_str(), kAbsent, file);
    const int32_t bottom = GetIniInt("Windows", (n + "BottomEdge").c_str(), kAbsent, file);
    if (left == kAbsent || top == kAbsent || right == kAbsent || bottom == kAbsent || right <= left || bottom <= top)
        return (flags & 2) ? SW_SHOWMAXIMIZED : -1;
    WINDOWPLACEMENT placement{};
    placement.length = sizeof placement;
    GetWindowPlacement(window, &placement);
    RECT wanted{left, top, right, bottom};
    if (!(flags & 1))
    {
        const RECT& now = placement.rcNormalPosition;
        wanted.right = wanted.left + (now.right - now.left);
        wanted.bottom = wanted.top + (now.bottom - now.top);
    }
    // Keep the window on a monitor: move it into the work area of the nearest one.
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    if (GetMonitorInfoA(MonitorFromRect(&wanted, MONITOR_DEFAULTTONEAREST), &monitor))
    {
        const RECT& work = monitor.rcWork;
        const int32_t width = std::min<int32_t>(wanted.right - wanted.left, work.right - work.left);
        const int32_t height = std::min<int32_t>(wanted.bottom - wanted.top, work.bottom - work.top);
        wanted.left = std::max<int32_t>(work.left, std::min<int32_t>(wanted.left, work.right - width));
        wanted.top = std::max<int32_t>(work.top, std::min<int32_t>(wanted.top, work.bottom - height));
        wanted.right = wanted.left + width;
        wanted.bottom = wanted.top + height;
    }
    placement.rcNormalPosition = wanted;
    placement.ptMaxPosition = POINT{GetIniInt("Windows", (n + "MaxX").c_str(), -1, file),
                                    GetIniInt("Windows", (n + "MaxY").c_str(), -1, file)};
    placement.ptMinPosition = POINT{GetIniInt("Windows", (n + "MinX").c_str(), -1, file),
                                    GetIniInt("Windows", (n + "MinY").c_str(), -1, file)};
    int32_t show = GetIniInt("Windows", (n + "ShowCmd").c_str(), SW_SHOWNORMAL, file);
    if ((flags & 8) && (show == SW_SHOWMINIMIZED || show == SW_MINIMIZE))
        show = SW_SHOWNORMAL;
    if ((flags & 4) && !IsWindowVisible(window))
        show = SW_HIDE;
    placement.showCmd = static_cast<UINT>(show);
    SetWindowPlacement(window, &placement);
    return show;
}

// ---- modal zones and the status progress --------------------------------------------------------------
CZoneOfModalDialog::CZoneOfModalDialog(int32_t, DWORD, HWND)
{
    g_modalZones.fetch_add(1);
}

CZoneOfModalDialog::~CZoneOfModalDialog()
{
    g_modalZones.fetch_sub(1);
}

bool IsModalZoneActive()
{
    return g_modalZones.load() > 0;
}

void BeginStatusProgress(int64_t from, int64_t to, const char* text)
{
    if (!model::IsPromptMainThread())
        return;
    if (CMainFrame* frame = GetMainFrame())
        frame->BeginStatusProgress(from, to, text);
}

void SetStatusProgress(int64_t value, bool pumpMessages)
{
    if (!model::IsPromptMainThread())
        return;
    if (CMainFrame* frame = GetMainFrame())
    {
        frame->SetStatusProgress(value);
        if (pumpMessages)
            frame->UpdateWindow();
    }
}

void CloseStatusProgress()
{
    if (!model::IsPromptMainThread())
        return;
    if (CMainFrame* frame = GetMainFrame())
        frame->CloseStatusProgress();
}
} // namespace halmora::app
