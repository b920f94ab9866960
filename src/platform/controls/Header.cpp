// The header control: captions painted with Qt's style, texts through the drawing layer.
#include "platform/controls/Header.h"

#include "platform/controls/CommonInternal.h"
#include "platform/win/WinInput.h"
#include "platform/win/WinMetrics.h"

#include <QStyle>
#include <QStyleOptionHeader>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace halmora::controls::detail
{
namespace header_impl
{
struct HeaderItem
{
    int width = 0;
    std::string text;
    bool callbackText = false;
    int fmt = HDF_LEFT | HDF_STRING;
    LPARAM param = 0;
    int image = 0;
    HBITMAP bitmap = nullptr;
};

enum class Drag
{
    None,
    Pressed,  // a button held down
    Tracking, // a divider dragged
    Moving,   // a caption dragged to another place
};

struct HeaderState final : ControlState
{
    std::vector<HeaderItem> items;
    std::vector<int> order; // display position -> item index
    HIMAGELIST images = nullptr;
    Drag drag = Drag::None;
    int item = -1;       // the pressed, tracked or moved item
    int grabX = 0;       // tracking: mouse x minus the item's right edge; moving: where it was grabbed
    int trackWidth = 0;  // tracking without full drag: the width shown so far
    int dropOrder = -1;  // moving: the display position it would take
    int hot = -1;
    bool leaveTracked = false;
};

HeaderState* H(HWND hwnd) { return StateOf<HeaderState>(hwnd); }

int Count(const HeaderState* s) { return static_cast<int>(s->items.size()); }

// Item rectangles in display order; the header's client height.
RECT ItemRect(HWND hwnd, const HeaderState* s, int index)
{
    RECT client;
    GetClientRect(hwnd, &client);
    int x = 0;
    for (int i : s->order)
    {
        const int w = std::max(0, s->items[static_cast<size_t>(i)].width);
        if (i == index)
            return RECT{x, 0, x + w, client.bottom};
        x += w;
    }
    return RECT{0, 0, 0, 0};
}

int OrderOf(const HeaderState* s, int index)
{
    auto it = std::find(s->order.begin(), s->order.end(), index);
    return it == s->order.end() ? -1 : static_cast<int>(it - s->order.begin());
}

// Hit test: the item under x and whether x lies on a divider (the right edge of an item,
// a few pixels either side; the last item whose edge it is wins so zero-width items open).
UINT HitTest(HWND hwnd, const HeaderState* s, POINT pt, int* item)
{
    RECT client;
    GetClientRect(hwnd, &client);
    *item = -1;
    if (pt.y < 0)
        return HHT_ABOVE;
    if (pt.y >= client.bottom)
        return HHT_BELOW;
    if (pt.x < 0)
        return HHT_TOLEFT;
    const int zone = Scaled(4);
    int x = 0;
    for (size_t pos = 0; pos < s->order.size(); ++pos)
    {
        const int i = s->order[pos];
        const int w = std::max(0, s->items[static_cast<size_t>(i)].width);
        const int right = x + w;
        if (std::abs(pt.x - right) <= zone)
        {
            // A zero-width item following opens to the right of its divider.
            int found = i;
            UINT flags = HHT_ONDIVIDER;
            for (size_t next = pos + 1; next < s->order.size(); ++next)
            {
                const int j = s->order[next];
                if (s->items[static_cast<size_t>(j)].width > 0)
                    break;
                if (pt.x > right)
                {
                    found = j;
                    flags = HHT_ONDIVOPEN;
                }
            }
            *item = found;
            return flags;
        }
        if (pt.x >= x && pt.x < right)
        {
            *item = i;
            return HHT_ONHEADER;
        }
        x = right;
    }
    return pt.x >= client.right ? HHT_TORIGHT : HHT_NOWHERE;
}

std::string TextOf(HWND hwnd, HeaderState* s, int index)
{
    HeaderItem& item = s->items[static_cast<size_t>(index)];
    if (!item.callbackText)
        return item.text;
    char buffer[260] = {};
    NMHDDISPINFOA info{};
    info.iItem = index;
    info.mask = HDI_TEXT;
    info.pszText = buffer;
    info.cchTextMax = sizeof buffer;
    info.lParam = item.param;
    NotifyParent(hwnd, HDN_GETDISPINFOA, &info.hdr);
    return info.pszText ? std::string(info.pszText) : std::string();
}

void FillItem(HWND hwnd, HeaderState* s, int index, HDITEMA* out)
{
    HeaderItem& item = s->items[static_cast<size_t>(index)];
    if (out->mask & HDI_WIDTH)
        out->cxy = item.width;
    if (out->mask & HDI_FORMAT)
        out->fmt = item.fmt;
    if (out->mask & HDI_LPARAM)
        out->lParam = item.param;
    if (out->mask & HDI_IMAGE)
        out->iImage = item.image;
    if (out->mask & HDI_BITMAP)
        out->hbm = item.bitmap;
    if (out->mask & HDI_ORDER)
        out->iOrder = OrderOf(s, index);
    if (out->mask & HDI_TEXT)
    {
        if (item.callbackText && out->pszText == LPSTR_TEXTCALLBACKA)
            return;
        CopyOut(TextOf(hwnd, s, index), out->pszText, out->cchTextMax);
    }
}

void Apply(HeaderState* s, int index, const HDITEMA& in)
{
    HeaderItem& item = s->items[static_cast<size_t>(index)];
    if (in.mask & HDI_WIDTH)
        item.width = std::max(0, in.cxy);
    if (in.mask & HDI_FORMAT)
        item.fmt = in.fmt;
    if (in.mask & HDI_LPARAM)
        item.param = in.lParam;
    if (in.mask & HDI_IMAGE)
        item.image = in.iImage;
    if (in.mask & HDI_BITMAP)
        item.bitmap = in.hbm;
    if (in.mask & HDI_TEXT)
    {
        item.callbackText = IsCallbackText(in.pszText);
        item.text = item.callbackText || !in.pszText ? std::string() : std::string(in.pszText);
    }
    if ((in.mask & HDI_ORDER) && in.iOrder >= 0 && in.iOrder < Count(s))
    {
        s->order.erase(std::find(s->order.begin(), s->order.end(), index));
        s->order.insert(s->order.begin() + in.iOrder, index);
    }
}

LRESULT Notify(HWND hwnd, UINT code, int item, int button, HDITEMA* pitem)
{
    NMHEADERA nm{};
    nm.iItem = item;
    nm.iButton = button;
    nm.pitem = pitem;
    return NotifyParent(hwnd, code, &nm.hdr);
}

// A change by message or by the user: HDN_ITEMCHANGING (refusable), the change, HDN_ITEMCHANGED.
bool Change(HWND hwnd, HeaderState* s, int index, HDITEMA change)
{
    if (Notify(hwnd, HDN_ITEMCHANGINGA, index, 0, &change))
        return false;
    Apply(s, index, change);
    InvalidateRect(hwnd, nullptr, TRUE);
    Notify(hwnd, HDN_ITEMCHANGEDA, index, 0, &change);
    return true;
}

int DefaultHeight(HWND hwnd) { return FontHeightOf(hwnd) + Scaled(8); }

void PaintItem(HWND hwnd, HeaderState* s, ControlPaint& paint, int index, const RECT& r, bool customItems)
{
    HeaderItem& item = s->items[static_cast<size_t>(index)];
    const bool pressed = (s->drag == Drag::Pressed || s->drag == Drag::Moving) && s->item == index;
    NMCUSTOMDRAW cd{};
    if (customItems)
    {
        cd.hdc = paint.Dc();
        cd.rc = r;
        cd.dwItemSpec = static_cast<DWORD_PTR>(index);
        cd.uItemState = pressed ? CDIS_SELECTED : 0;
        cd.lItemlParam = item.param;
        if (SendCustomDraw(hwnd, &cd, CDDS_ITEMPREPAINT) & CDRF_SKIPDEFAULT)
            return;
    }
    QStyleOptionHeader opt;
    FillOption(opt, hwnd, paint.LogicalRect(r));
    opt.state |= QStyle::State_Raised | QStyle::State_Horizontal;
    if (pressed)
        opt.state |= QStyle::State_Sunken;
    if (s->hot == index && (StyleOf(hwnd) & HDS_HOTTRACK))
        opt.state |= QStyle::State_MouseOver;
    opt.section = index;
    opt.orientation = Qt::Horizontal;
    Style()->drawControl(QStyle::CE_HeaderSection, &opt, &paint.Painter(), nullptr);
    if (item.fmt & (HDF_SORTUP | HDF_SORTDOWN))
    {
        QStyleOptionHeader arrow = opt;
        arrow.sortIndicator = (item.fmt & HDF_SORTUP) ? QStyleOptionHeader::SortUp : QStyleOptionHeader::SortDown;
        const int side = opt.rect.height() / 2;
        arrow.rect = QRect(opt.rect.right() - side - 4, opt.rect.top() + side / 2, side, side);
        Style()->drawPrimitive(QStyle::PE_IndicatorHeaderArrow, &arrow, &paint.Painter(), nullptr);
    }
    HDC dc = paint.Dc();
    if (item.fmt & HDF_OWNERDRAW)
    {
        DRAWITEMSTRUCT dis{};
        dis.CtlType = ODT_HEADER;
        dis.CtlID = static_cast<UINT>(IdOf(hwnd));
        dis.itemID = static_cast<UINT>(index);
        dis.itemAction = ODA_DRAWENTIRE;
        dis.itemState = pressed ? ODS_SELECTED : 0;
        dis.hwndItem = hwnd;
        dis.hDC = dc;
        dis.rcItem = r;
        dis.itemData = static_cast<ULONG_PTR>(item.param);
        SendMessageA(GetParent(hwnd), WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
    }
    else
    {
        RECT t = r;
        InflateRect(&t, -Scaled(6), 0);
        if (item.fmt & (HDF_SORTUP | HDF_SORTDOWN))
            t.right -= (r.bottom - r.top) / 2 + Scaled(4);
        const int shift = pressed ? Scaled(1) : 0;
        OffsetRect(&t, shift, shift);
        int cx = 0, cy = 0;
        if ((item.fmt & HDF_IMAGE) && s->images && ImageList_GetIconSize(s->images, &cx, &cy))
        {
            const int y = t.top + (t.bottom - t.top - cy) / 2;
            if (item.fmt & HDF_BITMAP_ON_RIGHT)
            {
                ImageList_Draw(s->images, item.image, dc, t.right - cx, y, ILD_TRANSPARENT);
                t.right -= cx + Scaled(4);
            }
            else
            {
                ImageList_Draw(s->images, item.image, dc, t.left, y, ILD_TRANSPARENT);
                t.left += cx + Scaled(4);
            }
        }
        if ((item.fmt & HDF_BITMAP) && item.bitmap)
        {
            BITMAP bm{};
            GetObjectA(item.bitmap, sizeof bm, &bm);
            const int y = t.top + (t.bottom - t.top - bm.bmHeight) / 2;
            if (item.fmt & HDF_BITMAP_ON_RIGHT)
            {
                DrawBitmapAt(dc, item.bitmap, t.right - bm.bmWidth, y, r);
                t.right -= bm.bmWidth + Scaled(4);
            }
            else
            {
                DrawBitmapAt(dc, item.bitmap, t.left, y, r);
                t.left += bm.bmWidth + Scaled(4);
            }
        }
        if (item.fmt & HDF_STRING || item.callbackText)
        {
            UINT format = DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX;
            const int justify = item.fmt & HDF_JUSTIFYMASK;
            format |= justify == HDF_RIGHT ? DT_RIGHT : justify == HDF_CENTER ? DT_CENTER : DT_LEFT;
            DrawControlText(dc, hwnd, TextOf(hwnd, s, index), t, format,
                            GetSysColor(IsWindowEnabled(hwnd) ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
        }
    }
    if (customItems)
    {
        cd.hdc = paint.Dc();
        SendCustomDraw(hwnd, &cd, CDDS_ITEMPOSTPAINT);
    }
}

void Paint(HWND hwnd, HeaderState* s)
{
    ControlPaint paint(hwnd);
    if (!paint.Ok())
        return;
    NMCUSTOMDRAW cd{};
    cd.hdc = paint.Dc();
    cd.rc = paint.Client();
    const LRESULT pre = SendCustomDraw(hwnd, &cd, CDDS_PREPAINT);
    if (pre & CDRF_SKIPDEFAULT)
        return;
    int right = 0;
    for (int i : s->order)
    {
        const RECT r = ItemRect(hwnd, s, i);
        right = r.right;
        if (r.right > r.left)
            PaintItem(hwnd, s, paint, i, r, (pre & CDRF_NOTIFYITEMDRAW) != 0);
    }
    RECT rest = paint.Client();
    rest.left = right;
    if (rest.right > rest.left)
    {
        QStyleOptionHeader opt;
        FillOption(opt, hwnd, paint.LogicalRect(rest));
        opt.orientation = Qt::Horizontal;
        opt.state |= QStyle::State_Horizontal;
        Style()->drawControl(QStyle::CE_HeaderEmptyArea, &opt, &paint.Painter(), nullptr);
    }
    HDC dc = paint.Dc();
    if (s->drag == Drag::Tracking && !(StyleOf(hwnd) & HDS_FULLDRAG))
    {
        // The divider where the drag would put it.
        const RECT r = ItemRect(hwnd, s, s->item);
        RECT line{r.left + s->trackWidth - 1, 0, r.left + s->trackWidth + 1, paint.Client().bottom};
        FillRect(dc, &line, GetSysColorBrush(COLOR_WINDOWTEXT));
    }
    if (s->drag == Drag::Moving && s->dropOrder >= 0)
    {
        int x = 0;
        for (int pos = 0; pos < s->dropOrder && pos < Count(s); ++pos)
            x += s->items[static_cast<size_t>(s->order[static_cast<size_t>(pos)])].width;
        RECT mark{x - Scaled(1), 0, x + Scaled(1), paint.Client().bottom};
        FillRect(dc, &mark, GetSysColorBrush(COLOR_HIGHLIGHT));
    }
    if (pre & CDRF_NOTIFYPOSTPAINT)
    {
        cd.hdc = dc;
        SendCustomDraw(hwnd, &cd, CDDS_POSTPAINT);
    }
}

// The display position a caption dropped at x takes.
int DropOrder(HWND hwnd, const HeaderState* s, int x)
{
    int left = 0;
    for (int pos = 0; pos < Count(s); ++pos)
    {
        const int w = s->items[static_cast<size_t>(s->order[static_cast<size_t>(pos)])].width;
        if (x < left + w / 2)
            return pos;
        left += w;
    }
    (void)hwnd;
    return Count(s) - 1;
}

void EndDrag(HWND hwnd, HeaderState* s)
{
    s->drag = Drag::None;
    s->item = -1;
    s->dropOrder = -1;
    if (GetCapture() == hwnd)
        ReleaseCapture();
    InvalidateRect(hwnd, nullptr, TRUE);
}

void MouseDown(HWND hwnd, HeaderState* s, POINT pt, bool doubleClick)
{
    int item = -1;
    const UINT hit = HitTest(hwnd, s, pt, &item);
    if (item < 0)
        return;
    if (hit & (HHT_ONDIVIDER | HHT_ONDIVOPEN))
    {
        if (doubleClick)
        {
            Notify(hwnd, HDN_DIVIDERDBLCLICKA, item, 0, nullptr);
            return;
        }
        HDITEMA info{};
        info.mask = HDI_WIDTH;
        info.cxy = s->items[static_cast<size_t>(item)].width;
        if (Notify(hwnd, HDN_BEGINTRACKA, item, 0, &info))
            return;
        const RECT r = ItemRect(hwnd, s, item);
        s->drag = Drag::Tracking;
        s->item = item;
        s->grabX = pt.x - r.right;
        s->trackWidth = r.right - r.left;
        SetCapture(hwnd);
        SetCursor(DividerCursor());
        return;
    }
    if (doubleClick)
    {
        Notify(hwnd, HDN_ITEMDBLCLICKA, item, 0, nullptr);
        return;
    }
    if (StyleOf(hwnd) & (HDS_BUTTONS | HDS_DRAGDROP))
    {
        s->drag = Drag::Pressed;
        s->item = item;
        s->grabX = pt.x;
        SetCapture(hwnd);
        InvalidateRect(hwnd, nullptr, TRUE);
    }
}

void MouseMove(HWND hwnd, HeaderState* s, POINT pt)
{
    if (s->drag == Drag::Tracking)
    {
        const RECT r = ItemRect(hwnd, s, s->item);
        const int width = std::max(0, static_cast<int>(pt.x - s->grabX - r.left));
        HDITEMA info{};
        info.mask = HDI_WIDTH;
        info.cxy = width;
        if (Notify(hwnd, HDN_TRACKA, s->item, 0, &info))
            return;
        s->trackWidth = width;
        if (StyleOf(hwnd) & HDS_FULLDRAG)
            Change(hwnd, s, s->item, info);
        else
            InvalidateRect(hwnd, nullptr, TRUE);
        return;
    }
    if (s->drag == Drag::Pressed && (StyleOf(hwnd) & HDS_DRAGDROP) &&
        std::abs(pt.x - s->grabX) > GetSystemMetrics(SM_CXDRAG))
    {
        if (Notify(hwnd, HDN_BEGINDRAG, s->item, 0, nullptr))
        {
            s->drag = Drag::None;
            EndDrag(hwnd, s);
            return;
        }
        s->drag = Drag::Moving;
    }
    if (s->drag == Drag::Moving)
    {
        const int drop = DropOrder(hwnd, s, pt.x);
        if (drop != s->dropOrder)
        {
            s->dropOrder = drop;
            InvalidateRect(hwnd, nullptr, TRUE);
        }
        return;
    }
    if (s->drag == Drag::None)
    {
        int item = -1;
        const UINT hit = HitTest(hwnd, s, pt, &item);
        if (hit & (HHT_ONDIVIDER | HHT_ONDIVOPEN))
            SetCursor(DividerCursor());
        const int hot = (hit & HHT_ONHEADER) ? item : -1;
        if (hot != s->hot)
        {
            s->hot = hot;
            TrackLeave(hwnd, s->leaveTracked);
            if (StyleOf(hwnd) & HDS_HOTTRACK)
                InvalidateRect(hwnd, nullptr, TRUE);
        }
    }
}

void MouseUp(HWND hwnd, HeaderState* s, POINT pt)
{
    const int item = s->item;
    switch (s->drag)
    {
    case Drag::Tracking:
    {
        HDITEMA info{};
        info.mask = HDI_WIDTH;
        info.cxy = s->trackWidth;
        const bool full = (StyleOf(hwnd) & HDS_FULLDRAG) != 0;
        EndDrag(hwnd, s);
        Notify(hwnd, HDN_ENDTRACKA, item, 0, &info);
        if (!full && info.cxy != s->items[static_cast<size_t>(item)].width)
            Change(hwnd, s, item, info);
        return;
    }
    case Drag::Pressed:
    {
        EndDrag(hwnd, s);
        int under = -1;
        if ((HitTest(hwnd, s, pt, &under) & HHT_ONHEADER) && under == item && (StyleOf(hwnd) & HDS_BUTTONS))
            Notify(hwnd, HDN_ITEMCLICKA, item, 0, nullptr);
        return;
    }
    case Drag::Moving:
    {
        HDITEMA info{};
        info.mask = HDI_ORDER;
        info.iOrder = s->dropOrder;
        EndDrag(hwnd, s);
        if (!Notify(hwnd, HDN_ENDDRAG, item, 0, &info) && info.iOrder >= 0 && info.iOrder != OrderOf(s, item))
        {
            Apply(s, item, info);
            InvalidateRect(hwnd, nullptr, TRUE);
        }
        return;
    }
    case Drag::None: return;
    }
}
} // namespace header_impl

LRESULT HeaderProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    using namespace header_impl;
    HeaderState* s = EnsureState<HeaderState>(hwnd, msg);
    LRESULT result = 0;
    if (HandleFontMessage(hwnd, msg, wParam, lParam, &result))
        return result;
    switch (msg)
    {
    case WM_NCDESTROY: ForgetState(hwnd); break;
    case WM_PAINT: Paint(hwnd, s); return 0;
    case WM_ERASEBKGND: return 1;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        MouseDown(hwnd, s, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}, msg == WM_LBUTTONDBLCLK);
        return 0;
    case WM_MOUSEMOVE: MouseMove(hwnd, s, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}); return 0;
    case WM_LBUTTONUP: MouseUp(hwnd, s, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}); return 0;
    case WM_RBUTTONUP: NotifyParent(hwnd, NM_RCLICK, nullptr); return 0;
    case WM_MOUSELEAVE:
        s->leaveTracked = false;
        if (s->hot >= 0)
        {
            s->hot = -1;
            InvalidateRect(hwnd, nullptr, TRUE);
        }
        return 0;
    case WM_CAPTURECHANGED:
        if (s->drag != Drag::None && reinterpret_cast<HWND>(lParam) != hwnd)
        {
            s->drag = Drag::None;
            s->item = -1;
            InvalidateRect(hwnd, nullptr, TRUE);
        }
        return 0;
    case WM_SETCURSOR:
    {
        POINT pt;
        GetCursorPos(&pt);
        ScreenToClient(hwnd, &pt);
        int item = -1;
        if (s->drag == Drag::Tracking || (HitTest(hwnd, s, pt, &item) & (HHT_ONDIVIDER | HHT_ONDIVOPEN)))
        {
            SetCursor(DividerCursor());
            return TRUE;
        }
        break;
    }
    case HDM_GETITEMCOUNT: return Count(s);
    case HDM_INSERTITEMA:
    {
        const auto* in = reinterpret_cast<const HDITEMA*>(lParam);
        if (!in)
            return -1;
        int index = std::clamp(static_cast<int>(wParam), 0, Count(s));
        s->items.insert(s->items.begin() + index, HeaderItem{});
        for (int& o : s->order)
            if (o >= index)
                ++o;
        const int order = (in->mask & HDI_ORDER) ? in->iOrder : index;
        s->order.insert(s->order.begin() + std::clamp(order, 0, static_cast<int>(s->order.size())), index);
        HDITEMA copy = *in;
        copy.mask &= ~HDI_ORDER;
        if (!(copy.mask & HDI_FORMAT))
        {
            copy.mask |= HDI_FORMAT;
            copy.fmt = HDF_LEFT | HDF_STRING;
        }
        Apply(s, index, copy);
        InvalidateRect(hwnd, nullptr, TRUE);
        return index;
    }
    case HDM_DELETEITEM:
    {
        const int index = static_cast<int>(wParam);
        if (index < 0 || index >= Count(s))
            return FALSE;
        s->items.erase(s->items.begin() + index);
        s->order.erase(std::find(s->order.begin(), s->order.end(), index));
        for (int& o : s->order)
            if (o > index)
                --o;
        InvalidateRect(hwnd, nullptr, TRUE);
        return TRUE;
    }
    case HDM_GETITEMA:
    {
        auto* out = reinterpret_cast<HDITEMA*>(lParam);
        const int index = static_cast<int>(wParam);
        if (!out || index < 0 || index >= Count(s))
            return FALSE;
        FillItem(hwnd, s, index, out);
        return TRUE;
    }
    case HDM_SETITEMA:
    {
        const auto* in = reinterpret_cast<const HDITEMA*>(lParam);
        const int index = static_cast<int>(wParam);
        if (!in || index < 0 || index >= Count(s))
            return FALSE;
        Change(hwnd, s, index, *in);
        return TRUE;
    }
    case HDM_LAYOUT:
    {
        auto* layout = reinterpret_cast<HDLAYOUT*>(lParam);
        if (!layout || !layout->prc || !layout->pwpos)
            return FALSE;
        const int height = (StyleOf(hwnd) & HDS_HIDDEN) ? 0 : DefaultHeight(hwnd);
        RECT* r = layout->prc;
        *layout->pwpos = WINDOWPOS{hwnd, nullptr, r->left, r->top, r->right - r->left, height, SWP_NOZORDER};
        r->top += height;
        return TRUE;
    }
    case HDM_HITTEST:
    {
        auto* info = reinterpret_cast<HDHITTESTINFO*>(lParam);
        if (!info)
            return -1;
        info->flags = HitTest(hwnd, s, info->pt, &info->iItem);
        return info->iItem;
    }
    case HDM_GETITEMRECT:
    {
        auto* r = reinterpret_cast<RECT*>(lParam);
        const int index = static_cast<int>(wParam);
        if (!r || index < 0 || index >= Count(s))
            return FALSE;
        *r = ItemRect(hwnd, s, index);
        return TRUE;
    }
    case HDM_SETIMAGELIST:
    {
        HIMAGELIST old = s->images;
        s->images = reinterpret_cast<HIMAGELIST>(lParam);
        InvalidateRect(hwnd, nullptr, TRUE);
        return reinterpret_cast<LRESULT>(old);
    }
    case HDM_GETIMAGELIST: return reinterpret_cast<LRESULT>(s->images);
    case HDM_ORDERTOINDEX:
    {
        const int pos = static_cast<int>(wParam);
        return pos >= 0 && pos < Count(s) ? s->order[static_cast<size_t>(pos)] : static_cast<LRESULT>(wParam);
    }
    case HDM_GETORDERARRAY:
    {
        auto* out = reinterpret_cast<int*>(lParam);
        if (!out || static_cast<int>(wParam) != Count(s))
            return FALSE;
        std::copy(s->order.begin(), s->order.end(), out);
        return TRUE;
    }
    case HDM_SETORDERARRAY:
    {
        const auto* in = reinterpret_cast<const int*>(lParam);
        if (!in || static_cast<int>(wParam) != Count(s))
            return FALSE;
        std::vector<int> order(in, in + wParam);
        std::vector<int> sorted = order;
        std::sort(sorted.begin(), sorted.end());
        for (int i = 0; i < Count(s); ++i)
            if (sorted[static_cast<size_t>(i)] != i)
                return FALSE;
        s->order = std::move(order);
        InvalidateRect(hwnd, nullptr, TRUE);
        return TRUE;
    }
    case HDM_SETHOTDIVIDER: return -1;
    default: break;
    }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}
} // namespace halmora::controls::detail
