// Switching, splitting and joining channels of wave projects, value for value.
#include "WaveModel.h"

#include "edit/ChannelOps.h"
#include "model/seams/DocumentServices.h"

using namespace halmora::edit;

namespace edittest
{
namespace
{
class ChannelOpsTest : public WaveEditFixture
{
protected:
    void SetUp() override
    {
        WaveEditFixture::SetUp();
        halmora::seams::DocumentServices document{};
        document.runNewProjectCommand = [](NewProjekt* np) { return CreateProjekt(np); };
        halmora::seams::Install(document);
    }
};

TEST_F(ChannelOpsTest, SwitchSplitAndJoin)
{
    ProjektInfo* stereo = MakeWave({"Pair", 16, 1, true, false}, 3000, "Pair");
    ASSERT_NE(stereo, nullptr);
    FillPattern(stereo, 5);
    ModelProject m = Snapshot(stereo);

    ASSERT_EQ(SwitchChannels(stereo, 100, 2000), 1);
    auto& v = m.tracks[0].values;
    for (int64_t f = 100; f < 2000; ++f)
        std::swap(v[static_cast<size_t>(2 * f)], v[static_cast<size_t>(2 * f + 1)]);
    ASSERT_TRUE(SameAudio(m, Snapshot(stereo)));

    ProjektInfo* left = nullptr;
    ProjektInfo* right = nullptr;
    ASSERT_EQ(SplitChannelsToMonoProjects(stereo, 500, 2500, 0, 1, &left, &right), 1);
    ASSERT_TRUE(left && right);
    EXPECT_STREQ(left->pi_Name, "Pair_Left.rap");
    EXPECT_STREQ(right->pi_Name, "Pair_Right.rap");
    std::vector<float> l;
    std::vector<float> r;
    for (int64_t f = 500; f < 2500; ++f)
    {
        l.push_back(v[static_cast<size_t>(2 * f)]);
        r.push_back(v[static_cast<size_t>(2 * f + 1)]);
    }
    EXPECT_EQ(ReadTrack(Tracks(left)[0]), l);
    EXPECT_EQ(ReadTrack(Tracks(right)[0]), r);

    // A second split while the first pair is open gets the counter.
    ProjektInfo* left2 = nullptr;
    ASSERT_EQ(SplitChannelsToMonoProjects(stereo, 0, 10, 0, 1, &left2, nullptr), 1);
    EXPECT_STREQ(left2->pi_Name, "Pair_Left1.rap");

    // Join a longer left with a shorter right: the right channel is silent behind its end.
    ProjektInfo* joined = nullptr;
    ASSERT_EQ(JoinMonoProjectsToStereo(left, right, 0, 1000, 2000, 1, 0, &joined, nullptr), 1);
    ASSERT_NE(joined, nullptr);
    std::vector<float> expected;
    for (size_t f = 0; f < 2000; ++f)
    {
        expected.push_back(l[f]);
        expected.push_back(f + 1000 < r.size() ? r[f + 1000] : 0.0f);
    }
    EXPECT_EQ(ReadTrack(Tracks(joined)[0]), expected);

    ProjektInfo* mono = MakeWave({"Mono", 16, 1, false, false}, 100, "Mono");
    script_.Expect(PromptKind::MessageBox, "Cannot split Channels in a mono project!", {});
    EXPECT_EQ(SplitChannelsToMonoProjects(mono, 0, 10, 0, 1, nullptr, nullptr), 0);
    ProjektInfo* eight = MakeWave({"Eight", 8, 1, false, false}, 100, "Eight");
    script_.Expect(PromptKind::MessageBox, "Only projects with the same bit resolution can be linked", {});
    EXPECT_EQ(JoinMonoProjectsToStereo(mono, eight, 0, 0, 100, 1, 0, nullptr, nullptr), 0);
}
} // namespace
} // namespace edittest
