// The status bar: parts with texts (a tab centres, two right-align), icons, owner-drawn parts,
// the simple mode and a size grip; Qt's style draws the panel and the grip.
#include "platform/controls/ControlBars.h"

#include "platform/controls/CommonInternal.h"
#include "platform/win/WinInput.h"
#include "platform/win/WinMetrics.h"

#include <QStyle>
#include <QStyleOption>

#include <algorithm>
#include <vector>

namespace halmora::controls::detail
{
namespace statusbar_impl
{
struct Part
{
    std::string text;
    WPARAM type = 0;
    LPARAM data = 0; // owner-drawn parts: what SB_SETTEXT gave
    HICON icon = nullptr;
    std::string tip;
};

struct StatusState final : ControlState
{
    std::vector<int> rights{-1};
    std::vector<Part> parts{Part{}};
    Part simplePart;
    bool simple = false;
    int minHeight = 0;
    COLORREF back = CLR_DEFAULT;
};

StatusState* Sb(HWND hwnd) { return StateOf<StatusState>(hwnd); }

int BarHeight(HWND hwnd, const StatusState* s)
{
    return std::max(FontHeightOf(hwnd) + Scaled(6), s->minHeight + Scaled(2));
}

RECT PartRect(HWND hwnd, const StatusState* s, int i)
{
    RECT c;
    GetClientRect(hwnd, &c);
    const int grip = (StyleOf(hwnd) & SBARS_SIZEGRIP) ? c.bottom : 0;
    if (s->simple)
        return RECT{0, Scaled(2), c.right - grip, c.bottom};
    const int left = i == 0 ? 0 : std::max(0, s->rights[static_cast<size_t>(i - 1)]);
    int right = s->rights[static_cast<size_t>(i)];
    if (right < 0 || right > c.right - grip)
        right = c.right - grip;
    return RECT{left, Scaled(2), std::max(left, right), c.bottom};
}

// The three tab-separated pieces of a text: left, centred, right.
void DrawPartText(HDC dc, HWND hwnd, const Part& part, RECT r)
{
    InflateRect(&r, -Scaled(3), 0);
    if (part.icon)
    {
        const int size = std::min<LONG>(r.bottom - r.top - Scaled(2), GetSystemMetrics(SM_CXSMICON));
        DrawIconEx(dc, r.left, r.top + (r.bottom - r.top - size) / 2, part.icon, size, size, 0, nullptr, DI_NORMAL);
        r.left += size + Scaled(3);
    }
    const COLORREF color = GetSysColor(COLOR_BTNTEXT);
    if (part.type & SBT_NOTABPARSING)
    {
        DrawControlText(dc, hwnd, part.text, r, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS, color);
        return;
    }
    const UINT align[3] = {DT_LEFT, DT_CENTER, DT_RIGHT};
    size_t start = 0;
    for (int piece = 0; piece < 3; ++piece)
    {
        size_t end = part.text.find('\t', start);
        if (piece == 2 || end == std::string::npos)
            end = part.text.size();
        DrawControlText(dc, hwnd, part.text.substr(start, end - start), r,
                        DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | align[piece], color);
        if (end >= part.text.size())
            break;
        start = end + 1;
    }
}

void PaintPart(HWND hwnd, ControlPaint& paint, const Part& part, int index, const RECT& r)
{
    HDC dc = paint.Dc();
    if (!(part.type & SBT_NOBORDERS))
    {
        // A sunken panel (raised with SBT_POPOUT).
        RECT edge = r;
        edge.right -= Scaled(2);
        DrawEdge(dc, &edge, (part.type & SBT_POPOUT) ? BDR_RAISEDINNER : BDR_SUNKENOUTER, BF_RECT);
    }
    if (part.type & SBT_OWNERDRAW)
    {
        DRAWITEMSTRUCT dis{};
        dis.CtlID = static_cast<UINT>(IdOf(hwnd));
        dis.itemID = static_cast<UINT>(index);
        dis.hwndItem = hwnd;
        dis.hDC = dc;
        dis.rcItem = r;
        InflateRect(&dis.rcItem, -1, -1);
        dis.itemData = static_cast<ULONG_PTR>(part.data);
        SendMessageA(GetParent(hwnd), WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
        return;
    }
    DrawPartText(dc, hwnd, part, r);
}

void Paint(HWND hwnd, StatusState* s)
{
    ControlPaint paint(hwnd);
    if (!paint.Ok())
        return;
    const RECT c = paint.Client();
    if (s->back == CLR_DEFAULT)
    {
        FillRect(paint.Dc(), &c, GetSysColorBrush(COLOR_3DFACE));
        QStyleOption opt;
        FillOption(opt, hwnd, paint.LogicalRect(c));
        Style()->drawPrimitive(QStyle::PE_PanelStatusBar, &opt, &paint.Painter(), nullptr);
    }
    else
    {
        HBRUSH brush = CreateSolidBrush(s->back);
        FillRect(paint.Dc(), &c, brush);
        DeleteObject(brush);
    }
    if (s->simple)
        PaintPart(hwnd, paint, s->simplePart, SB_SIMPLEID, PartRect(hwnd, s, 0));
    else
        for (size_t i = 0; i < s->parts.size(); ++i)
            PaintPart(hwnd, paint, s->parts[i], static_cast<int>(i), PartRect(hwnd, s, static_cast<int>(i)));
    if (StyleOf(hwnd) & SBARS_SIZEGRIP)
    {
        QStyleOption opt;
        RECT grip{c.right - c.bottom, 0, c.right, c.bottom};
        FillOption(opt, hwnd, paint.LogicalRect(grip));
        Style()->drawControl(QStyle::CE_SizeGrip, &opt, &paint.Painter(), nullptr);
    }
}

Part* PartOf(StatusState* s, WPARAM index)
{
    if ((index & 0xFF) == SB_SIMPLEID)
        return &s->simplePart;
    return (index & 0xFF) < s->parts.size() ? &s->parts[index & 0xFF] : nullptr;
}

int PartAt(HWND hwnd, StatusState* s, POINT pt)
{
    if (s->simple)
        return SB_SIMPLEID;
    for (size_t i = 0; i < s->parts.size(); ++i)
    {
        const RECT r = PartRect(hwnd, s, static_cast<int>(i));
        if (pt.x >= r.left && pt.x < r.right)
            return static_cast<int>(i);
    }
    return -1;
}

void NotifyMouse(HWND hwnd, StatusState* s, UINT code, LPARAM lParam)
{
    NMMOUSE nm{};
    nm.pt = POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    const int part = PartAt(hwnd, s, nm.pt);
    nm.dwItemSpec = static_cast<DWORD_PTR>(static_cast<intptr_t>(part));
    NotifyParent(hwnd, code, &nm.hdr);
}
} // namespace statusbar_impl

LRESULT StatusBarProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    using namespace statusbar_impl;
    StatusState* s = EnsureState<StatusState>(hwnd, msg);
    switch (msg)
    {
    case WM_CREATE:
    {
        const auto* cs = reinterpret_cast<const CREATESTRUCTA*>(lParam);
        if (cs && cs->lpszName)
            s->parts[0].text = cs->lpszName;
        AlignBar(hwnd, BarHeight(hwnd, s), true);
        return 0;
    }
    case WM_NCDESTROY: ForgetState(hwnd); break;
    case WM_SETFONT:
        s->font = reinterpret_cast<HFONT>(wParam);
        AlignBar(hwnd, BarHeight(hwnd, s), true);
        InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(s->font);
    // The parent passes its WM_SIZE on: the bar follows the parent's edge.
    case WM_SIZE:
    {
        AlignBar(hwnd, BarHeight(hwnd, s), true);
        InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    }
    case WM_PAINT: Paint(hwnd, s); return 0;
    case WM_ERASEBKGND: return 1;
    case WM_SETTEXT:
        s->parts[0].text = lParam ? reinterpret_cast<LPCSTR>(lParam) : "";
        InvalidateRect(hwnd, nullptr, TRUE);
        return TRUE;
    case WM_GETTEXT: return CopyOut(s->parts[0].text, reinterpret_cast<LPSTR>(lParam), static_cast<int>(wParam));
    case WM_GETTEXTLENGTH: return static_cast<LRESULT>(s->parts[0].text.size());
    case WM_LBUTTONUP: NotifyMouse(hwnd, s, NM_CLICK, lParam); return 0;
    case WM_LBUTTONDBLCLK: NotifyMouse(hwnd, s, NM_DBLCLK, lParam); return 0;
    case WM_RBUTTONUP: NotifyMouse(hwnd, s, NM_RCLICK, lParam); return 0;
    case WM_NCHITTEST:
        if (StyleOf(hwnd) & SBARS_SIZEGRIP)
        {
            POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            ScreenToClient(hwnd, &pt);
            RECT c;
            GetClientRect(hwnd, &c);
            if (pt.x >= c.right - c.bottom)
                return HTBOTTOMRIGHT;
        }
        break;
    case SB_SETTEXTA:
    {
        Part* part = PartOf(s, wParam);
        if (!part)
            return FALSE;
        part->type = wParam & 0xFF00;
        if (part->type & SBT_OWNERDRAW)
        {
            part->data = lParam;
            part->text.clear();
        }
        else
            part->text = lParam ? reinterpret_cast<LPCSTR>(lParam) : "";
        InvalidateRect(hwnd, nullptr, TRUE);
        return TRUE;
    }
    case SB_GETTEXTA:
    case SB_GETTEXTLENGTHA:
    {
        const Part* part = PartOf(s, wParam);
        if (!part)
            return 0;
        if (part->type & SBT_OWNERDRAW)
            return part->data;
        if (msg == SB_GETTEXTA && lParam)
        {
            auto* out = reinterpret_cast<LPSTR>(lParam);
            std::copy(part->text.begin(), part->text.end(), out);
            out[part->text.size()] = '\0';
        }
        return MAKELONG(static_cast<WORD>(part->text.size()), static_cast<WORD>(part->type));
    }
    case SB_SETPARTS:
    {
        const auto* rights = reinterpret_cast<const int*>(lParam);
        if (!rights || wParam == 0 || wParam > 256)
            return FALSE;
        s->rights.assign(rights, rights + wParam);
        s->parts.resize(wParam);
        InvalidateRect(hwnd, nullptr, TRUE);
        return TRUE;
    }
    case SB_GETPARTS:
    {
        if (auto* out = reinterpret_cast<int*>(lParam))
            std::copy_n(s->rights.begin(), std::min<size_t>(wParam, s->rights.size()), out);
        return static_cast<LRESULT>(s->rights.size());
    }
    case SB_GETBORDERS:
        if (auto* out = reinterpret_cast<int*>(lParam))
        {
            out[0] = 0;
            out[1] = Scaled(2);
            out[2] = Scaled(2);
        }
        return TRUE;
    case SB_SETMINHEIGHT:
        s->minHeight = static_cast<int>(wParam);
        AlignBar(hwnd, BarHeight(hwnd, s), true);
        return 0;
    case SB_SIMPLE:
        if (s->simple != (wParam != 0))
        {
            s->simple = wParam != 0;
            NotifyParent(hwnd, SBN_SIMPLEMODECHANGE, nullptr);
            InvalidateRect(hwnd, nullptr, TRUE);
        }
        return 0;
    case SB_ISSIMPLE: return s->simple;
    case SB_GETRECT:
    {
        auto* r = reinterpret_cast<RECT*>(lParam);
        if (!r || (!s->simple && wParam >= s->parts.size()))
            return FALSE;
        *r = PartRect(hwnd, s, static_cast<int>(wParam));
        return TRUE;
    }
    case SB_SETICON:
    {
        Part* part = PartOf(s, wParam);
        if (!part)
            return FALSE;
        part->icon = reinterpret_cast<HICON>(lParam);
        InvalidateRect(hwnd, nullptr, TRUE);
        return TRUE;
    }
    case SB_GETICON:
    {
        const Part* part = PartOf(s, wParam);
        return part ? reinterpret_cast<LRESULT>(part->icon) : 0;
    }
    case SB_SETTIPTEXTA:
        if (Part* part = PartOf(s, wParam))
            part->tip = lParam ? reinterpret_cast<LPCSTR>(lParam) : "";
        return 0;
    case SB_GETTIPTEXTA:
        if (const Part* part = PartOf(s, LOWORD(static_cast<DWORD>(wParam))))
            CopyOut(part->tip, reinterpret_cast<LPSTR>(lParam), HIWORD(static_cast<DWORD>(wParam)));
        return 0;
    case SB_SETBKCOLOR:
    {
        const COLORREF old = s->back;
        s->back = static_cast<COLORREF>(lParam);
        InvalidateRect(hwnd, nullptr, TRUE);
        return static_cast<LRESULT>(old);
    }
    default: break;
    }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}
} // namespace halmora::controls::detail

HWND CreateStatusWindowA(LONG style, LPCSTR text, HWND parent, UINT id)
{
    return CreateWindowExA(0, STATUSCLASSNAMEA, text, static_cast<DWORD>(style), 0, 0, 0, 0, parent,
                           reinterpret_cast<HMENU>(static_cast<uintptr_t>(id)), nullptr, nullptr);
}
