// Static splitters: the panes' layout from ideal and minimum sizes, a bar dragged with the
// mouse (and a drag cancelled with Escape), rows deleted, commands passed to the parent.
#include "platform/mfc/wnd/AfxWin.h"
#include "platform/testing/GuiHarness.h"

using namespace halmora::testing;

namespace
{
CRect PaneRect(CSplitterWnd& s, int row, int col)
{
    CRect r;
    s.GetPane(row, col)->GetWindowRect(&r);
    s.ScreenToClient(&r);
    return r;
}

class CCommandParent : public CWnd
{
public:
    int commands = 0;

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM) override
    {
        if (LOWORD(wParam) == 4711)
            ++commands;
        return TRUE;
    }
};

class MfcSplitter : public GuiTest
{
};

TEST_F(MfcSplitter, PanesShareTheSpaceAndABarDraggedResizesThem)
{
    CCommandParent parent;
    ASSERT_TRUE(parent.CreateEx(0, AfxRegisterWndClass(0), "Meters", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 420, 300,
                                nullptr, nullptr));
    CRect client;
    parent.GetClientRect(&client);
    CSplitterWnd split;
    ASSERT_TRUE(split.CreateStatic(&parent, 1, 3));
    EXPECT_EQ(split.GetDlgCtrlID(), static_cast<int>(AFX_IDW_PANE_FIRST));
    for (int c = 0; c < 3; ++c)
        ASSERT_TRUE(split.CreateView(0, c, RUNTIME_CLASS(CWnd), CSize(100, 50), nullptr));
    EXPECT_FALSE(split.CreateView(0, 0, RUNTIME_CLASS(CWnd), CSize(10, 10), nullptr)) << "the cell is taken";
    split.MoveWindow(0, 0, 400, 200);
    EXPECT_EQ(split.GetPane(0, 1)->GetDlgCtrlID(), split.IdFromRowCol(0, 1));
    EXPECT_EQ(PaneRect(split, 0, 0), CRect(2, 2, 102, 198));
    EXPECT_EQ(PaneRect(split, 0, 1), CRect(109, 2, 209, 198));
    EXPECT_EQ(PaneRect(split, 0, 2), CRect(216, 2, 398, 198)) << "the last column takes what is left";

    // A pane below its minimum is hidden.
    split.SetColumnInfo(1, 20, 40);
    split.RecalcLayout();
    EXPECT_EQ(PaneRect(split, 0, 1).Width(), 0);
    split.SetColumnInfo(1, 100, 0);
    split.RecalcLayout();

    // The bar after column 0 dragged 30 pixels to the right.
    PumpUntilIdle();
    MouseDown(split.m_hWnd, POINT{105, 100});
    MouseMove(split.m_hWnd, POINT{135, 100});
    MouseUp(split.m_hWnd, POINT{135, 100});
    PumpUntilIdle();
    int cur = 0, min = 0;
    split.GetColumnInfo(0, cur, min);
    EXPECT_EQ(cur, 130);
    EXPECT_EQ(PaneRect(split, 0, 1).left, 139);

    // Escape gives the bar back.
    MouseDown(split.m_hWnd, POINT{134, 100});
    MouseMove(split.m_hWnd, POINT{60, 100});
    KeyPress(split.m_hWnd, Qt::Key_Escape);
    MouseUp(split.m_hWnd, POINT{60, 100});
    PumpUntilIdle();
    split.GetColumnInfo(0, cur, min);
    EXPECT_EQ(cur, 130);

    // A command from a pane goes on to the splitter's parent.
    split.GetPane(0, 2)->GetParent()->SendMessage(WM_COMMAND, 4711, 0);
    EXPECT_EQ(parent.commands, 1);

    split.DestroyWindow();
    parent.DestroyWindow();
}

TEST_F(MfcSplitter, ADeletedRowTakesItsPanesAwayAndTheRestMoveUp)
{
    CWnd parent;
    ASSERT_TRUE(parent.CreateEx(0, AfxRegisterWndClass(0), "Stack", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 400,
                                nullptr, nullptr));
    CSplitterWnd split;
    ASSERT_TRUE(split.CreateStatic(&parent, 3, 1));
    for (int r = 0; r < 3; ++r)
        ASSERT_TRUE(split.CreateView(r, 0, RUNTIME_CLASS(CWnd), CSize(200, 60 + 10 * r), nullptr));
    HWND third = split.GetPane(2, 0)->m_hWnd;
    split.DeleteRow(1);
    EXPECT_EQ(split.GetRowCount(), 2);
    ASSERT_NE(split.GetPane(1, 0), nullptr);
    EXPECT_EQ(split.GetPane(1, 0)->m_hWnd, third);
    EXPECT_EQ(split.GetPane(2, 0), nullptr);
    int cur = 0, min = 0;
    split.GetRowInfo(0, cur, min);
    EXPECT_EQ(cur, 60);
    split.GetPane(1, 0)->SetFocus();
    int row = -1, col = -1;
    EXPECT_EQ(split.GetActivePane(&row, &col), split.GetPane(1, 0));
    EXPECT_EQ(row, 1);
    EXPECT_EQ(col, 0);
    parent.DestroyWindow();
}
} // namespace
