// Qt input events become the original's input messages. Mouse messages go to the window under
// the mouse (or the capture window), keys to the focus window; both are queued, as the
// original queues input, after the synchronous hit test, parent notification, mouse
// activation and cursor query.
#include "platform/msg/MessageQueue.h"
#include "platform/win/WinInput.h"
#include "platform/win/WinMetrics.h"
#include "platform/win/WindowData.h"
#include "platform/win/WindowSurface.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>

#include <array>
#include <atomic>
#include <cstdlib>
#include <deque>
#include <mutex>

namespace halmora::win::detail
{
namespace
{
// Key state by virtual key: 0x80 down, 0x01 toggled. Written by the GUI thread, read anywhere.
// The physical state follows Qt's events (GetAsyncKeyState); the queue's state follows the
// input messages as they are taken off the queue (GetKeyState), so that a handler sees the
// keys as they were when its message was made.
using KeyArray = std::array<std::atomic<BYTE>, 256>;
KeyArray gAsyncKeys{};
KeyArray gKeys{};
std::atomic<LONG> gCursorX{0};
std::atomic<LONG> gCursorY{0};
HWND gMouseWindow = nullptr;

struct LastDown
{
    HWND hwnd = nullptr;
    Qt::MouseButton button = Qt::NoButton;
    ulong time = 0;
    QPoint pos;
};
LastDown gLastDown;

struct PendingChar
{
    WPARAM vk;
    LPARAM lParam;
    UINT ch;
};
std::deque<PendingChar> gPendingChars; // GUI thread

void SetKeyIn(KeyArray& keys, int vk, bool down)
{
    if (vk <= 0 || vk > 255)
        return;
    BYTE v = keys[static_cast<size_t>(vk)].load();
    BYTE next = down ? static_cast<BYTE>(v | 0x80) : static_cast<BYTE>(v & ~0x80);
    if (down && !(v & 0x80))
        next ^= 0x01;
    keys[static_cast<size_t>(vk)].store(next);
}

void SetKey(int vk, bool down) { SetKeyIn(gAsyncKeys, vk, down); }

void NoteModifiersIn(KeyArray& keys, Qt::KeyboardModifiers m)
{
    SetKeyIn(keys, VK_SHIFT, m & Qt::ShiftModifier);
    SetKeyIn(keys, VK_CONTROL, m & Qt::ControlModifier);
    SetKeyIn(keys, VK_MENU, m & Qt::AltModifier);
}

void NoteModifiers(Qt::KeyboardModifiers m) { NoteModifiersIn(gAsyncKeys, m); }

void NoteButtons(Qt::MouseButtons b)
{
    SetKey(VK_LBUTTON, b & Qt::LeftButton);
    SetKey(VK_RBUTTON, b & Qt::RightButton);
    SetKey(VK_MBUTTON, b & Qt::MiddleButton);
    SetKey(VK_XBUTTON1, b & Qt::XButton1);
    SetKey(VK_XBUTTON2, b & Qt::XButton2);
}

// The modifiers that came with each queued key message, for the queue's key state.
struct KeySnapshot
{
    WPARAM vk;
    LPARAM lParam;
    Qt::KeyboardModifiers modifiers;
};
std::deque<KeySnapshot> gKeySnapshots; // GUI thread

WPARAM MkFlags(Qt::MouseButtons b, Qt::KeyboardModifiers m)
{
    WPARAM f = 0;
    if (b & Qt::LeftButton) f |= MK_LBUTTON;
    if (b & Qt::RightButton) f |= MK_RBUTTON;
    if (b & Qt::MiddleButton) f |= MK_MBUTTON;
    if (b & Qt::XButton1) f |= MK_XBUTTON1;
    if (b & Qt::XButton2) f |= MK_XBUTTON2;
    if (m & Qt::ShiftModifier) f |= MK_SHIFT;
    if (m & Qt::ControlModifier) f |= MK_CONTROL;
    return f;
}

// The button-down message of a button and its XBUTTON word.
UINT DownMessage(Qt::MouseButton b, WORD* xbutton)
{
    *xbutton = 0;
    switch (b)
    {
    case Qt::LeftButton: return WM_LBUTTONDOWN;
    case Qt::RightButton: return WM_RBUTTONDOWN;
    case Qt::MiddleButton: return WM_MBUTTONDOWN;
    case Qt::XButton1: *xbutton = XBUTTON1; return WM_XBUTTONDOWN;
    case Qt::XButton2: *xbutton = XBUTTON2; return WM_XBUTTONDOWN;
    default: return 0;
    }
}

LPARAM PackPoint(LONG x, LONG y) { return MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y)); }

// Input to a disabled window, or into one under a disabled ancestor, is dropped.
bool AcceptsInput(HWND hwnd)
{
    for (HWND h = hwnd; h; h = GetParent(h))
    {
        if (!IsWindowEnabled(h))
            return false;
        Win w = Get(h);
        if (!w || !w.IsChildStyle())
            break;
    }
    return hwnd != nullptr;
}

void NotifyParentsOfClick(HWND target, UINT msg, WORD xbutton, POINT screen)
{
    Win w = Get(target);
    while (w && w.IsChildStyle() && !(w.ExStyle() & WS_EX_NOPARENTNOTIFY) && w.d->parent)
    {
        HWND parent = w.d->parent;
        POINT p = screen;
        ScreenToClient(parent, &p);
        SendMessageA(parent, WM_PARENTNOTIFY, MAKEWPARAM(static_cast<WORD>(msg), xbutton), PackPoint(p.x, p.y));
        w = Get(parent);
    }
}

bool IsDoubleClick(HWND target, Qt::MouseButton b, ulong time, QPoint pos)
{
    Win w = Get(target);
    if (!w || !w.rec->cls || !(w.rec->cls->style & CS_DBLCLKS))
        return false;
    const LastDown& last = gLastDown;
    return last.hwnd == target && last.button == b && time - last.time <= GetDoubleClickTime() &&
           std::abs(pos.x() - last.pos.x()) <= GetSystemMetrics(SM_CXDOUBLECLK) / 2 &&
           std::abs(pos.y() - last.pos.y()) <= GetSystemMetrics(SM_CYDOUBLECLK) / 2;
}

int VkFromQt(const QKeyEvent* e)
{
    const int key = e->key();
    const bool keypad = e->modifiers() & Qt::KeypadModifier;
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return 'A' + (key - Qt::Key_A);
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return keypad ? VK_NUMPAD0 + (key - Qt::Key_0) : '0' + (key - Qt::Key_0);
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24)
        return VK_F1 + (key - Qt::Key_F1);
    if (keypad)
    {
        switch (key)
        {
        case Qt::Key_Plus: return VK_ADD;
        case Qt::Key_Minus: return VK_SUBTRACT;
        case Qt::Key_Asterisk: return VK_MULTIPLY;
        case Qt::Key_Slash: return VK_DIVIDE;
        case Qt::Key_Period:
        case Qt::Key_Comma: return VK_DECIMAL;
        default: break;
        }
    }
    switch (key)
    {
    case Qt::Key_Escape: return VK_ESCAPE;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return VK_TAB;
    case Qt::Key_Backspace: return VK_BACK;
    case Qt::Key_Return:
    case Qt::Key_Enter: return VK_RETURN;
    case Qt::Key_Insert: return VK_INSERT;
    case Qt::Key_Delete: return VK_DELETE;
    case Qt::Key_Pause: return VK_PAUSE;
    case Qt::Key_Print: return VK_SNAPSHOT;
    case Qt::Key_Clear: return VK_CLEAR;
    case Qt::Key_Home: return VK_HOME;
    case Qt::Key_End: return VK_END;
    case Qt::Key_Left: return VK_LEFT;
    case Qt::Key_Up: return VK_UP;
    case Qt::Key_Right: return VK_RIGHT;
    case Qt::Key_Down: return VK_DOWN;
    case Qt::Key_PageUp: return VK_PRIOR;
    case Qt::Key_PageDown: return VK_NEXT;
    case Qt::Key_Shift: return VK_SHIFT;
    case Qt::Key_Control: return VK_CONTROL;
    case Qt::Key_Alt:
    case Qt::Key_AltGr: return VK_MENU;
    case Qt::Key_Meta: return VK_LWIN;
    case Qt::Key_Menu: return VK_APPS;
    case Qt::Key_CapsLock: return VK_CAPITAL;
    case Qt::Key_NumLock: return VK_NUMLOCK;
    case Qt::Key_ScrollLock: return VK_SCROLL;
    case Qt::Key_Help: return VK_HELP;
    case Qt::Key_Space: return VK_SPACE;
    // Punctuation by its position on a US keyboard, shifted or not.
    case Qt::Key_Semicolon: case Qt::Key_Colon: return VK_OEM_1;
    case Qt::Key_Equal: case Qt::Key_Plus: return VK_OEM_PLUS;
    case Qt::Key_Comma: case Qt::Key_Less: return VK_OEM_COMMA;
    case Qt::Key_Minus: case Qt::Key_Underscore: return VK_OEM_MINUS;
    case Qt::Key_Period: case Qt::Key_Greater: return VK_OEM_PERIOD;
    case Qt::Key_Slash: case Qt::Key_Question: return VK_OEM_2;
    case Qt::Key_QuoteLeft: case Qt::Key_AsciiTilde: return VK_OEM_3;
    case Qt::Key_BracketLeft: case Qt::Key_BraceLeft: return VK_OEM_4;
    case Qt::Key_Backslash: case Qt::Key_Bar: return VK_OEM_5;
    case Qt::Key_BracketRight: case Qt::Key_BraceRight: return VK_OEM_6;
    case Qt::Key_Apostrophe: case Qt::Key_QuoteDbl: return VK_OEM_7;
    case Qt::Key_Exclam: return '1';
    case Qt::Key_At: return '2';
    case Qt::Key_NumberSign: return '3';
    case Qt::Key_Dollar: return '4';
    case Qt::Key_Percent: return '5';
    case Qt::Key_AsciiCircum: return '6';
    case Qt::Key_Ampersand: return '7';
    case Qt::Key_Asterisk: return '8';
    case Qt::Key_ParenLeft: return '9';
    case Qt::Key_ParenRight: return '0';
    default: return 0;
    }
}

bool IsExtendedKey(int vk, const QKeyEvent* e)
{
    switch (vk)
    {
    case VK_INSERT: case VK_DELETE: case VK_HOME: case VK_END: case VK_PRIOR: case VK_NEXT:
    case VK_LEFT: case VK_UP: case VK_RIGHT: case VK_DOWN: case VK_DIVIDE: case VK_NUMLOCK:
    case VK_APPS: case VK_LWIN: case VK_SNAPSHOT:
        return !(e->modifiers() & Qt::KeypadModifier) || vk == VK_DIVIDE || vk == VK_NUMLOCK;
    case VK_RETURN: return e->modifiers() & Qt::KeypadModifier;
    default: return false;
    }
}

// The PC scan code: X key codes are the kernel's codes plus 8, and the kernel's codes of the
// main block are the scan codes; the extended keys have their own.
UINT ScanCode(int vk, const QKeyEvent* e)
{
    const quint32 native = e->nativeScanCode();
    if (native >= 9 && native <= 96)
        return native - 8;
    switch (vk)
    {
    case VK_UP: return 0x48;
    case VK_DOWN: return 0x50;
    case VK_LEFT: return 0x4B;
    case VK_RIGHT: return 0x4D;
    case VK_HOME: return 0x47;
    case VK_END: return 0x4F;
    case VK_PRIOR: return 0x49;
    case VK_NEXT: return 0x51;
    case VK_INSERT: return 0x52;
    case VK_DELETE: return 0x53;
    case VK_RETURN: return 0x1C;
    case VK_ESCAPE: return 0x01;
    case VK_SPACE: return 0x39;
    case VK_TAB: return 0x0F;
    case VK_BACK: return 0x0E;
    default: return 0;
    }
}

void LeaveWindow(HWND hwnd)
{
    Win w = Get(hwnd);
    if (w && w.d->trackLeave)
    {
        w.d->trackLeave = false;
        PostMessageA(hwnd, WM_MOUSELEAVE, 0, 0);
    }
}
} // namespace

void SetTrackedCursorPos(POINT screen)
{
    gCursorX.store(screen.x);
    gCursorY.store(screen.y);
}

POINT TrackedCursorPos() { return {gCursorX.load(), gCursorY.load()}; }

void NoteMouseWindow(HWND hwnd)
{
    if (gMouseWindow != hwnd)
        LeaveWindow(gMouseWindow);
    gMouseWindow = hwnd;
}

HWND MouseWindow() { return IsWindow(gMouseWindow) ? gMouseWindow : nullptr; }

void OnMouse(WindowHost* host, QMouseEvent* e, bool doubleClickEvent)
{
    HWND hwnd = host->Handle();
    if (!IsWindow(hwnd))
        return;
    e->accept();
    const QPoint global = e->globalPos();
    const POINT screen{global.x(), global.y()};
    SetTrackedCursorPos(screen);
    NoteButtons(e->buttons());
    NoteModifiers(e->modifiers());
    const bool press = e->type() == QEvent::MouseButtonPress || doubleClickEvent;
    const bool release = e->type() == QEvent::MouseButtonRelease;
    WORD xbutton = 0;
    UINT msg = WM_MOUSEMOVE;
    if (press || release)
    {
        msg = DownMessage(e->button(), &xbutton);
        if (!msg)
            return;
        if (release)
            msg += 1; // the up message follows the down message
    }
    HWND capture = GetCapture();
    HWND target = capture ? capture : hwnd;
    LRESULT hit = HTCLIENT;
    if (!capture)
    {
        // A window that calls itself transparent passes the mouse to its parent.
        for (;;)
        {
            hit = SendMessageA(target, WM_NCHITTEST, 0, PackPoint(screen.x, screen.y));
            HWND parent = GetParent(target);
            if (hit != HTTRANSPARENT || !parent || !Get(target).IsChildStyle())
                break;
            target = parent;
        }
        if (!IsWindow(target) || !AcceptsInput(target) || hit == HTNOWHERE || hit == HTERROR)
            return;
    }
    NoteMouseWindow(target);
    if (press)
    {
        if (!capture)
            NotifyParentsOfClick(target, msg, xbutton, screen);
        // A click on a child window asks it too when its top-level window is active already:
        // that is how an MDI child frame or a view of a frame comes forward on a click.
        HWND top = Root(target);
        const bool topActive = top == GetActiveWindow();
        if (top && (!topActive || target != top) && IsWindow(target))
        {
            LRESULT how = SendMessageA(target, WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(top),
                                       MAKELPARAM(static_cast<WORD>(hit), static_cast<WORD>(msg)));
            if (!topActive && (how == MA_ACTIVATE || how == MA_ACTIVATEANDEAT) && IsWindow(top))
                ActivateInternal(top, WA_CLICKACTIVE);
            if (how == MA_ACTIVATEANDEAT || how == MA_NOACTIVATEANDEAT)
                return;
        }
    }
    if (!IsWindow(target))
        return;
    if (!capture)
        SendMessageA(target, WM_SETCURSOR, reinterpret_cast<WPARAM>(target),
                     MAKELPARAM(static_cast<WORD>(hit), static_cast<WORD>(msg)));
    if (press)
    {
        const ulong time = e->timestamp();
        if (IsDoubleClick(target, e->button(), time, global))
        {
            msg += 2; // the double-click message follows the up message
            gLastDown = LastDown{};
        }
        else
        {
            gLastDown = LastDown{target, e->button(), time, global};
        }
    }
    WPARAM wParam = MkFlags(e->buttons(), e->modifiers()) | (static_cast<WPARAM>(xbutton) << 16);
    if (hit == HTCLIENT || capture)
    {
        POINT client = screen;
        ScreenToClient(target, &client);
        PostMessageA(target, msg, wParam, PackPoint(client.x, client.y));
    }
    else
    {
        // Outside the client area: the non-client form of the message, 0x160 below it.
        PostMessageA(target, msg - (WM_MOUSEMOVE - WM_NCMOUSEMOVE), static_cast<WPARAM>(hit),
                     PackPoint(screen.x, screen.y));
    }
}

void OnWheel(WindowHost* host, QWheelEvent* e)
{
    HWND hwnd = host->Handle();
    if (!IsWindow(hwnd))
        return;
    e->accept();
    const QPoint global = e->globalPosition().toPoint();
    SetTrackedCursorPos({global.x(), global.y()});
    NoteModifiers(e->modifiers());
    // The wheel turns for the focus window; the window under the mouse only when none has it.
    HWND target = GetFocus();
    if (!target || Root(target) != Root(hwnd))
        target = hwnd;
    if (!AcceptsInput(target))
        return;
    const WPARAM keys = MkFlags(e->buttons(), e->modifiers());
    const QPoint delta = e->angleDelta(); // eighths of a degree: one notch is 120, as WHEEL_DELTA
    const LPARAM at = PackPoint(global.x(), global.y());
    if (delta.y() != 0)
        PostMessageA(target, WM_MOUSEWHEEL, keys | (static_cast<WPARAM>(static_cast<WORD>(delta.y())) << 16), at);
    if (delta.x() != 0) // Qt counts a tilt to the left as positive, the original a tilt to the right
        PostMessageA(target, WM_MOUSEHWHEEL, keys | (static_cast<WPARAM>(static_cast<WORD>(-delta.x())) << 16), at);
}

void OnKey(WindowHost* host, QKeyEvent* e, bool down)
{
    const int vk = VkFromQt(e);
    if (!vk)
        return;
    e->accept();
    const bool wasDown = gAsyncKeys[static_cast<size_t>(vk)].load() & 0x80;
    SetKey(vk, down);
    if (vk != VK_SHIFT && vk != VK_CONTROL && vk != VK_MENU)
        NoteModifiers(e->modifiers());
    const bool alt = (GetAsyncKeyState(VK_MENU) & 0x8000) != 0;
    const bool ctrl = (GetAsyncKeyState(VK_CONTROL) & 0x8000) != 0;
    HWND target = GetFocus();
    bool sys = (alt && !ctrl) || vk == VK_F10;
    if (!target)
    {
        // Without a focus window the active window gets the keys, as system keys.
        target = GetActiveWindow();
        sys = true;
    }
    if (!target)
        target = host->Handle();
    if (!IsWindow(target) || !AcceptsInput(target))
        return;
    LPARAM lParam = 1 | (static_cast<LPARAM>(ScanCode(vk, e) & 0xFF) << 16);
    if (IsExtendedKey(vk, e))
        lParam |= LPARAM{1} << 24;
    if (alt)
        lParam |= LPARAM{1} << 29;
    if (!down)
        lParam |= (LPARAM{1} << 30) | (LPARAM{1} << 31);
    else if (wasDown || e->isAutoRepeat())
        lParam |= LPARAM{1} << 30;
    lParam = static_cast<LPARAM>(static_cast<DWORD>(lParam)); // the original's lParam is 32 bits here
    UINT msg = down ? (sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys ? WM_SYSKEYUP : WM_KEYUP);
    if (down)
    {
        const auto text = e->text().toUcs4();
        if (!text.isEmpty() && text[0] != 0)
        {
            gPendingChars.push_back(PendingChar{static_cast<WPARAM>(vk), lParam, text[0]});
            if (gPendingChars.size() > 64)
                gPendingChars.pop_front();
        }
    }
    gKeySnapshots.push_back(KeySnapshot{static_cast<WPARAM>(vk), lParam, e->modifiers()});
    if (gKeySnapshots.size() > 256)
        gKeySnapshots.pop_front();
    PostMessageA(target, msg, static_cast<WPARAM>(vk), lParam);
}

void NoteRetrievedInput(const MSG& m)
{
    if (m.message >= WM_KEYDOWN && m.message <= WM_SYSKEYUP && m.message != WM_CHAR &&
        m.message != WM_DEADCHAR && m.message != WM_SYSCHAR)
    {
        const bool down = m.message == WM_KEYDOWN || m.message == WM_SYSKEYDOWN;
        for (auto it = gKeySnapshots.begin(); it != gKeySnapshots.end(); ++it)
            if (it->vk == m.wParam && it->lParam == m.lParam)
            {
                if (m.wParam != VK_SHIFT && m.wParam != VK_CONTROL && m.wParam != VK_MENU)
                    NoteModifiersIn(gKeys, it->modifiers);
                gKeySnapshots.erase(gKeySnapshots.begin(), it + 1);
                break;
            }
        SetKeyIn(gKeys, static_cast<int>(m.wParam), down);
        return;
    }
    if (m.message >= WM_MOUSEFIRST && m.message <= WM_MOUSELAST)
    {
        const WPARAM keys = m.wParam & 0xFFFF;
        SetKeyIn(gKeys, VK_LBUTTON, keys & MK_LBUTTON);
        SetKeyIn(gKeys, VK_RBUTTON, keys & MK_RBUTTON);
        SetKeyIn(gKeys, VK_MBUTTON, keys & MK_MBUTTON);
        SetKeyIn(gKeys, VK_XBUTTON1, keys & MK_XBUTTON1);
        SetKeyIn(gKeys, VK_XBUTTON2, keys & MK_XBUTTON2);
        SetKeyIn(gKeys, VK_SHIFT, keys & MK_SHIFT);
        SetKeyIn(gKeys, VK_CONTROL, keys & MK_CONTROL);
    }
}

void OnLeave(WindowHost* host)
{
    HWND hwnd = host->Handle();
    if (hwnd && hwnd == gMouseWindow && !GetCapture())
    {
        LeaveWindow(hwnd);
        gMouseWindow = nullptr;
    }
}

UINT CharForKey(const MSG& m)
{
    for (auto it = gPendingChars.begin(); it != gPendingChars.end(); ++it)
    {
        if (it->vk == m.wParam && it->lParam == m.lParam)
        {
            UINT ch = it->ch;
            gPendingChars.erase(gPendingChars.begin(), it + 1);
            return ch;
        }
    }
    return 0;
}

} // namespace halmora::win::detail

namespace halmora::win
{
void RouteKeyEvent(HWND owner, QKeyEvent* event, bool down)
{
    if (detail::Win w = detail::Get(owner); w && w.d->widget)
        detail::OnKey(w.d->widget, event, down);
}

void RouteMouseEvent(HWND owner, QMouseEvent* event, bool doubleClick)
{
    if (detail::Win w = detail::Get(owner); w && w.d->widget)
        detail::OnMouse(w.d->widget, event, doubleClick);
}

void RouteWheelEvent(HWND owner, QWheelEvent* event)
{
    if (detail::Win w = detail::Get(owner); w && w.d->widget)
        detail::OnWheel(w.d->widget, event);
}

void RouteCommittedText(HWND owner, const QString& text)
{
    HWND target = GetFocus() ? GetFocus() : owner;
    if (!IsWindow(target))
        return;
    for (const uint ch : text.toUcs4())
        PostMessageA(target, WM_CHAR, static_cast<WPARAM>(ch), 1);
}
} // namespace halmora::win

using namespace halmora::win::detail;

SHORT GetKeyState(int vk)
{
    if (vk <= 0 || vk > 255)
        return 0;
    BYTE v = gKeys[static_cast<size_t>(vk)].load();
    return static_cast<SHORT>(((v & 0x80) ? 0x8000 : 0) | (v & 0x01));
}

SHORT GetAsyncKeyState(int vk)
{
    if (vk <= 0 || vk > 255)
        return 0;
    return static_cast<SHORT>((gAsyncKeys[static_cast<size_t>(vk)].load() & 0x80) ? 0x8000 : 0);
}

BOOL GetCursorPos(LPPOINT pt)
{
    if (!pt)
        return FALSE;
    *pt = TrackedCursorPos();
    return TRUE;
}

BOOL TrackMouseEvent(TRACKMOUSEEVENT* tme)
{
    if (!tme || tme->cbSize != sizeof(TRACKMOUSEEVENT))
        return FALSE;
    Win w = Get(tme->hwndTrack);
    if (!w)
        return FALSE;
    if (tme->dwFlags & TME_CANCEL)
    {
        if (tme->dwFlags & TME_LEAVE)
            w.d->trackLeave = false;
        return TRUE;
    }
    if (tme->dwFlags & TME_LEAVE)
    {
        if (MouseWindow() != tme->hwndTrack)
            PostMessageA(tme->hwndTrack, WM_MOUSELEAVE, 0, 0); // not over it now: at once
        else
            w.d->trackLeave = true;
    }
    return TRUE;
}
