// The button control.
#include "platform/controls/Button.h"

#include "platform/controls/DialogInternal.h"
#include "platform/gdi/GdiSurface.h"
#include "platform/win/WinInput.h"

#include <QStyle>
#include <QFrame>
#include <QStyleOption>

namespace halmora::controls::detail
{
namespace
{
struct ButtonState final : ControlState
{
    UINT check = BST_UNCHECKED;
    bool pushed = false;   // held down by the mouse or the space bar
    bool captured = false; // the mouse pressed it and still holds the capture
    bool spaceDown = false;
    HANDLE image = nullptr; // BM_SETIMAGE
    WPARAM imageKind = IMAGE_BITMAP;
};

DWORD TypeOf(HWND hwnd) { return StyleOf(hwnd) & BS_TYPEMASK; }
bool IsCheck(DWORD t) { return t == BS_CHECKBOX || t == BS_AUTOCHECKBOX || t == BS_3STATE || t == BS_AUTO3STATE; }
bool IsRadio(DWORD t) { return t == BS_RADIOBUTTON || t == BS_AUTORADIOBUTTON; }
bool IsPushType(DWORD t) { return t == BS_PUSHBUTTON || t == BS_DEFPUSHBUTTON || t == BS_USERBUTTON || t == BS_PUSHBOX; }

void Redraw(HWND hwnd) { InvalidateRect(hwnd, nullptr, FALSE); }

// An automatic radio button checks itself and clears the others of its group.
void CheckRadioInGroup(HWND hwnd)
{
    HWND parent = GetParent(hwnd);
    for (HWND other = GetNextDlgGroupItem(parent, hwnd, FALSE); other && other != hwnd;
         other = GetNextDlgGroupItem(parent, other, FALSE))
    {
        char cls[16] = {};
        GetClassNameA(other, cls, sizeof cls);
        if (IsRadio(static_cast<DWORD>(GetWindowLongA(other, GWL_STYLE)) & BS_TYPEMASK) &&
            std::string(cls) == "Button")
            SendMessageA(other, BM_SETCHECK, BST_UNCHECKED, 0);
    }
    SendMessageA(hwnd, BM_SETCHECK, BST_CHECKED, 0);
}

// The button was clicked: automatic kinds change their state, then the parent hears of it.
void Click(HWND hwnd)
{
    const DWORD t = TypeOf(hwnd);
    ButtonState* s = StateOf<ButtonState>(hwnd);
    if (!s)
        return;
    if (t == BS_AUTOCHECKBOX)
        SendMessageA(hwnd, BM_SETCHECK, s->check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED, 0);
    else if (t == BS_AUTO3STATE)
        SendMessageA(hwnd, BM_SETCHECK, (s->check + 1) % 3, 0);
    else if (t == BS_AUTORADIOBUTTON)
        CheckRadioInGroup(hwnd);
    NotifyCommand(hwnd, BN_CLICKED);
}

void SetPushed(HWND hwnd, ButtonState* s, bool pushed)
{
    if (s->pushed == pushed)
        return;
    s->pushed = pushed;
    if (StyleOf(hwnd) & BS_NOTIFY)
        NotifyCommand(hwnd, pushed ? BN_HILITE : BN_UNHILITE);
    Redraw(hwnd);
}

void PaintOwnerDrawn(HWND hwnd, ButtonState* s, UINT action)
{
    ControlPaint paint(hwnd);
    if (!paint.Ok())
        return;
    DRAWITEMSTRUCT dis{};
    dis.CtlType = ODT_BUTTON;
    dis.CtlID = static_cast<UINT>(IdOf(hwnd));
    dis.itemID = 0;
    dis.itemAction = action;
    dis.itemState = (s->pushed ? ODS_SELECTED : 0u) | (GetFocus() == hwnd ? ODS_FOCUS : 0u) |
                    (IsWindowEnabled(hwnd) ? 0u : ODS_DISABLED);
    dis.hwndItem = hwnd;
    dis.hDC = paint.Dc();
    dis.rcItem = paint.Client();
    ParentColors(hwnd, dis.hDC, WM_CTLCOLORBTN);
    SendMessageA(GetParent(hwnd), WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
}

void DrawImageOrText(ControlPaint& paint, HWND hwnd, ButtonState* s, RECT area, UINT format, COLORREF color)
{
    HDC dc = paint.Dc();
    const DWORD style = StyleOf(hwnd);
    if ((style & (BS_ICON | BS_BITMAP)) && s->image)
    {
        int w = 0, h = 0;
        if (s->imageKind == IMAGE_ICON)
        {
            const QImage img = halmora::gdi::IconToImage(static_cast<HICON>(s->image));
            w = img.width();
            h = img.height();
        }
        else
        {
            BITMAP bm{};
            GetObjectA(s->image, sizeof bm, &bm);
            w = bm.bmWidth;
            h = bm.bmHeight;
        }
        const int x = area.left + (area.right - area.left - w) / 2, y = area.top + (area.bottom - area.top - h) / 2;
        if (s->imageKind == IMAGE_ICON)
            DrawIconEx(dc, x, y, static_cast<HICON>(s->image), 0, 0, 0, nullptr, DI_NORMAL);
        else
        {
            HDC mem = CreateCompatibleDC(dc);
            HGDIOBJ old = SelectObject(mem, s->image);
            BitBlt(dc, x, y, w, h, mem, 0, 0, SRCCOPY);
            SelectObject(mem, old);
            DeleteDC(mem);
        }
        return;
    }
    const bool multi = (style & BS_MULTILINE) != 0;
    UINT f = format | (multi ? DT_WORDBREAK : DT_SINGLELINE);
    const DWORD h = style & BS_CENTER;
    if (h == BS_LEFT)
        f = (f & ~(DT_CENTER | DT_RIGHT)) | DT_LEFT;
    else if (h == BS_RIGHT)
        f = (f & ~(DT_CENTER | DT_LEFT)) | DT_RIGHT;
    else if (h == BS_CENTER)
        f = (f & ~(DT_LEFT | DT_RIGHT)) | DT_CENTER;
    const DWORD v = style & BS_VCENTER;
    const std::string text = WindowText(hwnd);
    if (multi)
    {
        // DT_VCENTER works on single lines only: centre the measured block ourselves.
        RECT calc = area;
        DrawControlText(dc, hwnd, text, calc, (f | DT_CALCRECT) & ~DT_VCENTER, color);
        const int textHeight = calc.bottom - calc.top;
        if (v == BS_BOTTOM)
            area.top = area.bottom - textHeight;
        else if (v != BS_TOP)
            area.top += (area.bottom - area.top - textHeight) / 2;
        f &= ~DT_VCENTER;
    }
    else if (v == BS_TOP)
        f = (f & ~DT_VCENTER) | DT_TOP;
    else if (v == BS_BOTTOM)
        f = (f & ~DT_VCENTER) | DT_BOTTOM;
    DrawControlText(dc, hwnd, text, area, f, color);
}

void Paint(HWND hwnd, ButtonState* s)
{
    const DWORD t = TypeOf(hwnd);
    if (t == BS_OWNERDRAW)
    {
        PaintOwnerDrawn(hwnd, s, ODA_DRAWENTIRE);
        return;
    }
    ControlPaint paint(hwnd);
    if (!paint.Ok())
        return;
    const DWORD style = StyleOf(hwnd);
    const bool pushLike = IsPushType(t) || (style & BS_PUSHLIKE);
    HDC dc = paint.Dc();
    HBRUSH brush = ParentColors(hwnd, dc, pushLike ? WM_CTLCOLORBTN : WM_CTLCOLORSTATIC);
    const COLORREF textColor = !IsWindowEnabled(hwnd) ? GetSysColor(COLOR_GRAYTEXT)
                               : pushLike              ? GetSysColor(COLOR_BTNTEXT)
                                                       : GetTextColor(dc);
    RECT client = paint.Client();
    FillRect(dc, &client, brush);
    const double k = DisplayScale();
    QStyle* qs = Style();

    if (t == BS_GROUPBOX)
    {
        // The frame runs through the middle of the caption, which sits on the background.
        const std::string text = WindowText(hwnd);
        HGDIOBJ old = SelectObject(dc, FontOf(hwnd));
        TEXTMETRICA tm{};
        GetTextMetricsA(dc, &tm);
        SIZE ext{};
        const QString plain = ToQ(text).replace(QLatin1String("&&"), QLatin1String("\x01")).remove(QLatin1Char('&')).replace(QLatin1Char('\x01'), QLatin1Char('&'));
        const std::string shown = FromQ(plain);
        GetTextExtentPoint32A(dc, shown.c_str(), static_cast<int>(shown.size()), &ext);
        SelectObject(dc, old);
        const RECT frame{client.left, client.top + tm.tmHeight / 2, client.right, client.bottom};
        QStyleOptionFrame opt;
        FillOption(opt, hwnd, paint.LogicalRect(frame));
        opt.lineWidth = 1;
        opt.features = QStyleOptionFrame::None;
        opt.frameShape = QFrame::StyledPanel;
        qs->drawPrimitive(QStyle::PE_FrameGroupBox, &opt, &paint.Painter(), nullptr);
        dc = paint.Dc();
        if (!text.empty())
        {
            const int gap = static_cast<int>(6 * k);
            RECT caption{client.left + gap, client.top, client.left + gap + ext.cx + static_cast<int>(4 * k),
                         client.top + tm.tmHeight};
            FillRect(dc, &caption, brush);
            caption.left += static_cast<int>(2 * k);
            DrawControlText(dc, hwnd, text, caption, DT_LEFT | DT_TOP | DT_SINGLELINE, textColor);
        }
        return;
    }

    const bool focus = GetFocus() == hwnd;
    if (pushLike)
    {
        QStyleOptionButton opt;
        FillOption(opt, hwnd, paint.LogicalRect(client));
        const bool down = s->pushed || ((style & BS_PUSHLIKE) && s->check == BST_CHECKED);
        opt.state |= down ? QStyle::State_Sunken : QStyle::State_Raised;
        if (t == BS_DEFPUSHBUTTON)
            opt.features |= QStyleOptionButton::DefaultButton;
        if (style & BS_FLAT)
            opt.features |= QStyleOptionButton::Flat;
        qs->drawControl(QStyle::CE_PushButtonBevel, &opt, &paint.Painter(), nullptr);
        RECT area = client;
        InflateRect(&area, -static_cast<int>(4 * k), -static_cast<int>(2 * k));
        if (down)
            OffsetRect(&area, 1, 1);
        DrawImageOrText(paint, hwnd, s, area, DT_CENTER | DT_VCENTER, textColor);
        if (focus)
        {
            RECT f = client;
            InflateRect(&f, -static_cast<int>(3 * k), -static_cast<int>(3 * k));
            DrawFocusRect(paint.Dc(), &f);
        }
        return;
    }

    // Check boxes and radio buttons: the indicator beside the text.
    const bool radio = IsRadio(t);
    const int indicator = qs->pixelMetric(radio ? QStyle::PM_ExclusiveIndicatorWidth : QStyle::PM_IndicatorWidth);
    const int size = static_cast<int>(indicator * k);
    const bool leftText = (style & BS_LEFTTEXT) != 0;
    const int top = client.top + (client.bottom - client.top - size) / 2;
    RECT box{leftText ? client.right - size : client.left, top, 0, top + size};
    box.right = box.left + size;
    QStyleOptionButton opt;
    FillOption(opt, hwnd, paint.LogicalRect(box));
    opt.state |= s->check == BST_CHECKED ? QStyle::State_On : s->check == BST_INDETERMINATE ? QStyle::State_NoChange
                                                                                              : QStyle::State_Off;
    if (s->pushed)
        opt.state |= QStyle::State_Sunken;
    qs->drawPrimitive(radio ? QStyle::PE_IndicatorRadioButton : QStyle::PE_IndicatorCheckBox, &opt, &paint.Painter(), nullptr);
    const int gap = static_cast<int>(4 * k);
    RECT area = leftText ? RECT{client.left, client.top, box.left - gap, client.bottom}
                         : RECT{box.right + gap, client.top, client.right, client.bottom};
    DrawImageOrText(paint, hwnd, s, area, DT_LEFT | DT_VCENTER, textColor);
    if (focus && !WindowText(hwnd).empty())
    {
        RECT calc = area;
        HDC fdc = paint.Dc();
        DrawControlText(fdc, hwnd, WindowText(hwnd), calc, DT_CALCRECT | DT_SINGLELINE | DT_LEFT, textColor);
        const int h = calc.bottom - calc.top;
        RECT f{calc.left - 1, area.top + (area.bottom - area.top - h) / 2 - 1, calc.right + 1, 0};
        f.bottom = f.top + h + 2;
        DrawFocusRect(fdc, &f);
    }
}

HWND DialogFor(HWND hwnd)
{
    HWND d = DialogOfControl(hwnd);
    return d ? d : nullptr;
}
} // namespace

LRESULT ButtonProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    ButtonState* s = StateOf<ButtonState>(hwnd);
    if (!s && msg != WM_NCDESTROY)
    {
        SetState(hwnd, std::make_unique<ButtonState>());
        s = StateOf<ButtonState>(hwnd);
    }
    if (LRESULT r = 0; HandleFontMessage(hwnd, msg, wParam, lParam, &r))
        return r;
    const DWORD t = TypeOf(hwnd);
    switch (msg)
    {
    case WM_NCDESTROY:
        ForgetState(hwnd);
        break;
    case WM_GETDLGCODE:
        if (t == BS_GROUPBOX)
            return DLGC_STATIC;
        if (IsRadio(t))
            return DLGC_BUTTON | DLGC_RADIOBUTTON;
        if (IsCheck(t))
            return DLGC_BUTTON;
        return DLGC_BUTTON | (t == BS_DEFPUSHBUTTON ? DLGC_DEFPUSHBUTTON : DLGC_UNDEFPUSHBUTTON);
    case WM_PAINT:
        Paint(hwnd, s);
        return 0;
    case WM_ERASEBKGND: return 1; // WM_PAINT covers every pixel
    case WM_NCHITTEST:
        // A group box is a frame: the mouse goes to what lies under it.
        if (t == BS_GROUPBOX)
            return HTTRANSPARENT;
        break;
    case WM_LBUTTONDBLCLK:
        if ((StyleOf(hwnd) & BS_NOTIFY) || IsRadio(t) || t == BS_OWNERDRAW)
            NotifyCommand(hwnd, BN_DOUBLECLICKED);
        [[fallthrough]];
    case WM_LBUTTONDOWN:
        if (t == BS_GROUPBOX)
            return 0;
        SetCapture(hwnd);
        s->captured = true;
        if (GetFocus() != hwnd)
            SetFocus(hwnd);
        SetPushed(hwnd, s, true);
        return 0;
    case WM_MOUSEMOVE:
        if (s->captured)
        {
            RECT r;
            GetClientRect(hwnd, &r);
            SetPushed(hwnd, s, PtInRect(&r, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}) != FALSE);
        }
        return 0;
    case WM_LBUTTONUP:
        if (s->captured)
        {
            s->captured = false;
            const bool clicked = s->pushed;
            SetPushed(hwnd, s, false);
            ReleaseCapture();
            if (clicked)
                Click(hwnd);
        }
        return 0;
    case WM_CAPTURECHANGED:
        if (s->captured)
        {
            s->captured = false;
            SetPushed(hwnd, s, false);
        }
        return 0;
    case WM_KEYDOWN:
        if (wParam == static_cast<WPARAM>(VK_SPACE) && t != BS_GROUPBOX)
        {
            s->spaceDown = true;
            SetPushed(hwnd, s, true);
            return 0;
        }
        break;
    case WM_KEYUP:
        if (wParam == static_cast<WPARAM>(VK_SPACE) && s->spaceDown)
        {
            s->spaceDown = false;
            SetPushed(hwnd, s, false);
            Click(hwnd);
            return 0;
        }
        break;
    case WM_CHAR:
        if (wParam == ' ')
            return 0; // the space bar works through WM_KEYDOWN and WM_KEYUP
        break;
    case WM_SETFOCUS:
        UpdateDefaultButton(DialogFor(hwnd), reinterpret_cast<HWND>(wParam), hwnd);
        if (StyleOf(hwnd) & BS_NOTIFY)
            NotifyCommand(hwnd, BN_SETFOCUS);
        if (t == BS_OWNERDRAW)
            PaintOwnerDrawn(hwnd, s, ODA_FOCUS);
        Redraw(hwnd);
        return 0;
    case WM_KILLFOCUS:
        if (s->spaceDown || s->pushed)
        {
            s->spaceDown = false;
            SetPushed(hwnd, s, false);
        }
        if (s->captured)
            ReleaseCapture();
        UpdateDefaultButton(DialogFor(hwnd), hwnd, reinterpret_cast<HWND>(wParam));
        if (StyleOf(hwnd) & BS_NOTIFY)
            NotifyCommand(hwnd, BN_KILLFOCUS);
        Redraw(hwnd);
        return 0;
    case WM_ENABLE:
    case WM_SETTEXT:
    {
        const LRESULT r = DefWindowProcA(hwnd, msg, wParam, lParam);
        Redraw(hwnd);
        return r;
    }
    case BM_GETCHECK: return IsCheck(t) || IsRadio(t) || (StyleOf(hwnd) & BS_PUSHLIKE) ? s->check : BST_UNCHECKED;
    case BM_SETCHECK:
    {
        UINT check = static_cast<UINT>(wParam);
        if (check > BST_INDETERMINATE || (check == BST_INDETERMINATE && t != BS_3STATE && t != BS_AUTO3STATE))
            check = BST_CHECKED;
        if (IsRadio(t))
        {
            // A checked radio button is the tab stop of its group.
            LONG style = GetWindowLongA(hwnd, GWL_STYLE);
            style = check ? (style | static_cast<LONG>(WS_TABSTOP)) : (style & ~static_cast<LONG>(WS_TABSTOP));
            SetWindowLongA(hwnd, GWL_STYLE, style);
        }
        if (s->check != check)
        {
            s->check = check;
            Redraw(hwnd);
        }
        return 0;
    }
    case BM_GETSTATE:
        return s->check | (s->pushed ? BST_PUSHED : 0u) | (GetFocus() == hwnd ? BST_FOCUS : 0u);
    case BM_SETSTATE:
        SetPushed(hwnd, s, wParam != 0);
        return 0;
    case BM_SETSTYLE:
    {
        LONG style = GetWindowLongA(hwnd, GWL_STYLE);
        style = static_cast<LONG>((static_cast<DWORD>(style) & ~0xFFFFu) | (static_cast<DWORD>(wParam) & 0xFFFFu));
        SetWindowLongA(hwnd, GWL_STYLE, style);
        if (LOWORD(static_cast<uintptr_t>(lParam)))
            Redraw(hwnd);
        return 0;
    }
    case BM_CLICK:
        // The original sends the mouse messages, so subclasses see a click.
        if (IsWindowEnabled(hwnd))
        {
            SendMessageA(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, 0);
            SendMessageA(hwnd, WM_LBUTTONUP, 0, 0);
        }
        return 0;
    case BM_GETIMAGE: return wParam == s->imageKind ? reinterpret_cast<LRESULT>(s->image) : 0;
    case BM_SETIMAGE:
    {
        const HANDLE old = s->image;
        s->image = reinterpret_cast<HANDLE>(lParam);
        s->imageKind = wParam;
        Redraw(hwnd);
        return reinterpret_cast<LRESULT>(old);
    }
    default: break;
    }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}
} // namespace halmora::controls::detail
