// The end of a recording: a multitrack recording on the simulated wave-in device stopped
// through the engine's own stop, its takes laid as objects on their tracks with one undo step,
// the take files final (read back with sox) and their overview levels as rebuilt; discarding;
// the room a take makes under it; take colours.
#include "RecordProjectFixture.h"

#include "model/program/CurrentProject.h"
#include "model/projects/UndoProjekt.h"
#include "model/records/PlayListEntry.h"
#include "model/seams/ArrangerServices.h"
#include "model/store/SampleOverview.h"
#include "platform/base/ServiceTable.h"
#include "platform/profile/PrivateProfile.h"
#include "platform/kernel/Time.h"
#include "model/base/SettingsTable.h"
#include "recording/RecordFinish.h"
#include "recording/RecordMultiUnits.h"
#include "recording/RecordNames.h"
#include "recording/RecordBlockInternal.h"
#include "model/records/MarkerListEntry.h"

#include <cstring>
#include <filesystem>

namespace
{
using namespace recordprojecttest;

class RecordFinishTest : public RecordProjectFixture
{
};

TEST_F(RecordFinishTest, TheStopLaysEachTakeOnItsTrackAtTheRecordStart)
{
    // 40 blocks: the second overview level gets whole entries (128 groups of 128 frames).
    constexpr int64_t kFrames = 40 * 4096;
    ASSERT_TRUE(WritePatternWav(root + "/in.wav", kFrames, 2));
    InputDevices({{root + "/in.wav", 2}});
    SetOptionBits(1, kObjectRecording, true);
    ProjektInfo* p = Zez(3);
    Arm(GetTrackByIndex(p, 0), 0, SI_REC_LEFT);
    Arm(GetTrackByIndex(p, 2), 0, SI_REC_RIGHT);
    p->pi_RangeInfo.ri_Left = p->pi_RangeInfo.ri_Right = 48000;
    StartProject(p);
    RecordUnit* u = GetRecordUnit(0);
    ASSERT_TRUE(u->ru_SideOn[0] && u->ru_SideOn[1]);
    // The recording runs faster than real time here: the take objects' forced update (every
    // 5 s of recording) is due at once.
    GetRecordSession().recordStartTime.store(timeGetTime() - 6000);
    RunDeviceBuffers(u, 40);
    // The take objects appeared at the record start while recording and grew with the takes;
    // recorded together, they share a group.
    PlayListEntry* growing[2] = {nullptr, nullptr};
    for (int32_t side = 0; side < 2; ++side)
    {
        const auto objects = Objects(GetTrackByIndex(p, side * 2));
        ASSERT_EQ(objects.size(), 1u) << "while recording, side " << side;
        growing[side] = objects[0];
        EXPECT_EQ(growing[side]->ple_StartZeit, 48000);
        EXPECT_GT(growing[side]->ple_EndZeit, 48000);
        EXPECT_LE(growing[side]->ple_EndZeit - 48000, u->ru_RecLen[side]);
        EXPECT_TRUE(growing[side]->ple_PlayState & kTakeObjectProtected);
    }
    EXPECT_NE(growing[0]->ple_GroupNumber, 0);
    EXPECT_EQ(growing[0]->ple_GroupNumber, growing[1]->ple_GroupNumber);
    const int32_t undoBefore = UndoSteps(p);

    ASSERT_EQ(StopMultiRecord(p, 0, 0), 1);
    EXPECT_EQ(StopMultiRecord(p, 0, 0), 0) << "nothing is recorded any more";
    EXPECT_FALSE(GetRecordSession().recordRunning.load());
    EXPECT_EQ(GetRecordSession().recordedProject.load(), nullptr);
    EXPECT_EQ(u->ru_hWaveIn, nullptr);
    EXPECT_EQ(u->ru_BufCount, 0);
    EXPECT_EQ(UndoSteps(p), undoBefore + 1) << "one undo step for the recording";
    EXPECT_EQ(ImportRecordedTakes(u, 1, 0, 0, nullptr, nullptr, -1, 0), nullptr) << "takes are imported once";

    const int32_t tracks[2] = {0, 2};
    for (int32_t side = 0; side < 2; ++side)
    {
        SampleInfo* track = GetTrackByIndex(p, tracks[side]);
        const auto objects = Objects(track);
        ASSERT_EQ(objects.size(), 1u) << side;
        const PlayListEntry* o = objects[0];
        EXPECT_EQ(o, growing[side]) << "the object grown while recording is the take's object";
        EXPECT_EQ(o->ple_PlayState & kTakeObjectProtected, 0u);
        EXPECT_EQ(o->ple_StartZeit, 48000);
        EXPECT_EQ(o->ple_EndZeit - o->ple_StartZeit, kFrames);
        EXPECT_EQ(o->ple_SourceProjekt, u->ru_PI[side]);
        EXPECT_EQ(o->ple_SI, u->ru_SI[side]);
        EXPECT_EQ(o->ple_RecordTrack, tracks[side]);
        EXPECT_EQ(o->ple_RecordPos, -1);
        EXPECT_GT(o->ple_RecordTime, 0);
        EXPECT_EQ(o->ple_PlayState & kTakeObjectRecording, 0u);
        EXPECT_EQ(u->ru_TakeEnd, 48000 + kFrames);

        // The take file as an outside tool reads it: the input's channel, the header final.
        const auto raw = SoxRaw(TakePath(u, side), 16);
        ASSERT_TRUE(raw);
        const auto all = PatternBytes(kFrames, 2);
        std::vector<uint8_t> expected;
        for (int64_t f = 0; f < kFrames; ++f)
            expected.insert(expected.end(), all.begin() + f * 4 + side * 2, all.begin() + f * 4 + side * 2 + 2);
        EXPECT_TRUE(*raw == expected) << side;
        const auto samples = halmora::testing::RunTool({"soxi", "-s", TakePath(u, side)});
        ASSERT_TRUE(samples);
        EXPECT_EQ(std::stoll(std::string(samples->begin(), samples->end())), kFrames) << "the header's length";
        EXPECT_EQ(u->ru_PI[side]->pi_Length, kFrames);

        // Both overview levels equal those built afresh from the file.
        SampleInfo* take = u->ru_SI[side];
        const auto one = Level(take->si_Linked);
        const auto two = Level(take->si_Linked->si_Linked);
        EXPECT_FALSE(two.empty());
        BuildSampleOverview(u->ru_PI[side], take, take->si_Length);
        EXPECT_EQ(Level(take->si_Linked), one) << side;
        EXPECT_EQ(Level(take->si_Linked->si_Linked), two) << side;
    }
    EXPECT_TRUE(Objects(GetTrackByIndex(p, 1)).empty()) << "the unarmed track gets nothing";
}

TEST_F(RecordFinishTest, DiscardedTakesShrinkBackAndANewTakeFileGoes)
{
    constexpr int64_t kFrames = 8 * 4096;
    ASSERT_TRUE(WritePatternWav(root + "/in.wav", kFrames, 2));
    InputDevices({{root + "/in.wav", 2}});
    SetOptionBits(1, kObjectRecording, true);
    ProjektInfo* p = Zez(1);
    Arm(GetTrackByIndex(p, 0), 0, SI_REC_STEREO);
    StartProject(p);
    RecordUnit* u = GetRecordUnit(0);
    RunDeviceBuffers(u, 8);
    StopAllAudioInUnits(p);
    TakeLastRecordedBlocks(p, 2000);
    FlushRecordCache();
    const std::string path = TakePath(u, 0);
    ASSERT_TRUE(std::filesystem::exists(path));
    EXPECT_EQ(ImportRecordedTakes(u, 0, 0, 0, nullptr, nullptr, -1, 0), nullptr);
    EXPECT_FALSE(std::filesystem::exists(path)) << "a new take file is deleted";
    EXPECT_EQ(u->ru_SideOn[0], 0);
    EXPECT_EQ(u->ru_PI[0], nullptr);
    EXPECT_TRUE(Objects(GetTrackByIndex(p, 0)).empty());
    takes.clear(); // the discard closed the take project
    GetRecordSession().recordRunning.store(false);
}

TEST_F(RecordFinishTest, ARamTakeGetsTheOverviewOfADiskTakeOfTheSameInput)
{
    constexpr int64_t kFrames = 40 * 4096;
    ASSERT_TRUE(WritePatternWav(root + "/in.wav", kFrames, 2));
    InputDevices({{root + "/in.wav", 2}, {root + "/in.wav", 2}});
    SetOptionBits(1, kObjectRecording, true);
    ProjektInfo* p = Zez(2);
    Arm(GetTrackByIndex(p, 0), 0, SI_REC_STEREO);
    SampleInfo* ram = GetTrackByIndex(p, 1);
    Arm(ram, 1, SI_REC_STEREO);
    ram->si_TrackFlags |= kRecordIntoMemory;
    StartProject(p);
    RecordUnit* disk = GetRecordUnit(0);
    RecordUnit* memory = GetRecordUnit(1);
    ASSERT_TRUE(memory->ru_Mode & RU_MODE_RAM);
    for (int32_t b = 0; b < 40; ++b)
    {
        RunDeviceBuffers(disk, 1);
        RunDeviceBuffers(memory, 1);
    }
    ASSERT_EQ(StopMultiRecord(p, 0, 0), 1);
    SampleInfo* a = disk->ru_SI[0];
    SampleInfo* b = memory->ru_SI[0];
    ASSERT_TRUE(a && b && a->si_Linked && b->si_Linked);
    EXPECT_TRUE(b->si_Flags & SI_MEM_RAM);
    EXPECT_EQ(b->si_Length, kFrames * 2);
    const auto one = Level(b->si_Linked);
    EXPECT_EQ(static_cast<int64_t>(one.size()), kFrames / 128 * 2 * ((b->si_ProcFlags & SIP_MINMAX_PAIRS) ? 2 : 1));
    EXPECT_TRUE(std::any_of(one.begin(), one.end(), [](float v) { return v != 0.0f; }));
    EXPECT_EQ(one, Level(a->si_Linked));
    EXPECT_FALSE(Level(b->si_Linked->si_Linked).empty());
    EXPECT_EQ(Level(b->si_Linked->si_Linked), Level(a->si_Linked->si_Linked));
    EXPECT_EQ(Objects(ram).size(), 1u);
}

TEST_F(RecordFinishTest, ATakeCutsTheMaterialUnderIt)
{
    ProjektInfo* p = Zez(1);
    SampleInfo* track = GetTrackByIndex(p, 0);
    ASSERT_TRUE(WritePatternWav(root + "/source.wav", 480000, 2));
    SampleInfo* source = modelproject::OpenStereoWav(root + "/source.wav", 480000, 48000);
    ASSERT_TRUE(source);
    struct Case
    {
        const char* name;
        int64_t start, end; // the object before
        int32_t crossfadeMs;
        bool protect;
        std::vector<std::pair<int64_t, int64_t>> after;
        std::vector<std::pair<int32_t, int32_t>> fades; // fade-in, fade-out of each
    };
    // A take of 2 s at 4 s.
    const Case cases[] = {
        {"split, no crossfade", 0, 480000, 0, false, {{0, 192000}, {288000, 480000}}, {{0, 0}, {0, 0}}},
        // With the crossfade both neighbours reach half a crossfade into the cut and fade over it.
        {"split, crossfade", 0, 480000, 100, false, {{0, 196800}, {283200, 480000}}, {{0, 4800}, {4800, 0}}},
        {"reaches in from the left", 0, 240000, 0, false, {{0, 192000}}, {{0, 0}}},
        {"reaches out to the right", 240000, 480000, 0, false, {{288000, 480000}}, {{0, 0}}},
        {"inside", 200000, 280000, 0, false, {}, {}},
        {"inside, protected", 200000, 280000, 0, true, {{200000, 280000}}, {{0, 0}}},
    };
    for (const Case& c : cases)
    {
        PlayListEntry* o = modelproject::AddSourceObject(track, source, c.start, c.end);
        o->ple_SourceStart = c.start;
        o->ple_SourceEnd = c.end;
        if (c.protect)
            o->ple_PlayState |= kTakeObjectProtected;
        o->ple_RecordPos = 1000; // the take time position follows a cut head
        p->pi_AutoCrossfade = c.crossfadeMs > 0;
        p->pi_AutoCrossfadeLength = c.crossfadeMs;
        const int64_t x = 48 * c.crossfadeMs;
        ClearRecordRange(p, 0, 1, 192000 + x / 2, x / 2, 96000 - x / 2, 0);
        const auto objects = Objects(track);
        ASSERT_EQ(objects.size(), c.after.size()) << c.name;
        for (size_t i = 0; i < objects.size(); ++i)
        {
            EXPECT_EQ(objects[i]->ple_StartZeit, c.after[i].first) << c.name << " " << i;
            EXPECT_EQ(objects[i]->ple_EndZeit, c.after[i].second) << c.name << " " << i;
            EXPECT_EQ(objects[i]->ple_SourceStart, objects[i]->ple_StartZeit) << c.name << " source follows " << i;
            EXPECT_EQ(objects[i]->ple_FadeInLen, c.fades[i].first) << c.name << " " << i;
            EXPECT_EQ(objects[i]->ple_FadeOutLen, c.fades[i].second) << c.name << " " << i;
        }
        if (std::string(c.name) == "reaches out to the right")
            EXPECT_EQ(objects[0]->ple_RecordPos, 1000 + 288000 - 240000);
        for (PlayListEntry* left : objects)
        {
            Remove_NoProtection(left, &track->si_ObjectCount, -2);
            FreePlayListEntry(left, 0);
        }
    }
    DeleteSample(nullptr, source, 0);
}

TEST_F(RecordFinishTest, TakeColoursWithoutAPaletteAreTheDefault)
{
    EXPECT_EQ(GetTakeColour(0, 0), 0x804000u);
    EXPECT_EQ(GetTakeColour(3, 15), 0x804000u);
}
} // namespace

namespace
{
TEST_F(RecordFinishTest, ImportedTakesAreCutToTheLimitAndMakeTheirUndoStepWhenAsked)
{
    constexpr int64_t kFrames = 8 * 4096;
    ASSERT_TRUE(WritePatternWav(root + "/in.wav", kFrames, 2));
    InputDevices({{root + "/in.wav", 2}});
    SetOptionBits(1, kObjectRecording, true);
    ProjektInfo* p = Zez(1);
    Arm(GetTrackByIndex(p, 0), 0, SI_REC_STEREO);
    StartProject(p);
    RecordUnit* u = GetRecordUnit(0);
    RunDeviceBuffers(u, 8);
    StopAllAudioInUnits(p);
    TakeLastRecordedBlocks(p, 2000);
    FlushRecordCache();
    GetRecordSession().recordRunning.store(false);
    const int32_t undoBefore = UndoSteps(p);
    PlayListEntry* side0 = nullptr;
    PlayListEntry* last = ImportRecordedTakes(u, 1, 1, 0, &side0, nullptr, 10000, 0);
    ASSERT_TRUE(last);
    EXPECT_EQ(last, side0);
    EXPECT_EQ(last->ple_EndZeit - last->ple_StartZeit, 10000);
    EXPECT_EQ(UndoSteps(p), undoBefore + 1);
    // The take project keeps all of it, with its marker and its take range.
    ProjektInfo* take = u->ru_PI[0];
    EXPECT_EQ(take->pi_Length, kFrames);
    auto* range = static_cast<MarkerListEntry*>(GetHead(&take->pi_RangeList));
    ASSERT_TRUE(range);
    EXPECT_EQ(range->mle_Position, 0);
    EXPECT_EQ(range->mle_End, kFrames);
    EXPECT_TRUE(range->mle_Flags & 0x200);
    EXPECT_EQ(range->mle_RangeKind, MLE_RANGE_TAKE);
    ASSERT_TRUE(GetHead(&take->pi_Markers[0]));
    EXPECT_STREQ(static_cast<MarkerListEntry*>(GetHead(&take->pi_Markers[0]))->mle_Name, GetTakeNameBuffer(p));
    // A take alone in its project marks itself there too.
    ASSERT_TRUE(GetHead(&p->pi_Markers[0]));
    EXPECT_EQ(static_cast<MarkerListEntry*>(GetHead(&p->pi_Markers[0]))->mle_Position, 0);
}

TEST_F(RecordFinishTest, TakeNumbersInTakeNames)
{
    ProjektInfo* p = Zez(1);
    struct Case
    {
        const char* name;
        int32_t number;
        bool threeDigits;
        int32_t n;
        const char* after;
        int32_t numberAfter;
    };
    const Case cases[] = {
        {"Vocal07", 7, false, 1, "Vocal08", 8},  {"Vocal07", 7, true, 1, "Vocal008", 8},
        {"Vocal", 0, false, 1, "Vocal01", 1},    {"Vocal01", 5, false, -1, "Vocal05", 5},
        {"", 0, false, 0, "Vocal01", 1},
    };
    for (const Case& c : cases)
    {
        std::snprintf(p->pi_TakeName, sizeof p->pi_TakeName, "%s", c.name);
        p->pi_TakeNumber = c.number;
        SetOptionBits(7, 1u << 22, c.threeDigits);
        SetTakeNumber(p, c.n);
        EXPECT_STREQ(p->pi_TakeName, c.after) << c.name << " " << c.n;
        EXPECT_EQ(p->pi_TakeNumber, c.numberAfter) << c.name << " " << c.n;
        EXPECT_STREQ(GetTakeNameBuffer(nullptr), c.after) << "the last take name";
    }
}
} // namespace

namespace
{
TEST_F(RecordFinishTest, WithNothingArmedTheCurrentTrackIsArmedOnRequest)
{
    constexpr int64_t kFrames = 4 * 4096;
    ASSERT_TRUE(WritePatternWav(root + "/in.wav", kFrames, 2));
    InputDevices({{root + "/in.wav", 2}});
    ProjektInfo* p = Zez(2);
    p->pi_CurrentTrack = 1;
    SampleInfo* current = GetTrackByIndex(p, 1);
    current->si_RecInput = 0;
    current->si_RecChannelMode = SI_REC_STEREO;
    prompts.Expect(model::PromptKind::TwoButton, "No track is armed for recording !", {});
    StartMultiRecord(p, 48000, 0);
    EXPECT_FALSE(GetRecordSession().recordRunning.load()) << "cancelled";
    EXPECT_FALSE(current->si_TrackFlags & kRecordArmed);

    model::PromptAnswer go;
    go.result = 1;
    prompts.Expect(model::PromptKind::TwoButton, "No track is armed for recording !", go);
    StartProject(p);
    EXPECT_EQ(prompts.Remaining(), 0u);
    EXPECT_TRUE(current->si_TrackFlags & kRecordArmed);
    RecordUnit* u = GetRecordUnit(0);
    RunDeviceBuffers(u, 4);
    ASSERT_EQ(StopMultiRecord(p, 0, 0), 1);
    const auto objects = Objects(current);
    ASSERT_EQ(objects.size(), 1u);
    EXPECT_EQ(objects[0]->ple_EndZeit - objects[0]->ple_StartZeit, kFrames);
    EXPECT_TRUE(Objects(GetTrackByIndex(p, 0)).empty());
}
} // namespace

namespace
{
TEST_F(RecordFinishTest, WideTakesAreWholeAfterTheStop)
{
    constexpr int64_t kFrames = 8 * 4096;
    ASSERT_TRUE(WritePatternWav(root + "/in.wav", kFrames, 2));
    for (const uint32_t format : {kRecordFormat24, kRecordFormat32})
    {
        InputDevices({{root + "/in.wav", 2}});
        SetRecordFormatFlags(format);
        SetOptionBits(2, 0x100, format == kRecordFormat32); // the 32-bit query of a wave-in device
        SetOptionBits(1, kObjectRecording, true);
        ProjektInfo* p = Zez(1);
        Arm(GetTrackByIndex(p, 0), 0, SI_REC_STEREO);
        StartProject(p);
        RecordUnit* u = GetRecordUnit(0);
        RunDeviceBuffers(u, 8);
        ASSERT_EQ(StopMultiRecord(p, 0, 0), 1);
        // sox reads the take's upper 16 bits: the input, whatever the take's width.
        const auto raw = SoxRaw(TakePath(u, 0), 16);
        ASSERT_TRUE(raw) << format;
        EXPECT_TRUE(*raw == PatternBytes(kFrames, 2)) << format;
        const auto samples = halmora::testing::RunTool({"soxi", "-s", TakePath(u, 0)});
        ASSERT_TRUE(samples);
        EXPECT_EQ(std::stoll(std::string(samples->begin(), samples->end())), kFrames) << format;
        const auto bits = halmora::testing::RunTool({"soxi", "-b", TakePath(u, 0)});
        ASSERT_TRUE(bits);
        EXPECT_EQ(std::stoi(std::string(bits->begin(), bits->end())), format == kRecordFormat24 ? 24 : 32);
        ASSERT_EQ(Objects(GetTrackByIndex(p, 0)).size(), 1u);
    }
}
} // namespace
