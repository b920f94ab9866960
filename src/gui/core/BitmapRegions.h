// Window regions cut out of skin pictures by a key colour, points anchored to a rectangle's
// edges, and checks of rectangles against pictures. User-interface thread.
//
// A pixel counts as key colour (transparent) when each of its channels differs from the key's
// by at most the tolerance's byte of that channel.
#pragma once

#include "gui/core/Dib.h"
#include "gui/core/GuiUtils.h"

#include "platform/mfc/wnd/GdiClasses.h"

#include <cstdint>
#include <vector>

bool IsKeyColour(COLORREF pixel, COLORREF key, COLORREF tolerance);

// Adds the runs of non-key pixels of the rectangle (right and bottom exclusive) to the region,
// row by row or column by column; a region without a handle first gets an empty one. The
// picture scanner fails for a rectangle outside the picture or a picture without pixels.
bool AddOpaqueRunsFromBitmap(CRgn* region, const CYQ_DIBBase& picture, const RECT& rect, COLORREF key,
                             COLORREF tolerance, bool rowWise);
bool AddOpaqueRunsFromDC(CRgn* region, HDC dc, const RECT& rect, COLORREF key, COLORREF tolerance, bool rowWise);

// The region of the picture stretched over the target rectangle: with insets (widths of the
// left, top, right and bottom border strips) the inner rectangle is opaque as a whole and only
// the strips are scanned. The region's old handle is replaced.
bool BuildRegionFromBitmap(CRgn* region, const RECT& target, const RECT& insets, const CYQ_DIBBase* picture,
                           COLORREF key, COLORREF tolerance);

// One point per record (x, y, x from right, y from bottom): a negative x counts from the
// rectangle's right edge, a negative y from its bottom. The number of points; 0 without records.
int32_t BuildAnchoredPoints(std::vector<POINT>& points, const std::vector<PointListRecord>& records,
                            const RECT& rect);

// A non-empty rectangle lying within the picture.
bool IsRectInsideBitmap(const CYQ_DIBBase* picture, const RECT* rect);
// Copies the candidate (or tests the rectangle itself when none) only when it passes.
bool SetRectIfInsideBitmap(RECT* rect, const CYQ_DIBBase* picture, const RECT* candidate);
