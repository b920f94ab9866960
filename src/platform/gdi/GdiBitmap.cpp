// Bitmaps: device-dependent bitmaps, DIB sections over caller-visible memory, the DIB
// transfer calls and the program's bitmap resources.
#include "platform/gdi/GdiInternal.h"

#include "platform/res/ResourceDir.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

using namespace halmora::gdi::detail;

namespace
{
// Larger bitmaps are refused rather than risking an allocation that cannot be met.
constexpr int64_t kMaxBitmapBytes = int64_t{1} << 30;

Bitmap* NewBitmap(int width, int height, int bpp, int stride)
{
    const int64_t bytes = static_cast<int64_t>(stride) * height;
    if (width <= 0 || height <= 0 || bytes <= 0 || bytes > kMaxBitmapBytes) return nullptr;
    auto bm = std::make_unique<Bitmap>();
    bm->width = width;
    bm->height = height;
    bm->bpp = bpp;
    bm->stride = stride;
    bm->storage = std::make_unique<uint8_t[]>(static_cast<size_t>(bytes)); // zeroed
    bm->bits = bm->storage.get();
    if (bpp == 16)
    {
        bm->masks[0] = 0x7C00;
        bm->masks[1] = 0x03E0;
        bm->masks[2] = 0x001F;
    }
    else if (bpp == 32 || bpp == 24)
    {
        bm->masks[0] = 0xFF0000;
        bm->masks[1] = 0x00FF00;
        bm->masks[2] = 0x0000FF;
    }
    return static_cast<Bitmap*>(Register(std::move(bm)));
}

int DdbStride(int width, int bpp) { return static_cast<int>(((static_cast<int64_t>(width) * bpp + 15) / 16) * 2); }

// Copies rows between a bitmap and DIB memory through the pixel accessors. Scan line n of
// a DIB counts from the bottom for a bottom-up layout, as the original does.
int TransferRows(Bitmap& bm, UINT start, UINT lines, const Surface& dib, bool toDib)
{
    Surface s = SurfaceOf(bm);
    Surface d = dib;
    const bool bottomUp = dib.step < 0;
    int done = 0;
    for (UINT i = 0; i < lines; ++i)
    {
        const int64_t scan = static_cast<int64_t>(start) + i;
        if (scan >= dib.height || scan >= bm.height) break;
        const int dibRow = bottomUp ? dib.height - 1 - static_cast<int>(scan) : static_cast<int>(scan);
        const int bmRow = bottomUp ? bm.height - 1 - static_cast<int>(scan) : static_cast<int>(scan);
        const int width = std::min(bm.width, dib.width);
        for (int x = 0; x < width; ++x)
        {
            if (toDib) d.Set(x, dibRow, s.Get(x, bmRow));
            else s.Set(x, bmRow, d.Get(x, dibRow));
        }
        ++done;
    }
    return done;
}

// The colours a true-colour bitmap is reduced to for a paletted DIB: the DC's own palette
// when one is selected, else black and white, the 16 VGA colours, or a 6x6x6 cube with greys.
std::vector<uint32_t> ReductionPalette(Dc& dc, int bpp)
{
    std::vector<uint32_t> out;
    const size_t limit = size_t{1} << bpp;
    if (dc.st.palette && dc.st.palette != Stock(DEFAULT_PALETTE) && dc.st.palette->entries.size() <= limit)
    {
        for (const PALETTEENTRY& e : dc.st.palette->entries) out.push_back((uint32_t(e.peRed) << 16) | (uint32_t(e.peGreen) << 8) | e.peBlue);
        return out;
    }
    if (bpp == 1) return {0x000000, 0xFFFFFF};
    if (bpp == 4)
    {
        for (const PALETTEENTRY& e : static_cast<Palette*>(Stock(DEFAULT_PALETTE))->entries)
            out.push_back((uint32_t(e.peRed) << 16) | (uint32_t(e.peGreen) << 8) | e.peBlue);
        return out;
    }
    if (bpp != 8) return out;
    for (uint32_t r = 0; r < 6; ++r)
        for (uint32_t g = 0; g < 6; ++g)
            for (uint32_t b = 0; b < 6; ++b) out.push_back((r * 51) << 16 | (g * 51) << 8 | (b * 51));
    for (uint32_t i = 1; i <= 40; ++i)
    {
        const uint32_t v = i * 255 / 41;
        out.push_back(v << 16 | v << 8 | v);
    }
    return out;
}

void WriteColorTable(BITMAPINFO* info, const std::vector<uint32_t>& palette)
{
    auto* table = reinterpret_cast<uint8_t*>(info) + info->bmiHeader.biSize;
    for (size_t i = 0; i < palette.size(); ++i)
    {
        const RGBQUAD q{static_cast<BYTE>(palette[i]), static_cast<BYTE>(palette[i] >> 8), static_cast<BYTE>(palette[i] >> 16), 0};
        std::memcpy(table + i * 4, &q, 4);
    }
}
} // namespace

HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits)
{
    if (planes != 1) return nullptr;
    if (bitsPerPixel != 1 && bitsPerPixel != 16 && bitsPerPixel != 24 && bitsPerPixel != 32) return nullptr;
    if (width == 0 || height == 0)
    {
        width = height = 1;
        bitsPerPixel = 1;
        bits = nullptr;
    }
    const int bpp = static_cast<int>(bitsPerPixel);
    Bitmap* bm = NewBitmap(std::abs(width), std::abs(height), bpp, DdbStride(std::abs(width), bpp));
    if (!bm) return nullptr;
    if (bpp == 1)
    {
        bm->monoDdb = true;
        bm->palette = {0x000000, 0xFFFFFF};
    }
    if (bits) std::memcpy(bm->bits, bits, static_cast<size_t>(bm->stride) * static_cast<size_t>(bm->height));
    return reinterpret_cast<HBITMAP>(static_cast<Object*>(bm));
}

HBITMAP CreateCompatibleBitmap(HDC hdc, int width, int height)
{
    Dc* dc = DcOf(hdc);
    if (hdc && !dc) return nullptr;
    if (width == 0 || height == 0) return CreateBitmap(1, 1, 1, 1, nullptr);
    if (width < 0 || height < 0) return nullptr;
    // A memory DC is compatible with the bitmap it holds: a fresh one makes monochrome bitmaps.
    int bpp = 32;
    if (dc && dc->dcKind == DcKind::Memory && dc->st.bitmap)
    {
        bpp = dc->st.bitmap->bpp;
        if (bpp != 1 && bpp != 16 && bpp != 24) bpp = 32;
    }
    return CreateBitmap(width, height, 1, static_cast<UINT>(bpp), nullptr);
}

HBITMAP CreateDIBSection(HDC hdc, const BITMAPINFO* info, UINT usage, void** ppvBits, HANDLE, DWORD)
{
    if (ppvBits) *ppvBits = nullptr;
    if (!info || usage != DIB_RGB_COLORS || (hdc && !DcOf(hdc))) return nullptr;
    // Validate the header through the same reader the blits use.
    static const uint8_t probe = 0;
    Surface layout;
    std::vector<uint32_t> palette;
    if (!SurfaceOfDib(info, &probe, layout, palette)) return nullptr;
    const BITMAPINFOHEADER& h = info->bmiHeader;
    Bitmap* bm = NewBitmap(layout.width, layout.height, layout.bpp, DibStride(layout.width, layout.bpp));
    if (!bm) return nullptr;
    bm->dib = true;
    bm->bottomUp = h.biHeight > 0;
    bm->palette = palette;
    if (h.biBitCount == 16 || (h.biBitCount == 32 && h.biCompression == BI_BITFIELDS))
        std::memcpy(bm->masks, layout.masks[0] ? layout.masks : bm->masks, sizeof(bm->masks));
    bm->header = h;
    bm->header.biSize = sizeof(BITMAPINFOHEADER);
    bm->header.biSizeImage = static_cast<DWORD>(bm->stride * bm->height);
    if (ppvBits) *ppvBits = bm->bits;
    return reinterpret_cast<HBITMAP>(static_cast<Object*>(bm));
}

int GetDIBits(HDC hdc, HBITMAP bitmap, UINT start, UINT lines, LPVOID bits, BITMAPINFO* info, UINT usage)
{
    auto* bm = As<Bitmap>(bitmap, Kind::Bitmap);
    if (!DcOf(hdc) || !bm || !info || usage != DIB_RGB_COLORS) return 0;
    BITMAPINFOHEADER& h = info->bmiHeader;
    if (h.biSize < sizeof(BITMAPINFOHEADER)) return 0;
    if (h.biBitCount == 0)
    {
        // Only the description is asked for.
        h.biWidth = bm->width;
        h.biHeight = bm->height;
        h.biPlanes = 1;
        h.biBitCount = static_cast<WORD>(bm->bpp);
        h.biCompression = BI_RGB;
        h.biSizeImage = static_cast<DWORD>(DibStride(bm->width, bm->bpp) * bm->height);
        h.biClrUsed = 0;
        if (!bits) return bm->height;
    }
    const int bpp = h.biBitCount;
    std::vector<uint32_t> palette;
    if (bpp <= 8)
    {
        if (bm->bpp == bpp && !bm->palette.empty()) palette = bm->palette;
        else palette = ReductionPalette(*DcOf(hdc), bpp);
        if (palette.empty()) return 0;
        palette.resize(size_t{1} << bpp, 0);
        WriteColorTable(info, palette);
        h.biClrUsed = 0;
    }
    h.biSizeImage = static_cast<DWORD>(DibStride(h.biWidth, bpp) * std::abs(h.biHeight));
    if (!bits) return bm->height;
    Surface dib;
    std::vector<uint32_t> readPalette;
    if (!SurfaceOfDib(info, bits, dib, readPalette)) return 0;
    dib.palette = palette.data();
    dib.paletteSize = static_cast<int>(palette.size());
    return TransferRows(*bm, start, lines, dib, true);
}

int SetDIBits(HDC, HBITMAP bitmap, UINT start, UINT lines, const void* bits, const BITMAPINFO* info, UINT usage)
{
    auto* bm = As<Bitmap>(bitmap, Kind::Bitmap);
    if (!bm || usage != DIB_RGB_COLORS) return 0;
    Surface dib;
    std::vector<uint32_t> palette;
    if (!SurfaceOfDib(info, bits, dib, palette)) return 0;
    return TransferRows(*bm, start, lines, dib, false);
}

HBITMAP LoadBitmapA(HINSTANCE, LPCSTR name)
{
    const auto id = reinterpret_cast<uintptr_t>(name);
    std::string base;
    if (id == 0) return nullptr;
    if (id < 0x10000) base = std::to_string(id);
    else
    {
        base = name;
        // A resource name names a file in the bitmap folder and nothing outside it.
        if (base.empty() || base.find('/') != std::string::npos || base.find('\\') != std::string::npos || base == "." || base == "..")
            return nullptr;
    }
    std::ifstream file(halmora::res::ResourceDir() + "/bitmaps/" + base + ".bmp", std::ios::binary);
    if (!file) return nullptr;
    const std::vector<char> data((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    BITMAPFILEHEADER fh;
    if (data.size() < sizeof(fh) + sizeof(BITMAPINFOHEADER)) return nullptr;
    std::memcpy(&fh, data.data(), sizeof(fh));
    // The pixels begin behind the two headers (an offset inside them would make the header
    // size negative) and inside the file.
    if (fh.bfType != 0x4D42 || fh.bfOffBits < sizeof(fh) + sizeof(BITMAPINFOHEADER) || fh.bfOffBits >= data.size())
        return nullptr;
    BITMAPINFOHEADER ih;
    std::memcpy(&ih, data.data() + sizeof(fh), sizeof(ih));
    // The header and colour table, copied so that they are aligned for reading.
    const size_t infoBytes = fh.bfOffBits - sizeof(fh);
    if (ih.biSize < sizeof(ih) || infoBytes < ih.biSize || ih.biWidth <= 0 || ih.biHeight == 0) return nullptr;
    std::vector<uint32_t> infoCopy((infoBytes + 3) / 4 + 256 + 3, 0);
    std::memcpy(infoCopy.data(), data.data() + sizeof(fh), infoBytes);
    const auto* info = reinterpret_cast<const BITMAPINFO*>(infoCopy.data());
    const int64_t rows = ih.biHeight < 0 ? -static_cast<int64_t>(ih.biHeight) : ih.biHeight;
    const int64_t need = static_cast<int64_t>(DibStride(ih.biWidth, ih.biBitCount)) * rows;
    if (need <= 0 || static_cast<int64_t>(data.size() - fh.bfOffBits) < need) return nullptr;
    HBITMAP hbm = CreateBitmap(ih.biWidth, static_cast<int>(rows), 1, 32, nullptr);
    if (!hbm) return nullptr;
    HDC screen = CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
    const int done = SetDIBits(screen, hbm, 0, static_cast<UINT>(rows), data.data() + fh.bfOffBits, info, DIB_RGB_COLORS);
    DeleteDC(screen);
    if (done <= 0)
    {
        DeleteObject(hbm);
        return nullptr;
    }
    return hbm;
}
