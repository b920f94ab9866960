// The hot-key field: shows the key combination last pressed in it ("Ctrl + Shift + F5"),
// refusing the combinations the rules name; the parent hears EN_CHANGE.
#include "platform/controls/DateTime.h"

#include "platform/controls/CommonInternal.h"
#include "platform/controls/Dialogs.h"
#include "platform/controls/Edit.h"
#include "platform/win/WinInput.h"

#include <QStyle>
#include <QStyleOptionFrame>

namespace halmora::controls::detail
{
namespace hotkey_impl
{
struct HotKeyState final : ControlState
{
    BYTE vk = 0;
    BYTE modifiers = 0;
    WPARAM refused = 0;
    BYTE replacement = 0;
    BYTE held = 0; // modifiers held while no key is chosen yet
};

HotKeyState* Hk(HWND hwnd) { return StateOf<HotKeyState>(hwnd); }

std::string KeyName(BYTE vk)
{
    if ((vk >= '0' && vk <= '9') || (vk >= 'A' && vk <= 'Z'))
        return std::string(1, static_cast<char>(vk));
    if (vk >= VK_F1 && vk <= VK_F1 + 23)
        return "F" + std::to_string(vk - VK_F1 + 1);
    if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD0 + 9)
        return "Num " + std::to_string(vk - VK_NUMPAD0);
    switch (vk)
    {
    case VK_SPACE: return "Space";
    case VK_BACK: return "Backspace";
    case VK_TAB: return "Tab";
    case VK_RETURN: return "Enter";
    case VK_ESCAPE: return "Esc";
    case VK_PRIOR: return "Page Up";
    case VK_NEXT: return "Page Down";
    case VK_END: return "End";
    case VK_HOME: return "Home";
    case VK_LEFT: return "Left";
    case VK_UP: return "Up";
    case VK_RIGHT: return "Right";
    case VK_DOWN: return "Down";
    case VK_INSERT: return "Insert";
    case VK_DELETE: return "Delete";
    case VK_MULTIPLY: return "Num *";
    case VK_ADD: return "Num +";
    case VK_SUBTRACT: return "Num -";
    case VK_DECIMAL: return "Num Del";
    case VK_DIVIDE: return "Num /";
    case VK_PAUSE: return "Pause";
    case VK_OEM_PLUS: return "+";
    case VK_OEM_MINUS: return "-";
    case VK_OEM_COMMA: return ",";
    case VK_OEM_PERIOD: return ".";
    default: break;
    }
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "0x%02X", vk);
    return buffer;
}

std::string Describe(BYTE vk, BYTE modifiers)
{
    std::string text;
    if (modifiers & HOTKEYF_CONTROL)
        text += "Ctrl + ";
    if (modifiers & HOTKEYF_SHIFT)
        text += "Shift + ";
    if (modifiers & HOTKEYF_ALT)
        text += "Alt + ";
    if (vk)
        text += KeyName(vk);
    else if (text.empty())
        text = "None";
    return text;
}

bool Refused(const HotKeyState* s, BYTE m)
{
    const BYTE c = m & (HOTKEYF_SHIFT | HOTKEYF_CONTROL | HOTKEYF_ALT);
    const WPARAM bit = c == 0 ? HKCOMB_NONE
                       : c == HOTKEYF_SHIFT                     ? HKCOMB_S
                       : c == HOTKEYF_CONTROL                   ? HKCOMB_C
                       : c == HOTKEYF_ALT                       ? HKCOMB_A
                       : c == (HOTKEYF_SHIFT | HOTKEYF_CONTROL) ? HKCOMB_SC
                       : c == (HOTKEYF_SHIFT | HOTKEYF_ALT)     ? HKCOMB_SA
                       : c == (HOTKEYF_CONTROL | HOTKEYF_ALT)   ? HKCOMB_CA
                                                                : HKCOMB_SCA;
    return (s->refused & bit) != 0;
}

BYTE HeldHotKeyModifiers()
{
    BYTE m = 0;
    if (GetKeyState(VK_SHIFT) & 0x8000)
        m |= HOTKEYF_SHIFT;
    if (GetKeyState(VK_CONTROL) & 0x8000)
        m |= HOTKEYF_CONTROL;
    if (GetKeyState(VK_MENU) & 0x8000)
        m |= HOTKEYF_ALT;
    return m;
}

void Paint(HWND hwnd, HotKeyState* s)
{
    ControlPaint paint(hwnd);
    if (!paint.Ok())
        return;
    const RECT c = paint.Client();
    HBRUSH back = ParentColors(hwnd, paint.Dc(), IsWindowEnabled(hwnd) ? WM_CTLCOLOREDIT : WM_CTLCOLORSTATIC);
    FillRect(paint.Dc(), &c, back);
    RECT t = c;
    InflateRect(&t, -Scaled(3), 0);
    const std::string text = s->vk || !s->held ? Describe(s->vk, s->modifiers) : Describe(0, s->held);
    DrawControlText(paint.Dc(), hwnd, text, t, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX,
                    IsWindowEnabled(hwnd) ? GetTextColor(paint.Dc()) : GetSysColor(COLOR_GRAYTEXT));
    if (GetFocus() == hwnd)
    {
        // The caret after the text.
        const int x = t.left + TextWidthOf(hwnd, text) + 1;
        RECT caret{x, c.top + Scaled(3), x + 1, c.bottom - Scaled(3)};
        FillRect(paint.Dc(), &caret, GetSysColorBrush(COLOR_WINDOWTEXT));
    }
}

void Set(HWND hwnd, HotKeyState* s, BYTE vk, BYTE modifiers, bool tell)
{
    if (vk && Refused(s, modifiers))
        modifiers = s->replacement;
    if (vk == s->vk && modifiers == s->modifiers)
        return;
    s->vk = vk;
    s->modifiers = modifiers;
    InvalidateRect(hwnd, nullptr, TRUE);
    if (tell)
        NotifyCommand(hwnd, EN_CHANGE);
}
} // namespace hotkey_impl

LRESULT HotKeyProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    using namespace hotkey_impl;
    HotKeyState* s = EnsureState<HotKeyState>(hwnd, msg);
    LRESULT result = 0;
    if (HandleFontMessage(hwnd, msg, wParam, lParam, &result))
        return result;
    switch (msg)
    {
    case WM_NCDESTROY: ForgetState(hwnd); break;
    case WM_PAINT: Paint(hwnd, s); return 0;
    case WM_ERASEBKGND: return 1;
    case WM_GETDLGCODE: return DLGC_WANTCHARS | DLGC_WANTARROWS | DLGC_WANTALLKEYS;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        s->held = 0;
        InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    case WM_LBUTTONDOWN: SetFocus(hwnd); return 0;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    {
        const auto vk = static_cast<BYTE>(wParam);
        if (vk == VK_SHIFT || vk == VK_CONTROL || vk == VK_MENU)
        {
            s->held = HeldHotKeyModifiers();
            InvalidateRect(hwnd, nullptr, TRUE);
            return 0;
        }
        // Backspace, Delete and Space alone clear the field.
        const BYTE mods = HeldHotKeyModifiers();
        if (!mods && (vk == VK_BACK || vk == VK_DELETE || vk == VK_SPACE))
        {
            Set(hwnd, s, 0, 0, true);
            return 0;
        }
        if (!mods && (vk == VK_TAB || vk == VK_RETURN || vk == VK_ESCAPE))
            break;
        const bool extended = (HIWORD(static_cast<DWORD>(lParam)) & KF_EXTENDED) != 0;
        Set(hwnd, s, vk, static_cast<BYTE>(mods | (extended ? HOTKEYF_EXT : 0)), true);
        return 0;
    }
    case WM_KEYUP:
    case WM_SYSKEYUP:
        s->held = HeldHotKeyModifiers();
        InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    case WM_CHAR:
    case WM_SYSCHAR: return 0;
    case HKM_SETHOTKEY:
        Set(hwnd, s, LOBYTE(static_cast<WORD>(wParam)), HIBYTE(static_cast<WORD>(wParam)), false);
        return 0;
    case HKM_GETHOTKEY: return MAKEWORD(s->vk, s->modifiers);
    case HKM_SETRULES:
        s->refused = wParam;
        s->replacement = static_cast<BYTE>(LOWORD(static_cast<DWORD>(lParam)));
        return 0;
    default: break;
    }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}
} // namespace halmora::controls::detail
