#include "GdiTestSupport.h"

#include <QImage>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

using namespace gdi_test;

namespace
{
TEST(GdiDib, RowOrderFollowsTheSignOfTheHeight)
{
    EnsureApp();
    for (const bool bottomUp : {true, false})
    {
        HDC dc = CreateCompatibleDC(nullptr);
        BITMAPINFO bi = Header32(4, bottomUp ? 3 : -3);
        uint32_t* bits = nullptr;
        HBITMAP bm = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, reinterpret_cast<void**>(&bits), nullptr, 0);
        ASSERT_NE(bm, nullptr);
        SelectObject(dc, bm);
        // Drawing on the top row shows in the first or the last row of memory.
        HBRUSH red = CreateSolidBrush(kRed);
        const RECT top{0, 0, 4, 1};
        FillRect(dc, &top, red);
        const int memoryRow = bottomUp ? 2 : 0;
        EXPECT_EQ(bits[memoryRow * 4] & 0xFFFFFF, 0xFF0000u) << bottomUp;
        EXPECT_EQ(bits[(2 - memoryRow) * 4] & 0xFFFFFF, 0u) << bottomUp;
        // And writes to memory show through the DC.
        bits[memoryRow * 4 + 1] = 0x00123456;
        EXPECT_EQ(GetPixel(dc, 1, 0), RGB(0x12, 0x34, 0x56));
        DIBSECTION ds{};
        EXPECT_EQ(GetObject(bm, sizeof(ds), &ds), static_cast<int>(sizeof(ds)));
        EXPECT_EQ(ds.dsBm.bmBits, bits);
        EXPECT_EQ(ds.dsBm.bmWidthBytes, 16);
        EXPECT_EQ(ds.dsBmih.biHeight, bottomUp ? 3 : -3);
        DeleteDC(dc);
        DeleteObject(bm);
        DeleteObject(red);
    }
}

TEST(GdiDib, PalettedAndLowDepthDibsReadTheirColourTable)
{
    EnsureApp();
    struct
    {
        BITMAPINFOHEADER h;
        RGBQUAD colors[2];
    } bi{};
    bi.h = Header32(8, -2).bmiHeader;
    bi.h.biBitCount = 1;
    bi.colors[0] = {0x00, 0x00, 0xFF, 0}; // red
    bi.colors[1] = {0xFF, 0x00, 0x00, 0}; // blue
    uint8_t* bits = nullptr;
    HBITMAP bm = CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&bi), DIB_RGB_COLORS, reinterpret_cast<void**>(&bits), nullptr, 0);
    ASSERT_NE(bm, nullptr);
    bits[0] = 0x81; // first and last pixel of row 0
    HDC dc = CreateCompatibleDC(nullptr);
    SelectObject(dc, bm);
    EXPECT_EQ(GetPixel(dc, 0, 0), kBlue);
    EXPECT_EQ(GetPixel(dc, 1, 0), kRed);
    EXPECT_EQ(GetPixel(dc, 7, 0), kBlue);
    // Drawing picks the nearest table colour.
    SetPixel(dc, 2, 1, RGB(10, 0, 200));
    EXPECT_EQ(bits[4] & 0x20, 0x20);
    DeleteDC(dc);
    DeleteObject(bm);
}

TEST(GdiDib, BadHeadersAreRefused)
{
    EnsureApp();
    void* bits = reinterpret_cast<void*>(1);
    BITMAPINFO bi = Header32(0, 4);
    EXPECT_EQ(CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0), nullptr);
    EXPECT_EQ(bits, nullptr);
    bi = Header32(4, 4);
    bi.bmiHeader.biBitCount = 7;
    EXPECT_EQ(CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0), nullptr);
    bi = Header32(100000, 100000); // 40 GB
    EXPECT_EQ(CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0), nullptr);
}

TEST(GdiBlt, RasterOperationTable)
{
    const COLORREF src = RGB(0xF0, 0x0F, 0xAA), dst = RGB(0xCC, 0x33, 0x55), pat = RGB(0x81, 0x42, 0x24);
    auto inv = [](COLORREF c) { return c ^ 0xFFFFFFu; };
    struct Case
    {
        DWORD rop;
        COLORREF expected;
    };
    const Case cases[] = {
        {SRCCOPY, src},
        {SRCPAINT, src | dst},
        {SRCAND, src & dst},
        {SRCINVERT, src ^ dst},
        {SRCERASE, src & inv(dst)},
        {NOTSRCCOPY, inv(src)},
        {NOTSRCERASE, inv(src | dst)},
        {MERGECOPY, src & pat},
        {MERGEPAINT, inv(src) | dst},
        {PATCOPY, pat},
        {PATPAINT, pat | inv(src) | dst},
        {PATINVERT, pat ^ dst},
        {DSTINVERT, inv(dst)},
        {BLACKNESS, 0},
        {WHITENESS, 0xFFFFFF},
    };
    Canvas from(3, 3, src);
    for (const Case& k : cases)
    {
        Canvas to(3, 3, dst);
        HBRUSH brush = CreateSolidBrush(pat);
        SelectObject(to.dc, brush);
        EXPECT_TRUE(BitBlt(to.dc, 1, 1, 1, 1, from.dc, 0, 0, k.rop));
        EXPECT_EQ(to.At(1, 1), k.expected) << std::hex << k.rop;
        EXPECT_EQ(to.At(0, 0), dst);
        EXPECT_EQ(to.At(2, 2), dst);
        SelectObject(to.dc, GetStockObject(WHITE_BRUSH));
        DeleteObject(brush);
    }
    Canvas to(2, 2, dst);
    EXPECT_FALSE(BitBlt(to.dc, 0, 0, 1, 1, nullptr, 0, 0, SRCCOPY)); // needs a source
    EXPECT_TRUE(PatBlt(to.dc, 0, 0, 1, 1, BLACKNESS));
    EXPECT_EQ(to.At(0, 0), kBlack);
    EXPECT_FALSE(PatBlt(to.dc, 0, 0, 1, 1, SRCCOPY));
}

TEST(GdiBlt, MonochromeConversionsUseTextAndBackgroundColours)
{
    EnsureApp();
    // Colour to mono: the source's background colour becomes white, the rest black.
    Canvas colour(2, 1, kRed);
    SetPixel(colour.dc, 1, 0, kBlue);
    SetBkColor(colour.dc, kRed);
    HDC monoDc = CreateCompatibleDC(nullptr);
    HBITMAP mono = CreateBitmap(2, 1, 1, 1, nullptr);
    SelectObject(monoDc, mono);
    BitBlt(monoDc, 0, 0, 2, 1, colour.dc, 0, 0, SRCCOPY);
    EXPECT_EQ(GetPixel(monoDc, 0, 0), kWhite);
    EXPECT_EQ(GetPixel(monoDc, 1, 0), kBlack);
    // Mono to colour: 0 bits take the target's text colour, 1 bits its background colour.
    Canvas target(2, 1);
    SetTextColor(target.dc, RGB(1, 2, 3));
    SetBkColor(target.dc, RGB(7, 8, 9));
    BitBlt(target.dc, 0, 0, 2, 1, monoDc, 0, 0, SRCCOPY);
    EXPECT_EQ(target.At(0, 0), RGB(7, 8, 9));
    EXPECT_EQ(target.At(1, 0), RGB(1, 2, 3));
    DeleteDC(monoDc);
    DeleteObject(mono);
}

TEST(GdiBlt, StretchMirrorsAndOverlappingMovesReadTheOldPixels)
{
    Canvas src(3, 1);
    SetPixel(src.dc, 0, 0, kRed);
    SetPixel(src.dc, 2, 0, kBlue);
    Canvas dst(6, 2);
    StretchBlt(dst.dc, 0, 0, 6, 1, src.dc, 0, 0, 3, 1, SRCCOPY);
    EXPECT_EQ(dst.At(0, 0), kRed);
    EXPECT_EQ(dst.At(1, 0), kRed);
    EXPECT_EQ(dst.At(2, 0), kWhite);
    EXPECT_EQ(dst.At(5, 0), kBlue);
    // A negative width mirrors: origin at the right edge.
    StretchBlt(dst.dc, 2, 1, -3, 1, src.dc, 0, 0, 3, 1, SRCCOPY);
    EXPECT_EQ(dst.At(0, 1), kBlue);
    EXPECT_EQ(dst.At(2, 1), kRed);

    // Scrolling inside one bitmap.
    Canvas c(5, 1);
    for (int x = 0; x < 5; ++x) SetPixel(c.dc, x, 0, RGB(x * 10, 0, 0));
    BitBlt(c.dc, 1, 0, 4, 1, c.dc, 0, 0, SRCCOPY);
    for (int x = 1; x < 5; ++x) EXPECT_EQ(c.At(x, 0), RGB((x - 1) * 10, 0, 0));
}

TEST(GdiBlt, TransparentBltSkipsTheKeyColour)
{
    Canvas src(2, 2, RGB(255, 0, 255));
    SetPixel(src.dc, 1, 1, kRed);
    Canvas dst(4, 4, kBlue);
    EXPECT_TRUE(TransparentBlt(dst.dc, 0, 0, 4, 4, src.dc, 0, 0, 2, 2, RGB(255, 0, 255)));
    EXPECT_EQ(dst.Count(kRed), 4);
    EXPECT_EQ(dst.Count(kBlue), 12);
    EXPECT_EQ(dst.At(3, 3), kRed);
    EXPECT_FALSE(TransparentBlt(dst.dc, 0, 0, -1, 4, src.dc, 0, 0, 2, 2, 0));
}

TEST(GdiBlt, AlphaBlendConstantAndPremultipliedAlpha)
{
    Canvas src(2, 1);
    Canvas dst(2, 1, RGB(100, 100, 100));
    // Constant alpha only: 200 over 100 at 128/255.
    src.bits[0] = 0x00C8C8C8;
    BLENDFUNCTION half{AC_SRC_OVER, 0, 128, 0};
    EXPECT_TRUE(AlphaBlend(dst.dc, 0, 0, 1, 1, src.dc, 0, 0, 1, 1, half));
    EXPECT_EQ(dst.At(0, 0), RGB(150, 150, 150));

    // Premultiplied per-pixel alpha: source alpha 64, colour already scaled (red 64).
    src.bits[1] = 0x40400000;
    BLENDFUNCTION perPixel{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    EXPECT_TRUE(AlphaBlend(dst.dc, 1, 0, 1, 1, src.dc, 1, 0, 1, 1, perPixel));
    // 64 + 100 * (255 - 64) / 255 = 64 + 74.9 -> 139; the others 100 * 191 / 255 = 74.9 -> 75.
    EXPECT_EQ(dst.At(1, 0), RGB(139, 75, 75));

    // Both together: the constant scales the source (alpha and colour) first.
    dst.Fill(RGB(100, 100, 100));
    BLENDFUNCTION both{AC_SRC_OVER, 0, 128, AC_SRC_ALPHA};
    src.bits[1] = 0xFFFF0000; // opaque red
    AlphaBlend(dst.dc, 1, 0, 1, 1, src.dc, 1, 0, 1, 1, both);
    EXPECT_EQ(dst.At(1, 0), RGB(128 + 50, 50, 50));

    // A source rectangle outside the source bitmap is refused.
    EXPECT_FALSE(AlphaBlend(dst.dc, 0, 0, 1, 1, src.dc, 1, 0, 2, 1, half));
}

TEST(GdiDib, GetAndSetDIBitsRoundTrip)
{
    Canvas c(3, 2);
    SetPixel(c.dc, 0, 0, kRed);
    SetPixel(c.dc, 2, 1, kBlue);
    HBITMAP ddb = CreateCompatibleBitmap(nullptr, 3, 2);
    BITMAPINFO bi = Header32(3, 2); // bottom-up
    uint32_t rows[6] = {};
    HDC screen = CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
    // Copy the canvas through bottom-up memory into a DDB and read it back.
    EXPECT_EQ(GetDIBits(screen, c.bitmap, 0, 2, rows, &bi, DIB_RGB_COLORS), 2);
    EXPECT_EQ(rows[0 * 3 + 2] & 0xFFFFFF, 0x0000FFu); // bottom row first
    EXPECT_EQ(rows[1 * 3 + 0] & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(SetDIBits(screen, ddb, 0, 2, rows, &bi, DIB_RGB_COLORS), 2);
    const QImage back = halmora::gdi::BitmapToImage(ddb);
    EXPECT_EQ(back.pixel(0, 0), 0xFFFF0000u);
    EXPECT_EQ(back.pixel(2, 1), 0xFF0000FFu);
    // Only the header is asked for.
    BITMAPINFO query{};
    query.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    EXPECT_NE(GetDIBits(screen, ddb, 0, 2, nullptr, &query, DIB_RGB_COLORS), 0);
    EXPECT_EQ(query.bmiHeader.biWidth, 3);
    EXPECT_EQ(query.bmiHeader.biBitCount, 32);
    DeleteDC(screen);
    DeleteObject(ddb);
}

TEST(GdiDib, StretchDIBitsCountsTheSourceFromTheBottomOfABottomUpDib)
{
    Canvas dst(2, 2);
    BITMAPINFO bi = Header32(1, 2); // bottom-up: memory row 0 is the bottom
    const uint32_t pixels[2] = {0x0000FF, 0xFF0000};
    // The source rectangle (0, 0) 1x1 is the bottom row: blue.
    EXPECT_EQ(StretchDIBits(dst.dc, 0, 0, 2, 1, 0, 0, 1, 1, pixels, &bi, DIB_RGB_COLORS, SRCCOPY), 1);
    EXPECT_EQ(dst.At(0, 0), kBlue);
    EXPECT_EQ(dst.At(1, 0), kBlue);
    EXPECT_EQ(SetDIBitsToDevice(dst.dc, 0, 0, 1, 2, 0, 0, 0, 2, pixels, &bi, DIB_RGB_COLORS), 2);
    EXPECT_EQ(dst.At(0, 0), kRed);
    EXPECT_EQ(dst.At(0, 1), kBlue);
}

TEST(GdiObjects, PatternAndHatchBrushesRepeatFromTheBrushOrigin)
{
    EnsureApp();
    HBITMAP pattern = CreateBitmap(2, 1, 1, 32, nullptr);
    HDC pdc = CreateCompatibleDC(nullptr);
    SelectObject(pdc, pattern);
    SetPixel(pdc, 0, 0, kRed);
    SetPixel(pdc, 1, 0, kBlue);
    DeleteDC(pdc);
    HBRUSH brush = CreatePatternBrush(pattern);
    Canvas c(4, 1);
    const RECT r{0, 0, 4, 1};
    FillRect(c.dc, &r, brush);
    EXPECT_EQ(c.At(0, 0), kRed);
    EXPECT_EQ(c.At(3, 0), kBlue);
    SetBrushOrgEx(c.dc, 1, 0, nullptr);
    FillRect(c.dc, &r, brush);
    EXPECT_EQ(c.At(0, 0), kBlue);
    DeleteObject(brush);
    DeleteObject(pattern);

    HBRUSH hatch = CreateHatchBrush(HS_VERTICAL, kBlack);
    Canvas h(16, 1);
    SetBkMode(h.dc, TRANSPARENT);
    FillRect(h.dc, &r, hatch);
    const RECT wide{0, 0, 16, 1};
    FillRect(h.dc, &wide, hatch);
    EXPECT_EQ(h.Count(kBlack), 2);
    EXPECT_EQ(h.Count(kWhite), 14);
    SetBkMode(h.dc, OPAQUE);
    SetBkColor(h.dc, kRed);
    FillRect(h.dc, &wide, hatch);
    EXPECT_EQ(h.Count(kRed), 14);
    DeleteObject(hatch);
}
} // namespace


namespace
{
TEST(GdiDib, LoadBitmapReadsTheProgramsBitmapFolder)
{
    EnsureApp();
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("gdi_bitmaps_" + std::to_string(::getpid()));
    fs::create_directories(dir / "bitmaps");
    // A 2 x 2 24-bit bottom-up file: bottom row red, blue; top row white, black.
    const uint8_t rows[2][8] = {{0, 0, 255, 255, 0, 0, 0, 0}, {255, 255, 255, 0, 0, 0, 0, 0}};
    BITMAPINFOHEADER ih = Header32(2, 2).bmiHeader;
    ih.biBitCount = 24;
    BITMAPFILEHEADER fh{0x4D42, static_cast<DWORD>(sizeof(fh) + sizeof(ih) + sizeof(rows)), 0, 0,
                        static_cast<DWORD>(sizeof(fh) + sizeof(ih))};
    {
        std::ofstream out(dir / "bitmaps" / "7.bmp", std::ios::binary);
        out.write(reinterpret_cast<const char*>(&fh), sizeof(fh));
        out.write(reinterpret_cast<const char*>(&ih), sizeof(ih));
        out.write(reinterpret_cast<const char*>(rows), sizeof(rows));
    }
    // The same file claiming its pixels begin inside its headers.
    for (const DWORD offset : {0u, static_cast<DWORD>(sizeof(fh))})
    {
        BITMAPFILEHEADER bad = fh;
        bad.bfOffBits = offset;
        std::ofstream out(dir / "bitmaps" / ("bad" + std::to_string(offset) + ".bmp"), std::ios::binary);
        out.write(reinterpret_cast<const char*>(&bad), sizeof(bad));
        out.write(reinterpret_cast<const char*>(&ih), sizeof(ih));
        out.write(reinterpret_cast<const char*>(rows), sizeof(rows));
    }
    const char* previous = std::getenv("HALMORA_RESOURCE_DIR");
    const std::string saved = previous ? previous : "";
    setenv("HALMORA_RESOURCE_DIR", dir.c_str(), 1);
    HBITMAP bm = LoadBitmap(nullptr, reinterpret_cast<LPCSTR>(static_cast<uintptr_t>(7)));
    EXPECT_EQ(LoadBitmap(nullptr, reinterpret_cast<LPCSTR>(static_cast<uintptr_t>(8))), nullptr);
    EXPECT_EQ(LoadBitmap(nullptr, "../bitmaps/7"), nullptr); // names stay inside the folder
    EXPECT_EQ(LoadBitmap(nullptr, "bad0"), nullptr);
    EXPECT_EQ(LoadBitmap(nullptr, ("bad" + std::to_string(sizeof(fh))).c_str()), nullptr);
    if (previous) setenv("HALMORA_RESOURCE_DIR", saved.c_str(), 1);
    else unsetenv("HALMORA_RESOURCE_DIR");
    fs::remove_all(dir);
    ASSERT_NE(bm, nullptr);
    const QImage img = halmora::gdi::BitmapToImage(bm);
    EXPECT_EQ(img.pixel(0, 1), 0xFFFF0000u);
    EXPECT_EQ(img.pixel(1, 1), 0xFF0000FFu);
    EXPECT_EQ(img.pixel(0, 0), 0xFFFFFFFFu);
    EXPECT_EQ(img.pixel(1, 0), 0xFF000000u);
    DeleteObject(bm);
}
} // namespace

namespace
{
TEST(GdiDib, GetDIBitsReducesTrueColourToTheSelectedPalette)
{
    Canvas c(2, 1);
    SetPixel(c.dc, 0, 0, RGB(250, 5, 5));
    SetPixel(c.dc, 1, 0, RGB(5, 5, 250));
    struct
    {
        LOGPALETTE head;
        PALETTEENTRY more[2];
    } lp{};
    lp.head.palVersion = 0x300;
    lp.head.palNumEntries = 3;
    lp.head.palPalEntry[0] = {0, 0, 0, 0};
    lp.more[0] = {0, 0, 255, 0};
    lp.more[1] = {255, 0, 0, 0};
    HPALETTE pal = CreatePalette(&lp.head);
    HDC screen = CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
    HPALETTE old = SelectPalette(screen, pal, FALSE);
    RealizePalette(screen);
    struct
    {
        BITMAPINFOHEADER h;
        RGBQUAD colors[256];
    } bi{};
    bi.h = Header32(2, -1).bmiHeader;
    bi.h.biBitCount = 8;
    uint8_t row[4] = {9, 9, 9, 9};
    EXPECT_EQ(GetDIBits(screen, c.bitmap, 0, 1, row, reinterpret_cast<BITMAPINFO*>(&bi), DIB_RGB_COLORS), 1);
    EXPECT_EQ(row[0], 2);
    EXPECT_EQ(row[1], 1);
    EXPECT_EQ(bi.colors[2].rgbRed, 255);
    SelectPalette(screen, old, FALSE);
    DeleteDC(screen);
    DeleteObject(pal);
}
} // namespace
