// The undo history of wave projects: a seeded random run against the model, trimming, dropped
// redo steps, the space question, and Escape at points spread over every data move.
#include "WaveModel.h"
#include "model/projects/WaveUndo.h"
#include "platform/msg/WindowTable.h"
#include "osal/PathUtils.h"

#include "edit/WaveRangeEdits.h"
#include "model/projects/ProjektClose.h"
#include "model/projects/ProjektLists.h"
#include "projectio/ProjectLookup.h"

#include <functional>

#include <random>

using namespace halmora::edit;
using namespace halmora::model;

namespace edittest
{
namespace
{

// The model's history: states, the one shown, and the oldest one still reachable.
struct ModelHistory
{
    std::vector<ModelProject> states;
    size_t at = 0;
    size_t floor = 0;
    size_t levels = 0;

    void Record(const ModelProject& m)
    {
        states.resize(at + 1);
        if (at - floor >= levels)
            ++floor;
        states.push_back(m);
        ++at;
    }
};

class WaveUndoTest : public WaveEditFixture
{
};

TEST_F(WaveUndoTest, SeededRandomRunOfEditsUndosAndRedos)
{
    constexpr size_t kLevels = 12;
    halmora::model::WriteSettingsInt("", "Factors", "PhysicalUndoLevels", kLevels);
    ProjektInfo* p = MakeWave({"Random", 16, 1, true, false}, 6000);
    ASSERT_NE(p, nullptr);
    FillPattern(p, 3);
    ModelProject m = Snapshot(p);
    ModelHistory history{{m}, 0, 0, kLevels};
    ModelProject clip;
    std::mt19937 random(20260117);
    auto pick = [&](int64_t lo, int64_t hi) { return std::uniform_int_distribution<int64_t>(lo, hi)(random); };

    for (int step = 0; step < 500; ++step)
    {
        const int64_t length = m.length;
        const int op = static_cast<int>(pick(0, 9));
        std::string what;
        if (op <= 1 && history.at > history.floor)
        {
            what = "undo";
            ASSERT_EQ(UndoLastStep(p, 1), 1) << step;
            m = history.states[--history.at];
        }
        else if (op == 2 && history.at + 1 < history.states.size())
        {
            what = "redo";
            ASSERT_EQ(RedoLastStep(p, 1), 1) << step;
            m = history.states[++history.at];
        }
        else if (op == 3 && length > 200)
        {
            what = "delete";
            const int64_t a = pick(0, length - 100);
            const int64_t b = pick(a + 1, std::min(length, a + 800));
            SetRange(p, a, b);
            ASSERT_EQ(DeleteRange(p, 21303, 0), 1) << step;
            ModelDelete(m, a, b);
            history.Record(m);
        }
        else if (op == 4 && length < 20000)
        {
            what = "silence";
            const int64_t at = pick(0, length);
            const int64_t n = pick(1, 700);
            InsertSilence(p, at, n);
            ModelInsertSilence(m, at, n);
            history.Record(m);
        }
        else if (op == 5 && length > 10)
        {
            what = "copy";
            const int64_t a = pick(0, length - 2);
            const int64_t b = pick(a + 1, std::min(length, a + 600));
            SetRange(p, a, b);
            ASSERT_EQ(CopyMarkedRangeToClip(p), 1) << step;
            clip = ModelSlice(m, a, b);
        }
        else if (op == 6 && clip.length > 0 && length + clip.length < 20000)
        {
            what = "paste";
            const int64_t at = pick(0, length);
            SetRange(p, at, at);
            ASSERT_EQ(InsertClip(p, 1, 5), 1) << step;
            ModelInsert(m, at, clip);
            history.Record(m);
        }
        else if (op == 7 && clip.length > 0 && length > 1)
        {
            what = "mix";
            const int64_t at = pick(0, length - 1);
            SetRange(p, at, at);
            ASSERT_EQ(MixClipIntoRange(p), 1) << step;
            ModelMix(m, at, clip);
            history.Record(m);
        }
        else if (op == 8 && clip.length > 0 && length > 1)
        {
            what = "overwrite";
            const int64_t at = pick(0, length - 1);
            SetRange(p, at, at);
            OverwriteRangeWithClip(p);
            ModelOverwrite(m, at, clip);
            history.Record(m);
        }
        else if (op == 9 && length > 100)
        {
            what = "extract";
            const int64_t a = pick(0, length / 4);
            const int64_t b = pick(length / 2, length);
            SetRange(p, a, b);
            ExtractRange(p);
            ModelExtract(m, a, b);
            history.Record(m);
        }
        else
            continue;
        ASSERT_TRUE(SameAudio(m, Snapshot(p))) << "step " << step << " (" << what << ")";
        ASSERT_EQ(p->pi_WaveUndoCount, static_cast<LONG>(history.states.size() - 1 - history.floor)) << step;
    }
}

TEST_F(WaveUndoTest, LevelsTrimOneEntryPerStepAndUndosThenANewStepDropTheRedoSteps)
{
    halmora::model::WriteSettingsInt("", "Factors", "PhysicalUndoLevels", 3);
    ProjektInfo* p = MakeWave({"Levels", 16, 1, false, false}, 1000);
    ASSERT_NE(p, nullptr);
    for (int i = 0; i < 4; ++i)
        InsertSilence(p, 0, 10);
    EXPECT_EQ(p->pi_WaveUndoCount, 3);
    // Lowering the setting removes one entry per new step.
    halmora::model::WriteSettingsInt("", "Factors", "PhysicalUndoLevels", 1);
    InsertSilence(p, 0, 10);
    EXPECT_EQ(p->pi_WaveUndoCount, 3);

    halmora::model::WriteSettingsInt("", "Factors", "PhysicalUndoLevels", 10);
    ASSERT_EQ(UndoLastStep(p, 1), 1);
    ASSERT_EQ(UndoLastStep(p, 1), 1);
    const int64_t length = p->pi_Length;
    InsertSilence(p, 0, 5);
    EXPECT_EQ(p->pi_Length, length + 5);
    EXPECT_EQ(p->pi_WaveUndoCount, 2); // three entries, two undone and dropped, one new
    script_.Expect(PromptKind::MessageBox, "No Redo available", {});
    EXPECT_EQ(RedoLastStep(p, 0), 0);
    ASSERT_EQ(UndoLastStep(p, 1), 1);
    EXPECT_EQ(p->pi_Length, length);
}

TEST_F(WaveUndoTest, FreedHistoryAndProjectsOfOtherKindsRecordNoStep)
{
    ProjektInfo* p = MakeWave({"Freed", 16, 1, false, false}, 1000);
    ASSERT_NE(p, nullptr);
    InsertSilence(p, 0, 10);
    ASSERT_EQ(p->pi_WaveUndoCount, 1);
    ProjektInfo* undo = GetWaveUndoProjekt(GetWaveUndoEntry(p, 0));
    ASSERT_NE(undo, nullptr);
    EXPECT_EQ(ClearWaveUndo(p), 1);
    EXPECT_EQ(p->pi_WaveUndoCount, 0);
    EXPECT_FALSE(IsProjekt(undo));
    script_.Expect(PromptKind::MessageBox, "No Undo available", {});
    EXPECT_EQ(UndoLastStep(p, 0), 0);

    // Undo switched off for wave projects.
    halmora::model::WriteSettingsInt("", "Factors", "UndoFlags", 1);
    EXPECT_EQ(CreateUndoStep(p, 0, 10, 0, 10, kUndoKindEffect, 56, 0), nullptr);
    EXPECT_EQ(IsUndoEnabledFor(p, 15), 1);
    halmora::model::WriteSettingsInt("", "Factors", "UndoFlags", 35);
    halmora::model::WriteSettingsInt("", "Factors", "UndoFunctionFlags", ~0x2);
    EXPECT_EQ(IsUndoEnabledFor(p, 2), 0);
    EXPECT_EQ(IsUndoEnabledFor(p, 3), 1);
}

int64_t g_undoTestFree = 0;
bool UndoTestFree(const char*, int64_t* bytes)
{
    *bytes = g_undoTestFree;
    return true;
}

TEST_F(WaveUndoTest, TooLittleSpaceAsksAndContinueEditsWithoutAStep)
{
    ProjektInfo* p = MakeWave({"Space", 16, 1, false, false}, 1000);
    ASSERT_NE(p, nullptr);
    SetFreeBytesProbeForTesting(&UndoTestFree);
    g_undoTestFree = 100;
    PromptAnswer cont;
    cont.result = 1;
    script_.Expect(PromptKind::ThreeButton, "Not enough free disk space to build the Undo file", cont);
    InsertSilence(p, 0, 10);
    EXPECT_EQ(p->pi_Length, 1010);
    EXPECT_EQ(p->pi_WaveUndoCount, 0);

    PromptAnswer cancel;
    cancel.result = 2;
    script_.Expect(PromptKind::ThreeButton, "Not enough free disk space", cancel);
    SetRange(p, 0, 100);
    EXPECT_EQ(DeleteRange(p, 21303, 0), 0);
    EXPECT_EQ(p->pi_Length, 1010);
}

// Escape at the k-th test of the key, once (0: never, only counted).
int g_escapeAt = 0;
int g_escapeCalls = 0;
bool EscapeOnce()
{
    return ++g_escapeCalls == g_escapeAt;
}
// Escape as the window layer reports it.
SHORT EscapeOnceKeyState(int vk) { return vk == 0x1B && EscapeOnce() ? static_cast<SHORT>(0x8000) : 0; }

TEST_F(WaveUndoTest, EscapeAnywhereLeavesTheStateBeforeOrAfterAndUndoReturnsToBefore)
{
    struct Edit
    {
        const char* name;
        std::function<void(ProjektInfo*)> run;
    };
    const std::vector<Edit> edits = {
        {"delete", [](ProjektInfo* p) { SetRange(p, 10000, 250000); DeleteRange(p, 21303, 0); }},
        {"extract", [](ProjektInfo* p) { SetRange(p, 50000, 260000); ExtractRange(p); }},
        {"cut", [](ProjektInfo* p) { SetRange(p, 20000, 240000); CutRangeToClip(p, 0); }},
        {"mix", [](ProjektInfo* p) { SetRange(p, 1000, 1000); MixClipIntoRange(p); }},
        {"overwrite", [](ProjektInfo* p) { SetRange(p, 3000, 3000); OverwriteRangeWithClip(p); }},
    };
    // at 0 counts the key tests of an edit; then Escape comes at each of them (at most five, spread).
    auto run = [&](const Edit& edit, int at) {
        ProjektInfo* p = MakeWave({"Escape", 16, 1, false, false}, 270000);
        EXPECT_NE(p, nullptr);
        if (!p)
            return 0;
        FillPattern(p, static_cast<uint32_t>(at + 1));
        SetRange(p, 0, 200000);
        EXPECT_EQ(CopyMarkedRangeToClip(p), 1);
        const ModelProject before = Snapshot(p);
        g_escapeCalls = 0;
        g_escapeAt = at;
        const halmora::msg::WindowLayerHooks previousKeys = halmora::msg::WindowLayer();
        halmora::msg::WindowLayerHooks keys = previousKeys;
        keys.asyncKeyState = EscapeOnceKeyState;
        halmora::msg::SetWindowLayerHooks(keys);
        edit.run(p);
        halmora::msg::SetWindowLayerHooks(previousKeys);
        const int calls = g_escapeCalls;
        EXPECT_TRUE(SampleContinueFlag()) << "the progress words are reset on exit";
        if (at > 0 && !SameAudio(before, Snapshot(p)))
        {
            EXPECT_GE(p->pi_WaveUndoCount, 1);
            EXPECT_EQ(UndoLastStep(p, 1), 1);
            EXPECT_TRUE(SameAudio(before, Snapshot(p)));
        }
        if (ProjektInfo* clip = FindClipProjekt(PI_KIND_WAVE, 0))
            CloseProjektAndDeleteTemp(clip);
        DeleteProjekt(p);
        return calls;
    };
    for (const Edit& edit : edits)
    {
        const int tests = run(edit, 0);
        EXPECT_GE(tests, 2) << edit.name << ": the key is looked at during the move";
        const int step = std::max(1, tests / 5);
        for (int at = 1; at <= tests; at += step)
        {
            SCOPED_TRACE(std::string(edit.name) + " escape at " + std::to_string(at) + " of " + std::to_string(tests));
            run(edit, at);
        }
    }
}
} // namespace
} // namespace edittest
