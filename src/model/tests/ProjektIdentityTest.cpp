#include "ModelTempFolder.h"
#include "StoreFixture.h"
#include "formats/AudioReader.h"
#include "model/base/seams/PlaybackServices.h"
#include "model/program/CurrentProject.h"
#include "model/projects/OpenProjektLookup.h"
#include "model/projects/ProjektLists.h"
#include "model/projects/ProjektNames.h"
#include "model/records/LeakCheck.h"
#include "model/records/PlayListEntry.h"
#include "model/records/SiExtension.h"
#include "model/seams/ArrangerServices.h"
#include "model/seams/DockingServices.h"
#include "model/store/seams/RecordingServices.h"

#include <sys/stat.h>

namespace halmora::model::test
{
namespace
{
DWORD g_identityReaderFlags = 0;

// A reader that only reports its format flags (g_identityReaderFlags).
class IdentityFlagsReader : public AudioReader
{
protected:
    HRESULT DoProbe(const char*) override { return E_FAIL; }
    HRESULT DoOpen(const char*, const ReaderOpenOptions*, uint32_t, WorkSimpleCallback*) override { return E_FAIL; }
    HRESULT DoClose() override { return S_OK; }
    HRESULT DoGetFormat(AudioFormatInfo* info, uint32_t) override
    {
        info->flags = g_identityReaderFlags;
        return S_OK;
    }
    HRESULT DoReadSamples(int64_t, void*, int32_t*, int32_t) override { return E_FAIL; }
};
bool g_identityZoomKey = false;
bool g_identityRecording = false;
int g_identityMixerRefreshes = 0;
int g_identityFronts = 0;

class ProjektIdentityTest : public StoreFixture
{
protected:
    void SetUp() override
    {
        StoreFixture::SetUp();
        seams::ArrangerServices arranger{};
        arranger.zoomKeyHeldInArranger = [] { return g_identityZoomKey; };
        seams::Install(arranger);
        seams::RecordingServices recording{};
        recording.recordingState = [](const ProjektInfo*) { return g_identityRecording ? 1 : 0; };
        seams::Install(recording);
        seams::PlaybackServices playback{};
        playback.refreshMixer = [](ProjektInfo*) { ++g_identityMixerRefreshes; };
        seams::Install(playback);
        seams::DockingServices docking{};
        docking.bringDocumentToFront = [](ProjektInfo*, bool) { ++g_identityFronts; };
        seams::Install(docking);
        g_identityReaderFlags = 0;
        g_identityZoomKey = g_identityRecording = false;
        g_identityMixerRefreshes = g_identityFronts = 0;
        SetObjectMouseMode(0);
        SetWaveMouseMode(0);
    }
    void TearDown() override
    {
        for (SampleInfo* track : withExtension_)
            track->si_Extension = nullptr;
        SetCurrentProject(nullptr);
        seams::Reset<seams::ArrangerServices>();
        seams::Reset<seams::RecordingServices>();
        seams::Reset<seams::PlaybackServices>();
        seams::Reset<seams::DockingServices>();
        StoreFixture::TearDown();
    }

    // A wave project whose first channel is the file at `path`.
    ProjektInfo* WaveOnFile(const char* path, DWORD trackFlags = 0)
    {
        ProjektInfo* projekt = MakeProjekt(PI_KIND_WAVE);
        SampleInfo* track = AddTrack(projekt);
        track->si_Flags |= trackFlags;
        auto ext = std::make_unique<SiExtension>();
        std::snprintf(ext->ext_FileName, MAX_PATH, "%s", path);
        track->si_Extension = ext.get();
        extensions_.push_back(std::move(ext));
        withExtension_.push_back(track);
        return projekt;
    }

    // A wave project owned by a virtual project (not in sb_Projekts).
    ProjektInfo* ChildOf(ProjektInfo* zez)
    {
        auto child = std::make_unique<ProjektInfo>();
        child->pi_Kind = PI_KIND_WAVE;
        InitList(&child->pi_Tracks, nullptr);
        AddTailLocked(&zez->pi_Children, child.get(), &zez->pi_ChildCount, -2);
        children_.push_back(std::move(child));
        return children_.back().get();
    }

    std::vector<std::unique_ptr<SiExtension>> extensions_;
    std::vector<SampleInfo*> withExtension_;
    std::vector<std::unique_ptr<ProjektInfo>> children_;
};

TEST_F(ProjektIdentityTest, MembershipOfProjectsAndChildren)
{
    ProjektInfo* wave = MakeProjekt(PI_KIND_WAVE);
    ProjektInfo* zez = MakeProjekt(PI_KIND_ZEZ);
    ProjektInfo* child = ChildOf(zez);
    ProjektInfo stranger{};

    EXPECT_TRUE(IsProjekt(wave));
    EXPECT_TRUE(IsListedWaveProjekt(wave));
    EXPECT_FALSE(IsPLProjekt(wave));
    EXPECT_TRUE(IsPLProjekt(zez));
    EXPECT_FALSE(IsProjekt(zez));
    EXPECT_TRUE(IsProjektOrPLProjekt(zez));
    // A child counts as a project but is not listed itself.
    EXPECT_TRUE(IsProjekt(child));
    EXPECT_FALSE(IsListedWaveProjekt(child));
    EXPECT_TRUE(IsChildProjekt(zez, child));
    EXPECT_EQ(GetFirstChildProjekt(zez), child);
    EXPECT_FALSE(IsProjektOrPLProjekt(&stranger));
    EXPECT_FALSE(IsProjekt(nullptr));

    // Taken off its list (as deleting does), the pointer is no project any more.
    RemoveLocked(wave, &store_->sb_Projekts.cl_Count, -2);
    EXPECT_FALSE(IsProjekt(wave));
    AddTailLocked(&store_->sb_Projekts.cl_List, wave, &store_->sb_Projekts.cl_Count, -2);
}

TEST_F(ProjektIdentityTest, WalksStopAtTheListCount)
{
    MakeProjekt(PI_KIND_WAVE);
    ProjektInfo* second = MakeProjekt(PI_KIND_WAVE);
    EXPECT_TRUE(IsProjekt(second));
    // A damaged count: the walk trusts it and never looks past it.
    store_->sb_Projekts.cl_Count = 1;
    EXPECT_FALSE(IsProjekt(second));
    store_->sb_Projekts.cl_Count = 2;
}

TEST_F(ProjektIdentityTest, PartsOfAProject)
{
    ProjektInfo* zez = MakeProjekt(PI_KIND_ZEZ);
    ProjektInfo* wave = MakeProjekt(PI_KIND_WAVE);
    SampleInfo* t0 = AddTrack(zez);
    SampleInfo* t1 = AddTrack(zez);
    SampleInfo* waveTrack = AddTrack(wave);
    zez->pi_Displays = 2;

    EXPECT_TRUE(IsProjektTrack(zez, t1));
    EXPECT_FALSE(IsProjektTrack(zez, waveTrack));
    EXPECT_TRUE(IsWaveProjektTrack(waveTrack));
    EXPECT_FALSE(IsWaveProjektTrack(t0));
    EXPECT_TRUE(IsProjektPaneView(zez, &t1->si_Panes[1]));
    EXPECT_FALSE(IsProjektPaneView(zez, &t1->si_Panes[2])); // pane not shown

    PlayListEntry object{};
    AddTailLocked(&t1->si_Objects, &object, &t1->si_ObjectCount, -2);
    EXPECT_TRUE(IsProjektObject(zez, &object, nullptr));
    EXPECT_TRUE(IsProjektObject(zez, &object, t1));
    EXPECT_FALSE(IsProjektObject(zez, &object, t0));
    EXPECT_FALSE(IsProjektObject(zez, &object, waveTrack)); // not a track of the project
    EXPECT_FALSE(IsProjektObject(wave, &object, nullptr));
    RemoveLocked(&object, &t1->si_ObjectCount, -2);

    MarkerListEntry marker{};
    AddTailLocked(&zez->pi_Markers[0], &marker, &zez->pi_MarkerCount[0], -2);
    EXPECT_TRUE(IsProjektMarker(zez, &marker));
    EXPECT_FALSE(IsProjektBlock(zez, &marker));
    RemoveLocked(&marker, &zez->pi_MarkerCount[0], -2);
}

TEST_F(ProjektIdentityTest, DeviceUnitArrays)
{
    static BYTE outUnits[kAudioOutUnitCount][64];
    static BYTE recordUnits[kRecordUnitCount][32];
    EXPECT_FALSE(IsAudioOutUnit(outUnits[3])); // no arrays yet
    seams::PlaybackServices playback{};
    playback.audioOutUnits = [](size_t* size) -> const void* { *size = 64; return outUnits; };
    seams::Install(playback);
    seams::RecordingServices recording{};
    recording.recordUnits = [](size_t* size) -> const void* { *size = 32; return recordUnits; };
    seams::Install(recording);
    EXPECT_TRUE(IsAudioOutUnit(&outUnits[127][63]));
    EXPECT_FALSE(IsAudioOutUnit(&outUnits[127][63] + 1));
    EXPECT_TRUE(IsRecordUnit(recordUnits[255]));
    // Only the start of the last record unit counts.
    EXPECT_FALSE(IsRecordUnit(&recordUnits[255][1]));
}

TEST_F(ProjektIdentityTest, FileNamesOfWaveAndVirtualProjects)
{
    ProjektInfo* split = WaveOnFile("/audio/take_CH001.wav", SI_SPLIT_CHANNELS);
    EXPECT_STREQ(GetProjektFileName(split, 1, 0), "/audio/take.wav");
    EXPECT_STREQ(GetProjektFileName(split, 0, 0), "/audio/take_CH001.wav");
    EXPECT_STREQ(GetProjektDisplayName(split, 1, 0), "take.wav");

    ProjektInfo* left = WaveOnFile("/audio/drumL.wav");
    ProjektInfo* other = WaveOnFile("/audio/drums.wav");
    IdentityFlagsReader reader;
    for (ProjektInfo* p : {left, other})
        static_cast<SampleInfo*>(p->pi_Tracks.lh_Head)->si_Extension->ext_Reader = &reader;
    EXPECT_STREQ(GetProjektFileName(left, 0, 1), "/audio/drumL.wav"); // reader has one file
    g_identityReaderFlags = 0x40;
    EXPECT_STREQ(GetProjektFileName(left, 0, 1), "/audio/drumL + R.wav");
    EXPECT_STREQ(GetProjektFileName(other, 0, 1), "/audio/drums + Right.wav");
    char path[MAX_PATH];
    EXPECT_EQ(GetProjektFilePath(left, path, MAX_PATH, 0), 1);
    EXPECT_STREQ(path, "/audio/drumL.wav"); // never with the pair suffix
    for (ProjektInfo* p : {left, other})
        static_cast<SampleInfo*>(p->pi_Tracks.lh_Head)->si_Extension->ext_Reader = nullptr;

    ProjektInfo* zez = MakeProjekt(PI_KIND_ZEZ);
    std::snprintf(zez->pi_Folder, MAX_PATH, "/projects/song/");
    std::snprintf(zez->pi_Name, MAX_PATH, "song.ZEZ");
    EXPECT_STREQ(GetProjektFileName(zez, 0, 0), "/projects/song/song.ZEZ");
    char small[8];
    EXPECT_EQ(GetProjektFilePath(zez, small, sizeof small, 0), 1);
    EXPECT_STREQ(small, "/projec");
    EXPECT_EQ(CopyProjektShortName(zez, path, MAX_PATH), 1);
    EXPECT_STREQ(path, "song.ZEZ");
    EXPECT_EQ(CopyProjektFolder(zez, path, MAX_PATH), 1);
    EXPECT_STREQ(path, "/projects/song/");
    EXPECT_STREQ(GetProjektFileName(nullptr, 0, 0), "");
    EXPECT_EQ(GetProjektFilePath(nullptr, path, MAX_PATH, 0), 0);
}

TEST_F(ProjektIdentityTest, WaveViewStandsForItsWaveProject)
{
    ModelTempFolder folder;
    const std::string file = folder.Write("voice.wav", "RIFF");
    ProjektInfo* wave = WaveOnFile(file.c_str());
    ProjektInfo* view = MakeProjekt(PI_KIND_ZEZ);
    view->pi_Flags |= PI_F_WAVE_VIEW;
    std::snprintf(view->pi_Name, MAX_PATH, "view.ZEZ");
    view->pi_Linked = wave;

    EXPECT_EQ(GetLinkedProjekt(view), wave);
    EXPECT_EQ(FindProjektByLinked(wave), view);
    EXPECT_STREQ(GetProjektFileName(view, 0, 0), file.c_str());
    char viewFile[MAX_PATH];
    EXPECT_EQ(GetLinkedViewFilePath(view, viewFile), 1);
    EXPECT_NE(std::string(viewFile).find("/voice.ZEZ"), std::string::npos);

    SampleFormatBlock format{};
    format.nAvgBytesPerSec = 77;
    EXPECT_EQ(GetLinkedProjektWaveFormat(view, &format), 1);
    EXPECT_EQ(format.wFormatTag, 1);
    EXPECT_EQ(format.nChannels, 1);
    EXPECT_EQ(format.wBitsPerSample, 16);
    EXPECT_EQ(format.nAvgBytesPerSec, 77u); // left as it was

    // Write protection of a wave view is the file's own.
    EXPECT_FALSE(IsProjektWriteProtected(view));
    chmod(file.c_str(), 0444);
    EXPECT_TRUE(IsProjektWriteProtected(view));
    chmod(file.c_str(), 0644);
    wave->pi_Flags |= PI_F_READ_ONLY;
    EXPECT_TRUE(IsProjektWriteProtected(wave));

    // The linked project gone: no link any more.
    RemoveLocked(wave, &store_->sb_Projekts.cl_Count, -2);
    EXPECT_EQ(GetLinkedProjekt(view), nullptr);
    EXPECT_EQ(FindProjektByLinked(wave), nullptr);
    EXPECT_EQ(GetLinkedViewFilePath(view, viewFile), 0);
    EXPECT_EQ(GetLinkedProjektWaveFormat(view, &format), 0);
    AddTailLocked(&store_->sb_Projekts.cl_List, wave, &store_->sb_Projekts.cl_Count, -2);
}

TEST_F(ProjektIdentityTest, MasterCurveHeadersByKindAndIndex)
{
    const auto before = ModelLeakSnapshot::Take();
    ProjektInfo* zez = MakeProjekt(PI_KIND_ZEZ);
    EXPECT_EQ(GetProjektCurve(zez, 0, 1, 0), nullptr); // no block and none asked for
    EXPECT_EQ(zez->pi_CurveBlock, nullptr);
    AutomationCurve* first = GetProjektCurve(zez, 0, kCurveKindCreate | 1, 0);
    ASSERT_NE(first, nullptr);
    ProjektCurveBlock* block = zez->pi_CurveBlock;
    EXPECT_EQ(block->pcb_Position, -1);
    struct Case
    {
        int32_t index;
        uint32_t kind;
        int32_t sub;
        int32_t header; // -1: none
    } cases[] = {{3, 1, 0, 3}, {0, 2, 0, 4}, {3, 2, 0, 7}, {0, 5, 0, 8}, {5, 5, 2, 25}, {6, 5, 0, -1},
                 {0, 5, 3, -1}, {0, 0, 0, 26}, {19, 0, 0, 45}, {20, 0, 0, -1}, {4, 1, 0, -1}, {0, 3, 0, -1},
                 {-1, 1, 0, -1}};
    for (const Case& c : cases)
    {
        AutomationCurve* curve = GetProjektCurve(zez, c.index, c.kind, c.sub);
        if (c.header < 0)
            EXPECT_EQ(curve, nullptr) << c.kind << "/" << c.index << "/" << c.sub;
        else
            EXPECT_EQ(curve, &block->pcb_Headers[c.header]) << c.kind << "/" << c.index << "/" << c.sub;
    }
    EXPECT_EQ(GetProjektCurveBlock(nullptr, 1), nullptr);
    FreeProjektCurveBlock(zez);
    EXPECT_EQ(zez->pi_CurveBlock, nullptr);
    EXPECT_EQ(DescribeModelLeaks(before, ModelLeakSnapshot::Take()), "");
}

TEST_F(ProjektIdentityTest, MouseModeRules)
{
    ProjektInfo* wave = MakeProjekt(PI_KIND_WAVE);
    ProjektInfo* zez = MakeProjekt(PI_KIND_ZEZ);
    ProjektInfo* view = MakeProjekt(PI_KIND_ZEZ);
    view->pi_Flags |= PI_F_WAVE_VIEW;
    struct Case
    {
        ProjektInfo* projekt;
        DWORD objectMode, waveMode, expected;
    } cases[] = {
        {nullptr, 32, 8, 32},      {wave, 512, 8, 512},        {wave, 0x84, 8, 0x88},
        {wave, 4, 0x10000, 0x10000}, {view, 64, 8, 64},        {view, 4, 8, 8},
        {zez, 4, 8, 8},            {zez, 4, 0x10000, 0x10000}, {zez, 0x80, 8, 0x80},
        {zez, 0x200, 8, 0x200},    {zez, 4, 2, 4},
    };
    for (const Case& c : cases)
    {
        SetObjectMouseMode(c.objectMode);
        SetWaveMouseMode(c.waveMode);
        EXPECT_EQ(GetProjektFlags(c.projekt), c.expected) << c.objectMode << "/" << c.waveMode;
    }
    SetObjectMouseMode(4);
    g_identityRecording = true;
    EXPECT_EQ(GetProjektFlags(zez), 128u);
    g_identityZoomKey = true; // the zoom key wins over recording
    EXPECT_EQ(GetProjektFlags(zez), 512u);
}

TEST_F(ProjektIdentityTest, ActivationOnlyForProjects)
{
    ProjektInfo stranger{};
    ActivateProjekt(&stranger, kActivateCurrent | kActivateMixer);
    EXPECT_EQ(GetCurrentProject(), nullptr);
    EXPECT_EQ(g_identityMixerRefreshes, 0);

    ProjektInfo* zez = MakeProjekt(PI_KIND_ZEZ);
    ActivateProjekt(zez, kActivateCurrent | kActivateMixer);
    EXPECT_EQ(GetCurrentProject(), zez);
    EXPECT_EQ(g_identityMixerRefreshes, 1);
    EXPECT_EQ(g_identityFronts, 0); // no document
}

TEST_F(ProjektIdentityTest, NewestUndoStep)
{
    ProjektInfo* zez = MakeProjekt(PI_KIND_ZEZ);
    InitList(&zez->pi_Undo[0], &zez->pi_UndoCount[0]);
    InitList(&zez->pi_Undo[1], &zez->pi_UndoCount[1]);
    EXPECT_EQ(GetNewestUndoStep(zez, 0), nullptr);
    ProjektInfo older{}, newer{};
    AddTailLocked(&zez->pi_Undo[1], &older, &zez->pi_UndoCount[1], -2);
    AddHeadLocked(&zez->pi_Undo[1], &newer, &zez->pi_UndoCount[1], -2);
    EXPECT_EQ(GetNewestUndoStep(zez, 1), &newer);
    EXPECT_EQ(GetNewestUndoStep(zez, 2), nullptr);
    InitList(&zez->pi_Undo[1], &zez->pi_UndoCount[1]);
}

TEST_F(ProjektIdentityTest, OpenProjectsAreFoundByTheirFile)
{
    ProjektInfo* take = WaveOnFile("/audio/Take.wav");
    EXPECT_EQ(FindProjektByName("/audio/Take.wav"), take);
    EXPECT_EQ(FindProjektByName("/AUDIO/take.WAV"), take) << "any case";
    EXPECT_EQ(FindProjektByName("/audio/Other.wav"), nullptr);
    EXPECT_EQ(FindProjektByName(""), nullptr);
    // The effect host names a file and its folder, with or without the separator.
    EXPECT_EQ(FindProjektForHost("Take.wav", "/audio", 0), take);
    EXPECT_EQ(FindProjektForHost("Take.wav", "/audio/", 0), take);
    EXPECT_EQ(FindProjektForHost("/audio/Take.wav", nullptr, 0), take);
    EXPECT_EQ(FindProjektForHost("Take.wav", "/elsewhere", 0), nullptr);
    EXPECT_EQ(FindProjektForHost(nullptr, "/audio", 0), nullptr);
    EXPECT_EQ(FindProjektForHost(nullptr, nullptr, 0), nullptr);
}
} // namespace
} // namespace halmora::model::test
