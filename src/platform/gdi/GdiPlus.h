// Anti-aliased and alpha drawing on a device context, for the places where the program draws
// with the original's second drawing library: smoothed lines, rotated text, fills and frames
// that keep a bitmap's alpha channel, round rectangles, and scaled images with a colour
// remap. Colours are 0xAARRGGBB. Coordinates are the DC's logical ones (its viewport and
// window origins apply) and the DC's clip holds. Drawing into a DC without pixels does
// nothing and Ok() says so. Thread: the user-interface thread (or a worker on its own DIB).
#pragma once

#include "platform/base/WinTypes.h"

#include <memory>

namespace halmora::gdi
{
using ARGB = uint32_t;
constexpr ARGB ArgbFromColorref(COLORREF c, BYTE alpha = 255)
{
    return (static_cast<ARGB>(alpha) << 24) | ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}

enum class DashStyle
{
    Solid,
    Dash,
    Dot,
    DashDot,
};

enum class Interpolation
{
    NearestNeighbor,
    Bilinear,
};

class Graphics
{
public:
    explicit Graphics(HDC hdc);
    ~Graphics(); // what was drawn is in the DC's pixels from here on
    Graphics(const Graphics&) = delete;
    Graphics& operator=(const Graphics&) = delete;

    bool Ok() const;
    // Anti-aliasing of lines, shapes and text (on by default).
    void SetSmoothing(bool on);

    void FillRectangle(ARGB color, float x, float y, float width, float height);
    void DrawRectangle(ARGB color, float penWidth, DashStyle dash, float x, float y, float width, float height);
    void DrawLine(ARGB color, float penWidth, float x1, float y1, float x2, float y2);
    void FillRoundRect(ARGB color, float x, float y, float width, float height, float radius);
    void DrawRoundRect(ARGB color, float penWidth, float x, float y, float width, float height, float radius);
    // UTF-8 text in a font, laid out in `box` with the DrawText flags DT_LEFT, DT_CENTER,
    // DT_RIGHT, DT_TOP, DT_VCENTER, DT_BOTTOM, DT_SINGLELINE, DT_WORDBREAK; `angle` turns the
    // text counter-clockwise by degrees around the box's centre. No prefix characters.
    void DrawString(const char* text, HFONT font, const RECT& box, ARGB color, float angle, UINT format);
    // A bitmap's `source` rectangle drawn into `dest`, scaled. With `remap` (256 colours) every
    // pixel is replaced by the colour its grey level (or 8-bit index) names.
    void DrawImage(HBITMAP bitmap, const RECT& dest, const RECT& source, Interpolation mode, const ARGB* remap = nullptr);

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};
} // namespace halmora::gdi
