// What the record engine does with each block: the overview and level figures, the silence
// stop, the length limit, the write error line, varispeed against an independent linear
// interpolation, and buffers that complete out of order.
#include "RecordEngineFixture.h"

#include "devices/RecordCache.h"
#include "model/store/PagedMemory.h"
#include "osal/ProgramPaths.h"
#include "playback/PlayState.h"
#include "platform/msg/WindowTable.h"
#include "recording/RecordBlockInternal.h"
#include "recording/RecordPeaks.h"

#include <fstream>
#include <sstream>

namespace
{
using namespace recordenginetest;
using namespace recordtest;

TEST(RecordPeaks, GroupsPairsAndSaturation)
{
    SampleInfo pairs{};
    pairs.si_ProcFlags = SIP_MINMAX_PAIRS;
    std::vector<float> in(300);
    for (size_t i = 0; i < in.size(); ++i)
        in[i] = i == 5 ? 1.5f : i == 200 ? -1.5f : i == 299 ? 0.25f : 0.0f;
    int16_t out[8] = {};
    int32_t activity = -1;
    EXPECT_EQ(BuildRecordPeaksMonoFloat16(nullptr, in.data(), out, 300, &activity), static_cast<int32_t>(1.5 * 32512));
    EXPECT_EQ(out[0], 32767) << "1.5 saturates";
    EXPECT_EQ(out[1], 32767) << "-1.5 has the magnitude 1.5";
    EXPECT_EQ(out[2], RecordPeakFloatTo16(0.25f)) << "the last group has 44 samples";
    EXPECT_EQ(out[3], 0) << "three values for 300 samples";
    EXPECT_EQ(activity, static_cast<int32_t>(3.25 * 32512));
    std::memset(out, 0, sizeof out);
    BuildRecordPeaksMonoFloat16(&pairs, in.data(), out, 300, nullptr);
    const int16_t expectedPairs[] = {32767, 0, 0, -32768, 8191, 0};
    for (int32_t i = 0; i < 6; ++i)
        EXPECT_EQ(out[i], expectedPairs[i]) << "pair value " << i;
    float f[4] = {};
    EXPECT_EQ(BuildRecordPeaksMonoFloat(nullptr, in.data(), f, 0, &activity), 0);
    EXPECT_EQ(activity, 0) << "no samples, no values";

    // 16-bit stereo: a minimum of -32768 reads as 32767.
    int16_t stereo[512] = {};
    stereo[0] = -32768;
    stereo[3] = 1000;
    int16_t first = 0, second = 0;
    int16_t values[8] = {};
    BuildRecordPeaksStereo16(nullptr, stereo, values, 512, &first, &second, &activity);
    EXPECT_EQ(first, 32767);
    EXPECT_EQ(second, 1000);
    EXPECT_EQ(values[0], 32767);
    EXPECT_EQ(values[1], 1000);
    EXPECT_EQ(values[2], 0);
    EXPECT_EQ(activity, (32767 + 1000) / 2 / 3);
}

class RecordBlockTest : public RecordEngineFixture
{
protected:
    // A unit recording a 16-bit mono take, with blocks handed to it directly.
    RecordUnit* MonoUnit()
    {
        ASSERT_TRUE_OR_NULL(WritePatternWav(root + "/in.wav", 4096, 2));
        InputDevices({{root + "/in.wav", 2}});
        return StartUnit(0, 0, 48000, 16, RU_MODE_DISK | 0x240, 1);
    }
    static bool ASSERT_TRUE_OR_NULL(bool b) { return b; }
    int32_t Block(RecordUnit* u, const std::vector<int16_t>& samples)
    {
        block = samples;
        WAVEHDR h{};
        h.lpData = reinterpret_cast<LPSTR>(block.data());
        h.dwBufferLength = h.dwBytesRecorded = static_cast<DWORD>(block.size() * 2);
        return ProcessRecordBlock(u, &h);
    }
    std::string CrashLog()
    {
        const std::string file = GetProgramPathStatic(58);
        std::ifstream in(file.substr(0, file.find_last_of('/') + 1) + "Crash.log");
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    std::vector<int16_t> block;
};

TEST_F(RecordBlockTest, SilenceStopsTheRecordingOnlyAfterEightSecondsOfSignal)
{
    SetOptionBits(3, 0x80000, true);
    const std::vector<int16_t> loud(4096, 3000), quiet(4096, 0);
    for (const auto& [loudBlocks, stops] : {std::pair{95, true}, std::pair{82, false}}) // 8.1 s, 7 s
    {
        RecordUnit* u = MonoUnit();
        for (int32_t b = 0; b < loudBlocks; ++b)
            ASSERT_EQ(Block(u, loud), 1);
        int32_t quietBlocks = 0;
        while (quietBlocks < 400 && Block(u, quiet) == 1)
            ++quietBlocks;
        if (stops)
        {
            EXPECT_EQ(quietBlocks, 30 * 48000 / 4096) << "the block that passes 30 s of silence stops";
            EXPECT_TRUE(GetRecordSession().postStop.load());
        }
        else
            EXPECT_EQ(quietBlocks, 400) << "7 s of signal never arm the silence counter";
        StopUnits({u});
        CloseAudioInUnit(u);
        ClearRecordUnits();
        GetRecordSession().postStop.store(false);
    }
}

TEST_F(RecordBlockTest, TheLengthLimitAndTheWriteErrorLine)
{
    RecordUnit* u = MonoUnit();
    const std::vector<int16_t> samples(4096, 1);
    u->ru_RecLen[0] = kMaxRecordFrames;
    EXPECT_EQ(Block(u, samples), 1) << "exactly at the limit goes on";
    EXPECT_EQ(CrashLog().find("Record Abort - 2GB Size"), std::string::npos);
    EXPECT_EQ(Block(u, samples), 0) << "beyond it the recording ends";
    EXPECT_NE(CrashLog().find("Record Abort - 2GB Size"), std::string::npos);

    u->ru_RecLen[0] = 0;

    // A block written straight to its take (a record mode) when the disk takes 100 of its 4096
    // bytes: the block ends the recording and the line tells both figures.
    FlushRecordCache();
    SetOptionBits(1, 0x4, true);
    GetRecordSession().selectedRecordMode.store(1);
    SetBlockWriteAllowanceForTesting(100);
    EXPECT_EQ(Block(u, std::vector<int16_t>(2048, 7)), 0);
    SetBlockWriteAllowanceForTesting(-1);
    GetRecordSession().selectedRecordMode.store(0);
    SetOptionBits(1, 0x4, false);
    const std::string expected = "Record Abort - Write Error in File: " + TakePath(u, 0) + "\r\n  WriteLen: 4096  Written: 100  DiskSpace: ";
    EXPECT_NE(CrashLog().find(expected), std::string::npos) << CrashLog();
    StopUnits({u});
}

// The record path's linear interpolation written out independently: output frame k lies at
// (k + 1) x step in 16.16 fixed point; between the frame before and the frame at that place.
std::vector<int16_t> Interpolate(const std::vector<int16_t>& x, int32_t channels, double factor, int64_t outFrames)
{
    const auto step = static_cast<int64_t>(factor * 65536.0);
    std::vector<int16_t> y;
    for (int64_t k = 0; k < outFrames; ++k)
    {
        const int64_t p = (k + 1) * step;
        const int64_t i = p >> 16, f = p & 0xFFFF;
        for (int32_t c = 0; c < channels; ++c)
        {
            const int64_t prev = i > 0 ? x[static_cast<size_t>((i - 1) * channels + c)] : 0;
            const int64_t cur = x[static_cast<size_t>(i * channels + c)];
            y.push_back(static_cast<int16_t>(prev + ((f * (cur - prev)) >> 16)));
        }
    }
    return y;
}

TEST_F(RecordBlockTest, VarispeedMatchesALinearInterpolationAcrossBlocks)
{
    // The take is resampled to 44.1 kHz: a device at 88.2 kHz records at factor 2, one at
    // 22.05 kHz at factor 0.5; 17.64 kHz (factor 0.4) is taken as it comes.
    SetOptionBits(1, kRecordFlagsResampleTo441, true);
    SetOptionBits(4, kFlags4AsioDevice, true);
    control->SetSetting("inputs", "2");
    ASSERT_EQ(StartAsioDriver(), 1);
    RebuildRecordInputMaps();
    constexpr int32_t kBlocks = 6;
    const std::vector<uint8_t> bytes = PatternBytes(kBlocks * 4096, 2);
    std::vector<int16_t> input(bytes.size() / 2);
    std::memcpy(input.data(), bytes.data(), bytes.size());
    for (const auto& [rate, factor] : {std::pair{88200, 2.0}, std::pair{22050, 0.5}, std::pair{17640, 0.4}})
    {
        RecordUnit* u = StartUnit(0, 0, rate, 16, RU_MODE_DISK | RU_MODE_STEREO_TAKE, 1);
        for (int32_t b = 0; b < kBlocks; ++b)
        {
            std::vector<int16_t> part(input.begin() + b * 8192, input.begin() + (b + 1) * 8192);
            ASSERT_EQ(Block(u, part), 1);
        }
        StopUnits({u});
        const auto raw = SoxRaw(TakePath(u, 0), 16);
        ASSERT_TRUE(raw);
        std::vector<int16_t> took(raw->size() / 2);
        std::memcpy(took.data(), raw->data(), raw->size());
        const std::string what = "factor " + std::to_string(factor);
        // Converted blocks end inside overview groups: the groups still follow the file.
        ExpectOverviewAsRebuilt(u, 0, what);
        if (factor < 0.49)
        {
            EXPECT_EQ(took, input) << what << ": unconverted";
            continue;
        }
        const int64_t frames = static_cast<int64_t>(took.size() / 2);
        EXPECT_NEAR(static_cast<double>(frames), kBlocks * 4096 / factor, 4.0) << what;
        EXPECT_EQ(took, Interpolate(input, 2, factor, frames)) << what;
        EXPECT_EQ(u->ru_RecLen[0], frames) << what;
        CloseAudioInUnit(u);
        ClearRecordUnits();
    }
}

TEST_F(RecordBlockTest, BuffersCompletedOutOfOrderAreTakenInTheirFillOrder)
{
    constexpr int64_t kFrames = 16 * 4096;
    ASSERT_TRUE(WritePatternWav(root + "/in.wav", kFrames, 2));
    InputDevices({{root + "/in.wav", 2}});
    RecordUnit* u = StartUnit(0, 0, 48000, 16, RU_MODE_DISK | RU_MODE_STEREO_TAKE, 1);
    // Two buffers at a time, their notifications handed over newest first.
    for (int32_t b = 0; b < 8; ++b)
    {
        for (int32_t d = 0; d < 2; ++d)
        {
            ASSERT_EQ(audio::RunWaveInPeriods(u->ru_hWaveIn, kInPeriodsPerDeviceBuffer), kInPeriodsPerDeviceBuffer);
            ASSERT_TRUE(WaitFor(DeviceBuffersBack));
            ASSERT_TRUE(WaitFor([u] { return RecordOverflowSparesReady(u); }));
        }
        std::vector<devicetest::Post> posts = TakePosts();
        std::reverse(posts.begin(), posts.end());
        for (const devicetest::Post& p : posts)
            if (p.message == MM_WIM_DATA)
                EXPECT_EQ(OnRecordBufferDone(reinterpret_cast<HWAVEIN>(p.wParam), reinterpret_cast<WAVEHDR*>(p.lParam)), 1);
    }
    // A notification that names no buffer of a unit is refused.
    WAVEHDR stranger{};
    EXPECT_EQ(OnRecordBufferDone(u->ru_hWaveIn, &stranger), 0);
    StopUnits({u});
    const auto raw = SoxRaw(TakePath(u, 0), 16);
    ASSERT_TRUE(raw);
    EXPECT_TRUE(*raw == PatternBytes(kFrames, 2));
}
// The stop key while the project plays asks first, on the main thread. Until the answer the
// recording goes on: with the question still open (as after a "no") the take has no gap and the
// device keeps all its buffers. (The key's block was once neither taken nor queued again.)
TEST_F(RecordBlockTest, TheStopKeyWhilePlayingKeepsRecordingUntilTheAnswer)
{
    constexpr int64_t kFrames = 16 * 4096;
    ASSERT_TRUE(WritePatternWav(root + "/in.wav", kFrames, 2));
    InputDevices({{root + "/in.wav", 2}});
    RecordUnit* u = StartUnit(0, 0, 48000, 16, RU_MODE_DISK | RU_MODE_STEREO_TAKE, 1);
    RunDeviceBuffers(u, 4);
    const int32_t queued = u->ru_Queued;
    seams::AppServices app = seams::App();
    app.isForegroundProcess = [] { return true; };
    seams::Install(app);
    const msg::WindowLayerHooks saved = msg::WindowLayer();
    msg::WindowLayerHooks escapeDown = saved;
    escapeDown.asyncKeyState = [](int vk) { return static_cast<SHORT>(vk == 0x1B ? 0x8000 : 0); };
    msg::SetWindowLayerHooks(escapeDown);
    SetPlaying(1);
    others.clear();
    RunDeviceBuffers(u, 2);
    msg::SetWindowLayerHooks(saved);
    EXPECT_EQ(u->ru_Queued, queued) << "every buffer went back to the device";
    EXPECT_EQ(std::count_if(others.begin(), others.end(),
                            [](const devicetest::Post& p) {
                                return p.message == kRecordStopMessage && p.wParam == kRecordStopKey;
                            }),
              1)
        << "one stop request, whatever the key's length";
    RunDeviceBuffers(u, 10);
    SetPlaying(0);
    // The answer comes once the whole input is in: the stop goes ahead as the main frame runs it.
    HandleRecordStopRequest(kRecordStopKey, 0);
    StopUnits({u});
    const auto raw = SoxRaw(TakePath(u, 0), 16);
    ASSERT_TRUE(raw);
    EXPECT_TRUE(*raw == PatternBytes(kFrames, 2));
}
} // namespace
