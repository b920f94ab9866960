// The disk streaming cache: the pool and per-track share of a start; tracks play from segments
// without a miss once the cache is ahead; the dropout rule; a file that is still growing; a
// track whose objects lie behind the position.
#include "RecordTestSupport.h"

#include "playback/tests/ModelProjectFixture.h"

#include "devices/DeviceInstall.h"
#include "devices/DiskCache.h"
#include "devices/RecordCache.h"
#include "model/records/StorePools.h"
#include "playback/ObjectRender.h"
#include "playback/PlayState.h"

#include <fstream>

namespace
{
using namespace halmora;
using namespace recordtest;

constexpr int32_t kRate = 48000;

class DiskCacheTest : public devicetest::DeviceFixture
{
protected:
    void SetUp() override
    {
        DeviceFixture::SetUp();
        static auto* keptPools = new std::vector<std::unique_ptr<StorePools>>;
        keptPools->push_back(std::make_unique<StorePools>());
        store_ = std::make_unique<ProjectStore>();
        modelproject::StartModelStore(*store_, *keptPools->back());
        SetCacheSettings(CacheSettings{});
        WaveBufferSettings b;
        b.studioBuffer = 1024;
        b.bufferNumber = 4;
        SetWaveBufferSettings(b);
        ASSERT_EQ(StartCacheThread(nullptr), 1);
    }
    void TearDown() override
    {
        DropProject();
        StopCacheThread();
        g_ProjectStore = nullptr;
        model::SetStorePools(nullptr);
        DeviceFixture::TearDown();
    }
    // The project and its sources go (the cache lets go of them first).
    void DropProject()
    {
        SetPlaying(0);
        if (project_)
            StopDiskCache(project_, 1);
        SetCacheProject(nullptr);
        for (SampleInfo* s : sources_)
            ReleaseSampleCache(s);
        modelproject::DeleteChannelProject(project_);
        project_ = nullptr;
        for (SampleInfo* s : sources_)
            DeleteSample(nullptr, s, 0);
        sources_.clear();
        for (auto& c : channels_)
            FreeTrackRouteTable(&c->mc_Routes);
        channels_.clear();
    }
    // A source on a WAV file of `frames` frames: 16-bit pattern, or 32-bit floats.
    SampleInfo* Source(const std::string& name, int64_t frames, bool floats = false)
    {
        const std::string path = root + "/" + name;
        if (floats)
        {
            audio::WavData wav{2, kRate, kAsioFloat32Lsb, std::vector<uint8_t>(static_cast<size_t>(frames * 8))};
            EXPECT_TRUE(audio::WriteWavFile(path, wav));
        }
        else
            EXPECT_TRUE(WritePatternWav(path, frames, 2, kRate));
        NewSample request{};
        request.ns_Length = frames;
        request.ns_Bits = floats ? 32 : 16;
        request.ns_Flags = SI_KIND_EXISTING_FILE | SI_FILE | SI_WAVE_FILE | SI_STEREO;
        char file[MAX_PATH];
        std::snprintf(file, sizeof file, "%s", path.c_str());
        SampleInfo* si = CreateSample(nullptr, &request, file, 0);
        EXPECT_NE(si, nullptr) << path;
        if (si)
        {
            si->si_SampleRate = kRate;
            sources_.push_back(si);
        }
        return si;
    }
    // A project of `tracks` tracks, track t playing its own source from `start` on.
    ProjektInfo* Project(int32_t tracks, int64_t frames, bool floats = false, int64_t start = 0)
    {
        project_ = modelproject::NewChannelProject(tracks, kRate, start + frames, root, channels_);
        EXPECT_NE(project_, nullptr);
        for (int32_t t = 0; t < tracks; ++t)
        {
            SampleInfo* s = Source("src" + std::to_string(t) + ".wav", frames, floats);
            modelproject::AddSourceObject(modelproject::TrackAt(project_, t), s, start, start + frames);
        }
        return project_;
    }
    PlayListEntry* ObjectOf(int32_t track)
    {
        return static_cast<PlayListEntry*>(modelproject::TrackAt(project_, track)->si_Objects.lh_Head);
    }
    // The render's read of one block of a track.
    int32_t Read(int32_t track, int64_t position, int32_t frames, std::vector<float>& out)
    {
        out.assign(static_cast<size_t>(frames * 2), -9.0f);
        PlayListEntry* o = ObjectOf(track);
        return ReadFromDiskCache(project_, modelproject::TrackAt(project_, track), o->ple_SI, o,
                                 position - o->ple_StartZeit + o->ple_SourceStart, frames * 2, out.data(), 0);
    }
    static float PatternFloat(int64_t frame, int32_t channel) { return PatternValue(frame, channel) / 32768.0f; }

    std::unique_ptr<ProjectStore> store_;
    std::vector<std::unique_ptr<MixerChannel>> channels_;
    std::vector<SampleInfo*> sources_;
    ProjektInfo* project_ = nullptr;
};

TEST_F(DiskCacheTest, TenStereoFloatTracksGetFourteenHundredEightSegments)
{
    ProjektInfo* p = Project(10, 4800, true);
    StartDiskCache(p, 0, 1, 0);
    const DiskCache& dc = GetDiskCache();
    // 48000 x 6 s x 10 tracks x 8 bytes / 16384 + 3, to a multiple of 4.
    EXPECT_EQ(dc.segmentCount, 1408);
    EXPECT_EQ(dc.dc_TrackLen, 288358);
    EXPECT_EQ(dc.dc_Tracks, 10);
    EXPECT_EQ(dc.dc_MaxFrameBytes, 8);
    EXPECT_TRUE(dc.dc_Streaming.load());
}

TEST_F(DiskCacheTest, ThirtyTwoStereoTracksPlayWithoutAMissOnceTheCacheIsAhead)
{
    constexpr int64_t kFrames = 3 * kRate;
    constexpr int32_t kBlock = 1024;
    CacheSettings s;
    s.cachingTime = 2;
    SetCacheSettings(s);
    ProjektInfo* p = Project(32, kFrames);
    SetPlaying(1);
    StartDiskCache(p, 0, 0, 0);
    ASSERT_TRUE(GetDiskCache().dc_Streaming.load());
    ASSERT_TRUE(WaitForCacheIdle(10000));
    std::vector<float> out;
    // The manual clock: a block, the position update, and the thread's time to read ahead.
    for (int64_t pos = 0; pos + kBlock <= kFrames; pos += kBlock)
    {
        for (int32_t t = 0; t < 32; ++t)
        {
            ASSERT_EQ(Read(t, pos, kBlock, out), 1) << "track " << t << " at " << pos;
            if (pos % (16 * kBlock) == 0)
                for (int32_t f = 0; f < kBlock; f += 97)
                    ASSERT_EQ(out[2 * f + 1], PatternFloat(pos + f, 1)) << "track " << t << " frame " << pos + f;
        }
        UpdateCachePosition(p, pos + kBlock);
        ASSERT_TRUE(WaitForCacheIdle(10000));
    }
    EXPECT_EQ(GetDiskCache().dc_Misses.load(), 0);
    EXPECT_GT(GetDiskCache().dc_Reads.load(), 0);

    // The render's object read asks the cache first: served without its reader.
    ObjectRenderEnv env;
    env.playProject = p;
    env.track = modelproject::TrackAt(p, 3);
    std::vector<float> block(2 * 256);
    UpdateCachePosition(p, kFrames - 4096);
    ASSERT_TRUE(WaitForCacheIdle(10000));
    struct NoReader final : ObjectSourceReader
    {
        int32_t Channels() const override { return 2; }
        int64_t LengthFrames() const override { return kFrames; }
        int32_t Read(int64_t, int32_t, float*) override { return 0; }
    } noReader;
    EXPECT_EQ(ReadObjectSource(env, *ObjectOf(3), &noReader, block.data(), kFrames - 4096, 256), 1);
    EXPECT_EQ(block[1], PatternFloat(kFrames - 4096, 1));
}

TEST_F(DiskCacheTest, AMissUnderHeavyLoadPlaysSilenceAndTheNextBlockFadesIn)
{
    struct Case
    {
        int32_t tracks;
        int32_t diskLoad;
        bool silence;
    } cases[] = {{4, 91, false}, {5, 91, true}, {5, 50, false}, {5, -1, true}};
    for (const Case& c : cases)
    {
        DropProject();
        ProjektInfo* p = Project(c.tracks, 2 * kRate);
        CacheSettings s;
        s.preloadingTime = -1;
        SetCacheSettings(s);
        // Nothing plays yet, so nothing is read: every read misses.
        StartDiskCache(p, 0, 1, 0);
        ASSERT_TRUE(WaitForCacheIdle(10000));
        DiskCache& dc = GetDiskCache();
        dc.dc_DiskLoad.store(c.diskLoad);
        std::vector<float> out;
        const int32_t r = Read(0, 0, 512, out);
        EXPECT_EQ(dc.dc_Misses.load(), 1) << c.tracks << " tracks, load " << c.diskLoad;
        EXPECT_EQ(r == 1, c.silence) << c.tracks << " tracks, load " << c.diskLoad;
        if (!c.silence)
            continue;
        EXPECT_EQ(out[0], 0.0f);
        EXPECT_EQ(out[1023], 0.0f);
        SampleInfo* track = modelproject::TrackAt(p, 0);
        EXPECT_TRUE(track->si_State & SIS_CACHE_FADE_IN);
        // Playback runs and the cache reads: the next served block starts from silence and
        // rises over 1/16 s of values.
        SetPlaying(1);
        WakeCacheThread();
        ASSERT_TRUE(WaitForCacheIdle(10000));
        ASSERT_EQ(Read(0, 0, 2048, out), 1);
        EXPECT_EQ(out[0], 0.0f);
        EXPECT_NEAR(out[1001], PatternFloat(500, 1) * 1001.0f / 3000.0f, 1e-4);
        EXPECT_EQ(out[3001], PatternFloat(1500, 1));
        EXPECT_FALSE(track->si_State & SIS_CACHE_FADE_IN);
    }
}

TEST_F(DiskCacheTest, AGrowingFileIsReadAsFarAsItIsReadable)
{
    constexpr int64_t kHave = 30000;
    constexpr int64_t kClaimed = 96000;
    ProjektInfo* p = Project(1, kHave);
    SampleInfo* src = sources_[0];
    // The recording goes on: the sample and its object are longer than the file is yet.
    src->si_Length = kClaimed * 2;
    ObjectOf(0)->ple_EndZeit = kClaimed;
    p->pi_Length = kClaimed;
    CacheSettings s;
    s.preloadingTime = 100;
    SetCacheSettings(s);
    SetPlaying(1);
    StartDiskCache(p, 0, 0, 0);
    ASSERT_TRUE(WaitForCacheIdle(10000));
    EXPECT_EQ(src->si_Extension->ext_ReadableEnd, kHave);
    int64_t end = 0;
    for (ListNode* n = src->si_CacheSegs.lh_Head; n && n->ln_Succ; n = n->ln_Succ)
        end = std::max(end, static_cast<CacheSegment*>(n)->cs_End);
    EXPECT_EQ(end, kHave) << "nothing is cached beyond what the file holds";
    // More was recorded: the next read starts where the last one ended.
    {
        std::ofstream f(src->si_Extension->ext_FileName, std::ios::binary | std::ios::app);
        const std::vector<uint8_t> more = PatternBytes(kClaimed - kHave, 2, kHave);
        f.write(reinterpret_cast<const char*>(more.data()), static_cast<std::streamsize>(more.size()));
    }
    src->si_Extension->ext_RecordedLen = kClaimed;
    UpdateCachePosition(p, 20000);
    ASSERT_TRUE(WaitForCacheIdle(10000));
    std::vector<float> out;
    ASSERT_EQ(Read(0, kHave - 100, 1000, out), 1);
    EXPECT_EQ(out[2 * 500 + 1], PatternFloat(kHave + 400, 1));
}

TEST_F(DiskCacheTest, ATrackWhoseObjectsEndedKeepsTheProjectLengthAsItsNeed)
{
    ProjektInfo* p = Project(2, 20000);
    // Track 1's object ends early.
    ObjectOf(1)->ple_EndZeit = 5000;
    p->pi_Length = 20000;
    StartDiskCache(p, 0, 1, 0);
    ASSERT_TRUE(WaitForCacheIdle(10000));
    {
        ComputeCacheNeeds(p, 10000, false);
    }
    EXPECT_EQ(modelproject::TrackAt(p, 1)->si_CacheNeedPos, p->pi_Length);
    EXPECT_LT(modelproject::TrackAt(p, 0)->si_CacheNeedPos, p->pi_Length);
}
} // namespace
