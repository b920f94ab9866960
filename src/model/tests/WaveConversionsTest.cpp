// Channel conversions, rendering a wave view into its file, joining mono projects and deleting
// project files, on small wave projects with real files.
#include "WaveViewFixture.h"

#include "model/seams/TracksServices.h"
#include "model/store/SampleStoreSeams.h"
#include "model/records/AutomationCurve.h"
#include "model/store/FileNames.h"
#include "model/store/PagedMemory.h"
#include "model/tracks/SampleLife.h"
#include "platform/files/FileApi.h"
#include "platform/kernel/Handles.h"
#include "model/seams/BounceServices.h"
#include "model/store/seams/DiscServices.h"
#include "model/seams/OfflineFxServices.h"
#include "model/seams/ProjectRoutinesServices.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace halmora::model::test
{
namespace
{
std::string WaveBytes(const std::vector<int16_t>& values)
{
    return std::string(reinterpret_cast<const char*>(values.data()), values.size() * 2);
}

// The values sox decodes from a file, and ffprobe's view of its format.
void WaveToolsRead(const std::string& path, const std::vector<int16_t>& values)
{
    if (!halmora::testing::ToolExists("sox") || !halmora::testing::ToolExists("ffprobe"))
    {
        GTEST_SKIP() << "sox or ffprobe missing";
    }
    auto raw = halmora::testing::RunTool({"sox", path, "-t", "raw", "-e", "signed-integer", "-b", "16", "-"});
    ASSERT_TRUE(raw);
    EXPECT_TRUE(*raw == WaveBytes(values)) << path << ": sox reads " << raw->size() << " bytes";
    auto probe = halmora::testing::RunTool({"ffprobe", "-v", "error", "-select_streams", "a:0", "-show_entries",
                                            "stream=codec_name,channels,duration_ts", "-of",
                                            "default=noprint_wrappers=1", path});
    ASSERT_TRUE(probe);
    EXPECT_NE(probe->find("codec_name=pcm_s16le"), std::string::npos) << *probe;
    EXPECT_NE(probe->find("channels=1"), std::string::npos) << *probe;
    EXPECT_NE(probe->find("duration_ts=" + std::to_string(values.size())), std::string::npos) << *probe;
}

std::vector<std::string> FolderEntries(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class WaveConversionsTest : public WaveViewFixture
{
protected:
    void SetUp() override
    {
        WaveViewFixture::SetUp();
        halmora::seams::ProjectRoutinesServices projectRoutines = halmora::seams::ProjectRoutines();
        projectRoutines.createSampleLike = [](ProjektInfo* wave, SampleInfo* like, int32_t index) -> SampleInfo* {
            const std::string title = std::string(wave->pi_Name).substr(0, std::string(wave->pi_Name).find('.'));
            return NewChannelFile(InDir(title + "_" + std::to_string(index + 1) + ".wav"), like->si_Length,
                                  like->si_SampleRate);
        };
        halmora::seams::OfflineFxServices offlineFx = halmora::seams::OfflineFx();
        offlineFx.mixChannels = [](SampleInfo* second, SampleInfo* first, int64_t length) -> int32_t {
            const auto a = ReadValues(first);
            const auto b = ReadValues(second);
            VPointer* out = CreateShortPointer(first, 0, VP_WRITE, __FILE__, __LINE__, 0, nullptr);
            for (int64_t i = 0; i < length; ++i)
                WriteSampleRaw(out, static_cast<float>((a[static_cast<size_t>(i)] + b[static_cast<size_t>(i)]) / 2));
            FreeVPointer(out, __FILE__, __LINE__);
            return 1;
        };
        halmora::seams::Install(projectRoutines);
        halmora::seams::Install(offlineFx);
    }

    PromptAnswer Answer(int32_t result)
    {
        PromptAnswer a;
        a.result = result;
        return a;
    }

    // The bounce: writes the view's "render" (the wave negated) completely, or half of it.
    static ProjektInfo* Render(ProjektInfo* zez, const halmora::seams::WaveViewRenderRequest& request, bool fail)
    {
        const int64_t length = zez->pi_Length;
        if (fail)
        {
            WriteWholeFile(request.targetPath, std::string(30, 'R')); // broken off after 30 bytes
            return nullptr;
        }
        SampleInfo* si = NewChannelFile(request.targetPath, length, 44100);
        WriteValues(si, [](int64_t i) { return static_cast<int16_t>(-Pattern(i, 0)); });
        DeleteSample(nullptr, si, 0);
        return OpenInActive(request.targetPath);
    }
};
} // namespace

TEST_F(WaveConversionsTest, MonoBecomesStereoWithTheSameValuesInBothFiles)
{
    ProjektInfo* wave = MakeWave("mono", 1, 3000);
    ASSERT_EQ(ConvertToStereoCommand(wave), 1);
    ASSERT_EQ(wave->pi_Mode, 2);
    EXPECT_EQ(wave->pi_Changes, 1);
    EXPECT_EQ(wave->pi_VisibleEndChannels[0], 2);
    auto* left = static_cast<SampleInfo*>(wave->pi_Tracks.lh_Head);
    auto* right = static_cast<SampleInfo*>(left->ln_Succ);
    EXPECT_EQ(right->si_Projekt, wave);
    EXPECT_EQ(ReadValues(right), PatternValues(3000, 0));
    WriteAllPagesForProjekt(wave);
    WaveToolsRead(dir_ / "mono_2.wav", PatternValues(3000, 0));
    EXPECT_EQ(ConvertToStereoCommand(wave), 0) << "already two channels";

    ProjektInfo* interleaved = MakeWave("inter", 1, 10);
    static_cast<SampleInfo*>(interleaved->pi_Tracks.lh_Head)->si_Flags |= SI_STEREO;
    EXPECT_EQ(ConvertToStereoCommand(interleaved), 0) << "an interleaved channel is stereo already";
    EXPECT_EQ(interleaved->pi_Mode, 1);
}

TEST_F(WaveConversionsTest, StereoFoldsIntoItsFirstChannelUnlessAnObjectPlaysIt)
{
    ProjektInfo* wave = MakeWave("stereo", 2, 2000);
    ProjektInfo* zez = MakeZez(2);
    SetInsertSourceProjekt(wave);
    wave->pi_RangeInfo.ri_Right = 100;
    ASSERT_NE(InsertObjectFromWaveProjekt(zez, 0, 0, 0, 0, 0, nullptr, 0, nullptr, 1, 0, 0), nullptr);
    ExpectMessage("Project is used in a ZEZ");
    EXPECT_EQ(ConvertToMonoCommand(wave), 0);
    EXPECT_EQ(wave->pi_Mode, 2);
    ClearObjects(zez);

    ASSERT_EQ(ConvertToMonoCommand(wave), 1);
    EXPECT_EQ(wave->pi_Mode, 1);
    EXPECT_EQ(wave->pi_Tracks.lh_Head->ln_Succ->ln_Succ, nullptr);
    std::vector<int16_t> mixed;
    for (int64_t i = 0; i < 2000; ++i)
        mixed.push_back(static_cast<int16_t>((Pattern(i, 0) + Pattern(i, 1)) / 2));
    auto* first = static_cast<SampleInfo*>(wave->pi_Tracks.lh_Head);
    EXPECT_EQ(ReadValues(first), mixed);
    WriteAllPagesForProjekt(wave);
    WaveToolsRead(dir_ / "stereo_1.wav", mixed);
}

TEST_F(WaveConversionsTest, InPlaceRenderReplacesTheFileWhole)
{
    ProjektInfo* wave = MakeWave("song", 1, 2000);
    ProjektInfo* zez = OpenProjektFromPath(wave, 0, 0);
    ASSERT_NE(zez, nullptr);
    halmora::seams::BounceServices bounce = halmora::seams::Bounce();
    bounce.bounceZezToWaveFile = [](ProjektInfo* z, const halmora::seams::WaveViewRenderRequest& r) { return Render(z, r, false); };
    halmora::seams::Install(bounce);
    undoLabels_.clear();

    ASSERT_EQ(ApplyWaveView(zez, nullptr, 0), 1);
    std::vector<int16_t> rendered;
    for (int64_t i = 0; i < 2000; ++i)
        rendered.push_back(static_cast<int16_t>(-Pattern(i, 0)));
    WaveToolsRead(dir_ / "song_1.wav", rendered);
    EXPECT_EQ(FolderEntries(dir_.path()), (std::vector<std::string>{"song_1.wav"})) << "no temporary file is left";
    ASSERT_NE(zez->pi_Linked, nullptr);
    EXPECT_NE(zez->pi_Linked, wave);
    const auto objects = Objects(zez, 0);
    ASSERT_EQ(objects.size(), 1u);
    EXPECT_EQ(objects[0]->ple_SourceProjekt, zez->pi_Linked);
    EXPECT_EQ(objects[0]->ple_SourceEnd, 2000);
    EXPECT_EQ(zez->pi_Changes, 0);
    EXPECT_EQ(undoLabels_, (std::vector<std::string>{"song_1.wav:New project"}));
}

TEST_F(WaveConversionsTest, RenderedViewDropsItsVolumeAndPanCurves)
{
    // The render carries the curves into the file; kept on the view they would act twice.
    struct Case
    {
        int32_t volumePoints;
        int32_t panPoints;
        std::vector<int32_t> flattened; // curve ids made constant over the whole view
    };
    const Case cases[] = {{3, 0, {0}}, {0, 2, {1}}, {1, 1, {0, 1}}, {0, 0, {}}};
    for (const Case& c : cases)
    {
        ProjektInfo* wave = MakeWave("curves", 1, 500);
        ProjektInfo* zez = OpenProjektFromPath(wave, 0, 0);
        ASSERT_NE(zez, nullptr);
        halmora::seams::BounceServices bounce = halmora::seams::Bounce();
        bounce.bounceZezToWaveFile = [](ProjektInfo* z, const halmora::seams::WaveViewRenderRequest& r) { return Render(z, r, false); };
        halmora::seams::Install(bounce);
        static AutomationCurve volume{};
        static AutomationCurve pan{};
        volume.ac_PointCount = c.volumePoints;
        pan.ac_PointCount = c.panPoints;
        static std::vector<std::pair<int32_t, std::pair<int64_t, int64_t>>> cleared;
        cleared.clear();
        halmora::seams::TracksServices f = halmora::seams::Tracks();
        f.findTrackCurve = [](SampleInfo*, int32_t id, int32_t) { return id == 0 ? &volume : id == 1 ? &pan : nullptr; };
        f.curveValueAt = [](ProjektInfo*, SampleInfo*, int64_t, int32_t) { return 5; };
        f.setCurveValueOverRange = [](ProjektInfo*, SampleInfo*, int64_t from, int64_t to, int32_t id,
                                      AutomationCurve*) { cleared.push_back({id, {from, to}}); };
        f.insertCurvePoint = [](SampleInfo*, int64_t, int32_t, int32_t, AutomationCurve*) {};
        {
            const halmora::seams::ScopedInstall<halmora::seams::TracksServices> installed(f);
            EXPECT_EQ(ApplyWaveView(zez, nullptr, 0), 1);
        }
        std::vector<std::pair<int32_t, std::pair<int64_t, int64_t>>> expected;
        for (int32_t id : c.flattened)
            expected.push_back({id, {0, 500}});
        EXPECT_EQ(cleared, expected) << "volume points " << c.volumePoints << ", pan points " << c.panPoints;
    }
}

TEST_F(WaveConversionsTest, RenderedViewDeletesItsSavedViewFileOnly)
{
    // The saved view describes edits the new file already holds; a copy render keeps it.
    for (const int32_t asCopy : {0, 1})
    {
        ProjektInfo* wave = MakeWave("viewed", 1, 300);
        ProjektInfo* zez = OpenProjektFromPath(wave, 0, 0);
        ASSERT_NE(zez, nullptr);
        halmora::seams::BounceServices bounce = halmora::seams::Bounce();
        bounce.bounceZezToWaveFile = [](ProjektInfo* z, const halmora::seams::WaveViewRenderRequest& r) { return Render(z, r, false); };
        halmora::seams::Install(bounce);
        // The saved view lies in the project files folder, named after the wave project.
        static std::string folder;
        folder = dir_.path() + "/";
        const auto previousFolder = Seams().projectFilesFolder;
        Seams().projectFilesFolder = [] { return folder.c_str(); };
        char viewPath[MAX_PATH] = "";
        ASSERT_NE(GetLinkedViewFilePath(zez, viewPath), 0);
        const std::string viewFile = viewPath;
        ASSERT_EQ(viewFile.rfind(folder, 0), 0u) << viewFile;
        WriteWholeFile(viewFile, "saved view");
        WriteWholeFile(dir_ / "other.ZEZ", "another view");
        const std::string target = dir_ / ("copy" + std::to_string(asCopy) + ".wav");
        EXPECT_EQ(ApplyWaveView(zez, asCopy ? target.c_str() : nullptr, asCopy), 1);
        Seams().projectFilesFolder = previousFolder;
        EXPECT_EQ(std::filesystem::exists(viewFile), asCopy != 0) << "as copy " << asCopy;
        EXPECT_TRUE(std::filesystem::exists(dir_ / "other.ZEZ"));
        std::filesystem::remove(viewFile);
    }
}

TEST_F(WaveConversionsTest, RenderToAnotherPathKeepsTheWaveAndTheUsersOtherProjects)
{
    ProjektInfo* wave = MakeWave("orig", 1, 600);
    WriteAllPagesForProjekt(wave);
    const std::string original = ReadWholeFile(dir_ / "orig_1.wav");
    ProjektInfo* zez = OpenProjektFromPath(wave, 0, 0);
    ASSERT_NE(zez, nullptr);
    ProjektInfo* drums = MakeWave("drums", 1, 100);
    drums->pi_RangeInfo.ri_Right = 100;
    SetInsertSourceProjekt(drums);
    ASSERT_NE(InsertObjectFromWaveProjekt(zez, 700, 0, 0, 0, 0, nullptr, 0, nullptr, 1, 0, 0), nullptr);
    zez->pi_Length = 600;
    halmora::seams::BounceServices bounce = halmora::seams::Bounce();
    bounce.bounceZezToWaveFile = [](ProjektInfo* z, const halmora::seams::WaveViewRenderRequest& r) { return Render(z, r, false); };
    halmora::seams::Install(bounce);

    const std::string target = dir_ / "mixdown.wav";
    ASSERT_EQ(ApplyWaveView(zez, target.c_str(), 0), 1);
    EXPECT_TRUE(ReadWholeFile(dir_ / "orig_1.wav") == original);
    EXPECT_STREQ(zez->pi_Name, "mixdown.wav");
    ASSERT_NE(zez->pi_Linked, nullptr);
    EXPECT_STREQ(zez->pi_Linked->pi_Name, "mixdown.wav");
    EXPECT_EQ(std::count(closed_.begin(), closed_.end(), std::string("drums.HDP")), 0);
    EXPECT_TRUE(std::filesystem::exists(dir_ / "drums_1.wav")) << "a project of the user's is never deleted";
    EXPECT_EQ(Objects(zez, 0).size(), 1u);
}

TEST_F(WaveConversionsTest, RangeAcrossTwoObjectsIsCopiedIntoAMarkedEditCopy)
{
    ProjektInfo* wave = MakeWave("two", 1, 1000);
    ProjektInfo* zez = OpenProjektFromPath(wave, 0, 0);
    ASSERT_NE(zez, nullptr);
    wave->pi_RangeInfo.ri_Left = 0;
    wave->pi_RangeInfo.ri_Right = 400;
    SetInsertSourceProjekt(wave);
    ASSERT_NE(InsertObjectFromWaveProjekt(zez, 1000, 0, 0, 0, 0, nullptr, 0, nullptr, 1, 0, 0), nullptr);
    static int32_t profile = 0;
    halmora::seams::DiscServices disc = halmora::seams::Disc();
    disc.bounceRangeIntoObject = [](ProjektInfo* z, ProjektInfo*, const char*, int32_t, int32_t mode,
                                 int32_t p) -> PlayListEntry* {
        profile = p * 10 + mode;
        ProjektInfo* copy = MakeWaveInActive("two_FX", z->pi_RangeInfo.ri_Right - z->pi_RangeInfo.ri_Left);
        ClearObjects(z);
        copy->pi_RangeInfo.ri_Right = copy->pi_Length;
        SetInsertSourceProjekt(copy);
        PlayListEntry* o = InsertObjectFromWaveProjekt(z, z->pi_RangeInfo.ri_Left, 0, 0, 0, 0, nullptr, 0, nullptr, 1, 0, 0);
        return o;
    };
    halmora::seams::Install(disc);
    ProjektInfo* found = nullptr;
    int64_t start = 0;
    int64_t end = 0;
    PlayListEntry* object = nullptr;
    ASSERT_EQ(ApplyToLinkedProjektRange(zez, 0, &found, &start, &end, &object, 900, 1100), 1);
    EXPECT_EQ(profile, 4624 * 10 + 3) << "first-track profile, mono source";
    ASSERT_NE(found, wave);
    EXPECT_NE(found->pi_PathFlags & PI_P_TEMP_SOURCE, 0u);
    EXPECT_EQ(start, 0);
    EXPECT_EQ(end, 200);
    EXPECT_EQ(zez->pi_RangeInfo.ri_Left, 0) << "the view's range comes back";
}

TEST_F(WaveConversionsTest, ProjectPlayedElsewhereReadsTheRenewedFile)
{
    ProjektInfo* wave = MakeWave("shared", 1, 1200);
    ProjektInfo* zez = OpenProjektFromPath(wave, 0, 0);
    ASSERT_NE(zez, nullptr);
    ProjektInfo* other = MakeZez(1);
    wave->pi_RangeInfo.ri_Left = 0;
    wave->pi_RangeInfo.ri_Right = 1200;
    SetInsertSourceProjekt(wave);
    ASSERT_NE(InsertObjectFromWaveProjekt(other, 0, 0, 0, 0, 0, nullptr, 0, nullptr, 1, 0, 0), nullptr);
    (void)ReadValues(static_cast<SampleInfo*>(wave->pi_Tracks.lh_Head)); // pages of the old audio are loaded
    halmora::seams::BounceServices bounce = halmora::seams::Bounce();
    bounce.bounceZezToWaveFile = [](ProjektInfo* z, const halmora::seams::WaveViewRenderRequest& r) { return Render(z, r, false); };
    halmora::seams::Install(bounce);

    ASSERT_EQ(ApplyWaveView(zez, nullptr, 0), 1);
    EXPECT_EQ(std::count(closed_.begin(), closed_.end(), std::string("shared.HDP")), 0) << "still played";
    std::vector<int16_t> rendered;
    for (int64_t i = 0; i < 1200; ++i)
        rendered.push_back(static_cast<int16_t>(-Pattern(i, 0)));
    EXPECT_EQ(ReadValues(static_cast<SampleInfo*>(wave->pi_Tracks.lh_Head)), rendered);
    EXPECT_EQ(wave->pi_Length, 1200);
    EXPECT_EQ(Objects(other, 0).size(), 1u);
    WaveToolsRead(dir_ / "shared_1.wav", rendered);
}

TEST_F(WaveConversionsTest, CopyOntoTheOwnFileReplacesItAndLeavesTheViewAlone)
{
    ProjektInfo* wave = MakeWave("copy", 1, 300);
    ProjektInfo* zez = OpenProjektFromPath(wave, 0, 0);
    ASSERT_NE(zez, nullptr);
    PlayListEntry* object = Objects(zez, 0).at(0);
    halmora::seams::BounceServices bounce = halmora::seams::Bounce();
    bounce.bounceZezToWaveFile = [](ProjektInfo* z, const halmora::seams::WaveViewRenderRequest& r) { return Render(z, r, false); };
    halmora::seams::Install(bounce);
    const std::string path = dir_ / "copy_1.wav";
    ASSERT_EQ(ApplyWaveView(zez, path.c_str(), 1), 1);
    std::vector<int16_t> rendered;
    for (int64_t i = 0; i < 300; ++i)
        rendered.push_back(static_cast<int16_t>(-Pattern(i, 0)));
    EXPECT_EQ(ReadValues(static_cast<SampleInfo*>(wave->pi_Tracks.lh_Head)), rendered);
    EXPECT_EQ(FolderEntries(dir_.path()), (std::vector<std::string>{"copy_1.wav"}));
    EXPECT_EQ(zez->pi_Linked, wave);
    EXPECT_EQ(Objects(zez, 0).at(0), object);
}

TEST_F(WaveConversionsTest, RenderBrokenOffLeavesTheOriginalAndTheUsersFiles)
{
    ProjektInfo* wave = MakeWave("song", 1, 2000);
    WriteAllPagesForProjekt(wave);
    const std::string original = ReadWholeFile(dir_ / "song_1.wav");
    WriteWholeFile(dir_ / "song_1~.wav", "not ours"); // a file of the user's with the obvious temporary name
    ProjektInfo* zez = OpenProjektFromPath(wave, 0, 0);
    ASSERT_NE(zez, nullptr);
    std::string renderedTo;
    static std::string* target = nullptr;
    target = &renderedTo;
    halmora::seams::BounceServices bounce = halmora::seams::Bounce();
    bounce.bounceZezToWaveFile = [](ProjektInfo* z, const halmora::seams::WaveViewRenderRequest& r) {
        *target = r.targetPath;
        return Render(z, r, true);
    };
    halmora::seams::Install(bounce);

    EXPECT_EQ(ApplyWaveView(zez, nullptr, 0), 0);
    EXPECT_EQ(renderedTo, dir_ / "song_1~1.wav");
    EXPECT_TRUE(ReadWholeFile(dir_ / "song_1.wav") == original);
    EXPECT_EQ(ReadWholeFile(dir_ / "song_1~.wav"), "not ours");
    EXPECT_EQ(FolderEntries(dir_.path()), (std::vector<std::string>{"song_1.wav", "song_1~.wav"}));
    EXPECT_EQ(zez->pi_Linked, wave) << "the view stays on its wave project";
    EXPECT_EQ(Objects(zez, 0).size(), 1u);
}

TEST_F(WaveConversionsTest, RenameRefusedKeepsBothFilesAndTheViewOnTheNewOne)
{
    ProjektInfo* wave = MakeWave("song", 1, 500);
    WriteAllPagesForProjekt(wave);
    const std::string original = ReadWholeFile(dir_ / "song_1.wav");
    ProjektInfo* zez = OpenProjektFromPath(wave, 0, 0);
    ASSERT_NE(zez, nullptr);
    halmora::seams::BounceServices bounce = halmora::seams::Bounce();
    bounce.bounceZezToWaveFile = [](ProjektInfo* z, const halmora::seams::WaveViewRenderRequest& r) { return Render(z, r, false); };
    halmora::seams::Install(bounce);
    // Another program takes hold of the file, without letting it be replaced, as soon as the
    // wave project has let go of it.
    const std::string path = dir_ / "song_1.wav";
    HANDLE holder = INVALID_HANDLE_VALUE;
    afterClose_ = [&](ProjektInfo* closed) {
        if (closed == wave)
            holder = CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    };

    EXPECT_EQ(ApplyWaveView(zez, nullptr, 0), 1);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    CloseHandle(holder);
    EXPECT_TRUE(ReadWholeFile(path) == original);
    EXPECT_STREQ(zez->pi_Name, "song_1~.wav") << "the view goes on with the rendered file";
    EXPECT_EQ(FileSizeOf(dir_ / "song_1~.wav"), 44 + 1000);
}

TEST_F(WaveConversionsTest, JoinRefusesMismatchesAndLinksTheRightChannel)
{
    ProjektInfo* left = MakeWave("L", 1, 1000);
    ProjektInfo* right = MakeWave("R", 1, 1200);
    ProjektInfo* stereo = MakeWave("S", 2, 10);
    ProjektInfo* zez = MakeZez(1);
    ProjektInfo* deep = MakeWave("D", 1, 10);
    static_cast<SampleInfo*>(deep->pi_Tracks.lh_Head)->si_Bits = 24;
    struct Case
    {
        ProjektInfo* right;
        ProjektInfo* left;
        const char* message;
    };
    for (const Case& c : {Case{left, left, "with itself"}, Case{zez, left, "virtual projects"},
                          Case{stereo, left, "Wrong track count!"}, Case{deep, left, "same bit resolution"}})
    {
        SCOPED_TRACE(c.message);
        script_.Expect(PromptKind::ThreeButton, "Link Project", Answer(1));
        ExpectMessage(c.message);
        EXPECT_EQ(JoinMonoWaveProjekts(c.right, c.left), 0);
    }
    script_.Expect(PromptKind::ThreeButton, "Link Project 'L.HDP' on left channel", Answer(2));
    EXPECT_EQ(JoinMonoWaveProjekts(right, left), 0) << "cancelled";

    WriteWholeFile(dir_ / "R.HDP", "project file");
    script_.Expect(PromptKind::ThreeButton, "Link Project", Answer(1));
    ASSERT_EQ(JoinMonoWaveProjekts(right, left), 1);
    EXPECT_EQ(left->pi_Mode, 2);
    EXPECT_EQ(left->pi_Length, 1200);
    EXPECT_EQ(closed_, (std::vector<std::string>{"R.HDP"}));
    auto* first = static_cast<SampleInfo*>(left->pi_Tracks.lh_Head);
    auto* second = static_cast<SampleInfo*>(first->ln_Succ);
    EXPECT_EQ(first->si_Length, 1200) << "the shorter project was lengthened";
    EXPECT_EQ(second->si_Projekt, left);
    EXPECT_EQ(ReadValues(second), PatternValues(1200, 0));
    EXPECT_FALSE(std::filesystem::exists(dir_ / "R.HDP"));
    EXPECT_TRUE(std::filesystem::exists(dir_ / "R_1.wav")) << "the moved channel's file is the left project's now";
}

TEST_F(WaveConversionsTest, LinkedChannelTakesItsFileAndOverviewToTheLeftProjectsNames)
{
    ProjektInfo* left = MakeWave("L", 1, 100);
    ProjektInfo* right = MakeWave("R", 1, 100);
    auto* moved = static_cast<SampleInfo*>(right->pi_Tracks.lh_Head);
    SampleInfo* overview = NewChannelFile(dir_ / "R_1.ovw", 1, 44100);
    ASSERT_NE(overview, nullptr);
    moved->si_Linked = overview;
    static std::vector<std::pair<int32_t, int32_t>> renames; // index, level
    renames.clear();
    halmora::seams::ProjectRoutinesServices projectRoutines = halmora::seams::ProjectRoutines();
    projectRoutines.renameTrackFileForProject = [](ProjektInfo*, SampleInfo*, int32_t index, int32_t level) {
        renames.emplace_back(index, level);
        return 1;
    };
    halmora::seams::Install(projectRoutines);
    script_.Expect(PromptKind::ThreeButton, "Link Project", Answer(1));
    ASSERT_EQ(JoinMonoWaveProjekts(right, left), 1);
    // The moved channel (index 1) with its overview, then the left channel's own file (index 0).
    EXPECT_EQ(renames, (std::vector<std::pair<int32_t, int32_t>>{{1, 0}, {1, 1}, {0, 0}}));
    moved->si_Linked = nullptr;
    DeleteSample(nullptr, overview, 0);
}

TEST_F(WaveConversionsTest, DeletingChosenProjectsTakesOnlyTheirFiles)
{
    for (const char* name : {"a.HDP", "b.HDP", "c.HDP", "a_notes.txt"})
        WriteWholeFile(dir_ / name, name);
    char overview[MAX_PATH];
    std::snprintf(overview, sizeof overview, "%s", (dir_ / "a.HDP").c_str());
    SetOverviewFileExtensionFamily(overview, 0, true);
    WriteWholeFile(overview, "peaks");
    const std::string overviewName = std::filesystem::path(overview).filename().string();
    SetRequesterFilterIndex(0);

    PromptAnswer cancelled;
    script_.Expect(PromptKind::FileDialog, "", cancelled);
    char folder[MAX_PATH];
    std::snprintf(folder, sizeof folder, "%s/", dir_.path().c_str());
    EXPECT_EQ(DeleteWaveProjectFiles(21261, folder, 21262), 0);

    PromptAnswer chosen;
    chosen.result = 1;
    chosen.filterIndex = 2;
    chosen.path = dir_.path() + std::string("\0a.HDP\0b.hmp\0\0", 14);
    script_.Expect(PromptKind::FileDialog, "", chosen);
    script_.Expect(PromptKind::TwoButton, "Delete file(s) ?", Answer(1));
    ASSERT_EQ(DeleteWaveProjectFiles(21261, folder, 21262), 1);
    EXPECT_EQ(std::string(folder), dir_.path() + "/");
    EXPECT_EQ(GetRequesterFilterIndex(), 2);
    std::vector<std::string> left = FolderEntries(dir_.path());
    EXPECT_EQ(left, (std::vector<std::string>{"a_notes.txt", "c.HDP"})) << overviewName;

    // An open project: "Cancel" stops before its files go.
    ProjektInfo* open = MakeWave("c", 1, 10);
    WriteWholeFile(dir_ / "d.HDP", "d");
    chosen.path = dir_.path() + std::string("\0d.HDP\0c.HDP\0\0", 14);
    chosen.filterIndex = 3;
    script_.Expect(PromptKind::FileDialog, "", chosen);
    script_.Expect(PromptKind::TwoButton, "Delete file(s) ?", Answer(1));
    script_.Expect(PromptKind::TwoButton, "This file is still open", Answer(0));
    EXPECT_EQ(DeleteWaveProjectFiles(21261, folder, 21262), 0);
    EXPECT_FALSE(std::filesystem::exists(dir_ / "d.HDP"));
    EXPECT_TRUE(std::filesystem::exists(dir_ / "c.HDP"));
    EXPECT_EQ(GetRequesterFilterIndex(), 2) << "a refusal keeps the filter index";
    EXPECT_EQ(open->pi_Mode, 1);
}
} // namespace halmora::model::test
