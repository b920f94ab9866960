// The static control.
#include "platform/controls/Static.h"

#include "platform/controls/Button.h"
#include "platform/controls/ControlInternal.h"
#include "platform/controls/Dialogs.h"
#include "platform/gdi/GdiSurface.h"
#include "platform/win/WinMetrics.h"

namespace halmora::controls::detail
{
namespace
{
struct StaticState final : ControlState
{
    HANDLE image = nullptr;
    WPARAM imageKind = IMAGE_BITMAP;
    bool ownsImage = false; // loaded from the resources by the control's text
};

DWORD KindOf(HWND hwnd) { return StyleOf(hwnd) & SS_TYPEMASK; }

// An icon or bitmap static made from a template names its picture "#id" in its text.
void LoadPictureFromText(HWND hwnd, StaticState* s, LPCSTR text)
{
    if (!text || text[0] != '#')
        return;
    HINSTANCE instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(hwnd, GWLP_HINSTANCE));
    if (!instance)
        instance = reinterpret_cast<HINSTANCE>(1); // the program's own resources
    const DWORD kind = KindOf(hwnd);
    if (kind == SS_ICON)
    {
        s->image = LoadIconA(instance, text);
        s->imageKind = IMAGE_ICON;
    }
    else
    {
        s->image = LoadBitmapA(instance, text);
        s->imageKind = IMAGE_BITMAP;
    }
    s->ownsImage = s->image != nullptr;
}

void FreePicture(StaticState* s)
{
    if (s->ownsImage && s->image)
    {
        if (s->imageKind == IMAGE_ICON)
            DestroyIcon(static_cast<HICON>(s->image));
        else
            DeleteObject(s->image);
    }
    s->image = nullptr;
    s->ownsImage = false;
}

void PaintPicture(HDC dc, HWND hwnd, StaticState* s, const RECT& client)
{
    if (!s->image)
        return;
    const DWORD style = StyleOf(hwnd);
    const int W = client.right, H = client.bottom;
    if (s->imageKind == IMAGE_ICON)
    {
        if (style & SS_CENTERIMAGE)
        {
            const int cx = GetSystemMetrics(SM_CXICON), cy = GetSystemMetrics(SM_CYICON);
            DrawIconEx(dc, W / 2 - cx / 2 - 1, H / 2 - cy / 2 - 1, static_cast<HICON>(s->image), cx, cy, 0, nullptr, DI_NORMAL);
        }
        else
            DrawIconEx(dc, 0, 0, static_cast<HICON>(s->image), W, H, 0, nullptr, DI_NORMAL);
        return;
    }
    BITMAP bm{};
    if (!GetObjectA(s->image, sizeof bm, &bm))
        return;
    HDC mem = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(mem, s->image);
    if (style & SS_CENTERIMAGE)
        BitBlt(dc, (W - bm.bmWidth) / 2, (H - bm.bmHeight) / 2, bm.bmWidth, bm.bmHeight, mem, 0, 0, SRCCOPY);
    else
        BitBlt(dc, 0, 0, bm.bmWidth, bm.bmHeight, mem, 0, 0, SRCCOPY);
    SelectObject(mem, old);
    DeleteDC(mem);
}

void Paint(HWND hwnd, StaticState* s)
{
    const DWORD kind = KindOf(hwnd);
    ControlPaint paint(hwnd);
    if (!paint.Ok())
        return;
    HDC dc = paint.Dc();
    RECT client = paint.Client();
    if (kind == SS_OWNERDRAW)
    {
        DRAWITEMSTRUCT dis{};
        dis.CtlType = ODT_STATIC;
        dis.CtlID = static_cast<UINT>(IdOf(hwnd));
        dis.itemAction = ODA_DRAWENTIRE;
        dis.itemState = IsWindowEnabled(hwnd) ? 0u : ODS_DISABLED;
        dis.hwndItem = hwnd;
        dis.hDC = dc;
        dis.rcItem = client;
        SendMessageA(GetParent(hwnd), WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
        return;
    }
    auto fill = [&](int sysColor) {
        HBRUSH b = CreateSolidBrush(GetSysColor(sysColor));
        FillRect(dc, &client, b);
        DeleteObject(b);
    };
    auto frame = [&](int sysColor) {
        HBRUSH b = CreateSolidBrush(GetSysColor(sysColor));
        FrameRect(dc, &client, b);
        DeleteObject(b);
    };
    switch (kind)
    {
    case SS_BLACKRECT: fill(COLOR_WINDOWFRAME); return;
    case SS_GRAYRECT: fill(COLOR_BTNSHADOW); return;
    case SS_WHITERECT: fill(COLOR_BTNHIGHLIGHT); return;
    case SS_BLACKFRAME: frame(COLOR_WINDOWFRAME); return;
    case SS_GRAYFRAME: frame(COLOR_BTNSHADOW); return;
    case SS_WHITEFRAME: frame(COLOR_BTNHIGHLIGHT); return;
    case SS_ETCHEDHORZ:
    case SS_ETCHEDVERT:
    case SS_ETCHEDFRAME:
    {
        HBRUSH brush = ParentColors(hwnd, dc, WM_CTLCOLORSTATIC);
        FillRect(dc, &client, brush);
        RECT r = client;
        const UINT sides = kind == SS_ETCHEDHORZ ? BF_TOP : kind == SS_ETCHEDVERT ? BF_LEFT : BF_RECT;
        DrawEdge(dc, &r, EDGE_ETCHED, sides);
        return;
    }
    default: break;
    }
    HBRUSH brush = ParentColors(hwnd, dc, WM_CTLCOLORSTATIC);
    const COLORREF color = IsWindowEnabled(hwnd) ? GetTextColor(dc) : GetSysColor(COLOR_GRAYTEXT);
    FillRect(dc, &client, brush);
    if (kind == SS_ICON || kind == SS_BITMAP || kind == SS_ENHMETAFILE)
    {
        PaintPicture(dc, hwnd, s, client);
        return;
    }
    const DWORD style = StyleOf(hwnd);
    UINT format = DT_EXPANDTABS;
    switch (kind)
    {
    case SS_CENTER: format |= DT_CENTER | DT_WORDBREAK; break;
    case SS_RIGHT: format |= DT_RIGHT | DT_WORDBREAK; break;
    case SS_SIMPLE:
    case SS_LEFTNOWORDWRAP: format |= DT_LEFT | DT_SINGLELINE; break;
    default: format |= DT_LEFT | DT_WORDBREAK; break;
    }
    if (style & SS_NOPREFIX)
        format |= DT_NOPREFIX;
    if (style & SS_CENTERIMAGE)
        format = (format & ~DT_WORDBREAK) | DT_SINGLELINE | DT_VCENTER;
    switch (style & SS_ELLIPSISMASK)
    {
    case SS_ENDELLIPSIS: format |= DT_END_ELLIPSIS; break;
    case SS_PATHELLIPSIS: format |= DT_PATH_ELLIPSIS; break;
    case SS_WORDELLIPSIS: format |= DT_WORD_ELLIPSIS; break;
    default: break;
    }
    if (style & SS_ELLIPSISMASK)
        format = (format & ~DT_WORDBREAK) | DT_SINGLELINE;
    DrawControlText(dc, hwnd, WindowText(hwnd), client, format, color);
}
} // namespace

LRESULT StaticProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    StaticState* s = StateOf<StaticState>(hwnd);
    if (!s && msg != WM_NCDESTROY)
    {
        SetState(hwnd, std::make_unique<StaticState>());
        s = StateOf<StaticState>(hwnd);
    }
    if (LRESULT r = 0; HandleFontMessage(hwnd, msg, wParam, lParam, &r))
        return r;
    switch (msg)
    {
    case WM_NCCREATE:
    {
        auto* cs = reinterpret_cast<const CREATESTRUCTA*>(lParam);
        if (cs && (KindOf(hwnd) == SS_ICON || KindOf(hwnd) == SS_BITMAP))
            LoadPictureFromText(hwnd, s, cs->lpszName);
        break;
    }
    case WM_NCDESTROY:
        if (s)
            FreePicture(s);
        ForgetState(hwnd);
        break;
    case WM_GETDLGCODE: return DLGC_STATIC;
    case WM_NCHITTEST:
        // Without SS_NOTIFY a static lets the mouse through to its parent.
        if (!(StyleOf(hwnd) & SS_NOTIFY))
            return HTTRANSPARENT;
        break;
    case WM_LBUTTONDOWN:
        if (StyleOf(hwnd) & SS_NOTIFY)
            NotifyCommand(hwnd, STN_CLICKED);
        return 0;
    case WM_LBUTTONDBLCLK:
        if (StyleOf(hwnd) & SS_NOTIFY)
            NotifyCommand(hwnd, STN_DBLCLK);
        return 0;
    case WM_PAINT:
        Paint(hwnd, s);
        return 0;
    case WM_ERASEBKGND: return 1;
    case WM_ENABLE:
        if (StyleOf(hwnd) & SS_NOTIFY)
            NotifyCommand(hwnd, wParam ? STN_ENABLE : STN_DISABLE);
        InvalidateRect(hwnd, nullptr, FALSE);
        return 0;
    case WM_SETTEXT:
    {
        if (KindOf(hwnd) == SS_ICON || KindOf(hwnd) == SS_BITMAP)
        {
            FreePicture(s);
            LoadPictureFromText(hwnd, s, reinterpret_cast<LPCSTR>(lParam));
        }
        const LRESULT r = DefWindowProcA(hwnd, msg, wParam, lParam);
        InvalidateRect(hwnd, nullptr, FALSE);
        return r;
    }
    case STM_SETICON:
    case STM_SETIMAGE:
    {
        const HANDLE old = s->image;
        const bool owned = s->ownsImage;
        if (owned)
            FreePicture(s);
        s->image = msg == STM_SETICON ? reinterpret_cast<HANDLE>(wParam) : reinterpret_cast<HANDLE>(lParam);
        s->imageKind = msg == STM_SETICON ? IMAGE_ICON : wParam;
        InvalidateRect(hwnd, nullptr, FALSE);
        return reinterpret_cast<LRESULT>(owned ? nullptr : old);
    }
    case STM_GETICON: return s->imageKind == IMAGE_ICON ? reinterpret_cast<LRESULT>(s->image) : 0;
    case STM_GETIMAGE: return wParam == s->imageKind ? reinterpret_cast<LRESULT>(s->image) : 0;
    default: break;
    }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}
} // namespace halmora::controls::detail
