#include "GdiTestSupport.h"

#include <QImage>

using namespace gdi_test;

namespace
{
TEST(GdiFill, FillRectPaintsExactlyItsPixels)
{
    Canvas c(8, 8);
    HBRUSH red = CreateSolidBrush(kRed);
    const RECT r{2, 3, 5, 6};
    EXPECT_NE(FillRect(c.dc, &r, red), 0);
    EXPECT_EQ(c.Count(kRed), 9);
    EXPECT_EQ(c.Ink(kWhite).left, 2);
    EXPECT_EQ(c.Ink(kWhite).bottom, 6);
    // A system colour index + 1 stands for that colour's brush.
    const RECT all{0, 0, 8, 8};
    FillRect(c.dc, &all, reinterpret_cast<HBRUSH>(static_cast<intptr_t>(COLOR_WINDOWTEXT + 1)));
    EXPECT_EQ(c.Count(GetSysColor(COLOR_WINDOWTEXT)), 64);
    DeleteObject(red);
}

TEST(GdiShapes, RectangleOutlinesWithPenAndFillsWithBrush)
{
    Canvas c(10, 10);
    HPEN pen = CreatePen(PS_SOLID, 1, kBlack);
    HBRUSH brush = CreateSolidBrush(kRed);
    SelectObject(c.dc, pen);
    SelectObject(c.dc, brush);
    Rectangle(c.dc, 1, 1, 6, 5);
    // 5 x 4 box: 14 outline pixels, 3 x 2 inside; right and bottom exclusive.
    EXPECT_EQ(c.Count(kBlack), 14);
    EXPECT_EQ(c.Count(kRed), 6);
    EXPECT_EQ(c.At(5, 4), kBlack);
    EXPECT_EQ(c.At(6, 4), kWhite);
    EXPECT_EQ(c.At(5, 5), kWhite);

    // Without a pen the fill is one pixel smaller in each direction.
    c.Fill(kWhite);
    SelectObject(c.dc, GetStockObject(NULL_PEN));
    Rectangle(c.dc, 1, 1, 6, 5);
    EXPECT_EQ(c.Count(kRed), 4 * 3);

    // A hollow brush leaves the inside alone.
    c.Fill(kWhite);
    SelectObject(c.dc, pen);
    SelectObject(c.dc, GetStockObject(NULL_BRUSH));
    Rectangle(c.dc, 1, 1, 6, 5);
    EXPECT_EQ(c.Count(kBlack), 14);
    EXPECT_EQ(c.Count(kWhite), 100 - 14);

    SelectObject(c.dc, GetStockObject(BLACK_PEN));
    SelectObject(c.dc, GetStockObject(WHITE_BRUSH));
    DeleteObject(pen);
    DeleteObject(brush);
}

TEST(GdiShapes, LineToLeavesOutItsEndPoint)
{
    struct Case
    {
        POINT from, to;
        int pixels;
    };
    const Case cases[] = {
        {{1, 5}, {8, 5}, 7},  // right
        {{8, 5}, {1, 5}, 7},  // left
        {{5, 1}, {5, 8}, 7},  // down
        {{1, 1}, {7, 7}, 6},  // diagonal
        {{1, 2}, {8, 5}, 7},  // shallow: one pixel per column
        {{3, 3}, {3, 3}, 0},  // zero length draws nothing
    };
    for (const Case& k : cases)
    {
        Canvas c(10, 10);
        MoveToEx(c.dc, k.from.x, k.from.y, nullptr);
        LineTo(c.dc, k.to.x, k.to.y);
        EXPECT_EQ(c.Count(kBlack), k.pixels) << k.from.x << "," << k.from.y << " -> " << k.to.x << "," << k.to.y;
        EXPECT_EQ(c.At(k.to.x, k.to.y), kWhite);
        if (k.pixels) EXPECT_EQ(c.At(k.from.x, k.from.y), kBlack);
        POINT pos{};
        GetCurrentPositionEx(c.dc, &pos);
        EXPECT_EQ(pos.x, k.to.x);
        EXPECT_EQ(pos.y, k.to.y);
    }
}

TEST(GdiShapes, PolylineDrawsSharedVerticesOnceSoXorIsClean)
{
    Canvas c(10, 10);
    SetROP2(c.dc, R2_XORPEN);
    HPEN pen = CreatePen(PS_SOLID, 1, kWhite);
    SelectObject(c.dc, pen);
    const POINT pts[] = {{1, 1}, {6, 1}, {6, 6}, {1, 6}, {1, 1}};
    Polyline(c.dc, pts, 5);
    EXPECT_EQ(c.Count(kBlack), 20); // every corner inverted exactly once
    SelectObject(c.dc, GetStockObject(BLACK_PEN));
    DeleteObject(pen);
}

TEST(GdiRop, XorAndNotDrawingTwiceRestoresTheImage)
{
    Canvas c(16, 16);
    for (int i = 0; i < 16 * 16; ++i) c.bits[i] = static_cast<uint32_t>(i * 0x010203);
    const auto before = c.Snapshot();
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(0x5A, 0xC3, 0x11));
    HPEN wide = CreatePen(PS_SOLID, 3, RGB(0x12, 0x34, 0x56));
    HBRUSH brush = CreateSolidBrush(RGB(0x0F, 0xF0, 0x3C));
    SelectObject(c.dc, brush);
    const RECT r{2, 2, 13, 11};
    for (int rop : {R2_XORPEN, R2_NOT, R2_NOTXORPEN})
    {
        SetROP2(c.dc, rop);
        for (int pass = 0; pass < 2; ++pass)
        {
            SelectObject(c.dc, pen);
            MoveToEx(c.dc, 0, 0, nullptr);
            LineTo(c.dc, 15, 9);
            Rectangle(c.dc, 3, 3, 12, 12);
            Ellipse(c.dc, 1, 2, 14, 15);
            SelectObject(c.dc, wide);
            MoveToEx(c.dc, 2, 14, nullptr);
            LineTo(c.dc, 14, 4);
        }
        EXPECT_EQ(c.Snapshot(), before) << "ROP2 " << rop;
    }
    InvertRect(c.dc, &r);
    EXPECT_NE(c.Snapshot(), before);
    InvertRect(c.dc, &r);
    DrawFocusRect(c.dc, &r);
    EXPECT_NE(c.Snapshot(), before);
    DrawFocusRect(c.dc, &r);
    EXPECT_EQ(c.Snapshot(), before);
    SelectObject(c.dc, GetStockObject(BLACK_PEN));
    SelectObject(c.dc, GetStockObject(WHITE_BRUSH));
    DeleteObject(pen);
    DeleteObject(wide);
    DeleteObject(brush);
}

TEST(GdiRop, Rop2TruthTable)
{
    struct Case
    {
        int rop;
        COLORREF expected; // pen 0x00FF00FF-ish over destination 0x0000FFFF-ish
    };
    const COLORREF pen = RGB(0xF0, 0xF0, 0x00), dst = RGB(0xCC, 0x00, 0xFF);
    const Case cases[] = {
        {R2_BLACK, RGB(0, 0, 0)},           {R2_WHITE, RGB(255, 255, 255)},   {R2_COPYPEN, pen},
        {R2_NOP, dst},                      {R2_NOT, RGB(0x33, 0xFF, 0x00)},  {R2_XORPEN, RGB(0x3C, 0xF0, 0xFF)},
        {R2_MASKPEN, RGB(0xC0, 0x00, 0x00)}, {R2_MERGEPEN, RGB(0xFC, 0xF0, 0xFF)}, {R2_NOTCOPYPEN, RGB(0x0F, 0x0F, 0xFF)},
    };
    for (const Case& k : cases)
    {
        Canvas c(2, 1, dst);
        HPEN p = CreatePen(PS_SOLID, 1, pen);
        SelectObject(c.dc, p);
        SetROP2(c.dc, k.rop);
        MoveToEx(c.dc, 0, 0, nullptr);
        LineTo(c.dc, 1, 0);
        EXPECT_EQ(c.At(0, 0), k.expected) << "ROP2 " << k.rop;
        EXPECT_EQ(c.At(1, 0), dst);
        SelectObject(c.dc, GetStockObject(BLACK_PEN));
        DeleteObject(p);
    }
}

TEST(GdiShapes, StyledPenGapsTakeTheBackgroundOnlyWhenOpaque)
{
    Canvas c(12, 2);
    HPEN dot = CreatePen(PS_DOT, 1, kBlack);
    SelectObject(c.dc, dot);
    SetBkColor(c.dc, kRed);
    SetBkMode(c.dc, TRANSPARENT);
    MoveToEx(c.dc, 0, 0, nullptr);
    LineTo(c.dc, 12, 0);
    SetBkMode(c.dc, OPAQUE);
    MoveToEx(c.dc, 0, 1, nullptr);
    LineTo(c.dc, 12, 1);
    int dots = 0;
    for (int x = 0; x < 12; ++x)
    {
        const bool on = c.At(x, 0) == kBlack;
        dots += on;
        EXPECT_EQ(c.At(x, 1), on ? kBlack : kRed) << x;
        if (!on) EXPECT_EQ(c.At(x, 0), kWhite);
    }
    EXPECT_GT(dots, 0);
    EXPECT_LT(dots, 12);
    SelectObject(c.dc, GetStockObject(BLACK_PEN));
    DeleteObject(dot);
}

TEST(GdiShapes, EllipseStaysInsideItsBox)
{
    Canvas c(20, 20);
    HBRUSH brush = CreateSolidBrush(kRed);
    SelectObject(c.dc, brush);
    Ellipse(c.dc, 2, 3, 18, 15);
    const RECT ink = c.Ink(kWhite);
    EXPECT_GE(ink.left, 2);
    EXPECT_GE(ink.top, 3);
    EXPECT_LE(ink.right, 18);
    EXPECT_LE(ink.bottom, 15);
    EXPECT_GE(ink.right, 17);
    EXPECT_EQ(c.At(10, 9), kRed);     // filled inside
    EXPECT_EQ(c.At(2, 3), kWhite);    // corners stay clear
    EXPECT_EQ(c.At(10, 3), kBlack);   // outline at the top middle
    SelectObject(c.dc, GetStockObject(WHITE_BRUSH));
    DeleteObject(brush);
}

TEST(GdiDc, OriginsClipAndSavedStates)
{
    Canvas c(10, 10);
    HBRUSH red = CreateSolidBrush(kRed);
    SetViewportOrgEx(c.dc, 3, 2, nullptr);
    SetWindowOrgEx(c.dc, 1, 0, nullptr);
    const int level = SaveDC(c.dc);
    EXPECT_EQ(level, 1);
    IntersectClipRect(c.dc, 0, 0, 4, 4); // device (2,2)-(6,6)
    ExcludeClipRect(c.dc, 0, 0, 2, 2);   // device (2,2)-(4,4)
    const RECT all{-10, -10, 20, 20};
    FillRect(c.dc, &all, red);
    EXPECT_EQ(c.Count(kRed), 16 - 4);
    EXPECT_EQ(c.At(2, 2), kWhite);
    EXPECT_EQ(c.At(5, 5), kRed);
    RECT box{};
    EXPECT_EQ(GetClipBox(c.dc, &box), COMPLEXREGION);
    EXPECT_EQ(box.left, 0);
    EXPECT_EQ(box.right, 4);
    EXPECT_TRUE(RestoreDC(c.dc, -1));
    EXPECT_FALSE(RestoreDC(c.dc, -1));
    c.Fill(kWhite);
    FillRect(c.dc, &all, red);
    EXPECT_EQ(c.Count(kRed), 100); // the clip went with the saved state
    POINT org{};
    GetViewportOrgEx(c.dc, &org);
    EXPECT_EQ(org.x, 3);
    EXPECT_EQ(GetPixel(c.dc, -2, -2), kRed);       // logical (-2,-2) is device (0,0)
    EXPECT_EQ(GetPixel(c.dc, 100, 0), CLR_INVALID); // outside the surface
    DeleteObject(red);
}

TEST(GdiObjects, SelectedObjectsOutliveDeleteUntilDeselected)
{
    EnsureApp();
    HDC dc = CreateCompatibleDC(nullptr);
    HPEN pen = CreatePen(PS_SOLID, 2, kRed);
    EXPECT_EQ(SelectObject(dc, pen), GetStockObject(BLACK_PEN));
    EXPECT_TRUE(DeleteObject(pen));
    EXPECT_EQ(GetObjectType(pen), static_cast<DWORD>(OBJ_PEN)); // still held by the DC
    LOGPEN lp{};
    EXPECT_EQ(GetObject(pen, sizeof(lp), &lp), static_cast<int>(sizeof(lp)));
    EXPECT_EQ(lp.lopnWidth.x, 2);
    SelectObject(dc, GetStockObject(BLACK_PEN));
    EXPECT_EQ(GetObjectType(pen), 0u); // gone now; the stale handle is refused
    EXPECT_FALSE(DeleteObject(pen));
    EXPECT_EQ(SelectObject(dc, pen), nullptr);
    EXPECT_TRUE(DeleteObject(GetStockObject(WHITE_BRUSH))); // stock objects survive
    EXPECT_EQ(GetObjectType(GetStockObject(WHITE_BRUSH)), static_cast<DWORD>(OBJ_BRUSH));

    // A bitmap lives in one DC at a time and cannot be deleted while it is there.
    HBITMAP bm = CreateCompatibleBitmap(dc, 4, 4);
    BITMAP info{};
    GetObject(bm, sizeof(info), &info);
    EXPECT_EQ(info.bmBitsPixel, 1); // a fresh memory DC holds a monochrome bitmap
    HDC other = CreateCompatibleDC(nullptr);
    EXPECT_NE(SelectObject(dc, bm), nullptr);
    EXPECT_EQ(SelectObject(other, bm), nullptr);
    EXPECT_FALSE(DeleteObject(bm));
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSY), 96);
    DeleteDC(dc);
    EXPECT_TRUE(DeleteObject(bm));
    DeleteDC(other);
    EXPECT_FALSE(DeleteDC(other));
}

TEST(GdiSurfaceDc, DrawsIntoTheImageInsideThePaintRectangle)
{
    EnsureApp();
    QImage image(20, 10, QImage::Format_RGB32);
    image.fill(Qt::white);
    const RECT paint{5, 0, 15, 10};
    HDC dc = halmora::gdi::CreateSurfaceDC(&image, &paint);
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(GetDeviceCaps(dc, HORZRES), 20);
    EXPECT_EQ(GetDeviceCaps(dc, VERTRES), 10);
    HBRUSH blue = CreateSolidBrush(kBlue);
    const RECT all{0, 0, 20, 10};
    FillRect(dc, &all, blue);
    EXPECT_EQ(image.pixel(4, 5), 0xFFFFFFFFu);
    EXPECT_EQ(image.pixel(5, 5), 0xFF0000FFu);
    EXPECT_EQ(image.pixel(14, 9), 0xFF0000FFu);
    EXPECT_EQ(image.pixel(15, 5), 0xFFFFFFFFu);
    // A selected clip cannot widen the paint rectangle.
    HRGN wide = CreateRectRgn(0, 0, 20, 10);
    SelectClipRgn(dc, wide);
    RECT box{};
    GetClipBox(dc, &box);
    EXPECT_EQ(box.left, 5);
    EXPECT_EQ(box.right, 15);
    DeleteObject(wide);
    halmora::gdi::DestroySurfaceDC(dc);
    DeleteObject(blue);
}

TEST(GdiShapes, DrawEdgeRaisedUsesLightAndShadowColours)
{
    Canvas c(6, 6);
    RECT r{0, 0, 6, 6};
    DrawEdge(c.dc, &r, EDGE_RAISED, BF_RECT | BF_ADJUST);
    EXPECT_EQ(c.At(0, 0), GetSysColor(COLOR_3DLIGHT));
    EXPECT_EQ(c.At(5, 5), GetSysColor(COLOR_3DDKSHADOW));
    EXPECT_EQ(c.At(1, 1), GetSysColor(COLOR_BTNHIGHLIGHT));
    EXPECT_EQ(c.At(4, 4), GetSysColor(COLOR_BTNSHADOW));
    EXPECT_EQ(c.At(2, 2), kWhite);
    EXPECT_EQ(r.left, 2);
    EXPECT_EQ(r.right, 4);
}
} // namespace

namespace
{
TEST(GdiShapes, ShapesFarLargerThanTheSurfaceCostOnlyTheSurface)
{
    Canvas c(8, 8);
    HBRUSH red = CreateSolidBrush(kRed);
    SelectObject(c.dc, red);
    SelectObject(c.dc, GetStockObject(NULL_PEN));
    // A 2,000,000 pixel wide ellipse would need terabytes as one mask.
    Ellipse(c.dc, -1000000, -1000000, 1000000, 1000000);
    EXPECT_EQ(c.Count(kRed), 64);
    HPEN wide = CreatePen(PS_SOLID, 3, kBlue);
    SelectObject(c.dc, wide);
    MoveToEx(c.dc, -5000000, 4, nullptr);
    LineTo(c.dc, 5000000, 4);
    EXPECT_EQ(c.At(0, 4), kBlue);
    EXPECT_EQ(c.At(7, 4), kBlue);
    EXPECT_FALSE(BitBlt(c.dc, 0, 0, 1 << 30, 1, c.dc, 0, 0, SRCCOPY));
    SelectObject(c.dc, GetStockObject(BLACK_PEN));
    SelectObject(c.dc, GetStockObject(WHITE_BRUSH));
    DeleteObject(wide);
    DeleteObject(red);
}
} // namespace

TEST(GdiScroll, ScrollDcMovesBitsInsideTheClipAndReportsWhatWasUncovered)
{
    struct Case
    {
        const char* name;
        int dx, dy;
        RECT scroll;
        bool hasClip;
        RECT clip;
        QRegion moved;   // destination pixels that must hold the bits from (x - dx, y - dy)
        QRegion update;  // the uncovered area
        QRect untouched; // must keep its own pixels
    };
    const Case cases[] = {
        // The track display's step: x + 4 .. right edge moved 4 px left; the strip at the right is new.
        {"left by 4", -4, 0, {6, 0, 20, 8}, false, {}, QRegion(2, 0, 14, 8), QRegion(16, 0, 4, 8), QRect(0, 0, 2, 8)},
        {"down, clipped", 0, 2, {0, 0, 20, 8}, true, {4, 0, 12, 8}, QRegion(4, 2, 8, 6), QRegion(4, 0, 8, 2), QRect(0, 0, 4, 8)},
        {"out of reach", 30, 0, {0, 0, 20, 8}, false, {}, QRegion(), QRegion(0, 0, 20, 8), QRect()},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Canvas canvas(20, 8);
        auto original = [](int x, int y) { return RGB(static_cast<BYTE>(x * 12), static_cast<BYTE>(y * 30), 7); };
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 20; ++x) SetPixelV(canvas.dc, x, y, original(x, y));
        HRGN update = CreateRectRgn(0, 0, 0, 0);
        RECT box{-1, -1, -1, -1};
        ASSERT_TRUE(ScrollDC(canvas.dc, c.dx, c.dy, &c.scroll, c.hasClip ? &c.clip : nullptr, update, &box));
        for (const QRect& r : c.moved)
            for (int y = r.top(); y <= r.bottom(); ++y)
                for (int x = r.left(); x <= r.right(); ++x) ASSERT_EQ(canvas.At(x, y), original(x - c.dx, y - c.dy)) << x << "," << y;
        for (int y = c.untouched.top(); y <= c.untouched.bottom(); ++y)
            for (int x = c.untouched.left(); x <= c.untouched.right(); ++x) ASSERT_EQ(canvas.At(x, y), original(x, y)) << x << "," << y;
        RECT expected{};
        const QRect b = c.update.boundingRect();
        if (!b.isEmpty()) expected = RECT{b.left(), b.top(), b.right() + 1, b.bottom() + 1};
        EXPECT_EQ(std::memcmp(&box, &expected, sizeof box), 0);
        HRGN exact = CreateRectRgn(0, 0, 0, 0);
        for (const QRect& r : c.update)
        {
            HRGN part = CreateRectRgn(r.left(), r.top(), r.right() + 1, r.bottom() + 1);
            CombineRgn(exact, exact, part, RGN_OR);
            DeleteObject(part);
        }
        EXPECT_TRUE(EqualRgn(update, exact));
        DeleteObject(exact);
        DeleteObject(update);
    }
    EXPECT_FALSE(ScrollDC(nullptr, 1, 0, nullptr, nullptr, nullptr, nullptr));
}
