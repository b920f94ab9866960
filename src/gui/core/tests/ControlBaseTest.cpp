#include "gui/core/ControlBase.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
struct CodeRecorder : CYQPropertyChangedListener
{
    void OnPropertyChanged(const CYQ_Sender* sender, int32_t code) override
    {
        codes.push_back(code);
        lastSource = sender ? sender->m_source : nullptr;
        lastId = sender ? sender->m_id : -1;
    }
    std::vector<int32_t> codes;
    void* lastSource = nullptr;
    int32_t lastId = -1;
};

struct DestroyWatcher : IPropertyListener
{
    void OnPropertyDestroyed() override { ++calls; }
    int calls = 0;
};

// A derived control that keeps its size elsewhere: property users see the override.
class SizedControl : public CYQ_ControlBase
{
public:
    CYQSize<int> GetSize() const override { return m_size; }
    void SetSize(CYQSize<int> size) override { m_size = {size.cx + 1000, size.cy}; }
    CYQSize<int> m_size{};
};

struct DpiGuard
{
    ~DpiGuard() { SetControlBaseDpi(96, 96); }
};
} // namespace

TEST(ControlBase, FreshControlAnswersTheDefaults)
{
    CYQ_ControlBase c;
    EXPECT_EQ(c.Enabled.Get(), 1);
    EXPECT_EQ(c.ControlId.Get(), 0xFFFFFFFFu);
    EXPECT_EQ(c.Initialized.Get(), 0);
    EXPECT_EQ(c.State.Get(), 1u);
    EXPECT_EQ(c.Visibility.Get(), YQ_VISIBLE);
    EXPECT_EQ(c.Position.Get(), (CYQPoint<int>{}));
    EXPECT_EQ(c.Size.Get(), (CYQSize<int>{}));
    EXPECT_EQ(c.Rectangle.Get(), (CYQRect<int>{}));
    EXPECT_EQ(c.ControlText.Get(), "");
    EXPECT_EQ(c.FirstColor.Get(), (RGBAColor<short>(255, 0, 0, 255)));
    EXPECT_EQ(c.SecondColor.Get(), (RGBAColor<short>(0, 0, 0, 255)));
    EXPECT_EQ(c.RenderByte.Get(), 255);
    EXPECT_TRUE(c.RenderFlag.Get());
    EXPECT_EQ(c.RenderValue.Get(), 0u);
    EXPECT_EQ(c.RenderNumber.Get(), 0);
    EXPECT_EQ(c.RenderRect.Get(), (CYQRect<int>{}));
    EXPECT_EQ(c.DpiScaling.Get(), 0);
}

TEST(ControlBase, ControlIdRemembersTheFirstOne)
{
    CYQ_ControlBase c;
    c.ControlId.Set(7);
    c.ControlId.Set(9);
    EXPECT_EQ(c.GetControlId(), 9u);
    EXPECT_EQ(c.GetFirstControlId(), 7u);

    CYQ_ControlBase d;
    d.SetControlId(0xFFFFFFFF);
    d.SetControlId(12);
    d.CompleteInitialization();
    EXPECT_EQ(d.IsInitialized(), 1);
    EXPECT_EQ(d.GetFirstControlId(), 12u);
}

TEST(ControlBase, SettersRaiseTheirCodesWithTheBaseAsSender)
{
    CYQ_ControlBase c;
    CodeRecorder rec;
    c.AddListener(&rec);

    c.SetState(1); // unchanged: no event
    c.SetState(5);
    c.SetState(5);
    c.Position.Set({0, 0}); // unchanged, still raised
    c.Size.Set({4, 5});
    c.Rectangle.Set({1, 2, 3, 4});
    c.Visibility.Set(YQ_HIDDEN);
    c.BaseText.Set("caption");
    c.Flags.Set(3);
    c.ExtraFlags.Set(4);
    c.Style.Set(0x40000000);
    c.Enabled.Set(0);      // no event
    c.DpiScaling.Set(1);   // no event
    c.ControlId.Set(5);    // no event
    c.ControlText.Set("x"); // discarded by the base, no event
    c.FirstColor.Set(RGBAColor<short>(1, 2, 3, 4));
    EXPECT_EQ(rec.codes, (std::vector<int32_t>{6, 7, 8, 9, 10, 2, 3, 4, 5}));
    EXPECT_EQ(rec.lastSource, static_cast<void*>(&c));
    EXPECT_EQ(rec.lastId, 0);
    EXPECT_EQ(c.ControlText.Get(), "");
    EXPECT_EQ(c.FirstColor.Get(), (RGBAColor<short>(255, 0, 0, 255)));
    EXPECT_EQ(c.BaseText.Get(), "caption");
    EXPECT_EQ(c.Enabled.Get(), 0);
    c.RemoveListener(&rec);
}

TEST(ControlBase, ScaleForDpiTable)
{
    DpiGuard guard;
    struct Case
    {
        int dpi;
        int scaling;
        bool keepHeight;
        CYQSize<int> size;
        CYQPoint<int> wantPos;
        CYQSize<int> wantSize;
    };
    const Case cases[] = {
        {144, 1, false, {100, 30}, {15, 30}, {150, 45}},
        {144, 1, true, {100, 30}, {15, 30}, {150, 30}},
        {144, 0, false, {100, 30}, {10, 20}, {100, 30}},
        {96, 1, false, {100, 30}, {10, 20}, {100, 30}},
        {144, 1, false, {0, 30}, {15, 30}, {0, 30}},
    };
    for (const Case& k : cases)
    {
        SetControlBaseDpi(k.dpi, k.dpi);
        CYQ_ControlBase c;
        c.SetDpiScaling(k.scaling);
        c.SetPosition({10, 20});
        c.SetSize(k.size);
        c.ScaleForDpi(k.keepHeight);
        EXPECT_EQ(c.GetPosition(), k.wantPos) << k.dpi << " " << k.scaling;
        EXPECT_EQ(c.GetSize(), k.wantSize) << k.dpi << " " << k.scaling << " " << k.keepHeight;
    }
}

TEST(ControlBase, PropertiesGoThroughOverridesAndTellWatchersAtDestruction)
{
    DpiGuard guard;
    SetControlBaseDpi(192, 192);
    DestroyWatcher watcher;
    {
        SizedControl c;
        c.Size.AddListener(&watcher);
        c.Size.Set({10, 10});
        EXPECT_EQ(c.Size.Get(), (CYQSize<int>{1010, 10}));
        c.SetDpiScaling(1);
        c.ScaleForDpi(false);
        EXPECT_EQ(c.m_size, (CYQSize<int>{3020, 20}));
    }
    EXPECT_EQ(watcher.calls, 1);
}
