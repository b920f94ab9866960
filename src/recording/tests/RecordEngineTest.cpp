// Recordings through the record engine's own path on the simulated devices: a WAV through a
// wave-in device (or the ASIO driver's input pair 0) into take files that sox reads back equal
// to the input, buffers handled in their fill order, the stop of a unit.
#include "RecordEngineFixture.h"

#include "devices/AsioEngine.h"
#include "platform/audio/AsioDriver.h"

#include <cmath>
#include <cstring>

namespace
{
using namespace recordenginetest;
using namespace recordtest;

// The input of a recording in the take format: 16-bit, 24-bit packed or float values.
struct Format
{
    const char* name;
    int32_t bits;      // sox's view of the take: 16, 24 or 32 (floats)
    int32_t type;      // the input file's sample type
    uint32_t takeFlags; // the runtime record format flags
    int32_t bytes;
};
constexpr Format kFormats[] = {
    {"16-bit", 16, kAsioInt16Lsb, 0, 2},
    {"24-bit", 24, kAsioInt24Lsb, kRecordFormat24, 3},
    {"32-bit float", 32, kAsioFloat32Lsb, kRecordFormat32, 4},
};

// A value of frame f, channel c in the format: exact in every format the path passes through.
std::vector<uint8_t> FormatValue(const Format& f, int64_t frame, int32_t channel)
{
    const int32_t v16 = PatternValue(frame, channel);
    const int32_t v24 = v16 * 256 + static_cast<int32_t>((frame * 7 + channel * 3) % 256);
    std::vector<uint8_t> out(static_cast<size_t>(f.bytes));
    if (f.bits == 16)
        std::memcpy(out.data(), &v16, 2);
    else if (f.bits == 24)
        std::memcpy(out.data(), &v24, 3);
    else
    {
        const float x = static_cast<float>(v24) / 8388608.0f;
        std::memcpy(out.data(), &x, 4);
    }
    return out;
}

std::vector<uint8_t> FormatFrames(const Format& f, int64_t frames, int32_t channels, const std::vector<int32_t>& pick)
{
    std::vector<uint8_t> out;
    out.reserve(static_cast<size_t>(frames * f.bytes) * pick.size());
    for (int64_t i = 0; i < frames; ++i)
        for (int32_t c : pick)
        {
            (void)channels;
            const auto v = FormatValue(f, i, c);
            out.insert(out.end(), v.begin(), v.end());
        }
    return out;
}

// How a stereo input is recorded: one stereo take, one side of it, or both sides as mono takes.
struct Layout
{
    const char* name;
    uint32_t mode;
    int32_t sides;
    bool side0, side1;
};
constexpr Layout kLayouts[] = {
    {"stereo", RU_MODE_DISK | RU_MODE_STEREO_TAKE, 1, true, false},
    {"left", RU_MODE_DISK | 0x240, 2, true, false},
    {"right", RU_MODE_DISK | 0x240, 2, false, true},
    {"split", RU_MODE_DISK | 0x240, 2, true, true},
};

class RecordEngineTest : public RecordEngineFixture
{
protected:
    // Checks every take of the unit against the input's channels.
    void ExpectTakes(RecordUnit* u, const Format& f, const Layout& l, int64_t frames, const std::string& what)
    {
        for (int32_t side = 0; side < 2; ++side)
        {
            const bool on = side == 0 ? l.side0 : l.side1;
            if (!on)
                continue;
            const auto raw = SoxRaw(TakePath(u, side), f.bits);
            ASSERT_TRUE(raw) << what;
            const std::vector<int32_t> pick = l.sides == 1 ? std::vector<int32_t>{0, 1} : std::vector<int32_t>{side};
            const auto expected = FormatFrames(f, frames, 2, pick);
            EXPECT_EQ(raw->size(), expected.size()) << what << " side " << side;
            EXPECT_TRUE(*raw == expected) << what << " side " << side;
            EXPECT_EQ(u->ru_RecLen[side], frames) << what;
            ExpectOverviewAsRebuilt(u, side, what);
        }
    }
};

TEST_F(RecordEngineTest, WaveInTakesEqualTheInputInEveryFormatAndLayout)
{
    constexpr int64_t kFrames = 12 * 4096;
    for (const Format& f : kFormats)
        for (const Layout& l : kLayouts)
        {
            const std::string what = std::string(f.name) + " " + l.name;
            audio::WavData wav{2, 48000, f.type, FormatFrames(f, kFrames, 2, {0, 1})};
            ASSERT_TRUE(audio::WriteWavFile(root + "/in.wav", wav));
            InputDevices({{root + "/in.wav", 2}});
            SetRecordFormatFlags(f.takeFlags);
            SetOptionBits(2, 0x100, f.bits == 32); // the 32-bit query of a wave-in device
            RecordUnit* u = StartUnit(0, 0, 48000, 16, l.mode, l.sides, l.side0, l.side1);
            ASSERT_EQ(u->ru_Format, f.bits == 16 ? 0 : f.bits == 24 ? 4 : 5) << what;
            RunDeviceBuffers(u, 12);
            StopUnits({u});
            ExpectTakes(u, f, l, kFrames, what);
            CloseAudioInUnit(u);
            ClearRecordUnits();
        }
}
} // namespace

namespace
{
TEST_F(RecordEngineTest, AsioPairZeroTakesEqualTheInputInEveryFormatAndLayout)
{
    constexpr int32_t kPeriodFrames = 1024;
    constexpr int64_t kFrames = 40 * kPeriodFrames;
    SetOptionBits(4, kFlags4AsioDevice, true);
    for (const Format& f : kFormats)
        for (const Layout& l : kLayouts)
        {
            const std::string what = std::string("ASIO ") + f.name + " " + l.name;
            audio::WavData wav{2, 48000, f.type, FormatFrames(f, kFrames, 2, {0, 1})};
            ASSERT_TRUE(audio::WriteWavFile(root + "/asio.wav", wav));
            control->SetSetting("inputs", "2");
            control->SetSetting("buffer", std::to_string(kPeriodFrames).c_str());
            control->SetSetting("sampleType", std::to_string(f.type).c_str());
            control->SetSetting("inputFile", (root + "/asio.wav").c_str());
            ASSERT_EQ(StartAsioDriver(), 1) << what;
            RebuildRecordInputMaps();
            SetRecordFormatFlags(f.takeFlags);
            RecordUnit* u = StartUnit(0, 0, 48000, 16, l.mode, l.sides, l.side0, l.side1);
            ASSERT_EQ(u->ru_hWaveIn, AsioWaveInHandle()) << what;
            for (int32_t p = 0; p < kFrames / kPeriodFrames; ++p)
            {
                ASSERT_EQ(control->RunPeriods(1), 1);
                Deliver();
            }
            StopUnits({u});
            ExpectTakes(u, f, l, kFrames, what);
            CloseAudioInUnit(u);
            ClearRecordUnits();
            StopAsioDriver(1);
        }
}

TEST_F(RecordEngineTest, AsioMonoMixHalvesBothChannels)
{
    constexpr int32_t kPeriodFrames = 1024;
    constexpr int64_t kFrames = 16 * kPeriodFrames;
    SetOptionBits(4, kFlags4AsioDevice, true);
    ASSERT_TRUE(audio::WriteWavFile(root + "/asio.wav", audio::WavData{2, 48000, kAsioInt16Lsb, PatternBytes(kFrames, 2)}));
    control->SetSetting("inputs", "2");
    control->SetSetting("buffer", std::to_string(kPeriodFrames).c_str());
    control->SetSetting("inputFile", (root + "/asio.wav").c_str());
    ASSERT_EQ(StartAsioDriver(), 1);
    RebuildRecordInputMaps();
    RecordUnit* u = StartUnit(0, 0, 48000, 16, RU_MODE_DISK | 0x240, 1);
    for (int32_t p = 0; p < kFrames / kPeriodFrames; ++p)
    {
        ASSERT_EQ(control->RunPeriods(1), 1);
        Deliver();
    }
    StopUnits({u});
    const auto raw = SoxRaw(TakePath(u, 0), 16);
    ASSERT_TRUE(raw);
    ASSERT_EQ(raw->size(), static_cast<size_t>(kFrames * 2));
    for (int64_t i = 0; i < kFrames; ++i)
    {
        int16_t v;
        std::memcpy(&v, raw->data() + 2 * i, 2);
        ASSERT_EQ(v, PatternValue(i, 0) / 2 + PatternValue(i, 1) / 2) << "frame " << i;
    }
    ExpectOverviewAsRebuilt(u, 0, "mono mix");
}
} // namespace

namespace
{
TEST_F(RecordEngineTest, TheDriverHearsInputMonitoringAndTheSpeedFactor)
{
    ASSERT_TRUE(WritePatternWav(root + "/in.wav", 4096, 2));
    InputDevices({{root + "/in.wav", 2}});
    SetOptionBits(2, 0x4, true); // driver monitoring
    SetOptionBits(3, 0x2, true); // monitoring wanted
    audio::TakeWaveInDriverMessages();
    // A split stereo input of which only the left side records.
    RecordUnit* u = StartUnit(0, 0, 48000, 16, RU_MODE_DISK | 0x240, 2, true, false);
    SetDriverInputSpeed(u, 0.5);
    StopUnits({u});
    const std::vector<audio::WaveDriverMessage> sent = audio::TakeWaveInDriverMessages();
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0].message, 16446u);
    EXPECT_EQ(sent[0].value, 0x10000u) << "only the left channel";
    EXPECT_EQ(sent[1].message, 16439u);
    EXPECT_EQ(sent[1].value, 32768u) << "0.5 x 65536";
    EXPECT_EQ(sent[2].message, 16446u);
    EXPECT_EQ(sent[2].value, 0x10001u) << "off at the stop";
    EXPECT_FALSE(GetRecordSession().driverMonitoring.load());
}
} // namespace
