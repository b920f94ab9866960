#include "platform/testing/TestButton.h"

#include "platform/gdi/Gdi.h"
#include "platform/msg/MessageQueue.h"
#include "platform/msg/WindowTable.h"
#include "platform/win/WinInput.h"
#include "platform/win/WinWindows.h"

namespace halmora::testing
{
namespace
{
constexpr int kPressedOffset = 0; // window extra bytes: the button is held down

void PaintTestButton(HWND hwnd)
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    if (!dc)
        return;
    const bool pressed = GetWindowLongPtrA(hwnd, kPressedOffset) != 0;
    RECT r;
    GetClientRect(hwnd, &r);
    FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
    RECT edge = r;
    DrawEdge(dc, &edge, pressed ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
    char text[256];
    GetWindowTextA(hwnd, text, sizeof text);
    HGDIOBJ oldFont = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    if (pressed)
        r = RECT{r.left + 1, r.top + 1, r.right + 1, r.bottom + 1};
    DrawTextA(dc, text, -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    SelectObject(dc, oldFont);
    EndPaint(hwnd, &ps);
}

LRESULT TestButtonProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg)
    {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: // a push button takes a double click as another click
        SetWindowLongPtrA(hwnd, kPressedOffset, 1);
        SetCapture(hwnd);
        InvalidateRect(hwnd, nullptr, FALSE);
        return 0;
    case WM_LBUTTONUP:
    {
        const bool pressed = GetWindowLongPtrA(hwnd, kPressedOffset) != 0;
        SetWindowLongPtrA(hwnd, kPressedOffset, 0);
        if (GetCapture() == hwnd)
            ReleaseCapture();
        InvalidateRect(hwnd, nullptr, FALSE);
        RECT rc;
        GetClientRect(hwnd, &rc);
        const int x = GET_X_LPARAM(lParam), y = GET_Y_LPARAM(lParam);
        if (pressed && x >= rc.left && x < rc.right && y >= rc.top && y < rc.bottom)
            SendMessageA(GetParent(hwnd), WM_COMMAND, MAKEWPARAM(static_cast<WORD>(GetDlgCtrlID(hwnd)), BN_CLICKED),
                         reinterpret_cast<LPARAM>(hwnd));
        return 0;
    }
    case WM_CAPTURECHANGED:
        if (reinterpret_cast<HWND>(lParam) != hwnd && GetWindowLongPtrA(hwnd, kPressedOffset))
        {
            SetWindowLongPtrA(hwnd, kPressedOffset, 0);
            InvalidateRect(hwnd, nullptr, FALSE);
        }
        return 0;
    case WM_PAINT:
        PaintTestButton(hwnd);
        return 0;
    default:
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    }
}
} // namespace

ATOM RegisterTestButtonClass()
{
    if (auto cls = msg::FindClass("TestButton"))
        return cls->atom;
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    wc.style = CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW | CS_PARENTDC;
    wc.lpfnWndProc = &TestButtonProc;
    wc.cbWndExtra = sizeof(LONG_PTR);
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.lpszClassName = "TestButton";
    return RegisterClassExA(&wc);
}
} // namespace halmora::testing
