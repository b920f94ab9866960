#include "gui/graphics/TextFormat.h"

#include "platform/testing/GuiHarness.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// A 32-bit memory surface to draw on.
struct Surface
{
    CDC dc;
    CBitmap bitmap;
    CBitmap* old = nullptr;
    Surface(int w, int h)
    {
        halmora::testing::EnsureApplication();
        dc.CreateCompatibleDC(nullptr);
        bitmap.CreateBitmap(w, h, 1, 32, nullptr);
        old = dc.SelectObject(&bitmap);
        RECT all{0, 0, w, h};
        FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    }
    ~Surface() { dc.SelectObject(old); }
    // Whether any pixel of the rectangle is not white.
    bool Inked(int l, int t, int r, int b)
    {
        for (int y = t; y < b; ++y)
            for (int x = l; x < r; ++x)
                if (GetPixel(dc, x, y) != RGB(255, 255, 255))
                    return true;
        return false;
    }
};

std::vector<std::string> gDrawn;
int gDestroyed = 0;

// Records which format drew which text into which rectangle.
struct RecordingFormat : IYQTextFormat
{
    explicit RecordingFormat(std::string n) : name(std::move(n)) {}
    ~RecordingFormat() override { ++gDestroyed; }
    int Draw(CDC*, const CString* text, RECT* rect) override
    {
        gDrawn.push_back(name + ":" + std::string(static_cast<const char*>(*text)) + "@" + std::to_string(rect->left));
        rect->left += 7; // must not leak into the next entry's rectangle
        return 1;
    }
    IYQTextFormat* Clone() const override { return new RecordingFormat(name + "'"); }
    std::string name;
};
} // namespace

TEST(TextFormat, MarginsShrinkTheCallersRectangleAndTextIsDrawnInside)
{
    Surface s(100, 20);
    CYQTextFormat format;
    EXPECT_EQ(format.GetFormat(), 0x8025u);
    format.SetMargins(RECT{5, 2, 5, 2});
    format.SetColour(RGB(0, 0, 0));
    format.SetFormat(DT_LEFT | DT_TOP | DT_SINGLELINE);
    LOGFONTA font{};
    font.lfHeight = -12;
    format.SetLogFont(font);
    RECT r{0, 0, 100, 20};
    const CString text("WWWW");
    EXPECT_GT(format.Draw(&s.dc, &text, &r), 0);
    EXPECT_EQ(r.left, 5);
    EXPECT_EQ(r.top, 2);
    EXPECT_EQ(r.right, 95);
    EXPECT_EQ(r.bottom, 18);
    EXPECT_TRUE(s.Inked(5, 2, 60, 18));
    EXPECT_FALSE(s.Inked(0, 0, 5, 20)); // the left margin stays clear
    EXPECT_EQ(format.Draw(nullptr, &text, &r), 0);

    // A font made already is kept; a clone of a drawn format makes its own at once.
    ASSERT_TRUE(format.HasFont());
    font.lfHeight = -30;
    format.SetLogFont(font);
    std::unique_ptr<IYQTextFormat> copy(format.Clone());
    auto* typed = dynamic_cast<CYQTextFormat*>(copy.get());
    ASSERT_NE(typed, nullptr);
    EXPECT_TRUE(typed->HasFont());
    EXPECT_EQ(typed->GetLogFont().lfHeight, -30);
    EXPECT_EQ(typed->GetColour(), format.GetColour());
    EXPECT_EQ(typed->GetFormat(), format.GetFormat());
    EXPECT_EQ(typed->GetMargins().right, 5);
}

TEST(TextFormat, MultipleFormatFallsBackToTheDefaultStateAndOwnsItsFormats)
{
    gDrawn.clear();
    gDestroyed = 0;
    Surface s(10, 10);
    {
        CYQMultipleTextFormat multi;
        EXPECT_FALSE(multi.SetFormat(1, 0, nullptr));
        EXPECT_TRUE(multi.SetFormat(2, 0, new RecordingFormat("two")));
        EXPECT_TRUE(multi.SetFormat(1, 0, new RecordingFormat("one")));
        EXPECT_TRUE(multi.SetFormat(1, 2, new RecordingFormat("old")));
        EXPECT_TRUE(multi.SetFormat(1, 2, new RecordingFormat("pressed")));
        EXPECT_EQ(gDestroyed, 1); // the replaced one
        EXPECT_FALSE(multi.SetFormat(1, 4, new RecordingFormat("bad")));
        EXPECT_EQ(gDestroyed, 2);
        multi.SetText(1, "caption");
        multi.SetText(2, "value");
        EXPECT_FALSE(multi.SetText(3, nullptr));
        RECT r{3, 0, 10, 10};
        for (int state : {0, 1, 2, 3})
            EXPECT_TRUE(multi.Draw(&s.dc, &r, state));
        EXPECT_EQ(r.left, 3);
        EXPECT_EQ(gDrawn, (std::vector<std::string>{"one:caption@3", "two:value@3", "one:caption@3", "two:value@3",
                                                    "pressed:caption@3", "two:value@3", "one:caption@3",
                                                    "two:value@3"}));
        std::unique_ptr<IYQMultipleTextFormat> copy(multi.Clone());
        auto* typed = dynamic_cast<CYQMultipleTextFormat*>(copy.get());
        ASSERT_NE(typed, nullptr);
        EXPECT_EQ(typed->GetEntryCount(), 2u);
        EXPECT_EQ(std::string(typed->GetText(2)), "value");
        EXPECT_EQ(dynamic_cast<const RecordingFormat*>(typed->GetFormat(1, 2))->name, "pressed'");
        EXPECT_EQ(typed->GetFormat(2, 1), nullptr);
        EXPECT_FALSE(multi.Draw(nullptr, &r, 0));
    }
    EXPECT_EQ(gDestroyed, 2 + 3 + 3); // both sets freed their formats
}

TEST(TextFormat, LibraryHandleAndWorkArea)
{
    CYQDLL missing("libhalmora-no-such-library.so");
    EXPECT_FALSE(missing.IsLoaded());
    EXPECT_EQ(missing.GetProcAddress("anything"), nullptr);

    RECT work{};
    const RECT somewhere{10, 10, 50, 50};
    GetMonitorWorkArea(&work, &somewhere);
    EXPECT_LT(work.left, work.right);
    EXPECT_LT(work.top, work.bottom);
}
