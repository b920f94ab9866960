#include "app/WaitWindows.h"

#include "app/AppResources.h"
#include "app/MainFrame.h"

#include "model/store/SampleCancel.h"
#include "osal/ProgramText.h"
#include "platform/controls/RangeControls.h"

#include <cstdio>

namespace halmora::app
{
namespace
{
CAbortWindow* g_registeredAbortWindow = nullptr;
} // namespace

CPleaseWait::CPleaseWait(const char* text, CWnd* parent)
{
    if (m_dialog.Create(IDD_PLEASE_WAIT, parent ? parent : GetMainFrame()))
    {
        if (text && *text)
            SetText(text);
        m_dialog.CenterWindow();
        m_dialog.ShowWindow(SW_SHOWNOACTIVATE);
        m_dialog.UpdateWindow();
    }
}

CPleaseWait::~CPleaseWait()
{
    if (m_dialog.GetSafeHwnd())
        m_dialog.DestroyWindow();
}

void CPleaseWait::SetText(const char* text)
{
    if (m_dialog.GetSafeHwnd())
        SetDlgItemTextA(m_dialog.m_hWnd, IDC_PLEASE_WAIT_TEXT, text ? text : "");
}

void CPleaseWait::Hide()
{
    if (m_dialog.GetSafeHwnd())
        m_dialog.ShowWindow(SW_HIDE);
}

CAbortWindow::CAbortWindow(const char* text, bool withProgress, CWnd* parent)
{
    GetSampleCancelState().continueFlag.store(1);
    if (!Create(IDD_ABORT_PROGRESS, parent ? parent : GetMainFrame()))
        return;
    SetText(text);
    if (CWnd* bar = GetDlgItem(IDC_ABORT_PROGRESS))
    {
        bar->SendMessage(PBM_SETRANGE32, 0, 1000);
        if (!withProgress)
            bar->ShowWindow(SW_HIDE);
    }
    if (!withProgress)
        if (CWnd* percent = GetDlgItem(IDC_ABORT_PERCENT))
            percent->ShowWindow(SW_HIDE);
    CenterWindow();
    ShowWindow(SW_SHOWNOACTIVATE);
    UpdateWindow();
    g_registeredAbortWindow = this;
}

CAbortWindow::~CAbortWindow()
{
    if (g_registeredAbortWindow == this)
        g_registeredAbortWindow = nullptr;
    if (GetSafeHwnd())
        DestroyWindow();
}

CAbortWindow* CAbortWindow::Current()
{
    return g_registeredAbortWindow;
}

void CAbortWindow::SetText(const char* text)
{
    if (GetSafeHwnd())
        SetDlgItemTextA(m_hWnd, IDC_ABORT_TEXT, text ? text : "");
}

void CAbortWindow::SetFraction(double fraction)
{
    if (!GetSafeHwnd())
        return;
    fraction = fraction < 0.0 ? 0.0 : fraction > 1.0 ? 1.0 : fraction;
    if (CWnd* bar = GetDlgItem(IDC_ABORT_PROGRESS))
        bar->SendMessage(PBM_SETPOS, static_cast<WPARAM>(fraction * 1000.0 + 0.5), 0);
    const auto percent = static_cast<int32_t>(fraction * 100.0 + 0.5);
    if (percent == m_percent)
        return;
    m_percent = percent;
    char text[16];
    std::snprintf(text, sizeof text, "%d %%", static_cast<int>(percent));
    SetDlgItemTextA(m_hWnd, IDC_ABORT_PERCENT, text);
}

BOOL CAbortWindow::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (LOWORD(wParam) == IDC_ABORT_BUTTON && HIWORD(wParam) == BN_CLICKED)
    {
        Abort();
        return TRUE;
    }
    return CDialog::OnCommand(wParam, lParam);
}

void CAbortWindow::OnCancel()
{
    // Escape aborts as the button does; the window stays until its owner ends the operation.
    Abort();
}

void CAbortWindow::Abort()
{
    if (m_aborted)
        return;
    m_aborted = true;
    GetSampleCancelState().continueFlag.store(0);
    const char* text = GetProgramText(283, "Action was aborted by the user !");
    SetText(text ? text : "Action was aborted by the user !");
    if (CWnd* button = GetDlgItem(IDC_ABORT_BUTTON))
        button->EnableWindow(FALSE);
}

void UpdateProgressDisplay(CAbortWindow* window, double fraction)
{
    if (window)
        window->SetFraction(fraction);
}
} // namespace halmora::app
