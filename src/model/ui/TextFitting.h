// Texts fitted into windows: a text cut with "..." to a window's width, a path shortened in
// its middle, and a combo box's drop-down made as wide as its widest item. The window layer's
// helpers of the data model's support routines; the widths come from the window layer's
// drawing (the window's font, else the stock variable-pitch font; the system font for a
// Japanese user interface).
//
// Threads: main thread (they measure texts in fonts of windows).
#pragma once

#include "platform/base/WinTypes.h"

#include <cstdint>

// Shortens a text in place, ending it in "...", until it fits the window's client width
// less 2 pixels. The buffer must hold three characters more than the text.
void FitTextToWindow(HWND window, char* text);
// Shortens the path in `path` (a buffer of at least 272 bytes) to fit `width` pixels (0: the
// window's client width) as "prefix...tail " with the prefix the drive and a separator.
void DrawEllipsisText(HWND window, char* path, int32_t width);
// Sets a combo box's drop-down width to its widest item text (scaled by the program DPI over
// 96) plus two edges and a vertical scroll bar. An empty or missing combo box is left alone.
void FitComboDropWidth(HWND combo);
