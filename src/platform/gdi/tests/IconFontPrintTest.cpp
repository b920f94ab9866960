// Rectangles, icons, the font list and the program's own fonts, printing to PDF, and the
// anti-aliased and alpha drawing.
#include "GdiTestSupport.h"

#include "platform/gdi/GdiPlus.h"
#include "platform/testing/ToolRunner.h"

#include <QFile>

#include <unistd.h>

#include <cstdio>
#include <set>
#include <string>

using namespace gdi_test;

namespace
{
TEST(Rects, CombinationsAndPointTests)
{
    RECT a{0, 0, 10, 10}, b{5, 5, 20, 20}, out;
    EXPECT_TRUE(IntersectRect(&out, &a, &b));
    EXPECT_TRUE(EqualRect(&out, &(const RECT&)RECT{5, 5, 10, 10}));
    RECT far{30, 30, 40, 40};
    EXPECT_FALSE(IntersectRect(&out, &a, &far));
    EXPECT_TRUE(IsRectEmpty(&out));
    EXPECT_TRUE(UnionRect(&out, &a, &b));
    EXPECT_TRUE(EqualRect(&out, &(const RECT&)RECT{0, 0, 20, 20}));
    RECT empty{3, 3, 3, 9};
    EXPECT_TRUE(UnionRect(&out, &empty, &b));
    EXPECT_TRUE(EqualRect(&out, &b)) << "an empty rectangle counts as nothing";
    EXPECT_FALSE(UnionRect(&out, &empty, &empty));
    EXPECT_TRUE(PtInRect(&a, POINT{0, 0}));
    EXPECT_FALSE(PtInRect(&a, POINT{10, 5})) << "right edge is outside";
    EXPECT_TRUE(SetRect(&out, 1, 2, 3, 4));
    EXPECT_EQ(out.bottom, 4);
    RECT left{0, 0, 4, 10};
    EXPECT_TRUE(SubtractRect(&out, &a, &left));
    EXPECT_TRUE(EqualRect(&out, &(const RECT&)RECT{4, 0, 10, 10}));
    EXPECT_TRUE(SubtractRect(&out, &a, &b)) << "a corner cut leaves the rectangle";
    EXPECT_TRUE(EqualRect(&out, &a));
}

// A 4x4 icon: opaque red left half, transparent right half, half-transparent bottom-right pixel.
HICON TestIcon()
{
    Canvas colour(4, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            colour.bits[y * 4 + x] = x < 2 ? 0xFFFF0000u : 0;
    colour.bits[15] = 0x80000080u; // premultiplied: half-transparent blue
    ICONINFO ii{TRUE, 0, 0, nullptr, colour.bitmap};
    return CreateIconIndirect(&ii);
}

TEST(Icons, DrawnBlendedOverWhatIsThere)
{
    HICON icon = TestIcon();
    ASSERT_NE(icon, nullptr);
    Canvas c(16, 16);
    EXPECT_TRUE(DrawIconEx(c.dc, 2, 2, icon, 8, 8, 0, nullptr, DI_NORMAL));
    EXPECT_EQ(c.At(3, 3), kRed) << "opaque pixels";
    EXPECT_EQ(c.At(8, 3), kWhite) << "transparent pixels leave the background";
    const COLORREF mixed = c.At(9, 9);
    EXPECT_NEAR(GetBValue(mixed), 255, 2);
    EXPECT_NEAR(GetRValue(mixed), 127, 3) << "half-transparent blue over white";

    Canvas image(4, 4, kBlack);
    EXPECT_TRUE(DrawIconEx(image.dc, 0, 0, icon, 0, 0, 0, nullptr, DI_MASK));
    EXPECT_EQ(image.At(0, 0), kBlack);
    EXPECT_EQ(image.At(3, 0), kWhite) << "the mask is white where the icon is transparent";

    ICONINFO info{};
    ASSERT_TRUE(GetIconInfo(icon, &info));
    BITMAP bm{};
    GetObjectA(info.hbmColor, sizeof bm, &bm);
    EXPECT_EQ(bm.bmWidth, 4);
    HICON again = CreateIconIndirect(&info);
    Canvas c2(16, 16);
    DrawIconEx(c2.dc, 2, 2, again, 8, 8, 0, nullptr, DI_NORMAL);
    EXPECT_EQ(c2.At(3, 3), kRed) << "an icon made from GetIconInfo draws the same";
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    EXPECT_TRUE(DestroyIcon(again));
    EXPECT_TRUE(DestroyIcon(icon));
    EXPECT_FALSE(DestroyIcon(icon));
    EXPECT_FALSE(DrawIcon(c.dc, 0, 0, icon));
    EXPECT_EQ(LoadIconA(reinterpret_cast<HINSTANCE>(1), "../escape"), nullptr);
}

struct Seen
{
    std::set<std::string> faces;
    std::set<std::string> fullNames;
    int calls = 0;
    int stopAfter = 0;
};

int CollectFace(const LOGFONTA* lf, const TEXTMETRICA*, DWORD type, LPARAM lParam)
{
    auto* seen = reinterpret_cast<Seen*>(lParam);
    EXPECT_EQ(type, TRUETYPE_FONTTYPE);
    seen->faces.insert(lf->lfFaceName);
    seen->fullNames.insert(reinterpret_cast<const char*>(reinterpret_cast<const ENUMLOGFONTEXA*>(lf)->elfFullName));
    return ++seen->calls == seen->stopAfter ? 0 : 1;
}

TEST(Fonts, EnumerationListsFacesAndTheProgramsOwnFonts)
{
    EnsureApp();
    LOGFONTA all{};
    all.lfCharSet = DEFAULT_CHARSET;
    Seen seen;
    EXPECT_EQ(EnumFontFamiliesExA(nullptr, &all, &CollectFace, reinterpret_cast<LPARAM>(&seen), 0), 1);
    EXPECT_TRUE(seen.faces.count("DejaVu Sans"));
    EXPECT_TRUE(seen.faces.count("DejaVu Sans Mono"));
    EXPECT_TRUE(seen.fullNames.count("DejaVu Sans Bold"));

    Seen stopped;
    stopped.stopAfter = 2;
    EXPECT_EQ(EnumFontFamiliesExA(nullptr, &all, &CollectFace, reinterpret_cast<LPARAM>(&stopped), 0), 0);
    EXPECT_EQ(stopped.calls, 2);

    const char* file = "/usr/share/fonts/truetype/dejavu/DejaVuMathTeXGyre.ttf";
    ASSERT_GT(AddFontResourceA(file), 0);
    LOGFONTA one{};
    one.lfCharSet = DEFAULT_CHARSET;
    std::strcpy(one.lfFaceName, "dejavu math tex gyre");
    Seen added;
    EnumFontFamiliesExA(nullptr, &one, &CollectFace, reinterpret_cast<LPARAM>(&added), 0);
    EXPECT_EQ(added.faces, std::set<std::string>{"DejaVu Math TeX Gyre"});
    // The face can be chosen by name now.
    Canvas c(10, 10);
    HFONT f = CreateFontA(-12, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, "DejaVu Math TeX Gyre");
    SelectObject(c.dc, f);
    char face[64];
    GetTextFaceA(c.dc, sizeof face, face);
    EXPECT_STREQ(face, "DejaVu Math TeX Gyre");
    SelectObject(c.dc, GetStockObject(SYSTEM_FONT));
    DeleteObject(f);
    EXPECT_TRUE(RemoveFontResourceA(file));
    EXPECT_FALSE(RemoveFontResourceA(file));
    Seen gone;
    EnumFontFamiliesExA(nullptr, &one, &CollectFace, reinterpret_cast<LPARAM>(&gone), 0);
    EXPECT_TRUE(gone.faces.empty());
}

TEST(Printing, PagesGoIntoAPdfFile)
{
    EnsureApp();
    const std::string path = "/tmp/halmora-print-" + std::to_string(getpid()) + ".pdf";
    HDC printer = CreateDCA(nullptr, "PDF", nullptr, nullptr);
    ASSERT_NE(printer, nullptr);
    EXPECT_EQ(GetDeviceCaps(printer, LOGPIXELSY), 300);
    EXPECT_EQ(GetDeviceCaps(printer, HORZRES), 2480);
    DOCINFOA di{sizeof di, "Score", path.c_str(), nullptr, 0};
    ASSERT_GT(StartDocA(printer, &di), 0);
    for (int page = 0; page < 2; ++page)
    {
        EXPECT_GT(StartPage(printer), 0);
        Rectangle(printer, 300, 300, 2000, 1000);
        TextOutA(printer, 400, 400, "Page", 4);
        EXPECT_GT(EndPage(printer), 0);
    }
    EXPECT_GT(EndDoc(printer), 0);
    DeleteDC(printer);
    const auto info = halmora::testing::RunTool({"pdfinfo", path});
    ASSERT_TRUE(info.has_value()) << "pdfinfo reads the file";
    EXPECT_NE(info->find("Pages:           2"), std::string::npos) << *info;
    EXPECT_NE(info->find("(A4)"), std::string::npos) << *info;
    EXPECT_NE(info->find("Title:           Score"), std::string::npos) << *info;
    std::remove(path.c_str());

    // An abandoned job leaves no file.
    HDC again = CreateDCA(nullptr, "PDF", nullptr, nullptr);
    ASSERT_GT(StartDocA(again, &di), 0);
    StartPage(again);
    EXPECT_GT(AbortDoc(again), 0);
    DeleteDC(again);
    EXPECT_FALSE(QFile::exists(QString::fromStdString(path)));
    EXPECT_EQ(CreateDCA(nullptr, "Some Printer", nullptr, nullptr), nullptr);
}

TEST(AlphaDrawing, SmoothLinesAlphaFillsAndRemappedImages)
{
    Canvas c(40, 40);
    {
        halmora::gdi::Graphics g(c.dc);
        ASSERT_TRUE(g.Ok());
        g.DrawLine(0xFF000000u, 1.5f, 2, 2, 37, 20);
        g.FillRectangle(0x80000000u, 0, 30, 40, 10);
    }
    std::set<COLORREF> lineShades;
    for (int y = 0; y < 25; ++y)
        for (int x = 0; x < 40; ++x)
            if (c.At(x, y) != kWhite)
                lineShades.insert(c.At(x, y));
    EXPECT_GT(lineShades.size(), 3u) << "the line's edges are smoothed";
    EXPECT_NEAR(GetRValue(c.At(20, 35)), 127, 2) << "half-transparent black over white";

    // An 8-bit grey ramp drawn through a colour remap, twice as large.
    HDC mem = CreateCompatibleDC(nullptr);
    struct
    {
        BITMAPINFOHEADER h;
        RGBQUAD colors[256];
    } bi{};
    bi.h = {sizeof bi.h, 4, -1, 1, 8, BI_RGB, 0, 0, 0, 256, 0};
    for (int i = 0; i < 256; ++i)
        bi.colors[i] = {static_cast<BYTE>(i), static_cast<BYTE>(i), static_cast<BYTE>(i), 0};
    BYTE* bits = nullptr;
    HBITMAP ramp = CreateDIBSection(mem, reinterpret_cast<BITMAPINFO*>(&bi), DIB_RGB_COLORS, reinterpret_cast<void**>(&bits),
                                    nullptr, 0);
    bits[0] = 0;
    bits[1] = 1;
    bits[2] = 2;
    bits[3] = 3;
    halmora::gdi::ARGB remap[256] = {};
    remap[0] = 0xFFFF0000u;
    remap[1] = 0xFF00FF00u;
    remap[2] = 0xFF0000FFu;
    remap[3] = 0xFF000000u;
    Canvas target(8, 2);
    {
        halmora::gdi::Graphics g(target.dc);
        g.DrawImage(ramp, RECT{0, 0, 8, 2}, RECT{0, 0, 4, 1}, halmora::gdi::Interpolation::NearestNeighbor, remap);
    }
    EXPECT_EQ(target.At(0, 0), kRed);
    EXPECT_EQ(target.At(3, 1), RGB(0, 255, 0));
    EXPECT_EQ(target.At(5, 0), kBlue);
    EXPECT_EQ(target.At(7, 1), kBlack);
    DeleteObject(ramp);
    DeleteDC(mem);
}
} // namespace
