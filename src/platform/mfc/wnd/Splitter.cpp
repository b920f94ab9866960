#include "platform/mfc/wnd/Splitter.h"

#include "platform/mfc/wnd/AfxWin.h"

#include <algorithm>

IMPLEMENT_DYNAMIC(CSplitterWnd, CWnd)

BEGIN_MESSAGE_MAP(CSplitterWnd, CWnd)
    ON_WM_PAINT()
    ON_WM_SIZE()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONUP()
    ON_WM_MOUSEMOVE()
    ON_WM_SETCURSOR()
    ON_WM_KEYDOWN()
    ON_WM_CAPTURECHANGED()
END_MESSAGE_MAP()

namespace halmora::mfc::detail
{
constexpr int kSplitterMaxPanes = 16;
} // namespace halmora::mfc::detail

CSplitterWnd::CSplitterWnd() = default;

CSplitterWnd::~CSplitterWnd()
{
    if (m_hWnd != nullptr)
        DestroyWindow();
    for (CWnd* pane : m_plainPanes)
        delete pane;
}

BOOL CSplitterWnd::CreateStatic(CWnd* pParentWnd, int nRows, int nCols, DWORD dwStyle, UINT nID)
{
    using halmora::mfc::detail::kSplitterMaxPanes;
    if (m_hWnd != nullptr || pParentWnd == nullptr || nRows < 1 || nCols < 1 || nRows > kSplitterMaxPanes ||
        nCols > kSplitterMaxPanes)
        return FALSE;
    m_nRows = nRows;
    m_nCols = nCols;
    m_rowInfo.assign(static_cast<size_t>(nRows), CRowColInfo{});
    m_colInfo.assign(static_cast<size_t>(nCols), CRowColInfo{});
    CRect rect;
    pParentWnd->GetClientRect(&rect);
    const LPCSTR cls = AfxRegisterWndClass(CS_DBLCLKS, ::LoadCursorA(nullptr, IDC_ARROW),
                                           reinterpret_cast<HBRUSH>(static_cast<intptr_t>(COLOR_BTNFACE + 1)));
    return CreateEx(0, cls, nullptr, dwStyle | WS_CHILD | WS_CLIPCHILDREN, rect, pParentWnd, nID);
}

BOOL CSplitterWnd::CreateView(int row, int col, CRuntimeClass* pViewClass, SIZE sizeInit, CCreateContext* pContext)
{
    if (m_hWnd == nullptr || row < 0 || row >= m_nRows || col < 0 || col >= m_nCols || pViewClass == nullptr ||
        GetPane(row, col) != nullptr)
        return FALSE;
    CObject* object = pViewClass->CreateObject();
    if (object == nullptr || !object->IsKindOf(RUNTIME_CLASS(CWnd)))
    {
        delete object;
        return FALSE;
    }
    auto* pane = static_cast<CWnd*>(object);
    const bool plain = pViewClass == RUNTIME_CLASS(CWnd);
    m_colInfo[static_cast<size_t>(col)].nIdealSize = sizeInit.cx;
    m_rowInfo[static_cast<size_t>(row)].nIdealSize = sizeInit.cy;
    if (!pane->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, sizeInit.cx, sizeInit.cy), this,
                      static_cast<UINT>(IdFromRowCol(row, col)), pContext))
    {
        // A view deletes itself with its window; a plain window is ours to delete.
        if (plain || !pane->IsKindOf(RUNTIME_CLASS(CView)))
            delete pane;
        return FALSE;
    }
    if (plain)
        m_plainPanes.push_back(pane);
    RecalcLayout();
    return TRUE;
}

void CSplitterWnd::GetRowInfo(int row, int& cyCur, int& cyMin) const
{
    const CRowColInfo& i = m_rowInfo.at(static_cast<size_t>(row));
    cyCur = i.nCurSize;
    cyMin = i.nMinSize;
}

void CSplitterWnd::SetRowInfo(int row, int cyIdeal, int cyMin)
{
    CRowColInfo& i = m_rowInfo.at(static_cast<size_t>(row));
    i.nIdealSize = cyIdeal;
    i.nMinSize = cyMin;
}

void CSplitterWnd::GetColumnInfo(int col, int& cxCur, int& cxMin) const
{
    const CRowColInfo& i = m_colInfo.at(static_cast<size_t>(col));
    cxCur = i.nCurSize;
    cxMin = i.nMinSize;
}

void CSplitterWnd::SetColumnInfo(int col, int cxIdeal, int cxMin)
{
    CRowColInfo& i = m_colInfo.at(static_cast<size_t>(col));
    i.nIdealSize = cxIdeal;
    i.nMinSize = cxMin;
}

CWnd* CSplitterWnd::GetPane(int row, int col) const
{
    if (m_hWnd == nullptr)
        return nullptr;
    HWND pane = ::GetDlgItem(m_hWnd, IdFromRowCol(row, col));
    return pane != nullptr ? CWnd::FromHandle(pane) : nullptr;
}

BOOL CSplitterWnd::IsChildPane(CWnd* pWnd, int* pRow, int* pCol)
{
    if (pWnd == nullptr || pWnd->m_hWnd == nullptr || ::GetParent(pWnd->m_hWnd) != m_hWnd)
        return FALSE;
    const int id = pWnd->GetDlgCtrlID() - static_cast<int>(AFX_IDW_PANE_FIRST);
    if (id < 0 || id / 16 >= m_nRows || id % 16 >= m_nCols)
        return FALSE;
    if (pRow != nullptr)
        *pRow = id / 16;
    if (pCol != nullptr)
        *pCol = id % 16;
    return TRUE;
}

// Panes in order along one axis: each gets its ideal size while there is room; one below its
// minimum is hidden (size 0); the last takes what is left.
void CSplitterWnd::LayoutAxis(std::vector<CRowColInfo>& info, int extent, int border, int gap) const
{
    int pos = border;
    const int end = std::max(border, extent - border);
    for (size_t i = 0; i < info.size(); ++i)
    {
        CRowColInfo& c = info[i];
        c.nPos = pos;
        int size = i + 1 == info.size() ? end - pos : std::min(std::max(c.nIdealSize, 0), std::max(0, end - pos - gap));
        if (size < c.nMinSize && i + 1 < info.size())
            size = 0;
        c.nCurSize = std::max(0, size);
        pos += c.nCurSize + (i + 1 < info.size() ? gap : 0);
    }
}

void CSplitterWnd::RecalcLayout()
{
    if (m_hWnd == nullptr)
        return;
    CRect client;
    GetClientRect(&client);
    LayoutAxis(m_colInfo, client.Width(), m_cxBorder, m_cxSplitterGap);
    LayoutAxis(m_rowInfo, client.Height(), m_cyBorder, m_cySplitterGap);
    for (int r = 0; r < m_nRows; ++r)
        for (int c = 0; c < m_nCols; ++c)
            if (CWnd* pane = GetPane(r, c))
            {
                const CRowColInfo& col = m_colInfo[static_cast<size_t>(c)];
                const CRowColInfo& row = m_rowInfo[static_cast<size_t>(r)];
                ::MoveWindow(pane->m_hWnd, col.nPos, row.nPos, col.nCurSize, row.nCurSize, TRUE);
            }
    Invalidate();
}

CRect CSplitterWnd::BarRect(int ht) const
{
    CRect client;
    const_cast<CSplitterWnd*>(this)->GetClientRect(&client);
    if (ht >= kHBar)
    {
        const CRowColInfo& r = m_rowInfo[static_cast<size_t>(ht - kHBar)];
        return CRect(0, r.nPos + r.nCurSize, client.right, r.nPos + r.nCurSize + m_cySplitter);
    }
    const CRowColInfo& c = m_colInfo[static_cast<size_t>(ht - kVBar)];
    return CRect(c.nPos + c.nCurSize, 0, c.nPos + c.nCurSize + m_cxSplitter, client.bottom);
}

int CSplitterWnd::HitTest(CPoint pt) const
{
    for (int c = 0; c + 1 < m_nCols; ++c)
        if (BarRect(kVBar + c).PtInRect(pt))
            return kVBar + c;
    for (int r = 0; r + 1 < m_nRows; ++r)
        if (BarRect(kHBar + r).PtInRect(pt))
            return kHBar + r;
    return 0;
}

void CSplitterWnd::StartTracking(int ht)
{
    if (ht == 0)
        return;
    m_htTrack = ht;
    m_rectTracker = BarRect(ht);
    m_bTracking = TRUE;
    SetCapture();
    SetFocus(); // Escape cancels
    OnInvertTracker(m_rectTracker);
}

void CSplitterWnd::StopTracking(BOOL bAccept)
{
    if (!m_bTracking)
        return;
    OnInvertTracker(m_rectTracker);
    m_bTracking = FALSE;
    if (::GetCapture() == m_hWnd)
        ReleaseCapture();
    if (!bAccept)
        return;
    // The pane before the bar gets the size up to where the bar was dropped.
    if (m_htTrack >= kHBar)
    {
        CRowColInfo& r = m_rowInfo[static_cast<size_t>(m_htTrack - kHBar)];
        r.nIdealSize = std::max(0, static_cast<int>(m_rectTracker.top) - r.nPos);
    }
    else
    {
        CRowColInfo& c = m_colInfo[static_cast<size_t>(m_htTrack - kVBar)];
        c.nIdealSize = std::max(0, static_cast<int>(m_rectTracker.left) - c.nPos);
    }
    RecalcLayout();
}

void CSplitterWnd::OnInvertTracker(const CRect& rect)
{
    CClientDC dc(this);
    dc.PatBlt(rect.left, rect.top, rect.Width(), rect.Height(), DSTINVERT);
}

void CSplitterWnd::OnLButtonDown(UINT, CPoint point)
{
    if (m_bTracking)
        return;
    StartTracking(HitTest(point));
}

void CSplitterWnd::OnMouseMove(UINT, CPoint point)
{
    if (!m_bTracking)
        return;
    CRect client;
    GetClientRect(&client);
    CRect next = m_rectTracker;
    if (m_htTrack >= kHBar)
    {
        const int top = std::clamp(static_cast<int>(point.y) - m_cySplitter / 2, 0, std::max(0, static_cast<int>(client.bottom) - m_cySplitter));
        next.OffsetRect(0, top - next.top);
    }
    else
    {
        const int left = std::clamp(static_cast<int>(point.x) - m_cxSplitter / 2, 0, std::max(0, static_cast<int>(client.right) - m_cxSplitter));
        next.OffsetRect(left - next.left, 0);
    }
    if (::EqualRect(&next, &m_rectTracker))
        return;
    OnInvertTracker(m_rectTracker);
    m_rectTracker = next;
    OnInvertTracker(m_rectTracker);
}

void CSplitterWnd::OnLButtonUp(UINT, CPoint)
{
    StopTracking(TRUE);
}

void CSplitterWnd::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags)
{
    if (m_bTracking && nChar == VK_ESCAPE)
    {
        StopTracking(FALSE);
        return;
    }
    CWnd::OnKeyDown(nChar, nRepCnt, nFlags);
}

void CSplitterWnd::OnCaptureChanged(CWnd* pWnd)
{
    // Losing the mouse to someone else ends a drag without moving the bar.
    if (m_bTracking && (pWnd == nullptr || pWnd->m_hWnd != m_hWnd))
    {
        OnInvertTracker(m_rectTracker);
        m_bTracking = FALSE;
    }
    CWnd::OnCaptureChanged(pWnd);
}

BOOL CSplitterWnd::OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message)
{
    if (pWnd == this && nHitTest == HTCLIENT)
    {
        POINT pt;
        ::GetCursorPos(&pt);
        ScreenToClient(&pt);
        const int ht = m_bTracking ? m_htTrack : HitTest(CPoint(pt.x, pt.y));
        if (ht != 0)
        {
            ::SetCursor(::LoadCursorA(nullptr, ht >= kHBar ? IDC_SIZENS : IDC_SIZEWE));
            return TRUE;
        }
    }
    return CWnd::OnSetCursor(pWnd, nHitTest, message);
}

void CSplitterWnd::OnPaint()
{
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    dc.FillSolidRect(&client, ::GetSysColor(COLOR_BTNFACE));
    // A sunken edge round every pane.
    for (int r = 0; r < m_nRows; ++r)
        for (int c = 0; c < m_nCols; ++c)
        {
            const CRowColInfo& col = m_colInfo[static_cast<size_t>(c)];
            const CRowColInfo& row = m_rowInfo[static_cast<size_t>(r)];
            if (col.nCurSize <= 0 || row.nCurSize <= 0)
                continue;
            CRect edge(col.nPos - 1, row.nPos - 1, col.nPos + col.nCurSize + 1, row.nPos + row.nCurSize + 1);
            dc.Draw3dRect(&edge, ::GetSysColor(COLOR_BTNSHADOW), ::GetSysColor(COLOR_BTNHIGHLIGHT));
        }
}

void CSplitterWnd::OnSize(UINT nType, int cx, int cy)
{
    CWnd::OnSize(nType, cx, cy);
    RecalcLayout();
}

CWnd* CSplitterWnd::GetActivePane(int* pRow, int* pCol)
{
    HWND focus = ::GetFocus();
    for (HWND h = focus; h != nullptr && h != m_hWnd; h = ::GetParent(h))
        if (::GetParent(h) == m_hWnd)
        {
            CWnd* pane = CWnd::FromHandle(h);
            if (IsChildPane(pane, pRow, pCol))
                return pane;
        }
    return nullptr;
}

void CSplitterWnd::SetActivePane(int row, int col, CWnd* pWnd)
{
    CWnd* pane = pWnd != nullptr ? pWnd : GetPane(row, col);
    if (pane != nullptr)
        pane->SetFocus();
}

void CSplitterWnd::DeleteRow(int rowDelete)
{
    if (rowDelete < 0 || rowDelete >= m_nRows || m_nRows <= 1)
        return;
    for (int c = 0; c < m_nCols; ++c)
        if (CWnd* pane = GetPane(rowDelete, c))
            pane->DestroyWindow();
    for (int r = rowDelete + 1; r < m_nRows; ++r)
        for (int c = 0; c < m_nCols; ++c)
            if (CWnd* pane = GetPane(r, c))
                pane->SetDlgCtrlID(IdFromRowCol(r - 1, c));
    m_rowInfo.erase(m_rowInfo.begin() + rowDelete);
    --m_nRows;
    RecalcLayout();
}

void CSplitterWnd::DeleteColumn(int colDelete)
{
    if (colDelete < 0 || colDelete >= m_nCols || m_nCols <= 1)
        return;
    for (int r = 0; r < m_nRows; ++r)
        if (CWnd* pane = GetPane(r, colDelete))
            pane->DestroyWindow();
    for (int c = colDelete + 1; c < m_nCols; ++c)
        for (int r = 0; r < m_nRows; ++r)
            if (CWnd* pane = GetPane(r, c))
                pane->SetDlgCtrlID(IdFromRowCol(r, c - 1));
    m_colInfo.erase(m_colInfo.begin() + colDelete);
    --m_nCols;
    RecalcLayout();
}

BOOL CSplitterWnd::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (CWnd::OnCommand(wParam, lParam))
        return TRUE;
    HWND parent = ::GetParent(m_hWnd);
    if (parent == nullptr)
        return FALSE;
    ::SendMessageA(parent, WM_COMMAND, wParam, lParam);
    return TRUE;
}

BOOL CSplitterWnd::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    HWND parent = ::GetParent(m_hWnd);
    if (parent == nullptr)
        return CWnd::OnNotify(wParam, lParam, pResult);
    const LRESULT result = ::SendMessageA(parent, WM_NOTIFY, wParam, lParam);
    if (pResult != nullptr)
        *pResult = result;
    return TRUE;
}

void CSplitterWnd::PostNcDestroy()
{
    // The panes' windows are gone with the splitter's: their plain objects go too.
    for (CWnd* pane : m_plainPanes)
        delete pane;
    m_plainPanes.clear();
    CWnd::PostNcDestroy();
}
