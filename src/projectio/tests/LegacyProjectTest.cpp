// The readers of the project files written before the chunk form: a whole older project and a
// playlist project open through the document opener, and sizes, counts and texts taken from
// damaged files are refused before they are used.
#include "ZezTestSupport.h"
#include "model/base/ExecListOps.h"
#include "model/base/ModelHooks.h"
#include "model/base/Prompts.h"
#include "model/projects/ProjektClose.h"
#include "model/records/SampleInfo.h"
#include "projectio/LegacyProject.h"
#include "projectio/ProjectFileServicesInstall.h"
#include "projectio/ZezCurves.h"
#include "projectio/ZezDocument.h"

#include <gtest/gtest.h>

using namespace zeztest;

namespace
{
void LegacyQuiet(const char*, int32_t) {}

struct LegacyTrack
{
    std::string name;
    std::vector<std::pair<int32_t, float>> volume;
};

// "QOLF" "ZEZ3", the header with the given sizes and counts, no file table entries, and the
// tracks as records of trackSize bytes with their volume points.
Bytes LegacyZez(int32_t trackSize, int32_t tracks, const std::vector<LegacyTrack>& content, int32_t files = 0,
                int32_t rate = 44100)
{
    Bytes b;
    Put(b, "QOLF");
    Put(b, "ZEZ3");
    Put32(b, 0);
    Put32(b, 0);
    Put32(b, static_cast<uint32_t>(trackSize));
    Put32(b, 12); // point records
    Put32(b, 106);
    Put32(b, 0);
    Put32(b, static_cast<uint32_t>(tracks));
    Put32(b, 96000);
    Put32(b, static_cast<uint32_t>(files));
    Put32(b, static_cast<uint32_t>(rate));
    for (const LegacyTrack& t : content)
    {
        Bytes record(static_cast<size_t>(trackSize <= 50 ? 50 : trackSize), 0);
        const uint32_t points = static_cast<uint32_t>(t.volume.size());
        std::memcpy(record.data() + 4, &points, 4);
        std::memcpy(record.data() + 16, t.name.data(), std::min<size_t>(t.name.size(), 30));
        b.insert(b.end(), record.begin(), record.end());
        for (auto [pos, value] : t.volume)
        {
            Put32(b, static_cast<uint32_t>(pos));
            uint32_t bits;
            std::memcpy(&bits, &value, 4);
            Put32(b, bits);
            Put32(b, 0);
        }
    }
    return b;
}

class LegacyProject : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InstallProjectFileServices();
        halmora::seams::Install(ProvidedProjectioServices());
        halmora::model::ModelHooks hooks{};
        hooks.writeLog = LegacyQuiet;
        old_ = halmora::seams::Install(hooks);
        oldPrompts_ = halmora::model::InstallPromptBackend(&silent_);
    }
    void TearDown() override
    {
        halmora::model::InstallPromptBackend(oldPrompts_);
        halmora::seams::Install(old_);
    }
    halmora::model::SilentPromptBackend silent_;
    halmora::model::PromptBackend* oldPrompts_ = nullptr;
    halmora::model::ModelHooks old_{};
    TempDir dir_;
};

TEST_F(LegacyProject, AnOlderProjectOpensWithItsTracksAndCurves)
{
    const std::string path = dir_ / "Old.zez";
    WriteFile(path, LegacyZez(50, 2, {{"Bass", {{0, 100.0f}, {500, -2000.0f}}}, {"Keys", {}}}));
    ProjektInfo* p = OpenZezFile(path.c_str(), 0, 0, 0, LOAD_NO_LOCK_FILE);
    ASSERT_NE(p, nullptr) << LastLegacyRefusal();
    EXPECT_EQ(p->pi_SampleRate, 44100);
    EXPECT_EQ(p->pi_Length, 96000);
    auto* first = static_cast<SampleInfo*>(GetHead(&p->pi_Tracks));
    ASSERT_NE(first, nullptr);
    EXPECT_STREQ(first->si_Name, "Bass");
    const auto curves = ZezTrackCurvesOf(first);
    ASSERT_EQ(curves.size(), 1u);
    ASSERT_EQ(curves[0].points.size(), 2u);
    EXPECT_EQ(curves[0].points[1].position, 500);
    EXPECT_EQ(curves[0].points[1].value, -2000.0);
    EXPECT_STREQ(static_cast<SampleInfo*>(GetSucc(first))->si_Name, "Keys");
    DeleteProjekt(p);
}

TEST_F(LegacyProject, DamagedSizesAndCountsAreRefused)
{
    struct Case
    {
        const char* what;
        Bytes file;
        const char* refusal;
    };
    Bytes cut = LegacyZez(50, 2, {{"A", {{0, 1.0f}}}, {"B", {}}});
    cut.resize(cut.size() - 30);
    Bytes manyPoints = LegacyZez(50, 1, {{"A", {}}});
    const uint32_t huge = 0x7FFFFFFF;
    std::memcpy(manyPoints.data() + 48 + 4, &huge, 4);
    const std::vector<Case> cases = {
        {"track record size 58", LegacyZez(58, 1, {{"A", {}}}), "track record size"},
        {"track record size 61", LegacyZez(61, 1, {{"A", {}}}), "track record size"},
        {"negative track count", LegacyZez(50, -3, {}), "track record size"},
        {"file table beyond the end", LegacyZez(50, 0, {}, 100000), "counts beyond the end"},
        {"tracks beyond the end", LegacyZez(50, 900, {}), "counts beyond the end"},
        {"sample rate 0", LegacyZez(50, 1, {{"A", {}}}, 0, 0), "length or sample rate"},
        {"points beyond the end", manyPoints, "curve points"},
        {"cut short", cut, "beyond the end"},
    };
    for (const Case& c : cases)
    {
        const std::string path = dir_ / "Damaged.zez";
        WriteFile(path, c.file);
        EXPECT_EQ(OpenZezFile(path.c_str(), 0, 0, 0, LOAD_NO_LOCK_FILE), nullptr) << c.what;
        EXPECT_NE(LastLegacyRefusal().find(c.refusal), std::string::npos) << c.what << ": " << LastLegacyRefusal();
    }
    LONG bytes = 0, mixer = 0;
    EXPECT_TRUE(LegacyTrackRecordLayout(70, &bytes, &mixer));
    EXPECT_EQ(bytes, 62);
    EXPECT_EQ(mixer, 8);
}

TEST_F(LegacyProject, APlaylistProjectOpens)
{
    Bytes b;
    Put(b, "QOLF");
    Put(b, "PLAY");
    Put32(b, 4);     // tracks
    Put32(b, 22050); // length
    for (int t = 0; t < 4; ++t)
        Put32(b, 0); // no objects
    Put32(b, 32000);
    const std::string path = dir_ / "List.zez";
    WriteFile(path, b);
    ProjektInfo* p = OpenZezFile(path.c_str(), 0, 0, 0, LOAD_NO_LOCK_FILE);
    ASSERT_NE(p, nullptr) << LastLegacyRefusal();
    EXPECT_EQ(p->pi_SampleRate, 32000);
    EXPECT_EQ(p->pi_Length, 22050);
    EXPECT_EQ(p->pi_Mode, 5); // and the master track
    DeleteProjekt(p);

    b.resize(b.size() - 6);
    WriteFile(path, b);
    EXPECT_EQ(OpenZezFile(path.c_str(), 0, 0, 0, LOAD_NO_LOCK_FILE), nullptr);
}
} // namespace
