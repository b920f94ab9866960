// The modeless windows of long operations: the please-wait window (a text while a scope lasts)
// and the abort window (a text line, a progress bar with its percentage and the "Abort
// Processing" button). Aborting clears the continue flag that long operations test between
// steps and marks the window aborted. One abort window is registered program-wide while it exists.
// Thread: the user-interface thread.
#pragma once

#include "platform/mfc/wnd/AfxWin.h"

#include <cstdint>

namespace halmora::app
{
class CPleaseWait
{
public:
    explicit CPleaseWait(const char* text = nullptr, CWnd* parent = nullptr);
    ~CPleaseWait();
    CPleaseWait(const CPleaseWait&) = delete;
    CPleaseWait& operator=(const CPleaseWait&) = delete;
    void SetText(const char* text);
    void Hide();
    HWND GetSafeHwnd() const { return m_dialog.GetSafeHwnd(); }

private:
    CDialog m_dialog;
};

class CAbortWindow : public CDialog
{
public:
    // Sets the continue flag (a new operation starts) and shows the window.
    explicit CAbortWindow(const char* text, bool withProgress = true, CWnd* parent = nullptr);
    ~CAbortWindow() override;
    void SetText(const char* text);
    // The bar's position for a fraction 0..1 (clamped) and the percent text.
    void SetFraction(double fraction);
    bool Aborted() const { return m_aborted; }
    // The window that is registered now, or null.
    static CAbortWindow* Current();

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnCancel() override;

private:
    void Abort();
    bool m_aborted = false;
    int32_t m_percent = -1;
};

// Sets an abort window's bar and percent text (fraction 0..1); nothing without a window.
void UpdateProgressDisplay(CAbortWindow* window, double fraction);
} // namespace halmora::app
