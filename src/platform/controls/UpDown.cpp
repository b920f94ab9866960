// The up-down control: two arrow buttons from Qt's style that step a value, kept beside and
// written into a buddy field, told to the parent as UDN_DELTAPOS then WM_VSCROLL/WM_HSCROLL.
#include "platform/controls/RangeControls.h"

#include "platform/controls/CommonInternal.h"
#include "platform/controls/Dialogs.h"
#include "platform/win/WinInput.h"

#include <QStyle>
#include <QStyleOptionButton>

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace halmora::controls::detail
{
namespace updown_impl
{
constexpr UINT_PTR kRepeatTimer = 1;

struct UpDownState final : ControlState
{
    int lower = 100, upper = 0, pos = 0; // the default range runs backwards
    HWND buddy = nullptr;
    std::vector<UDACCEL> accel{{0, 1}};
    int base = 10;
    int pressed = 0; // +1 the up (right) arrow, -1 the down (left) one
    DWORD pressedAt = 0;
};

UpDownState* Ud(HWND hwnd) { return StateOf<UpDownState>(hwnd); }
bool Horizontal(HWND hwnd) { return (StyleOf(hwnd) & UDS_HORZ) != 0; }

// ---- the buddy -----------------------------------------------------------------------------
std::string Format(HWND hwnd, const UpDownState* s, int value)
{
    if (s->base == 16)
    {
        char buffer[16];
        std::snprintf(buffer, sizeof buffer, "0x%04X", static_cast<unsigned>(value) & 0xFFFFu);
        return buffer;
    }
    std::string digits = std::to_string(std::abs(value));
    if (!(StyleOf(hwnd) & UDS_NOTHOUSANDS))
        for (int i = static_cast<int>(digits.size()) - 3; i > 0; i -= 3)
            digits.insert(static_cast<size_t>(i), ",");
    return value < 0 ? "-" + digits : digits;
}

// The buddy's text as a value; false when it is not one.
bool ReadBuddy(const UpDownState* s, int* value)
{
    if (!s->buddy || !IsWindow(s->buddy))
        return false;
    std::string text = WindowText(s->buddy);
    text.erase(std::remove(text.begin(), text.end(), ','), text.end());
    text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
    if (text.empty())
        return false;
    char* end = nullptr;
    const long long v = std::strtoll(text.c_str(), &end, s->base == 16 ? 16 : 10);
    if (!end || *end)
        return false;
    *value = static_cast<int>(v);
    return true;
}

void WriteBuddy(HWND hwnd, const UpDownState* s)
{
    if ((StyleOf(hwnd) & UDS_SETBUDDYINT) && s->buddy && IsWindow(s->buddy))
        SetWindowTextA(s->buddy, Format(hwnd, s, s->pos).c_str());
}

// The buddy's arrow keys step the value (UDS_ARROWKEYS): the buddy's procedure is wrapped.
struct BuddyHook
{
    WNDPROC original = nullptr;
    HWND updown = nullptr;
};
std::mutex& HookLock()
{
    static std::mutex m;
    return m;
}
std::unordered_map<HWND, BuddyHook>& Hooks()
{
    static auto* map = new std::unordered_map<HWND, BuddyHook>;
    return *map;
}

void Spin(HWND hwnd, UpDownState* s, int direction);

LRESULT BuddyProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    BuddyHook hook;
    {
        std::lock_guard lock(HookLock());
        auto it = Hooks().find(hwnd);
        if (it == Hooks().end())
            return DefWindowProcA(hwnd, msg, wParam, lParam);
        hook = it->second;
        if (msg == WM_NCDESTROY)
            Hooks().erase(it);
    }
    if (msg == WM_NCDESTROY)
        SetWindowLongPtrA(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(hook.original));
    if (msg == WM_KEYDOWN && (wParam == VK_UP || wParam == VK_DOWN) && IsWindow(hook.updown))
    {
        if (UpDownState* s = Ud(hook.updown))
        {
            Spin(hook.updown, s, wParam == VK_UP ? 1 : -1);
            return 0;
        }
    }
    if (msg == WM_KEYUP && (wParam == VK_UP || wParam == VK_DOWN) && IsWindow(hook.updown))
        SendMessageA(GetParent(hook.updown), Horizontal(hook.updown) ? WM_HSCROLL : WM_VSCROLL, MAKEWPARAM(SB_ENDSCROLL, 0),
                     reinterpret_cast<LPARAM>(hook.updown));
    if (msg == WM_GETDLGCODE)
        return CallWindowProcA(hook.original, hwnd, msg, wParam, lParam) | DLGC_WANTARROWS;
    return CallWindowProcA(hook.original, hwnd, msg, wParam, lParam);
}

void HookBuddy(HWND hwnd, HWND buddy)
{
    if (!(StyleOf(hwnd) & UDS_ARROWKEYS) || !buddy || !IsWindow(buddy))
        return;
    std::lock_guard lock(HookLock());
    BuddyHook& hook = Hooks()[buddy];
    hook.updown = hwnd;
    if (!hook.original)
        hook.original = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(buddy, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&BuddyProc)));
}

void UnhookBuddy(HWND hwnd, HWND buddy)
{
    std::lock_guard lock(HookLock());
    auto it = Hooks().find(buddy);
    if (it == Hooks().end() || it->second.updown != hwnd)
        return;
    if (IsWindow(buddy) && GetWindowLongPtrA(buddy, GWLP_WNDPROC) == reinterpret_cast<LONG_PTR>(&BuddyProc))
    {
        SetWindowLongPtrA(buddy, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(it->second.original));
        Hooks().erase(it);
    }
    else
        it->second.updown = nullptr;
}

// Puts the control at the buddy's right or left edge and narrows the buddy by its width.
void Align(HWND hwnd, UpDownState* s)
{
    const DWORD style = StyleOf(hwnd);
    if (!(style & (UDS_ALIGNLEFT | UDS_ALIGNRIGHT)) || !s->buddy || !IsWindow(s->buddy))
        return;
    HWND parent = GetParent(hwnd);
    RECT b, mine;
    GetWindowRect(s->buddy, &b);
    GetWindowRect(hwnd, &mine);
    POINT tl{b.left, b.top};
    ScreenToClient(parent, &tl);
    const int width = mine.right - mine.left;
    const int bw = b.right - b.left, bh = b.bottom - b.top;
    if (style & UDS_ALIGNRIGHT)
    {
        SetWindowPos(s->buddy, nullptr, 0, 0, std::max(0, bw - width), bh, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        SetWindowPos(hwnd, nullptr, tl.x + bw - width, tl.y, width, bh, SWP_NOZORDER | SWP_NOACTIVATE);
    }
    else
    {
        SetWindowPos(s->buddy, nullptr, tl.x + width, tl.y, std::max(0, bw - width), bh, SWP_NOZORDER | SWP_NOACTIVATE);
        SetWindowPos(hwnd, nullptr, tl.x, tl.y, width, bh, SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

HWND SetBuddy(HWND hwnd, UpDownState* s, HWND buddy)
{
    HWND old = s->buddy;
    if (old)
        UnhookBuddy(hwnd, old);
    s->buddy = buddy;
    if (buddy)
    {
        HookBuddy(hwnd, buddy);
        Align(hwnd, s);
        WriteBuddy(hwnd, s);
    }
    return old;
}

// ---- stepping ------------------------------------------------------------------------------
int Increment(const UpDownState* s)
{
    // The step of the acceleration table for how long the button has been held.
    const DWORD held = (GetMessageTime() - s->pressedAt) / 1000;
    int step = 1;
    for (const UDACCEL& a : s->accel)
        if (held >= a.nSec)
            step = static_cast<int>(a.nInc);
    return step;
}

// One step of the user towards the upper end (direction +1) or the lower end (-1).
void Spin(HWND hwnd, UpDownState* s, int direction)
{
    if (StyleOf(hwnd) & UDS_SETBUDDYINT)
    {
        int fromBuddy = 0;
        if (ReadBuddy(s, &fromBuddy))
            s->pos = fromBuddy;
    }
    const int sign = s->upper >= s->lower ? 1 : -1;
    const int delta = direction * sign * Increment(s);
    NMUPDOWN nm{};
    nm.iPos = s->pos;
    nm.iDelta = delta;
    if (NotifyParent(hwnd, UDN_DELTAPOS, &nm.hdr))
        return;
    const int low = std::min(s->lower, s->upper), high = std::max(s->lower, s->upper);
    int next = s->pos + nm.iDelta;
    if (next < low || next > high)
    {
        if (StyleOf(hwnd) & UDS_WRAP)
            next = next < low ? high : low;
        else
            next = std::clamp(next, low, high);
    }
    if (next != s->pos)
    {
        s->pos = next;
        WriteBuddy(hwnd, s);
    }
    SendMessageA(GetParent(hwnd), Horizontal(hwnd) ? WM_HSCROLL : WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, static_cast<WORD>(s->pos)),
                 reinterpret_cast<LPARAM>(hwnd));
}

// Which arrow a point lies on: +1 up (or right), -1 down (or left).
int ArrowAt(HWND hwnd, POINT pt)
{
    RECT c;
    GetClientRect(hwnd, &c);
    if (Horizontal(hwnd))
        return pt.x >= c.right / 2 ? 1 : -1;
    return pt.y < c.bottom / 2 ? 1 : -1;
}

void Paint(HWND hwnd, UpDownState* s)
{
    ControlPaint paint(hwnd);
    if (!paint.Ok())
        return;
    RECT c = paint.Client();
    FillRect(paint.Dc(), &c, GetSysColorBrush(COLOR_3DFACE));
    for (int direction : {1, -1})
    {
        RECT r = c;
        if (Horizontal(hwnd))
            (direction > 0 ? r.left : r.right) = c.right / 2;
        else
            (direction > 0 ? r.bottom : r.top) = c.bottom / 2;
        QStyleOptionButton opt;
        FillOption(opt, hwnd, paint.LogicalRect(r));
        opt.state &= ~QStyle::State_HasFocus;
        opt.state |= s->pressed == direction ? QStyle::State_Sunken : QStyle::State_Raised;
        Style()->drawControl(QStyle::CE_PushButtonBevel, &opt, &paint.Painter(), nullptr);
        QStyleOption arrow = opt;
        const QRect inner = opt.rect.adjusted(2, 1, -2, -1);
        arrow.rect = inner;
        const QStyle::PrimitiveElement kind = Horizontal(hwnd) ? (direction > 0 ? QStyle::PE_IndicatorArrowRight : QStyle::PE_IndicatorArrowLeft)
                                                               : (direction > 0 ? QStyle::PE_IndicatorArrowUp : QStyle::PE_IndicatorArrowDown);
        Style()->drawPrimitive(kind, &arrow, &paint.Painter(), nullptr);
    }
}
} // namespace updown_impl

LRESULT UpDownProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    using namespace updown_impl;
    UpDownState* s = EnsureState<UpDownState>(hwnd, msg);
    switch (msg)
    {
    case WM_CREATE:
        // The window before this one in the order of its siblings is the buddy.
        if (StyleOf(hwnd) & UDS_AUTOBUDDY)
            SetBuddy(hwnd, s, GetWindow(hwnd, GW_HWNDPREV));
        return 0;
    case WM_DESTROY:
        if (s->buddy)
            UnhookBuddy(hwnd, s->buddy);
        return 0;
    case WM_NCDESTROY: ForgetState(hwnd); break;
    case WM_PAINT: Paint(hwnd, s); return 0;
    case WM_ERASEBKGND: return 1;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        s->pressed = ArrowAt(hwnd, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        s->pressedAt = GetMessageTime();
        SetCapture(hwnd);
        InvalidateRect(hwnd, nullptr, TRUE);
        if (s->buddy && IsWindow(s->buddy) && GetFocus() != s->buddy)
            SetFocus(s->buddy);
        Spin(hwnd, s, s->pressed);
        SetTimer(hwnd, kRepeatTimer, 400, nullptr);
        return 0;
    case WM_TIMER:
        if (wParam == kRepeatTimer && s->pressed)
        {
            SetTimer(hwnd, kRepeatTimer, 80, nullptr);
            Spin(hwnd, s, s->pressed);
            return 0;
        }
        break;
    case WM_LBUTTONUP:
    case WM_CAPTURECHANGED:
        if (msg == WM_CAPTURECHANGED && reinterpret_cast<HWND>(lParam) == hwnd)
            return 0;
        if (s->pressed)
        {
            s->pressed = 0;
            KillTimer(hwnd, kRepeatTimer);
            InvalidateRect(hwnd, nullptr, TRUE);
            SendMessageA(GetParent(hwnd), Horizontal(hwnd) ? WM_HSCROLL : WM_VSCROLL, MAKEWPARAM(SB_ENDSCROLL, static_cast<WORD>(s->pos)),
                         reinterpret_cast<LPARAM>(hwnd));
        }
        if (msg == WM_LBUTTONUP && GetCapture() == hwnd)
            ReleaseCapture();
        return 0;
    case UDM_SETRANGE:
        s->upper = static_cast<SHORT>(LOWORD(static_cast<DWORD>(lParam)));
        s->lower = static_cast<SHORT>(HIWORD(static_cast<DWORD>(lParam)));
        return 0;
    case UDM_GETRANGE: return MAKELONG(static_cast<WORD>(s->upper), static_cast<WORD>(s->lower));
    case UDM_SETRANGE32:
        s->lower = static_cast<int>(wParam);
        s->upper = static_cast<int>(lParam);
        return 0;
    case UDM_GETRANGE32:
        if (wParam)
            *reinterpret_cast<int*>(wParam) = s->lower;
        if (lParam)
            *reinterpret_cast<int*>(lParam) = s->upper;
        return 0;
    case UDM_SETPOS:
    case UDM_SETPOS32:
    {
        const int old = s->pos;
        const int low = std::min(s->lower, s->upper), high = std::max(s->lower, s->upper);
        s->pos = std::clamp(msg == UDM_SETPOS ? static_cast<int>(static_cast<SHORT>(LOWORD(static_cast<DWORD>(lParam))))
                                              : static_cast<int>(lParam),
                            low, high);
        WriteBuddy(hwnd, s);
        return old;
    }
    case UDM_GETPOS:
    case UDM_GETPOS32:
    {
        bool error = false;
        if (StyleOf(hwnd) & UDS_SETBUDDYINT)
        {
            int value = 0;
            if (ReadBuddy(s, &value))
                s->pos = value;
            else
                error = true;
        }
        if (msg == UDM_GETPOS32)
        {
            if (lParam)
                *reinterpret_cast<BOOL*>(lParam) = error;
            return s->pos;
        }
        return MAKELONG(static_cast<WORD>(s->pos), static_cast<WORD>(error ? 1 : 0));
    }
    case UDM_SETBUDDY: return reinterpret_cast<LRESULT>(SetBuddy(hwnd, s, reinterpret_cast<HWND>(wParam)));
    case UDM_GETBUDDY: return reinterpret_cast<LRESULT>(s->buddy);
    case UDM_SETACCEL:
    {
        const auto* table = reinterpret_cast<const UDACCEL*>(lParam);
        if (!table || wParam == 0)
            return FALSE;
        s->accel.assign(table, table + wParam);
        return TRUE;
    }
    case UDM_GETACCEL:
    {
        auto* out = reinterpret_cast<UDACCEL*>(lParam);
        if (out)
            std::copy_n(s->accel.begin(), std::min<size_t>(wParam, s->accel.size()), out);
        return static_cast<LRESULT>(s->accel.size());
    }
    case UDM_SETBASE:
    {
        if (wParam != 10 && wParam != 16)
            return 0;
        const int old = s->base;
        s->base = static_cast<int>(wParam);
        WriteBuddy(hwnd, s);
        return old;
    }
    case UDM_GETBASE: return s->base;
    default: break;
    }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}
} // namespace halmora::controls::detail
