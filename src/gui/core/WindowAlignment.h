// Placing a window against another: edges anchored to a reference's edges, percentage positions
// inside it, centring; the edge-to-edge docking of skinned dialogs; rescaling a dialog designed
// for other dialog units; and clipping siblings that lie on a window. Every operation returns
// at once for a null, handle-less or destroyed window. User-interface thread.
#pragma once

#include "platform/base/WinTypes.h"
#include "platform/gdi/Gdi.h"

#include <cstdint>

// Anchor codes of one edge of the window being placed.
constexpr DWORD YQGUI_LEFT = 1;
constexpr DWORD YQGUI_RIGHT = 2;
constexpr DWORD YQGUI_TOP = 4;
constexpr DWORD YQGUI_BOTTOM = 8;
constexpr DWORD YQGUI_PERCENT_WIDTH = 16;
constexpr DWORD YQGUI_PERCENT_HEIGHT = 32;

// Rule flags.
constexpr DWORD YQGUI_REPAINT = 64;
constexpr DWORD YQGUI_SIZEX = 128;
constexpr DWORD YQGUI_SIZEY = 256;
constexpr DWORD YQGUI_CENTERX = 512;
constexpr DWORD YQGUI_CENTERY = 1024;

// The four anchors packed as the layout manager keeps them: left in bits 24-31, top 16-23,
// right 8-15, bottom 0-7.
constexpr DWORD PackAnchors(DWORD left, DWORD top, DWORD right, DWORD bottom)
{
    return ((left & 0xFF) << 24) | ((top & 0xFF) << 16) | ((right & 0xFF) << 8) | (bottom & 0xFF);
}

// The values of the four edges (left, top, right, bottom): pixel offsets for edge anchors, whole
// percentages for percentage anchors.
struct AlignValues
{
    int32_t v[4] = {};
};

// Where a window with screen rectangle `window` goes against the reference rectangle; `sized`
// tells whether its size may change (a size flag or a percentage anchor).
RECT ComputeAlignedRect(const RECT& window, const RECT& reference, DWORD anchors, DWORD flags,
                        const AlignValues& values, POINT offset, bool* sized);

// Places the window against the reference window's screen rectangle.
void AlignToWindow(HWND window, HWND reference, DWORD anchors, DWORD flags, const AlignValues& values,
                   UINT extraPositionFlags, POINT offset);
// The same against the reference's client area.
void AlignToClientArea(HWND window, HWND reference, DWORD anchors, DWORD flags, const AlignValues& values,
                       UINT extraPositionFlags, POINT offset);
// Edge to edge: reference and window edges are sets of YQGUI_LEFT/RIGHT/TOP/BOTTOM, with
// YQGUI_REPAINT to invalidate that window afterwards; with `stretch` only the docked edge moves.
void DockToWindow(HWND window, HWND reference, DWORD referenceEdges, DWORD windowEdges, bool stretch,
                  const POINT* offset, UINT extraPositionFlags);
// Scales a dialog and its children from its own dialog units to units of 6 by 13.
bool RescaleDialogUnits(HWND dialog);
// Excludes the visible siblings lying wholly on the window from the device context's clip.
bool ExcludeSiblingsFromClip(HDC dc, HWND window);
// For a child window with a parent: the rectangle from screen to the parent's client
// coordinates, true; otherwise the rectangle stays and the answer is false.
bool ScreenToParentClient(HWND window, RECT* rect);
