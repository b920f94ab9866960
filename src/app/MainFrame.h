// The main frame: the program's MDI frame window with its menu, status bar (message pane, two
// status slots, the progress shown in the message pane), its 30 ms timer, the handlers of the
// messages other subsystems post to it (status text, posted message boxes, files handed over
// by a second start, the stop command) and its close handling, which asks to save changed
// projects and keeps the window placement for the next start.
//
// The access functions below may be called before the frame exists and from any thread where
// they say so. Thread: the user-interface thread unless a function says otherwise.
#pragma once

#include "model/base/ChangeChannel.h"
#include "platform/mfc/wnd/AfxWin.h"

#include <cstdint>
#include <optional>
#include <string>

struct ProjektInfo;

namespace halmora::app
{
// Messages of the main frame.
constexpr UINT WM_MAINFRAME_STATUS_TEXT = 1144; // wParam low word: slot 0..2, high word: flags; lParam: text (null: the shared status text)
constexpr UINT WM_MAINFRAME_MESSAGE_BOX = 1145; // lParam 0: show the shared message text with box type wParam
constexpr UINT WM_MAINFRAME_HAND_OVER = 1190;   // a second start handed its files over (the hand-over queue)
constexpr UINT_PTR kMainFrameTimerId = 5173;
constexpr UINT kMainFrameTimerMs = 30;
// The stop command posted by engine threads (raises project notification 7).
constexpr UINT ID_TRANSPORT_STOP_REQUEST = 33965;

class CMainFrame : public CMDIFrameWnd
{
    DECLARE_DYNAMIC(CMainFrame)
public:
    CMainFrame();
    ~CMainFrame() override;

    // Shows text in status slot 0..2 (0 the message pane). The same text again, or a text of
    // lower priority while a text of higher priority is under 1000 ms old, is dropped.
    void ShowStatusMessage(const char* text, int32_t slot, DWORD priority);
    std::string StatusText(int32_t slot) const;

    // The status-bar progress over [from, to] with a text (main thread only).
    void BeginStatusProgress(int64_t from, int64_t to, const char* text);
    void SetStatusProgress(int64_t value);
    void CloseStatusProgress();
    bool StatusProgressActive() const { return m_progressActive; }

    // The title: the program's name, then the active project's name and its tracks.
    void UpdateMainWindowTitle();

    CStatusBar m_wndStatusBar;

protected:
    int OnCreate(LPCREATESTRUCT lpcs);
    void OnClose();
    void OnDestroy();
    void OnTimer(UINT_PTR nIDEvent);
    LRESULT OnStatusTextMessage(WPARAM wParam, LPARAM lParam);
    LRESULT OnPostedMessageBox(WPARAM wParam, LPARAM lParam);
    LRESULT OnThreadSafeProgress(WPARAM wParam, LPARAM lParam);
    LRESULT OnHandOver(WPARAM wParam, LPARAM lParam);
    LRESULT OnRecordBufferMessage(WPARAM wParam, LPARAM lParam);
    LRESULT OnRecordStopMessage(WPARAM wParam, LPARAM lParam);
    LRESULT OnRecordStatusMessage(WPARAM wParam, LPARAM lParam);
    void OnStopRequest();
    void OnHelpTopics();
    void OnAppAbout();
    void OnAppExit();
    void OnUpdateAlwaysEnabled(CCmdUI* pCmdUI);
    void OnUpdateNotBuilt(CCmdUI* pCmdUI);
    DECLARE_MESSAGE_MAP()

private:
    struct SlotState
    {
        std::string text;
        DWORD priority = 0;
        uint32_t shownAt = 0;
    };
    SlotState m_slots[3];
    bool m_progressActive = false;
    int64_t m_progressFrom = 0;
    int64_t m_progressTo = 0;
    int32_t m_progressPercent = -1;
    std::string m_progressText;
    // The title follows the changes that name it (a project's caption, the program's modes).
    std::optional<model::ChangeSubscription> m_titleChanges;
};

// ---- access to the main frame -------------------------------------------------------------------
// The frame, or null before it exists and after it is gone.
CMainFrame* GetMainFrame();
// Its window (any thread), or null.
HWND GetMainFrameHwnd();
// Posts a message when the frame exists (any thread); false otherwise.
bool PostToMainFrame(UINT message, WPARAM wParam, LPARAM lParam);
// Sends a message and answers the result; 0 without a frame.
LRESULT SendToMainFrame(UINT message, WPARAM wParam, LPARAM lParam);
// Copies a text into the frame's shared status buffer (at most 512 bytes) and posts 1144 (any thread).
void SetStatusText(const char* text);
// The status slot's text through the frame; nothing without one.
void ShowStatusMessage(const char* text, int32_t slot, DWORD priority);
void FocusMainFrame();

// ---- window placement (section "Windows" of the program profile) -----------------------------
// Writes name + LeftEdge, TopEdge, RightEdge, BottomEdge, MaxX, MaxY, MinX, MinY, ShowCmd.
void SaveWindowPlacement(HWND window, const char* name, const char* file = nullptr);
// Reads them back and places the window (flags 1: the size too, 2: maximised when nothing is
// stored, 4: a hidden window stays hidden, 8: minimised comes back normal), keeping it on a
// monitor. The show command to use; -1 when nothing was stored.
int32_t RestoreWindowPlacement(HWND window, const char* name, DWORD flags, const char* file = nullptr);

// ---- modal zones and status progress without a frame ---------------------------------------------
// Marks a running modal dialog for its lifetime (nesting counted program-wide).
class CZoneOfModalDialog
{
public:
    explicit CZoneOfModalDialog(int32_t code = -1, DWORD flags = 0, HWND window = nullptr);
    ~CZoneOfModalDialog();
    CZoneOfModalDialog(const CZoneOfModalDialog&) = delete;
    CZoneOfModalDialog& operator=(const CZoneOfModalDialog&) = delete;
};
bool IsModalZoneActive();

void BeginStatusProgress(int64_t from, int64_t to, const char* text);
void SetStatusProgress(int64_t value, bool pumpMessages);
void CloseStatusProgress();
} // namespace halmora::app
