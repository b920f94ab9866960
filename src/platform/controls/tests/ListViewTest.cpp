// The list view, its header and image lists: notifications of clicks and keys, state changes,
// columns, custom drawing and the images drawn.
#include "ControlTestSupport.h"

#include "platform/controls/ListView.h"
#include "platform/gdi/GdiSurface.h"
#include "platform/win/WinInput.h"

#include <QImage>

using namespace controls_test;
using namespace halmora::testing;

namespace
{
using ListView = ControlTest;

// What the parent heard through WM_NOTIFY: the code and the item fields of list notifications.
struct Heard
{
    UINT code;
    int item;
    int subItem;
    UINT oldState;
    UINT newState;
    bool operator==(const Heard&) const = default;
};

struct NotifyLog
{
    std::vector<Heard> heard;
    std::function<std::optional<LRESULT>(NMHDR*)> answer;
    ParentAnswer Answer()
    {
        return [this](HWND, UINT msg, WPARAM, LPARAM lParam) -> std::optional<LRESULT> {
            if (msg != WM_NOTIFY)
                return std::nullopt;
            auto* nm = reinterpret_cast<NMHDR*>(lParam);
            if (nm->code == NM_CUSTOMDRAW || nm->code == LVN_GETDISPINFOA)
                return answer ? answer(nm) : std::nullopt;
            Heard h{nm->code, -2, -2, 0, 0};
            if (nm->code == LVN_ITEMCHANGED || nm->code == LVN_ITEMCHANGING || nm->code == LVN_INSERTITEM ||
                nm->code == LVN_DELETEITEM || nm->code == LVN_DELETEALLITEMS || nm->code == LVN_COLUMNCLICK ||
                nm->code == LVN_BEGINDRAG)
            {
                auto* lv = reinterpret_cast<NMLISTVIEW*>(nm);
                h = Heard{nm->code, lv->iItem, lv->iSubItem, lv->uOldState, lv->uNewState};
            }
            else if (nm->code == NM_CLICK || nm->code == NM_DBLCLK || nm->code == NM_RCLICK || nm->code == LVN_ITEMACTIVATE)
            {
                auto* ia = reinterpret_cast<NMITEMACTIVATE*>(nm);
                h = Heard{nm->code, ia->iItem, ia->iSubItem, 0, 0};
            }
            else if (nm->code == LVN_KEYDOWN)
                h = Heard{nm->code, reinterpret_cast<NMLVKEYDOWN*>(nm)->wVKey, -2, 0, 0};
            else if (nm->code >= HDN_ENDDRAG && nm->code <= HDN_ITEMCHANGINGA)
            {
                auto* hd = reinterpret_cast<NMHEADERA*>(nm);
                h = Heard{nm->code, hd->iItem, hd->pitem && (hd->pitem->mask & HDI_WIDTH) ? hd->pitem->cxy : -2, 0, 0};
            }
            else if (nm->code == NM_SETFOCUS || nm->code == NM_KILLFOCUS)
                return std::nullopt;
            heard.push_back(h);
            return answer ? answer(nm) : std::nullopt;
        };
    }
    std::vector<UINT> Codes() const
    {
        std::vector<UINT> codes;
        for (const Heard& h : heard)
            codes.push_back(h.code);
        return codes;
    }
};

constexpr UINT kSelFocus = LVIS_SELECTED | LVIS_FOCUSED;

HWND MakeReport(HWND parent, DWORD style = 0)
{
    HWND list = CreateWindowExA(0, WC_LISTVIEWA, "", WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SHOWSELALWAYS | style, 10, 10,
                                300, 200, parent, reinterpret_cast<HMENU>(static_cast<intptr_t>(77)), nullptr, nullptr);
    const char* titles[] = {"Name", "Size"};
    for (int c = 0; c < 2; ++c)
    {
        LVCOLUMNA col{};
        col.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT;
        col.pszText = const_cast<LPSTR>(titles[c]);
        col.cx = 120;
        col.fmt = c == 1 ? LVCFMT_RIGHT : LVCFMT_LEFT;
        SendMessageA(list, LVM_INSERTCOLUMNA, static_cast<WPARAM>(c), reinterpret_cast<LPARAM>(&col));
    }
    return list;
}

void AddRow(HWND list, int index, const char* name, const char* size, LPARAM data)
{
    LVITEMA item{};
    item.mask = LVIF_TEXT | LVIF_PARAM;
    item.iItem = index;
    item.pszText = const_cast<LPSTR>(name);
    item.lParam = data;
    const int at = static_cast<int>(SendMessageA(list, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item)));
    LVITEMA sub{};
    sub.iSubItem = 1;
    sub.pszText = const_cast<LPSTR>(size);
    SendMessageA(list, LVM_SETITEMTEXTA, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(&sub));
}

POINT RowPoint(HWND list, int index, int part = LVIR_LABEL)
{
    RECT r{part, 0, 0, 0};
    SendMessageA(list, LVM_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&r));
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

std::string ItemText(HWND list, int index, int sub)
{
    char buffer[64] = {};
    LVITEMA item{};
    item.iSubItem = sub;
    item.pszText = buffer;
    item.cchTextMax = sizeof buffer;
    SendMessageA(list, LVM_GETITEMTEXTA, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
    return buffer;
}
} // namespace

TEST_F(ListView, ClicksAndKeysChangeTheSelectionWithTheirNotifications)
{
    NotifyLog log;
    CurrentParentAnswer() = log.Answer();
    HWND top = Parent(400, 300);
    HWND list = MakeReport(top);
    AddRow(list, 0, "alpha", "10", 100);
    AddRow(list, 1, "beta", "20", 200);
    AddRow(list, 2, "gamma", "30", 300);
    EXPECT_EQ(log.heard, (std::vector<Heard>{{LVN_INSERTITEM, 0, 0, 0, 0}, {LVN_INSERTITEM, 1, 0, 0, 0}, {LVN_INSERTITEM, 2, 0, 0, 0}}));
    EXPECT_EQ(ItemText(list, 2, 1), "30");
    PumpUntilIdle();

    log.heard.clear();
    Click(list, RowPoint(list, 1));
    PumpUntilIdle();
    EXPECT_EQ(log.heard, (std::vector<Heard>{{LVN_ITEMCHANGING, 1, 0, 0, kSelFocus},
                                             {LVN_ITEMCHANGED, 1, 0, 0, kSelFocus},
                                             {NM_CLICK, 1, 0, 0, 0}}));

    // Down: the key is told first; the old item loses selection and focus, the next gains them.
    log.heard.clear();
    KeyPress(list, Qt::Key_Down);
    PumpUntilIdle();
    EXPECT_EQ(log.heard, (std::vector<Heard>{{LVN_KEYDOWN, VK_DOWN, -2, 0, 0},
                                             {LVN_ITEMCHANGING, 1, 0, kSelFocus, 0},
                                             {LVN_ITEMCHANGED, 1, 0, kSelFocus, 0},
                                             {LVN_ITEMCHANGING, 2, 0, 0, kSelFocus},
                                             {LVN_ITEMCHANGED, 2, 0, 0, kSelFocus}}));
    EXPECT_EQ(SendMessageA(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED), 2);

    // A double click on the second column: NM_DBLCLK and the activation, with the sub-item.
    log.heard.clear();
    POINT second = RowPoint(list, 2);
    second.x = 180;
    DoubleClick(list, second);
    PumpUntilIdle();
    std::vector<Heard> activation;
    for (const Heard& h : log.heard)
        if (h.code == NM_DBLCLK || h.code == LVN_ITEMACTIVATE)
            activation.push_back(h);
    EXPECT_EQ(activation, (std::vector<Heard>{{NM_DBLCLK, 2, 1, 0, 0}, {LVN_ITEMACTIVATE, 2, 1, 0, 0}}));

    log.heard.clear();
    Click(list, RowPoint(list, 0), Qt::RightButton);
    PumpUntilIdle();
    ASSERT_FALSE(log.heard.empty());
    EXPECT_EQ(log.heard.back(), (Heard{NM_RCLICK, 0, 0, 0, 0}));

    // Control-click adds to the selection; a click on empty space clears it.
    Click(list, RowPoint(list, 2), Qt::LeftButton, Qt::ControlModifier);
    PumpUntilIdle();
    EXPECT_EQ(SendMessageA(list, LVM_GETSELECTEDCOUNT, 0, 0), 2);
    Click(list, POINT{150, 180});
    PumpUntilIdle();
    EXPECT_EQ(SendMessageA(list, LVM_GETSELECTEDCOUNT, 0, 0), 0);
    EXPECT_EQ(log.heard.back(), (Heard{NM_CLICK, -1, -1, 0, 0}));
}

TEST_F(ListView, AVetoedChangeKeepsTheStateAndDeletingTellsOnceOrPerItem)
{
    NotifyLog log;
    CurrentParentAnswer() = log.Answer();
    HWND top = Parent();
    HWND list = MakeReport(top, LVS_SINGLESEL);
    for (int i = 0; i < 3; ++i)
        AddRow(list, i, "x", "1", i);
    log.answer = [](NMHDR* nm) -> std::optional<LRESULT> {
        if (nm->code == LVN_ITEMCHANGING && reinterpret_cast<NMLISTVIEW*>(nm)->iItem == 1)
            return TRUE;
        return std::nullopt;
    };
    LVITEMA state{};
    state.stateMask = LVIS_SELECTED;
    state.state = LVIS_SELECTED;
    EXPECT_FALSE(SendMessageA(list, LVM_SETITEMSTATE, 1, reinterpret_cast<LPARAM>(&state)));
    EXPECT_EQ(SendMessageA(list, LVM_GETITEMSTATE, 1, LVIS_SELECTED), 0);
    EXPECT_TRUE(SendMessageA(list, LVM_SETITEMSTATE, 0, reinterpret_cast<LPARAM>(&state)));
    // A single-selection list moves the selection.
    EXPECT_TRUE(SendMessageA(list, LVM_SETITEMSTATE, 2, reinterpret_cast<LPARAM>(&state)));
    EXPECT_EQ(SendMessageA(list, LVM_GETSELECTEDCOUNT, 0, 0), 1);

    log.heard.clear();
    log.answer = nullptr;
    EXPECT_TRUE(SendMessageA(list, LVM_DELETEITEM, 0, 0));
    EXPECT_EQ(log.heard, (std::vector<Heard>{{LVN_DELETEITEM, 0, 0, 0, 0}}));
    log.heard.clear();
    SendMessageA(list, LVM_DELETEALLITEMS, 0, 0);
    EXPECT_EQ(log.Codes(), (std::vector<UINT>{LVN_DELETEALLITEMS, LVN_DELETEITEM, LVN_DELETEITEM}));

    for (int i = 0; i < 2; ++i)
        AddRow(list, i, "y", "2", i);
    log.heard.clear();
    log.answer = [](NMHDR* nm) -> std::optional<LRESULT> {
        return nm->code == LVN_DELETEALLITEMS ? std::optional<LRESULT>(TRUE) : std::nullopt;
    };
    SendMessageA(list, LVM_DELETEALLITEMS, 0, 0);
    EXPECT_EQ(log.Codes(), (std::vector<UINT>{LVN_DELETEALLITEMS}));
    EXPECT_EQ(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0), 0);
}

TEST_F(ListView, ColumnsFindSortAndTextsAskedOfTheParent)
{
    NotifyLog log;
    CurrentParentAnswer() = log.Answer();
    HWND top = Parent();
    HWND list = MakeReport(top);
    AddRow(list, 0, "cherry", "3", 3);
    AddRow(list, 1, "apple", "1", 1);
    AddRow(list, 2, "banana", "2", 2);

    LVFINDINFOA find{};
    find.flags = LVFI_STRING;
    find.psz = "APPLE";
    EXPECT_EQ(SendMessageA(list, LVM_FINDITEMA, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&find)), 1);
    find.flags = LVFI_PARTIAL | LVFI_WRAP;
    find.psz = "ch";
    EXPECT_EQ(SendMessageA(list, LVM_FINDITEMA, 1, reinterpret_cast<LPARAM>(&find)), 0);
    find.flags = LVFI_PARAM;
    find.lParam = 2;
    EXPECT_EQ(SendMessageA(list, LVM_FINDITEMA, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&find)), 2);

    const PFNLVCOMPARE byData = [](LPARAM a, LPARAM b, LPARAM descending) {
        return static_cast<int>(descending ? b - a : a - b);
    };
    SendMessageA(list, LVM_SORTITEMS, 0, reinterpret_cast<LPARAM>(byData));
    EXPECT_EQ(ItemText(list, 0, 0), "apple");
    EXPECT_EQ(ItemText(list, 2, 1), "3");
    SendMessageA(list, LVM_SORTITEMS, 1, reinterpret_cast<LPARAM>(byData));
    EXPECT_EQ(ItemText(list, 0, 0), "cherry");

    // A header click is a column click; a text kept by the parent is asked for.
    log.heard.clear();
    HWND header = reinterpret_cast<HWND>(SendMessageA(list, LVM_GETHEADER, 0, 0));
    ASSERT_NE(header, nullptr);
    RECT second{};
    SendMessageA(header, HDM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&second));
    Click(header, POINT{(second.left + second.right) / 2, (second.top + second.bottom) / 2});
    PumpUntilIdle();
    EXPECT_EQ(log.heard.back(), (Heard{LVN_COLUMNCLICK, -1, 1, 0, 0}));

    LVITEMA callback{};
    callback.iSubItem = 1;
    callback.pszText = LPSTR_TEXTCALLBACKA;
    SendMessageA(list, LVM_SETITEMTEXTA, 0, reinterpret_cast<LPARAM>(&callback));
    log.answer = [](NMHDR* nm) -> std::optional<LRESULT> {
        if (nm->code == LVN_GETDISPINFOA)
        {
            auto* info = reinterpret_cast<NMLVDISPINFOA*>(nm);
            std::snprintf(info->item.pszText, static_cast<size_t>(info->item.cchTextMax), "item %d.%d", info->item.iItem,
                          info->item.iSubItem);
        }
        return std::nullopt;
    };
    EXPECT_EQ(ItemText(list, 0, 1), "item 0.1");

    LVCOLUMNA col{};
    char title[16] = {};
    col.mask = LVCF_TEXT | LVCF_WIDTH;
    col.pszText = title;
    col.cchTextMax = sizeof title;
    ASSERT_TRUE(SendMessageA(list, LVM_GETCOLUMNA, 1, reinterpret_cast<LPARAM>(&col)));
    EXPECT_STREQ(title, "Size");
    EXPECT_EQ(col.cx, 120);
    EXPECT_TRUE(SendMessageA(list, LVM_SETCOLUMNWIDTH, 0, MAKELPARAM(80, 0)));
    EXPECT_EQ(SendMessageA(list, LVM_GETCOLUMNWIDTH, 0, 0), 80);
    EXPECT_GT(SendMessageA(list, LVM_GETCOUNTPERPAGE, 0, 0), 3);
    EXPECT_EQ(SendMessageA(list, LVM_GETTOPINDEX, 0, 0), 0);
}

TEST_F(ListView, CheckBoxesToggleFromTheStateImageAndTheSpaceBar)
{
    NotifyLog log;
    CurrentParentAnswer() = log.Answer();
    HWND top = Parent();
    HWND list = MakeReport(top);
    SendMessageA(list, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_CHECKBOXES, LVS_EX_CHECKBOXES);
    AddRow(list, 0, "one", "1", 1);
    AddRow(list, 1, "two", "2", 2);
    auto checked = [&](int i) {
        return (SendMessageA(list, LVM_GETITEMSTATE, static_cast<WPARAM>(i), LVIS_STATEIMAGEMASK) >> 12) == 2;
    };
    EXPECT_FALSE(checked(0));
    PumpUntilIdle();
    Click(list, RowPoint(list, 0));
    PumpUntilIdle();
    EXPECT_FALSE(checked(0)); // a click on the label selects only
    RECT label{LVIR_LABEL, 0, 0, 0};
    SendMessageA(list, LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&label));
    Click(list, POINT{label.left - 8, (label.top + label.bottom) / 2});
    PumpUntilIdle();
    EXPECT_TRUE(checked(0));
    KeyPress(list, Qt::Key_Down);
    KeyPress(list, Qt::Key_Space, Qt::NoModifier, " ");
    PumpUntilIdle();
    EXPECT_TRUE(checked(1));
}

TEST_F(ListView, CustomDrawColoursAndImagesReachTheScreen)
{
    NotifyLog log;
    CurrentParentAnswer() = log.Answer();
    log.answer = [](NMHDR* nm) -> std::optional<LRESULT> {
        if (nm->code != NM_CUSTOMDRAW)
            return std::nullopt;
        auto* cd = reinterpret_cast<NMLVCUSTOMDRAW*>(nm);
        if (cd->nmcd.dwDrawStage == CDDS_PREPAINT)
            return CDRF_NOTIFYITEMDRAW;
        if (cd->nmcd.dwDrawStage == CDDS_ITEMPREPAINT && cd->nmcd.dwItemSpec == 1)
            cd->clrTextBk = RGB(0, 200, 0);
        return CDRF_DODEFAULT;
    };
    HWND top = Parent();
    HWND list = MakeReport(top, LVS_NOCOLUMNHEADER);
    // A 16x16 image list: a blue square with a magenta mask colour around a red centre.
    HIMAGELIST images = ImageList_Create(16, 16, ILC_COLOR32 | ILC_MASK, 1, 1);
    QImage strip(16, 16, QImage::Format_RGB32);
    strip.fill(QColor(255, 0, 255));
    for (int y = 4; y < 12; ++y)
        for (int x = 4; x < 12; ++x)
            strip.setPixel(x, y, qRgb(0, 0, 255));
    HBITMAP bitmap = halmora::gdi::BitmapFromImage(strip);
    EXPECT_EQ(ImageList_AddMasked(images, bitmap, RGB(255, 0, 255)), 0);
    DeleteObject(bitmap);
    EXPECT_EQ(ImageList_GetImageCount(images), 1);
    SendMessageA(list, LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(images));
    for (int i = 0; i < 2; ++i)
    {
        LVITEMA item{};
        item.mask = LVIF_TEXT | LVIF_IMAGE;
        item.iItem = i;
        item.pszText = const_cast<LPSTR>("row");
        item.iImage = 0;
        SendMessageA(list, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item));
    }
    const QImage shot = GrabWindow(top);
    RECT icon{LVIR_ICON, 0, 0, 0};
    SendMessageA(list, LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&icon));
    RECT label{LVIR_LABEL, 0, 0, 0};
    SendMessageA(list, LVM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&label));
    const int ox = 10, oy = 10; // the list's place in the parent
    const int cy = (icon.top + icon.bottom) / 2 + oy;
    EXPECT_EQ(PixelOf(shot, icon.left + 8 + ox, cy), RGB(0, 0, 255));
    EXPECT_EQ(PixelOf(shot, icon.left + 1 + ox, cy), GetSysColor(COLOR_WINDOW)); // masked away
    EXPECT_EQ(PixelOf(shot, label.right - 3 + ox, label.top + 2 + oy), RGB(0, 200, 0));

    HDC dc = GetDC(top);
    ImageList_SetBkColor(images, RGB(10, 20, 30));
    ImageList_Draw(images, 0, dc, 350, 250, ILD_NORMAL);
    ImageList_Draw(images, 0, dc, 370, 250, ILD_TRANSPARENT);
    ReleaseDC(top, dc);
    const QImage drawn = GrabWindow(top);
    EXPECT_EQ(PixelOf(drawn, 351, 251), RGB(10, 20, 30));
    EXPECT_EQ(PixelOf(drawn, 358, 258), RGB(0, 0, 255));
    EXPECT_EQ(PixelOf(drawn, 371, 251), GetSysColor(COLOR_3DFACE));
    HICON single = ImageList_GetIcon(images, 0, ILD_NORMAL);
    EXPECT_NE(single, nullptr);
    DestroyIcon(single);
    EXPECT_TRUE(ImageList_Remove(images, 0));
    EXPECT_EQ(ImageList_GetImageCount(images), 0);
}

TEST_F(ListView, HeaderDividersTrackWithVetoesAndCaptionsReorder)
{
    NotifyLog log;
    CurrentParentAnswer() = log.Answer();
    HWND top = Parent();
    HWND header = CreateWindowExA(0, WC_HEADERA, "", WS_CHILD | WS_VISIBLE | HDS_BUTTONS | HDS_DRAGDROP, 0, 0, 300, 24, top,
                                  reinterpret_cast<HMENU>(static_cast<intptr_t>(5)), nullptr, nullptr);
    for (int i = 0; i < 3; ++i)
    {
        HDITEMA item{};
        item.mask = HDI_TEXT | HDI_WIDTH | HDI_FORMAT;
        item.cxy = 80;
        item.fmt = HDF_STRING;
        item.pszText = const_cast<LPSTR>("col");
        EXPECT_EQ(SendMessageA(header, HDM_INSERTITEMA, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item)), i);
    }
    PumpUntilIdle();
    // Dragging the first divider from 80 to 100.
    MouseDown(header, POINT{80, 10});
    MouseMove(header, POINT{90, 10});
    MouseMove(header, POINT{100, 10});
    MouseUp(header, POINT{100, 10});
    PumpUntilIdle();
    EXPECT_EQ(log.heard, (std::vector<Heard>{{HDN_BEGINTRACKA, 0, 80, 0, 0},
                                             {HDN_TRACKA, 0, 90, 0, 0},
                                             {HDN_TRACKA, 0, 100, 0, 0},
                                             {HDN_ENDTRACKA, 0, 100, 0, 0},
                                             {HDN_ITEMCHANGINGA, 0, 100, 0, 0},
                                             {HDN_ITEMCHANGEDA, 0, 100, 0, 0}}));
    HDITEMA width{};
    width.mask = HDI_WIDTH;
    SendMessageA(header, HDM_GETITEMA, 0, reinterpret_cast<LPARAM>(&width));
    EXPECT_EQ(width.cxy, 100);

    // The parent refuses the tracking: nothing changes.
    log.heard.clear();
    log.answer = [](NMHDR* nm) -> std::optional<LRESULT> {
        return nm->code == HDN_BEGINTRACKA ? std::optional<LRESULT>(TRUE) : std::nullopt;
    };
    MouseDown(header, POINT{180, 10});
    MouseMove(header, POINT{150, 10});
    MouseUp(header, POINT{150, 10});
    PumpUntilIdle();
    EXPECT_EQ(log.Codes(), (std::vector<UINT>{HDN_BEGINTRACKA}));
    log.answer = nullptr;

    // A click is an item click; a drag of the third caption to the front reorders.
    log.heard.clear();
    Click(header, POINT{130, 10});
    PumpUntilIdle();
    EXPECT_EQ(log.Codes(), (std::vector<UINT>{HDN_ITEMCLICKA}));
    log.heard.clear();
    MouseDown(header, POINT{220, 10});
    MouseMove(header, POINT{150, 10});
    MouseMove(header, POINT{10, 10});
    MouseUp(header, POINT{10, 10});
    PumpUntilIdle();
    EXPECT_EQ(log.Codes(), (std::vector<UINT>{HDN_BEGINDRAG, HDN_ENDDRAG}));
    int order[3] = {};
    ASSERT_TRUE(SendMessageA(header, HDM_GETORDERARRAY, 3, reinterpret_cast<LPARAM>(order)));
    EXPECT_EQ(std::vector<int>(order, order + 3), (std::vector<int>{2, 0, 1}));
    EXPECT_EQ(SendMessageA(header, HDM_ORDERTOINDEX, 0, 0), 2);
}
