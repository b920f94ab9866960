// An object rendered with its effects into the tracks of wave projects: the conversion into
// each track format (16-bit, float, 8-bit; mono takes one value per pair), the range rules, a
// source the render cannot read, and the files read back by sox.
#include "EffectTestKit.h"
#include "SampleStoreTestSupport.h"
#include "dsp/EngineFormat.h"
#include "effects/EffectSetup.h"
#include "effects/ObjectEffectRender.h"
#include "model/base/ExecListOps.h"
#include "model/base/Prompts.h"
#include "model/base/SettingsTable.h"
#include "model/base/seams/PlaybackServices.h"
#include "model/program/TempFolder.h"
#include "model/projects/ProjektClose.h"
#include "model/projects/ProjektCreate.h"
#include "model/records/NewProjekt.h"
#include "model/records/PlayListEntry.h"
#include "model/records/ProjectStore.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "model/records/StorePools.h"
#include "model/store/PagedMemory.h"
#include "model/store/VPointer.h"
#include "osal/seams/AppServices.h"
#include "platform/base/ServiceTable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace fxtest;
using namespace halmora::model;

namespace
{
constexpr int32_t kGainType = 237;
constexpr int32_t kPlainType = 236; // touches no sample: the gain reads 16-bit pairs as floats
constexpr int64_t kSourceFrames = 3000;

int16_t LeftAt(int64_t frame)
{
    return static_cast<int16_t>((frame * 37) % 30000 - 15000);
}
int16_t RightAt(int64_t frame)
{
    return static_cast<int16_t>(7000 - (frame * 11) % 14000);
}

std::vector<SampleInfo*> Tracks(ProjektInfo* p)
{
    std::vector<SampleInfo*> tracks;
    for (ListNode* n = GetHead(&p->pi_Tracks); n; n = GetSucc(n))
        tracks.push_back(static_cast<SampleInfo*>(n));
    return tracks;
}

std::vector<float> ReadRaw(SampleInfo* si, int64_t from, int64_t count)
{
    std::vector<float> values;
    VPointer* vp = CreateSamplePointer(si, from, VP_READ, __FILE__, __LINE__, 0);
    if (!vp)
        return values;
    for (int64_t i = 0; i < count; ++i)
        values.push_back(ReadSampleRaw(vp));
    FreeVPointer(vp, __FILE__, __LINE__);
    return values;
}

int64_t g_blockFrames = 256;
int32_t g_cancelAfter = -1; // abort checks before a cancel; -1 never

class ObjectRenderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        store_ = halmora::model::test::StartRunStore();
        previousPrompts_ = InstallPromptBackend(&script_);
        SetPromptMainThread();
        SetTempFolderRoot(dir_.path().c_str());
        halmora::model::SetSettingsProgramProfile((dir_ / "program.ini").c_str());

        halmora::seams::PlaybackServices engine{};
        engine.blockFrames = [] { return static_cast<int32_t>(g_blockFrames); };
        engine.isPlaying = [] { return false; };
        halmora::seams::Install(engine);
        halmora::seams::AppServices app{};
        app.beginStatusProgress = [](int64_t, int64_t, const char*) {};
        app.setStatusProgress = [](int64_t, bool) {};
        app.closeStatusProgress = [] {};
        app.abortButtonClicked = [] { return g_cancelAfter >= 0 && g_cancelAfter-- == 0; };
        halmora::seams::Install(app);
        g_cancelAfter = -1;

        EffectRecipe gain = GainRecipe();
        RegisterTestEffect(kGainType, gain);
        RegisterTestEffect(15, PlainRecipe(0));
        RegisterTestEffect(kPlainType, PlainRecipe(0));
        source_ = MakeWave("Source", 16, true, false, kSourceFrames);
        ASSERT_NE(source_, nullptr);
        SampleInfo* track = Tracks(source_)[0];
        VPointer* vp = CreateSamplePointer(track, 0, VP_WRITE, __FILE__, __LINE__, 0);
        ASSERT_NE(vp, nullptr);
        for (int64_t i = 0; i < kSourceFrames; ++i)
        {
            WriteSampleRaw(vp, LeftAt(i));
            WriteSampleRaw(vp, RightAt(i));
        }
        FreeVPointer(vp, __FILE__, __LINE__);
        object_.ple_SI = track;
        object_.ple_SourceProjekt = source_;
        object_.ple_SourceStart = 100;
        object_.ple_SourceEnd = 1100;
        object_.ple_EffectChain = &chain_;
        object_.ple_EffectCount = 1;
        UseEngine(false);
    }

    // The engine's resolution, and a chain of a member that works in it (the float one a gain).
    void UseEngine(bool floatEngine, float gain = 1.0f)
    {
        halmora::SetEngineSampleFormat(floatEngine ? halmora::kEngineFloat : halmora::kEngine16Bit);
        if (chain_)
            chain_->Release();
        const int32_t ids[] = {floatEngine ? kGainType : kPlainType};
        chain_ = CreateEffectChainFromTypes(ids, 1, nullptr, nullptr);
        ASSERT_NE(chain_, nullptr);
        if (floatEngine)
            chain_->GetEffectAt(0)->SetParameterValueById(0, gain);
    }

    void TearDown() override
    {
        halmora::SetEngineSampleFormat(engineFormat_);
        if (chain_)
            chain_->Release();
        while (ListNode* n = GetHead(&store_->sb_Projekts.cl_List))
            DeleteProjekt(static_cast<ProjektInfo*>(n));
        FreePagePool();
        EXPECT_EQ(script_.Remaining(), 0u);
        InstallPromptBackend(previousPrompts_ == InteractivePromptBackend() ? nullptr : previousPrompts_);
        SetTempFolderRoot(nullptr);
        halmora::model::SetSettingsProgramProfile(nullptr);
        UnregisterTestEffect(kGainType);
        UnregisterTestEffect(15);
        UnregisterTestEffect(kPlainType);
        halmora::seams::ResetAllTables();
        g_ProjectStore = nullptr;
    }

    ProjektInfo* MakeWave(const char* name, int32_t bits, bool stereo, bool disk, int64_t frames, int32_t tracks = 1)
    {
        NewProjekt request{};
        request.np_Kind = PI_KIND_WAVE;
        request.np_Tracks = tracks;
        request.np_Length = frames;
        request.np_Bits = bits;
        request.np_SampleFlags =
            (disk ? (NPS_HARD_DISK | NPS_WAVE_FILES | SI_KIND_NEW_FILE) : NPS_RAM) | (stereo ? SI_STEREO : 0);
        request.np_SampleRate = 44100;
        request.np_Tempo = 120.0;
        request.np_Options = NPO_NEVER_REUSE | NPO_NO_OVERVIEW;
        char file[MAX_PATH];
        std::snprintf(file, sizeof file, "%s%s", name, disk ? ".HDP" : ".rap");
        char folder[MAX_PATH];
        std::snprintf(folder, sizeof folder, "%s/", dir_.path().c_str());
        request.np_Name = file;
        request.np_ProjektDir = folder;
        return CreateProjekt(&request);
    }

    // A new target, silent.
    ProjektInfo* MakeTarget(const char* name, int32_t bits, bool stereo, bool disk, int64_t frames)
    {
        ProjektInfo* p = MakeWave(name, bits, stereo, disk, frames);
        if (p == nullptr)
            return nullptr;
        for (SampleInfo* si : Tracks(p))
        {
            VPointer* vp = CreateSamplePointer(si, 0, VP_WRITE, __FILE__, __LINE__, 0);
            for (int64_t i = 0; vp && i < si->si_Length; ++i)
                WriteSampleRaw(vp, 0.0f);
            FreeVPointer(vp, __FILE__, __LINE__);
        }
        return p;
    }

    halmora::model::test::SampleTempDir dir_;
    ProjectStore* store_ = nullptr;
    ScriptedPromptBackend script_{[](const std::string& what) { ADD_FAILURE() << "unexpected prompt " << what; }};
    PromptBackend* previousPrompts_ = nullptr;
    ProjektInfo* source_ = nullptr;
    PlayListEntry object_{};
    IAudioEffect* chain_ = nullptr;
    const int32_t engineFormat_ = halmora::GetEngineSampleFormat();
};

TEST_F(ObjectRenderTest, FormatsAndCodes)
{
    halmora::SetEngineSampleFormat(halmora::kEngineFloat);
    EXPECT_EQ(EngineSampleFormat(), AE_SF_FLOAT_STEREO);
    EffectFormat* format = nullptr;
    MakeObjectRenderFormat(&format, 0, &object_);
    ASSERT_NE(format, nullptr);
    EXPECT_EQ(format->flags, 0x410u);
    EXPECT_EQ(format->contextKind, 4);
    EXPECT_EQ(format->blockSize, 256 * 8);
    EXPECT_EQ(format->sampleRate, 44100); // the source's rate
    EXPECT_EQ(format->channelCount, 1);
    delete format;
    halmora::SetEngineSampleFormat(halmora::kEngine16Bit);
    EXPECT_EQ(EngineSampleFormat(), AE_SF_INT16_STEREO);
    EXPECT_EQ(ObjectInputSampleFormat(&object_), AE_SF_INT16_STEREO);
}

// Each track format and channel count of the target, in both engines: what the track holds
// afterwards, value by value, against the source (with the gain in the float engine).
TEST_F(ObjectRenderTest, EveryTrackFormatReceivesTheRenderedValues)
{
    struct Case
    {
        int32_t bits;
        bool stereo;
        bool floatEngine;
    };
    const Case cases[] = {{16, true, false}, {16, false, false}, {32, true, false}, {8, true, false},
                          {16, true, true},  {32, false, true},  {8, false, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.bits) + (c.stereo ? " stereo" : " mono") + (c.floatEngine ? " float" : " 16"));
        const float gain = c.floatEngine ? 0.5f : 1.0f;
        UseEngine(c.floatEngine, gain);
        ProjektInfo* target = MakeTarget("Target", c.bits, c.stereo, false, 2000);
        ASSERT_NE(target, nullptr);
        ASSERT_EQ(RenderObjectEffectsIntoProject(target, &object_, false, 200, 1.0), 1);
        SampleInfo* track = Tracks(target)[0];
        const int64_t channels = c.stereo ? 2 : 1;
        // The object's source range (1000 frames) lands at frame 200 of the target.
        const std::vector<float> got = ReadRaw(track, 200 * channels, 1000 * channels);
        ASSERT_EQ(got.size(), static_cast<size_t>(1000 * channels));
        int32_t wrong = 0;
        for (int64_t i = 0; i < 1000; ++i)
            for (int64_t ch = 0; ch < channels; ++ch)
            {
                const float left = LeftAt(100 + i) * gain;
                const float right = RightAt(100 + i) * gain;
                float want = ch == 0 ? left : right;
                if (!c.stereo)
                    want = c.floatEngine ? (left + right) * 0.5f : left;
                float expected = want;
                if (c.bits == 8)
                    expected = std::clamp(std::round(want / 256.0f), -128.0f, 127.0f);
                else if (c.bits == 32)
                    expected = want / 32768.0f;
                const float have = got[static_cast<size_t>(i * channels + ch)];
                const float tolerance = c.bits == 32 ? 1e-6f : c.floatEngine && c.bits == 16 ? 1.0f : 0.0f;
                if (std::fabs(have - expected) > tolerance && wrong++ < 8)
                    ADD_FAILURE() << "frame " << i << " channel " << ch << ": " << have << ", expected " << expected;
            }
        EXPECT_EQ(wrong, 0);
        // Nothing before the start was touched.
        EXPECT_EQ(ReadRaw(track, 0, 200 * channels), std::vector<float>(static_cast<size_t>(200 * channels), 0.0f));
        // The render leaves the chain stopped.
        EXPECT_FALSE(chain_->TestStateFlag(EFFECT_LOCAL_PLAYING));
        DeleteProjekt(target);
    }
}

TEST_F(ObjectRenderTest, FactorStretchesTheRangeCutAtTheProjectEnd)
{
    ProjektInfo* target = MakeTarget("Target", 16, false, false, 2500);
    ASSERT_NE(target, nullptr);
    // 1000 source frames times 2 from frame 1000: cut at the end (1500 frames).
    ASSERT_EQ(RenderObjectEffectsIntoProject(target, &object_, false, 1000, 2.0), 1);
    const std::vector<float> got = ReadRaw(Tracks(target)[0], 1000, 1500);
    EXPECT_EQ(got.front(), LeftAt(100));
    EXPECT_EQ(got.back(), LeftAt(100 + 1499));
    DeleteProjekt(target);
}

TEST_F(ObjectRenderTest, AnUnreadableSourceOrACancelEndsTheRenderAndSaysSo)
{
    ProjektInfo* twoTracks = MakeWave("Two", 16, true, false, 500, 2);
    ASSERT_NE(twoTracks, nullptr);
    ProjektInfo* target = MakeTarget("Target", 16, true, false, 800);
    ASSERT_NE(target, nullptr);
    PlayListEntry other = object_;
    other.ple_SI = Tracks(twoTracks)[0];
    other.ple_SourceProjekt = twoTracks;
    other.ple_SourceStart = 0;
    other.ple_SourceEnd = 400;
    script_.Expect(PromptKind::MessageBox, "only part of the range", {});
    EXPECT_EQ(RenderObjectEffectsIntoProject(target, &other, false, 0, 1.0), -1);
    EXPECT_EQ(ReadRaw(Tracks(target)[0], 0, 10), std::vector<float>(10, 0.0f));
    EXPECT_EQ(RenderObjectBlock(&other, 0, 6, 6, &other, 4), -1);

    // A cancel after the first block (an engine block of 16-bit values: 128 stereo frames) keeps
    // that block and stops.
    g_cancelAfter = 1;
    EXPECT_EQ(RenderObjectEffectsIntoProject(target, &object_, true, 0, 1.0), -2);
    const std::vector<float> got = ReadRaw(Tracks(target)[0], 0, 2 * 300);
    EXPECT_EQ(got[0], LeftAt(100));
    EXPECT_EQ(got[2 * 127], LeftAt(100 + 127));
    EXPECT_EQ(got[2 * 128], 0.0f);
    EXPECT_EQ(RenderObjectEffectsIntoProject(nullptr, &object_, true, 0, 1.0), 0);
}

// The channel files of disk projects read back by sox: 16-bit, float and 8-bit.
TEST_F(ObjectRenderTest, RenderedFilesReadBackWithSox)
{
    if (!halmora::model::test::SampleToolExists("sox"))
        GTEST_SKIP() << "sox is not installed";
    for (const int32_t bits : {16, 32, 8})
    {
        SCOPED_TRACE(bits);
        const std::string name = "Disk" + std::to_string(bits);
        ProjektInfo* target = MakeTarget(name.c_str(), bits, true, true, 1200);
        ASSERT_NE(target, nullptr);
        ASSERT_EQ(RenderObjectEffectsIntoProject(target, &object_, false, 100, 1.0), 1);
        SampleInfo* track = Tracks(target)[0];
        ASSERT_NE(track->si_Extension, nullptr);
        const auto raw = halmora::model::test::SampleRunTool(
            {"sox", track->si_Extension->ext_FileName, "-t", "raw", "-e", "floating-point", "-b", "32", "-"});
        ASSERT_TRUE(raw.has_value());
        ASSERT_EQ(raw->size(), 1200u * 2 * 4);
        std::vector<float> values(1200 * 2);
        std::memcpy(values.data(), raw->data(), raw->size());
        const float step = bits == 8 ? 1.0f / 128.0f : bits == 16 ? 1.0f / 32768.0f : 1e-6f;
        int32_t wrong = 0;
        for (int64_t i = 0; i < 1000; ++i)
        {
            wrong += std::fabs(values[static_cast<size_t>(2 * (100 + i))] - LeftAt(100 + i) / 32768.0f) > step;
            wrong += std::fabs(values[static_cast<size_t>(2 * (100 + i) + 1)] - RightAt(100 + i) / 32768.0f) > step;
        }
        EXPECT_EQ(wrong, 0);
        EXPECT_EQ(values[0], 0.0f);
        DeleteProjekt(target);
    }
}
} // namespace
