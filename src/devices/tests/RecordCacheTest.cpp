// The record cache: takes written through it read back by sox as they were queued; the
// unaligned head, the requeued rest and the last partial sector; packed 24-bit takes of float
// recordings against sox's own conversion; a program killed while it records leaves readable
// takes; a disk that fills stops the recording within the reserve and every queued block is
// still written.
#include "RecordTestSupport.h"

#include "devices/DirectDiscAccess.h"
#include "devices/DiskCache.h"
#include "devices/RecordCache.h"
#include "devices/WaveIn.h"
#include "model/records/ProjectStore.h"
#include "platform/testing/ToolRunner.h"

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
using namespace halmora;
using namespace recordtest;

// The data sox reads from a file, as raw little-endian values of `bits`.
std::optional<std::string> SoxRaw(const std::string& path, int32_t bits)
{
    return halmora::testing::RunTool({"sox", "-D", path, "-t", "raw", "-e", "signed-integer", "-b", std::to_string(bits), "-"});
}

std::string AsString(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

class RecordCacheTest : public devicetest::DeviceFixture
{
protected:
    void SetUp() override
    {
        DeviceFixture::SetUp();
        ResetRecordSession();
        if (!halmora::testing::ToolExists("sox"))
            GTEST_SKIP() << "sox is missing";
    }
    void TearDown() override
    {
        FlushRecordCache();
        takes.clear();
        StopCacheThread();
        ResetRecordSession();
        DeviceFixture::TearDown();
    }
    TestTake* NewTake(const std::string& name, int32_t channels = 2, int32_t bits = 16)
    {
        takes.push_back(std::make_unique<TestTake>(root + "/" + name, channels, bits));
        return takes.back().get();
    }
    std::vector<std::unique_ptr<TestTake>> takes;
};

TEST_F(RecordCacheTest, SixteenTakesWrittenByTheCacheThreadReadBackAsTheyWereQueued)
{
    ASSERT_EQ(StartCacheThread(nullptr), 1);
    constexpr int32_t kTakes = 16;
    constexpr int64_t kFrames = 150000;
    for (int32_t t = 0; t < kTakes; ++t)
        NewTake("take" + std::to_string(t) + ".wav");
    // Blocks of varying lengths (whole frames), the takes taking turns as a recording feeds them.
    std::vector<int64_t> written(kTakes, 0);
    for (int32_t round = 0; round < 400; ++round)
        for (int32_t t = 0; t < kTakes; ++t)
        {
            const int64_t frames = std::min<int64_t>(kFrames - written[t], 300 + (round * 7 + t * 13) % 700);
            if (frames <= 0)
                continue;
            const std::vector<uint8_t> block = PatternBytes(frames, 2, written[t] + t * 1000);
            ASSERT_EQ(AddToRecordCache(nullptr, takes[t]->Sample(), block.data(), static_cast<int32_t>(block.size()),
                                       written[t] * 4, 0),
                      1);
            written[t] += frames;
        }
    FlushRecordCache();
    EXPECT_EQ(GetRecordPending(), 0);
    EXPECT_EQ(GetRecordWriteErrors(), 0);
    for (int32_t t = 0; t < kTakes; ++t)
    {
        EXPECT_EQ(takes[t]->Sample()->si_Extension->ext_RecordedLen, kFrames);
        takes[t]->Close();
        const auto raw = SoxRaw(takes[t]->Path(), 16);
        ASSERT_TRUE(raw) << takes[t]->Path();
        std::string expected;
        for (int64_t f = 0; f < kFrames;)
        {
            // The pattern of each take starts at its own offset.
            const int64_t n = std::min<int64_t>(kFrames - f, 10000);
            expected += AsString(PatternBytes(n, 2, f + t * 1000));
            f += n;
        }
        EXPECT_TRUE(*raw == expected) << "take " << t << ": sox reads " << raw->size() << " bytes";
    }
}

TEST_F(RecordCacheTest, TheHeadTheRequeuedRestAndTheLastPartialSector)
{
    TestTake* take = NewTake("edges.wav");
    SampleInfo* s = take->Sample();
    // Aligned writes go in units of the drive's sector, at least a page.
    const int32_t sector = std::max<int32_t>(GetSectorSize(take->Path().c_str()), kDirectBufferAlignment);
    const int64_t offset = s->si_Extension->ext_DataOffset; // 44: the data starts off a sector boundary
    const std::vector<uint8_t> data = PatternBytes(200000, 2);
    auto queue = [&](int64_t from, int64_t bytes) {
        ASSERT_EQ(AddToRecordCache(nullptr, s, data.data() + from, static_cast<int32_t>(bytes), from, 0), 1);
    };
    // Less than two sectors: nothing is written until more comes or a flush.
    queue(0, sector);
    EXPECT_EQ(WriteRecordCacheForSI(s, 0), 0);
    EXPECT_EQ(GetTakeBytesWritten(s), 0);
    queue(sector, 3 * sector + 100);
    EXPECT_EQ(WriteRecordCacheForSI(s, 0), 1);
    // The head up to the first sector boundary of the file, then whole sectors; the rest waits.
    const int64_t queued = 4 * sector + 100;
    const int64_t end = (offset + queued) / sector * sector - offset;
    EXPECT_EQ(GetTakeBytesWritten(s), end);
    EXPECT_EQ(GetRecordPending(), queued - end);
    // The next turn starts with the rest, so its data goes out sector-aligned.
    queue(queued, 5 * sector);
    EXPECT_EQ(WriteRecordCacheForSI(s, 0), 1);
    EXPECT_EQ((offset + GetTakeBytesWritten(s)) % sector, 0);
    // A flush writes the last partial sector.
    EXPECT_EQ(WriteRecordCacheForSI(s, 1), 1);
    EXPECT_EQ(GetTakeBytesWritten(s), queued + 5 * sector);
    EXPECT_EQ(GetRecordPending(), 0);

    // Blocks with a gap between them go out in separate turns, the gap read as silence.
    queue(queued + 5 * sector + 4 * sector, 3 * sector);
    EXPECT_EQ(WriteRecordCacheForSI(s, 1), 1);
    take->Close();
    const auto raw = SoxRaw(take->Path(), 16);
    ASSERT_TRUE(raw);
    const int64_t total = queued + 12 * sector;
    ASSERT_EQ(static_cast<int64_t>(raw->size()), total);
    std::string expected = AsString(std::vector<uint8_t>(data.begin(), data.begin() + queued + 5 * sector));
    expected += std::string(static_cast<size_t>(4 * sector), '\0');
    expected += AsString(std::vector<uint8_t>(data.begin() + queued + 9 * sector, data.begin() + total));
    EXPECT_TRUE(*raw == expected);
}

TEST_F(RecordCacheTest, PackedTwentyFourBitTakesOfFloatRecordingsMatchSoxsConversion)
{
    // Floats that are exact 24-bit values, so that every converter agrees on them.
    constexpr int64_t kFrames = 60001;
    std::vector<float> floats(static_cast<size_t>(kFrames * 2));
    for (size_t i = 0; i < floats.size(); ++i)
        floats[i] = static_cast<float>(static_cast<int32_t>((i * 2654435761u) % 16777215u) - 8388607) / 8388608.0f;
    audio::WavData source{2, 48000, kAsioFloat32Lsb, {}};
    source.frames.resize(floats.size() * 4);
    std::memcpy(source.frames.data(), floats.data(), source.frames.size());
    ASSERT_TRUE(audio::WriteWavFile(root + "/float.wav", source));
    const auto reference = halmora::testing::RunTool({"sox", "-D", root + "/float.wav", "-t", "raw", "-e", "signed-integer",
                                             "-b", "24", "-"});
    ASSERT_TRUE(reference);

    // Queued and written in turns; and with a queue that passes the write-at-once limit, so that
    // the later blocks go straight to the file while the first ones still wait.
    struct Case
    {
        const char* name;
        int64_t writeAtOnce;
        bool turns;
    };
    for (const Case& c : {Case{"queued", -1, true}, Case{"direct", 64 * 1024, false}})
    {
        SCOPED_TRACE(c.name);
        SetRecordCacheDirectWriteThresholdForTesting(c.writeAtOnce);
        TestTake* take = NewTake(std::string(c.name) + ".wav", 2, 24);
        SampleInfo* s = take->Sample();
        const auto* bytes = reinterpret_cast<const uint8_t*>(floats.data());
        const int64_t total = kFrames * 8;
        for (int64_t at = 0; at < total;)
        {
            const int64_t n = std::min<int64_t>(total - at, 8 * (1000 + (at / 8) % 513));
            ASSERT_EQ(AddToRecordCache(nullptr, s, bytes + at, static_cast<int32_t>(n), at, 0), 1);
            at += n;
            if (c.turns)
                WriteRecordCacheForSI(s, 0);
        }
        if (!c.turns)
            EXPECT_LT(GetRecordPending(), total / 2) << "most blocks were written at once";
        while (WriteRecordCacheForSI(s, 1) > 0)
        {
        }
        SetRecordCacheDirectWriteThresholdForTesting(-1);
        EXPECT_EQ(GetTakeBytesWritten(s), kFrames * 6) << "4 queued bytes become 3 file bytes";
        EXPECT_EQ(s->si_Extension->ext_RecordedLen, kFrames);
        take->Close();
        const auto raw = SoxRaw(take->Path(), 24);
        ASSERT_TRUE(raw);
        EXPECT_EQ(raw->size(), reference->size());
        EXPECT_TRUE(*raw == *reference);
    }
}

// ---- a recording that is killed --------------------------------------------------------------------
constexpr int64_t kKillFrames = 10 * 48000;
constexpr int32_t kKillTakes = 4;

// The child: records from a simulated input into four takes until it is killed. It writes
// "ready" once every take holds a few turns.
TEST_F(RecordCacheTest, DISABLED_RecordingChild)
{
    const char* dir = std::getenv("HALMORA_RECORD_CHILD_DIR");
    ASSERT_NE(dir, nullptr);
    const std::string folder(dir);
    ProjectStore store{};
    g_ProjectStore = &store;
    ClearRecordUnits();
    SetOptionBits(4, kFlags4AsioDevice, false);
    audio::WaveDeviceSpec spec{"In", "simulated", 2, true, {}};
    spec.settings.Set("buffer", "256");
    spec.settings.Set("inputFile", folder + "/input.wav");
    audio::SetWaveInDevices({spec});
    store.sb_WaveInDevCount = 1;
    DeviceRecordClient peaks{};
    peaks.updateRecordPeaks = +[](RecordUnit*, const uint8_t*, int32_t) {};
    OverrideRecordClient(peaks);
    ASSERT_EQ(StartCacheThread(nullptr), 1);
    for (int32_t t = 0; t < kKillTakes; ++t)
        takes.push_back(std::make_unique<TestTake>(folder + "/take" + std::to_string(t) + ".wav", 2, 16));

    RecordUnit* u = GetRecordUnit(0);
    HWND window = reinterpret_cast<HWND>(static_cast<intptr_t>(0x7E58));
    TestRecordEngine engine(u, 4, 16384, 2, 2, window);
    u->ru_Device.store(0);
    WAVEFORMATEX f{WAVE_FORMAT_PCM, 2, 48000, 192000, 4, 16, 0};
    ASSERT_EQ(OpenWaveInDevice(u, nullptr, 0, &f, CALLBACK_FUNCTION, 0), MMSYSERR_NOERROR);
    engine.GiveAllBuffers();
    u->ru_State.store(RU_STATE_STARTED);
    StartWaveIn(u, 0);
    GetRecordSession().recordRunning.store(true);
    int64_t queued = 0;
    bool ready = false;
    for (;;)
    {
        audio::RunWaveInPeriods(u->ru_hWaveIn, 16);
        WaitFor([] { return GetQueuedDeviceBuffers() == 0; });
        WaitFor([u] { return RecordOverflowSparesReady(u); });
        for (const devicetest::Post& p : TakePosts())
        {
            if (p.message != MM_WIM_DATA)
                continue;
            auto* h = reinterpret_cast<WAVEHDR*>(p.lParam);
            for (auto& t : takes)
                AddToRecordCache(u, t->Sample(), h->lpData, static_cast<int32_t>(h->dwBytesRecorded), queued, 0);
            queued += h->dwBytesRecorded;
            AddRecordBufferByHeader(u, h);
        }
        if (!ready)
        {
            bool all = true;
            for (auto& t : takes)
                all = all && GetTakeBytesWritten(t->Sample()) > 65536;
            if (all)
            {
                std::ofstream(folder + "/ready") << "ready";
                ready = true;
            }
        }
        // Paced a little, as a device would be: the parent kills it on its way.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

TEST_F(RecordCacheTest, AKilledRecordingLeavesEveryTakeReadableUpToItsLastWriteTurn)
{
    const std::string folder = root + "/killed";
    std::filesystem::create_directories(folder);
    ASSERT_TRUE(WritePatternWav(folder + "/input.wav", kKillFrames, 2));
    // Everything the child needs is made before the fork: only exec runs in it.
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        env.emplace_back(*e);
    env.push_back("HALMORA_RECORD_CHILD_DIR=" + folder);
    std::vector<char*> envp;
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    char arg0[] = "devices_tests", arg1[] = "--gtest_also_run_disabled_tests",
         arg2[] = "--gtest_filter=RecordCacheTest.DISABLED_RecordingChild";
    char* argv[] = {arg0, arg1, arg2, nullptr};
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        ::execve("/proc/self/exe", argv, envp.data());
        _exit(127);
    }
    const bool started = WaitFor([&] { return std::filesystem::exists(folder + "/ready"); }, 30);
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(started) << "the recording child never got going";
    ASSERT_TRUE(WIFSIGNALED(status));
    std::vector<uint8_t> expected = PatternBytes(kKillFrames, 2);
    for (int32_t t = 0; t < kKillTakes; ++t)
    {
        const std::string path = folder + "/take" + std::to_string(t) + ".wav";
        const auto raw = SoxRaw(path, 16);
        ASSERT_TRUE(raw) << path << " is not readable";
        EXPECT_GT(raw->size(), 65536u) << path;
        EXPECT_EQ(raw->size() % 4, 0u);
        if (raw->size() > expected.size())
            expected.resize(raw->size(), 0); // the input ends: the device records silence
        EXPECT_TRUE(std::equal(raw->begin(), raw->end(), expected.begin(),
                               [](char a, uint8_t b) { return static_cast<uint8_t>(a) == b; }))
            << path << ": the samples are the input's";
    }
}

// ---- a disk that fills ------------------------------------------------------------------------------
TEST_F(RecordCacheTest, DISABLED_DiskFullChild)
{
    const char* dir = std::getenv("HALMORA_DISKFULL_DIR");
    ASSERT_NE(dir, nullptr);
    const std::string folder(dir);
    ASSERT_EQ(StartCacheThread(nullptr), 1);
    for (int32_t t = 0; t < 2; ++t)
        takes.push_back(std::make_unique<TestTake>(folder + "/take" + std::to_string(t) + ".wav", 2, 16));
    RecordUnit* u = GetRecordUnit(0);
    u->ru_Lead = 1;
    GetRecordSession().recordTrackCount.store(2);
    const std::vector<uint8_t> block = PatternBytes(4000, 2);
    int64_t queued = 0;
    bool full = false;
    for (int32_t round = 0; round < 100000 && !full; ++round)
    {
        for (auto& t : takes)
            if (!AddToRecordCache(u, t->Sample(), block.data(), static_cast<int32_t>(block.size()), queued, 0))
                full = true;
        if (!full)
            queued += static_cast<int64_t>(block.size());
    }
    ASSERT_TRUE(full);
    EXPECT_TRUE(GetRecordSession().diskFull.load()) << "the reserve sets the disk-full flag";
    FlushRecordCache();
    EXPECT_EQ(GetRecordWriteErrors(), 0) << "the disk never ran out: every queued block was written";
    struct statvfs fs{};
    ASSERT_EQ(statvfs(folder.c_str(), &fs), 0);
    EXPECT_GT(static_cast<int64_t>(fs.f_bavail) * fs.f_frsize, 0);
    // The first take may have had the last block the second did not: each ends at its last
    // recorded frame.
    for (auto& t : takes)
    {
        const int64_t length = GetTakeBytesWritten(t->Sample());
        EXPECT_GE(length, queued);
        EXPECT_LE(length, queued + static_cast<int64_t>(block.size()));
        t->Close();
        const auto raw = SoxRaw(t->Path(), 16);
        ASSERT_TRUE(raw) << t->Path();
        ASSERT_EQ(static_cast<int64_t>(raw->size()), length);
        for (int64_t at = 0; at < length; at += static_cast<int64_t>(block.size()))
            ASSERT_EQ(std::memcmp(raw->data() + at, block.data(), static_cast<size_t>(std::min<int64_t>(length - at, 16000))), 0);
    }
}

TEST_F(RecordCacheTest, AFillingDiskStopsTheRecordingWithinTheReserveAndTheTakesStayValid)
{
    if (!halmora::testing::ToolExists("unshare") || !halmora::testing::RunTool({"unshare", "-rm", "true"}))
        GTEST_SKIP() << "no mount namespace for this user (unshare -rm refused): the size-limited disk cannot be made";
    const std::string folder = root + "/small";
    std::filesystem::create_directories(folder);
    char self[4096] = "";
    ASSERT_GT(::readlink("/proc/self/exe", self, sizeof self - 1), 0);
    // The child's output goes to a file beside the small disk: a failed child says why.
    const std::string childOutput = root + "/diskfull.out";
    const std::string script = std::string("mount -t tmpfs -o size=24m tmpfs \"$HALMORA_DISKFULL_DIR\" && exec \"") + self +
                               "\" --gtest_also_run_disabled_tests --gtest_filter=RecordCacheTest.DISABLED_DiskFullChild" +
                               " > \"$HALMORA_DISKFULL_OUT\" 2>&1";
    ::setenv("HALMORA_DISKFULL_DIR", folder.c_str(), 1);
    ::setenv("HALMORA_DISKFULL_OUT", childOutput.c_str(), 1);
    const auto out = halmora::testing::RunTool({"unshare", "-rm", "sh", "-c", script}, true);
    ::unsetenv("HALMORA_DISKFULL_DIR");
    ::unsetenv("HALMORA_DISKFULL_OUT");
    const std::string said = ReadFile(childOutput);
    ASSERT_TRUE(out) << "the disk-full child failed:\n" << said;
    EXPECT_NE(said.find("[  PASSED  ] 1 test"), std::string::npos) << said;
}
} // namespace
