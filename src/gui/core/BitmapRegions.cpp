#include "gui/core/BitmapRegions.h"

#include <cstdlib>
#include <cstring>

bool IsKeyColour(COLORREF pixel, COLORREF key, COLORREF tolerance)
{
    return std::abs(GetRValue(pixel) - GetRValue(key)) <= GetRValue(tolerance) &&
           std::abs(GetGValue(pixel) - GetGValue(key)) <= GetGValue(tolerance) &&
           std::abs(GetBValue(pixel) - GetBValue(key)) <= GetBValue(tolerance);
}

namespace
{
// Scans with a pixel reader; runs are unions of one-pixel-high (or -wide) rectangles.
template <typename Pixel>
void RegionScan(CRgn& region, const RECT& rect, COLORREF key, COLORREF tolerance, bool rowWise, Pixel&& pixel)
{
    if (!region.m_hObject)
        region.CreateRectRgn(0, 0, 0, 0);
    auto addRun = [&](int l, int t, int r, int b) {
        CRgn run;
        run.CreateRectRgn(l, t, r, b);
        region.CombineRgn(&region, &run, RGN_OR);
    };
    const int outerStart = rowWise ? rect.top : rect.left;
    const int outerEnd = rowWise ? rect.bottom : rect.right;
    const int innerStart = rowWise ? rect.left : rect.top;
    const int innerEnd = rowWise ? rect.right : rect.bottom;
    for (int o = outerStart; o < outerEnd; ++o)
    {
        int i = innerStart;
        while (i < innerEnd)
        {
            while (i < innerEnd && IsKeyColour(rowWise ? pixel(i, o) : pixel(o, i), key, tolerance))
                ++i;
            const int start = i;
            while (i < innerEnd && !IsKeyColour(rowWise ? pixel(i, o) : pixel(o, i), key, tolerance))
                ++i;
            if (i > start)
            {
                if (rowWise)
                    addRun(start, o, i, o + 1);
                else
                    addRun(o, start, o + 1, i);
            }
        }
    }
}
} // namespace

bool AddOpaqueRunsFromBitmap(CRgn* region, const CYQ_DIBBase& picture, const RECT& rect, COLORREF key,
                             COLORREF tolerance, bool rowWise)
{
    if (!region || !picture.HasPixels() || rect.left < 0 || rect.top < 0 || rect.right > picture.GetWidth() ||
        rect.bottom > picture.GetHeight())
        return false;
    RegionScan(*region, rect, key, tolerance, rowWise, [&](int x, int y) { return picture.GetPixelColor(x, y); });
    return true;
}

bool AddOpaqueRunsFromDC(CRgn* region, HDC dc, const RECT& rect, COLORREF key, COLORREF tolerance, bool rowWise)
{
    if (!region || !dc)
        return false;
    RegionScan(*region, rect, key, tolerance, rowWise, [&](int x, int y) { return ::GetPixel(dc, x, y); });
    return true;
}

bool BuildRegionFromBitmap(CRgn* region, const RECT& target, const RECT& insets, const CYQ_DIBBase* picture,
                           COLORREF key, COLORREF tolerance)
{
    if (!region || !picture || !picture->HasPixels())
        return false;
    region->DeleteObject();
    const int width = target.right - target.left;
    const int height = target.bottom - target.top;
    if (width <= 0 || height <= 0)
    {
        region->CreateRectRgn(0, 0, 0, 0);
        return true;
    }
    // The picture stretched over the target, in a 32-bit layer read from memory. The inner
    // rectangle is left undrawn when insets are given: it is opaque as a whole anyway.
    CYQ_DIB layer;
    if (!layer.CreateFromParams(width, height, 32, 0))
        return false;
    const bool withInsets = insets.left || insets.top || insets.right || insets.bottom;
    const RECT inner{insets.left, insets.top, width - insets.right, height - insets.bottom};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            if (withInsets && x >= inner.left && x < inner.right && y >= inner.top && y < inner.bottom)
                continue;
            const int sx = static_cast<int>(int64_t{x} * picture->GetWidth() / width);
            const int sy = static_cast<int>(int64_t{y} * picture->GetHeight() / height);
            layer.SetPixelColor(x, y, picture->GetPixelColor(sx, sy));
        }

    CRgn local;
    if (!withInsets)
    {
        AddOpaqueRunsFromBitmap(&local, layer, RECT{0, 0, width, height}, key, tolerance, true);
    }
    else
    {
        local.CreateRectRgn(inner.left, inner.top, inner.right, inner.bottom);
        AddOpaqueRunsFromBitmap(&local, layer, RECT{0, 0, insets.left, height}, key, tolerance, false);
        AddOpaqueRunsFromBitmap(&local, layer, RECT{0, 0, width, insets.top}, key, tolerance, true);
        AddOpaqueRunsFromBitmap(&local, layer, RECT{width - insets.right, 0, width, height}, key, tolerance, false);
        AddOpaqueRunsFromBitmap(&local, layer, RECT{0, height - insets.bottom, width, height}, key, tolerance, true);
    }
    local.OffsetRgn(target.left, target.top);
    region->Attach(local.Detach());
    return true;
}

int32_t BuildAnchoredPoints(std::vector<POINT>& points, const std::vector<PointListRecord>& records,
                            const RECT& rect)
{
    if (records.empty())
        return 0;
    points.assign(records.size(), POINT{});
    for (size_t i = 0; i < records.size(); ++i)
    {
        const int32_t* v = records[i].values;
        points[i].x = v[0] < 0 ? rect.right - v[2] : rect.left + v[0];
        points[i].y = v[1] < 0 ? rect.bottom - v[3] : rect.top + v[1];
    }
    return static_cast<int32_t>(points.size());
}

bool IsRectInsideBitmap(const CYQ_DIBBase* picture, const RECT* rect)
{
    if (!picture || !rect || rect->right - rect->left <= 0 || rect->bottom - rect->top <= 0)
        return false;
    const BITMAPINFOHEADER* h = picture->GetHeader();
    const LONG width = h ? h->biWidth : -1;
    const LONG height = h ? std::abs(h->biHeight) : -1;
    return rect->left >= 0 && rect->top >= 0 && rect->right <= width && rect->bottom <= height;
}

bool SetRectIfInsideBitmap(RECT* rect, const CYQ_DIBBase* picture, const RECT* candidate)
{
    if (!rect)
        return false;
    const RECT* tested = candidate ? candidate : rect;
    if (!IsRectInsideBitmap(picture, tested))
        return false;
    *rect = *tested;
    return true;
}
