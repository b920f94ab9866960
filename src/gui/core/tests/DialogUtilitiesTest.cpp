#include "gui/core/BitmapRegions.h"
#include "gui/core/CoreServices.h"
#include "gui/core/DialogFont.h"
#include "gui/core/DialogItems.h"
#include "gui/core/GuiUtils.h"

#include "platform/controls/Dialogs.h"
#include "platform/msg/MessageQueue.h"
#include "platform/testing/GuiHarness.h"
#include "platform/win/WinWindows.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
constexpr COLORREF kKey = RGB(255, 0, 255);
constexpr COLORREF kInk = RGB(10, 20, 30);

CYQ_DIB Picture(int w, int h, const std::vector<COLORREF>& pixels)
{
    CYQ_DIB dib;
    dib.CreateFromParams(w, h, 32, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            dib.SetPixelColor(x, y, pixels[static_cast<size_t>(y * w + x)]);
    return dib;
}

RECT Box(const CRgn& region)
{
    RECT r{};
    region.GetRgnBox(&r);
    return r;
}

HWND UtilityWindow(HWND parent, int id, int x, int y, int w, int h)
{
    halmora::testing::EnsureApplication();
    static bool registered = false;
    if (!registered)
    {
        WNDCLASSA wc{};
        wc.lpfnWndProc = DefWindowProcA;
        wc.lpszClassName = "DialogUtilityWindow";
        RegisterClassA(&wc);
        registered = true;
    }
    return CreateWindowExA(0, "DialogUtilityWindow", "", (parent ? WS_CHILD : WS_POPUP) | WS_VISIBLE, x, y, w, h,
                           parent, reinterpret_cast<HMENU>(static_cast<intptr_t>(id)), nullptr, nullptr);
}
} // namespace

TEST(BitmapRegions, RunsFromBothScannersAgree)
{
    // key, other, other, key: one run from 1 to 3.
    const CYQ_DIB row = Picture(4, 1, {kKey, kInk, kInk, kKey});
    CRgn fromPicture;
    ASSERT_TRUE(AddOpaqueRunsFromBitmap(&fromPicture, row, RECT{0, 0, 4, 1}, kKey, 0, true));
    RECT box = Box(fromPicture);
    EXPECT_EQ(box.left, 1);
    EXPECT_EQ(box.right, 3);
    EXPECT_FALSE(fromPicture.PtInRegion(0, 0));
    EXPECT_TRUE(fromPicture.PtInRegion(2, 0));

    // A last column that is not key colour ends its run at right, in both scanners.
    const CYQ_DIB edge = Picture(3, 2, {kKey, kInk, kInk, kInk, kKey, kInk});
    CRgn a;
    ASSERT_TRUE(AddOpaqueRunsFromBitmap(&a, edge, RECT{0, 0, 3, 2}, kKey, 0, true));
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateBitmap(3, 2, 1, 32, nullptr);
    HGDIOBJ old = SelectObject(dc, bitmap);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            SetPixel(dc, x, y, edge.GetPixelColor(x, y));
    CRgn b;
    ASSERT_TRUE(AddOpaqueRunsFromDC(&b, dc, RECT{0, 0, 3, 2}, kKey, 0, true));
    CRgn c;
    ASSERT_TRUE(AddOpaqueRunsFromDC(&c, dc, RECT{0, 0, 3, 2}, kKey, 0, false)); // column-wise: same area
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    EXPECT_TRUE(a.EqualRgn(&b));
    EXPECT_TRUE(a.EqualRgn(&c));
    EXPECT_EQ(Box(a).right, 3);

    // The picture scanner refuses a rectangle outside the picture.
    CRgn d;
    EXPECT_FALSE(AddOpaqueRunsFromBitmap(&d, edge, RECT{0, 0, 4, 2}, kKey, 0, true));
    EXPECT_FALSE(AddOpaqueRunsFromBitmap(&d, edge, RECT{-1, 0, 2, 2}, kKey, 0, true));
}

TEST(BitmapRegions, ToleranceTable)
{
    struct Case
    {
        COLORREF pixel;
        COLORREF tolerance;
        bool key;
    };
    const Case cases[] = {
        {kKey, 0, true},
        {RGB(254, 0, 255), 0, false},
        {RGB(247, 8, 247), RGB(8, 8, 8), true},
        {RGB(246, 8, 247), RGB(8, 8, 8), false},
        {RGB(255, 9, 255), RGB(8, 8, 8), false},
        {RGB(255, 9, 255), RGB(0, 9, 0), true},
    };
    for (const Case& k : cases)
        EXPECT_EQ(IsKeyColour(k.pixel, kKey, k.tolerance), k.key) << std::hex << k.pixel << " " << k.tolerance;
}

TEST(BitmapRegions, RegionOfAStretchedPictureWithAndWithoutInsets)
{
    // A 2x2 picture with a transparent top-left corner, stretched over a 10x10 target at (5, 5).
    const CYQ_DIB corner = Picture(2, 2, {kKey, kInk, kInk, kInk});
    CRgn region;
    region.CreateRectRgn(0, 0, 1, 1); // replaced
    ASSERT_TRUE(BuildRegionFromBitmap(&region, RECT{5, 5, 15, 15}, RECT{}, &corner, kKey, 0));
    EXPECT_FALSE(region.PtInRegion(0, 0));
    EXPECT_FALSE(region.PtInRegion(7, 7)); // the corner's quarter
    EXPECT_TRUE(region.PtInRegion(12, 7));
    EXPECT_TRUE(region.PtInRegion(14, 14));
    EXPECT_FALSE(region.PtInRegion(15, 14));

    // With insets the inner rectangle is opaque whatever the picture holds there.
    const CYQ_DIB hollow = Picture(1, 1, {kKey});
    CRgn frame;
    ASSERT_TRUE(BuildRegionFromBitmap(&frame, RECT{0, 0, 10, 10}, RECT{2, 2, 2, 2}, &hollow, kKey, 0));
    EXPECT_TRUE(frame.PtInRegion(5, 5));
    EXPECT_FALSE(frame.PtInRegion(1, 5));
    EXPECT_FALSE(BuildRegionFromBitmap(&frame, RECT{0, 0, 10, 10}, RECT{}, nullptr, kKey, 0));
}

TEST(BitmapRegions, AnchoredPointsAndRectangleChecks)
{
    std::vector<POINT> points;
    std::vector<PointListRecord> records;
    EXPECT_EQ(BuildAnchoredPoints(points, records, RECT{}), 0);
    ASSERT_EQ(ParsePointList("(-1 10 5 0); (3 -1 0 7)", records), 2);
    ASSERT_EQ(BuildAnchoredPoints(points, records, RECT{100, 100, 200, 200}), 2);
    EXPECT_EQ(points[0].x, 195);
    EXPECT_EQ(points[0].y, 110);
    EXPECT_EQ(points[1].x, 103);
    EXPECT_EQ(points[1].y, 193);

    CYQ_DIB picture;
    picture.CreateFromParams(64, 32, 24, 0);
    const RECT fits{0, 0, 64, 32};
    const RECT wide{0, 0, 65, 32};
    const RECT inverted{10, 10, 5, 20};
    EXPECT_TRUE(IsRectInsideBitmap(&picture, &fits));
    EXPECT_FALSE(IsRectInsideBitmap(&picture, &wide));
    EXPECT_FALSE(IsRectInsideBitmap(&picture, &inverted));
    CYQ_DIB empty;
    EXPECT_FALSE(IsRectInsideBitmap(&empty, &fits));
    RECT r{1, 1, 2, 2};
    EXPECT_FALSE(SetRectIfInsideBitmap(&r, &picture, &wide));
    EXPECT_EQ(r.right, 2);
    EXPECT_TRUE(SetRectIfInsideBitmap(&r, &picture, &fits));
    EXPECT_EQ(r.right, 64);
}

TEST(DialogItems, FreeIdsItemsAndRectangles)
{
    const uint32_t saved = GetFirstCandidateControlId();
    SetFirstCandidateControlId(5500);
    HWND dialog = UtilityWindow(nullptr, 0, 50, 60, 300, 200);
    HWND first = UtilityWindow(dialog, 5500, 10, 20, 30, 40);
    HWND second = UtilityWindow(dialog, 5501, 0, 0, 10, 10);
    EXPECT_EQ(GetFreeDlgCtrlId(dialog), 5502u);
    EXPECT_EQ(GetFreeDlgCtrlId(nullptr), 0u);

    EnableDlgItems(dialog, false, {5500, 4711, 5501});
    EXPECT_FALSE(IsWindowEnabled(first));
    EXPECT_FALSE(IsWindowEnabled(second));
    ShowDlgItems(dialog, SW_HIDE, {5501});
    EXPECT_FALSE(IsWindowVisible(second));
    EXPECT_TRUE(IsWindowVisible(first));
    EXPECT_FALSE(ShowWindowChecked(nullptr, SW_SHOW));

    RECT r{};
    ASSERT_TRUE(GetDlgItemRect(dialog, 5500, &r));
    EXPECT_EQ(r.left, 10);
    EXPECT_EQ(r.top, 20);
    EXPECT_EQ(r.right, 40);
    EXPECT_EQ(r.bottom, 60);
    EXPECT_FALSE(GetDlgItemRect(dialog, 4711, &r));

    EXPECT_TRUE(SetDlgItemTextChecked(dialog, 5500, "Gain"));
    char text[16] = {};
    GetWindowTextA(first, text, sizeof text);
    EXPECT_STREQ(text, "Gain");
    EXPECT_FALSE(SetDlgItemTextChecked(nullptr, 5500, "x"));

    RECT client{0, 0, 100, 50};
    EXPECT_TRUE(AdjustRectForWindow(first, &client));
    EXPECT_EQ(client.right - client.left, 100); // a borderless child: the same
    SetFirstCandidateControlId(saved);
    halmora::testing::DestroyAllWindows();
}

TEST(DialogItems, TextUtilities)
{
    struct FieldCase
    {
        const char* text;
        int n;
        bool ok;
        const char* field;
    };
    const FieldCase fields[] = {
        {"a;bb;c", 1, true, "a"}, {"a;bb;c", 2, true, "bb"}, {"a;bb;c", 3, true, "c"},
        {"a;bb;c", 4, false, ""}, {"abc", 1, false, ""},     {";x", 1, true, ""},
    };
    for (const FieldCase& k : fields)
    {
        char out[8] = {};
        EXPECT_EQ(GetNthField(k.text, out, sizeof out, ";", k.n), k.ok) << k.text << " " << k.n;
        EXPECT_STREQ(out, k.field) << k.text << " " << k.n;
    }
    char tiny[3] = {};
    EXPECT_TRUE(GetNthField("abcdef;g", tiny, sizeof tiny, ";", 1));
    EXPECT_STREQ(tiny, "ab"); // cut, never past the buffer
    int32_t value = 0;
    EXPECT_TRUE(GetNthFieldInt("10|-42|7", &value, "|", 2));
    EXPECT_EQ(value, -42);

    EXPECT_EQ(PaddedNumber('0', 5, 42), "00042");
    EXPECT_EQ(PaddedNumber('0', 5, 123456), "00000");
    EXPECT_EQ(PaddedNumber(' ', 3, 7), "  7");
    EXPECT_EQ(GetLongestToken("ab cde fgh,ij", " ,"), "cde");
    EXPECT_EQ(GetLongestToken("", " "), "");
    EXPECT_EQ(GetLongestToken(nullptr, " "), "");
}

TEST(DialogFont, TheDialogFontGoesIntoACopyOfTheTemplate)
{
    halmora::res::ResourceScripts scripts;
    scripts.LoadText(R"(IDD_FONTED DIALOGEX 0, 0, 120, 60
STYLE 0x80C80040
CAPTION "Fonted"
FONT 9, "Sans"
BEGIN
    CONTROL "Gain", 10, "Static", 0x50000000, 7, 9, 30, 8
    CONTROL "", 11, "Edit", 0x50810080, 40, 7, 60, 12
END
)",
                     "fonted.dlg");
    ASSERT_TRUE(scripts.errors().empty());
    const int32_t savedMode = GetDialogFontMode();
    const std::string savedFace = GetDialogFontName();
    const int16_t savedSize = GetDialogFontSize();
    SetDialogFont("Tahoma", 8);
    LPCSTR name = "IDD_FONTED";
    std::unique_ptr<halmora::res::DialogTemplate> copy;
    const void* init = reinterpret_cast<const void*>(1);
    const void* initResource = reinterpret_cast<const void*>(1);

    SetDialogFontMode(-1);
    EXPECT_FALSE(SubstituteDialogFont(&name, &copy, &init, &initResource, scripts));
    SetDialogFontMode(0);
    if (GetSystemLanguageKind() == 1)
        EXPECT_FALSE(SubstituteDialogFont(&name, &copy, &init, &initResource, scripts));
    EXPECT_STREQ(name, "IDD_FONTED");

    SetDialogFontMode(1);
    ASSERT_TRUE(SubstituteDialogFont(&name, &copy, &init, &initResource, scripts));
    ASSERT_TRUE(copy);
    EXPECT_EQ(name, nullptr);
    EXPECT_EQ(init, nullptr);
    EXPECT_EQ(initResource, nullptr);
    EXPECT_TRUE(copy->hasFont);
    EXPECT_EQ(copy->face, "Tahoma");
    EXPECT_EQ(copy->pointSize, 8);
    ASSERT_EQ(copy->items.size(), 2u);
    EXPECT_EQ(copy->items[1].id, 11);
    EXPECT_EQ(copy->cx, 120);
    EXPECT_EQ(copy->caption, "Fonted");
    EXPECT_EQ(scripts.FindDialog(halmora::res::ResourceName::From("IDD_FONTED"))->face, "Sans"); // untouched

    SetDialogFont("Noto Sans CJK JP", 9);
    LPCSTR again = "IDD_FONTED";
    ASSERT_TRUE(SubstituteDialogFont(&again, &copy, nullptr, nullptr, scripts));
    EXPECT_EQ(copy->face, "Noto Sans CJK JP");
    EXPECT_EQ(copy->pointSize, 9);
    LPCSTR unknown = "IDD_NO_SUCH_DIALOG";
    EXPECT_FALSE(SubstituteDialogFont(&unknown, &copy, nullptr, nullptr, scripts));
    EXPECT_STREQ(unknown, "IDD_NO_SUCH_DIALOG");

    SetDialogFontMode(savedMode);
    SetDialogFont(savedFace.c_str(), savedSize);
}

TEST(DialogItems, OverflowingTextIsMarkedOnlyWithTheSwitchOn)
{
    halmora::testing::EnsureApplication();
    static BYTE gSwitch = 0;
    halmora::gui::ControlClassServices services = halmora::gui::ControlClasses();
    services.getOldSystemSwitch = [] { return gSwitch; };
    halmora::seams::ScopedInstall<halmora::gui::ControlClassServices> installed(services);
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateBitmap(60, 20, 1, 32, nullptr);
    HGDIOBJ old = SelectObject(dc, bitmap);
    const RECT all{0, 0, 60, 20};
    const RECT box{0, 0, 20, 20};
    struct Case
    {
        BYTE on;
        const char* text;
        COLORREF edge;
        COLORREF inside;
    };
    const Case cases[] = {
        {0, "A text far too long for the box", RGB(0, 0, 255), RGB(0, 0, 255)},
        {1, "A text far too long for the box", RGB(255, 0, 0), RGB(255, 255, 255)},
        {1, "", RGB(0, 0, 255), RGB(0, 0, 255)},
    };
    for (const Case& k : cases)
    {
        HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
        FillRect(dc, &all, blue);
        DeleteObject(blue);
        gSwitch = k.on;
        MarkTextOverflow(dc, box, k.text, DT_SINGLELINE, nullptr);
        EXPECT_EQ(GetPixel(dc, 1, 1), k.edge) << int(k.on) << " '" << k.text << "'";
        EXPECT_EQ(GetPixel(dc, 10, 10), k.inside) << int(k.on) << " '" << k.text << "'";
        EXPECT_EQ(GetPixel(dc, 30, 10), RGB(0, 0, 255)); // nothing outside the rectangle
    }
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
}
