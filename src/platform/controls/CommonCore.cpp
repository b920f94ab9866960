// What the common controls share: custom drawing, texts, bitmaps, scale and cursors.
#include "platform/controls/CommonInternal.h"
#include "platform/controls/ControlBars.h"

#include "platform/win/WinInput.h"
#include "platform/win/WinScroll.h"

#include <algorithm>
#include <cmath>

namespace halmora::controls::detail
{
int Scaled(int logical) { return static_cast<int>(std::lround(logical * DisplayScale())); }

int FontHeightOf(HWND hwnd)
{
    HDC dc = GetDC(hwnd);
    HGDIOBJ old = SelectObject(dc, FontOf(hwnd));
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    SelectObject(dc, old);
    ReleaseDC(hwnd, dc);
    return tm.tmHeight;
}

int TextWidthOf(HWND hwnd, const std::string& text)
{
    HDC dc = GetDC(hwnd);
    HGDIOBJ old = SelectObject(dc, FontOf(hwnd));
    SIZE size{};
    GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &size);
    SelectObject(dc, old);
    ReleaseDC(hwnd, dc);
    return size.cx;
}

bool ScrollRequest(HWND hwnd, int bar, WPARAM wParam, int position, int line, int page, int last, int* out)
{
    switch (LOWORD(static_cast<DWORD>(wParam)))
    {
    case SB_LINEUP: *out = position - line; return true;
    case SB_LINEDOWN: *out = position + line; return true;
    case SB_PAGEUP: *out = position - page; return true;
    case SB_PAGEDOWN: *out = position + page; return true;
    case SB_TOP: *out = 0; return true;
    case SB_BOTTOM: *out = last; return true;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION:
    {
        SCROLLINFO si{sizeof si, SIF_TRACKPOS, 0, 0, 0, 0, 0};
        GetScrollInfo(hwnd, bar, &si);
        *out = si.nTrackPos;
        return true;
    }
    default: return false;
    }
}

LRESULT SendCustomDraw(HWND hwnd, NMCUSTOMDRAW* cd, DWORD stage)
{
    cd->dwDrawStage = stage;
    return NotifyParent(hwnd, NM_CUSTOMDRAW, &cd->hdr);
}

int CopyOut(const std::string& text, LPSTR buffer, int max)
{
    if (!buffer || max <= 0)
        return 0;
    size_t n = std::min(text.size(), static_cast<size_t>(max - 1));
    // Never end inside a UTF-8 sequence.
    while (n > 0 && n < text.size() && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
        --n;
    std::copy_n(text.data(), n, buffer);
    buffer[n] = '\0';
    return static_cast<int>(n);
}

void DrawBitmapAt(HDC dc, HBITMAP bitmap, int x, int y, const RECT& clip)
{
    BITMAP bm{};
    if (!bitmap || GetObjectA(bitmap, sizeof bm, &bm) != sizeof bm)
        return;
    HDC memory = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(memory, bitmap);
    const int w = std::min<int>(bm.bmWidth, clip.right - x);
    const int h = std::min<int>(bm.bmHeight, clip.bottom - y);
    if (w > 0 && h > 0)
        BitBlt(dc, x, y, w, h, memory, 0, 0, SRCCOPY);
    SelectObject(memory, old);
    DeleteDC(memory);
}

HCURSOR DividerCursor() { return LoadCursorA(nullptr, IDC_SIZEWE); }

void TrackLeave(HWND hwnd, bool& tracking)
{
    if (tracking)
        return;
    TRACKMOUSEEVENT tme{sizeof tme, TME_LEAVE, hwnd, 0};
    tracking = TrackMouseEvent(&tme) != FALSE;
}
void AlignBar(HWND hwnd, int height, bool bottomByDefault)
{
    // Placing the bar sizes it, which asks to place it again: once is enough.
    static thread_local bool aligning = false;
    if (aligning)
        return;
    struct Guard
    {
        Guard() { aligning = true; }
        ~Guard() { aligning = false; }
    } guard;
    const DWORD style = StyleOf(hwnd);
    HWND parent = GetParent(hwnd);
    if (!parent || (style & CCS_NOPARENTALIGN))
    {
        if (!(style & CCS_NORESIZE))
            SetWindowPos(hwnd, nullptr, 0, 0, 0, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        return;
    }
    RECT area;
    GetClientRect(parent, &area);
    RECT mine;
    GetWindowRect(hwnd, &mine);
    POINT at{mine.left, mine.top};
    ScreenToClient(parent, &at);
    const DWORD edge = style & CCS_BOTTOM;
    const bool bottom = edge == CCS_BOTTOM || (edge != CCS_TOP && bottomByDefault);
    int y = bottom ? area.bottom - height : 0;
    if ((style & CCS_NOMOVEY) && !bottom)
        y = at.y;
    const int h = (style & CCS_NORESIZE) ? mine.bottom - mine.top : height;
    if (bottom && (style & CCS_NORESIZE))
        y = area.bottom - h;
    SetWindowPos(hwnd, nullptr, 0, y, area.right, h, SWP_NOZORDER | SWP_NOACTIVATE);
}
} // namespace halmora::controls::detail
