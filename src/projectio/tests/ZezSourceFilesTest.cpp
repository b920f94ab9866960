// The wave files a project file names: opened as wave projects through the data model (in place,
// or read into memory as floats when the sample store cannot page their values), found again
// when open, reported when missing; and the fixture project over such files, saved and loaded
// with every stored field.
#include "ZezProjectFixture.h"
#include "ZezTestSupport.h"

#include "model/base/ExecListOps.h"
#include "model/base/ModelHooks.h"
#include "model/projects/ProjektClose.h"
#include "model/projects/ProjektNames.h"
#include "model/records/ObjectVolume.h"
#include "model/records/PlayListEntry.h"
#include "model/records/ProjectStore.h"
#include "model/records/SampleInfo.h"
#include "model/store/PagedMemory.h"
#include "model/store/VPointer.h"
#include "platform/testing/ToolRunner.h"
#include "projectio/ZezCurves.h"
#include "projectio/ZezFile.h"
#include "projectio/ZezFileList.h"
#include "projectio/ZezKeptChunks.h"
#include "projectio/ZezProjektRecords.h"
#include "projectio/ZezSourceFiles.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

using namespace zeztest;

namespace
{
std::vector<std::string> g_sourceMessages;
void SourcesBox(const char* text) { g_sourceMessages.emplace_back(text); }
void SourcesLog(const char*, int32_t) {}

class ZezSources : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!halmora::testing::ToolExists("sox") || !halmora::testing::ToolExists("ffmpeg"))
            GTEST_SKIP() << "sox or ffmpeg missing";
        halmora::model::ModelHooks hooks{};
        hooks.messageBox = SourcesBox;
        hooks.writeLog = SourcesLog;
        old_ = halmora::seams::Install(hooks);
        g_sourceMessages.clear();
        g_ProjectStore->sb_PageLimit = 8; // as start-up sets it
    }
    void TearDown() override
    {
        DeleteAllProjects();
        FreePagePool();
        g_ProjectStore->sb_PageLimit = 0;
        halmora::seams::Install(old_);
    }
    // The fixture project over freshly written sources, saved as name; its path ("" on failure).
    std::string SavedFixture(const std::string& name, std::vector<FixtureSource>* sources)
    {
        if (!WriteFixtureSources(dir_ / "", 44100, sources))
            return "";
        ProjektInfo* built = BuildFixtureProject(dir_ / "", 44100, *sources);
        const std::string path = dir_ / name;
        return built && SaveZezFile(built, path.c_str(), 0) ? path : "";
    }

    halmora::model::ModelHooks old_{};
    TempDir dir_;
};

SampleInfo* FirstTrack(ProjektInfo* p) { return static_cast<SampleInfo*>(GetHead(&p->pi_Tracks)); }

// The first values of a source as sox decodes them, in full scale 1.0.
std::vector<float> SoxValues(const std::string& path, size_t count)
{
    auto raw = halmora::testing::RunTool({"sox", path, "-t", "f32", "-"});
    std::vector<float> values(count, 0.0f);
    if (raw && raw->size() >= count * 4)
        std::memcpy(values.data(), raw->data(), count * 4);
    return values;
}

TEST_F(ZezSources, WaveFilesOpenInPlaceOrAsFloatsAndAreFoundAgain)
{
    std::vector<FixtureSource> sources;
    ASSERT_TRUE(WriteFixtureSources(dir_ / "", 48000, &sources));
    for (const FixtureSource& s : sources)
    {
        SCOPED_TRACE(s.path);
        std::string why;
        ProjektInfo* wave = OpenWaveFileAsProjekt(s.path.c_str(), &why);
        ASSERT_NE(wave, nullptr) << why;
        EXPECT_EQ(wave->pi_Kind, PI_KIND_WAVE);
        EXPECT_EQ(wave->pi_SampleRate, 48000);
        EXPECT_EQ(wave->pi_Mode, 1);
        SampleInfo* track = FirstTrack(wave);
        EXPECT_EQ(track->si_Channels, s.channels);
        EXPECT_EQ(track->si_Length, 48000 * s.channels);
        // 16-bit files are paged in place; 24-bit values live in memory as floats.
        EXPECT_EQ(track->si_Bits, s.bits == 16 ? 16 : 32);
        EXPECT_EQ((track->si_Flags & SI_MEM_RAM) != 0, s.bits == 24);
        EXPECT_STREQ(GetProjektFileName(wave, 0, 0), s.path.c_str()) << "a project file names the original";
        EXPECT_EQ(OpenWaveFileAsProjekt(s.path.c_str(), nullptr), wave) << "an open project is found again";
        // The values as sox reads them.
        const std::vector<float> expected = SoxValues(s.path, 64);
        VPointer* vp = CreateSamplePointer(track, 0, VP_READ, __FILE__, __LINE__, 1);
        ASSERT_NE(vp, nullptr);
        for (size_t i = 0; i < expected.size(); ++i)
            EXPECT_NEAR(ReadSampleAsFloat(vp) / 32768.0f, expected[i], 1.0f / 32768.0f) << i;
        FreeVPointer(vp, __FILE__, __LINE__);
    }
    std::string why;
    EXPECT_EQ(OpenWaveFileAsProjekt((dir_ / "none.wav").c_str(), &why), nullptr);
    EXPECT_EQ(why, "no such file");
    WriteFile(dir_ / "text.wav", Bytes(100, 'x'));
    EXPECT_EQ(OpenWaveFileAsProjekt((dir_ / "text.wav").c_str(), &why), nullptr);
    EXPECT_EQ(why, "no wave file of integer or float values");
}

// Saved, deleted and loaded, the fixture project plays from its files again; saved and loaded
// once more, every stored field of every track and object is the same. projectio keeps the
// channel fields here (no routing code).
TEST_F(ZezSources, FixtureProjectLoadsWithItsSourcesAndEveryStoredField)
{
    std::vector<FixtureSource> sources;
    const std::string first = SavedFixture("First.ZEZ", &sources);
    ASSERT_NE(first, "");
    ProjektInfo* built = static_cast<ProjektInfo*>(GetHead(&g_ProjectStore->sb_PLProjekts.cl_List));
    ZezLoadResult result{};
    ProjektInfo* loaded = LoadZez(first.c_str(), 0, &result);
    ASSERT_NE(loaded, nullptr) << result.failure;
    ExpectSameZezProject(built, loaded);
    DeleteAllProjects();

    // From the files alone: every object plays from its source file's track again.
    loaded = LoadZez(first.c_str(), 0, &result);
    ASSERT_NE(loaded, nullptr) << result.failure;
    EXPECT_TRUE(g_sourceMessages.empty());
    int tracked = 0;
    for (ListNode* t = GetHead(&loaded->pi_Tracks); t; t = GetSucc(t))
        for (ListNode* o = GetHead(&static_cast<SampleInfo*>(t)->si_Objects); o; o = GetSucc(o), ++tracked)
        {
            const auto* object = static_cast<PlayListEntry*>(o);
            ASSERT_NE(object->ple_SI, nullptr) << object->ple_Name;
            EXPECT_EQ(object->ple_SI->si_Projekt, object->ple_SourceProjekt);
            EXPECT_EQ(object->ple_SI->si_Users, 1);
            EXPECT_EQ(std::string(GetProjektFileName(object->ple_SourceProjekt, 0, 0)),
                      sources[static_cast<size_t>(tracked)].path);
        }
    EXPECT_EQ(tracked, kFixtureAudioTracks);
    auto* take = static_cast<PlayListEntry*>(GetHead(&FirstTrack(loaded)->si_Objects));
    EXPECT_EQ(halmora::model::ObjectVolumeWord(*take), 30000);
    EXPECT_EQ(take->ple_Pan, 1234.0f);
    EXPECT_EQ(take->ple_Flags3, 0x200001u);
    const ZezChannelFields* firstTrack = FindZezChannelFields(loaded, FirstTrack(loaded));
    ASSERT_NE(firstTrack, nullptr);
    ASSERT_NE(firstTrack->routes.get(), nullptr);
    EXPECT_EQ(firstTrack->routes.get()->Entries()[0].tr_Target, kFixtureBusTrack);
    EXPECT_EQ(firstTrack->routes.get()->Entries()[0].tr_Gain, 0.5f);

    const std::string second = dir_ / "Second.ZEZ";
    ASSERT_EQ(SaveZezFile(loaded, second.c_str(), 0), 1);
    ProjektInfo* again = LoadZez(second.c_str(), 0, &result);
    ASSERT_NE(again, nullptr) << result.failure;
    ExpectSameZezProject(loaded, again);
}

// A file of the table that is gone is named to the user; its objects stay without a source and
// the rest of the project loads.
TEST_F(ZezSources, MissingFileIsReportedAndTheLoadGoesOn)
{
    std::vector<FixtureSource> sources;
    const std::string path = SavedFixture("Gone.ZEZ", &sources);
    ASSERT_NE(path, "");
    DeleteAllProjects();
    std::filesystem::remove(sources[2].path);

    ZezLoadResult result{};
    ProjektInfo* loaded = LoadZez(path.c_str(), 0, &result);
    ASSERT_NE(loaded, nullptr) << result.failure;
    ASSERT_EQ(g_sourceMessages.size(), 1u);
    EXPECT_NE(g_sourceMessages[0].find(sources[2].path), std::string::npos) << g_sourceMessages[0];
    EXPECT_NE(g_sourceMessages[0].find("no such file"), std::string::npos) << g_sourceMessages[0];
    int index = 0;
    for (ListNode* t = GetHead(&loaded->pi_Tracks); t && index < kFixtureAudioTracks; t = GetSucc(t), ++index)
    {
        const auto* object = static_cast<PlayListEntry*>(GetHead(&static_cast<SampleInfo*>(t)->si_Objects));
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(object->ple_SI == nullptr, index == 2) << index;
    }
    // Saved again, the missing file keeps its place in the file table for the next load.
    ASSERT_EQ(SaveZezFile(loaded, path.c_str(), 0), 1);
    DeleteAllProjects();
    g_sourceMessages.clear();
    loaded = LoadZez(path.c_str(), 0, &result);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(g_sourceMessages.size(), 1u);
    EXPECT_EQ(ZezFileTable(loaded).size(), static_cast<size_t>(kFixtureAudioTracks));
}
// A file of the other product line (its header's creator code 12) built from that line's record
// layouts: its tracks, objects, file table, settings and curve points load; its plug-in and
// effect chunks are left out; saved, the project is a file of this program's own form.
TEST_F(ZezSources, FileOfTheOtherProductLineLoadsItsTracksAndObjects)
{
    std::vector<FixtureSource> sources;
    ASSERT_TRUE(WriteFixtureSources(dir_ / "", 48000, &sources));
    auto putF = [](Bytes& b, size_t at, float v) { std::memcpy(b.data() + at, &v, 4); };
    auto put32 = [](Bytes& b, size_t at, uint32_t v) { std::memcpy(b.data() + at, &v, 4); };
    auto put64 = [](Bytes& b, size_t at, uint64_t v) { std::memcpy(b.data() + at, &v, 8); };
    auto text = [](Bytes& b, size_t at, const std::string& t) { std::memcpy(b.data() + at, t.data(), t.size()); };

    Bytes header(448, 0);
    put64(header, 0, 96000);
    put32(header, 8, 2);
    put32(header, 16, 48000);
    put32(header, 20, 12);        // creator code: the other product line
    putF(header, 32, 98.5f);      // its tempo
    put32(header, 384, 15681);    // not ours to read
    put32(header, 388, 2);
    // The file record: the source's folder and name at 260 and 520; the first one names a file
    // that is not there, so the second names the source by its alternative name.
    const std::string folder = (dir_ / "");
    Bytes missing(2320, 0), found(2320, 0);
    text(missing, 260, folder);
    text(missing, 520, "gone.wav");
    text(missing, 0, folder);
    text(missing, 1780, "source1.wav");
    text(found, 260, folder);
    text(found, 520, "source0.wav");
    Bytes settings(848, 0);
    putF(settings, 504, 1.0f);
    putF(settings, 508, 0.25f);
    auto track = [&](const std::string& name, uint32_t file, float level) {
        Bytes trci(428, 0);
        put32(trci, 36, 20000); // the channel volume
        put32(trci, 40, 0x1);   // muted
        text(trci, 136, name);
        Bytes objc(296, 0);
        put32(objc, 0, file);
        put32(objc, 8, 480); // source offsets, 32-bit
        put32(objc, 12, 480 + 24000);
        put64(objc, 16, 1000);
        put64(objc, 24, 25000);
        put32(objc, 48, 0x20041); // selected, looped, older mute bit
        text(objc, 120, name + " take");
        putF(objc, 188, level);
        putF(objc, 200, 1000.0f);
        put32(objc, 204, 512); // "Smooth"
        Bytes point(32, 0);
        put64(point, 0, 48000);
        put32(point, 8, static_cast<uint32_t>(-1200));
        put32(point, 16, 0);   // the volume curve
        Bytes dropped = point;
        put32(dropped, 16, 7); // a curve this reader does not know
        return Form("LIST", "trck", Cat({Chunk("trci", trci), Form("LIST", "AUFX", Bytes(8, 0)),
                                         Form("LIST", "objs", Cat({Chunk("objc", objc), Chunk("oequ", Bytes(84, 0))})),
                                         Chunk("rubb", point), Chunk("rubb", dropped)}));
    };
    const std::string path = dir_ / "Other.ZEZ";
    WriteFile(path, Form("RIFF", "QOLF",
                         Cat({Chunk("SZEZ", header), Form("LIST", "phys", Cat({Chunk("file", found), Chunk("file", missing)})),
                              Chunk("PROI", settings), Chunk("vsti", Bytes(16, 1)),
                              Form("LIST", "trks", Cat({track("Left", 0, 0.5f), track("Right", 1, 1.0f)}))})));

    ZezLoadResult result{};
    ProjektInfo* p = LoadZez(path.c_str(), 0, &result);
    ASSERT_NE(p, nullptr) << result.failure;
    EXPECT_EQ(result.reducedMode, 1);
    EXPECT_TRUE(g_sourceMessages.empty()) << g_sourceMessages.front();
    EXPECT_EQ(p->pi_Tempo, 98.5);
    EXPECT_EQ(p->pi_TimeUnit, 6);
    ASSERT_EQ(p->pi_Mode, 3); // two tracks and the master track
    SampleInfo* left = FirstTrack(p);
    SampleInfo* right = static_cast<SampleInfo*>(GetSucc(left));
    EXPECT_STREQ(left->si_Name, "Left");
    EXPECT_STREQ(right->si_Name, "Right");
    EXPECT_EQ(left->si_TrackFlags, 0x1u);
    ASSERT_NE(FindZezChannelFields(p, left), nullptr);
    EXPECT_EQ(FindZezChannelFields(p, left)->volume, 20000.0f);
    const ZezChannelFields* master = FindZezChannelFields(p, static_cast<SampleInfo*>(GetSucc(right)));
    ASSERT_NE(master, nullptr);
    EXPECT_EQ(master->volume, 32767.0f);
    EXPECT_EQ(master->volume2, 0.25f * 65535.0f - 32768.0f);
    const std::vector<ZezTrackCurve> leftCurves = ZezTrackCurvesOf(left);
    const std::vector<ZezTrackCurve>* curves = &leftCurves;
    ASSERT_NE(curves, nullptr);
    ASSERT_EQ(curves->size(), 1u);
    EXPECT_EQ((*curves)[0].id, ZEZ_CURVE_VOLUME);
    ASSERT_EQ((*curves)[0].points.size(), 1u);
    EXPECT_EQ((*curves)[0].points[0].value, -1200.0);
    for (SampleInfo* t : {left, right})
    {
        const auto* o = static_cast<PlayListEntry*>(GetHead(&t->si_Objects));
        ASSERT_NE(o, nullptr);
        EXPECT_EQ(o->ple_StartZeit, 1000);
        EXPECT_EQ(o->ple_EndZeit, 25000);
        EXPECT_EQ(o->ple_SourceStart, 480);
        EXPECT_EQ(o->ple_SourceEnd, 480 + 24000);
        EXPECT_EQ(o->ple_Flags, PLE_F_SELECTED | PLE_F_LOOPED | PLE_F_MUTE_RIGHT | PLE_F_MUTE_LEFT);
        EXPECT_EQ(o->ple_Pan, 1000.0f);
        EXPECT_EQ(o->ple_Flags3 & 0x200000u, 0x200000u);
        ASSERT_NE(o->ple_SI, nullptr);
    }
    auto* take = static_cast<PlayListEntry*>(GetHead(&left->si_Objects));
    EXPECT_EQ(halmora::model::ObjectVolumeWord(*take), 32768); // 0.5 of unity, rounded
    EXPECT_STREQ(take->ple_Name, "Left take");
    EXPECT_STREQ(GetProjektFileName(take->ple_SourceProjekt, 0, 0), sources[0].path.c_str());
    EXPECT_STREQ(GetProjektFileName(static_cast<PlayListEntry*>(GetHead(&right->si_Objects))->ple_SourceProjekt, 0, 0),
                 sources[1].path.c_str());

    // Saved, it is a file of this program's own form, and loads back the same.
    const std::string own = dir_ / "Own.ZEZ";
    ASSERT_EQ(SaveZezFile(p, own.c_str(), 0), 1);
    const Bytes saved = ReadFile(own);
    EXPECT_EQ(Le32(saved, TopLevel(saved).at(0).data + 20), 4u);
    ProjektInfo* back = LoadZez(own.c_str(), 0, &result);
    ASSERT_NE(back, nullptr) << result.failure;
    EXPECT_EQ(result.reducedMode, 0);
    ExpectSameZezProject(p, back);
}
} // namespace
