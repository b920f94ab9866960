// The toolbar: a row of buttons (images from an image list, optional texts) that send
// WM_COMMAND when clicked; check buttons and groups; tooltips asked of the parent.
#include "platform/controls/ControlBars.h"

#include "platform/controls/Button.h"
#include "platform/controls/CommonInternal.h"
#include "platform/controls/Tooltip.h"
#include "platform/gdi/GdiSurface.h"
#include "platform/win/WinInput.h"

#include <QStyle>
#include <QStyleOption>

#include <algorithm>
#include <cstring>
#include <vector>

namespace halmora::controls::detail
{
namespace toolbar_impl
{
struct ToolbarState final : ControlState
{
    std::vector<TBBUTTON> buttons;
    std::vector<std::string> strings;
    std::vector<std::string> ownTexts; // texts given as pointers, kept per button
    HIMAGELIST images = nullptr, disabled = nullptr, hot = nullptr;
    HIMAGELIST ownImages = nullptr; // made by TB_ADDBITMAP
    int bitmapW = 0, bitmapH = 0;   // 0: 16 by 15 at the display scale
    int buttonW = 0, buttonH = 0;
    DWORD exStyle = 0;
    HWND tooltips = nullptr;
    int pressed = -1;
    int hotIndex = -1;
    bool leaveTracked = false;
    int maxTextRows = 1;
};

ToolbarState* Tb(HWND hwnd) { return StateOf<ToolbarState>(hwnd); }

int Count(const ToolbarState* s) { return static_cast<int>(s->buttons.size()); }

int IndexOf(const ToolbarState* s, int command)
{
    for (int i = 0; i < Count(s); ++i)
        if (s->buttons[static_cast<size_t>(i)].idCommand == command && !(s->buttons[static_cast<size_t>(i)].fsStyle & BTNS_SEP))
            return i;
    return -1;
}

std::string TextOf(const ToolbarState* s, int i)
{
    const TBBUTTON& b = s->buttons[static_cast<size_t>(i)];
    if (b.iString >= 0 && b.iString < static_cast<INT_PTR>(s->strings.size()))
        return s->strings[static_cast<size_t>(b.iString)];
    return s->ownTexts[static_cast<size_t>(i)];
}

void ImageSize(const ToolbarState* s, int* w, int* h)
{
    if (s->images && ImageList_GetIconSize(s->images, w, h))
        return;
    *w = s->bitmapW > 0 ? s->bitmapW : Scaled(16);
    *h = s->bitmapH > 0 ? s->bitmapH : Scaled(15);
}

bool HasTexts(const ToolbarState* s)
{
    for (int i = 0; i < Count(s); ++i)
        if (!TextOf(s, i).empty())
            return true;
    return false;
}

SIZE ButtonSize(HWND hwnd, const ToolbarState* s)
{
    int iw = 0, ih = 0;
    ImageSize(s, &iw, &ih);
    int w = iw + Scaled(8), h = ih + Scaled(7);
    if (HasTexts(s) && s->maxTextRows > 0)
    {
        int textW = 0;
        for (int i = 0; i < Count(s); ++i)
            textW = std::max(textW, TextWidthOf(hwnd, TextOf(s, i)));
        if (StyleOf(hwnd) & TBSTYLE_LIST)
            w += textW + Scaled(4);
        else
        {
            w = std::max(w, textW + Scaled(8));
            h += FontHeightOf(hwnd);
        }
    }
    if (s->buttonW > 0)
        w = std::max(w, s->buttonW);
    if (s->buttonH > 0)
        h = std::max(h, s->buttonH);
    return SIZE{w, h};
}

// Button rectangles in order; hidden buttons get empty ones.
std::vector<RECT> Layout(HWND hwnd, const ToolbarState* s, int* rowsOut = nullptr)
{
    const SIZE size = ButtonSize(hwnd, s);
    RECT c;
    GetClientRect(hwnd, &c);
    std::vector<RECT> rects(s->buttons.size());
    int x = Scaled(2), y = Scaled(2), rows = 1;
    const bool wrap = (StyleOf(hwnd) & TBSTYLE_WRAPABLE) != 0;
    for (int i = 0; i < Count(s); ++i)
    {
        const TBBUTTON& b = s->buttons[static_cast<size_t>(i)];
        if (b.fsState & TBSTATE_HIDDEN)
        {
            rects[static_cast<size_t>(i)] = RECT{x, y, x, y};
            continue;
        }
        const int w = (b.fsStyle & BTNS_SEP) ? (b.iBitmap > 0 ? b.iBitmap : Scaled(8)) : size.cx;
        if (wrap && x > Scaled(2) && x + w > c.right)
        {
            x = Scaled(2);
            y += size.cy;
            ++rows;
        }
        rects[static_cast<size_t>(i)] = RECT{x, y, x + w, y + size.cy};
        x += w;
        if (b.fsState & TBSTATE_WRAP)
        {
            x = Scaled(2);
            y += size.cy;
            ++rows;
        }
    }
    if (rowsOut)
        *rowsOut = rows;
    return rects;
}

int HitTest(HWND hwnd, const ToolbarState* s, POINT pt)
{
    const std::vector<RECT> rects = Layout(hwnd, s);
    for (int i = 0; i < Count(s); ++i)
        if (PtInRect(&rects[static_cast<size_t>(i)], pt))
            return i;
    return -1;
}

void UpdateTools(HWND hwnd, ToolbarState* s)
{
    if (!s->tooltips)
        return;
    while (SendMessageA(s->tooltips, TTM_GETTOOLCOUNT, 0, 0) > 0)
    {
        TOOLINFOA ti{};
        ti.cbSize = sizeof ti;
        SendMessageA(s->tooltips, TTM_ENUMTOOLSA, 0, reinterpret_cast<LPARAM>(&ti));
        SendMessageA(s->tooltips, TTM_DELTOOLA, 0, reinterpret_cast<LPARAM>(&ti));
    }
    const std::vector<RECT> rects = Layout(hwnd, s);
    for (int i = 0; i < Count(s); ++i)
    {
        const TBBUTTON& b = s->buttons[static_cast<size_t>(i)];
        if (b.fsStyle & BTNS_SEP)
            continue;
        TOOLINFOA ti{};
        ti.cbSize = sizeof ti;
        ti.hwnd = hwnd;
        ti.uId = static_cast<UINT_PTR>(b.idCommand);
        ti.rect = rects[static_cast<size_t>(i)];
        ti.lpszText = LPSTR_TEXTCALLBACKA;
        SendMessageA(s->tooltips, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&ti));
    }
}

void Changed(HWND hwnd, ToolbarState* s)
{
    UpdateTools(hwnd, s);
    InvalidateRect(hwnd, nullptr, TRUE);
}

int BarHeight(HWND hwnd, const ToolbarState* s)
{
    int rows = 1;
    Layout(hwnd, s, &rows);
    return rows * ButtonSize(hwnd, s).cy + Scaled(4);
}

void Paint(HWND hwnd, ToolbarState* s)
{
    ControlPaint paint(hwnd);
    if (!paint.Ok())
        return;
    const RECT c = paint.Client();
    if (!(StyleOf(hwnd) & TBSTYLE_TRANSPARENT))
        FillRect(paint.Dc(), &c, GetSysColorBrush(COLOR_3DFACE));
    const std::vector<RECT> rects = Layout(hwnd, s);
    const bool flat = (StyleOf(hwnd) & TBSTYLE_FLAT) != 0;
    int iw = 0, ih = 0;
    ImageSize(s, &iw, &ih);
    for (int i = 0; i < Count(s); ++i)
    {
        const TBBUTTON& b = s->buttons[static_cast<size_t>(i)];
        const RECT r = rects[static_cast<size_t>(i)];
        if ((b.fsState & TBSTATE_HIDDEN) || r.right <= r.left)
            continue;
        if (b.fsStyle & BTNS_SEP)
        {
            QStyleOption opt;
            FillOption(opt, hwnd, paint.LogicalRect(r));
            opt.state |= QStyle::State_Horizontal;
            Style()->drawPrimitive(QStyle::PE_IndicatorToolBarSeparator, &opt, &paint.Painter(), nullptr);
            continue;
        }
        const bool enabled = (b.fsState & TBSTATE_ENABLED) && IsWindowEnabled(hwnd);
        const bool down = (b.fsState & (TBSTATE_PRESSED | TBSTATE_CHECKED)) || (s->pressed == i && enabled);
        const bool hot = s->hotIndex == i && enabled;
        if (down || hot || !flat)
        {
            QStyleOption opt;
            FillOption(opt, hwnd, paint.LogicalRect(r));
            opt.state &= ~QStyle::State_HasFocus;
            if (!enabled)
                opt.state &= ~QStyle::State_Enabled;
            opt.state |= down ? (QStyle::State_Sunken | QStyle::State_On) : QStyle::State_Raised;
            if (hot)
                opt.state |= QStyle::State_MouseOver | QStyle::State_AutoRaise;
            Style()->drawPrimitive(QStyle::PE_PanelButtonTool, &opt, &paint.Painter(), nullptr);
        }
        HDC dc = paint.Dc();
        const int shift = down ? Scaled(1) : 0;
        const bool list = (StyleOf(hwnd) & TBSTYLE_LIST) != 0;
        const std::string text = s->maxTextRows > 0 ? TextOf(s, i) : std::string();
        int ix = list ? r.left + Scaled(4) : r.left + (r.right - r.left - iw) / 2;
        int iy = list || text.empty() ? r.top + (r.bottom - r.top - ih) / 2 : r.top + Scaled(3);
        HIMAGELIST images = !enabled && s->disabled ? s->disabled : hot && s->hot ? s->hot : s->images;
        if (images && b.iBitmap >= 0)
            ImageList_Draw(images, b.iBitmap, dc, ix + shift, iy + shift,
                           ILD_TRANSPARENT | (!enabled && !s->disabled ? ILD_BLEND50 : 0u));
        if (!text.empty())
        {
            RECT t = r;
            if (list)
                t.left = ix + iw + Scaled(3);
            else
                t.top = iy + ih + Scaled(1);
            OffsetRect(&t, shift, shift);
            DrawControlText(dc, hwnd, text, t,
                            DT_SINGLELINE | (list ? DT_LEFT | DT_VCENTER : DT_CENTER | DT_TOP) |
                                ((b.fsStyle & BTNS_NOPREFIX) ? DT_NOPREFIX : 0u),
                            GetSysColor(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
        }
    }
}

// A click: check buttons change, the parent hears WM_COMMAND.
void Click(HWND hwnd, ToolbarState* s, int i)
{
    TBBUTTON& b = s->buttons[static_cast<size_t>(i)];
    if (b.fsStyle & BTNS_CHECK)
    {
        if ((b.fsStyle & BTNS_GROUP) == BTNS_GROUP)
        {
            // Groups: the neighbours of the same group let go.
            for (int j = i - 1; j >= 0 && (s->buttons[static_cast<size_t>(j)].fsStyle & BTNS_CHECKGROUP) == BTNS_CHECKGROUP; --j)
                s->buttons[static_cast<size_t>(j)].fsState &= static_cast<BYTE>(~TBSTATE_CHECKED);
            for (int j = i + 1; j < Count(s) && (s->buttons[static_cast<size_t>(j)].fsStyle & BTNS_CHECKGROUP) == BTNS_CHECKGROUP; ++j)
                s->buttons[static_cast<size_t>(j)].fsState &= static_cast<BYTE>(~TBSTATE_CHECKED);
            b.fsState |= TBSTATE_CHECKED;
        }
        else
            b.fsState ^= TBSTATE_CHECKED;
    }
    InvalidateRect(hwnd, nullptr, TRUE);
    SendMessageA(GetParent(hwnd), WM_COMMAND, MAKEWPARAM(static_cast<WORD>(b.idCommand), BN_CLICKED),
                 reinterpret_cast<LPARAM>(hwnd));
}

void Relay(ToolbarState* s, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (!s->tooltips)
        return;
    MSG m{};
    m.hwnd = hwnd;
    m.message = msg;
    m.wParam = wParam;
    m.lParam = lParam;
    SendMessageA(s->tooltips, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&m));
}

bool SetStateBit(HWND hwnd, ToolbarState* s, WPARAM command, BYTE bit, bool on)
{
    const int i = IndexOf(s, static_cast<int>(command));
    if (i < 0)
        return false;
    BYTE& state = s->buttons[static_cast<size_t>(i)].fsState;
    state = on ? static_cast<BYTE>(state | bit) : static_cast<BYTE>(state & ~bit);
    if (bit == TBSTATE_HIDDEN)
        Changed(hwnd, s);
    else
        InvalidateRect(hwnd, nullptr, TRUE);
    return true;
}

int AddStrings(ToolbarState* s, LPARAM lParam)
{
    const auto* text = reinterpret_cast<const char*>(lParam);
    if (!text || reinterpret_cast<uintptr_t>(text) < 0x10000)
        return -1;
    const int first = static_cast<int>(s->strings.size());
    // Texts one after another, each ended by a zero, the last by two.
    while (*text)
    {
        s->strings.emplace_back(text);
        text += std::strlen(text) + 1;
    }
    return first;
}

bool Insert(HWND hwnd, ToolbarState* s, int at, const TBBUTTON& b)
{
    at = std::clamp(at, 0, Count(s));
    TBBUTTON copy = b;
    std::string own;
    if (b.iString != -1 && !(b.iString >= 0 && b.iString < 0x10000))
    {
        own = reinterpret_cast<const char*>(b.iString);
        copy.iString = -1;
    }
    s->buttons.insert(s->buttons.begin() + at, copy);
    s->ownTexts.insert(s->ownTexts.begin() + at, own);
    (void)hwnd;
    return true;
}
} // namespace toolbar_impl

LRESULT ToolbarProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    using namespace toolbar_impl;
    ToolbarState* s = EnsureState<ToolbarState>(hwnd, msg);
    switch (msg)
    {
    case WM_CREATE:
        if (StyleOf(hwnd) & TBSTYLE_TOOLTIPS)
            s->tooltips = CreateWindowExA(0, TOOLTIPS_CLASSA, nullptr, WS_POPUP, 0, 0, 0, 0, hwnd, nullptr, nullptr, nullptr);
        AlignBar(hwnd, BarHeight(hwnd, s), false);
        return 0;
    case WM_DESTROY:
        if (s->tooltips && IsWindow(s->tooltips))
            DestroyWindow(s->tooltips);
        s->tooltips = nullptr;
        if (s->ownImages)
            ImageList_Destroy(s->ownImages);
        s->ownImages = nullptr;
        return 0;
    case WM_NCDESTROY: ForgetState(hwnd); break;
    case WM_SETFONT:
        s->font = reinterpret_cast<HFONT>(wParam);
        Changed(hwnd, s);
        return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(s->font);
    case WM_SIZE:
    {
        AlignBar(hwnd, BarHeight(hwnd, s), false);
        Changed(hwnd, s);
        return 0;
    }
    case WM_PAINT: Paint(hwnd, s); return 0;
    case WM_ERASEBKGND: return 1;
    case WM_NOTIFY:
    {
        // The tooltip asks the toolbar; the parent knows the texts.
        auto* nm = reinterpret_cast<NMHDR*>(lParam);
        if (nm && nm->hwndFrom == s->tooltips)
            return SendMessageA(GetParent(hwnd), WM_NOTIFY, wParam, lParam);
        return 0;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    {
        Relay(s, hwnd, msg, wParam, lParam);
        const int i = HitTest(hwnd, s, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        if (i < 0)
            return 0;
        const TBBUTTON& b = s->buttons[static_cast<size_t>(i)];
        if ((b.fsStyle & BTNS_SEP) || !(b.fsState & TBSTATE_ENABLED))
            return 0;
        if (b.fsStyle & (BTNS_DROPDOWN | BTNS_WHOLEDROPDOWN))
        {
            NMTOOLBARA nm{};
            nm.iItem = b.idCommand;
            nm.tbButton = b;
            nm.rcButton = Layout(hwnd, s)[static_cast<size_t>(i)];
            const LRESULT answer = NotifyParent(hwnd, TBN_DROPDOWN, &nm.hdr);
            if (answer != TBDDRET_TREATPRESSED)
                return 0;
        }
        s->pressed = i;
        SetCapture(hwnd);
        InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    }
    case WM_MOUSEMOVE:
    {
        Relay(s, hwnd, msg, wParam, lParam);
        const int i = HitTest(hwnd, s, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        const int hot = i >= 0 && !(s->buttons[static_cast<size_t>(i)].fsStyle & BTNS_SEP) ? i : -1;
        if (hot != s->hotIndex)
        {
            s->hotIndex = hot;
            TrackLeave(hwnd, s->leaveTracked);
            InvalidateRect(hwnd, nullptr, TRUE);
        }
        return 0;
    }
    case WM_MOUSELEAVE:
        s->leaveTracked = false;
        s->hotIndex = -1;
        InvalidateRect(hwnd, nullptr, TRUE);
        Relay(s, hwnd, msg, wParam, lParam);
        return 0;
    case WM_LBUTTONUP:
    {
        Relay(s, hwnd, msg, wParam, lParam);
        const int pressed = s->pressed;
        s->pressed = -1;
        if (GetCapture() == hwnd)
            ReleaseCapture();
        if (pressed < 0)
            return 0;
        InvalidateRect(hwnd, nullptr, TRUE);
        if (HitTest(hwnd, s, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}) == pressed)
            Click(hwnd, s, pressed);
        return 0;
    }
    case WM_RBUTTONUP:
    {
        NMMOUSE nm{};
        nm.pt = POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        const int i = HitTest(hwnd, s, nm.pt);
        nm.dwItemSpec = i >= 0 ? static_cast<DWORD_PTR>(s->buttons[static_cast<size_t>(i)].idCommand) : static_cast<DWORD_PTR>(-1);
        if (!NotifyParent(hwnd, NM_RCLICK, &nm.hdr))
            return DefWindowProcA(hwnd, msg, wParam, lParam);
        return 0;
    }
    case WM_CAPTURECHANGED:
        if (reinterpret_cast<HWND>(lParam) != hwnd && s->pressed >= 0)
        {
            s->pressed = -1;
            InvalidateRect(hwnd, nullptr, TRUE);
        }
        return 0;

    case TB_BUTTONSTRUCTSIZE: return 0;
    case TB_ADDBUTTONSA:
    case TB_INSERTBUTTONA:
    {
        const auto* buttons = reinterpret_cast<const TBBUTTON*>(lParam);
        if (!buttons)
            return FALSE;
        if (msg == TB_ADDBUTTONSA)
            for (WPARAM n = 0; n < wParam; ++n)
                Insert(hwnd, s, Count(s), buttons[n]);
        else
            Insert(hwnd, s, static_cast<int>(wParam), *buttons);
        AlignBar(hwnd, BarHeight(hwnd, s), false);
        Changed(hwnd, s);
        return TRUE;
    }
    case TB_DELETEBUTTON:
    {
        const int i = static_cast<int>(wParam);
        if (i < 0 || i >= Count(s))
            return FALSE;
        s->buttons.erase(s->buttons.begin() + i);
        s->ownTexts.erase(s->ownTexts.begin() + i);
        s->hotIndex = s->pressed = -1;
        Changed(hwnd, s);
        return TRUE;
    }
    case TB_GETBUTTON:
    {
        auto* out = reinterpret_cast<TBBUTTON*>(lParam);
        const int i = static_cast<int>(wParam);
        if (!out || i < 0 || i >= Count(s))
            return FALSE;
        *out = s->buttons[static_cast<size_t>(i)];
        return TRUE;
    }
    case TB_BUTTONCOUNT: return Count(s);
    case TB_COMMANDTOINDEX: return IndexOf(s, static_cast<int>(wParam));
    case TB_ENABLEBUTTON: return SetStateBit(hwnd, s, wParam, TBSTATE_ENABLED, LOWORD(static_cast<DWORD>(lParam)) != 0);
    case TB_CHECKBUTTON: return SetStateBit(hwnd, s, wParam, TBSTATE_CHECKED, LOWORD(static_cast<DWORD>(lParam)) != 0);
    case TB_PRESSBUTTON: return SetStateBit(hwnd, s, wParam, TBSTATE_PRESSED, LOWORD(static_cast<DWORD>(lParam)) != 0);
    case TB_HIDEBUTTON: return SetStateBit(hwnd, s, wParam, TBSTATE_HIDDEN, LOWORD(static_cast<DWORD>(lParam)) != 0);
    case TB_INDETERMINATE: return SetStateBit(hwnd, s, wParam, TBSTATE_INDETERMINATE, LOWORD(static_cast<DWORD>(lParam)) != 0);
    case TB_ISBUTTONENABLED:
    case TB_ISBUTTONCHECKED:
    case TB_ISBUTTONPRESSED:
    case TB_ISBUTTONHIDDEN:
    {
        const int i = IndexOf(s, static_cast<int>(wParam));
        if (i < 0)
            return 0;
        const BYTE bit = msg == TB_ISBUTTONENABLED   ? TBSTATE_ENABLED
                         : msg == TB_ISBUTTONCHECKED ? TBSTATE_CHECKED
                         : msg == TB_ISBUTTONPRESSED ? TBSTATE_PRESSED
                                                     : TBSTATE_HIDDEN;
        return (s->buttons[static_cast<size_t>(i)].fsState & bit) != 0;
    }
    case TB_SETSTATE:
    {
        const int i = IndexOf(s, static_cast<int>(wParam));
        if (i < 0)
            return FALSE;
        s->buttons[static_cast<size_t>(i)].fsState = static_cast<BYTE>(LOWORD(static_cast<DWORD>(lParam)));
        Changed(hwnd, s);
        return TRUE;
    }
    case TB_GETSTATE:
    {
        const int i = IndexOf(s, static_cast<int>(wParam));
        return i < 0 ? -1 : s->buttons[static_cast<size_t>(i)].fsState;
    }
    case TB_ADDBITMAP:
    {
        const auto* add = reinterpret_cast<const TBADDBITMAP*>(lParam);
        if (!add || add->hInst)
            return -1;
        if (!s->images)
        {
            int w = 0, h = 0;
            ImageSize(s, &w, &h);
            s->ownImages = s->images = ImageList_Create(w, h, ILC_COLOR32 | ILC_MASK, 8, 8);
        }
        // Grey (192, 192, 192) is the strip's transparent colour.
        return ImageList_AddMasked(s->images, reinterpret_cast<HBITMAP>(add->nID), RGB(192, 192, 192));
    }
    case TB_ADDSTRINGA: return AddStrings(s, lParam);
    case TB_GETITEMRECT:
    case TB_GETRECT:
    {
        auto* r = reinterpret_cast<RECT*>(lParam);
        const int i = msg == TB_GETRECT ? IndexOf(s, static_cast<int>(wParam)) : static_cast<int>(wParam);
        if (!r || i < 0 || i >= Count(s))
            return FALSE;
        *r = Layout(hwnd, s)[static_cast<size_t>(i)];
        return TRUE;
    }
    case TB_SETBUTTONSIZE:
        s->buttonW = LOWORD(static_cast<DWORD>(lParam));
        s->buttonH = HIWORD(static_cast<DWORD>(lParam));
        Changed(hwnd, s);
        return TRUE;
    case TB_SETBITMAPSIZE:
        s->bitmapW = LOWORD(static_cast<DWORD>(lParam));
        s->bitmapH = HIWORD(static_cast<DWORD>(lParam));
        Changed(hwnd, s);
        return TRUE;
    case TB_GETBUTTONSIZE:
    {
        const SIZE size = ButtonSize(hwnd, s);
        return MAKELONG(static_cast<WORD>(size.cx), static_cast<WORD>(size.cy));
    }
    case TB_AUTOSIZE: AlignBar(hwnd, BarHeight(hwnd, s), false); Changed(hwnd, s); return 0;
    case TB_GETROWS:
    {
        int rows = 1;
        Layout(hwnd, s, &rows);
        return rows;
    }
    case TB_SETCMDID:
    {
        if (wParam >= s->buttons.size())
            return FALSE;
        s->buttons[wParam].idCommand = static_cast<int>(lParam);
        Changed(hwnd, s);
        return TRUE;
    }
    case TB_GETTOOLTIPS: return reinterpret_cast<LRESULT>(s->tooltips);
    case TB_SETTOOLTIPS: s->tooltips = reinterpret_cast<HWND>(wParam); UpdateTools(hwnd, s); return 0;
    case TB_SETIMAGELIST:
    case TB_SETDISABLEDIMAGELIST:
    case TB_SETHOTIMAGELIST:
    {
        HIMAGELIST& slot = msg == TB_SETIMAGELIST ? s->images : msg == TB_SETDISABLEDIMAGELIST ? s->disabled : s->hot;
        HIMAGELIST old = slot;
        slot = reinterpret_cast<HIMAGELIST>(lParam);
        Changed(hwnd, s);
        return reinterpret_cast<LRESULT>(old);
    }
    case TB_GETIMAGELIST: return reinterpret_cast<LRESULT>(s->images);
    case TB_SETMAXTEXTROWS: s->maxTextRows = static_cast<int>(wParam); Changed(hwnd, s); return TRUE;
    case TB_HITTEST:
    {
        const auto* pt = reinterpret_cast<const POINT*>(lParam);
        if (!pt)
            return -1;
        const int i = HitTest(hwnd, s, *pt);
        return i >= 0 && !(s->buttons[static_cast<size_t>(i)].fsStyle & BTNS_SEP) ? i : -1 - std::max(0, i);
    }
    case TB_SETEXTENDEDSTYLE:
    {
        const DWORD old = s->exStyle;
        s->exStyle = static_cast<DWORD>(lParam);
        return static_cast<LRESULT>(old);
    }
    case TB_GETEXTENDEDSTYLE: return static_cast<LRESULT>(s->exStyle);
    default: break;
    }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}
} // namespace halmora::controls::detail
