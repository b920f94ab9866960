// Raster operations and the pixel loops every drawing call ends in. The operations work on
// the stored pixels themselves, so XOR and NOT are exact and undo themselves.
#include "platform/gdi/GdiInternal.h"

#include <algorithm>
#include <cstring>

namespace halmora::gdi::detail
{
uint32_t ApplyRop2(int rop2, uint32_t pen, uint32_t dst)
{
    // The code minus one is a truth table indexed by (pen bit << 1) | destination bit.
    const unsigned table = static_cast<unsigned>(rop2 - 1) & 0xF;
    uint32_t out = 0;
    if (table & 1) out |= ~pen & ~dst;
    if (table & 2) out |= ~pen & dst;
    if (table & 4) out |= pen & ~dst;
    if (table & 8) out |= pen & dst;
    return out & 0xFFFFFF;
}

uint32_t ApplyRop3(BYTE rop, uint32_t pat, uint32_t src, uint32_t dst)
{
    // The operation code is a truth table indexed by (pattern << 2) | (source << 1) | dest.
    uint32_t out = 0;
    for (int i = 0; i < 8; ++i)
        if (rop & (1 << i))
            out |= ((i & 4) ? pat : ~pat) & ((i & 2) ? src : ~src) & ((i & 1) ? dst : ~dst);
    return out & 0xFFFFFF;
}

bool RopUsesSource(BYTE rop) { return ((rop >> 2) ^ rop) & 0x33; }
bool RopUsesPattern(BYTE rop) { return ((rop >> 4) ^ rop) & 0x0F; }

BrushSampler::BrushSampler(const Dc& dc, const Brush* b)
    : brush(b), textColor(ToRgb(dc.st.textColor)), bkColor(ToRgb(dc.st.bkColor)), opaque(dc.st.bkMode == OPAQUE),
      orgX(dc.st.brushOrg.x), orgY(dc.st.brushOrg.y)
{
    if (!b || b->style == BS_NULL) null = true;
    else if (b->dcBrush) color = ToRgb(dc.st.dcBrushColor);
    else color = ToRgb(b->color);
}

bool BrushSampler::At(int x, int y, uint32_t& rgb) const
{
    if (null) return false;
    switch (brush->style)
    {
    case BS_SOLID: rgb = color; return true;
    case BS_HATCHED:
    {
        const int hx = (x - orgX) & 7, hy = (y - orgY) & 7;
        bool on = false;
        switch (brush->hatch)
        {
        case HS_HORIZONTAL: on = hy == 0; break;
        case HS_VERTICAL: on = hx == 0; break;
        case HS_FDIAGONAL: on = hx == hy; break;
        case HS_BDIAGONAL: on = hx == (7 - hy); break;
        case HS_CROSS: on = hx == 0 || hy == 0; break;
        case HS_DIAGCROSS: on = hx == hy || hx == (7 - hy); break;
        }
        if (on) rgb = color;
        else if (opaque) rgb = bkColor;
        else return false;
        return true;
    }
    case BS_PATTERN:
    {
        if (brush->patWidth <= 0 || brush->patHeight <= 0) return false;
        int px = (x - orgX) % brush->patWidth, py = (y - orgY) % brush->patHeight;
        if (px < 0) px += brush->patWidth;
        if (py < 0) py += brush->patHeight;
        const uint32_t v = brush->pattern[static_cast<size_t>(py) * static_cast<size_t>(brush->patWidth) + static_cast<size_t>(px)];
        // A monochrome pattern paints its 0 bits in the text colour and 1 bits in the background.
        rgb = brush->patMono ? (v ? bkColor : textColor) : v;
        return true;
    }
    default: return false;
    }
}

namespace
{
template <class Pixel> void ForEachPixel(Dc& dc, const QRegion& area, Pixel pixel)
{
    Surface s = SurfaceOfDc(dc);
    if (!s.Valid()) return;
    const QRegion r = area & ClipOf(dc, s);
    for (const QRect& rect : r)
        for (int y = rect.top(); y <= rect.bottom(); ++y)
            for (int x = rect.left(); x <= rect.right(); ++x) pixel(s, x, y);
}
} // namespace

void FillArea(Dc& dc, const QRegion& area, const BrushSampler& brush, int rop2)
{
    if (brush.IsNull()) return;
    ForEachPixel(dc, area, [&](Surface& s, int x, int y) {
        uint32_t c;
        if (brush.At(x, y, c)) s.Set(x, y, ApplyRop2(rop2, c, s.Get(x, y)));
    });
}

void FillArea(Dc& dc, const QRegion& area, uint32_t rgb, int rop2)
{
    Surface s = SurfaceOfDc(dc);
    if (!s.Valid()) return;
    if (rop2 == R2_COPYPEN && s.bpp == 32)
    {
        const uint32_t v = (rgb & 0xFFFFFF) | s.alphaFill;
        for (const QRect& rect : area & ClipOf(dc, s))
            for (int y = rect.top(); y <= rect.bottom(); ++y)
            {
                auto* row = reinterpret_cast<uint32_t*>(s.Row(y));
                std::fill(row + rect.left(), row + rect.right() + 1, v);
            }
        return;
    }
    ForEachPixel(dc, area, [&](Surface& sf, int x, int y) { sf.Set(x, y, ApplyRop2(rop2, rgb, sf.Get(x, y))); });
}

QRect VisibleBox(Dc& dc, const QRect& area)
{
    const Surface s = SurfaceOfDc(dc);
    if (!s.Valid()) return {};
    return area & ClipOf(dc, s).boundingRect();
}

QImage NewMask(int width, int height)
{
    QImage m(std::max(width, 1), std::max(height, 1), QImage::Format_ARGB32_Premultiplied);
    m.fill(0);
    return m;
}

QRegion RegionFromPixels(std::vector<QPoint> pixels)
{
    std::sort(pixels.begin(), pixels.end(), [](QPoint a, QPoint b) { return a.y() != b.y() ? a.y() < b.y() : a.x() < b.x(); });
    pixels.erase(std::unique(pixels.begin(), pixels.end()), pixels.end());
    std::vector<QRect> rects;
    rects.reserve(pixels.size());
    for (const QPoint& p : pixels)
    {
        if (!rects.empty() && rects.back().top() == p.y() && rects.back().right() + 1 == p.x()) rects.back().setRight(p.x());
        else rects.emplace_back(p.x(), p.y(), 1, 1);
    }
    QRegion out;
    if (!rects.empty()) out.setRects(rects.data(), static_cast<int>(rects.size()));
    return out;
}

QRegion RegionFromMask(const QImage& mask, QPoint origin)
{
    QRegion out;
    for (int y = 0; y < mask.height(); ++y)
    {
        const auto* row = reinterpret_cast<const QRgb*>(mask.constScanLine(y));
        int x = 0;
        while (x < mask.width())
        {
            while (x < mask.width() && qAlpha(row[x]) == 0) ++x;
            const int start = x;
            while (x < mask.width() && qAlpha(row[x]) != 0) ++x;
            if (x > start) out += QRect(origin.x() + start, origin.y() + y, x - start, 1);
        }
    }
    return out;
}

void PaintMask(Dc& dc, const QImage& mask, QPoint origin, const BrushSampler* brush, uint32_t rgb, int rop2, bool blend,
               const QRegion* extraClip)
{
    Surface s = SurfaceOfDc(dc);
    if (!s.Valid() || (brush && brush->IsNull())) return;
    QRegion clip = ClipOf(dc, s) & QRect(origin, mask.size());
    if (extraClip) clip &= *extraClip;
    for (const QRect& rect : clip)
        for (int y = rect.top(); y <= rect.bottom(); ++y)
        {
            const auto* row = reinterpret_cast<const QRgb*>(mask.constScanLine(y - origin.y()));
            for (int x = rect.left(); x <= rect.right(); ++x)
            {
                const int a = qAlpha(row[x - origin.x()]);
                if (a == 0) continue;
                uint32_t c = rgb;
                if (brush && !brush->At(x, y, c)) continue;
                const uint32_t d = s.Get(x, y);
                if (blend && a < 255)
                {
                    uint32_t out = 0;
                    for (int shift = 0; shift < 24; shift += 8)
                    {
                        const int cv = static_cast<int>((c >> shift) & 0xFF), dv = static_cast<int>((d >> shift) & 0xFF);
                        out |= static_cast<uint32_t>((cv * a + dv * (255 - a) + 127) / 255) << shift;
                    }
                    s.Set(x, y, out);
                }
                else
                    s.Set(x, y, ApplyRop2(rop2, c, d));
            }
        }
}
} // namespace halmora::gdi::detail
