// Inside the common controls: custom drawing, texts the parent supplies, images and sizes at
// the display scale. Shared by the files of platform_controls only.
#pragma once

#include "platform/controls/ControlInternal.h"
#include "platform/controls/ImageList.h"

#include <string>

namespace halmora::controls::detail
{
// A length in 96-dpi units at the display scale, in device pixels.
int Scaled(int logical);
// The height of the control's font (tmHeight).
int FontHeightOf(HWND hwnd);
// The width of a text in the control's font.
int TextWidthOf(HWND hwnd, const std::string& text);

// The position a scroll request (WM_HSCROLL/WM_VSCROLL's wParam) asks of a window's own bar:
// lines and pages from `position`, the ends (0 and `last`) or the thumb; false for the codes
// that ask for nothing (SB_ENDSCROLL).
bool ScrollRequest(HWND hwnd, int bar, WPARAM wParam, int position, int line, int page, int last, int* out);

// NM_CUSTOMDRAW at one stage with `cd` filled by the caller (the header is filled here); the
// parent's answer.
LRESULT SendCustomDraw(HWND hwnd, NMCUSTOMDRAW* cd, DWORD stage);

// Copies a text into a caller's buffer of `max` bytes (0 terminated, cut at a character
// boundary); the bytes copied without the terminator.
int CopyOut(const std::string& text, LPSTR buffer, int max);
// A text pointer of an item structure: LPSTR_TEXTCALLBACK, null or a string.
inline bool IsCallbackText(LPCSTR text) { return text == LPSTR_TEXTCALLBACKA; }

// Draws a bitmap handle at (x, y) clipped to `clip` (a header's or button's picture).
void DrawBitmapAt(HDC dc, HBITMAP bitmap, int x, int y, const RECT& clip);

// The divider cursor, the sizing cursor of columns.
HCURSOR DividerCursor();

// Keeps the mouse leave notification asked for (TrackMouseEvent) once per entry.
void TrackLeave(HWND hwnd, bool& tracking);

// A bar (status bar, toolbar) placed along its parent's top or bottom edge at its full width
// with `height` (CCS_* styles: no parent alignment, no vertical move, no resizing). Without
// CCS_TOP or CCS_BOTTOM the bar goes to `bottomByDefault`'s edge.
void AlignBar(HWND hwnd, int height, bool bottomByDefault);

// The class procedures of the common controls.
LRESULT HeaderProc(HWND, UINT, WPARAM, LPARAM);
LRESULT ListViewProc(HWND, UINT, WPARAM, LPARAM);
LRESULT TreeViewProc(HWND, UINT, WPARAM, LPARAM);
LRESULT TabProc(HWND, UINT, WPARAM, LPARAM);
LRESULT TrackbarProc(HWND, UINT, WPARAM, LPARAM);
LRESULT UpDownProc(HWND, UINT, WPARAM, LPARAM);
LRESULT ProgressProc(HWND, UINT, WPARAM, LPARAM);
LRESULT TooltipProc(HWND, UINT, WPARAM, LPARAM);
LRESULT StatusBarProc(HWND, UINT, WPARAM, LPARAM);
LRESULT ToolbarProc(HWND, UINT, WPARAM, LPARAM);
LRESULT RichEditProc(HWND, UINT, WPARAM, LPARAM);
LRESULT DateTimeProc(HWND, UINT, WPARAM, LPARAM);
LRESULT HotKeyProc(HWND, UINT, WPARAM, LPARAM);
} // namespace halmora::controls::detail
