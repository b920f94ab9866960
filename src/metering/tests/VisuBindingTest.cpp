// The playback meters' source follows the project that playback prepares: each project keeps
// the output pair or track its meters showed, and lets go of it when it is deleted.
#include "metering/MeteringInstall.h"
#include "metering/VisuBinding.h"
#include "metering/VisuViews.h"

#include "model/records/ProjektInfo.h"
#include "model/store/seams/MeteringServices.h"

#include <gtest/gtest.h>

namespace halmora
{
namespace
{
class VisuBindingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        metering::InstallMeteringServices();
        VisuSelectOutputPair(-1);
    }
    void TearDown() override
    {
        for (ProjektInfo* p : {&a_, &b_})
            seams::Metering().releaseMeteringProject(p);
        VisuSelectOutputPair(-1);
        CVisuDataEngine::Instance(0).SetSourceProject(nullptr);
        seams::Reset<seams::MeteringServices>();
    }
    ProjektInfo a_{};
    ProjektInfo b_{};
};

TEST_F(VisuBindingTest, PreparingPlaybackBindsTheProjectOnce)
{
    CVisuDataEngine& engine = CVisuDataEngine::Instance(0);
    EXPECT_TRUE(seams::Metering().bindMeteringProject(&a_));
    EXPECT_EQ(engine.GetSourceProject(), &a_);
    EXPECT_FALSE(seams::Metering().bindMeteringProject(&a_)) << "already the source";
    ASSERT_TRUE(VisuHasProjectSelection(&a_, kVisuPlaybackSelection));
    EXPECT_FALSE(VisuHasProjectSelection(&a_, kVisuRecordingSelection));
    // Made from the pair shown when the project was first prepared.
    EXPECT_EQ(VisuGetProjectSelection(&a_, 0)->outputPair, -1);
    EXPECT_EQ(VisuGetProjectSelection(&a_, 0)->track, kVisuNotSelected);
    EXPECT_FALSE(seams::Metering().bindMeteringProject(nullptr));
}

TEST_F(VisuBindingTest, EachProjectKeepsItsSource)
{
    seams::Metering().bindMeteringProject(&a_);
    VisuSelectTrackSource(&a_, 3, true);
    EXPECT_EQ(VisuGetSelectedTrack(&a_), 3);
    EXPECT_EQ(VisuGetProjectSelection(&a_, 0)->track, 3);

    // Another project shows the output pair, never a's track.
    seams::Metering().bindMeteringProject(&b_);
    EXPECT_EQ(VisuGetSelectedTrack(&b_), -1);
    EXPECT_EQ(VisuGetSelectedTrack(&a_), -1);
    VisuSelectOutputPair(2);
    EXPECT_EQ(VisuGetProjectSelection(&b_, 0)->outputPair, 2);

    seams::Metering().bindMeteringProject(&a_);
    EXPECT_EQ(VisuGetSelectedTrack(&a_), 3);
    seams::Metering().bindMeteringProject(&b_);
    EXPECT_EQ(VisuGetSelectedTrack(&b_), -1);
    EXPECT_EQ(VisuGetSelectedOutput(), 2);

    // The recording engine's selection makes the project its source.
    VisuCreateProjectSelection(&a_, kVisuRecordingSelection);
    EXPECT_TRUE(VisuApplyProjectSelection(&a_, kVisuRecordingSelection));
    EXPECT_EQ(CVisuDataEngine::Instance(1).GetSourceProject(), &a_);
    EXPECT_FALSE(VisuApplyProjectSelection(nullptr, 0));
}

TEST_F(VisuBindingTest, ADeletedProjectLeavesTheEngines)
{
    seams::Metering().bindMeteringProject(&a_);
    VisuCreateProjectSelection(&a_, kVisuRecordingSelection);
    VisuApplyProjectSelection(&a_, kVisuRecordingSelection);
    seams::Metering().releaseMeteringProject(&a_);
    EXPECT_EQ(CVisuDataEngine::Instance(0).GetSourceProject(), nullptr);
    EXPECT_EQ(CVisuDataEngine::Instance(1).GetSourceProject(), nullptr);
    EXPECT_FALSE(VisuHasProjectSelection(&a_, 0));
    EXPECT_FALSE(VisuHasProjectSelection(&a_, 1));
    // Prepared again, it starts from a fresh selection.
    EXPECT_TRUE(seams::Metering().bindMeteringProject(&a_));
}

// A view that counts its resets.
struct ResetCountingView : VisuPainter
{
    int32_t MeterKind() const override { return kMeterPeak; }
    uint32_t SettingsFlags() const override { return 0; }
    uint32_t ActivationStamp() const override { return 0; }
    int32_t SourceEngineIndex() const override { return 0; }
    bool RefreshTitle(bool) override { return true; }
    void Reset(bool, uint8_t) override { ++resets; }
    bool Connect(CVisuDataEngine*, bool, int32_t, int32_t, uint32_t) override { return true; }
    bool Reinitialise(bool) override { return true; }
    bool LoadKind(int32_t) override { return true; }
    void Invalidate() override {}
    int32_t resets = 0;
};

TEST_F(VisuBindingTest, AnOpenedProjectIsBoundWhileMetersAreOpen)
{
    CVisuMain& engine = CVisuMain::Main(0);
    seams::Metering().rebindMeteringTrack(&a_, true);
    EXPECT_NE(engine.GetSourceProject(), &a_) << "no meter open: nothing to follow";
    auto* view = new ResetCountingView;
    engine.AddPainter(view);
    seams::Metering().rebindMeteringTrack(&a_, true);
    EXPECT_EQ(engine.GetSourceProject(), &a_);
    EXPECT_EQ(view->resets, 1);
    seams::Metering().rebindMeteringTrack(&a_, false);
    EXPECT_EQ(view->resets, 1);
    engine.RemovePainter(view);
    engine.DeleteRemovedPainters();
}

TEST_F(VisuBindingTest, StartingOutputArmsThePlaybackEngine)
{
    CVisuDataEngine& engine = CVisuDataEngine::Instance(0);
    engine.Disarm();
    ASSERT_FALSE(engine.IsArmed());
    seams::Metering().armMeteringPlaybackStart();
    EXPECT_TRUE(engine.IsArmed());
}
} // namespace
} // namespace halmora
