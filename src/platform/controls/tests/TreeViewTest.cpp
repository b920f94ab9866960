// The tree view: selection and expansion by mouse, keys and messages, with their notifications.
#include "ControlTestSupport.h"

#include "platform/controls/TreeView.h"
#include "platform/win/WinInput.h"

using namespace controls_test;
using namespace halmora::testing;

namespace
{
using TreeView = ControlTest;

// A notification as the parent heard it: code, action and the items involved.
struct TreeHeard
{
    UINT code;
    UINT action;
    HTREEITEM oldItem;
    HTREEITEM newItem;
    bool operator==(const TreeHeard&) const = default;
};

struct TreeLog
{
    std::vector<TreeHeard> heard;
    std::function<std::optional<LRESULT>(NMHDR*)> answer;
    ParentAnswer Answer()
    {
        return [this](HWND, UINT msg, WPARAM, LPARAM lParam) -> std::optional<LRESULT> {
            if (msg != WM_NOTIFY)
                return std::nullopt;
            auto* nm = reinterpret_cast<NMHDR*>(lParam);
            if (nm->code == NM_CUSTOMDRAW || nm->code == NM_SETFOCUS || nm->code == NM_KILLFOCUS)
                return std::nullopt;
            TreeHeard h{nm->code, 0, nullptr, nullptr};
            if (nm->code == TVN_SELCHANGINGA || nm->code == TVN_SELCHANGEDA || nm->code == TVN_ITEMEXPANDINGA ||
                nm->code == TVN_ITEMEXPANDEDA || nm->code == TVN_DELETEITEMA || nm->code == TVN_BEGINDRAGA)
            {
                auto* tv = reinterpret_cast<NMTREEVIEWA*>(nm);
                h = TreeHeard{nm->code, tv->action, tv->itemOld.hItem, tv->itemNew.hItem};
            }
            else if (nm->code == TVN_KEYDOWN)
                h.action = reinterpret_cast<NMTVKEYDOWN*>(nm)->wVKey;
            heard.push_back(h);
            return answer ? answer(nm) : std::nullopt;
        };
    }
};

HTREEITEM Add(HWND tree, HTREEITEM parent, const char* text)
{
    TVINSERTSTRUCTA in{};
    in.hParent = parent;
    in.hInsertAfter = TVI_LAST;
    in.item.mask = TVIF_TEXT;
    in.item.pszText = const_cast<LPSTR>(text);
    return reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&in)));
}

POINT LabelPoint(HWND tree, HTREEITEM item)
{
    RECT r{};
    *reinterpret_cast<HTREEITEM*>(&r) = item;
    SendMessageA(tree, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&r));
    return POINT{r.left + 4, (r.top + r.bottom) / 2};
}

HTREEITEM Selected(HWND tree)
{
    return reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_GETNEXTITEM, TVGN_CARET, 0));
}
} // namespace

TEST_F(TreeView, MouseAndKeysSelectAndExpandWithTheirCauses)
{
    TreeLog log;
    CurrentParentAnswer() = log.Answer();
    HWND top = Parent();
    HWND tree = Child(top, WC_TREEVIEWA, "", TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_SHOWSELALWAYS,
                      {10, 10, 250, 250}, 9);
    HTREEITEM a = Add(tree, TVI_ROOT, "Alpha");
    HTREEITEM a1 = Add(tree, a, "Alpha one");
    HTREEITEM a2 = Add(tree, a, "Alpha two");
    HTREEITEM b = Add(tree, TVI_ROOT, "Beta");
    ASSERT_TRUE(a && a1 && a2 && b);
    EXPECT_EQ(SendMessageA(tree, TVM_GETCOUNT, 0, 0), 4);
    PumpUntilIdle();

    Click(tree, LabelPoint(tree, a));
    PumpUntilIdle();
    EXPECT_EQ(log.heard, (std::vector<TreeHeard>{{TVN_SELCHANGINGA, TVC_BYMOUSE, nullptr, a},
                                                 {TVN_SELCHANGEDA, TVC_BYMOUSE, nullptr, a},
                                                 {NM_CLICK, 0, nullptr, nullptr}}));

    // Right opens the item, right again goes to its first child; left goes back and closes it.
    log.heard.clear();
    KeyPress(tree, Qt::Key_Right);
    KeyPress(tree, Qt::Key_Right);
    PumpUntilIdle();
    EXPECT_EQ(log.heard, (std::vector<TreeHeard>{{TVN_KEYDOWN, VK_RIGHT, nullptr, nullptr},
                                                 {TVN_ITEMEXPANDINGA, TVE_EXPAND, nullptr, a},
                                                 {TVN_ITEMEXPANDEDA, TVE_EXPAND, nullptr, a},
                                                 {TVN_KEYDOWN, VK_RIGHT, nullptr, nullptr},
                                                 {TVN_SELCHANGINGA, TVC_BYKEYBOARD, a, a1},
                                                 {TVN_SELCHANGEDA, TVC_BYKEYBOARD, a, a1}}));
    KeyPress(tree, Qt::Key_Down);
    PumpUntilIdle();
    EXPECT_EQ(Selected(tree), a2);
    log.heard.clear();
    KeyPress(tree, Qt::Key_Left);
    KeyPress(tree, Qt::Key_Left);
    PumpUntilIdle();
    EXPECT_EQ(Selected(tree), a);
    EXPECT_EQ(SendMessageA(tree, TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(a), TVIS_EXPANDED), 0);
    EXPECT_EQ(log.heard.back(), (TreeHeard{TVN_ITEMEXPANDEDA, TVE_COLLAPSE, nullptr, a}));

    // A double click on an item with children opens it unless the parent takes it.
    log.heard.clear();
    DoubleClick(tree, LabelPoint(tree, a));
    PumpUntilIdle();
    EXPECT_NE(SendMessageA(tree, TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(a), TVIS_EXPANDED), 0);
    log.answer = [](NMHDR* nm) -> std::optional<LRESULT> {
        return nm->code == NM_DBLCLK ? std::optional<LRESULT>(TRUE) : std::nullopt;
    };
    DoubleClick(tree, LabelPoint(tree, a));
    PumpUntilIdle();
    EXPECT_NE(SendMessageA(tree, TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(a), TVIS_EXPANDED), 0);

    // A refused selection keeps the old one.
    log.answer = [](NMHDR* nm) -> std::optional<LRESULT> {
        return nm->code == TVN_SELCHANGINGA ? std::optional<LRESULT>(TRUE) : std::nullopt;
    };
    Click(tree, LabelPoint(tree, b));
    PumpUntilIdle();
    EXPECT_EQ(Selected(tree), a);
}

TEST_F(TreeView, MessagesExpandOnceNoisilyAndDeletionMovesTheSelection)
{
    TreeLog log;
    CurrentParentAnswer() = log.Answer();
    HWND top = Parent();
    HWND tree = Child(top, WC_TREEVIEWA, "", TVS_HASBUTTONS, {10, 10, 250, 250}, 9);
    HTREEITEM a = Add(tree, TVI_ROOT, "a");
    HTREEITEM a1 = Add(tree, a, "a1");
    HTREEITEM b = Add(tree, TVI_ROOT, "b");
    EXPECT_TRUE(SendMessageA(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(a)));
    EXPECT_EQ(log.heard.size(), 2u); // expanding, expanded
    SendMessageA(tree, TVM_EXPAND, TVE_COLLAPSE, reinterpret_cast<LPARAM>(a));
    SendMessageA(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(a));
    EXPECT_EQ(log.heard.size(), 2u); // told once
    EXPECT_FALSE(SendMessageA(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(b))); // nothing to open

    EXPECT_EQ(SendMessageA(tree, TVM_GETNEXTITEM, TVGN_CHILD, reinterpret_cast<LPARAM>(a)), reinterpret_cast<LRESULT>(a1));
    EXPECT_EQ(SendMessageA(tree, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(a)), reinterpret_cast<LRESULT>(b));
    EXPECT_EQ(SendMessageA(tree, TVM_GETNEXTITEM, TVGN_NEXTVISIBLE, reinterpret_cast<LPARAM>(a)), reinterpret_cast<LRESULT>(a1));
    EXPECT_EQ(SendMessageA(tree, TVM_GETNEXTITEM, TVGN_PARENT, reinterpret_cast<LPARAM>(a1)), reinterpret_cast<LRESULT>(a));

    EXPECT_TRUE(SendMessageA(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(a1)));
    log.heard.clear();
    EXPECT_TRUE(SendMessageA(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(a)));
    EXPECT_EQ(log.heard, (std::vector<TreeHeard>{{TVN_DELETEITEMA, 0, a1, nullptr},
                                                 {TVN_DELETEITEMA, 0, a, nullptr},
                                                 {TVN_SELCHANGINGA, TVC_UNKNOWN, nullptr, b},
                                                 {TVN_SELCHANGEDA, TVC_UNKNOWN, nullptr, b}}));
    EXPECT_EQ(Selected(tree), b);
    EXPECT_EQ(SendMessageA(tree, TVM_GETCOUNT, 0, 0), 1);

    char text[8] = {};
    TVITEMA item{};
    item.mask = TVIF_TEXT | TVIF_HANDLE;
    item.hItem = b;
    item.pszText = text;
    item.cchTextMax = sizeof text;
    EXPECT_TRUE(SendMessageA(tree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&item)));
    EXPECT_STREQ(text, "b");
    item.hItem = a; // deleted
    EXPECT_FALSE(SendMessageA(tree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&item)));
}
