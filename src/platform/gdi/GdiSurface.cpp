// Pixel access for every bitmap layout, and the DCs over a window's image.
#include "platform/gdi/GdiSurface.h"
#include "platform/gdi/GdiInternal.h"

#include <climits>
#include <cstring>

namespace halmora::gdi::detail
{
namespace
{
int MaskShift(uint32_t mask)
{
    int s = 0;
    while (mask && !(mask & 1u))
    {
        mask >>= 1;
        ++s;
    }
    return s;
}

int MaskBits(uint32_t mask)
{
    int n = 0;
    for (; mask; mask &= mask - 1) ++n;
    return n;
}

uint32_t Expand(uint32_t value, uint32_t mask)
{
    const int bits = MaskBits(mask);
    if (bits == 0) return 0;
    uint32_t v = (value & mask) >> MaskShift(mask);
    if (bits >= 8) return v >> (bits - 8);
    // Replicate the high bits so that full scale stays full scale.
    uint32_t out = 0;
    for (int filled = 0; filled < 8; filled += bits) out = (out << bits) | v;
    const int total = ((8 + bits - 1) / bits) * bits;
    return (out >> (total - 8)) & 0xFF;
}

uint32_t Pack(uint32_t channel, uint32_t mask)
{
    const int bits = MaskBits(mask);
    if (bits == 0) return 0;
    const uint32_t v = bits >= 8 ? channel << (bits - 8) : channel >> (8 - bits);
    return (v << MaskShift(mask)) & mask;
}
} // namespace

int Surface::NearestIndex(uint32_t rgb) const
{
    int best = 0;
    int64_t bestDist = INT64_MAX;
    for (int i = 0; i < paletteSize; ++i)
    {
        const uint32_t p = palette[i];
        if (p == rgb) return i;
        const int64_t dr = static_cast<int>((p >> 16) & 0xFF) - static_cast<int>((rgb >> 16) & 0xFF);
        const int64_t dg = static_cast<int>((p >> 8) & 0xFF) - static_cast<int>((rgb >> 8) & 0xFF);
        const int64_t db = static_cast<int>(p & 0xFF) - static_cast<int>(rgb & 0xFF);
        const int64_t d = dr * dr + dg * dg + db * db;
        if (d < bestDist)
        {
            bestDist = d;
            best = i;
        }
    }
    return best;
}

uint32_t Surface::Get(int x, int y) const
{
    const uint8_t* row = Row(y);
    switch (bpp)
    {
    case 32:
    {
        uint32_t v;
        std::memcpy(&v, row + x * 4, 4);
        return v & 0xFFFFFF;
    }
    case 24: return (uint32_t(row[x * 3 + 2]) << 16) | (uint32_t(row[x * 3 + 1]) << 8) | row[x * 3];
    case 16:
    {
        const uint32_t v = uint32_t(row[x * 2]) | (uint32_t(row[x * 2 + 1]) << 8);
        return (Expand(v, masks[0]) << 16) | (Expand(v, masks[1]) << 8) | Expand(v, masks[2]);
    }
    case 8:
    {
        const int i = row[x];
        return i < paletteSize ? palette[i] : 0;
    }
    case 4:
    {
        const int i = (x & 1) ? (row[x / 2] & 0x0F) : (row[x / 2] >> 4);
        return i < paletteSize ? palette[i] : 0;
    }
    case 1:
    {
        const int i = (row[x / 8] >> (7 - (x & 7))) & 1;
        return i < paletteSize ? palette[i] : 0;
    }
    default: return 0;
    }
}

uint32_t Surface::GetArgb(int x, int y) const
{
    if (bpp != 32) return 0xFF000000u | Get(x, y);
    uint32_t v;
    std::memcpy(&v, Row(y) + x * 4, 4);
    return v;
}

void Surface::SetArgb(int x, int y, uint32_t argb)
{
    if (bpp != 32) return Set(x, y, argb & 0xFFFFFF);
    std::memcpy(Row(y) + x * 4, &argb, 4);
}

void Surface::Set(int x, int y, uint32_t rgb)
{
    uint8_t* row = Row(y);
    switch (bpp)
    {
    case 32:
    {
        const uint32_t v = (rgb & 0xFFFFFF) | alphaFill;
        std::memcpy(row + x * 4, &v, 4);
        return;
    }
    case 24:
        row[x * 3] = static_cast<uint8_t>(rgb);
        row[x * 3 + 1] = static_cast<uint8_t>(rgb >> 8);
        row[x * 3 + 2] = static_cast<uint8_t>(rgb >> 16);
        return;
    case 16:
    {
        const uint32_t v = Pack((rgb >> 16) & 0xFF, masks[0]) | Pack((rgb >> 8) & 0xFF, masks[1]) | Pack(rgb & 0xFF, masks[2]);
        row[x * 2] = static_cast<uint8_t>(v);
        row[x * 2 + 1] = static_cast<uint8_t>(v >> 8);
        return;
    }
    case 8: row[x] = static_cast<uint8_t>(NearestIndex(rgb)); return;
    case 4:
    {
        const int i = NearestIndex(rgb);
        uint8_t& b = row[x / 2];
        b = (x & 1) ? static_cast<uint8_t>((b & 0xF0) | i) : static_cast<uint8_t>((b & 0x0F) | (i << 4));
        return;
    }
    case 1:
    {
        const int i = NearestIndex(rgb);
        const uint8_t bit = static_cast<uint8_t>(0x80 >> (x & 7));
        if (i) row[x / 8] |= bit;
        else row[x / 8] &= static_cast<uint8_t>(~bit);
        return;
    }
    default: return;
    }
}

int DibStride(int width, int bpp) { return static_cast<int>(((static_cast<int64_t>(width) * bpp + 31) / 32) * 4); }

Surface SurfaceOf(Bitmap& bm)
{
    Surface s;
    s.width = bm.width;
    s.height = bm.height;
    s.bpp = bm.bpp;
    s.step = bm.bottomUp ? -bm.stride : bm.stride;
    s.top = bm.bottomUp ? bm.bits + static_cast<ptrdiff_t>(bm.stride) * (bm.height - 1) : bm.bits;
    s.palette = bm.palette.data();
    s.paletteSize = static_cast<int>(bm.palette.size());
    std::memcpy(s.masks, bm.masks, sizeof(s.masks));
    s.monoDdb = bm.monoDdb;
    return s;
}

bool SurfaceOfDib(const BITMAPINFO* info, const void* bits, Surface& out, std::vector<uint32_t>& palette)
{
    if (!info || !bits) return false;
    const BITMAPINFOHEADER& h = info->bmiHeader;
    if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biWidth <= 0 || h.biHeight == 0 || h.biHeight == INT32_MIN) return false;
    const int bpp = h.biBitCount;
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) return false;
    if (h.biCompression != BI_RGB && !(h.biCompression == BI_BITFIELDS && (bpp == 16 || bpp == 32))) return false;
    const int height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
    if ((static_cast<int64_t>(h.biWidth) * bpp + 31) / 32 * 4 * height > (int64_t{1} << 30)) return false;
    const int stride = DibStride(h.biWidth, bpp);
    const auto* table = reinterpret_cast<const uint8_t*>(info) + h.biSize;
    palette.clear();
    if (bpp <= 8)
    {
        const DWORD n = h.biClrUsed ? std::min<DWORD>(h.biClrUsed, 1u << bpp) : (1u << bpp);
        for (DWORD i = 0; i < n; ++i)
        {
            RGBQUAD q;
            std::memcpy(&q, table + i * 4, 4);
            palette.push_back((uint32_t(q.rgbRed) << 16) | (uint32_t(q.rgbGreen) << 8) | q.rgbBlue);
        }
    }
    out = Surface{};
    out.width = h.biWidth;
    out.height = height;
    out.bpp = bpp;
    auto* base = static_cast<uint8_t*>(const_cast<void*>(bits));
    out.step = h.biHeight > 0 ? -stride : stride;
    out.top = h.biHeight > 0 ? base + static_cast<ptrdiff_t>(stride) * (height - 1) : base;
    out.palette = palette.data();
    out.paletteSize = static_cast<int>(palette.size());
    if (bpp == 16)
    {
        if (h.biCompression == BI_BITFIELDS) std::memcpy(out.masks, table, 12);
        else
        {
            out.masks[0] = 0x7C00;
            out.masks[1] = 0x03E0;
            out.masks[2] = 0x001F;
        }
    }
    return true;
}

Surface SurfaceOfDc(Dc& dc)
{
    Surface s;
    if (dc.dcKind == DcKind::Surface && dc.image && !dc.image->isNull())
    {
        s.top = dc.image->bits();
        s.step = dc.image->bytesPerLine();
        s.width = dc.image->width();
        s.height = dc.image->height();
        s.bpp = 32;
        s.alphaFill = 0xFF000000u;
    }
    else if (dc.dcKind == DcKind::Memory && dc.st.bitmap)
        s = SurfaceOf(*dc.st.bitmap);
    return s;
}
} // namespace halmora::gdi::detail

namespace halmora::gdi
{
using namespace detail;

namespace
{
HDC NewSurfaceDc(QImage* surface, const QRegion* clip)
{
    if (!surface || surface->isNull()) return nullptr;
    if (surface->format() != QImage::Format_RGB32 && surface->format() != QImage::Format_ARGB32_Premultiplied)
        *surface = surface->convertToFormat(QImage::Format_RGB32);
    auto dc = std::make_unique<Dc>();
    dc->dcKind = DcKind::Surface;
    dc->image = surface;
    if (clip)
    {
        dc->hasMetaClip = true;
        dc->metaClip = *clip;
    }
    HDC hdc = reinterpret_cast<HDC>(Register(std::move(dc)));
    // The default objects are selected through the common path so that reference counts hold.
    SelectObject(hdc, GetStockObject(BLACK_PEN));
    SelectObject(hdc, GetStockObject(WHITE_BRUSH));
    SelectObject(hdc, GetStockObject(SYSTEM_FONT));
    SelectPalette(hdc, reinterpret_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE)), FALSE);
    return hdc;
}
} // namespace

HDC CreateSurfaceDC(QImage* surface, const RECT* clip)
{
    if (!clip) return NewSurfaceDc(surface, nullptr);
    const QRegion area(ToQRect(*clip));
    return NewSurfaceDc(surface, &area);
}

HDC CreateSurfaceDC(QImage* surface, const QRegion& clip) { return NewSurfaceDc(surface, &clip); }

bool RegionArea(HRGN region, QRegion* out)
{
    auto* r = As<Region>(region, Kind::Region);
    if (!r) return false;
    if (out) *out = r->rgn;
    return true;
}

bool SetRegionArea(HRGN region, const QRegion& area)
{
    auto* r = As<Region>(region, Kind::Region);
    if (!r) return false;
    r->rgn = area;
    return true;
}

void DestroySurfaceDC(HDC hdc)
{
    Dc* dc = DcOf(hdc);
    if (dc && dc->dcKind == DcKind::Surface) DeleteDC(hdc);
}

QImage BitmapToImage(HBITMAP bitmap)
{
    auto* bm = As<Bitmap>(bitmap, Kind::Bitmap);
    if (!bm) return {};
    const Surface s = SurfaceOf(*bm);
    QImage out(bm->width, bm->height, QImage::Format_RGB32);
    for (int y = 0; y < bm->height; ++y)
    {
        auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < bm->width; ++x) row[x] = 0xFF000000u | s.Get(x, y);
    }
    return out;
}

HBITMAP BitmapFromImage(const QImage& image)
{
    if (image.isNull()) return nullptr;
    const QImage src = image.convertToFormat(QImage::Format_RGB32);
    HBITMAP hbm = CreateBitmap(src.width(), src.height(), 1, 32, nullptr);
    auto* bm = As<Bitmap>(hbm, Kind::Bitmap);
    if (!bm) return nullptr;
    for (int y = 0; y < src.height(); ++y)
        std::memcpy(bm->bits + static_cast<ptrdiff_t>(bm->stride) * y, src.constScanLine(y), static_cast<size_t>(src.width()) * 4);
    for (int y = 0; y < src.height(); ++y)
    {
        auto* row = reinterpret_cast<uint32_t*>(bm->bits + static_cast<ptrdiff_t>(bm->stride) * y);
        for (int x = 0; x < src.width(); ++x) row[x] &= 0xFFFFFF;
    }
    return hbm;
}
} // namespace halmora::gdi
