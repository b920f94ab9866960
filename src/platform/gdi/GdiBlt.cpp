// Blits: the ROP3 transfer with stretching and mirroring, pattern blits, colour-keyed and
// alpha-blended transfers, and the transfers straight from DIB memory.
#include "platform/gdi/GdiInternal.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

using namespace halmora::gdi::detail;

namespace
{
// Coordinates beyond this are refused: no surface is that large, and sums stay in range.
constexpr int kMaxCoordinate = 1 << 27;

struct Source
{
    Surface surface;
    uint32_t bkColor = 0xFFFFFF; // the source DC's background: the colour that turns white in a mono target
    std::vector<uint32_t> copy;   // owns the pixels when the source overlaps the target
};

// A rectangle in device pixels that may have a negative extent (mirroring).
struct Span
{
    int origin;
    int extent;
};

void Normalise(Span& s, bool& flip)
{
    if (s.extent < 0)
    {
        s.origin += s.extent + 1;
        s.extent = -s.extent;
        flip = !flip;
    }
}

// Colour conversion between monochrome and colour, as the original does it.
uint32_t Convert(const Source& src, uint32_t v, const Surface& dst, const Dc& dstDc)
{
    if (src.surface.monoDdb && !dst.monoDdb) return v ? ToRgb(dstDc.st.bkColor) : ToRgb(dstDc.st.textColor);
    if (!src.surface.monoDdb && dst.monoDdb) return v == src.bkColor ? 0xFFFFFF : 0x000000;
    return v;
}

// When the source shares memory with the target, a copy of the source is read instead, so
// that overlapping moves (scrolling) read what was there before the blit began.
void DetachIfShared(Source& src, const Surface& dst)
{
    if (src.surface.top != dst.top) return;
    const Surface& s = src.surface;
    src.copy.resize(static_cast<size_t>(s.width) * static_cast<size_t>(s.height));
    for (int y = 0; y < s.height; ++y)
        for (int x = 0; x < s.width; ++x) src.copy[static_cast<size_t>(y) * static_cast<size_t>(s.width) + static_cast<size_t>(x)] = s.GetArgb(x, y);
    Surface c;
    c.top = reinterpret_cast<uint8_t*>(src.copy.data());
    c.step = static_cast<ptrdiff_t>(s.width) * 4;
    c.width = s.width;
    c.height = s.height;
    c.bpp = 32;
    c.monoDdb = s.monoDdb;
    src.surface = c;
}

int MapCoord(int i, int destExtent, int srcOrigin, int srcExtent, bool flip)
{
    const int off = static_cast<int>((static_cast<int64_t>(i) * srcExtent) / destExtent);
    return srcOrigin + (flip ? srcExtent - 1 - off : off);
}

// The average of the source box that dest pixel i covers (HALFTONE shrinking).
uint32_t BoxAverage(const Surface& s, int x0, int x1, int y0, int y1)
{
    uint64_t r = 0, g = 0, b = 0, n = 0;
    for (int y = std::max(y0, 0); y < std::min(y1, s.height); ++y)
        for (int x = std::max(x0, 0); x < std::min(x1, s.width); ++x)
        {
            const uint32_t v = s.Get(x, y);
            r += (v >> 16) & 0xFF;
            g += (v >> 8) & 0xFF;
            b += v & 0xFF;
            ++n;
        }
    if (!n) return 0;
    return static_cast<uint32_t>(((r + n / 2) / n) << 16 | ((g + n / 2) / n) << 8 | ((b + n / 2) / n));
}

BOOL StretchCore(Dc& dc, Span dx, Span dy, Source* src, Span sx, Span sy, DWORD rop)
{
    const BYTE code = static_cast<BYTE>(rop >> 16);
    const bool usesSource = RopUsesSource(code);
    for (int v : {dx.extent, dy.extent, sx.extent, sy.extent, dx.origin, dy.origin, sx.origin, sy.origin})
        if (v > kMaxCoordinate || v < -kMaxCoordinate) return FALSE;
    if (usesSource && !src) return FALSE;
    if (dx.extent == 0 || dy.extent == 0) return TRUE;
    bool flipX = false, flipY = false;
    Normalise(dx, flipX);
    Normalise(dy, flipY);
    if (usesSource)
    {
        if (sx.extent == 0 || sy.extent == 0) return TRUE;
        Normalise(sx, flipX);
        Normalise(sy, flipY);
    }
    Surface d = SurfaceOfDc(dc);
    if (!d.Valid()) return TRUE;
    if (usesSource) DetachIfShared(*src, d);
    const BrushSampler brush(dc, dc.st.brush);
    if (RopUsesPattern(code) && brush.IsNull()) return TRUE; // a null brush paints nothing
    const bool halftone = usesSource && dc.st.stretchMode == HALFTONE && code == 0xCC &&
                          (sx.extent > dx.extent || sy.extent > dy.extent);
    const QRegion area = QRegion(dx.origin, dy.origin, dx.extent, dy.extent) & ClipOf(dc, d);
    if (code == 0xCC && !flipX && !flipY && sx.extent == dx.extent && sy.extent == dy.extent && d.bpp == 32 &&
        src->surface.bpp == 32)
    {
        // The common case of painting a back buffer: whole rows of 32-bit pixels.
        const Surface& ss = src->surface;
        for (const QRect& r : area)
            for (int y = r.top(); y <= r.bottom(); ++y)
            {
                const int srcY = y - dy.origin + sy.origin;
                const int x0 = std::max(r.left(), dx.origin - sx.origin);
                const int x1 = std::min(r.right() + 1, dx.origin - sx.origin + ss.width);
                if (srcY < 0 || srcY >= ss.height || x0 >= x1) continue;
                const auto* in = reinterpret_cast<const uint32_t*>(ss.Row(srcY)) + (x0 - dx.origin + sx.origin);
                auto* out = reinterpret_cast<uint32_t*>(d.Row(y)) + x0;
                for (int i = 0; i < x1 - x0; ++i) out[i] = (in[i] & 0xFFFFFF) | d.alphaFill;
            }
        return TRUE;
    }
    for (const QRect& r : area)
        for (int y = r.top(); y <= r.bottom(); ++y)
        {
            const int j = y - dy.origin;
            const int srcY = usesSource ? MapCoord(j, dy.extent, sy.origin, sy.extent, flipY) : 0;
            if (usesSource && (srcY < 0 || srcY >= src->surface.height)) continue;
            for (int x = r.left(); x <= r.right(); ++x)
            {
                uint32_t s = 0;
                if (usesSource)
                {
                    const int i = x - dx.origin;
                    const int srcX = MapCoord(i, dx.extent, sx.origin, sx.extent, flipX);
                    if (srcX < 0 || srcX >= src->surface.width) continue;
                    if (halftone)
                    {
                        const int bx0 = sx.origin + static_cast<int>(static_cast<int64_t>(i) * sx.extent / dx.extent);
                        const int bx1 = std::max(bx0 + 1, sx.origin + static_cast<int>(static_cast<int64_t>(i + 1) * sx.extent / dx.extent));
                        const int by0 = sy.origin + static_cast<int>(static_cast<int64_t>(j) * sy.extent / dy.extent);
                        const int by1 = std::max(by0 + 1, sy.origin + static_cast<int>(static_cast<int64_t>(j + 1) * sy.extent / dy.extent));
                        s = flipX || flipY ? src->surface.Get(srcX, srcY) : BoxAverage(src->surface, bx0, bx1, by0, by1);
                    }
                    else
                        s = src->surface.Get(srcX, srcY);
                    s = Convert(*src, s, d, dc);
                }
                uint32_t p = 0;
                if (RopUsesPattern(code) && !brush.At(x, y, p)) continue;
                if (code == 0xCC) d.Set(x, y, s);
                else d.Set(x, y, ApplyRop3(code, p, s, d.Get(x, y)));
            }
        }
    return TRUE;
}

bool SourceOf(HDC hdc, Source& out)
{
    Dc* dc = DcOf(hdc);
    if (!dc) return false;
    out.surface = SurfaceOfDc(*dc);
    out.bkColor = ToRgb(dc->st.bkColor);
    return out.surface.Valid();
}

// Logical source coordinates to the source surface's pixels.
QPoint SourceDevice(HDC hdc, int x, int y)
{
    Dc* dc = DcOf(hdc);
    return dc ? ToDevice(*dc, x, y) : QPoint(x, y);
}

uint32_t Div255(uint32_t v) { return (v + 128 + ((v + 128) >> 8)) >> 8; }
} // namespace

BOOL StretchBlt(HDC dest, int x, int y, int width, int height, HDC src, int xSrc, int ySrc, int srcWidth, int srcHeight, DWORD rop)
{
    Dc* dc = DcOf(dest);
    if (!dc) return FALSE;
    const QPoint d = ToDevice(*dc, x, y);
    Source source;
    const bool haveSource = src && SourceOf(src, source);
    if (src && !DcOf(src)) return FALSE;
    const QPoint s = SourceDevice(src, xSrc, ySrc);
    return StretchCore(*dc, {d.x(), width}, {d.y(), height}, haveSource ? &source : nullptr, {s.x(), srcWidth},
                       {s.y(), srcHeight}, rop);
}

BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC src, int xSrc, int ySrc, DWORD rop)
{
    return StretchBlt(dest, x, y, width, height, src, xSrc, ySrc, width, height, rop);
}

BOOL PatBlt(HDC hdc, int x, int y, int width, int height, DWORD rop)
{
    Dc* dc = DcOf(hdc);
    if (!dc || RopUsesSource(static_cast<BYTE>(rop >> 16))) return FALSE;
    const QPoint d = ToDevice(*dc, x, y);
    return StretchCore(*dc, {d.x(), width}, {d.y(), height}, nullptr, {0, 0}, {0, 0}, rop);
}

BOOL TransparentBlt(HDC dest, int x, int y, int width, int height, HDC src, int xSrc, int ySrc, int srcWidth, int srcHeight,
                    UINT transparent)
{
    Dc* dc = DcOf(dest);
    Source source;
    if (!dc || !SourceOf(src, source) || width < 0 || height < 0 || srcWidth < 0 || srcHeight < 0) return FALSE;
    if (width > kMaxCoordinate || height > kMaxCoordinate || srcWidth > kMaxCoordinate || srcHeight > kMaxCoordinate) return FALSE;
    if (!width || !height || !srcWidth || !srcHeight) return TRUE;
    Surface d = SurfaceOfDc(*dc);
    if (!d.Valid()) return TRUE;
    DetachIfShared(source, d);
    const QPoint o = ToDevice(*dc, x, y);
    const QPoint so = SourceDevice(src, xSrc, ySrc);
    const uint32_t key = ToRgb(PlainColor(transparent));
    for (const QRect& r : QRegion(o.x(), o.y(), width, height) & ClipOf(*dc, d))
        for (int py = r.top(); py <= r.bottom(); ++py)
        {
            const int sy = MapCoord(py - o.y(), height, so.y(), srcHeight, false);
            if (sy < 0 || sy >= source.surface.height) continue;
            for (int px = r.left(); px <= r.right(); ++px)
            {
                const int sx = MapCoord(px - o.x(), width, so.x(), srcWidth, false);
                if (sx < 0 || sx >= source.surface.width) continue;
                const uint32_t v = source.surface.Get(sx, sy);
                if (v == key) continue;
                d.Set(px, py, Convert(source, v, d, *dc));
            }
        }
    return TRUE;
}

BOOL AlphaBlend(HDC dest, int x, int y, int width, int height, HDC src, int xSrc, int ySrc, int srcWidth, int srcHeight,
                BLENDFUNCTION blend)
{
    Dc* dc = DcOf(dest);
    Source source;
    if (!dc || !SourceOf(src, source) || blend.BlendOp != AC_SRC_OVER) return FALSE;
    if (width < 0 || height < 0 || srcWidth < 0 || srcHeight < 0) return FALSE;
    if (width > kMaxCoordinate || height > kMaxCoordinate) return FALSE;
    const QPoint so = SourceDevice(src, xSrc, ySrc);
    // The source rectangle must lie inside the source bitmap.
    if (so.x() < 0 || so.y() < 0 || int64_t{so.x()} + srcWidth > source.surface.width ||
        int64_t{so.y()} + srcHeight > source.surface.height)
        return FALSE;
    if (!width || !height || !srcWidth || !srcHeight) return TRUE;
    Surface d = SurfaceOfDc(*dc);
    if (!d.Valid()) return TRUE;
    DetachIfShared(source, d);
    const QPoint o = ToDevice(*dc, x, y);
    const uint32_t sca = blend.SourceConstantAlpha;
    const bool perPixel = (blend.AlphaFormat & AC_SRC_ALPHA) && source.surface.bpp == 32;
    for (const QRect& r : QRegion(o.x(), o.y(), width, height) & ClipOf(*dc, d))
        for (int py = r.top(); py <= r.bottom(); ++py)
        {
            const int sy = MapCoord(py - o.y(), height, so.y(), srcHeight, false);
            for (int px = r.left(); px <= r.right(); ++px)
            {
                const int sx = MapCoord(px - o.x(), width, so.x(), srcWidth, false);
                const uint32_t s = perPixel ? source.surface.GetArgb(sx, sy) : (0xFF000000u | Convert(source, source.surface.Get(sx, sy), d, *dc));
                const uint32_t dv = d.GetArgb(px, py);
                uint32_t out = 0;
                if (perPixel)
                {
                    // Premultiplied source: each channel is scaled by the constant alpha,
                    // then added over the destination weakened by the scaled source alpha.
                    const uint32_t sa = Div255(((s >> 24) & 0xFF) * sca);
                    for (int shift = 0; shift < 32; shift += 8)
                    {
                        const uint32_t sc = Div255(((s >> shift) & 0xFF) * sca);
                        const uint32_t dcv = (dv >> shift) & 0xFF;
                        out |= std::min<uint32_t>(255, sc + Div255(dcv * (255 - sa))) << shift;
                    }
                }
                else
                {
                    for (int shift = 0; shift < 32; shift += 8)
                    {
                        const uint32_t sc = (s >> shift) & 0xFF, dcv = (dv >> shift) & 0xFF;
                        out |= Div255(sc * sca + dcv * (255 - sca)) << shift;
                    }
                }
                if (d.alphaFill) out |= d.alphaFill;
                d.SetArgb(px, py, out);
            }
        }
    return TRUE;
}

int SetDIBitsToDevice(HDC hdc, int xDest, int yDest, DWORD width, DWORD height, int xSrc, int ySrc, UINT startScan,
                      UINT lines, const void* bits, const BITMAPINFO* info, UINT usage)
{
    Dc* dc = DcOf(hdc);
    if (!dc || !info || usage != DIB_RGB_COLORS || lines == 0) return 0;
    // A band of `lines` scan lines starting at `startScan` is given; describe just that band.
    BITMAPINFOHEADER band = info->bmiHeader;
    const bool bottomUp = band.biHeight > 0;
    const int fullHeight = std::abs(band.biHeight);
    const int bandLines = static_cast<int>(std::min<int64_t>(lines, fullHeight));
    std::vector<uint8_t> infoCopy(info->bmiHeader.biSize + 256 * 4 + 12, 0);
    std::memcpy(infoCopy.data(), info, info->bmiHeader.biSize);
    if (band.biBitCount <= 8 || band.biCompression == BI_BITFIELDS)
    {
        const DWORD entries = band.biCompression == BI_BITFIELDS ? 3 : (band.biClrUsed ? std::min<DWORD>(band.biClrUsed, 256) : (1u << band.biBitCount));
        std::memcpy(infoCopy.data() + band.biSize, reinterpret_cast<const uint8_t*>(info) + band.biSize, entries * 4);
    }
    auto* bandInfo = reinterpret_cast<BITMAPINFO*>(infoCopy.data());
    bandInfo->bmiHeader.biHeight = bottomUp ? bandLines : -bandLines;
    Source source;
    std::vector<uint32_t> palette;
    if (!SurfaceOfDib(bandInfo, bits, source.surface, palette)) return 0;
    // ySrc counts from the bottom of a bottom-up DIB.
    const int sy = bottomUp ? static_cast<int>(startScan) + bandLines - ySrc - static_cast<int>(height) : ySrc;
    const QPoint d = ToDevice(*dc, xDest, yDest);
    StretchCore(*dc, {d.x(), static_cast<int>(width)}, {d.y(), static_cast<int>(height)}, &source, {xSrc, static_cast<int>(width)},
                {sy, static_cast<int>(height)}, SRCCOPY);
    return bandLines;
}

int StretchDIBits(HDC hdc, int xDest, int yDest, int destWidth, int destHeight, int xSrc, int ySrc, int srcWidth, int srcHeight,
                  const void* bits, const BITMAPINFO* info, UINT usage, DWORD rop)
{
    Dc* dc = DcOf(hdc);
    if (!dc || usage != DIB_RGB_COLORS) return 0;
    Source source;
    std::vector<uint32_t> palette;
    if (!SurfaceOfDib(info, bits, source.surface, palette)) return 0;
    // The source rectangle's origin is the lower-left corner for a bottom-up DIB.
    const int sy = info->bmiHeader.biHeight > 0 ? source.surface.height - ySrc - srcHeight : ySrc;
    const QPoint d = ToDevice(*dc, xDest, yDest);
    if (!StretchCore(*dc, {d.x(), destWidth}, {d.y(), destHeight}, &source, {xSrc, srcWidth}, {sy, srcHeight}, rop)) return 0;
    return std::abs(srcHeight);
}

BOOL ScrollDC(HDC hdc, int dx, int dy, const RECT* scroll, const RECT* clip, HRGN update, LPRECT updateRect)
{
    Dc* dc = DcOf(hdc);
    if (!dc) return FALSE;
    Surface s = SurfaceOfDc(*dc);
    if (!s.Valid()) return FALSE;
    QRegion visible = ClipOf(*dc, s);
    if (clip) visible &= ToDevice(*dc, *clip);
    const QRect area = scroll ? ToDevice(*dc, *scroll) : QRect(0, 0, s.width, s.height);
    // Bits come from the scroll rectangle and land anywhere inside the clip; what they left
    // behind and nothing covered is the update region.
    const QRegion source = visible & area;
    const QRegion dest = source.translated(dx, dy) & visible;
    const QRect box = source.boundingRect();
    std::vector<uint32_t> copy(static_cast<size_t>(box.width()) * static_cast<size_t>(box.height()));
    for (int y = 0; y < box.height(); ++y)
        for (int x = 0; x < box.width(); ++x)
            copy[static_cast<size_t>(y) * static_cast<size_t>(box.width()) + static_cast<size_t>(x)] =
                s.GetArgb(box.left() + x, box.top() + y);
    for (const QRect& r : dest)
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
            {
                const int sx = x - dx - box.left(), sy = y - dy - box.top();
                s.SetArgb(x, y, copy[static_cast<size_t>(sy) * static_cast<size_t>(box.width()) + static_cast<size_t>(sx)]);
            }
    const QRegion uncovered = source - dest;
    if (update)
        if (auto* rgn = As<Region>(update, Kind::Region)) rgn->rgn = uncovered;
    if (updateRect)
    {
        const QRect b = uncovered.boundingRect();
        const int ox = dc->st.windowOrg.x - dc->st.viewportOrg.x, oy = dc->st.windowOrg.y - dc->st.viewportOrg.y;
        *updateRect = uncovered.isEmpty() ? RECT{0, 0, 0, 0}
                                          : RECT{b.left() + ox, b.top() + oy, b.left() + b.width() + ox, b.top() + b.height() + oy};
    }
    return TRUE;
}
