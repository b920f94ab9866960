// A static splitter: a fixed grid of panes (at most 16 x 16) separated by bars the user drags
// to share the space. Panes are children with the ids IdFromRowCol gives (the first is
// AFX_IDW_PANE_FIRST); a pane's ideal size is what the bars give it, its minimum the size
// below which it is hidden. The last row and column take what is left. Commands and
// notifications the splitter does not take go on to its parent.
// Thread: the user-interface thread.
#pragma once

#include "platform/mfc/wnd/DocView.h"

#include <vector>

class CSplitterWnd : public CWnd
{
    DECLARE_DYNAMIC(CSplitterWnd)
public:
    CSplitterWnd();
    ~CSplitterWnd() override;

    BOOL CreateStatic(CWnd* pParentWnd, int nRows, int nCols, DWORD dwStyle = WS_CHILD | WS_VISIBLE,
                      UINT nID = AFX_IDW_PANE_FIRST);
    // A pane of the class at (row, col); sizeInit becomes its column's and row's ideal size.
    virtual BOOL CreateView(int row, int col, CRuntimeClass* pViewClass, SIZE sizeInit, CCreateContext* pContext);

    int GetRowCount() const { return m_nRows; }
    int GetColumnCount() const { return m_nCols; }
    void GetRowInfo(int row, int& cyCur, int& cyMin) const;
    void SetRowInfo(int row, int cyIdeal, int cyMin);
    void GetColumnInfo(int col, int& cxCur, int& cxMin) const;
    void SetColumnInfo(int col, int cxIdeal, int cxMin);
    CWnd* GetPane(int row, int col) const;
    BOOL IsChildPane(CWnd* pWnd, int* pRow, int* pCol);
    int IdFromRowCol(int row, int col) const { return static_cast<int>(AFX_IDW_PANE_FIRST) + row * 16 + col; }

    virtual void RecalcLayout();
    // The pane with the keyboard focus, else null.
    virtual CWnd* GetActivePane(int* pRow = nullptr, int* pCol = nullptr);
    virtual void SetActivePane(int row, int col, CWnd* pWnd = nullptr);
    // Removes a row (column) and its panes; the ones after it move up (left).
    virtual void DeleteRow(int rowDelete);
    virtual void DeleteColumn(int colDelete);

protected:
    // Hit codes of the bars: a vertical bar after column c is kVBar + c, a horizontal bar after
    // row r is kHBar + r.
    static constexpr int kVBar = 0x100;
    static constexpr int kHBar = 0x200;
    virtual int HitTest(CPoint pt) const;
    virtual void StartTracking(int ht);
    virtual void StopTracking(BOOL bAccept);
    // Draws (and, drawn again, removes) the bar's outline while it is dragged.
    virtual void OnInvertTracker(const CRect& rect);
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    void PostNcDestroy() override;

    void OnPaint();
    void OnSize(UINT nType, int cx, int cy);
    void OnLButtonDown(UINT nFlags, CPoint point);
    void OnLButtonUp(UINT nFlags, CPoint point);
    void OnMouseMove(UINT nFlags, CPoint point);
    BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message);
    void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
    void OnCaptureChanged(CWnd* pWnd);

    struct CRowColInfo
    {
        int nMinSize = 0;
        int nIdealSize = 0;
        int nCurSize = 0;
        int nPos = 0; // where the pane begins in the client area
    };
    int m_nRows = 0, m_nCols = 0;
    std::vector<CRowColInfo> m_rowInfo, m_colInfo;
    int m_cxBorder = 2, m_cyBorder = 2;       // space round the panes
    int m_cxSplitter = 7, m_cySplitter = 7;   // the bars' thickness
    int m_cxSplitterGap = 7, m_cySplitterGap = 7;
    BOOL m_bTracking = FALSE;
    int m_htTrack = 0;
    CRect m_rectTracker;
    CPoint m_ptTrackOffset;
    std::vector<CWnd*> m_plainPanes; // plain windows the splitter made: it deletes them
    DECLARE_MESSAGE_MAP()

private:
    void LayoutAxis(std::vector<CRowColInfo>& info, int extent, int border, int gap) const;
    CRect BarRect(int ht) const;
};
