#include "tempo/ResampleConverter.h"
#include "tempo/ResampleProjekt.h"

#include "offlinefx/tests/OfflineTrackFixture.h"
#include "SampleStoreTestSupport.h"

#include "model/base/ExecListOps.h"
#include "model/projects/ProjektClose.h"
#include "model/projects/ProjektCreate.h"
#include "model/records/MarkerListEntry.h"
#include "model/records/NewProjekt.h"
#include "model/records/ProjectStore.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "model/records/StorePools.h"
#include "model/store/SampleCancel.h"
#include "model/store/PagedMemory.h"
#include "model/store/VPointer.h"
#include "model/store/seams/ProjectioServices.h"
#include "formats/FormatsInstall.h"
#include "platform/base/ServiceTable.h"
#include "platform/testing/ToolRunner.h"
#include "projectio/ProjectFileServicesInstall.h"
#include "projectio/ZezSourceFiles.h"

#include <gtest/gtest.h>
#include <soxr.h>

#include <cmath>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <numbers>
#include <vector>

namespace halmora
{
namespace
{
class ResampleProjektTest : public testing::OfflineTrackFixture
{
protected:
    void TearDown() override
    {
        for (ProjektInfo* p : made_)
            DeleteProjekt(p);
        OfflineTrackFixture::TearDown();
    }

    // A RAM wave project of `tracks` tracks (interleaved stereo when stereo) at `rate`.
    ProjektInfo* MakeWave(int32_t tracks, bool stereo, int64_t length, int32_t rate, int32_t bits = 16)
    {
        NewProjekt request{};
        request.np_Kind = PI_KIND_WAVE;
        request.np_Tracks = tracks;
        request.np_Length = length;
        request.np_Bits = bits;
        request.np_SampleFlags = NPS_RAM | (stereo ? SI_STEREO : 0);
        request.np_SampleRate = rate;
        request.np_Tempo = 120.0;
        request.np_Options = NPO_NO_OVERVIEW | NPO_NOT_LISTED;
        static int32_t counter = 0;
        std::snprintf(name_, sizeof name_, "source%d.hdp", ++counter);
        std::snprintf(folder_, sizeof folder_, "%s", ::testing::TempDir().c_str());
        request.np_Name = name_;
        request.np_ProjektDir = folder_;
        ProjektInfo* p = CreateProjekt(&request);
        if (p)
            made_.push_back(p);
        return p;
    }

    static std::vector<SampleInfo*> Tracks(ProjektInfo* p)
    {
        std::vector<SampleInfo*> v;
        for (ListNode* n = p->pi_Tracks.lh_Head; n && n->ln_Succ; n = n->ln_Succ)
            v.push_back(static_cast<SampleInfo*>(n));
        return v;
    }

    ProjektInfo* Convert(ProjektInfo* source, int32_t rate, int32_t quality = 3)
    {
        ProjektInfo* p = ResampleProjekt(source, "converted.hdp", folder_, 0, source->pi_Length, rate, quality, 0,
                                         NPO_NO_OVERVIEW | NPO_NOT_LISTED);
        if (p)
            made_.push_back(p);
        return p;
    }

    std::vector<ProjektInfo*> made_;
    char name_[MAX_PATH] = "";
    char folder_[MAX_PATH] = "";
};

int64_t PeakIndex(const std::vector<float>& v, size_t stride = 1, size_t offset = 0)
{
    int64_t best = 0;
    for (size_t i = offset; i < v.size(); i += stride)
        if (std::fabs(v[i]) > std::fabs(v[static_cast<size_t>(best) * stride + offset]))
            best = static_cast<int64_t>((i - offset) / stride);
    return best;
}

TEST_F(ResampleProjektTest, EveryLayoutConvertsFullyWithItsFirstSampleInPlace)
{
    const int64_t length = 20000;
    const int64_t expectedLength = static_cast<int64_t>(length * 0.91875);
    struct Layout
    {
        int32_t tracks;
        bool stereo;
    };
    for (const Layout layout : {Layout{1, false}, Layout{2, false}, Layout{1, true}, Layout{4, false}, Layout{3, false}})
    {
        ProjektInfo* source = MakeWave(layout.tracks, layout.stereo, length, 48000);
        ASSERT_NE(source, nullptr);
        const int32_t channels = layout.stereo ? 2 : 1;
        std::vector<SampleInfo*> tracks = Tracks(source);
        ASSERT_EQ(static_cast<int32_t>(tracks.size()), layout.tracks);
        // Every track (and channel) carries an impulse at its own position.
        for (size_t t = 0; t < tracks.size(); ++t)
        {
            std::vector<float> values(static_cast<size_t>(length * channels), 0.0f);
            for (int32_t c = 0; c < channels; ++c)
                values[static_cast<size_t>((1000 + 1000 * (t * channels + c)) * channels + c)] = 20000.0f;
            Fill(tracks[t], values);
        }
        ProjektInfo* converted = Convert(source, 44100);
        ASSERT_NE(converted, nullptr) << layout.tracks << layout.stereo;
        EXPECT_EQ(converted->pi_SampleRate, 44100);
        const std::vector<SampleInfo*> out = Tracks(converted);
        ASSERT_EQ(out.size(), tracks.size());
        for (size_t t = 0; t < out.size(); ++t)
        {
            EXPECT_EQ(out[t]->si_Length / channels, expectedLength);
            EXPECT_EQ(out[t]->si_SampleRate, 44100);
            const std::vector<float> values = Values(out[t]);
            for (int32_t c = 0; c < channels; ++c)
            {
                const double at = (1000.0 + 1000.0 * static_cast<double>(t * channels + c)) * 0.91875;
                EXPECT_NEAR(static_cast<double>(PeakIndex(values, channels, c)), at, 1.0)
                    << layout.tracks << " " << layout.stereo << " track " << t << " channel " << c;
            }
        }
        DeleteProjekt(converted);
        made_.pop_back();
    }
}

// The sinc method converts every channel of every layout on its own, also at a ratio the block
// converter cannot take (48000 -> 44099 needs more than 1280 phases).
TEST_F(ResampleProjektTest, SincMethodConvertsEveryChannelAtAnyRatio)
{
    const int64_t length = 12000;
    struct Layout
    {
        int32_t tracks;
        bool stereo;
    };
    for (const int32_t rate : {44100, 44099})
        for (const Layout layout : {Layout{1, false}, Layout{1, true}, Layout{3, false}})
        {
            SCOPED_TRACE(::testing::Message() << rate << " Hz, " << layout.tracks << " tracks, stereo " << layout.stereo);
            ProjektInfo* source = MakeWave(layout.tracks, layout.stereo, length, 48000);
            ASSERT_NE(source, nullptr);
            const int32_t channels = layout.stereo ? 2 : 1;
            std::vector<SampleInfo*> tracks = Tracks(source);
            for (size_t t = 0; t < tracks.size(); ++t)
            {
                std::vector<float> values(static_cast<size_t>(length * channels), 0.0f);
                for (int32_t c = 0; c < channels; ++c)
                    values[static_cast<size_t>((1000 + 2000 * (t * channels + c)) * channels + c)] = 20000.0f;
                Fill(tracks[t], values);
            }
            ResampleInfo& settings = GlobalResampleInfo();
            settings.sourceRate = 48000;
            settings.targetRate = rate;
            settings.quality = 2;
            ProjektInfo* converted = ResampleProjektIntern(source, "converted.hdp", folder_, kResampleMethodSinc, 0,
                                                           NPO_NO_OVERVIEW | NPO_NOT_LISTED);
            ASSERT_NE(converted, nullptr);
            made_.push_back(converted);
            const double ratio = rate / 48000.0;
            const std::vector<SampleInfo*> out = Tracks(converted);
            ASSERT_EQ(out.size(), tracks.size());
            EXPECT_EQ(converted->pi_SampleRate, rate);
            for (size_t t = 0; t < out.size(); ++t)
            {
                EXPECT_EQ(out[t]->si_Length / channels, static_cast<int64_t>(static_cast<double>(length) * ratio));
                const std::vector<float> values = Values(out[t]);
                for (int32_t c = 0; c < channels; ++c)
                    EXPECT_NEAR(static_cast<double>(PeakIndex(values, channels, c)),
                                (1000.0 + 2000.0 * static_cast<double>(t * channels + c)) * ratio, 1.0)
                        << "track " << t << " channel " << c;
            }
        }
    EXPECT_EQ(ResampleProjektIntern(MakeWave(1, false, 100, 48000), "x.hdp", folder_, 7, 0, NPO_NOT_LISTED), nullptr);
}

TEST_F(ResampleProjektTest, EqualRatesNoTrackAndClampsGiveNothingOrClampedValues)
{
    ProjektInfo* source = MakeWave(1, false, 1000, 48000);
    ASSERT_NE(source, nullptr);
    source->pi_RangeInfo.ri_Left = 10;
    source->pi_RangeInfo.ri_Right = 20;
    EXPECT_EQ(Convert(source, 48000), nullptr);
    EXPECT_EQ(source->pi_RangeInfo.ri_Left, 10);
    EXPECT_EQ(source->pi_RangeInfo.ri_Right, 20);
    ProjektInfo* low = Convert(source, 500, 0);
    ASSERT_NE(low, nullptr);
    EXPECT_EQ(low->pi_SampleRate, 1000);
    EXPECT_EQ(GlobalResampleInfo().quality, 1);
    EXPECT_NEAR(GetOfflineProcessingFactor(), 1000.0 / 48000.0, 1e-12);
    Convert(source, 400000, 7);
    EXPECT_EQ(GlobalResampleInfo().targetRate, 384000);
    EXPECT_EQ(GlobalResampleInfo().quality, 5);
}

TEST_F(ResampleProjektTest, CancellingLeavesNoNewProjectAndTheRange)
{
    ProjektInfo* source = MakeWave(1, false, 100000, 48000);
    const int32_t before = g_ProjectStore->sb_Projekts.cl_Count;
    GetSampleCancelState().continueFlag = 0;
    EXPECT_EQ(Convert(source, 44100), nullptr);
    EXPECT_EQ(g_ProjectStore->sb_Projekts.cl_Count, before);
    EXPECT_EQ(source->pi_RangeInfo.ri_Right, 0);
}

// Conversions of wave files that sox made, opened as the program opens them, with the program's
// own project-file and format services installed and the run's store as after start-up.
class ResampleOnDiskTest : public testing::OfflineTrackFixture
{
protected:
    void SetUp() override
    {
        OfflineTrackFixture::SetUp();
        previousStore_ = g_ProjectStore;
        store_ = model::test::StartRunStore();
        formats::InstallFormatsIntoStore();
        previousProjectio_ = seams::Install(ProvidedProjectioServices());
    }
    void TearDown() override
    {
        while (ListNode* n = GetHead(&store_->sb_Projekts.cl_List))
            DeleteProjekt(static_cast<ProjektInfo*>(n));
        FreePagePool();
        store_->sb_PageLimit = 0;
        seams::Install(previousProjectio_);
        g_ProjectStore = previousStore_;
        OfflineTrackFixture::TearDown();
    }
    // Every file of the folder with its size and modification time.
    std::map<std::string, std::pair<uintmax_t, std::filesystem::file_time_type>> FolderState() const
    {
        std::map<std::string, std::pair<uintmax_t, std::filesystem::file_time_type>> state;
        for (const auto& entry : std::filesystem::directory_iterator(dir_.path()))
            state[entry.path().filename().string()] = {entry.file_size(), entry.last_write_time()};
        return state;
    }

    ProjectStore* previousStore_ = nullptr;
    ProjectStore* store_ = nullptr;
    seams::ProjectioServices previousProjectio_{};
    model::test::SampleTempDir dir_;
};

// A cancelled conversion leaves nothing behind: no half-made target, no project file, the
// source file untouched (its time set well into the past, so a rewrite shows), no project
// open. The effect host's rate-tagged copy and the plain conversion, from 16-bit and 24-bit
// files (the 24-bit one makes its target file before the project).
TEST_F(ResampleOnDiskTest, CancellingLeavesTheFolderAsItWas)
{
    if (!halmora::testing::ToolExists("sox"))
        GTEST_SKIP() << "sox missing";
    for (const char* bits : {"16", "24"})
    {
        SCOPED_TRACE(std::string(bits) + "-bit source");
        const std::string path = dir_ / (std::string("song") + bits + ".wav");
        ASSERT_TRUE(halmora::testing::RunTool({"sox", "-n", "-r", "48000", "-b", bits, "-c", "2", path, "synth", "1",
                                                "sine", "997", "vol", "0.1"})
                        .has_value());
        std::filesystem::last_write_time(path, std::filesystem::last_write_time(path) - std::chrono::hours(24));
        std::string why;
        ProjektInfo* source = OpenWaveFileAsProjekt(path.c_str(), &why);
        ASSERT_NE(source, nullptr) << why;
        const auto before = FolderState();
        const int32_t open = store_->sb_Projekts.cl_Count;

        GetSampleCancelState().continueFlag = 0;
        EXPECT_EQ(CreateResampledProjektCopy(source, 44100), nullptr);
        EXPECT_EQ(ResampleProjekt(source, "converted.wav", dir_.path().c_str(), 0, source->pi_Length, 44100, 3, 0, 0),
                  nullptr);
        GetSampleCancelState().continueFlag = 1;

        EXPECT_EQ(FolderState(), before);
        EXPECT_EQ(store_->sb_Projekts.cl_Count, open);
        CloseProjektAndDeleteTemp(source);
        EXPECT_EQ(FolderState(), before) << "the source, discarded, keeps its file as it was";
    }
}

// Markers and ranges move with the rate exactly, far beyond the 2^24 frames a float holds.
TEST(ResampleMarkers, PositionsScaleExactlyAtAnyLength)
{
    struct Case
    {
        int64_t position;
        int32_t from, to;
        int64_t expected;
    } const cases[] = {
        {(int64_t{1} << 24) + 1, 48000, 96000, (int64_t{1} << 25) + 2},
        {(int64_t{1} << 30) + 3, 96000, 48000, (int64_t{1} << 29) + 1},
        {160 * int64_t{123456789}, 48000, 44100, 147 * int64_t{123456789}},
        {160 * int64_t{123456789} + 159, 48000, 44100, 147 * int64_t{123456789} + 146},
        {int64_t{1} << 40, 44100, 48000, (int64_t{1} << 40) / 147 * 160 + ((int64_t{1} << 40) % 147) * 160 / 147},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.position << " " << c.from << "->" << c.to);
        auto projekt = std::make_unique<ProjektInfo>();
        for (int32_t l = 0; l < 2; ++l)
            InitList(&projekt->pi_Markers[l], nullptr);
        InitList(&projekt->pi_RangeList, nullptr);
        MarkerListEntry marker{}, other{}, range{};
        marker.mle_Position = c.position;
        other.mle_Position = c.position;
        range.mle_Position = c.position;
        range.mle_End = c.position;
        AddTailLocked(&projekt->pi_Markers[0], &marker, nullptr, -2);
        AddTailLocked(&projekt->pi_Markers[1], &other, nullptr, -2);
        AddTailLocked(&projekt->pi_RangeList, &range, nullptr, -2);
        ScaleMarkerPositions(projekt.get(), c.from, c.to);
        EXPECT_EQ(marker.mle_Position, c.expected);
        EXPECT_EQ(other.mle_Position, c.expected);
        EXPECT_EQ(range.mle_Position, c.expected);
        EXPECT_EQ(range.mle_End, c.expected);
    }
}

// A 1 kHz tone converted at quality 3 has the frequency and level of soxr's conversion of the
// same tone (the converter's output gain is 0.98, -0.18 dB).
TEST_F(ResampleProjektTest, ToneMatchesTheOutsideReference)
{
    const int64_t length = 96000;
    ProjektInfo* source = MakeWave(1, false, length, 48000, 32);
    ASSERT_NE(source, nullptr);
    std::vector<float> tone(static_cast<size_t>(length));
    for (int64_t i = 0; i < length; ++i)
        tone[static_cast<size_t>(i)] = 0.5f * static_cast<float>(std::sin(2.0 * std::numbers::pi * 1000.0 * i / 48000.0));
    Fill(Tracks(source)[0], tone);
    ProjektInfo* converted = Convert(source, 44100);
    ASSERT_NE(converted, nullptr);
    const std::vector<float> ours = Values(Tracks(converted)[0]);

    std::vector<float> theirs(static_cast<size_t>(length));
    size_t done = 0;
    soxr_quality_spec_t q = soxr_quality_spec(SOXR_HQ, 0);
    ASSERT_EQ(soxr_oneshot(48000, 44100, 1, tone.data(), tone.size(), nullptr, theirs.data(), theirs.size(), &done,
                           nullptr, &q, nullptr),
              nullptr);
    theirs.resize(done);

    // Frequency and level by a least-squares sine fit over a middle stretch of each.
    auto fit = [](const std::vector<float>& x, double* hz, double* db) {
        const size_t from = 20000, n = 44100;
        double best = 0.0, bestHz = 0.0;
        for (double f = 999.9; f <= 1000.1; f += 0.001)
        {
            const double w = 2.0 * std::numbers::pi * f / 44100.0;
            double c = 0.0, s = 0.0;
            for (size_t i = 0; i < n; ++i)
            {
                c += x[from + i] * std::cos(w * static_cast<double>(i));
                s += x[from + i] * std::sin(w * static_cast<double>(i));
            }
            if (std::hypot(c, s) > best)
                best = std::hypot(c, s), bestHz = f;
        }
        *hz = bestHz;
        *db = 20.0 * std::log10(2.0 * best / static_cast<double>(n) / 0.5);
    };
    double ourHz = 0, ourDb = 0, theirHz = 0, theirDb = 0;
    fit(ours, &ourHz, &ourDb);
    fit(theirs, &theirHz, &theirDb);
    EXPECT_NEAR(ourHz, theirHz, 0.01);
    EXPECT_NEAR(ourDb - theirDb, -0.18, 0.01);
}
} // namespace
} // namespace halmora
