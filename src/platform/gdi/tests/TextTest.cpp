#include "GdiTestSupport.h"

#include <cstring>

using namespace gdi_test;

namespace
{
struct TextCanvas : Canvas
{
    explicit TextCanvas(int width = 200, int height = 60, int fontHeight = -16) : Canvas(width, height)
    {
        font = CreateFontA(fontHeight, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "Any Face");
        oldFont = SelectObject(dc, font);
        SetBkMode(dc, TRANSPARENT);
    }
    ~TextCanvas()
    {
        SelectObject(dc, oldFont);
        DeleteObject(font);
    }
    HFONT font;
    HGDIOBJ oldFont;
};

TEST(GdiText, MetricsFollowTheLogFontHeight)
{
    TextCanvas c(10, 10, -20);
    TEXTMETRICA tm{};
    ASSERT_TRUE(GetTextMetrics(c.dc, &tm));
    // A negative height is the character height: the cell adds the internal leading.
    EXPECT_EQ(tm.tmHeight, tm.tmAscent + tm.tmDescent);
    EXPECT_EQ(tm.tmHeight - tm.tmInternalLeading, 20);
    EXPECT_TRUE(tm.tmPitchAndFamily & TMPF_FIXED_PITCH); // set means variable pitch

    HFONT cell = CreateFontA(30, 0, 0, 0, FW_BOLD, 0, 0, 0, 0, 0, 0, 0, FIXED_PITCH, "");
    SelectObject(c.dc, cell);
    GetTextMetrics(c.dc, &tm);
    EXPECT_NEAR(tm.tmHeight, 30, 1); // a positive height is the cell height
    EXPECT_EQ(tm.tmWeight, FW_BOLD);
    EXPECT_FALSE(tm.tmPitchAndFamily & TMPF_FIXED_PITCH);
    SIZE i{}, m{};
    GetTextExtentPoint32(c.dc, "iii", 3, &i);
    GetTextExtentPoint32(c.dc, "MMM", 3, &m);
    EXPECT_EQ(i.cx, m.cx); // the fixed-pitch face
    EXPECT_EQ(i.cy, tm.tmHeight);
    SelectObject(c.dc, c.font);
    DeleteObject(cell);

    LOGFONTA lf{};
    EXPECT_EQ(GetObject(c.font, sizeof(lf), &lf), static_cast<int>(sizeof(lf)));
    EXPECT_EQ(lf.lfHeight, -20);
    EXPECT_STREQ(lf.lfFaceName, "Any Face");
}

TEST(GdiText, TextOutInkLiesInsideTheMeasuredExtent)
{
    TextCanvas c;
    SIZE size{};
    ASSERT_TRUE(GetTextExtentPoint32A(c.dc, "Halmora", 7, &size));
    EXPECT_GT(size.cx, 30);
    TextOutA(c.dc, 10, 5, "Halmora", 7);
    const RECT ink = c.Ink(kWhite);
    EXPECT_GE(ink.left, 10);
    EXPECT_LE(ink.right, 10 + size.cx + 1);
    EXPECT_GE(ink.top, 5);
    EXPECT_LE(ink.bottom, 5 + size.cy);
    EXPECT_GT(ink.right - ink.left, size.cx * 3 / 4);
    // Antialiasing is off: only the text colour and the background appear.
    EXPECT_EQ(c.Count(kBlack) + c.Count(kWhite), c.w * c.h);

    // A font that asks for antialiasing gets blended edge pixels.
    c.Fill(kWhite);
    HFONT smooth = CreateFontA(-16, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, ANTIALIASED_QUALITY, 0, "");
    SelectObject(c.dc, smooth);
    TextOutA(c.dc, 10, 5, "Halmora", 7);
    EXPECT_GT(c.w * c.h - c.Count(kBlack) - c.Count(kWhite), 10);
    SelectObject(c.dc, c.font);
    DeleteObject(smooth);
}

TEST(GdiText, TextAlignMovesTheReferencePoint)
{
    struct Case
    {
        UINT align;
        int leftOffset; // in text widths from the reference x, times 2
    };
    for (const Case& k : {Case{TA_LEFT, 0}, Case{TA_CENTER, -1}, Case{TA_RIGHT, -2}})
    {
        TextCanvas c;
        SIZE size{};
        GetTextExtentPoint32A(c.dc, "IIII", 4, &size);
        TEXTMETRICA tm{};
        GetTextMetrics(c.dc, &tm);
        SetTextAlign(c.dc, k.align | TA_BASELINE);
        TextOutA(c.dc, 100, 40, "IIII", 4);
        const RECT ink = c.Ink(kWhite);
        EXPECT_NEAR(ink.left, 100 + k.leftOffset * size.cx / 2, 3) << k.align;
        EXPECT_LE(ink.bottom, 40); // the baseline is at y
        EXPECT_GE(ink.top, 40 - tm.tmAscent);
    }
}

TEST(GdiText, ExtTextOutOpaquesAndClipsToItsRectangle)
{
    TextCanvas c;
    SetBkColor(c.dc, kRed);
    const RECT r{5, 5, 25, 15};
    // No text at all: a colour fill, a common idiom.
    EXPECT_TRUE(ExtTextOutA(c.dc, 0, 0, ETO_OPAQUE, &r, nullptr, 0, nullptr));
    EXPECT_EQ(c.Count(kRed), 200);
    c.Fill(kWhite);
    ExtTextOutA(c.dc, 5, 5, ETO_CLIPPED, &r, "WWWWWWWW", 8, nullptr);
    const RECT ink = c.Ink(kWhite);
    EXPECT_GE(ink.left, 5);
    EXPECT_LE(ink.right, 25);
    EXPECT_LE(ink.bottom, 15);
    EXPECT_GT(c.Count(kBlack), 0);
    // Explicit advances place every character.
    c.Fill(kWhite);
    const INT dx[3] = {40, 40, 40};
    ExtTextOutA(c.dc, 0, 20, 0, nullptr, "III", 3, dx);
    EXPECT_GT(c.Ink(kWhite).right, 80);
}

TEST(GdiText, CalcRectAgreesWithTheDrawnText)
{
    struct Case
    {
        const char* text;
        UINT format;
    };
    const Case cases[] = {
        {"Single line text", DT_SINGLELINE | DT_NOPREFIX},
        {"First line\nSecond, longer line\nThird", DT_NOPREFIX},
        {"Some words that will have to wrap onto more lines", DT_WORDBREAK},
        {"Tabs\tand\tstops", DT_SINGLELINE | DT_EXPANDTABS},
    };
    for (const Case& k : cases)
    {
        TextCanvas c(300, 200);
        // Measure, then draw into the measured rectangle, as callers do.
        RECT calc{10, 10, (k.format & DT_WORDBREAK) ? 130 : 290, 10};
        const int height = DrawTextA(c.dc, k.text, -1, &calc, k.format | DT_CALCRECT);
        EXPECT_EQ(height, calc.bottom - calc.top) << k.text;
        EXPECT_EQ(c.Count(kBlack), 0) << "measuring draws nothing";
        RECT draw = calc;
        EXPECT_EQ(DrawTextA(c.dc, k.text, -1, &draw, k.format), height) << k.text;
        const RECT ink = c.Ink(kWhite);
        EXPECT_GE(ink.left, calc.left) << k.text;
        EXPECT_LE(ink.right, calc.right + 1) << k.text;
        EXPECT_GE(ink.top, calc.top) << k.text;
        EXPECT_LE(ink.bottom, calc.bottom) << k.text;
        EXPECT_GE(ink.right, calc.right - 3) << k.text;      // the width is used, not just bounded
        EXPECT_GE(ink.bottom, calc.bottom - 6) << k.text;
        if (k.format & DT_WORDBREAK) EXPECT_LE(calc.right, 130) << k.text;
    }
}

TEST(GdiText, DrawTextAlignsInsideItsRectangle)
{
    struct Case
    {
        UINT format;
        bool right, bottom, centerX, centerY;
    };
    const Case cases[] = {
        {DT_SINGLELINE, false, false, false, false},
        {DT_SINGLELINE | DT_RIGHT | DT_BOTTOM, true, true, false, false},
        {DT_SINGLELINE | DT_CENTER | DT_VCENTER, false, false, true, true},
    };
    for (const Case& k : cases)
    {
        TextCanvas c(200, 100);
        RECT r{0, 0, 200, 100};
        RECT calc = r;
        DrawTextA(c.dc, "Mix", -1, &calc, k.format | DT_CALCRECT);
        const int w = calc.right - calc.left, h = calc.bottom - calc.top;
        const int ret = DrawTextA(c.dc, "Mix", -1, &r, k.format);
        const RECT ink = c.Ink(kWhite);
        if (k.right) EXPECT_GE(ink.right, 197);
        if (k.bottom) EXPECT_GT(ink.bottom, 100 - h / 2);
        if (k.centerX) EXPECT_NEAR((ink.left + ink.right) / 2, 100, 3);
        if (k.centerY) EXPECT_NEAR(ret, (100 - h) / 2 + h, 1); // offset to the bottom of the text
        if (!k.right && !k.centerX) EXPECT_LE(ink.left, 2);
        EXPECT_LE(ink.right - ink.left, w + 1);
    }
}

TEST(GdiText, EllipsesKeepTheTextInsideTheRectangle)
{
    TextCanvas c(300, 40);
    const char* path = "/home/user/projects/a very long folder name/session.zez";
    for (UINT ellipsis : {DT_END_ELLIPSIS, DT_PATH_ELLIPSIS, DT_WORD_ELLIPSIS})
    {
        RECT r{0, 0, 120, 20};
        DrawTextA(c.dc, path, -1, &r, DT_SINGLELINE | DT_NOPREFIX | ellipsis | DT_CALCRECT);
        EXPECT_LE(r.right, 120) << ellipsis;
        EXPECT_GT(r.right, 60) << ellipsis;
    }
    // The path form keeps the file name.
    c.Fill(kWhite);
    RECT full{0, 0, 300, 20};
    DrawTextA(c.dc, "...", -1, &full, DT_SINGLELINE | DT_NOPREFIX | DT_CALCRECT);
    RECT name{0, 0, 300, 20};
    DrawTextA(c.dc, ".../session.zez", -1, &name, DT_SINGLELINE | DT_NOPREFIX | DT_CALCRECT);
    RECT r{0, 0, 120, 20};
    DrawTextA(c.dc, path, -1, &r, DT_SINGLELINE | DT_NOPREFIX | DT_PATH_ELLIPSIS | DT_CALCRECT);
    EXPECT_GE(r.right, name.right);
    // Text that fits is left alone.
    RECT fits{0, 0, 300, 20}, plain{0, 0, 300, 20};
    DrawTextA(c.dc, "short", -1, &fits, DT_SINGLELINE | DT_END_ELLIPSIS | DT_CALCRECT);
    DrawTextA(c.dc, "short", -1, &plain, DT_SINGLELINE | DT_CALCRECT);
    EXPECT_EQ(fits.right, plain.right);
}

TEST(GdiText, PrefixUnderlinesItsCharacterUnlessNoPrefix)
{
    TextCanvas c(200, 40);
    RECT withPrefix{0, 0, 200, 40}, literal{0, 0, 200, 40}, stripped{0, 0, 200, 40};
    DrawTextA(c.dc, "&File", -1, &withPrefix, DT_SINGLELINE | DT_CALCRECT);
    DrawTextA(c.dc, "File", -1, &stripped, DT_SINGLELINE | DT_CALCRECT);
    DrawTextA(c.dc, "&File", -1, &literal, DT_SINGLELINE | DT_NOPREFIX | DT_CALCRECT);
    EXPECT_EQ(withPrefix.right, stripped.right);
    EXPECT_GT(literal.right, stripped.right);
    // The underline adds ink below the baseline under the first letter only.
    RECT r1{0, 0, 200, 40}, r2{0, 0, 200, 40};
    DrawTextA(c.dc, "File", -1, &r1, DT_SINGLELINE);
    const RECT plainInk = c.Ink(kWhite);
    c.Fill(kWhite);
    DrawTextA(c.dc, "&File", -1, &r2, DT_SINGLELINE);
    const RECT underlinedInk = c.Ink(kWhite);
    EXPECT_GT(underlinedInk.bottom, plainInk.bottom);
    int below = 0;
    for (int x = 0; x < c.w; ++x) below += c.At(x, underlinedInk.bottom - 1) == kBlack;
    EXPECT_LT(below, (plainInk.right - plainInk.left) / 2);
    EXPECT_GT(below, 2);
}

TEST(GdiText, OpaqueModeFillsTheTextBoxWithTheBackground)
{
    TextCanvas c(100, 30);
    SetBkMode(c.dc, OPAQUE);
    SetBkColor(c.dc, kRed);
    SIZE size{};
    GetTextExtentPoint32A(c.dc, "Bus", 3, &size);
    TextOutA(c.dc, 2, 3, "Bus", 3);
    EXPECT_EQ(c.Count(kRed) + c.Count(kBlack), size.cx * size.cy);
    EXPECT_EQ(c.At(2, 3 + size.cy - 1), kRed);
}

TEST(GdiText, WideVariantsMatchTheNarrowOnes)
{
    TextCanvas c;
    SIZE a{}, w{};
    GetTextExtentPoint32A(c.dc, "Gr\xC3\xBC\xC3\x9F" "e", 7, &a); // UTF-8
    const char16_t wide[] = u"Grüße";
    GetTextExtentPoint32W(c.dc, wide, 5, &w);
    EXPECT_EQ(a.cx, w.cx);
    EXPECT_EQ(a.cy, w.cy);
    RECT ra{0, 0, 200, 50}, rw{0, 0, 200, 50};
    DrawTextA(c.dc, "Gr\xC3\xBC\xC3\x9F" "e", -1, &ra, DT_CALCRECT);
    DrawTextW(c.dc, wide, -1, &rw, DT_CALCRECT);
    EXPECT_EQ(ra.right, rw.right);
}
} // namespace

namespace
{
TEST(GdiText, EscapementTurnsTheTextCounterClockwise)
{
    TextCanvas c(100, 200);
    HFONT up = CreateFontA(-16, 0, 900, 900, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, "");
    SelectObject(c.dc, up);
    SIZE size{};
    GetTextExtentPoint32A(c.dc, "Vertical", 8, &size);
    TextOutA(c.dc, 20, 150, "Vertical", 8);
    const RECT ink = c.Ink(kWhite);
    // Reading upwards from (20, 150): the text runs up and lies to the right of x = 20.
    EXPECT_GT(ink.bottom - ink.top, ink.right - ink.left);
    EXPECT_LE(ink.bottom, 151);
    EXPECT_GE(ink.top, 150 - size.cx - 1);
    EXPECT_GE(ink.left, 20);
    SelectObject(c.dc, c.font);
    DeleteObject(up);
}
} // namespace

namespace
{
TEST(GdiText, TabbedTextAndStateDrawing)
{
    TextCanvas c(300, 60);
    const INT stops[2] = {50, 120};
    SIZE plain{};
    GetTextExtentPoint32A(c.dc, "c", 1, &plain);
    const DWORD extent = GetTabbedTextExtentA(c.dc, "a\tb\tc", 5, 2, stops);
    EXPECT_EQ(LOWORD(extent), 120 + plain.cx); // the last run starts at the second stop
    EXPECT_EQ(c.Count(kBlack), 0);
    TabbedTextOutA(c.dc, 0, 0, "a\tb\tc", 5, 2, stops, 0);
    EXPECT_GE(c.Ink(kWhite).right, 120);

    // Disabled text is embossed: highlight and shadow, never the text colour.
    c.Fill(kWhite);
    SetTextColor(c.dc, kRed);
    EXPECT_TRUE(DrawStateA(c.dc, nullptr, nullptr, reinterpret_cast<LPARAM>("&Record"), 0, 5, 5, 0, 0, DST_PREFIXTEXT | DSS_DISABLED));
    EXPECT_EQ(c.Count(kRed), 0);
    EXPECT_GT(c.Count(GetSysColor(COLOR_3DSHADOW)), 10);
    EXPECT_EQ(GetTextColor(c.dc), kRed); // restored afterwards
    EXPECT_FALSE(DrawStateA(c.dc, nullptr, nullptr, 0, 0, 0, 0, 16, 16, DST_ICON));
}
} // namespace
