// The dialog's keyboard interface: tab order, groups, mnemonics, default and cancel buttons.
#include "platform/controls/Button.h"
#include "platform/controls/DialogInternal.h"
#include "platform/controls/Edit.h"

#include "platform/base/CrtString.h"
#include "platform/msg/MessageQueue.h"
#include "platform/win/WinInput.h"
#include "platform/win/WinUser.h"

#include <vector>

namespace halmora::controls::detail
{
namespace
{
// By the style bits, as the dialog manager asks before the dialog is shown.
bool Usable(HWND h)
{
    const DWORD style = StyleOf(h);
    return (style & WS_VISIBLE) && !(style & WS_DISABLED);
}

// The dialog's controls in z-order (tab order); the controls of nested control-parent
// dialogs take the place of the nested dialog.
void Collect(HWND parent, std::vector<HWND>& out)
{
    for (HWND c = GetWindow(parent, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
    {
        const DWORD ex = static_cast<DWORD>(GetWindowLongA(c, GWL_EXSTYLE));
        if ((ex & WS_EX_CONTROLPARENT) && Usable(c))
            Collect(c, out);
        else
            out.push_back(c);
    }
}

LRESULT CodeOf(HWND control, WPARAM vk = 0, MSG* msg = nullptr)
{
    return control ? SendMessageA(control, WM_GETDLGCODE, vk, reinterpret_cast<LPARAM>(msg)) : 0;
}

bool IsPush(LRESULT code) { return (code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) != 0; }

void SetDefaultLook(HWND button, bool isDefault)
{
    if (!button)
        return;
    const LRESULT code = CodeOf(button);
    if (!IsPush(code))
        return;
    const bool now = (code & DLGC_DEFPUSHBUTTON) != 0;
    if (now != isDefault)
        SendMessageA(button, BM_SETSTYLE, isDefault ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON, TRUE);
}

// The default push button follows the focus: a focused push button is the default; with the
// focus elsewhere the dialog's default id (DM_GETDEFID) is.
void UpdateDefaultButtonImpl(HWND dialog, HWND oldFocus, HWND newFocus)
{
    const LRESULT def = SendMessageA(dialog, DM_GETDEFID, 0, 0);
    HWND defButton = HIWORD(static_cast<uintptr_t>(def)) == DC_HASDEFID ? GetDlgItem(dialog, LOWORD(def)) : nullptr;
    const bool newIsPush = newFocus && IsPush(CodeOf(newFocus));
    if (oldFocus && oldFocus != newFocus && IsChild(dialog, oldFocus) && IsPush(CodeOf(oldFocus)))
        SetDefaultLook(oldFocus, false);
    if (newIsPush)
    {
        if (defButton && defButton != newFocus)
            SetDefaultLook(defButton, false);
        SetDefaultLook(newFocus, true);
    }
    else
        SetDefaultLook(defButton, true);
}

HWND MnemonicTarget(HWND dialog, HWND focus, char32_t ch)
{
    std::vector<HWND> all;
    Collect(dialog, all);
    if (all.empty())
        return nullptr;
    size_t start = 0;
    for (size_t i = 0; i < all.size(); ++i)
        if (all[i] == focus)
            start = i + 1;
    for (size_t n = 0; n < all.size(); ++n)
    {
        HWND c = all[(start + n) % all.size()];
        if (!Usable(c))
            continue;
        const DWORD style = StyleOf(c);
        // Texts without prefix processing have no mnemonics.
        char cls[32] = {};
        GetClassNameA(c, cls, sizeof cls);
        if (_stricmp(cls, "Static") == 0 && (style & 0x80 /*SS_NOPREFIX*/))
            continue;
        if (MnemonicOf(WindowText(c)) == ch)
            return c;
    }
    return nullptr;
}

// Alt+key or a key in a dialog: the control whose mnemonic it is acts. A label moves the
// focus to the control after it; a button is pressed.
bool ActOnMnemonic(HWND dialog, HWND focus, char32_t ch)
{
    HWND target = MnemonicTarget(dialog, focus, ch);
    if (!target)
        return false;
    const LRESULT code = CodeOf(target);
    if (code & DLGC_STATIC)
    {
        HWND next = GetNextDlgTabItem(dialog, target, FALSE);
        if (next)
            DlgSetFocus(dialog, next);
        return true;
    }
    if (code & DLGC_BUTTON)
    {
        if (!IsPush(code))
            DlgSetFocus(dialog, target);
        SendMessageA(target, BM_CLICK, 0, 0);
        return true;
    }
    DlgSetFocus(dialog, target);
    return true;
}

// Enter: the focused push button, else the default button (IDOK without one).
void PressDefault(HWND dialog, HWND focus)
{
    if (focus && IsPush(CodeOf(focus)) && IsChild(dialog, focus))
    {
        SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(GetDlgCtrlID(focus)), BN_CLICKED),
                     reinterpret_cast<LPARAM>(focus));
        return;
    }
    const LRESULT def = SendMessageA(dialog, DM_GETDEFID, 0, 0);
    const int id = HIWORD(static_cast<uintptr_t>(def)) == DC_HASDEFID ? LOWORD(def) : IDOK;
    HWND button = GetDlgItem(dialog, id);
    if (button && !IsWindowEnabled(button))
    {
        MessageBeep(0);
        return;
    }
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), BN_CLICKED), reinterpret_cast<LPARAM>(button));
}
} // namespace

thread_local bool tInDlgSetFocus = false;

void UpdateDefaultButton(HWND dialog, HWND oldFocus, HWND newFocus)
{
    if (!tInDlgSetFocus && dialog)
        UpdateDefaultButtonImpl(dialog, oldFocus, newFocus);
}

void DlgSetFocus(HWND dialog, HWND control)
{
    if (!control)
        return;
    HWND old = GetFocus();
    if (CodeOf(control) & DLGC_HASSETSEL)
        SendMessageA(control, EM_SETSEL, 0, -1);
    if (old == control)
        return;
    // Taking the focus may activate the dialog, whose WM_ACTIVATE sets the focus itself: the
    // default button is then updated once, by the inner call.
    static thread_local int depth = 0;
    static thread_local HWND updatedFor = nullptr;
    if (depth == 0)
        updatedFor = nullptr;
    ++depth;
    tInDlgSetFocus = true;
    SetFocus(control);
    tInDlgSetFocus = depth > 1;
    --depth;
    if (updatedFor != control)
    {
        UpdateDefaultButtonImpl(dialog, old, control);
        updatedFor = control;
    }
}
} // namespace halmora::controls::detail

using namespace halmora::controls::detail;

HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous)
{
    std::vector<HWND> all;
    Collect(dialog, all);
    if (all.empty())
        return nullptr;
    const size_t n = all.size();
    size_t at = previous ? 0 : n - 1; // without a control: the first (last) one
    for (size_t i = 0; i < n; ++i)
        if (all[i] == control)
            at = i;
    for (size_t step = 1; step <= n; ++step)
    {
        const size_t i = previous ? (at + n - step) % n : (at + step) % n;
        if (Usable(all[i]) && (StyleOf(all[i]) & WS_TABSTOP))
            return all[i];
    }
    return control && Usable(control) ? control : nullptr;
}

HWND GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous)
{
    if (!control || !IsChild(dialog, control))
        return GetNextDlgTabItem(dialog, control, previous);
    std::vector<HWND> siblings;
    for (HWND c = GetWindow(GetParent(control), GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
        siblings.push_back(c);
    size_t at = 0;
    for (size_t i = 0; i < siblings.size(); ++i)
        if (siblings[i] == control)
            at = i;
    size_t first = at;
    while (first > 0 && !(StyleOf(siblings[first]) & WS_GROUP))
        --first;
    size_t end = at + 1;
    while (end < siblings.size() && !(StyleOf(siblings[end]) & WS_GROUP))
        ++end;
    const size_t n = end - first;
    for (size_t step = 1; step < n; ++step)
    {
        const size_t i = first + (previous ? (at - first + n - step) % n : (at - first + step) % n);
        if (Usable(siblings[i]))
            return siblings[i];
    }
    return control;
}

BOOL IsDialogMessageA(HWND dialog, LPMSG msg)
{
    if (!msg || !IsWindow(dialog) || (msg->hwnd != dialog && !IsChild(dialog, msg->hwnd)))
        return FALSE;
    HWND focus = GetFocus();
    if (focus && !IsChild(dialog, focus))
        focus = nullptr;
    switch (msg->message)
    {
    case WM_KEYDOWN:
    {
        const LRESULT code = CodeOf(msg->hwnd, msg->wParam, msg);
        if (code & (DLGC_WANTALLKEYS | DLGC_WANTMESSAGE))
            break;
        const bool shift = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
        switch (static_cast<int>(msg->wParam))
        {
        case VK_TAB:
            if (code & DLGC_WANTTAB)
                break;
            if (HWND next = GetNextDlgTabItem(dialog, focus, shift))
                DlgSetFocus(dialog, next);
            return TRUE;
        case VK_LEFT:
        case VK_UP:
        case VK_RIGHT:
        case VK_DOWN:
        {
            if (code & DLGC_WANTARROWS)
                break;
            const bool back = msg->wParam == static_cast<WPARAM>(VK_LEFT) || msg->wParam == static_cast<WPARAM>(VK_UP);
            HWND next = GetNextDlgGroupItem(dialog, focus, back);
            if (next && next != focus)
            {
                DlgSetFocus(dialog, next);
                // Arrows into an automatic radio button check it.
                if ((CodeOf(next) & DLGC_RADIOBUTTON) &&
                    ((StyleOf(next) & BS_TYPEMASK) == BS_AUTORADIOBUTTON))
                    SendMessageA(next, BM_CLICK, 0, 0);
            }
            return TRUE;
        }
        case VK_RETURN:
            PressDefault(dialog, focus);
            return TRUE;
        case VK_ESCAPE:
        {
            HWND cancel = GetDlgItem(dialog, IDCANCEL);
            if (cancel && !IsWindowEnabled(cancel))
                return TRUE;
            SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(cancel));
            return TRUE;
        }
        default: break;
        }
        break;
    }
    case WM_CHAR:
    {
        const LRESULT code = CodeOf(msg->hwnd, msg->wParam, msg);
        if (code & (DLGC_WANTCHARS | DLGC_WANTALLKEYS | DLGC_WANTMESSAGE))
            break;
        const auto ch = static_cast<char32_t>(msg->wParam);
        if (ch < 0x20)
            return TRUE; // control characters of keys the dialog already handled (Tab, Enter, Escape)
        if (!ActOnMnemonic(dialog, focus, QString::fromUcs4(&ch, 1).toLower().toUcs4().value(0)))
            MessageBeep(0);
        return TRUE;
    }
    case WM_SYSCHAR:
    {
        const auto ch = static_cast<char32_t>(msg->wParam);
        if (ActOnMnemonic(dialog, focus, QString::fromUcs4(&ch, 1).toLower().toUcs4().value(0)))
            return TRUE;
        break;
    }
    default: break;
    }
    TranslateMessage(msg);
    DispatchMessageA(msg);
    return TRUE;
}
