#include "effects/EffectEditor.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
struct FakeWindow : IEffectEditorWindow
{
    bool alive = true;
    bool visible = true;
    EditorRect placement{10, 10, 310, 210};
    EditorRect area{0, 0, 1000, 800};
    std::vector<uint32_t> sent;
    int repaints = 0;
    bool IsWindowAlive() override { return alive; }
    bool IsVisible() override { return alive && visible; }
    EditorRect GetNormalPlacement() override { return placement; }
    void SetNormalPlacement(const EditorRect& r) override { placement = r; }
    EditorRect GetWorkArea() override { return area; }
    void SendMessage(uint32_t message, int64_t, int64_t) override { sent.push_back(message); }
    void Repaint() override { ++repaints; }
    void CloseWithOk() override { alive = false; }
    std::string GetTitle() override { return "Gain"; }
};
} // namespace

TEST(EffectEditor, RestoredPositionStaysOnTheWorkArea)
{
    struct Case
    {
        int32_t x, y;
        EditorRect expected;
    } cases[] = {
        {100, 50, {100, 50, 400, 250}},
        {-40, -20, {0, 0, 300, 200}},
        {900, 700, {700, 600, 1000, 800}},
    };
    for (const Case& c : cases)
    {
        FakeWindow w;
        EffectEditorBlock block;
        block.SetPosition(c.x, c.y);
        IEffectEditorWindow* slot = nullptr;
        block.Attach(&w, &slot, 3, true);
        EXPECT_EQ(slot, &w);
        EXPECT_EQ(w.placement.left, c.expected.left) << c.x;
        EXPECT_EQ(w.placement.top, c.expected.top) << c.y;
        EXPECT_EQ(w.placement.right, c.expected.right);
        EXPECT_EQ(w.placement.bottom, c.expected.bottom);
    }
    // A window larger than the area: the bottom and right edges win.
    FakeWindow big;
    big.placement = {0, 0, 1200, 900};
    EffectEditorBlock block;
    block.SetPosition(5, 5);
    block.Attach(&big, nullptr, 3, true);
    EXPECT_EQ(big.placement.right, 1000);
    EXPECT_EQ(big.placement.bottom, 800);
}

TEST(EffectEditor, MessagesTakeOverAndClose)
{
    FakeWindow w;
    EffectEditorBlock original;
    IEffectEditorWindow* ownerSlot = nullptr;
    original.Attach(&w, &ownerSlot, 3, false);
    original.SendUpdate(5);
    original.SendUpdate(-1);
    original.SendRefresh();
    EXPECT_EQ(w.sent, (std::vector<uint32_t>{1396, 1397}));

    EffectEditorBlock copy;
    copy.SetPosition(1, 2);
    EXPECT_EQ(copy.TakeFrom(&original), 0);
    EXPECT_EQ(copy.GetWindow(), &w);
    EXPECT_EQ(original.GetWindow(), nullptr);
    EXPECT_EQ(ownerSlot, nullptr);
    int32_t x = 0;
    copy.GetPosition(&x, nullptr);
    EXPECT_EQ(x, 1); // the copy's stored position stays

    std::string title;
    EXPECT_TRUE(copy.Close(&title));
    EXPECT_EQ(title, "Gain");
    EXPECT_EQ(copy.GetWindow(), nullptr);
    copy.GetPosition(&x, nullptr);
    EXPECT_EQ(x, 10); // stored from the window before it closed
    EXPECT_EQ(copy.Refresh(), -2);
}
