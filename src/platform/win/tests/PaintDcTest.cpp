// Painting through the drawing layer: what a window procedure draws with GDI is what the
// window shows.
#include "WinTestSupport.h"

#include "platform/gdi/Gdi.h"
#include "platform/win/WindowSurface.h"

#include <QImage>
#include <QWidget>

#include <cstring>
#include <string>
#include <vector>

using namespace halmora::testing;
using namespace halmora::win::test;

namespace
{
constexpr COLORREF kGreen = RGB(0, 160, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);

// "WinTestBrushed": the test procedure with a green class background.
void RegisterBrushedClass()
{
    static bool done = [] {
        WNDCLASSEXA wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = &TestWindowProc;
        wc.hbrBackground = CreateSolidBrush(kGreen);
        wc.lpszClassName = "WinTestBrushed";
        return RegisterClassExA(&wc) != 0;
    }();
    ASSERT_TRUE(done);
}

COLORREF Probe(HWND hwnd, int x, int y)
{
    HDC dc = GetDC(hwnd);
    const COLORREF c = GetPixel(dc, x, y);
    ReleaseDC(hwnd, dc);
    return c;
}

using PaintDc = WinTest;
} // namespace

TEST_F(PaintDc, ShapesAndTextDrawnInWmPaintLandInTheSurface)
{
    HWND top = TopLevel(WS_POPUP | WS_VISIBLE, {0, 0, 160, 100});
    CurrentOverride() = [](HWND h, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (m != WM_PAINT)
            return std::nullopt;
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(h, &ps);
        RECT all{0, 0, 160, 100};
        FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        HBRUSH blue = CreateSolidBrush(kBlue);
        RECT r{10, 10, 30, 20};
        FillRect(dc, &r, blue);
        HPEN red = CreatePen(PS_SOLID, 1, kRed);
        HGDIOBJ oldPen = SelectObject(dc, red);
        HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
        Rectangle(dc, 40, 10, 60, 30);
        SelectObject(dc, oldPen);
        SelectObject(dc, oldBrush);
        RECT text{10, 50, 150, 90};
        SetTextColor(dc, kBlack);
        SetBkMode(dc, TRANSPARENT);
        DrawTextA(dc, "Halmora", -1, &text, DT_SINGLELINE | DT_NOPREFIX);
        EndPaint(h, &ps);
        DeleteObject(blue);
        DeleteObject(red);
        return 0;
    };
    ASSERT_TRUE(PumpUntilIdle());
    EXPECT_EQ(Probe(top, 10, 10), kBlue);
    EXPECT_EQ(Probe(top, 29, 19), kBlue);
    EXPECT_EQ(Probe(top, 30, 19), kWhite); // right edge exclusive
    EXPECT_EQ(Probe(top, 40, 10), kRed);   // the frame
    EXPECT_EQ(Probe(top, 59, 29), kRed);
    EXPECT_EQ(Probe(top, 50, 20), kWhite); // a null brush leaves the inside alone
    int ink = 0;
    for (int y = 50; y < 90; ++y)
        for (int x = 10; x < 150; ++x)
            ink += Probe(top, x, y) != kWhite;
    EXPECT_GT(ink, 20);

    // On screen too, once Qt has repainted the widget.
    const QImage shot = GrabWindow(top);
    EXPECT_EQ(PixelOf(shot, 15, 15), kBlue);
    EXPECT_EQ(PixelOf(shot, 40, 20), kRed);
}

TEST_F(PaintDc, EraseComesFirstWithTheClassBrushOnlyWhereAskedAndInsideTheUpdateRegion)
{
    RegisterBrushedClass();
    HWND top = TopLevel(WS_POPUP | WS_VISIBLE, {0, 0, 100, 60}, "WinTestBrushed");
    std::vector<std::string> steps;
    COLORREF seenAtBegin = CLR_INVALID;
    BOOL fErase = -1;
    bool answerErase = true;
    CurrentOverride() = [&](HWND h, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (m == WM_ERASEBKGND)
        {
            steps.push_back("erase");
            return answerErase ? std::nullopt : std::optional<LRESULT>(0);
        }
        if (m != WM_PAINT)
            return std::nullopt;
        steps.push_back("paint");
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(h, &ps);
        steps.push_back("begun");
        seenAtBegin = GetPixel(dc, ps.rcPaint.left, ps.rcPaint.top);
        fErase = ps.fErase;
        // Paints the whole client area; only the update region may take it.
        HBRUSH blue = CreateSolidBrush(kBlue);
        RECT all{0, 0, 100, 60};
        FillRect(dc, &all, blue);
        DeleteObject(blue);
        EndPaint(h, &ps);
        return 0;
    };
    ASSERT_TRUE(PumpUntilIdle());
    EXPECT_EQ(steps, (std::vector<std::string>{"paint", "erase", "begun"}));
    EXPECT_EQ(seenAtBegin, kGreen);
    EXPECT_EQ(fErase, FALSE);

    // Two separate rectangles without erasing: no WM_ERASEBKGND, and the gap between them
    // keeps its pixels although the procedure fills everything.
    HDC dc = GetDC(top);
    RECT all{0, 0, 100, 60};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    ReleaseDC(top, dc);
    steps.clear();
    RECT a{0, 0, 10, 10}, b{50, 30, 60, 40};
    InvalidateRect(top, &a, FALSE);
    InvalidateRect(top, &b, FALSE);
    ASSERT_TRUE(PumpUntilIdle());
    EXPECT_EQ(steps, (std::vector<std::string>{"paint", "begun"}));
    EXPECT_EQ(seenAtBegin, kWhite);
    EXPECT_EQ(Probe(top, 5, 5), kBlue);
    EXPECT_EQ(Probe(top, 55, 35), kBlue);
    EXPECT_EQ(Probe(top, 30, 20), kWhite); // inside the bounding box, outside the region
    EXPECT_EQ(Probe(top, 60, 35), kWhite);

    // A procedure that does not erase leaves the flag to its painter.
    answerErase = false;
    InvalidateRect(top, nullptr, TRUE);
    ASSERT_TRUE(PumpUntilIdle());
    EXPECT_EQ(fErase, TRUE);
}

TEST_F(PaintDc, DefaultPaintingShowsTheClassBrushUnderTheChildren)
{
    RegisterBrushedClass();
    HWND top = TopLevel(WS_POPUP | WS_VISIBLE, {0, 0, 100, 60}, "WinTestBrushed");
    HWND child = Child(top, 1, {50, 20, 90, 50}, WS_CHILD | WS_VISIBLE | WS_BORDER);
    CurrentOverride() = [child](HWND h, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (h != child || m != WM_PAINT)
            return std::nullopt;
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(h, &ps);
        HBRUSH red = CreateSolidBrush(kRed);
        RECT r{0, 0, 5, 5};
        FillRect(dc, &r, red);
        DeleteObject(red);
        EndPaint(h, &ps);
        return 0;
    };
    const QImage shot = GrabWindow(top);
    EXPECT_EQ(PixelOf(shot, 10, 10), kGreen); // DefWindowProc's WM_PAINT erased with the class brush
    EXPECT_EQ(PixelOf(shot, 51, 21), kRed);   // the child's client origin: its position plus its border
    EXPECT_EQ(PixelOf(shot, 55, 25), kRed);
    EXPECT_NE(PixelOf(shot, 56, 26), kRed);
    EXPECT_NE(PixelOf(shot, 50, 20), kRed); // the border

    // Drawing outside WM_PAINT into the child lands at the same place.
    HDC dc = GetDC(child);
    SetPixel(dc, 20, 10, kBlue);
    EXPECT_EQ(ReleaseDC(child, dc), 1);
    EXPECT_EQ(PixelOf(GrabWindow(top), 71, 31), kBlue);
    // The window DC counts from the border's corner.
    dc = GetWindowDC(child);
    SetPixel(dc, 30, 3, kBlue);
    EXPECT_EQ(ReleaseDC(child, dc), 1);
    EXPECT_EQ(PixelOf(GrabWindow(top), 80, 23), kBlue);
}

TEST_F(PaintDc, XorDrawingOutsideWmPaintShowsAndTwiceRestores)
{
    HWND top = TopLevel(WS_POPUP | WS_VISIBLE, {0, 0, 80, 60});
    CurrentOverride() = [](HWND h, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (m != WM_PAINT)
            return std::nullopt;
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(h, &ps);
        HBRUSH blue = CreateSolidBrush(kBlue);
        RECT left{0, 0, 40, 60};
        FillRect(dc, &left, blue);
        DeleteObject(blue);
        EndPaint(h, &ps);
        return 0;
    };
    const QImage before = GrabWindow(top);
    auto rubberBand = [top] {
        HDC dc = GetDC(top);
        ASSERT_NE(dc, nullptr);
        SetROP2(dc, R2_XORPEN);
        HGDIOBJ oldPen = SelectObject(dc, GetStockObject(WHITE_PEN));
        HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
        Rectangle(dc, 20, 10, 60, 50);
        SelectObject(dc, oldPen);
        SelectObject(dc, oldBrush);
        EXPECT_EQ(ReleaseDC(top, dc), 1);
        EXPECT_EQ(ReleaseDC(top, dc), 0); // not twice
    };
    rubberBand();
    const QImage shown = GrabWindow(top);
    EXPECT_EQ(PixelOf(shown, 20, 30), RGB(255, 255, 0)); // white XOR blue
    EXPECT_EQ(PixelOf(shown, 59, 30), kBlack);           // white XOR white
    EXPECT_EQ(PixelOf(shown, 30, 30), kBlue);            // inside untouched
    rubberBand();
    EXPECT_EQ(GrabWindow(top), before);
}

TEST_F(PaintDc, CalcRectAgreesWithTheDrawnText)
{
    HWND top = TopLevel(WS_POPUP | WS_VISIBLE, {0, 0, 200, 120});
    struct Case
    {
        const char* text;
        UINT format;
        int width; // of the layout rectangle
    };
    const Case cases[] = {
        {"Halmora Wg", DT_SINGLELINE, 180},
        {"one two three four five", DT_WORDBREAK, 70},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        RECT calc{10, 10, 10 + c.width, 10};
        CurrentOverride() = [&](HWND h, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
            if (m != WM_PAINT)
                return std::nullopt;
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(h, &ps);
            RECT all{0, 0, 200, 120};
            FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
            DrawTextA(dc, c.text, -1, &calc, c.format | DT_CALCRECT);
            RECT draw = calc;
            DrawTextA(dc, c.text, -1, &draw, c.format);
            EndPaint(h, &ps);
            return 0;
        };
        InvalidateRect(top, nullptr, TRUE);
        ASSERT_TRUE(PumpUntilIdle());
        const QImage* s = halmora::win::WindowSurface(top);
        QRect ink;
        for (int y = 0; y < s->height(); ++y)
            for (int x = 0; x < s->width(); ++x)
                if (s->pixel(x, y) != 0xFFFFFFFFu)
                    ink |= QRect(x, y, 1, 1);
        ASSERT_FALSE(ink.isEmpty());
        const QRect box(QPoint(calc.left, calc.top), QPoint(calc.right - 1, calc.bottom - 1));
        EXPECT_TRUE(box.contains(ink)) << "ink " << ink.x() << "," << ink.y() << " " << ink.width() << "x"
                                       << ink.height();
        // The measured box is tight: the ink reaches near its far edges.
        EXPECT_LE(box.right() - ink.right(), 3);
        EXPECT_LE(box.bottom() - ink.bottom(), 8);
        if (c.format & DT_WORDBREAK)
            EXPECT_GT(calc.bottom - calc.top, 30); // wrapped onto several lines
    }
}

TEST_F(PaintDc, DcsEndWithTheirWindowAndThePaintThatForgotEndPaint)
{
    HWND top = TopLevel(WS_POPUP | WS_VISIBLE, {0, 0, 40, 40});
    HDC forgotten = nullptr;
    CurrentOverride() = [&](HWND h, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (m != WM_PAINT)
            return std::nullopt;
        PAINTSTRUCT ps;
        forgotten = BeginPaint(h, &ps);
        HBRUSH red = CreateSolidBrush(kRed);
        FillRect(forgotten, &ps.rcPaint, red);
        DeleteObject(red);
        return 0; // no EndPaint
    };
    ASSERT_TRUE(PumpUntilIdle());
    ASSERT_NE(forgotten, nullptr);
    EXPECT_EQ(GetPixel(forgotten, 1, 1), CLR_INVALID); // ended after WM_PAINT
    EXPECT_EQ(PixelOf(GrabWindow(top), 1, 1), kRed);             // and what it drew is shown

    HDC held = GetDC(top);
    EXPECT_EQ(GetPixel(held, 1, 1), kRed);
    DestroyWindow(top);
    EXPECT_EQ(GetPixel(held, 1, 1), CLR_INVALID); // no DC outlives the surface it draws on
    EXPECT_EQ(ReleaseDC(top, held), 0);

    EXPECT_EQ(GetDC(reinterpret_cast<HWND>(static_cast<intptr_t>(0x7777))), nullptr);
    PAINTSTRUCT ps;
    EXPECT_EQ(BeginPaint(nullptr, &ps), nullptr);

    // The screen: an information context for measuring.
    HDC screen = GetDC(nullptr);
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(GetDeviceCaps(screen, LOGPIXELSY), 96);
    SIZE size{};
    EXPECT_TRUE(GetTextExtentPoint32A(screen, "abc", 3, &size));
    EXPECT_GT(size.cx, 0);
    EXPECT_EQ(ReleaseDC(nullptr, screen), 1);
    EXPECT_EQ(ReleaseDC(nullptr, screen), 0);
}

TEST_F(PaintDc, RegionHandlesReachTheUpdateRegionAndTheWindowShape)
{
    HWND top = TopLevel(WS_POPUP | WS_VISIBLE, {0, 0, 100, 100});
    ASSERT_TRUE(PumpUntilIdle());
    QRegion taken;
    CurrentOverride() = [&](HWND h, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (m != WM_PAINT)
            return std::nullopt;
        halmora::win::TakeUpdateRegion(h, &taken, nullptr);
        return 0;
    };
    HRGN a = CreateRectRgn(0, 0, 10, 10);
    HRGN b = CreateRectRgn(50, 50, 60, 70);
    CombineRgn(a, a, b, RGN_OR);
    EXPECT_TRUE(InvalidateRgn(top, a, FALSE));
    ASSERT_TRUE(PumpUntilIdle());
    EXPECT_EQ(taken, QRegion(0, 0, 10, 10) + QRegion(50, 50, 10, 20));
    EXPECT_FALSE(InvalidateRgn(top, reinterpret_cast<HRGN>(static_cast<intptr_t>(0x5555)), FALSE));

    // The shape: what Qt masks, and what GetWindowRgn copies back; the caller keeps its handle.
    HRGN copy = CreateRectRgn(0, 0, 0, 0);
    EXPECT_EQ(GetWindowRgn(top, copy), ERROR); // no shape yet
    EXPECT_EQ(SetWindowRgn(top, b, FALSE), 1);
    EXPECT_EQ(halmora::win::HostWidget(top)->mask(), QRegion(50, 50, 10, 20));
    EXPECT_EQ(GetWindowRgn(top, copy), SIMPLEREGION);
    EXPECT_TRUE(EqualRgn(copy, b));
    EXPECT_TRUE(DeleteObject(b));
    EXPECT_EQ(SetWindowRgn(top, nullptr, FALSE), 1);
    EXPECT_EQ(GetWindowRgn(top, copy), ERROR);
    DeleteObject(copy);
    DeleteObject(a);
}
