// Placing a loaded wave project as an object of a virtual project: position, track, rate and
// tempo adaptation, time stamps and the files of a multi-file import, with the edit owner installed.
#include "WaveEditTestSupport.h"

#include "model/seams/ArrangerServices.h"
#include "model/seams/ObjectEditorServices.h"
#include "model/store/SampleStoreSeams.h"
#include "projectio/WaveProjektPlacement.h"

#include <cstring>

namespace edittest
{
namespace
{
// The load options the placement reads, and what the owners above were asked.
struct PlacementWorld
{
    int32_t flags5 = 0;
    int64_t stamp = -1;
    double stretch = 0.0;
};
PlacementWorld g_world;

class WaveProjektPlacementTest : public WaveEditFixture
{
protected:
    void SetUp() override
    {
        WaveEditFixture::SetUp();
        g_world = {};
        previousSetting_ = halmora::model::Seams().getSetting;
        halmora::model::Seams().getSetting = [](const char* key, int32_t fallback) {
            return std::strcmp(key, "Flags5") == 0 ? g_world.flags5 : fallback;
        };
        halmora::seams::ArrangerServices arranger{};
        arranger.waveTimestampPosition = [](ProjektInfo*, ProjektInfo*) { return g_world.stamp; };
        halmora::seams::Install(arranger);
        halmora::seams::ObjectEditorServices editor{};
        editor.stretchObject = [](ProjektInfo*, PlayListEntry*, double factor) { g_world.stretch = factor; };
        halmora::seams::Install(editor);
        SetMultiFileImportZez(nullptr);
        ClearPlacementDropPosition();
    }
    void TearDown() override
    {
        SetMultiFileImportZez(nullptr);
        halmora::model::Seams().getSetting = previousSetting_;
        WaveEditFixture::TearDown();
    }

    ProjektInfo* Wave(int64_t frames, int32_t rate = 48000, const char* name = "Take")
    {
        ProjektInfo* wave = MakeWave({"w", 16, 1, false, false}, frames, name);
        if (wave)
        {
            wave->pi_SampleRate = rate;
            for (SampleInfo* si : Tracks(wave))
                si->si_SampleRate = rate;
        }
        return wave;
    }

    static int64_t Length(const PlayListEntry* o) { return o->ple_EndZeit - o->ple_StartZeit; }

    int32_t (*previousSetting_)(const char*, int32_t) = nullptr;
};

TEST_F(WaveProjektPlacementTest, TwoSecondsAt44100BecomeNinetySixThousandSamplesAt48000)
{
    ProjektInfo* zez = MakeZez(2);
    ProjektInfo* wave = Wave(88200, 44100);
    ASSERT_NE(zez, nullptr);
    ASSERT_NE(wave, nullptr);
    PlayListEntry* o = InsertWaveProjektAsObject(wave, zez, 0, 101, 0);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->ple_StartZeit, 0);
    EXPECT_EQ(Length(o), 96000);
    EXPECT_EQ(o->ple_SourceProjekt, wave);
    SampleInfo* track = nullptr;
    EXPECT_EQ(GetLastPlacedObject(&track), o);
    EXPECT_EQ(track, Tracks(zez)[0]);
    EXPECT_GE(zez->pi_Length, 96000);
}

TEST_F(WaveProjektPlacementTest, TempoFromTheLengthOfOneBar)
{
    struct Case
    {
        int64_t length;
        int32_t rate;
        double tempo;
    };
    for (const Case& c : {Case{96000, 48000, 120.0}, Case{144000, 48000, 80.0}, Case{12000, 48000, 120.0},
                          Case{0, 48000, 120.0}, Case{48000, 0, 120.0}, Case{100000, 48000, 115.2}})
        EXPECT_DOUBLE_EQ(TempoFromLength(c.length, c.rate), c.tempo) << c.length;

    // Through the placement: the wave gets the tempo, and the ZEZ takes it when asked to.
    ProjektInfo* zez = MakeZez(1);
    ProjektInfo* wave = Wave(144000);
    ASSERT_NE(InsertWaveProjektAsObject(wave, zez, 0, 101, kPlaceTempoFromLength | kPlaceSetZezTempo), nullptr);
    EXPECT_DOUBLE_EQ(wave->pi_Tempo, 80.0);
    EXPECT_DOUBLE_EQ(zez->pi_Tempo, 80.0);
}

TEST_F(WaveProjektPlacementTest, MusicalPlacementStretchesByTheTempoRatioOrLocksToTheTempo)
{
    ProjektInfo* zez = MakeZez(2);
    zez->pi_Tempo = 120.0;
    ProjektInfo* wave = Wave(48000);
    wave->pi_Tempo = 100.0;
    ASSERT_NE(InsertWaveProjektAsObject(wave, zez, 0, 101, kPlaceMusical), nullptr);
    EXPECT_DOUBLE_EQ(g_world.stretch, 1.2);

    g_world.stretch = 0.0;
    PlayListEntry* locked = InsertWaveProjektAsObject(wave, zez, 0, 101, kPlaceMusical | kPlaceTempoLock);
    ASSERT_NE(locked, nullptr);
    EXPECT_TRUE(locked->ple_Flags3 & PLE_F3_FOLLOWS_TEMPO);
    EXPECT_DOUBLE_EQ(g_world.stretch, 0.0);

    // Equal tempos, or no musical placement: nothing stretched.
    wave->pi_Tempo = 120.0;
    ASSERT_NE(InsertWaveProjektAsObject(wave, zez, 0, 101, kPlaceMusical), nullptr);
    wave->pi_Tempo = 100.0;
    ASSERT_NE(InsertWaveProjektAsObject(wave, zez, 0, 101, 0), nullptr);
    EXPECT_DOUBLE_EQ(g_world.stretch, 0.0);
}

TEST_F(WaveProjektPlacementTest, TimeStampsInsideAndOutsideTheProject)
{
    ProjektInfo* zez = MakeZez(2);
    ProjektInfo* wave = Wave(48000, 48000, "Stamped");
    g_world.flags5 = 0x40 | 0x10; // time stamps, each file to its own track
    g_world.stamp = 24000;
    PlayListEntry* o = InsertWaveProjektAsObject(wave, zez, 0, 101, 0);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->ple_StartZeit, 24000);
    EXPECT_EQ(zez->pi_Cursor, 24000);

    // Before the start: asked; "Cancel" places nothing.
    g_world.stamp = -12000;
    const LONG objects = Tracks(zez)[0]->si_ObjectCount;
    script_.Expect(PromptKind::TwoButton, "Timestamp is out of the ZEZ project", {0, false, ""});
    EXPECT_EQ(InsertWaveProjektAsObject(wave, zez, 0, 101, 0), nullptr);
    EXPECT_EQ(Tracks(zez)[0]->si_ObjectCount, objects);

    // "OK": the part before the start is cut away and the object starts at 0.
    script_.Expect(PromptKind::TwoButton, "Timestamp is out of the ZEZ project", {1, false, ""});
    zez->pi_RangeInfo.ri_StartChannel = 1;
    PlayListEntry* cut = InsertWaveProjektAsObject(wave, zez, 0, 101, 0);
    ASSERT_NE(cut, nullptr);
    EXPECT_EQ(cut->ple_StartZeit, 0);
    EXPECT_EQ(Length(cut), 36000);
    EXPECT_EQ(cut->ple_SourceStart, 12000);

    // Ignoring time stamps: no question, the range start.
    zez->pi_RangeInfo.ri_StartChannel = 0;
    zez->pi_RangeInfo.ri_Left = zez->pi_RangeInfo.ri_Right = 200000;
    PlayListEntry* ignored = InsertWaveProjektAsObject(wave, zez, 0, 101, kPlaceIgnoreTimestamps);
    ASSERT_NE(ignored, nullptr);
    EXPECT_EQ(ignored->ple_StartZeit, 200000);
}

// The stamp is a position of the virtual project on both sides of its start, also when the
// wave has another rate: a second at 44.1 kHz in a 48 kHz project.
TEST_F(WaveProjektPlacementTest, TimeStampsAreProjectPositionsAtEveryRate)
{
    ProjektInfo* zez = MakeZez(2);
    ProjektInfo* wave = Wave(44100, 44100, "Stamped");
    ASSERT_TRUE(zez && wave);
    g_world.flags5 = 0x40 | 0x10;
    g_world.stamp = 24000;
    PlayListEntry* after = InsertWaveProjektAsObject(wave, zez, 0, 101, 0);
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(after->ple_StartZeit, 24000);
    EXPECT_EQ(Length(after), 48000);

    g_world.stamp = -12000;
    script_.Expect(PromptKind::TwoButton, "Timestamp is out of the ZEZ project", {1, false, ""});
    zez->pi_RangeInfo.ri_StartChannel = 1;
    PlayListEntry* before = InsertWaveProjektAsObject(wave, zez, 0, 101, 0);
    ASSERT_NE(before, nullptr);
    EXPECT_EQ(before->ple_StartZeit, 0);
    EXPECT_EQ(Length(before), 48000 - 12000) << "12000 project samples lie before the start";
}

TEST_F(WaveProjektPlacementTest, FilesOfAMultiFileImportFollowEachOtherOnOneTrack)
{
    ProjektInfo* zez = MakeZez(2);
    ProjektInfo* first = Wave(30000, 48000, "One");
    ProjektInfo* second = Wave(20000, 48000, "Two");
    SetMultiFileImportZez(zez);
    PlayListEntry* a = InsertWaveProjektAsObject(first, zez, 0, 101, 0);
    PlayListEntry* b = InsertWaveProjektAsObject(second, zez, 0, 101, 0);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(a->ple_StartZeit, 0);
    EXPECT_EQ(b->ple_StartZeit, 30000);
    EXPECT_EQ(Tracks(zez)[0]->si_ObjectCount, 2);
    EXPECT_EQ(zez->pi_RangeInfo.ri_Left, 50000);

    // A single placement on an occupied track goes behind what is there; a time stamp on an
    // occupied span sends it down to the next free track.
    SetMultiFileImportZez(nullptr);
    zez->pi_RangeInfo.ri_Left = zez->pi_RangeInfo.ri_Right = 0;
    PlayListEntry* c = InsertWaveProjektAsObject(second, zez, 0, 101, 0);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->ple_StartZeit, 50000);
    g_world.flags5 = 0x40;
    g_world.stamp = 0;
    PlayListEntry* d = InsertWaveProjektAsObject(second, zez, 0, 101, 0);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->ple_StartZeit, 0);
    EXPECT_EQ(Tracks(zez)[1]->si_ObjectCount, 1);

    // At a drop position.
    g_world.flags5 = 0;
    SetPlacementDropPosition(777000);
    PlayListEntry* e = InsertWaveProjektAsObject(second, zez, 0, 101, kPlaceAtDropPosition);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->ple_StartZeit, 777000);
}

TEST_F(WaveProjektPlacementTest, RefusedProjectsPlaceNothing)
{
    ProjektInfo* zez = MakeZez(1);
    ProjektInfo* wave = Wave(1000);
    ProjektInfo* empty = Wave(1000, 48000, "Empty");
    empty->pi_Length = 0;
    EXPECT_EQ(InsertWaveProjektAsObject(nullptr, zez, 0, 101, 0), nullptr);
    EXPECT_EQ(InsertWaveProjektAsObject(wave, nullptr, 0, 101, 0), nullptr);
    EXPECT_EQ(InsertWaveProjektAsObject(empty, zez, 0, 101, 0), nullptr);
    EXPECT_EQ(InsertWaveProjektAsObject(wave, wave, 0, 101, 0), nullptr);
    zez->pi_Flags |= PI_F_WAVE_VIEW;
    EXPECT_EQ(InsertWaveProjektAsObject(wave, zez, 0, 101, 0), nullptr);
    zez->pi_Flags &= ~PI_F_WAVE_VIEW;

    // Interleaved stereo needs a stereo track.
    ProjektInfo* stereo = MakeWave({"st", 16, 1, true, false}, 1000, "Stereo");
    ASSERT_NE(stereo, nullptr);
    SampleInfo* first = Tracks(zez)[0];
    first->si_Flags &= ~SI_STEREO;
    EXPECT_EQ(InsertWaveProjektAsObject(stereo, zez, 0, 101, 0), nullptr);
    EXPECT_EQ(first->si_ObjectCount, 0);
    first->si_Flags |= SI_STEREO;
    EXPECT_NE(InsertWaveProjektAsObject(stereo, zez, 0, 101, 0), nullptr);
}
} // namespace
} // namespace edittest
