#include "metering/VisuViews.h"

#include <gtest/gtest.h>

#include <vector>

namespace halmora
{
namespace
{
struct FakePainter : VisuPainter
{
    int32_t kind;
    uint32_t stamp = 0;
    int32_t source = 1;
    uint32_t flags = 0;
    int32_t titles = 0, resets = 0, connects = 0, invalidations = 0;
    bool lastReset = false;
    std::vector<int32_t>* deleted = nullptr;
    int32_t id = 0;

    explicit FakePainter(int32_t k, std::vector<int32_t>* log = nullptr, int32_t i = 0) : kind(k), deleted(log), id(i) {}
    ~FakePainter() override
    {
        if (deleted)
            deleted->push_back(id);
    }
    int32_t MeterKind() const override { return kind; }
    uint32_t SettingsFlags() const override { return flags; }
    uint32_t ActivationStamp() const override { return stamp; }
    int32_t SourceEngineIndex() const override { return source; }
    bool RefreshTitle(bool) override { return ++titles > 0; }
    void Reset(bool reset, uint8_t) override
    {
        ++resets;
        lastReset = reset;
    }
    bool Connect(CVisuDataEngine*, bool, int32_t, int32_t, uint32_t) override { return ++connects > 0; }
    bool Reinitialise(bool) override { return true; }
    bool LoadKind(int32_t k) override
    {
        if (k == 5)
            return false;
        kind = k;
        return true;
    }
    void Invalidate() override { ++invalidations; }
};

TEST(VisuViews, ViewsAreNumberedFoundCountedAndDeletedOutsideWalks)
{
    std::vector<int32_t> deleted;
    CVisuMain e(2);
    auto* a = new FakePainter(kMeterPeak, &deleted, 1);
    auto* b = new FakePainter(kMeterTuner, &deleted, 2);
    auto* c = new FakePainter(kMeterPeak, &deleted, 3);
    EXPECT_FALSE(e.AddPainter(nullptr));
    ASSERT_TRUE(e.AddPainter(a));
    EXPECT_FALSE(e.AddPainter(a));
    e.AddPainter(b);
    e.AddPainter(c);
    EXPECT_EQ(c->windowNumber, 3);
    EXPECT_EQ(e.CountPainters(-1), 3);
    EXPECT_EQ(e.CountPainters(kMeterPeak), 2);
    EXPECT_EQ(e.ChooseNewMeterKind(), kMeterSpectroscope);

    a->stamp = 5;
    b->stamp = 9;
    uint32_t stamp = 0;
    EXPECT_EQ(e.GetMostRecentPainter(&stamp), b);
    EXPECT_EQ(stamp, 9u);
    EXPECT_EQ(e.GetMostRecentPainter(&stamp), nullptr);

    // Removal parks the view; numbers close up; the next walk deletes it.
    EXPECT_TRUE(e.RemovePainter(b));
    EXPECT_TRUE(deleted.empty());
    EXPECT_EQ(c->windowNumber, 2);
    EXPECT_EQ(e.FindPainter(2), c);
    EXPECT_EQ(deleted, std::vector<int32_t>{2});

    // The recording engine takes five views at most.
    EXPECT_TRUE(e.CanAddPainter());
    for (int32_t i = 0; i < 3; ++i)
        e.AddPainter(new FakePainter(kMeterBit));
    EXPECT_FALSE(e.CanAddPainter());
    EXPECT_TRUE(CVisuMain(1).CanAddPainter());
}

TEST(VisuViews, KindsRedrawsAndTheRefreshStep)
{
    CVisuMain e(2);
    auto* peak = new FakePainter(kMeterPeak);
    auto* loud = new FakePainter(kMeterLoudness);
    auto* gram = new FakePainter(kMeterSpectrogram);
    loud->flags = kMeterFlagLoudnessHold;
    e.AddPainter(peak);
    e.AddPainter(loud);
    e.AddPainter(gram);

    EXPECT_FALSE(e.ChangePainterKind(peak, kMeterPeak));
    EXPECT_FALSE(e.ChangePainterKind(peak, 5)); // the settings refuse it
    EXPECT_TRUE(e.ChangePainterKind(gram, kMeterSpectroscope));
    gram->kind = kMeterSpectrogram;

    // Respecting kinds: the spectrogram is left alone, the holding loudness view refreshed only.
    EXPECT_EQ(e.RedrawPainters(true, true, 0, -1), 2);
    EXPECT_TRUE(peak->lastReset);
    EXPECT_FALSE(loud->lastReset);
    EXPECT_EQ(gram->resets, 0);

    // A feed of another channel count: the refresh applies it and rebinds peak and loudness views.
    e.SetRingFormat(0, 2);
    const int32_t connects = peak->connects;
    std::vector<float> six(6 * 64, 0.0f);
    e.Feed(false, false, six.data(), kVisuFormatFloat, 6, 64, 0, 64, 0, 0);
    e.MarkTitlesDirty();
    const int32_t titles = gram->titles;
    EXPECT_TRUE(e.RefreshViews());
    EXPECT_EQ(e.Channels(), 6);
    EXPECT_EQ(peak->connects, connects + 1);
    EXPECT_GT(loud->connects, 0);
    EXPECT_EQ(gram->titles, titles + 1);
    EXPECT_GT(gram->invalidations, 0);
}
} // namespace
} // namespace halmora
