// The tooltip control: a top-most pop-up painted as Qt's tool tips are, shown after the
// initial delay over a tool, hidden when the mouse leaves, clicks or the automatic pop delay ends.
#include "platform/controls/Tooltip.h"

#include "platform/controls/CommonInternal.h"
#include "platform/res/StringTable.h"
#include "platform/win/WinInput.h"
#include "platform/win/WinMetrics.h"

#include <QStyle>
#include <QStyleOptionFrame>

#include <algorithm>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace halmora::controls::detail
{
namespace tooltip_impl
{
struct Tool
{
    UINT flags = 0;
    HWND hwnd = nullptr;
    UINT_PTR id = 0;
    RECT rect{};
    HINSTANCE hinst = nullptr;
    std::string text;
    bool callback = false;
    UINT_PTR resource = 0; // a string resource id instead of a text
    LPARAM param = 0;
};

constexpr UINT_PTR kShowTimer = 1;
constexpr UINT_PTR kPopTimer = 2;

struct TooltipState final : ControlState
{
    std::vector<Tool> tools;
    bool active = true;
    int current = -1; // the tool the mouse is over
    int shown = -1;   // the tool whose tip is up
    int initial = -1, autopop = -1, reshow = -1; // -1: from the double-click time
    DWORD lastHide = 0;
    COLORREF back = CLR_DEFAULT;
    COLORREF fore = CLR_DEFAULT;
    int maxWidth = -1;
    RECT margin{};
    std::string text; // what is shown
    bool tracking = false;
    POINT trackAt{};
};

TooltipState* Tip(HWND hwnd) { return StateOf<TooltipState>(hwnd); }

int Delay(const TooltipState* s, WPARAM which)
{
    const int base = static_cast<int>(GetDoubleClickTime());
    switch (which)
    {
    case TTDT_INITIAL: return s->initial >= 0 ? s->initial : base;
    case TTDT_AUTOPOP: return s->autopop >= 0 ? s->autopop : base * 10;
    case TTDT_RESHOW: return s->reshow >= 0 ? s->reshow : base / 5;
    default: return base;
    }
}

// ---- subclassed tool windows -----------------------------------------------------------------
struct Subclass
{
    WNDPROC original = nullptr;
    std::vector<HWND> tooltips;
};

std::mutex& SubclassLock()
{
    static std::mutex m;
    return m;
}
std::unordered_map<HWND, Subclass>& Subclasses()
{
    static auto* map = new std::unordered_map<HWND, Subclass>;
    return *map;
}

bool IsMouseMessage(UINT msg) { return (msg >= WM_MOUSEMOVE && msg <= WM_MBUTTONDBLCLK) || msg == WM_MOUSELEAVE; }

LRESULT SubclassProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    WNDPROC original = nullptr;
    std::vector<HWND> tips;
    {
        std::lock_guard lock(SubclassLock());
        auto it = Subclasses().find(hwnd);
        if (it == Subclasses().end())
            return DefWindowProcA(hwnd, msg, wParam, lParam);
        original = it->second.original;
        tips = it->second.tooltips;
        if (msg == WM_NCDESTROY)
            Subclasses().erase(it);
    }
    if (IsMouseMessage(msg))
    {
        MSG m{};
        m.hwnd = hwnd;
        m.message = msg;
        m.wParam = wParam;
        m.lParam = lParam;
        m.time = GetMessageTime();
        GetCursorPos(&m.pt);
        for (HWND tip : tips)
            if (IsWindow(tip))
                SendMessageA(tip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&m));
    }
    if (msg == WM_NCDESTROY)
        SetWindowLongPtrA(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(original));
    return CallWindowProcA(original, hwnd, msg, wParam, lParam);
}

void Hook(HWND tooltip, HWND window)
{
    if (!IsWindow(window))
        return;
    std::lock_guard lock(SubclassLock());
    Subclass& sc = Subclasses()[window];
    if (!sc.original)
        sc.original = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&SubclassProc)));
    if (std::find(sc.tooltips.begin(), sc.tooltips.end(), tooltip) == sc.tooltips.end())
        sc.tooltips.push_back(tooltip);
}

// Lets go of a window when no tool of this tooltip needs it any more.
void Unhook(HWND tooltip, const TooltipState* s, HWND window)
{
    for (const Tool& t : s->tools)
        if ((t.flags & TTF_SUBCLASS) && ((t.flags & TTF_IDISHWND) ? reinterpret_cast<HWND>(t.id) : t.hwnd) == window)
            return;
    std::lock_guard lock(SubclassLock());
    auto it = Subclasses().find(window);
    if (it == Subclasses().end())
        return;
    auto& tips = it->second.tooltips;
    tips.erase(std::remove(tips.begin(), tips.end(), tooltip), tips.end());
    if (tips.empty() && IsWindow(window) &&
        GetWindowLongPtrA(window, GWLP_WNDPROC) == reinterpret_cast<LONG_PTR>(&SubclassProc))
    {
        SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(it->second.original));
        Subclasses().erase(it);
    }
}

HWND ToolWindow(const Tool& t) { return (t.flags & TTF_IDISHWND) ? reinterpret_cast<HWND>(t.id) : t.hwnd; }

// ---- tools ---------------------------------------------------------------------------------------
int FindTool(const TooltipState* s, HWND hwnd, UINT_PTR id)
{
    for (size_t i = 0; i < s->tools.size(); ++i)
        if (s->tools[i].hwnd == hwnd && s->tools[i].id == id)
            return static_cast<int>(i);
    return -1;
}

void SetText(Tool& t, LPSTR text, HINSTANCE hinst)
{
    t.callback = IsCallbackText(text);
    t.resource = 0;
    t.text.clear();
    if (t.callback || !text)
        return;
    if (reinterpret_cast<uintptr_t>(text) < 0x10000)
    {
        t.resource = reinterpret_cast<UINT_PTR>(text);
        t.hinst = hinst;
        return;
    }
    t.text = text;
}

Tool FromInfo(const TOOLINFOA& in)
{
    Tool t;
    t.flags = in.uFlags;
    t.hwnd = in.hwnd;
    t.id = in.uId;
    t.rect = in.rect;
    t.hinst = in.hinst;
    if (in.cbSize > TTTOOLINFOA_V1_SIZE)
        t.param = in.lParam;
    SetText(t, in.lpszText, in.hinst);
    return t;
}

void ToInfo(const Tool& t, TOOLINFOA* out)
{
    out->uFlags = t.flags;
    out->hwnd = t.hwnd;
    out->uId = t.id;
    out->rect = t.rect;
    out->hinst = t.hinst;
    if (out->cbSize > TTTOOLINFOA_V1_SIZE)
        out->lParam = t.param;
    if (t.callback)
        out->lpszText = LPSTR_TEXTCALLBACKA;
    else if (t.resource)
        out->lpszText = reinterpret_cast<LPSTR>(t.resource);
    else if (out->lpszText && out->lpszText != LPSTR_TEXTCALLBACKA)
        CopyOut(t.text, out->lpszText, 80);
}

LRESULT NotifyTool(HWND tooltip, const Tool& t, UINT code, NMHDR* header)
{
    NMHDR local{};
    if (!header)
        header = &local;
    header->hwndFrom = tooltip;
    header->idFrom = t.id;
    header->code = code;
    return IsWindow(t.hwnd) ? SendMessageA(t.hwnd, WM_NOTIFY, static_cast<WPARAM>(t.id), reinterpret_cast<LPARAM>(header)) : 0;
}

std::string ResourceText(HINSTANCE hinst, UINT_PTR id)
{
    char buffer[512] = {};
    LoadStringA(hinst, static_cast<UINT>(id), buffer, sizeof buffer);
    return buffer;
}

// The tool's text now: its own, a resource's, or what its window answers to TTN_NEEDTEXT.
std::string TextOf(HWND tooltip, TooltipState* s, int index)
{
    Tool& t = s->tools[static_cast<size_t>(index)];
    if (t.resource)
        return ResourceText(t.hinst, t.resource);
    if (!t.callback)
        return t.text;
    NMTTDISPINFOA info{};
    info.uFlags = t.flags;
    info.lParam = t.param;
    info.hinst = nullptr;
    NotifyTool(tooltip, t, TTN_GETDISPINFOA, &info.hdr);
    std::string text;
    if (info.hinst && reinterpret_cast<uintptr_t>(info.lpszText) < 0x10000 && info.lpszText)
        text = ResourceText(info.hinst, reinterpret_cast<UINT_PTR>(info.lpszText));
    else if (info.lpszText && !IsCallbackText(info.lpszText) && reinterpret_cast<uintptr_t>(info.lpszText) >= 0x10000)
        text = info.lpszText;
    else
        text.assign(info.szText, strnlen(info.szText, sizeof info.szText));
    // The window may have changed the tools meanwhile.
    if ((info.uFlags & TTF_DI_SETITEM) && index < static_cast<int>(s->tools.size()))
    {
        s->tools[static_cast<size_t>(index)].text = text;
        s->tools[static_cast<size_t>(index)].callback = false;
    }
    return text;
}

// The tool under a point of a window's client area.
int ToolAt(const TooltipState* s, HWND window, POINT pt)
{
    for (size_t i = 0; i < s->tools.size(); ++i)
    {
        const Tool& t = s->tools[i];
        if (t.flags & TTF_TRACK)
            continue;
        if ((t.flags & TTF_IDISHWND) ? reinterpret_cast<HWND>(t.id) == window
                                     : (t.hwnd == window && PtInRect(&t.rect, pt)))
            return static_cast<int>(i);
    }
    return -1;
}

// ---- showing ---------------------------------------------------------------------------------------
SIZE TipSize(HWND hwnd, const TooltipState* s, const std::string& text)
{
    HDC dc = GetDC(hwnd);
    HGDIOBJ old = SelectObject(dc, FontOf(hwnd));
    RECT r{0, 0, s->maxWidth > 0 ? s->maxWidth : 4096, 0};
    UINT format = DT_CALCRECT | DT_EXPANDTABS | ((StyleOf(hwnd) & TTS_NOPREFIX) ? DT_NOPREFIX : 0u);
    format |= s->maxWidth >= 0 ? DT_WORDBREAK : DT_SINGLELINE;
    DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &r, format);
    SelectObject(dc, old);
    ReleaseDC(hwnd, dc);
    const int padX = Scaled(4), padY = Scaled(2);
    return SIZE{r.right - r.left + 2 * padX + s->margin.left + s->margin.right,
                r.bottom - r.top + 2 * padY + s->margin.top + s->margin.bottom};
}

void Hide(HWND hwnd, TooltipState* s)
{
    KillTimer(hwnd, kPopTimer);
    if (s->shown < 0)
        return;
    const int shown = s->shown;
    s->shown = -1;
    s->lastHide = GetMessageTime();
    ShowWindow(hwnd, SW_HIDE);
    if (shown < static_cast<int>(s->tools.size()))
        NotifyTool(hwnd, s->tools[static_cast<size_t>(shown)], TTN_POP, nullptr);
}

void Show(HWND hwnd, TooltipState* s, int index)
{
    if (index < 0 || index >= static_cast<int>(s->tools.size()) || !s->active)
        return;
    std::string text = TextOf(hwnd, s, index);
    if (text.empty() || index >= static_cast<int>(s->tools.size()))
    {
        Hide(hwnd, s);
        return;
    }
    s->text = std::move(text);
    const Tool tool = s->tools[static_cast<size_t>(index)];
    const SIZE size = TipSize(hwnd, s, s->text);
    POINT at{};
    if (tool.flags & TTF_TRACK)
    {
        at = s->trackAt;
        if (!(tool.flags & TTF_ABSOLUTE))
            at.y += Scaled(2);
    }
    else if (tool.flags & TTF_CENTERTIP)
    {
        RECT r = tool.rect;
        if (tool.flags & TTF_IDISHWND)
            GetClientRect(ToolWindow(tool), &r);
        POINT corner{r.left, r.bottom};
        ClientToScreen(ToolWindow(tool), &corner);
        at = POINT{corner.x + (r.right - r.left - size.cx) / 2, corner.y + Scaled(2)};
    }
    else
    {
        GetCursorPos(&at);
        at.y += GetSystemMetrics(SM_CYCURSOR) * 3 / 4;
    }
    // Inside the desktop.
    const int screenW = GetSystemMetrics(SM_CXSCREEN), screenH = GetSystemMetrics(SM_CYSCREEN);
    at.x = std::clamp<LONG>(at.x, 0, std::max<LONG>(0, screenW - size.cx));
    at.y = std::clamp<LONG>(at.y, 0, std::max<LONG>(0, screenH - size.cy));
    s->shown = index;
    SetWindowPos(hwnd, HWND_TOPMOST, at.x, at.y, size.cx, size.cy, SWP_NOACTIVATE);
    // TTN_SHOW: the window may move the tip itself (non-zero answer).
    NotifyTool(hwnd, tool, TTN_SHOW, nullptr);
    if (IsWindow(hwnd))
    {
        ShowWindow(hwnd, SW_SHOWNOACTIVATE);
        InvalidateRect(hwnd, nullptr, TRUE);
        if (!(tool.flags & TTF_TRACK))
            SetTimer(hwnd, kPopTimer, static_cast<UINT>(Delay(s, TTDT_AUTOPOP)), nullptr);
    }
}

void Relay(HWND hwnd, TooltipState* s, const MSG* m)
{
    if (!m || !s->active)
        return;
    switch (m->message)
    {
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP:
        KillTimer(hwnd, kShowTimer);
        Hide(hwnd, s);
        s->current = -1;
        return;
    case WM_MOUSELEAVE:
        KillTimer(hwnd, kShowTimer);
        Hide(hwnd, s);
        s->current = -1;
        return;
    case WM_MOUSEMOVE: break;
    default: return;
    }
    const POINT pt{GET_X_LPARAM(m->lParam), GET_Y_LPARAM(m->lParam)};
    const int tool = ToolAt(s, m->hwnd, pt);
    if (tool == s->current)
        return;
    s->current = tool;
    KillTimer(hwnd, kShowTimer);
    const bool wasShown = s->shown >= 0 || GetMessageTime() - s->lastHide < static_cast<DWORD>(Delay(s, TTDT_RESHOW) * 2);
    Hide(hwnd, s);
    if (tool < 0)
        return;
    const int delay = wasShown ? Delay(s, TTDT_RESHOW) : Delay(s, TTDT_INITIAL);
    if (delay <= 0)
        Show(hwnd, s, tool);
    else
        SetTimer(hwnd, kShowTimer, static_cast<UINT>(delay), nullptr);
}

void Paint(HWND hwnd, TooltipState* s)
{
    ControlPaint paint(hwnd);
    if (!paint.Ok())
        return;
    const RECT client = paint.Client();
    if (s->back == CLR_DEFAULT)
    {
        QStyleOptionFrame opt;
        FillOption(opt, hwnd, paint.LogicalRect(client));
        opt.state |= QStyle::State_Enabled;
        Style()->drawPrimitive(QStyle::PE_PanelTipLabel, &opt, &paint.Painter(), nullptr);
    }
    else
    {
        HBRUSH brush = CreateSolidBrush(s->back);
        FillRect(paint.Dc(), &client, brush);
        DeleteObject(brush);
        FrameRect(paint.Dc(), &client, GetSysColorBrush(COLOR_WINDOWFRAME));
    }
    RECT t = client;
    t.left += Scaled(4) + s->margin.left;
    t.top += Scaled(2) + s->margin.top;
    t.right -= Scaled(4) + s->margin.right;
    t.bottom -= Scaled(2) + s->margin.bottom;
    UINT format = DT_EXPANDTABS | ((StyleOf(hwnd) & TTS_NOPREFIX) ? DT_NOPREFIX : 0u);
    format |= s->maxWidth >= 0 ? DT_WORDBREAK : DT_SINGLELINE;
    DrawControlText(paint.Dc(), hwnd, s->text, t, format, s->fore == CLR_DEFAULT ? GetSysColor(COLOR_INFOTEXT) : s->fore);
}

void RemoveTool(HWND hwnd, TooltipState* s, int index)
{
    if (index == s->shown)
        Hide(hwnd, s);
    const HWND window = ToolWindow(s->tools[static_cast<size_t>(index)]);
    const bool subclassed = (s->tools[static_cast<size_t>(index)].flags & TTF_SUBCLASS) != 0;
    s->tools.erase(s->tools.begin() + index);
    if (s->shown > index)
        --s->shown;
    if (s->current == index)
        s->current = -1;
    else if (s->current > index)
        --s->current;
    if (subclassed)
        Unhook(hwnd, s, window);
}
} // namespace tooltip_impl

LRESULT TooltipProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    using namespace tooltip_impl;
    TooltipState* s = EnsureState<TooltipState>(hwnd, msg);
    LRESULT result = 0;
    if (HandleFontMessage(hwnd, msg, wParam, lParam, &result))
        return result;
    switch (msg)
    {
    case WM_DESTROY:
        while (!s->tools.empty())
            RemoveTool(hwnd, s, static_cast<int>(s->tools.size()) - 1);
        return 0;
    case WM_NCDESTROY: ForgetState(hwnd); break;
    case WM_PAINT: Paint(hwnd, s); return 0;
    case WM_ERASEBKGND: return 1;
    case WM_NCHITTEST: return HTTRANSPARENT;
    case WM_MOUSEACTIVATE: return MA_NOACTIVATE;
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN: Hide(hwnd, s); return 0;
    case WM_TIMER:
        if (wParam == kShowTimer)
        {
            KillTimer(hwnd, kShowTimer);
            Show(hwnd, s, s->current);
            return 0;
        }
        if (wParam == kPopTimer)
        {
            Hide(hwnd, s);
            return 0;
        }
        break;
    case TTM_ACTIVATE:
        s->active = wParam != 0;
        if (!s->active)
        {
            KillTimer(hwnd, kShowTimer);
            Hide(hwnd, s);
            s->current = -1;
        }
        return 0;
    case TTM_SETDELAYTIME:
    {
        const int ms = static_cast<SHORT>(LOWORD(static_cast<DWORD>(lParam)));
        switch (wParam)
        {
        case TTDT_AUTOMATIC:
            s->initial = ms < 0 ? -1 : ms;
            s->autopop = ms < 0 ? -1 : ms * 10;
            s->reshow = ms < 0 ? -1 : ms / 5;
            break;
        case TTDT_INITIAL: s->initial = ms; break;
        case TTDT_AUTOPOP: s->autopop = ms; break;
        case TTDT_RESHOW: s->reshow = ms; break;
        default: break;
        }
        return 0;
    }
    case TTM_GETDELAYTIME: return Delay(s, wParam);
    case TTM_ADDTOOLA:
    {
        const auto* in = reinterpret_cast<const TOOLINFOA*>(lParam);
        if (!in || in->cbSize < TTTOOLINFOA_V1_SIZE)
            return FALSE;
        const int existing = FindTool(s, in->hwnd, in->uId);
        if (existing >= 0)
            RemoveTool(hwnd, s, existing);
        s->tools.push_back(FromInfo(*in));
        if (in->uFlags & TTF_SUBCLASS)
            Hook(hwnd, ToolWindow(s->tools.back()));
        return TRUE;
    }
    case TTM_DELTOOLA:
    {
        const auto* in = reinterpret_cast<const TOOLINFOA*>(lParam);
        const int i = in ? FindTool(s, in->hwnd, in->uId) : -1;
        if (i >= 0)
            RemoveTool(hwnd, s, i);
        return 0;
    }
    case TTM_NEWTOOLRECTA:
    {
        const auto* in = reinterpret_cast<const TOOLINFOA*>(lParam);
        const int i = in ? FindTool(s, in->hwnd, in->uId) : -1;
        if (i >= 0)
            s->tools[static_cast<size_t>(i)].rect = in->rect;
        return 0;
    }
    case TTM_RELAYEVENT: Relay(hwnd, s, reinterpret_cast<const MSG*>(lParam)); return 0;
    case TTM_GETTOOLINFOA:
    case TTM_GETCURRENTTOOLA:
    {
        auto* out = reinterpret_cast<TOOLINFOA*>(lParam);
        int i = -1;
        if (msg == TTM_GETCURRENTTOOLA)
            i = s->shown;
        else if (out)
            i = FindTool(s, out->hwnd, out->uId);
        if (!out)
            return i >= 0;
        if (i < 0)
            return FALSE;
        ToInfo(s->tools[static_cast<size_t>(i)], out);
        return TRUE;
    }
    case TTM_SETTOOLINFOA:
    {
        const auto* in = reinterpret_cast<const TOOLINFOA*>(lParam);
        const int i = in ? FindTool(s, in->hwnd, in->uId) : -1;
        if (i < 0)
            return 0;
        s->tools[static_cast<size_t>(i)] = FromInfo(*in);
        if (i == s->shown)
            Show(hwnd, s, i);
        return 0;
    }
    case TTM_HITTESTA:
    {
        auto* info = reinterpret_cast<TTHITTESTINFOA*>(lParam);
        if (!info)
            return FALSE;
        const int i = ToolAt(s, info->hwnd, info->pt);
        if (i < 0)
            return FALSE;
        if (info->ti.cbSize >= TTTOOLINFOA_V1_SIZE)
            ToInfo(s->tools[static_cast<size_t>(i)], &info->ti);
        return TRUE;
    }
    case TTM_GETTEXTA:
    {
        auto* info = reinterpret_cast<TOOLINFOA*>(lParam);
        const int i = info ? FindTool(s, info->hwnd, info->uId) : -1;
        if (i < 0 || !info->lpszText)
            return 0;
        const int max = wParam ? static_cast<int>(wParam) : 80;
        CopyOut(TextOf(hwnd, s, i), info->lpszText, max);
        return 0;
    }
    case TTM_UPDATETIPTEXTA:
    {
        const auto* in = reinterpret_cast<const TOOLINFOA*>(lParam);
        const int i = in ? FindTool(s, in->hwnd, in->uId) : -1;
        if (i < 0)
            return 0;
        SetText(s->tools[static_cast<size_t>(i)], in->lpszText, in->hinst);
        if (i == s->shown)
            Show(hwnd, s, i);
        return 0;
    }
    case TTM_GETTOOLCOUNT: return static_cast<LRESULT>(s->tools.size());
    case TTM_ENUMTOOLSA:
    {
        auto* out = reinterpret_cast<TOOLINFOA*>(lParam);
        if (wParam >= s->tools.size())
            return FALSE;
        if (out)
            ToInfo(s->tools[wParam], out);
        return TRUE;
    }
    case TTM_WINDOWFROMPOINT:
    {
        const auto* pt = reinterpret_cast<const POINT*>(lParam);
        return pt ? reinterpret_cast<LRESULT>(WindowFromPoint(*pt)) : 0;
    }
    case TTM_TRACKACTIVATE:
    {
        const auto* in = reinterpret_cast<const TOOLINFOA*>(lParam);
        const int i = in ? FindTool(s, in->hwnd, in->uId) : -1;
        if (wParam && i >= 0)
        {
            s->tracking = true;
            Show(hwnd, s, i);
        }
        else
        {
            s->tracking = false;
            Hide(hwnd, s);
        }
        return 0;
    }
    case TTM_TRACKPOSITION:
        s->trackAt = POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        if (s->tracking && s->shown >= 0)
            Show(hwnd, s, s->shown);
        return 0;
    case TTM_SETTIPBKCOLOR: s->back = static_cast<COLORREF>(wParam); InvalidateRect(hwnd, nullptr, TRUE); return 0;
    case TTM_SETTIPTEXTCOLOR: s->fore = static_cast<COLORREF>(wParam); InvalidateRect(hwnd, nullptr, TRUE); return 0;
    case TTM_GETTIPBKCOLOR: return static_cast<LRESULT>(s->back == CLR_DEFAULT ? GetSysColor(COLOR_INFOBK) : s->back);
    case TTM_GETTIPTEXTCOLOR: return static_cast<LRESULT>(s->fore == CLR_DEFAULT ? GetSysColor(COLOR_INFOTEXT) : s->fore);
    case TTM_SETMAXTIPWIDTH:
    {
        const int old = s->maxWidth;
        s->maxWidth = static_cast<int>(lParam);
        return old;
    }
    case TTM_GETMAXTIPWIDTH: return s->maxWidth;
    case TTM_SETMARGIN:
        if (lParam)
            s->margin = *reinterpret_cast<const RECT*>(lParam);
        return 0;
    case TTM_GETMARGIN:
        if (lParam)
            *reinterpret_cast<RECT*>(lParam) = s->margin;
        return 0;
    case TTM_POP:
        KillTimer(hwnd, kShowTimer);
        Hide(hwnd, s);
        return 0;
    case TTM_POPUP:
        if (s->current >= 0)
            Show(hwnd, s, s->current);
        return 0;
    case TTM_UPDATE:
        if (s->shown >= 0)
            Show(hwnd, s, s->shown);
        return 0;
    case TTM_GETBUBBLESIZE:
    {
        const auto* in = reinterpret_cast<const TOOLINFOA*>(lParam);
        const int i = in ? FindTool(s, in->hwnd, in->uId) : -1;
        if (i < 0)
            return 0;
        const SIZE size = TipSize(hwnd, s, TextOf(hwnd, s, i));
        return MAKELONG(static_cast<WORD>(size.cx), static_cast<WORD>(size.cy));
    }
    case TTM_ADJUSTRECT:
    {
        auto* r = reinterpret_cast<RECT*>(lParam);
        if (!r)
            return FALSE;
        const int dx = Scaled(4), dy = Scaled(2);
        if (wParam)
            InflateRect(r, dx, dy);
        else
            InflateRect(r, -dx, -dy);
        return TRUE;
    }
    default: break;
    }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}
} // namespace halmora::controls::detail
