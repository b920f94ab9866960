// The range edits and the undo history of wave projects against the plain-array model, for the
// project kinds the store keeps: 8-bit and float in memory, 16-bit interleaved stereo and two
// 16-bit channels on disk.
#include "WaveModel.h"
#include "model/projects/WaveUndo.h"

#include "edit/ChannelOps.h"
#include "edit/WaveRangeEdits.h"
#include "model/seams/DocumentServices.h"
#include "platform/testing/ToolRunner.h"
#include "model/records/SiExtension.h"
#include "projectio/ProjectLookup.h"
#include "model/projects/WaveProjektCommit.h"

#include <cstring>
#include <random>

using namespace halmora::edit;
using namespace halmora::model;

namespace edittest
{
namespace
{
constexpr WaveShape kScenarioShapes[] = {
    {"Mono8Ram", 8, 1, false, false},
    {"Stereo16Disk", 16, 1, true, true},
    {"MonoFloatRam", 32, 1, false, false},
    {"TwoTrack16Disk", 16, 2, false, true},
};

// A shape of the same layout in another format (the source of a converting overwrite).
WaveShape OtherFormat(const WaveShape& s)
{
    WaveShape other = s;
    other.name = "Other";
    other.bits = s.bits == 16 ? 32 : 16;
    other.disk = false;
    return other;
}


class WaveEditScenario : public WaveEditFixture, public ::testing::WithParamInterface<WaveShape>
{
protected:
    // The project after each step that recorded an undo step, from the first state on.
    std::vector<ModelProject> states_;

    void Step(ProjektInfo* p, const ModelProject& model, const char* what)
    {
        ASSERT_TRUE(SameAudio(model, Snapshot(p))) << "after " << what;
        states_.push_back(model);
    }
};

TEST_P(WaveEditScenario, EveryEditMatchesTheModelAndUndoesAndRedoes)
{
    const WaveShape shape = GetParam();
    halmora::seams::DocumentServices document{};
    document.runNewProjectCommand = [](NewProjekt* np) { return CreateProjekt(np); };
    halmora::seams::Install(document);
    ProjektInfo* p = MakeWave(shape, 50000);
    ASSERT_NE(p, nullptr);
    FillPattern(p, 1);
    ProjektInfo* other = MakeWave(OtherFormat(shape), 4000, "Other");
    ASSERT_NE(other, nullptr);
    FillPattern(other, 7);
    ModelProject m = Snapshot(p);
    states_.push_back(m);

    // copy
    SetRange(p, 1000, 5000);
    ASSERT_EQ(CopyMarkedRangeToClip(p), 1);
    ModelProject clip = ModelSlice(m, 1000, 5000);
    ProjektInfo* real = FindClipProjekt(PI_KIND_WAVE, 0);
    ASSERT_NE(real, nullptr);
    EXPECT_TRUE(SameAudio(clip, Snapshot(real)));
    ASSERT_TRUE(SameAudio(m, Snapshot(p)));

    // cut
    SetRange(p, 20000, 26000);
    ASSERT_EQ(CutRangeToClip(p, 0), 1);
    clip = ModelSlice(m, 20000, 26000);
    ModelDelete(m, 20000, 26000);
    EXPECT_EQ(p->pi_RangeInfo.ri_Left, 20000);
    EXPECT_EQ(p->pi_RangeInfo.ri_Right, 20000);
    Step(p, m, "cut");
    EXPECT_TRUE(SameAudio(clip, Snapshot(FindClipProjekt(PI_KIND_WAVE, 0))));

    // paste three times: at the start, inside, at the end
    for (int64_t at : {int64_t{100}, int64_t{30000}, m.length})
    {
        SetRange(p, at, at);
        ASSERT_EQ(InsertClip(p, 1, 5), 1);
        ModelInsert(m, at, clip);
        EXPECT_EQ(p->pi_RangeInfo.ri_Right, at + clip.length);
        Step(p, m, "paste");
    }

    // insert silence
    InsertSilence(p, 7000, 3000);
    ModelInsertSilence(m, 7000, 3000);
    Step(p, m, "insert silence");

    // mix with the clip
    SetRange(p, 10000, 12000);
    ASSERT_EQ(CopyMarkedRangeToClip(p), 1);
    clip = ModelSlice(m, 10000, 12000);
    SetRange(p, 11000, 11000);
    ASSERT_EQ(MixClipIntoRange(p), 1);
    ModelMix(m, 11000, clip);
    Step(p, m, "mix");

    // overwrite with a clip of another format
    SetRange(other, 500, 2500);
    ASSERT_EQ(CopyMarkedRangeToClip(other), 1);
    clip = ModelSlice(Snapshot(other), 500, 2500);
    SetRange(p, 15000, 15000);
    OverwriteRangeWithClip(p);
    ModelOverwrite(m, 15000, clip);
    Step(p, m, "overwrite");

    // crossfade with the clip: it ends at the range start
    SetRange(p, 3000, 3500);
    ASSERT_EQ(CopyMarkedRangeToClip(p), 1);
    clip = ModelSlice(m, 3000, 3500);
    SetRange(p, 9000, 9000);
    ASSERT_EQ(CrossfadeWithClip(p, 9000, 9000), 1);
    ModelCrossfade(m, 9000, clip);
    Step(p, m, "crossfade");

    // delete
    SetRange(p, 2000, 2600);
    ASSERT_EQ(DeleteRange(p, 21303, 0), 1);
    ModelDelete(m, 2000, 2600);
    Step(p, m, "delete");

    // extract
    SetRange(p, 1000, m.length - 1000);
    ExtractRange(p);
    ModelExtract(m, 1000, m.length - 1000);
    EXPECT_EQ(p->pi_RangeInfo.ri_Left, 0);
    EXPECT_EQ(p->pi_RangeInfo.ri_Right, m.length);
    Step(p, m, "extract");

    // append
    ProjektInfo* tail = MakeWave(shape, 3000, "Tail");
    ASSERT_NE(tail, nullptr);
    FillPattern(tail, 11);
    PromptAnswer yes;
    yes.result = 1;
    script_.Expect(PromptKind::TwoButton, "Append Project", yes);
    ASSERT_EQ(AppendProject(p, tail), 1);
    ModelAppend(m, Snapshot(tail));
    Step(p, m, "append");

    // clear one channel (the second of a stereo pair), or all of a mono project
    SetRange(p, 500, 1500);
    ClearRange(p, shape.stereo ? 1 : 0);
    for (auto& t : m.tracks)
        for (int64_t f = 500; f < 1500; ++f)
            for (int32_t c = 0; c < t.channels; ++c)
                if (!shape.stereo || c == 1)
                    t.values[static_cast<size_t>(f * t.channels + c)] = 0.0f;
    Step(p, m, "clear");

    // Undo back to the first state and redo to the last, equal at every step.
    for (size_t k = states_.size() - 1; k > 0; --k)
    {
        ASSERT_EQ(UndoLastStep(p, 1), 1) << "undo to state " << k - 1;
        ASSERT_TRUE(SameAudio(states_[k - 1], Snapshot(p))) << "undone to state " << k - 1;
    }
    EXPECT_EQ(UndoLastStep(p, 1), 0);
    for (size_t k = 1; k < states_.size(); ++k)
    {
        ASSERT_EQ(RedoLastStep(p, 1), 1) << "redo to state " << k;
        ASSERT_TRUE(SameAudio(states_[k], Snapshot(p))) << "redone to state " << k;
    }
    EXPECT_EQ(RedoLastStep(p, 1), 0);

    // lengthen: no undo step of its own
    ASSERT_EQ(SetWaveProjectLength(p, m.length + 5000), 1);
    ModelLengthen(m, m.length + 5000);
    ASSERT_TRUE(SameAudio(m, Snapshot(p)));

    // switch channels, then split to mono and join again
    if (shape.stereo || shape.tracks == 2)
    {
        ASSERT_EQ(SwitchChannels(p, 100, 4000), 1);
        for (int64_t f = 100; f < 4000; ++f)
        {
            if (shape.stereo)
                std::swap(m.tracks[0].values[static_cast<size_t>(2 * f)], m.tracks[0].values[static_cast<size_t>(2 * f + 1)]);
            else
                std::swap(m.tracks[0].values[static_cast<size_t>(f)], m.tracks[1].values[static_cast<size_t>(f)]);
        }
        ASSERT_TRUE(SameAudio(m, Snapshot(p)));
    }
    if (shape.stereo)
    {
        ProjektInfo* left = nullptr;
        ProjektInfo* right = nullptr;
        ASSERT_EQ(SplitChannelsToMonoProjects(p, 0, m.length, 0, 0, &left, &right), 1);
        ProjektInfo* joined = nullptr;
        ASSERT_EQ(JoinMonoProjectsToStereo(left, right, 0, 0, m.length, 0, 0, &joined, nullptr), 1);
        EXPECT_TRUE(SameAudio(m, Snapshot(joined)));
        EXPECT_EQ(std::string(joined->pi_Folder).rfind(dir_.path(), 0), 0u) << joined->pi_Folder;
    }

    if (shape.disk && halmora::testing::ToolExists("sox"))
    {
        // The files on disk hold what the model holds, as another program reads them.
        ASSERT_EQ(CommitWaveProjektEdit(p), 1);
        const std::vector<SampleInfo*> tracks = Tracks(p);
        for (size_t t = 0; t < tracks.size(); ++t)
        {
            ASSERT_NE(tracks[t]->si_Extension, nullptr);
            const auto raw = halmora::testing::RunTool(
                {"sox", tracks[t]->si_Extension->ext_FileName, "-t", "raw", "-e", "signed-integer", "-b", "16", "-"});
            ASSERT_TRUE(raw.has_value()) << tracks[t]->si_Extension->ext_FileName;
            const auto& values = m.tracks[t].values;
            ASSERT_EQ(raw->size(), values.size() * 2);
            for (size_t i = 0; i < values.size(); ++i)
            {
                int16_t v;
                std::memcpy(&v, raw->data() + 2 * i, 2);
                ASSERT_EQ(v, static_cast<int16_t>(values[i])) << "file value " << i;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Shapes, WaveEditScenario, ::testing::ValuesIn(kScenarioShapes),
                         [](const ::testing::TestParamInfo<WaveShape>& info) { return std::string(info.param.name); });
} // namespace
} // namespace edittest
