// The dialog manager: creation from templates, the dialog procedure's rules, modal loops.
#include "platform/controls/Button.h"
#include "platform/controls/DialogInternal.h"
#include "platform/controls/Edit.h"
#include "platform/controls/ModalHook.h"

#include "platform/base/CrtString.h"
#include "platform/msg/MessagePump.h"
#include "platform/msg/MessageQueue.h"
#include "platform/res/ResourceScript.h"
#include "platform/win/MenuBarHooks.h"
#include "platform/win/WinMetrics.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace halmora::controls
{
namespace
{
ModalIdleHook& IdleHook()
{
    static ModalIdleHook hook;
    return hook;
}
} // namespace

ModalIdleHook SetModalIdleHook(ModalIdleHook hook)
{
    ModalIdleHook old = std::move(IdleHook());
    IdleHook() = std::move(hook);
    return old;
}

std::string DialogTemplateName(HWND dialog)
{
    const detail::DialogState* st = detail::StateOf<detail::DialogState>(dialog);
    return st ? st->templateName : std::string();
}

void NotifyModalIdle(HWND window)
{
    if (ModalIdleHook hook = IdleHook())
    {
        // The hook runs as part of the loop's waiting: the messages it causes are the loop's.
        halmora::msg::QueueOwnedScope owned;
        hook(window);
    }
}
} // namespace halmora::controls

namespace halmora::controls::detail
{
namespace
{
// The dialog being made on this thread: its procedure is set at its first message.
struct Creating
{
    DLGPROC proc = nullptr;
    std::unique_ptr<DialogState> state;
};
thread_local Creating* tCreating = nullptr;

constexpr UINT MSGF_DIALOGBOX = 0;

bool ReturnsDirectly(UINT msg)
{
    return (msg >= WM_CTLCOLORMSGBOX && msg <= WM_CTLCOLORSTATIC) || msg == WM_COMPAREITEM || msg == WM_VKEYTOITEM ||
           msg == WM_CHARTOITEM || msg == WM_QUERYDRAGICON || msg == WM_INITDIALOG;
}

void Attach(HWND hwnd)
{
    if (!tCreating || !tCreating->state || FindState(hwnd))
        return;
    SetWindowLongPtrA(hwnd, DWLP_DLGPROC, reinterpret_cast<LONG_PTR>(tCreating->proc));
    SetState(hwnd, std::move(tCreating->state));
}

void BaseUnits(HFONT font, LONG* x, LONG* y)
{
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, font);
    SIZE size{};
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    GetTextExtentPoint32A(dc, kAlphabet, 52, &size);
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    *x = (size.cx / 26 + 1) / 2;
    *y = tm.tmHeight;
}

// Keeps the focus where it was when the dialog is deactivated or hidden.
void SaveFocus(HWND dialog)
{
    DialogState* st = DialogOf(dialog);
    HWND focus = GetFocus();
    if (st && focus && IsChild(dialog, focus))
        st->lastFocus = focus;
}

void RestoreFocus(HWND dialog)
{
    DialogState* st = DialogOf(dialog);
    HWND target = st && IsWindow(st->lastFocus) && IsChild(dialog, st->lastFocus) ? st->lastFocus : nullptr;
    if (!target)
        target = GetNextDlgTabItem(dialog, nullptr, FALSE);
    if (target)
        DlgSetFocus(dialog, target);
}

LRESULT DefaultDialogMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    DialogState* st = DialogOf(hwnd);
    switch (msg)
    {
    case WM_ERASEBKGND:
    {
        HDC dc = reinterpret_cast<HDC>(wParam);
        auto brush = reinterpret_cast<HBRUSH>(SendMessageA(hwnd, WM_CTLCOLORDLG, wParam, reinterpret_cast<LPARAM>(hwnd)));
        if (!brush)
            brush = GetSysColorBrush(COLOR_3DFACE);
        RECT r;
        GetClientRect(hwnd, &r);
        FillRect(dc, &r, brush);
        return TRUE;
    }
    case WM_SHOWWINDOW:
        if (!wParam)
            SaveFocus(hwnd);
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    case WM_ACTIVATE:
        if (LOWORD(wParam) == WA_INACTIVE)
            SaveFocus(hwnd);
        else if (!HIWORD(wParam))
            RestoreFocus(hwnd);
        return 0;
    case WM_SETFOCUS:
        RestoreFocus(hwnd);
        return 0;
    case WM_CLOSE:
    {
        // Closing a dialog is its Cancel button, when that button may be pressed.
        HWND cancel = GetDlgItem(hwnd, IDCANCEL);
        if (!cancel || IsWindowEnabled(cancel))
            PostMessageA(hwnd, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(cancel));
        return 0;
    }
    case WM_NEXTDLGCTL:
    {
        HWND target;
        if (LOWORD(static_cast<uintptr_t>(lParam)))
            target = reinterpret_cast<HWND>(wParam);
        else
            target = GetNextDlgTabItem(hwnd, GetFocus(), wParam != 0);
        if (target && (target == hwnd || IsChild(hwnd, target)))
            DlgSetFocus(hwnd, target);
        return 0;
    }
    case DM_GETDEFID:
        return st && st->defId ? MAKELONG(static_cast<WORD>(st->defId), DC_HASDEFID) : 0;
    case DM_SETDEFID:
        if (st)
        {
            HWND old = st->defId ? GetDlgItem(hwnd, st->defId) : nullptr;
            st->defId = static_cast<int>(wParam);
            HWND now = GetDlgItem(hwnd, st->defId);
            if (old && old != now && (SendMessageA(old, WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON))
                SendMessageA(old, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
            HWND focus = GetFocus();
            const bool focusIsPush = focus && IsChild(hwnd, focus) &&
                                     (SendMessageA(focus, WM_GETDLGCODE, 0, 0) & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON));
            if (now && !focusIsPush && (SendMessageA(now, WM_GETDLGCODE, 0, 0) & DLGC_UNDEFPUSHBUTTON))
                SendMessageA(now, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
        }
        return TRUE;
    case WM_GETFONT: return st ? reinterpret_cast<LRESULT>(st->font) : 0;
    case WM_SETFONT:
        if (st)
            st->font = reinterpret_cast<HFONT>(wParam);
        return 0;
    case WM_VKEYTOITEM:
    case WM_CHARTOITEM: return -1;
    case WM_NCDESTROY:
        if (st && st->ownsFont && st->font)
            DeleteObject(st->font);
        ForgetState(hwnd);
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    default: return DefWindowProcA(hwnd, msg, wParam, lParam);
    }
}

std::string ControlText(const halmora::res::DialogItemTemplate& item)
{
    return item.textId ? "#" + std::to_string(item.textId) : item.text;
}

// The rectangle of a template's dialog unit rectangle in pixels.
RECT ToPixels(LONG baseX, LONG baseY, short x, short y, short cx, short cy)
{
    return RECT{MulDiv(x, baseX, 4), MulDiv(y, baseY, 8), MulDiv(x + cx, baseX, 4), MulDiv(y + cy, baseY, 8)};
}
} // namespace

DialogState* DialogOf(HWND hwnd) { return StateOf<DialogState>(hwnd); }

const halmora::res::DialogTemplate* ProgramTemplate(LPCSTR name)
{
    const halmora::res::DialogTemplate* tmpl =
        halmora::res::ProgramResources().FindDialog(halmora::res::ResourceName::From(name));
    if (!tmpl)
        std::fprintf(stderr, "dialog %s: no such template\n", halmora::res::ResourceName::From(name).ToString().c_str());
    return tmpl;
}

HWND DialogOfControl(HWND control)
{
    for (HWND h = GetParent(control); h; h = GetParent(h))
    {
        if (!DialogOf(h))
            continue;
        // A nested dialog that is a control of its parent leaves the choice to the outer one.
        const DWORD ex = static_cast<DWORD>(GetWindowLongA(h, GWL_EXSTYLE));
        const DWORD style = static_cast<DWORD>(GetWindowLongA(h, GWL_STYLE));
        if ((style & WS_CHILD) && (ex & WS_EX_CONTROLPARENT) && GetParent(h) && DialogOfControl(h))
            continue;
        return h;
    }
    return nullptr;
}

void RunModalIdleHook(HWND dialog) { NotifyModalIdle(dialog); }
} // namespace halmora::controls::detail

using namespace halmora::controls::detail;

LRESULT DefDlgProcA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    Attach(hwnd);
    auto proc = reinterpret_cast<DLGPROC>(GetWindowLongPtrA(hwnd, DWLP_DLGPROC));
    if (proc)
    {
        const INT_PTR handled = proc(hwnd, msg, wParam, lParam);
        if (!IsWindow(hwnd))
            return handled;
        if (handled)
            return ReturnsDirectly(msg) ? handled : GetWindowLongPtrA(hwnd, DWLP_MSGRESULT);
    }
    return DefaultDialogMessage(hwnd, msg, wParam, lParam);
}

HWND CreateDialogIndirectParamA(HINSTANCE instance, LPCDLGTEMPLATEA tmpl, HWND parent, DLGPROC dialogProc, LPARAM initParam)
{
    if (!tmpl)
        return nullptr;
    InitCommonControls();
    auto state = std::make_unique<DialogState>();
    state->templateName = tmpl->name.text.empty() ? "#" + std::to_string(tmpl->name.id) : tmpl->name.text;
    HFONT font;
    if (tmpl->hasFont)
    {
        font = CreateFontA(-MulDiv(tmpl->pointSize, halmora::gdi::ScreenDpi(), 72), 0, 0, 0, tmpl->weight,
                           tmpl->italic, 0, 0, tmpl->charset, 0, 0, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE,
                           tmpl->face.c_str());
        state->ownsFont = true;
    }
    else
        font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    state->font = font;
    BaseUnits(font, &state->baseX, &state->baseY);
    const LONG baseX = state->baseX, baseY = state->baseY;

    DWORD style = tmpl->style;
    DWORD exStyle = tmpl->exStyle;
    if (style & DS_MODALFRAME)
        exStyle |= WS_EX_DLGMODALFRAME;
    if (style & DS_CONTROL)
    {
        style &= ~(WS_CAPTION | WS_SYSMENU);
        exStyle |= WS_EX_CONTROLPARENT;
    }
    if (style & DS_SYSMODAL)
        exStyle |= WS_EX_TOPMOST;
    const bool visible = (style & WS_VISIBLE) != 0;
    style &= ~WS_VISIBLE;

    RECT r = ToPixels(baseX, baseY, tmpl->x, tmpl->y, tmpl->cx, tmpl->cy);
    RECT frame{0, 0, r.right - r.left, r.bottom - r.top};
    AdjustWindowRectEx(&frame, style, FALSE, exStyle);
    const int width = frame.right - frame.left, height = frame.bottom - frame.top;
    int x = r.left + frame.left, y = r.top + frame.top;
    if (!(style & WS_CHILD) && !(style & DS_ABSALIGN) && parent)
    {
        // A pop-up dialog is placed relative to its owner's client area.
        POINT origin{0, 0};
        ClientToScreen(parent, &origin);
        x += origin.x;
        y += origin.y;
    }
    if (style & (DS_CENTER | DS_CENTERMOUSE))
    {
        RECT area{};
        if (parent && !(style & WS_CHILD))
            GetWindowRect(parent, &area);
        else if (parent)
            GetClientRect(parent, &area);
        else
        {
            MONITORINFO mi{};
            mi.cbSize = sizeof mi;
            GetMonitorInfoA(MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY), &mi);
            area = mi.rcWork;
        }
        x = area.left + (area.right - area.left - width) / 2;
        y = area.top + (area.bottom - area.top - height) / 2;
    }

    Creating creating{dialogProc, std::move(state)};
    Creating* outer = tCreating;
    tCreating = &creating;
    const char* cls = tmpl->className.empty() ? "#32770" : tmpl->className.c_str();
    // A template's menu bar (top-level dialogs): the client area keeps the template's size.
    HMENU menu = (style & WS_CHILD) ? nullptr : halmora::win::LoadTemplateMenu(tmpl->menu.c_str());
    HWND dlg = CreateWindowExA(exStyle, cls, tmpl->caption.c_str(), style, x, y, width, height, parent, menu,
                               instance, nullptr);
    if (dlg && menu)
    {
        RECT client;
        GetClientRect(dlg, &client);
        const LONG missing = (r.bottom - r.top) - client.bottom;
        if (missing > 0)
            SetWindowPos(dlg, nullptr, 0, 0, width, height + missing, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    tCreating = outer;
    if (!dlg)
    {
        if (creating.state && creating.state->ownsFont)
            DeleteObject(font);
        return nullptr;
    }
    if (!DialogOf(dlg))
    {
        // A class of the program's that does not pass its messages to DefDlgProc.
        SetWindowLongPtrA(dlg, DWLP_DLGPROC, reinterpret_cast<LONG_PTR>(dialogProc));
        SetState(dlg, std::move(creating.state));
    }
    SendMessageA(dlg, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);

    for (const halmora::res::DialogItemTemplate& item : tmpl->items)
    {
        const RECT ir = ToPixels(baseX, baseY, item.x, item.y, item.cx, item.cy);
        const std::string text = ControlText(item);
        HWND ctl = CreateWindowExA(item.exStyle | WS_EX_NOPARENTNOTIFY, item.className.c_str(), text.c_str(), item.style,
                                   ir.left, ir.top, ir.right - ir.left, ir.bottom - ir.top, dlg,
                                   reinterpret_cast<HMENU>(static_cast<intptr_t>(item.id)), instance, nullptr);
        if (!IsWindow(dlg))
            return nullptr;
        if (!ctl)
        {
            std::fprintf(stderr, "dialog %s: control %d of class \"%s\" could not be made\n",
                         tmpl->name.ToString().c_str(), item.id, item.className.c_str());
            if (!(style & DS_NOFAILCREATE))
            {
                DestroyWindow(dlg);
                return nullptr;
            }
            continue;
        }
        SendMessageA(ctl, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    }

    HWND first = GetNextDlgTabItem(dlg, nullptr, FALSE);
    if (SendMessageA(dlg, WM_INITDIALOG, reinterpret_cast<WPARAM>(first), initParam) && IsWindow(dlg))
    {
        if (first)
            DlgSetFocus(dlg, first);
    }
    if (!IsWindow(dlg))
        return nullptr;
    if (visible)
    {
        ShowWindow(dlg, SW_SHOWNORMAL);
        UpdateWindow(dlg);
    }
    return dlg;
}

HWND CreateDialogParamA(HINSTANCE instance, LPCSTR templateName, HWND parent, DLGPROC dialogProc, LPARAM initParam)
{
    InitCommonControls();
    const halmora::res::DialogTemplate* tmpl = halmora::controls::detail::ProgramTemplate(templateName);
    if (!tmpl)
        return nullptr;
    return CreateDialogIndirectParamA(instance, tmpl, parent, dialogProc, initParam);
}

INT_PTR DialogBoxIndirectParamA(HINSTANCE instance, LPCDLGTEMPLATEA tmpl, HWND parent, DLGPROC dialogProc, LPARAM initParam)
{
    // The owner is the top-level window of the parent; it is disabled while the dialog runs.
    HWND owner = parent;
    while (owner && (GetWindowLongA(owner, GWL_STYLE) & WS_CHILD))
        owner = GetParent(owner);
    const bool ownerWasEnabled = owner && IsWindowEnabled(owner);
    HWND dlg = CreateDialogIndirectParamA(instance, tmpl, parent, dialogProc, initParam);
    if (!dlg)
        return -1;
    DialogState* st = DialogOf(dlg);
    if (!st)
    {
        DestroyWindow(dlg);
        return -1;
    }
    st->modal = true;
    if (ownerWasEnabled)
        EnableWindow(owner, FALSE);
    if (!st->ended)
    {
        ShowWindow(dlg, SW_SHOWNORMAL);
        UpdateWindow(dlg);
    }
    MSG m;
    bool quit = false;
    int quitCode = 0;
    while ((st = DialogOf(dlg)) != nullptr && !st->ended)
    {
        if (!PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE))
        {
            if (owner)
                SendMessageA(owner, WM_ENTERIDLE, MSGF_DIALOGBOX, reinterpret_cast<LPARAM>(dlg));
            RunModalIdleHook(dlg);
            if ((st = DialogOf(dlg)) == nullptr || st->ended)
                break;
        }
        const BOOL got = GetMessageA(&m, nullptr, 0, 0);
        if (got == 0)
        {
            quit = true;
            quitCode = static_cast<int>(m.wParam);
            break;
        }
        if (got < 0)
            break;
        if (!IsDialogMessageA(dlg, &m))
        {
            TranslateMessage(&m);
            DispatchMessageA(&m);
        }
    }
    const INT_PTR result = st ? st->result : -1;
    if (ownerWasEnabled && IsWindow(owner))
        EnableWindow(owner, TRUE);
    if (IsWindow(dlg))
    {
        if (owner && GetActiveWindow() == dlg)
            SetActiveWindow(owner);
        DestroyWindow(dlg);
    }
    if (quit)
        PostQuitMessage(quitCode); // the outer loop ends too
    return result;
}

INT_PTR DialogBoxParamA(HINSTANCE instance, LPCSTR templateName, HWND parent, DLGPROC dialogProc, LPARAM initParam)
{
    InitCommonControls();
    const halmora::res::DialogTemplate* tmpl = halmora::controls::detail::ProgramTemplate(templateName);
    if (!tmpl)
        return -1;
    return DialogBoxIndirectParamA(instance, tmpl, parent, dialogProc, initParam);
}

BOOL EndDialog(HWND dialog, INT_PTR result)
{
    DialogState* st = DialogOf(dialog);
    if (!st)
        return FALSE;
    st->ended = true;
    st->result = result;
    if (st->modal)
        PostMessageA(dialog, WM_NULL, 0, 0); // the modal loop looks again
    else
        ShowWindow(dialog, SW_HIDE);
    return TRUE;
}

UINT GetDlgItemTextA(HWND dialog, int id, LPSTR text, int max)
{
    if (!text || max <= 0)
        return 0;
    text[0] = '\0';
    HWND item = GetDlgItem(dialog, id);
    return item ? static_cast<UINT>(GetWindowTextA(item, text, max)) : 0;
}

BOOL SetDlgItemTextA(HWND dialog, int id, LPCSTR text)
{
    HWND item = GetDlgItem(dialog, id);
    return item ? SetWindowTextA(item, text) : FALSE;
}

UINT GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL isSigned)
{
    if (translated)
        *translated = FALSE;
    HWND item = GetDlgItem(dialog, id);
    if (!item)
        return 0;
    const std::string text = WindowText(item);
    const char* p = text.c_str();
    while (*p == ' ' || *p == '\t')
        ++p;
    const bool negative = isSigned && *p == '-';
    if (*p == '-' && negative)
        ++p;
    else if (*p == '+')
        ++p;
    if (*p < '0' || *p > '9')
        return 0;
    uint64_t value = 0;
    for (; *p >= '0' && *p <= '9'; ++p)
    {
        value = value * 10 + static_cast<unsigned>(*p - '0');
        if (value > 0xFFFFFFFFull)
            return 0;
    }
    while (*p == ' ' || *p == '\t')
        ++p;
    if (*p != '\0')
        return 0;
    if (isSigned && (negative ? value > 0x80000000ull : value > 0x7FFFFFFFull))
        return 0;
    if (translated)
        *translated = TRUE;
    return negative ? static_cast<UINT>(-static_cast<int64_t>(value)) : static_cast<UINT>(value);
}

BOOL SetDlgItemInt(HWND dialog, int id, UINT value, BOOL isSigned)
{
    char text[16];
    std::snprintf(text, sizeof text, isSigned ? "%d" : "%u", isSigned ? static_cast<int>(value) : value);
    return SetDlgItemTextA(dialog, id, text);
}

BOOL CheckDlgButton(HWND dialog, int id, UINT check)
{
    HWND item = GetDlgItem(dialog, id);
    if (!item)
        return FALSE;
    SendMessageA(item, BM_SETCHECK, check, 0);
    return TRUE;
}

UINT IsDlgButtonChecked(HWND dialog, int id)
{
    HWND item = GetDlgItem(dialog, id);
    return item ? static_cast<UINT>(SendMessageA(item, BM_GETCHECK, 0, 0)) : 0;
}

BOOL CheckRadioButton(HWND dialog, int first, int last, int check)
{
    bool found = false;
    for (int id = first; id <= last; ++id)
        if (HWND item = GetDlgItem(dialog, id))
        {
            SendMessageA(item, BM_SETCHECK, id == check ? BST_CHECKED : BST_UNCHECKED, 0);
            found = found || id == check;
        }
    return found ? TRUE : FALSE;
}

LRESULT SendDlgItemMessageA(HWND dialog, int id, UINT msg, WPARAM wParam, LPARAM lParam)
{
    HWND item = GetDlgItem(dialog, id);
    return item ? SendMessageA(item, msg, wParam, lParam) : 0;
}

BOOL MapDialogRect(HWND dialog, LPRECT rect)
{
    DialogState* st = DialogOf(dialog);
    if (!st || !rect)
        return FALSE;
    rect->left = MulDiv(rect->left, st->baseX, 4);
    rect->right = MulDiv(rect->right, st->baseX, 4);
    rect->top = MulDiv(rect->top, st->baseY, 8);
    rect->bottom = MulDiv(rect->bottom, st->baseY, 8);
    return TRUE;
}

LONG GetDialogBaseUnits()
{
    LONG x = 0, y = 0;
    BaseUnits(static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)), &x, &y);
    return MAKELONG(static_cast<WORD>(x), static_cast<WORD>(y));
}
