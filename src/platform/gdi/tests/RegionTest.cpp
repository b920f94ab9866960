#include "GdiTestSupport.h"

using namespace gdi_test;

namespace
{
TEST(GdiRegion, CombineModes)
{
    struct Case
    {
        int mode;
        int kind;
        RECT box;
        POINT in, out;
    };
    // a = (0,0)-(10,10), b = (5,5)-(15,15)
    const Case cases[] = {
        {RGN_AND, SIMPLEREGION, {5, 5, 10, 10}, {5, 5}, {4, 4}},
        {RGN_OR, COMPLEXREGION, {0, 0, 15, 15}, {14, 14}, {14, 0}},
        {RGN_XOR, COMPLEXREGION, {0, 0, 15, 15}, {0, 0}, {7, 7}},
        {RGN_DIFF, COMPLEXREGION, {0, 0, 10, 10}, {9, 0}, {9, 9}},
        {RGN_COPY, SIMPLEREGION, {0, 0, 10, 10}, {9, 9}, {10, 10}},
    };
    for (const Case& k : cases)
    {
        HRGN a = CreateRectRgn(0, 0, 10, 10);
        HRGN b = CreateRectRgn(5, 5, 15, 15);
        HRGN d = CreateRectRgn(0, 0, 0, 0);
        EXPECT_EQ(CombineRgn(d, a, b, k.mode), k.kind) << k.mode;
        RECT box{};
        EXPECT_EQ(GetRgnBox(d, &box), k.kind);
        EXPECT_EQ(box.left, k.box.left);
        EXPECT_EQ(box.top, k.box.top);
        EXPECT_EQ(box.right, k.box.right);
        EXPECT_EQ(box.bottom, k.box.bottom);
        EXPECT_TRUE(PtInRegion(d, k.in.x, k.in.y)) << k.mode;
        EXPECT_FALSE(PtInRegion(d, k.out.x, k.out.y)) << k.mode;
        for (HRGN r : {a, b, d}) DeleteObject(r);
    }
    HRGN a = CreateRectRgn(0, 0, 10, 10);
    EXPECT_EQ(CombineRgn(a, a, nullptr, RGN_AND), ERROR);
    EXPECT_EQ(CombineRgn(a, a, a, RGN_DIFF), NULLREGION);
    DeleteObject(a);
}

TEST(GdiRegion, OffsetAndCurvedRegions)
{
    HRGN r = CreateRectRgn(0, 0, 4, 4);
    EXPECT_EQ(OffsetRgn(r, 10, 20), SIMPLEREGION);
    EXPECT_TRUE(PtInRegion(r, 10, 20));
    EXPECT_TRUE(PtInRegion(r, 13, 23));
    EXPECT_FALSE(PtInRegion(r, 14, 23)); // right edge exclusive
    DeleteObject(r);

    HRGN round = CreateRoundRectRgn(0, 0, 20, 20, 10, 10);
    EXPECT_TRUE(PtInRegion(round, 10, 0));
    EXPECT_TRUE(PtInRegion(round, 10, 10));
    EXPECT_FALSE(PtInRegion(round, 0, 0)); // the corner is cut
    EXPECT_FALSE(PtInRegion(round, 20, 10));
    RECT box{};
    EXPECT_EQ(GetRgnBox(round, &box), COMPLEXREGION);
    EXPECT_EQ(box.right, 20);
    DeleteObject(round);

    const POINT tri[] = {{0, 0}, {10, 0}, {0, 10}};
    HRGN poly = CreatePolygonRgn(tri, 3, ALTERNATE);
    EXPECT_TRUE(PtInRegion(poly, 1, 1));
    EXPECT_FALSE(PtInRegion(poly, 8, 8));
    DeleteObject(poly);
}

TEST(GdiRegion, ClipRegionLimitsDrawingAndSelectObjectCopiesIt)
{
    Canvas c(10, 10);
    HRGN clip = CreateRectRgn(2, 2, 5, 5);
    EXPECT_EQ(reinterpret_cast<intptr_t>(SelectObject(c.dc, clip)), SIMPLEREGION);
    SetRectRgn(clip, 0, 0, 10, 10); // the DC kept its own copy
    HBRUSH red = CreateSolidBrush(kRed);
    const RECT all{0, 0, 10, 10};
    FillRect(c.dc, &all, red);
    EXPECT_EQ(c.Count(kRed), 9);
    HRGN got = CreateRectRgn(0, 0, 0, 0);
    EXPECT_EQ(GetClipRgn(c.dc, got), 1);
    EXPECT_TRUE(PtInRegion(got, 4, 4));
    EXPECT_FALSE(PtInRegion(got, 5, 5));
    SelectClipRgn(c.dc, nullptr);
    EXPECT_EQ(GetClipRgn(c.dc, got), 0);

    // FrameRgn paints the inner border of the region only.
    c.Fill(kWhite);
    SetRectRgn(clip, 1, 1, 9, 9);
    FrameRgn(c.dc, clip, red, 1, 1);
    EXPECT_EQ(c.Count(kRed), 28);
    EXPECT_EQ(c.At(1, 1), kRed);
    EXPECT_EQ(c.At(2, 2), kWhite);
    for (HGDIOBJ o : {static_cast<HGDIOBJ>(clip), static_cast<HGDIOBJ>(got), static_cast<HGDIOBJ>(red)}) DeleteObject(o);
}
} // namespace
