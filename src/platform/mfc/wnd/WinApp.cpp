#include "platform/mfc/wnd/WinApp.h"

#include "platform/mfc/wnd/AfxWin.h"
#include "platform/mfc/wnd/Frame.h"
#include "platform/msg/MessagePump.h"
#include "platform/profile/ConfigFolder.h"
#include "platform/profile/PrivateProfile.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>

IMPLEMENT_DYNAMIC(CWinThread, CCmdTarget)
IMPLEMENT_DYNAMIC(CWinApp, CWinThread)

namespace halmora::mfc::detail
{
CWinApp* g_app = nullptr;

BOOL FilterThroughApp(MSG* msg)
{
    CWinThread* thread = AfxGetThread();
    return thread != nullptr && thread->PreTranslateMessage(msg);
}
} // namespace halmora::mfc::detail

using halmora::mfc::detail::g_app;

CWinApp* AfxGetApp() { return g_app; }
CWinThread* AfxGetThread() { return g_app; }
CWnd* AfxGetMainWnd() { return g_app != nullptr ? g_app->m_pMainWnd : nullptr; }

LPCSTR AfxGetAppName()
{
    if (g_app != nullptr && g_app->m_pszAppName != nullptr)
        return g_app->m_pszAppName;
    // The program's name from the string table (id 1).
    static const CString name(reinterpret_cast<LPCSTR>(1));
    return name;
}

// ---- CWinThread --------------------------------------------------------------------------------------------
int CWinThread::Run()
{
    // Qt owns the loop: the queue drains from it, every message passes PreTranslateMessage
    // first, and the application's idle work runs whenever the loop is about to wait.
    halmora::msg::AttachQtEventLoop();
    halmora::msg::SetMessageFilter(&halmora::mfc::detail::FilterThroughApp);
    // The idle connection ends with the loop: the thread object may not outlive it.
    const QMetaObject::Connection idle =
        QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock,
                         QCoreApplication::instance(), [this] {
                             for (LONG count = 0; OnIdle(count); ++count)
                             {
                             }
                         });
    int code = QCoreApplication::exec();
    QObject::disconnect(idle);
    halmora::msg::SetMessageFilter(nullptr);
    int exitCode = ExitInstance();
    return code != 0 ? code : exitCode;
}

BOOL CWinThread::OnIdle(LONG lCount)
{
    if (lCount <= 0)
    {
        // The control bars of the main frame show the commands' current state.
        if (m_pMainWnd != nullptr && m_pMainWnd->m_hWnd != nullptr && m_pMainWnd->IsWindowVisible())
        {
            AfxCallWndProc(m_pMainWnd, m_pMainWnd->m_hWnd, WM_IDLEUPDATECMDUI, TRUE, 0);
            m_pMainWnd->SendMessageToDescendants(WM_IDLEUPDATECMDUI, TRUE, 0, TRUE, TRUE);
        }
        return TRUE;
    }
    // The temporary objects FromHandle made are not kept past the message that got them.
    CWnd::DeleteTempMap();
    CMenu::DeleteTempMap();
    CDC::DeleteTempMap();
    CGdiObject::DeleteTempMap();
    CImageList::DeleteTempMap();
    return FALSE;
}

BOOL CWinThread::PreTranslateMessage(MSG* pMsg)
{
    HWND stop = m_pMainWnd != nullptr ? m_pMainWnd->m_hWnd : nullptr;
    if (CWnd::WalkPreTranslateTree(stop, pMsg))
        return TRUE;
    // The main frame sees messages of its other top-level windows too (its accelerators).
    if (m_pMainWnd != nullptr && m_pMainWnd->m_hWnd != nullptr && pMsg->hwnd != nullptr &&
        !::IsChild(m_pMainWnd->m_hWnd, pMsg->hwnd) && pMsg->hwnd != m_pMainWnd->m_hWnd)
        return m_pMainWnd->PreTranslateMessage(pMsg);
    return FALSE;
}

// ---- CWinApp ---------------------------------------------------------------------------------------------------
CWinApp::CWinApp(LPCSTR lpszAppName)
{
    if (lpszAppName != nullptr)
    {
        m_strAppName = lpszAppName;
        m_pszAppName = m_strAppName;
    }
    // One application object: a second one replaces the first for AfxGetApp.
    g_app = this;
}

CWinApp::~CWinApp()
{
    for (POSITION pos = m_templates.GetHeadPosition(); pos != nullptr;)
        delete static_cast<CDocTemplate*>(m_templates.GetNext(pos));
    m_templates.RemoveAll();
    if (g_app == this)
        g_app = nullptr;
}

int CWinApp::ExitInstance()
{
    SaveRecentFileList();
    return 0;
}

BOOL CWinApp::OnIdle(LONG lCount)
{
    return CWinThread::OnIdle(lCount);
}

void CWinApp::AddDocTemplate(CDocTemplate* pTemplate)
{
    if (pTemplate != nullptr)
        m_templates.AddTail(pTemplate);
}

CDocument* CWinApp::OpenDocumentFile(LPCSTR lpszFileName)
{
    if (m_templates.IsEmpty() || lpszFileName == nullptr)
        return nullptr;
    // A document already open for the file is shown instead of opened twice.
    for (POSITION t = m_templates.GetHeadPosition(); t != nullptr;)
    {
        CDocTemplate* tmpl = static_cast<CDocTemplate*>(m_templates.GetNext(t));
        for (POSITION d = tmpl->GetFirstDocPosition(); d != nullptr;)
        {
            CDocument* doc = tmpl->GetNextDoc(d);
            if (doc->GetPathName().CompareNoCase(lpszFileName) == 0)
            {
                POSITION v = doc->GetFirstViewPosition();
                if (CView* view = v != nullptr ? doc->GetNextView(v) : nullptr)
                    if (CFrameWnd* frame = view->GetParentFrame())
                        frame->ActivateFrame();
                return doc;
            }
        }
    }
    return static_cast<CDocTemplate*>(m_templates.GetHead())->OpenDocumentFile(lpszFileName);
}

void CWinApp::OnFileNew()
{
    if (!m_templates.IsEmpty())
        static_cast<CDocTemplate*>(m_templates.GetHead())->OpenDocumentFile(nullptr);
}

BOOL CWinApp::SaveAllModified()
{
    for (POSITION t = m_templates.GetHeadPosition(); t != nullptr;)
        if (!static_cast<CDocTemplate*>(m_templates.GetNext(t))->SaveAllModified())
            return FALSE;
    return TRUE;
}

void CWinApp::CloseAllDocuments(BOOL bEndSession)
{
    for (POSITION t = m_templates.GetHeadPosition(); t != nullptr;)
        static_cast<CDocTemplate*>(m_templates.GetNext(t))->CloseAllDocuments(bEndSession);
}

CString CWinApp::ProfilePath() const
{
    if (m_pszProfileName != nullptr)
        return m_pszProfileName;
    return CString((halmora::profile::UserConfigFolder() + "/" + AfxGetAppName() + ".ini").c_str());
}

UINT CWinApp::GetProfileInt(LPCSTR section, LPCSTR entry, int nDefault)
{
    return GetPrivateProfileIntA(section, entry, nDefault, ProfilePath());
}

BOOL CWinApp::WriteProfileInt(LPCSTR section, LPCSTR entry, int nValue)
{
    CString text;
    text.Format("%d", nValue);
    return WritePrivateProfileStringA(section, entry, text, ProfilePath());
}

CString CWinApp::GetProfileString(LPCSTR section, LPCSTR entry, LPCSTR lpszDefault)
{
    // Grows the buffer until the value fits (the call cuts long values).
    CString value;
    for (DWORD size = 256;; size *= 2)
    {
        DWORD got = GetPrivateProfileStringA(section, entry, lpszDefault != nullptr ? lpszDefault : "",
                                             value.GetBuffer(static_cast<int>(size)), size + 1, ProfilePath());
        value.ReleaseBuffer(static_cast<int>(got));
        if (got < size)
            return value;
    }
}

BOOL CWinApp::WriteProfileString(LPCSTR section, LPCSTR entry, LPCSTR lpszValue)
{
    return WritePrivateProfileStringA(section, entry, lpszValue, ProfilePath());
}

void CWinApp::LoadStdProfileSettings(UINT nMaxMRU)
{
    m_nMaxMRU = nMaxMRU;
    m_recent.RemoveAll();
    for (UINT i = 1; i <= nMaxMRU; ++i)
    {
        CString key;
        key.Format("File%u", i);
        CString name = GetProfileString("Recent File List", key);
        if (!name.IsEmpty())
            m_recent.Add(name);
    }
}

void CWinApp::AddToRecentFileList(LPCSTR lpszPathName)
{
    if (m_nMaxMRU == 0 || lpszPathName == nullptr || *lpszPathName == 0)
        return;
    for (INT_PTR i = m_recent.GetSize() - 1; i >= 0; --i)
        if (m_recent[i].CompareNoCase(lpszPathName) == 0)
            m_recent.RemoveAt(i);
    m_recent.InsertAt(0, lpszPathName);
    if (m_recent.GetSize() > static_cast<INT_PTR>(m_nMaxMRU))
        m_recent.SetSize(m_nMaxMRU);
    SaveRecentFileList();
}

void CWinApp::RemoveFromRecentFileList(int nIndex)
{
    if (nIndex < 0 || nIndex >= GetRecentFileCount())
        return;
    m_recent.RemoveAt(nIndex);
    SaveRecentFileList();
}

void CWinApp::SaveRecentFileList()
{
    if (m_nMaxMRU == 0)
        return;
    for (UINT i = 1; i <= m_nMaxMRU; ++i)
    {
        CString key;
        key.Format("File%u", i);
        WriteProfileString("Recent File List", key, i <= static_cast<UINT>(m_recent.GetSize()) ? m_recent[i - 1].GetString() : nullptr);
    }
}
