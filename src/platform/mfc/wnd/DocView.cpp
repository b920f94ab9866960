#include "platform/mfc/wnd/DocView.h"

#include "platform/mfc/Archive.h"
#include "platform/files/FileApi.h"
#include "platform/kernel/LastError.h"
#include "platform/mfc/File.h"
#include "platform/mfc/wnd/AfxWin.h"
#include "platform/mfc/wnd/Frame.h"
#include "platform/mfc/wnd/WinApp.h"

IMPLEMENT_DYNAMIC(CDocument, CCmdTarget)
IMPLEMENT_DYNAMIC(CView, CWnd)
IMPLEMENT_DYNAMIC(CScrollView, CView)
IMPLEMENT_DYNAMIC(CDocTemplate, CCmdTarget)
IMPLEMENT_DYNAMIC(CMultiDocTemplate, CDocTemplate)
IMPLEMENT_DYNAMIC(CSingleDocTemplate, CDocTemplate)

BEGIN_MESSAGE_MAP(CView, CWnd)
    ON_WM_PAINT()
    ON_WM_CREATE()
    ON_WM_DESTROY()
    ON_WM_MOUSEACTIVATE()
    ON_MESSAGE(WM_INITIALUPDATE, &CView::OnInitialUpdateMessage)
END_MESSAGE_MAP()

BEGIN_MESSAGE_MAP(CScrollView, CView)
    ON_WM_SIZE()
    ON_WM_HSCROLL()
    ON_WM_VSCROLL()
    ON_WM_MOUSEWHEEL()
END_MESSAGE_MAP()

// ---- CDocument ------------------------------------------------------------------------------------------------
CDocument::~CDocument()
{
    // Views left (a document deleted while shown) forget it.
    for (POSITION pos = m_viewList.GetHeadPosition(); pos != nullptr;)
        static_cast<CView*>(m_viewList.GetNext(pos))->m_pDocument = nullptr;
    if (m_pDocTemplate != nullptr)
        m_pDocTemplate->RemoveDocument(this);
}

void CDocument::SetTitle(LPCSTR lpszTitle)
{
    m_strTitle = lpszTitle;
    for (POSITION pos = m_viewList.GetHeadPosition(); pos != nullptr;)
        if (CFrameWnd* frame = static_cast<CView*>(m_viewList.GetNext(pos))->GetParentFrame())
            frame->OnUpdateFrameTitle(TRUE);
}

void CDocument::SetPathName(LPCSTR lpszPathName, BOOL bAddToMRU)
{
    m_strPathName = lpszPathName;
    CString name = m_strPathName;
    int slash = name.ReverseFind('/');
    SetTitle(slash >= 0 ? name.Mid(slash + 1) : name);
    if (bAddToMRU && AfxGetApp() != nullptr)
        AfxGetApp()->AddToRecentFileList(lpszPathName);
}

void CDocument::AddView(CView* pView)
{
    if (pView == nullptr || pView->m_pDocument == this)
        return;
    m_viewList.AddTail(pView);
    pView->m_pDocument = this;
    OnChangedViewList();
}

void CDocument::RemoveView(CView* pView)
{
    if (pView == nullptr || pView->m_pDocument != this)
        return;
    if (POSITION pos = m_viewList.Find(pView))
        m_viewList.RemoveAt(pos);
    pView->m_pDocument = nullptr;
    OnChangedViewList();
}

void CDocument::OnChangedViewList()
{
    // The last view gone closes an auto-deleting document.
    if (m_viewList.IsEmpty() && m_bAutoDelete)
        OnCloseDocument();
}

void CDocument::UpdateAllViews(CView* pSender, LPARAM lHint, CObject* pHint)
{
    for (POSITION pos = m_viewList.GetHeadPosition(); pos != nullptr;)
    {
        CView* view = static_cast<CView*>(m_viewList.GetNext(pos));
        if (view != pSender)
            view->OnUpdate(pSender, lHint, pHint);
    }
}

BOOL CDocument::OnNewDocument()
{
    DeleteContents();
    m_strPathName.Empty();
    SetModifiedFlag(FALSE);
    return TRUE;
}

BOOL CDocument::OnOpenDocument(LPCSTR lpszPathName)
{
    CFile file;
    CFileException error;
    if (!file.Open(lpszPathName, CFile::modeRead | CFile::shareDenyWrite, &error))
    {
        char text[512];
        error.GetErrorMessage(text, sizeof text);
        AfxMessageBox(text, MB_ICONEXCLAMATION);
        return FALSE;
    }
    DeleteContents();
    try
    {
        CArchive ar(&file, CArchive::load);
        Serialize(ar);
        ar.Close();
    }
    catch (CException* e)
    {
        char text[512] = "The file could not be read.";
        e->GetErrorMessage(text, sizeof text);
        e->Delete();
        DeleteContents();
        AfxMessageBox(text, MB_ICONEXCLAMATION);
        return FALSE;
    }
    SetModifiedFlag(FALSE);
    return TRUE;
}

BOOL CDocument::OnSaveDocument(LPCSTR lpszPathName)
{
    // Written beside the file first and moved over it, so a failed save keeps the old file.
    CString temp = CString(lpszPathName) + ".saving";
    try
    {
        {
            CFile file(temp, CFile::modeCreate | CFile::modeWrite | CFile::osWriteThrough);
            CArchive ar(&file, CArchive::store);
            Serialize(ar);
            ar.Close();
            file.Close();
        }
        if (!MoveFileExA(temp, lpszPathName, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            AfxThrowFileException(CFileException::OsErrorToException(static_cast<LONG>(GetLastError())),
                                  static_cast<LONG>(GetLastError()), lpszPathName);
    }
    catch (CException* e)
    {
        char text[512] = "The file could not be written.";
        e->GetErrorMessage(text, sizeof text);
        e->Delete();
        DeleteFileA(temp);
        AfxMessageBox(text, MB_ICONEXCLAMATION);
        return FALSE;
    }
    SetModifiedFlag(FALSE);
    return TRUE;
}

BOOL CDocument::SaveModified()
{
    if (!IsModified())
        return TRUE;
    CString prompt;
    prompt.Format("Save changes to %s?", m_strTitle.IsEmpty() ? "the document" : m_strTitle.GetString());
    switch (AfxMessageBox(prompt, MB_YESNOCANCEL | MB_ICONQUESTION))
    {
    case IDCANCEL: return FALSE;
    case IDYES:
        // A document without a file has nowhere to go: the save-as step belongs to the program.
        return !m_strPathName.IsEmpty() && OnSaveDocument(m_strPathName);
    default: return TRUE;
    }
}

void CDocument::OnCloseDocument()
{
    // The frames go first (their views leave the list), then the document.
    BOOL autoDelete = m_bAutoDelete;
    m_bAutoDelete = FALSE;
    while (!m_viewList.IsEmpty())
    {
        CView* view = static_cast<CView*>(m_viewList.GetHead());
        CFrameWnd* frame = view->GetParentFrame();
        if (frame != nullptr)
            frame->DestroyWindow();
        else
            view->DestroyWindow();
        if (!m_viewList.IsEmpty() && m_viewList.GetHead() == view)
            RemoveView(view); // a view without a window
    }
    m_bAutoDelete = autoDelete;
    DeleteContents();
    if (m_bAutoDelete)
        delete this;
}

BOOL CDocument::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
    if (CCmdTarget::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    return m_pDocTemplate != nullptr && m_pDocTemplate->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

// ---- CView --------------------------------------------------------------------------------------------------------
CFrameWnd* CView::GetParentFrame() const
{
    for (HWND h = ::GetParent(m_hWnd); h != nullptr; h = ::GetParent(h))
        if (CWnd* w = CWnd::FromHandlePermanent(h); w != nullptr && w->IsKindOf(RUNTIME_CLASS(CFrameWnd)))
            return static_cast<CFrameWnd*>(w);
    return nullptr;
}

BOOL CView::PreCreateWindow(CREATESTRUCT& cs)
{
    if (cs.lpszClass == nullptr)
        cs.lpszClass = AfxRegisterWndClass(CS_DBLCLKS, LoadCursorA(nullptr, IDC_ARROW),
                                           reinterpret_cast<HBRUSH>(static_cast<intptr_t>(COLOR_WINDOW + 1)));
    return TRUE;
}

int CView::OnCreate(LPCREATESTRUCT lpcs)
{
    if (CWnd::OnCreate(lpcs) == -1)
        return -1;
    CCreateContext* context = static_cast<CCreateContext*>(lpcs->lpCreateParams);
    if (context != nullptr && context->m_pCurrentDoc != nullptr)
        context->m_pCurrentDoc->AddView(this);
    return 0;
}

void CView::OnDestroy()
{
    CFrameWnd* frame = GetParentFrame();
    if (frame != nullptr && frame->GetActiveView() == this)
        frame->SetActiveView(nullptr, FALSE);
    CWnd::OnDestroy();
}

void CView::PostNcDestroy()
{
    if (m_pDocument != nullptr)
        m_pDocument->RemoveView(this);
    delete this;
}

int CView::OnMouseActivate(CWnd* pDesktopWnd, UINT nHitTest, UINT message)
{
    int result = CWnd::OnMouseActivate(pDesktopWnd, nHitTest, message);
    if (CFrameWnd* frame = GetParentFrame())
    {
        frame->SetActiveView(this);
        if (frame->IsKindOf(RUNTIME_CLASS(CMDIChildWnd)))
            static_cast<CMDIChildWnd*>(frame)->MDIActivate();
    }
    return result;
}

void CView::OnPaint()
{
    CPaintDC dc(this);
    OnPrepareDC(&dc);
    OnDraw(&dc);
}

void CView::OnInitialUpdate()
{
    OnUpdate(nullptr, 0, nullptr);
}

void CView::OnUpdate(CView*, LPARAM, CObject*)
{
    Invalidate(TRUE);
}

void CView::OnActivateView(BOOL bActivate, CView* pActivateView, CView*)
{
    if (bActivate && pActivateView == this && m_hWnd != nullptr)
        SetFocus();
}

LRESULT CView::OnInitialUpdateMessage(WPARAM, LPARAM)
{
    OnInitialUpdate();
    return 0;
}

BOOL CView::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
    if (CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    return m_pDocument != nullptr && m_pDocument->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

// ---- CScrollView ---------------------------------------------------------------------------------------------------
void CScrollView::SetScrollSizes(int, SIZE sizeTotal, const SIZE& sizePage, const SIZE& sizeLine)
{
    m_totalDev = sizeTotal;
    m_pageDev = sizePage;
    m_lineDev = sizeLine;
    if (m_hWnd != nullptr)
        UpdateBars();
}

CPoint CScrollView::GetScrollPosition() const
{
    return CPoint(GetScrollPos(SB_HORZ), GetScrollPos(SB_VERT));
}

void CScrollView::ScrollToPosition(POINT pt)
{
    SetScrollPos(SB_HORZ, pt.x);
    SetScrollPos(SB_VERT, pt.y);
    Invalidate();
}

void CScrollView::OnPrepareDC(CDC* pDC)
{
    CPoint pos = GetScrollPosition();
    pDC->SetViewportOrg(-pos.x, -pos.y);
}

void CScrollView::UpdateBars()
{
    CRect client;
    GetClientRect(&client);
    for (int bar : {SB_HORZ, SB_VERT})
    {
        SCROLLINFO si = {};
        si.fMask = SIF_RANGE | SIF_PAGE;
        si.nMin = 0;
        si.nMax = (bar == SB_HORZ ? m_totalDev.cx : m_totalDev.cy) - 1;
        si.nPage = static_cast<UINT>(bar == SB_HORZ ? client.Width() : client.Height());
        SetScrollInfo(bar, &si, TRUE);
    }
}

void CScrollView::OnSize(UINT nType, int cx, int cy)
{
    CView::OnSize(nType, cx, cy);
    UpdateBars();
}

void CScrollView::ScrollBy(int bar, int code, int thumb)
{
    CRect client;
    GetClientRect(&client);
    const int page = bar == SB_HORZ ? (m_pageDev.cx > 0 ? m_pageDev.cx : client.Width())
                                    : (m_pageDev.cy > 0 ? m_pageDev.cy : client.Height());
    const int line = bar == SB_HORZ ? (m_lineDev.cx > 0 ? m_lineDev.cx : std::max(1, page / 10))
                                    : (m_lineDev.cy > 0 ? m_lineDev.cy : std::max(1, page / 10));
    const int total = bar == SB_HORZ ? m_totalDev.cx : m_totalDev.cy;
    const int visible = bar == SB_HORZ ? client.Width() : client.Height();
    int pos = GetScrollPos(bar);
    switch (code)
    {
    case SB_LINEUP: pos -= line; break;
    case SB_LINEDOWN: pos += line; break;
    case SB_PAGEUP: pos -= page; break;
    case SB_PAGEDOWN: pos += page; break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: pos = thumb; break;
    case SB_TOP: pos = 0; break;
    case SB_BOTTOM: pos = total; break;
    default: return;
    }
    pos = std::clamp(pos, 0, std::max(0, total - visible));
    SetScrollPos(bar, pos);
    Invalidate();
}

void CScrollView::OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar)
{
    if (pScrollBar != nullptr)
        return CView::OnHScroll(nSBCode, nPos, pScrollBar);
    ScrollBy(SB_HORZ, static_cast<int>(nSBCode), static_cast<int>(nPos));
}

void CScrollView::OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar)
{
    if (pScrollBar != nullptr)
        return CView::OnVScroll(nSBCode, nPos, pScrollBar);
    ScrollBy(SB_VERT, static_cast<int>(nSBCode), static_cast<int>(nPos));
}

BOOL CScrollView::OnMouseWheel(UINT, short zDelta, CPoint)
{
    for (int n = std::abs(zDelta) / 40; n > 0; --n)
        ScrollBy(SB_VERT, zDelta > 0 ? SB_LINEUP : SB_LINEDOWN, 0);
    return TRUE;
}

// ---- templates -----------------------------------------------------------------------------------------------------
CDocTemplate::CDocTemplate(UINT nIDResource, CRuntimeClass* pDocClass, CRuntimeClass* pFrameClass,
                           CRuntimeClass* pViewClass)
    : m_nIDResource(nIDResource), m_pDocClass(pDocClass), m_pFrameClass(pFrameClass), m_pViewClass(pViewClass)
{
    m_hMenuShared = ::LoadMenuA(nullptr, reinterpret_cast<LPCSTR>(static_cast<uintptr_t>(nIDResource)));
}

CDocTemplate::~CDocTemplate()
{
    if (m_hMenuShared != nullptr)
        ::DestroyMenu(m_hMenuShared);
}

void CDocTemplate::AddDocument(CDocument* pDoc)
{
    pDoc->m_pDocTemplate = this;
}

void CDocTemplate::RemoveDocument(CDocument* pDoc)
{
    pDoc->m_pDocTemplate = nullptr;
}

CDocument* CDocTemplate::CreateNewDocument()
{
    CObject* object = m_pDocClass != nullptr ? m_pDocClass->CreateObject() : nullptr;
    if (object == nullptr || !object->IsKindOf(RUNTIME_CLASS(CDocument)))
    {
        delete object; // a template that names no document class that can be made
        return nullptr;
    }
    CDocument* doc = static_cast<CDocument*>(object);
    AddDocument(doc);
    return doc;
}

CFrameWnd* CDocTemplate::CreateNewFrame(CDocument* pDoc, CFrameWnd* pOther)
{
    CObject* object = m_pFrameClass != nullptr ? m_pFrameClass->CreateObject() : nullptr;
    if (object == nullptr || !object->IsKindOf(RUNTIME_CLASS(CFrameWnd)))
    {
        delete object;
        return nullptr;
    }
    CFrameWnd* frame = static_cast<CFrameWnd*>(object);
    CCreateContext context;
    context.m_pCurrentFrame = pOther;
    context.m_pCurrentDoc = pDoc;
    context.m_pNewViewClass = m_pViewClass;
    context.m_pNewDocTemplate = this;
    // A frame that fails deletes itself (PostNcDestroy).
    if (!frame->LoadFrame(m_nIDResource, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE, nullptr, &context))
        return nullptr;
    return frame;
}

void CDocTemplate::InitialUpdateFrame(CFrameWnd* pFrame, CDocument* pDoc, BOOL bMakeVisible)
{
    pFrame->InitialUpdateFrame(pDoc, bMakeVisible);
}

void CDocTemplate::CloseAllDocuments(BOOL)
{
    for (POSITION pos = GetFirstDocPosition(); pos != nullptr;)
    {
        CDocument* doc = GetNextDoc(pos);
        doc->OnCloseDocument();
    }
}

BOOL CDocTemplate::SaveAllModified()
{
    for (POSITION pos = GetFirstDocPosition(); pos != nullptr;)
        if (!GetNextDoc(pos)->SaveModified())
            return FALSE;
    return TRUE;
}

namespace halmora::mfc::detail
{
// Reading a file may show a message (a refusal, a notice), whose modal loop serves the rest of
// the program: the main window can be closed meanwhile, which closes every document and
// destroys its frame. The document is kept alive through its own read (it still runs on it),
// and afterwards the caller learns whether its frame survived.
class OpeningDocument
{
public:
    OpeningDocument(CDocument* doc, CFrameWnd* frame)
        : m_doc(doc), m_frame(frame), m_hwnd(frame != nullptr ? frame->m_hWnd : nullptr), m_autoDelete(doc->m_bAutoDelete)
    {
        m_doc->m_bAutoDelete = FALSE;
    }
    ~OpeningDocument()
    {
        if (!m_closed)
            m_doc->m_bAutoDelete = m_autoDelete;
    }
    OpeningDocument(const OpeningDocument&) = delete;
    OpeningDocument& operator=(const OpeningDocument&) = delete;

    // The frame is still the one made for the document (a closed window's handle may be reused).
    bool FrameAlive() const
    {
        return m_hwnd != nullptr && ::IsWindow(m_hwnd) && CWnd::FromHandlePermanent(m_hwnd) == m_frame;
    }
    // The frame went while the document was read: the document closes now, as the close asked
    // (what it read, a project and its lock, is let go) and an auto-deleting one goes.
    void CloseAfterLostFrame()
    {
        m_doc->m_bAutoDelete = m_autoDelete;
        m_closed = true;
        m_doc->OnCloseDocument();
    }

private:
    CDocument* m_doc;
    CFrameWnd* m_frame;
    HWND m_hwnd;
    BOOL m_autoDelete;
    bool m_closed = false;
};

// A document with a frame and a view: new (lpszPathName null) or read from the file.
CDocument* OpenInNewFrame(CDocTemplate* tmpl, CDocument* doc, LPCSTR lpszPathName, BOOL bMakeVisible,
                          int& untitledCount)
{
    CFrameWnd* frame = tmpl->CreateNewFrame(doc, nullptr);
    if (frame == nullptr)
    {
        delete doc;
        return nullptr;
    }
    bool read = false;
    {
        OpeningDocument opening(doc, frame);
        if (lpszPathName == nullptr)
        {
            CString title;
            title.Format("Untitled%d", ++untitledCount);
            doc->SetTitle(title);
            read = doc->OnNewDocument() != FALSE;
        }
        else
            read = doc->OnOpenDocument(lpszPathName) != FALSE;
        if (!opening.FrameAlive())
        {
            opening.CloseAfterLostFrame();
            return nullptr;
        }
    }
    if (!read)
    {
        frame->DestroyWindow(); // the view goes, and with it the document
        return nullptr;
    }
    if (lpszPathName != nullptr)
        doc->SetPathName(lpszPathName);
    tmpl->InitialUpdateFrame(frame, doc, bMakeVisible);
    return doc;
}
} // namespace halmora::mfc::detail

CMultiDocTemplate::CMultiDocTemplate(UINT nIDResource, CRuntimeClass* pDocClass, CRuntimeClass* pFrameClass,
                                     CRuntimeClass* pViewClass)
    : CDocTemplate(nIDResource, pDocClass, pFrameClass, pViewClass)
{
}

void CMultiDocTemplate::AddDocument(CDocument* pDoc)
{
    CDocTemplate::AddDocument(pDoc);
    m_docList.AddTail(pDoc);
}

void CMultiDocTemplate::RemoveDocument(CDocument* pDoc)
{
    if (POSITION pos = m_docList.Find(pDoc))
        m_docList.RemoveAt(pos);
    CDocTemplate::RemoveDocument(pDoc);
}

CDocument* CMultiDocTemplate::OpenDocumentFile(LPCSTR lpszPathName, BOOL bMakeVisible)
{
    CDocument* doc = CreateNewDocument();
    return doc != nullptr ? halmora::mfc::detail::OpenInNewFrame(this, doc, lpszPathName, bMakeVisible, m_nUntitledCount)
                          : nullptr;
}

CSingleDocTemplate::CSingleDocTemplate(UINT nIDResource, CRuntimeClass* pDocClass, CRuntimeClass* pFrameClass,
                                       CRuntimeClass* pViewClass)
    : CDocTemplate(nIDResource, pDocClass, pFrameClass, pViewClass)
{
}

CDocument* CSingleDocTemplate::GetNextDoc(POSITION& rPos) const
{
    CDocument* doc = rPos == BEFORE_START_POSITION ? m_pOnlyDoc : nullptr;
    rPos = nullptr;
    return doc;
}

void CSingleDocTemplate::AddDocument(CDocument* pDoc)
{
    CDocTemplate::AddDocument(pDoc);
    m_pOnlyDoc = pDoc;
}

void CSingleDocTemplate::RemoveDocument(CDocument* pDoc)
{
    if (m_pOnlyDoc == pDoc)
        m_pOnlyDoc = nullptr;
    CDocTemplate::RemoveDocument(pDoc);
}

CDocument* CSingleDocTemplate::OpenDocumentFile(LPCSTR lpszPathName, BOOL bMakeVisible)
{
    if (m_pOnlyDoc == nullptr)
    {
        CDocument* doc = CreateNewDocument();
        return doc != nullptr ? halmora::mfc::detail::OpenInNewFrame(this, doc, lpszPathName, bMakeVisible, m_nUntitledCount)
                              : nullptr;
    }
    // The one document is reused: it must agree to lose its changes first.
    CDocument* doc = m_pOnlyDoc;
    if (!doc->SaveModified())
        return nullptr;
    POSITION first = doc->GetFirstViewPosition();
    CView* view = first != nullptr ? doc->GetNextView(first) : nullptr;
    CFrameWnd* frame = view != nullptr ? view->GetParentFrame() : nullptr;
    BOOL ok = FALSE;
    {
        halmora::mfc::detail::OpeningDocument opening(doc, frame);
        ok = lpszPathName == nullptr ? doc->OnNewDocument() : doc->OnOpenDocument(lpszPathName);
        if (frame != nullptr && !opening.FrameAlive())
        {
            opening.CloseAfterLostFrame();
            return nullptr;
        }
    }
    if (!ok)
        return nullptr;
    if (lpszPathName != nullptr)
        doc->SetPathName(lpszPathName);
    else
        doc->SetTitle("Untitled");
    doc->UpdateAllViews(nullptr);
    return doc;
}
