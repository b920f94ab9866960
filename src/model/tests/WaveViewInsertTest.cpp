// Inserting wave projects as objects, wrapping a wave project in its wave view, and the view's
// range edits.
#include "WaveViewFixture.h"

#include "model/base/ModelHooks.h"
#include "model/records/ObjectVolume.h"
#include "model/records/RecordNames.h"
#include "model/store/PagedMemory.h"
#include "model/store/SampleStoreSeams.h"
#include "model/tracks/SampleLife.h"
#include "model/store/seams/FormatsServices.h"
#include "model/projects/ClipProjects.h"
#include "osal/seams/AppServices.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

namespace halmora::model::test
{
namespace
{
class WaveViewInsertTest : public WaveViewFixture
{
protected:
    PlayListEntry* Insert(ProjektInfo* zez, ProjektInfo* wave, int64_t position, int32_t track, int32_t interactive = 0,
                          DWORD flags = 0)
    {
        SetInsertSourceProjekt(wave);
        return InsertObjectFromWaveProjekt(zez, position, track, kPlaceholderColourB, kPlaceholderColourA, 0, nullptr,
                                           0, nullptr, 1, interactive, flags);
    }
};
} // namespace

TEST_F(WaveViewInsertTest, StereoProjectFillsTheTracksThatExistWithOneGroup)
{
    ProjektInfo* wave = MakeWave("take", 2, 1000);
    wave->pi_RangeInfo.ri_Left = 900;
    wave->pi_RangeInfo.ri_Right = 100; // either order
    struct Case
    {
        int32_t track;
        size_t objects;
    };
    for (const Case c : {Case{3, 1}, Case{2, 2}})
    {
        SCOPED_TRACE(c.track);
        ProjektInfo* zez = MakeZez(4);
        zez->pi_Length = 10000;
        PlayListEntry* last = Insert(zez, wave, 500, c.track);
        ASSERT_NE(last, nullptr);
        size_t made = 0;
        SHORT group = -1;
        for (int32_t t = 0; t < 4; ++t)
            for (PlayListEntry* o : Objects(zez, t))
            {
                ++made;
                EXPECT_GE(t, c.track);
                EXPECT_EQ(o->ple_StartZeit, 500);
                EXPECT_EQ(o->ple_EndZeit, 1300);
                EXPECT_EQ(o->ple_SourceStart, 100);
                EXPECT_EQ(o->ple_SourceEnd, 900);
                EXPECT_EQ(o->ple_SourceProjekt, wave);
                EXPECT_STREQ(GetPlayListEntryName(o, 0), "take_1") << "named after the first channel's file";
                EXPECT_EQ(o->ple_Colour, 0x804000u);
                EXPECT_EQ(o->ple_BackColour, 0xC0C0C0u);
                if (group >= 0)
                    EXPECT_EQ(o->ple_GroupNumber, group);
                group = o->ple_GroupNumber;
                EXPECT_NE(group, 0) << "a stereo source's objects share a new group";
            }
        EXPECT_EQ(made, c.objects);
        EXPECT_EQ(last->ple_SI, c.objects == 2 ? static_cast<SampleInfo*>(wave->pi_Tracks.lh_Head->ln_Succ)
                                               : static_cast<SampleInfo*>(wave->pi_Tracks.lh_Head));
        EXPECT_EQ(zez->pi_Changes, 1);
    }
    auto* left = static_cast<SampleInfo*>(wave->pi_Tracks.lh_Head);
    EXPECT_EQ(left->si_Users, 2) << "each object that plays a channel counts once";
    EXPECT_EQ(static_cast<SampleInfo*>(left->ln_Succ)->si_Users, 1);
}

TEST_F(WaveViewInsertTest, OtherRateWithoutQuestionPlaysAtTheRateRatio)
{
    ProjektInfo* wave = MakeWave("fast", 1, 48000, 48000);
    wave->pi_RangeInfo.ri_Right = 48000;
    ProjektInfo* zez = MakeZez(1, 44100);
    PlayListEntry* o = Insert(zez, wave, 100, 0);
    ASSERT_NE(o, nullptr);
    const float ratio = 48000.0f / 44100.0f;
    EXPECT_FLOAT_EQ(o->ple_StretchFactor, ratio);
    EXPECT_EQ(o->ple_EndZeit, 100 + static_cast<int64_t>(48000 / static_cast<double>(ratio)));
    EXPECT_EQ(o->ple_SourceEnd, static_cast<int64_t>(48000 / static_cast<double>(ratio)));
    EXPECT_EQ(o->ple_Flags3 & 0x20, 0x20u);
    EXPECT_EQ(zez->pi_SampleRate, 44100) << "nothing adopted";
    EXPECT_EQ(zez->pi_Length, o->ple_EndZeit * 5 / 4) << "a plain ZEZ gets room behind the new end";
}

TEST_F(WaveViewInsertTest, DefaultFadesLongerThanTheObjectShareItsLength)
{
    halmora::seams::AppServices app = halmora::seams::App();
    app.autoFadesOn = [](ProjektInfo*) { return true; };
    halmora::seams::Install(app);
    ProjektInfo* wave = MakeWave("short", 1, 1000);
    wave->pi_RangeInfo.ri_Right = 1000; // 35 ms at 44.1 kHz is 1543 samples each
    ProjektInfo* zez = MakeZez(1);
    PlayListEntry* o = Insert(zez, wave, 0, 0);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->ple_FadeInLen, 500);
    EXPECT_EQ(o->ple_FadeOutLen, 500);
    PlayListEntry* plain = Insert(zez, wave, 5000, 0, 0, kInsertNoDefaultFades);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->ple_FadeInLen, 0);
}

TEST_F(WaveViewInsertTest, DefaultFadeOutFollowsTheFadeInTimeUnlessItHasItsOwn)
{
    halmora::seams::AppServices app = halmora::seams::App();
    app.autoFadesOn = [](ProjektInfo*) { return true; };
    halmora::seams::Install(app);
    struct Case
    {
        int32_t fadeInMs;
        int32_t fadeOutMs; // -1: not set
        LONG fadeIn;
        LONG fadeOut;
    };
    static Case current{};
    const Case cases[] = {{50, -1, 2205, 2205}, {50, 20, 2205, 882}, {-1, -1, 1543, 1543}, {-1, 10, 1543, 441}};
    auto& seams = Seams();
    const auto previous = seams.getSetting;
    seams.getSetting = [](const char* key, int32_t fallback) {
        if (std::strcmp(key, "CrossFadeTime") == 0 && current.fadeInMs >= 0)
            return current.fadeInMs;
        if (std::strcmp(key, "CrossFadeOutTime") == 0 && current.fadeOutMs >= 0)
            return current.fadeOutMs;
        return fallback;
    };
    ProjektInfo* wave = MakeWave("long", 1, 44100);
    wave->pi_RangeInfo.ri_Right = 44100;
    ProjektInfo* zez = MakeZez(1);
    int64_t position = 0;
    for (const Case& c : cases)
    {
        current = c;
        PlayListEntry* o = Insert(zez, wave, position, 0);
        position += 100000;
        ASSERT_NE(o, nullptr);
        EXPECT_EQ(o->ple_FadeInLen, c.fadeIn) << c.fadeInMs << " / " << c.fadeOutMs;
        EXPECT_EQ(o->ple_FadeOutLen, c.fadeOut) << c.fadeInMs << " / " << c.fadeOutMs;
    }
    seams.getSetting = previous;
}

TEST_F(WaveViewInsertTest, AnMp3SourceNamesTheObjectFromItsMetadataWhenTheSettingAsks)
{
    halmora::seams::FormatsServices formats = halmora::seams::Formats();
    formats.metadataTitle = [](const char* path, char* title) {
        std::snprintf(title, MAX_PATH, "Tagged %s", std::strrchr(path, '.'));
        return true;
    };
    halmora::seams::Install(formats);
    static int32_t fromMetadata = 1;
    ModelHooks hooks{};
    hooks.factorSetting = [](int32_t id) { return id == 164 ? fromMetadata : 0; };
    const ModelHooks previous = halmora::seams::Install(hooks);
    struct Case
    {
        const char* file;
        int32_t setting;
        const char* name;
    };
    const Case cases[] = {{"song.mp3", 1, "Tagged .mp3"}, {"song.MP3", 1, "Tagged .MP3"},
                          {"song.mp3", 0, "song"},        {"song.wav", 1, "song"}};
    ProjektInfo* zez = MakeZez(1);
    int64_t position = 0;
    for (const Case& c : cases)
    {
        ProjektInfo* wave = MakeWave("song", 1, 10);
        wave->pi_RangeInfo.ri_Right = 10;
        auto* channel = static_cast<SampleInfo*>(wave->pi_Tracks.lh_Head);
        std::snprintf(channel->si_Extension->ext_FileName, sizeof channel->si_Extension->ext_FileName, "%s",
                      (dir_ / c.file).c_str());
        fromMetadata = c.setting;
        PlayListEntry* o = Insert(zez, wave, position, 0);
        position += 100;
        ASSERT_NE(o, nullptr);
        EXPECT_STREQ(GetPlayListEntryName(o, 0), c.name) << c.file << " " << c.setting;
    }
    halmora::seams::Install(previous);
}

TEST_F(WaveViewInsertTest, ObjectsAreOrderedByStartWithNewOnesFirstOnEqualStarts)
{
    ProjektInfo* wave = MakeWave("order", 1, 100);
    wave->pi_RangeInfo.ri_Right = 100;
    ProjektInfo* zez = MakeZez(1);
    const auto before = ModelLeakSnapshot::Take();
    PlayListEntry* middle = Insert(zez, wave, 1000, 0);
    PlayListEntry* late = Insert(zez, wave, 5000, 0);
    PlayListEntry* early = Insert(zez, wave, 10, 0);
    PlayListEntry* tie = Insert(zez, wave, 1000, 0);
    EXPECT_EQ(Objects(zez, 0), (std::vector<PlayListEntry*>{early, tie, middle, late}));
    EXPECT_EQ(zez->pi_Mode, 1);
    EXPECT_EQ(zez->pi_Tracks.lh_Head->ln_Succ->ln_Succ, nullptr);
    EXPECT_EQ(static_cast<SampleInfo*>(zez->pi_Tracks.lh_Head)->si_ObjectCount, 4);
    ClearObjects(zez);
    EXPECT_EQ(static_cast<SampleInfo*>(wave->pi_Tracks.lh_Head)->si_Users, 0);
    EXPECT_EQ(DescribeModelLeaks(before, ModelLeakSnapshot::Take()), "");
}

TEST_F(WaveViewInsertTest, RefusalsSayWhyWhenInteractiveAndLeaveTheProjectAlone)
{
    ProjektInfo* wave = MakeWave("src", 1, 100);
    ProjektInfo* zez = MakeZez(2);
    ExpectMessage("only available with virtual projects");
    EXPECT_EQ(Insert(wave, wave, 0, 0, 1), nullptr);
    SetInsertSourceProjekt(nullptr);
    ExpectMessage("No active project!");
    EXPECT_EQ(InsertObjectFromWaveProjekt(zez, 0, 0, 0, 0, 0, nullptr, 0, nullptr, 1, 1, 0), nullptr);
    // The wave clipboard is the wave project named "Clip".
    ProjektInfo* clip = MakeWave(kWaveClipName, 1, 100);
    ExpectMessage("You can't include the Clip");
    EXPECT_EQ(Insert(zez, clip, 0, 0, 1), nullptr);
    EXPECT_EQ(Insert(zez, clip, 0, 0, 0), nullptr) << "silently without interaction";
    EXPECT_EQ(Insert(zez, wave, 0, 5, 0), nullptr) << "no such track";
    EXPECT_TRUE(Objects(zez, 0).empty());
    EXPECT_EQ(zez->pi_Changes, 0);
}

TEST_F(WaveViewInsertTest, WrappedWaveProjectIsOneWholeObjectWithOneUndoStep)
{
    ProjektInfo* wave = MakeWave("view", 1, 3000);
    wave->pi_RangeInfo.ri_Left = 10;
    wave->pi_RangeInfo.ri_Right = 20;
    ProjektInfo* zez = OpenProjektFromPath(wave, 0, 0);
    ASSERT_NE(zez, nullptr);
    EXPECT_EQ(zez->pi_Linked, wave);
    EXPECT_NE(zez->pi_Flags & PI_F_WAVE_VIEW, 0u);
    EXPECT_NE(wave->pi_Flags & PI_F_WAVE_VIEW, 0u);
    EXPECT_EQ(zez->pi_DrawMode, 4);
    EXPECT_EQ(zez->pi_Internal, 1);
    EXPECT_STREQ(zez->pi_Name, "view_1.wav");
    const auto objects = Objects(zez, 0);
    ASSERT_EQ(objects.size(), 1u);
    EXPECT_EQ(objects[0]->ple_SourceStart, 0);
    EXPECT_EQ(objects[0]->ple_SourceEnd, 3000);
    EXPECT_STREQ(GetPlayListEntryName(objects[0], 0), "");
    EXPECT_EQ(zez->pi_Length, 3000) << "a wave view is exactly as long as its wave";
    EXPECT_EQ(zez->pi_Changes, 0);
    EXPECT_EQ(undoLabels_, (std::vector<std::string>{"view_1.wav:New project"}));
    EXPECT_EQ(wave->pi_RangeInfo.ri_Left, 10) << "the wave project's range comes back";
    EXPECT_EQ(GetInsertSourceProjekt(), nullptr);
    EXPECT_EQ(OpenProjektFromPath(zez, 0, 0), nullptr) << "only wave projects are wrapped";
}

TEST_F(WaveViewInsertTest, ShortenedSourceCutsAndDeletesTheObjectsBeyondIt)
{
    ProjektInfo* wave = MakeWave("cut", 1, 3000);
    ProjektInfo* zez = MakeZez(1);
    wave->pi_RangeInfo.ri_Left = 500;
    wave->pi_RangeInfo.ri_Right = 2000;
    PlayListEntry* across = Insert(zez, wave, 0, 0);
    wave->pi_RangeInfo.ri_Left = 1200;
    wave->pi_RangeInfo.ri_Right = 1800;
    PlayListEntry* beyond = Insert(zez, wave, 10000, 0);
    wave->pi_RangeInfo.ri_Left = 0;
    wave->pi_RangeInfo.ri_Right = 900;
    PlayListEntry* inside = Insert(zez, wave, 20000, 0);
    ASSERT_TRUE(across && beyond && inside);
    auto* channel = static_cast<SampleInfo*>(wave->pi_Tracks.lh_Head);
    ASSERT_EQ(channel->si_Users, 3);

    wave->pi_Length = 1000;
    ClipObjectsToSourceLength(wave, 0);
    EXPECT_EQ(Objects(zez, 0), (std::vector<PlayListEntry*>{across, inside}));
    EXPECT_EQ(across->ple_EndZeit, 500) << "cut where source position 1000 plays";
    EXPECT_EQ(across->ple_SourceEnd, 1000);
    EXPECT_EQ(inside->ple_EndZeit, 20900);
    EXPECT_EQ(channel->si_Users, 2) << "the deleted object gave its use back";
}

TEST_F(WaveViewInsertTest, LinkedRangeOfOneWholeObjectNamesTheSourceRange)
{
    ProjektInfo* wave = MakeWave("range", 1, 5000);
    ProjektInfo* zez = OpenProjektFromPath(wave, 0, 0);
    ASSERT_NE(zez, nullptr);
    PlayListEntry* whole = Objects(zez, 0).at(0);
    ProjektInfo* found = nullptr;
    int64_t start = -1;
    int64_t end = -1;
    PlayListEntry* object = nullptr;
    ASSERT_EQ(ApplyToLinkedProjektRange(zez, kLinkedNoSplit, &found, &start, &end, &object, 1000, 2500), 1);
    EXPECT_EQ(found, wave);
    EXPECT_EQ(object, whole);
    EXPECT_EQ(start, 1000);
    EXPECT_EQ(end, 2500);
    EXPECT_EQ(wave->pi_RangeInfo.ri_Left, 1000);
    EXPECT_EQ(wave->pi_RangeInfo.ri_Right, 2500);
    EXPECT_NE(whole->ple_Flags & PLE_F_SELECTED, 0u);
    EXPECT_EQ(Objects(zez, 0).size(), 1u) << "flag 0x10 leaves the object whole";

    // A copy that the bounce cannot make reports failure, not a range.
    EXPECT_EQ(ApplyToLinkedProjektRange(zez, kLinkedCopyAlways, &found, &start, &end, &object, 0, 10), 0);
    ProjektInfo* plain = MakeZez(1);
    EXPECT_EQ(ApplyToLinkedProjektRange(plain, 0, &found, &start, &end, &object, 0, 10), 0) << "no linked wave";
}

TEST_F(WaveViewInsertTest, HalvingLevelsTruncatesTowardZeroInsideTheRangeOnly)
{
    ProjektInfo* wave = MakeWave("level", 1, 1000);
    wave->pi_RangeInfo.ri_Right = 1000;
    ProjektInfo* zez = MakeZez(1);
    PlayListEntry* in = Insert(zez, wave, 0, 0);
    PlayListEntry* out = Insert(zez, wave, 5000, 0);
    halmora::model::SetObjectVolumeWord(*in, 65535);
    halmora::model::SetObjectVolumeWord(*out, 65535);
    ScaleObjectLevelsInRange(zez, 0, 2000, 0.5f);
    EXPECT_EQ(halmora::model::ObjectVolumeWord(*in), 32767);
    EXPECT_EQ(halmora::model::ObjectVolumeWord(*out), 65535);
}

TEST_F(WaveViewInsertTest, WaveFormatHeaderFindsTheDataOrSaysWhatIsWrong)
{
    const std::string good = dir_ / "good.wav";
    SampleInfo* si = NewChannelFile(good, 10, 44100);
    ASSERT_NE(si, nullptr);
    DeleteSample(nullptr, si, 0);
    const std::string bad = dir_ / "bad.wav";
    std::string bytes = ReadWholeFile(good);
    bytes[20] = 2; // format tag 2: not PCM
    WriteWholeFile(bad, bytes);
    WriteWholeFile(dir_ / "junk.wav", std::string(64, 'x'));
    std::string noData = ReadWholeFile(good).substr(0, 36);
    noData[4] = 28; // RIFF size without a data chunk
    WriteWholeFile(dir_ / "nodata.wav", noData);

    struct Case
    {
        std::string path;
        int32_t result;
        const char* message;
    };
    ExpectMessage("File is not a PCM file");
    ExpectMessage("The wave file is defective!");
    ExpectMessage("WAVE file has no data chunk");
    for (const Case& c : {Case{good, 1, nullptr}, Case{bad, 0, "PCM"}, Case{dir_ / "junk.wav", 0, "defective"},
                          Case{dir_ / "nodata.wav", 0, "data chunk"}})
    {
        SCOPED_TRACE(c.path);
        TestSample sample;
        sample.si.si_Extension = &sample.ext;
        HMMIO file = MyOpen(c.path.c_str(), kMyOpenRead, 0, 0);
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(ReadWaveFormatHeader(&sample.si, file, c.path.c_str(), 1), c.result);
        if (c.result)
            EXPECT_EQ(sample.ext.ext_DataOffset, 44);
        MyClose(file);
        sample.si.si_Extension = nullptr;
    }
}
TEST_F(WaveViewInsertTest, ToggleSwitchesBetweenDestructiveEditingAndTheView)
{
    ProjektInfo* wave = MakeWave("edit", 1, 400);
    WriteAllPagesForProjekt(wave);
    ProjektInfo* view = nullptr;
    ASSERT_EQ(ToggleWaveView(wave, 1, &view, 0), 1);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(closed_, (std::vector<std::string>{"edit.HDP"}));
    ProjektInfo* reopened = view->pi_Linked;
    ASSERT_NE(reopened, nullptr);
    EXPECT_STREQ(reopened->pi_Name, "edit_1.wav");
    EXPECT_EQ(reopened->pi_Flags & 0x4000010u, 0x4000010u);
    EXPECT_EQ(Objects(view, 0).size(), 1u);

    ProjektInfo* back = nullptr;
    ASSERT_EQ(ToggleWaveView(view, 0, &back, 0), 1);
    ASSERT_NE(back, nullptr);
    EXPECT_NE(back->pi_Flags & PI_F_DESTRUCTIVE_EDIT, 0u);
    EXPECT_EQ(back->pi_Flags & 0x4000010u, 0u);
    EXPECT_EQ(ReadValues(static_cast<SampleInfo*>(back->pi_Tracks.lh_Head)), PatternValues(400, 0));

    ProjektInfo* stereo = MakeWave("two", 2, 10);
    EXPECT_EQ(ToggleWaveView(stereo, 1, nullptr, 0), 0) << "only mono projects get a view";
}
} // namespace halmora::model::test
