#include "model/projects/UndoProjekt.h"
#include "model/projects/UndoGroup.h"
#include "model/records/ObjectVolume.h"
#include "model/tracks/SampleLife.h"

#include "ModelTempFolder.h"
#include "StoreFixture.h"
#include "model/base/ExecListOps.h"
#include "model/base/Memory.h"
#include "model/base/Prompts.h"
#include "model/base/SettingsTable.h"
#include "model/base/seams/PlaybackServices.h"
#include "model/effectchains/EffectDataFiles.h"
#include "model/program/CurrentProject.h"
#include "model/projects/ProjektClose.h"
#include "model/records/PlayListEntry.h"
#include "model/records/RecordNames.h"
#include "model/seams/ManagerServices.h"
#include "model/seams/TracksServices.h"
#include "model/tempo/TempoMap.h"
#include "model/tracks/ObjectRecords.h"
#include "osal/seams/CommandsServices.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <regex>
#include <string>
#include <tuple>
#include <vector>

namespace halmora::model::test
{
namespace
{
uint32_t g_undoTestClock = 100000;
uint32_t UndoTestClock() { return g_undoTestClock; }
void UndoTestMenuText(int32_t command, char* buffer, int32_t size)
{
    std::snprintf(buffer, static_cast<size_t>(size), "%s", command == UNDO_COMMAND_UNDO ? "Undo" : "?");
}
SampleInfo* g_undoTestMaster = nullptr;
DWORD UndoTestChannelFlags(SampleInfo* track) { return track == g_undoTestMaster ? 0x20000 : 0; }
std::vector<std::pair<SampleInfo*, DWORD>> g_undoTestEngineFrees;
void UndoTestFreeEngineData(SampleInfo* track, DWORD flags) { g_undoTestEngineFrees.emplace_back(track, flags); }

using UndoObjectState = std::tuple<LONG, int64_t, int64_t, std::string, LONG>;

class UndoProjektTest : public StoreFixture
{
protected:
    void SetUp() override
    {
        StoreFixture::SetUp();
        before_ = ModelLeakSnapshot::Take();
        SetSettingsProgramProfile(folder_.Write("program.ini", "[Factors]\nUndoLevels=20\nUndoFlags=35\n").c_str());
        ModelHooks hooks = Hooks();
        hooks.clockMs = UndoTestClock;
        previousHooks_ = halmora::seams::Install(hooks);
        seams::CommandsServices commands{};
        commands.commandMenuText = UndoTestMenuText;
        seams::Install(commands);
        seams::PlaybackServices playback{};
        playback.firstChannelFlags = UndoTestChannelFlags;
        seams::Install(playback);
        ResetUndoMergeMemory();
        previousPrompts_ = InstallPromptBackend(&script_);
        SetPromptMainThread();

        wave_ = MakeProjekt(PI_KIND_WAVE);
        source_ = AddTrack(wave_);
        zez_ = MakeProjekt(PI_KIND_ZEZ);
        for (ProjektInfo* projekt : {wave_, zez_})
            for (int32_t list = 0; list < 2; ++list)
                InitList(&projekt->pi_Undo[list], &projekt->pi_UndoCount[list]);
        zez_->pi_CurrentTrack = -1;
        zez_->pi_Length = 100000;
        zez_->pi_Displays = 1;
        for (int32_t i = 0; i < 3; ++i)
            AddNamedTrack(("Track " + std::to_string(i + 1)).c_str(), 100 + i);
    }

    void TearDown() override
    {
        for (auto& projekt : projekts_)
            for (int32_t list = 0; list < 2; ++list)
                while (ListNode* step = GetHead(&projekt->pi_Undo[list]))
                    FreeUndoStepPlain(static_cast<ProjektInfo*>(step), projekt.get(), list);
        for (auto& projekt : projekts_)
            for (SampleInfo* track = static_cast<SampleInfo*>(GetHead(&projekt->pi_Tracks)); track;
                 track = static_cast<SampleInfo*>(GetSucc(track)))
                FreeTrackObjects(&track->si_Objects, &track->si_ObjectCount, 0);
        for (auto& projekt : projekts_)
            FreeTempoMapCopies(projekt.get()); // published by the restores' tempo-map update
        for (auto& projekt : projekts_)
            while (ListNode* node = RemHeadLocked(&projekt->pi_Tracks, &projekt->pi_Mode, -2))
                DeleteSample(projekt.get(), static_cast<SampleInfo*>(node), 0);
        EXPECT_EQ(DescribeModelLeaks(before_, ModelLeakSnapshot::Take()), "");
        StoreFixture::TearDown();
        EXPECT_EQ(script_.Remaining(), 0u);
        InstallPromptBackend(previousPrompts_ == InteractivePromptBackend() ? nullptr : previousPrompts_);
        halmora::seams::Install(previousHooks_);
        SetSettingsProgramProfile(nullptr);
        g_undoTestMaster = nullptr;
    }

    SampleInfo* AddNamedTrack(const char* name, int64_t identity)
    {
        SampleInfo* track = AddTrack(zez_, 10, SI_MEM_RAM | SI_LENGTH_ONLY);
        track->si_Identifier = identity;
        track->si_CreationTime = 7;
        track->si_Name = static_cast<char*>(MyGlobalAllocMemPtr(static_cast<int32_t>(std::strlen(name)) + 4, 8));
        std::strcpy(track->si_Name, name);
        return track;
    }

    SampleInfo* Track(int32_t index) { return GetTrackByIndex(zez_, index); }

    PlayListEntry* AddObject(SampleInfo* track, int64_t start, int64_t end, const char* name)
    {
        PlayListEntry* object = CreatePlayListEntry("test", __LINE__, PLE_KIND_OBJECT);
        object->ple_StartZeit = start;
        object->ple_EndZeit = end;
        SetPlayListEntryName(object, name);
        AddTailLocked(&track->si_Objects, object, &track->si_ObjectCount, -2);
        return object;
    }

    std::vector<std::vector<UndoObjectState>> Objects()
    {
        std::vector<std::vector<UndoObjectState>> all;
        for (ListNode* t = GetHead(&zez_->pi_Tracks); t; t = GetSucc(t))
        {
            auto* track = static_cast<SampleInfo*>(t);
            std::vector<UndoObjectState> objects;
            for (ListNode* o = GetHead(&track->si_Objects); o; o = GetSucc(o))
            {
                auto* object = static_cast<PlayListEntry*>(o);
                objects.emplace_back(object->ple_Number, object->ple_StartZeit, object->ple_EndZeit,
                                     GetPlayListEntryName(object, 0),
                                     halmora::model::ObjectVolumeWord(*object));
            }
            EXPECT_EQ(track->si_ObjectCount, static_cast<LONG>(objects.size()));
            all.push_back(objects);
        }
        return all;
    }

    std::vector<std::string> TrackNames()
    {
        std::vector<std::string> names;
        for (ListNode* t = GetHead(&zez_->pi_Tracks); t; t = GetSucc(t))
            names.emplace_back(static_cast<SampleInfo*>(t)->si_Name);
        return names;
    }

    std::string Label(int32_t position) { return GetUndoStepAt(zez_, 0, position)->pi_Description; }

    void ExpectBox(const char* text) { script_.Expect(PromptKind::MessageBox, text, Ok()); }
    static PromptAnswer Ok()
    {
        PromptAnswer answer;
        answer.result = 1;
        return answer;
    }

    ModelLeakSnapshot before_{};
    ModelTempFolder folder_;
    ScriptedPromptBackend script_{[](const std::string& what) { ADD_FAILURE() << what; }};
    PromptBackend* previousPrompts_ = nullptr;
    ModelHooks previousHooks_{};
    ProjektInfo* wave_ = nullptr;
    SampleInfo* source_ = nullptr;
    ProjektInfo* zez_ = nullptr;
};

TEST_F(UndoProjektTest, UndoAndRedoRestoreTheObjectListsExactly)
{
    AddObject(Track(0), 0, 1000, "Intro");
    ASSERT_NE(CreateUndoProjekt(zez_, 0, 0, 0, nullptr), nullptr);
    const auto stateA = Objects();

    PlayListEntry* moved = AddObject(Track(1), 5000, 9000, "Verse");
    ASSERT_NE(CreateUndoProjekt(zez_, 0, 0, 0, nullptr), nullptr);
    const auto stateB = Objects();

    moved->ple_StartZeit = 6000;
    halmora::model::SetObjectVolumeWord(*moved, 30000);
    ListNode* intro = GetHead(&Track(0)->si_Objects);
    RemoveLocked(intro, &Track(0)->si_ObjectCount, -2);
    FreePlayListEntry(static_cast<PlayListEntry*>(intro), 0);
    ASSERT_NE(CreateUndoProjekt(zez_, 0, 0, 0, nullptr), nullptr);
    const auto stateC = Objects();
    ASSERT_NE(stateB, stateC);

    // The Undo command keeps the newest state in a "*" step and goes back to B.
    UndoProjekt(zez_, UNDO_SAVE_CURRENT);
    EXPECT_EQ(Objects(), stateB);
    EXPECT_EQ(zez_->pi_UndoCount[0], 4);
    EXPECT_THAT(Label(0), ::testing::StartsWith("*Undo\t"));
    UndoProjekt(zez_, UNDO_SAVE_CURRENT);
    EXPECT_EQ(Objects(), stateA);

    ExpectBox("No Undo available");
    EXPECT_EQ(UndoProjekt(zez_, UNDO_SAVE_CURRENT), 0);
    EXPECT_EQ(Objects(), stateA);

    RedoProjekt(zez_);
    EXPECT_EQ(Objects(), stateB);
    RedoProjekt(zez_);
    EXPECT_EQ(Objects(), stateC);
    RedoProjekt(zez_);
    EXPECT_EQ(Objects(), stateC);
    EXPECT_EQ(zez_->pi_UndoPosition[0], 0);
    ExpectBox("No Redo available");
    EXPECT_EQ(RedoProjekt(zez_), 0);

    // At the "*" step the next undo skips the step equal to it.
    UndoProjekt(zez_, UNDO_SAVE_CURRENT);
    EXPECT_EQ(Objects(), stateB);
    EXPECT_EQ(zez_->pi_UndoCount[0], 4);

    // A new edit drops the redo steps.
    ASSERT_NE(CreateUndoProjekt(zez_, 0, 0, 0, nullptr), nullptr);
    EXPECT_EQ(zez_->pi_UndoCount[0], 3);
    EXPECT_EQ(zez_->pi_UndoPosition[0], 0);
}

TEST_F(UndoProjektTest, StepsKeepTheirOwnCopiesAndNeverShareTempoCopies)
{
    PlayListEntry* object = AddObject(Track(2), 10, 20, "Take");
    auto* published = reinterpret_cast<TempoMapCopies*>(0x1234);
    zez_->pi_TempoCopies = published;
    ProjektInfo* step = CreateUndoProjekt(zez_, 0, 0, 0, nullptr);
    zez_->pi_TempoCopies = nullptr;
    ASSERT_NE(step, nullptr);
    EXPECT_EQ(step->pi_TempoCopies, nullptr);
    EXPECT_TRUE(step->pi_DrawLock & PI_DL_UNDO_STEP);
    EXPECT_EQ(step->pi_Mode, 3);
    auto* stepTrack = static_cast<SampleInfo*>(GetTail(&step->pi_Tracks));
    ASSERT_EQ(stepTrack->si_ObjectCount, 1);
    auto* copy = static_cast<PlayListEntry*>(GetHead(&stepTrack->si_Objects));
    EXPECT_NE(copy, object);
    EXPECT_EQ(copy->ple_Number, object->ple_Number);
    EXPECT_STREQ(stepTrack->si_Name, "Track 3");
    EXPECT_EQ(stepTrack->si_Projekt, step);
    EXPECT_EQ(zez_->pi_Changes, 1);
    EXPECT_EQ(zez_->pi_UndoChanges, 1);
    CreateUndoProjekt(zez_, 0, UNDO_KEEP_CHANGES, 0, nullptr);
    EXPECT_EQ(zez_->pi_Changes, 1);
}

TEST_F(UndoProjektTest, TimedMergeWithinTwentySeconds)
{
    struct Case
    {
        const char* what;
        uint32_t later;
        int32_t secondLabel;
        const char* secondTarget;
        int32_t steps;
    };
    const Case cases[] = {
        {"19.9 s, same label and target", 19900, 21284, "vol", 1},
        {"20 s", 20000, 21284, "vol", 2},
        {"other label", 1000, 21283, "vol", 2},
        {"other target", 1000, 21284, "pan", 2},
        {"same time", 0, 21284, "vol", 2},
    };
    for (const Case& c : cases)
    {
        while (ListNode* step = GetHead(&zez_->pi_Undo[0]))
            FreeUndoStepPlain(static_cast<ProjektInfo*>(step), zez_, 0);
        ResetUndoMergeMemory();
        g_undoTestClock = 500000;
        CreateUndoProjekt(zez_, 21284, UNDO_TIMED_MERGE | UNDO_TARGET_TEXT, 7, "vol");
        g_undoTestClock += c.later;
        CreateUndoProjekt(zez_, c.secondLabel, UNDO_TIMED_MERGE | UNDO_TARGET_TEXT, 7, c.secondTarget);
        EXPECT_EQ(zez_->pi_UndoCount[0], c.steps) << c.what;
    }
    // Without timing a positive key equal to the last one merges whatever the clock says.
    g_undoTestClock += 3600000;
    CreateUndoProjekt(zez_, 0, 0, 7, nullptr);
    EXPECT_EQ(zez_->pi_UndoCount[0], 2);
    // A restore forgets the key.
    RestoreUndoProjekt(zez_, 0);
    CreateUndoProjekt(zez_, 0, 0, 7, nullptr);
    EXPECT_EQ(zez_->pi_UndoCount[0], 3);
}

TEST_F(UndoProjektTest, LabelsTakeTextMenuAndTrackName)
{
    CreateUndoProjekt(zez_, 21284, 0, 3005, nullptr);
    EXPECT_TRUE(std::regex_match(Label(0), std::regex("No Undo available \\(Track 3\\)\t\\d\\d:\\d\\d:\\d\\d")))
        << Label(0);
    CreateUndoProjekt(zez_, 0, 0, 0, nullptr);
    EXPECT_TRUE(std::regex_match(Label(0), std::regex("Unknown\t\\d\\d:\\d\\d:\\d\\d"))) << Label(0);
    CreateUndoProjekt(zez_, UNDO_LABEL_MENU | UNDO_COMMAND_REDO, UNDO_TARGET_TEXT, 0, "Fader");
    EXPECT_THAT(Label(0), ::testing::StartsWith("? Fader\t"));
}

TEST_F(UndoProjektTest, TrimmingSparesTheKeptStep)
{
    SetSettingsProgramProfile(folder_.Write("program.ini", "[Factors]\nUndoLevels=3\n").c_str());
    for (int32_t i = 0; i < 8; ++i)
        CreateUndoProjekt(zez_, 0, 0, 0, nullptr);
    EXPECT_EQ(zez_->pi_UndoCount[0], 5);

    auto* oldest = static_cast<ProjektInfo*>(GetTail(&zez_->pi_Undo[0]));
    const LONG secondOldest = static_cast<ProjektInfo*>(GetPred(oldest))->pi_Changes;
    oldest->pi_UndoKept = 1;
    CreateUndoProjekt(zez_, 0, 0, 0, nullptr);
    EXPECT_EQ(zez_->pi_UndoCount[0], 5);
    EXPECT_EQ(GetTail(&zez_->pi_Undo[0]), oldest);
    for (ListNode* node = GetHead(&zez_->pi_Undo[0]); node; node = GetSucc(node))
        EXPECT_NE(static_cast<ProjektInfo*>(node)->pi_Changes, secondOldest);
}

TEST_F(UndoProjektTest, SwitchedOffOrGroupedMakesNoStep)
{
    SetSettingsProgramProfile(folder_.Write("program.ini", "[Factors]\nUndoFlags=0\n").c_str());
    EXPECT_EQ(CreateUndoProjekt(zez_, 0, 0, 0, nullptr), nullptr);
    ASSERT_NE(CreateUndoProjekt(zez_, 0, UNDO_FORCE, 0, nullptr), nullptr);
    AddObject(Track(0), 0, 10, "x");
    ASSERT_NE(CreateUndoProjekt(zez_, 0, UNDO_FORCE, 0, nullptr), nullptr);
    // The Undo command still restores existing steps; with 0x100 it says undo is off.
    UndoProjekt(zez_, 0);
    EXPECT_EQ(Track(0)->si_ObjectCount, 0);
    ExpectBox("not activated");
    EXPECT_EQ(UndoProjekt(zez_, UNDO_REPORT_OFF), 0);

    SetSettingsProgramProfile(folder_.Write("program.ini", "[Factors]\nUndoFlags=1\n").c_str());
    BeginUndoGroup(zez_, 0);
    EXPECT_EQ(CreateUndoProjekt(zez_, 0, 0, 0, nullptr), nullptr);
    EXPECT_NE(CreateUndoProjekt(zez_, 0, UNDO_IN_GROUP, 0, nullptr), nullptr);
    EndUndoGroup(zez_, false);
}

TEST_F(UndoProjektTest, RestoreReconcilesTracksByIdentity)
{
    AddObject(Track(1), 0, 10, "middle");
    CreateUndoProjekt(zez_, 0, 0, 0, nullptr); // three tracks

    // A track added before the last one (the master), then a step with four.
    SampleInfo* added = AddNamedTrack("Added", 500);
    RemoveLocked(added, &zez_->pi_Mode, -2);
    InsertNodeAfterLocked(&zez_->pi_Tracks, added, Track(1), &zez_->pi_Mode, -2);
    CreateUndoProjekt(zez_, 0, 0, 0, nullptr);
    ASSERT_EQ(TrackNames(), (std::vector<std::string>{"Track 1", "Track 2", "Added", "Track 3"}));

    // Back to three: the track the step does not know goes, whatever its position.
    EXPECT_EQ(UndoProjekt(zez_, 0), 1);
    EXPECT_EQ(TrackNames(), (std::vector<std::string>{"Track 1", "Track 2", "Track 3"}));
    EXPECT_EQ(Track(1)->si_ObjectCount, 1);

    // Forward to four: a new track is made before the master track and takes the step's data.
    g_undoTestMaster = Track(2);
    EXPECT_EQ(RedoProjekt(zez_), 1);
    EXPECT_EQ(TrackNames(), (std::vector<std::string>{"Track 1", "Track 2", "Added", "Track 3"}));
    EXPECT_EQ(Track(2)->si_Identifier, 500);
    EXPECT_EQ(Track(3), g_undoTestMaster);

    // The same track set restores in place: nothing to redraw.
    CreateUndoProjekt(zez_, 0, 0, 0, nullptr);
    EXPECT_EQ(UndoProjekt(zez_, 0), 0);
}

TEST_F(UndoProjektTest, RestoreOrdersTracksLikeTheStep)
{
    CreateUndoProjekt(zez_, 0, 0, 0, nullptr);
    SampleInfo* first = Track(0);
    RemoveLocked(first, &zez_->pi_Mode, -2);
    AddTailLocked(&zez_->pi_Tracks, first, &zez_->pi_Mode, -2);
    ASSERT_EQ(TrackNames(), (std::vector<std::string>{"Track 2", "Track 3", "Track 1"}));
    CreateUndoProjekt(zez_, 0, 0, 0, nullptr);
    UndoProjekt(zez_, 0);
    EXPECT_EQ(TrackNames(), (std::vector<std::string>{"Track 1", "Track 2", "Track 3"}));
    RedoProjekt(zez_);
    EXPECT_EQ(TrackNames(), (std::vector<std::string>{"Track 2", "Track 3", "Track 1"}));
}

TEST_F(UndoProjektTest, PartialRestoresKeepTheTracks)
{
    AddObject(Track(0), 0, 10, "first");
    CreateUndoProjekt(zez_, 0, 0, 0, nullptr);
    AddObject(Track(0), 20, 30, "second");
    CreateUndoProjekt(zez_, 0, 0, 0, nullptr);
    const LONG changes = zez_->pi_Changes;

    // The engine's one release of channel data is what a restore calls.
    seams::PlaybackServices playback{};
    playback.freeChannelEngineData = UndoTestFreeEngineData;
    const seams::PlaybackServices previousPlayback = seams::Install(playback);
    g_undoTestEngineFrees.clear();

    // Objects only: names stay, objects come back, project fields stay, channels keep their data.
    std::strcpy(Track(0)->si_Name, "Track X");
    zez_->pi_UndoPosition[0] = 1;
    EXPECT_EQ(RestoreUndoProjekt(zez_, RESTORE_OBJECTS_ONLY), 0);
    EXPECT_EQ(Track(0)->si_ObjectCount, 1);
    EXPECT_STREQ(Track(0)->si_Name, "Track X");
    EXPECT_EQ(zez_->pi_Changes, changes);
    EXPECT_TRUE(g_undoTestEngineFrees.empty());

    // A full restore takes the name and the change counter of the step and frees the engine
    // data of every track's channel.
    EXPECT_EQ(RestoreUndoProjekt(zez_, 0), 0);
    EXPECT_STREQ(Track(0)->si_Name, "Track 1");
    EXPECT_EQ(zez_->pi_Changes, 1);
    seams::Install(previousPlayback);
    ASSERT_EQ(g_undoTestEngineFrees.size(), 3u);
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_EQ(g_undoTestEngineFrees[static_cast<size_t>(i)], std::make_pair(Track(i), DWORD{0x2000}));
}

TEST_F(UndoProjektTest, ZeroedUndoListsAreSetUpOnFirstUse)
{
    ProjektInfo* bare = MakeProjekt(PI_KIND_ZEZ);
    ASSERT_EQ(bare->pi_Undo[0].lh_TailPred, nullptr);
    EXPECT_NE(CreateUndoProjekt(bare, 0, 0, 0, nullptr), nullptr);
    EXPECT_EQ(bare->pi_UndoCount[0], 1);
}

TEST_F(UndoProjektTest, CrossfadeListIsSeparate)
{
    CreateUndoProjekt(zez_, 0, 0, 0, nullptr);
    zez_->pi_Flags |= PI_F_XFADE_EDITOR;
    CreateUndoProjekt(zez_, 0, 0, 0, nullptr);
    EXPECT_EQ(zez_->pi_UndoCount[0], 1);
    EXPECT_EQ(zez_->pi_UndoCount[1], 1);
    SetSettingsProgramProfile(
        folder_.Write("program.ini", "[Factors]\nUndoFlags=1\n[CrossFadePrefs]\nCrossFadePrefFlags=256\n").c_str());
    const LONG changes = zez_->pi_Changes;
    EXPECT_EQ(CreateUndoProjekt(zez_, 0, 0, 0, nullptr), nullptr);
    EXPECT_EQ(zez_->pi_Changes, changes + 1); // counted before the crossfade test
}
} // namespace
} // namespace halmora::model::test

namespace halmora::model::test
{
namespace
{
std::vector<int32_t> g_undoTestDeferrals;
int g_undoTestPlugin = 0;
// Rebuilding a track's settings during a restore deletes a plug-in (as a replaced insert does).
void UndoTestSettingsDeletePlugin(SampleInfo*, SampleInfo*, DWORD selection, DWORD)
{
    if (selection == 0x242000)
        g_undoTestDeferrals.push_back(DeferPluginDeletion(&g_undoTestPlugin));
}
} // namespace

TEST_F(UndoProjektTest, PluginDeletionsWaitUntilTheRestoreIsOver)
{
    seams::TracksServices tracks{};
    tracks.copyTrackSettings = UndoTestSettingsDeletePlugin;
    const seams::TracksServices previous = seams::Install(tracks);
    g_undoTestDeferrals.clear();
    CreateUndoProjekt(zez_, 0, 0, 0, nullptr);
    CreateUndoProjekt(zez_, 0, 0, 0, nullptr);
    UndoProjekt(zez_, 0);
    seams::Install(previous);
    // Deferred (1) for each of the three tracks while the restore ran; off again afterwards.
    EXPECT_EQ(g_undoTestDeferrals, (std::vector<int32_t>{1, 1, 1}));
    EXPECT_EQ(DeferPluginDeletion(&g_undoTestPlugin), 0);
}
} // namespace halmora::model::test

namespace halmora::model::test
{
namespace
{
std::vector<ProjektInfo*> g_undoTestExtrasFreed;
void UndoTestFreeExtras(ProjektInfo* step) { g_undoTestExtrasFreed.push_back(step); }
} // namespace

// Whatever road deletes a step, what other subsystems copied into it is released with it: the
// clip-store and take tables and the effect managers, each once (a manager freed twice or
// left behind is what the sanitizer build reports).
TEST_F(UndoProjektTest, StepExtrasGoWithTheStepWhateverDeletesIt)
{
    seams::ManagerServices manager{};
    manager.freeTables = UndoTestFreeExtras;
    seams::ScopedInstall<seams::ManagerServices> managerInstalled(manager);
    CreateEffectFileManagers(zez_);
    struct Road
    {
        const char* what;
        void (*deleteSteps)(ProjektInfo*);
    };
    const Road roads[] = {
        {"DeleteUndoSteps, all", [](ProjektInfo* p) { DeleteUndoSteps(p, 1, 0); }},
        {"DeleteAllUndoSteps", [](ProjektInfo* p) { DeleteAllUndoSteps(p); }},
        {"the undo code's own", [](ProjektInfo* p) {
             while (auto* step = static_cast<ProjektInfo*>(GetHead(&p->pi_Undo[0])))
                 FreeUndoStepPlain(step, p, 0);
         }},
    };
    for (const Road& road : roads)
    {
        SCOPED_TRACE(road.what);
        g_undoTestExtrasFreed.clear();
        std::vector<ProjektInfo*> steps;
        for (int32_t i = 0; i < 3; ++i)
        {
            steps.push_back(CreateUndoProjekt(zez_, 0, 0, 0, nullptr));
            // Each step holds managers of its own, copied from the project's.
            EXPECT_NE(steps.back()->pi_SpectrumManager, nullptr);
            EXPECT_NE(steps.back()->pi_SpectrumManager, zez_->pi_SpectrumManager);
        }
        road.deleteSteps(zez_);
        EXPECT_EQ(zez_->pi_UndoCount[0], 0);
        std::sort(steps.begin(), steps.end());
        std::sort(g_undoTestExtrasFreed.begin(), g_undoTestExtrasFreed.end());
        EXPECT_EQ(g_undoTestExtrasFreed, steps) << "each step once";
    }
    FreeEffectFileManagers(zez_);
}
} // namespace halmora::model::test
