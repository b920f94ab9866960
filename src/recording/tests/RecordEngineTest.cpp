// Recordings through the record engine's own path on the simulated devices: a WAV through a
// wave-in device (or the ASIO driver's input pair 0) into take files that sox reads back equal
// to the input, buffers handled in their fill order, the stop of a unit.
#include "RecordEngineFixture.h"

#include <cstring>

namespace
{
using namespace recordenginetest;
using namespace recordtest;

class RecordEngineTest : public RecordEngineFixture
{
};

TEST_F(RecordEngineTest, SixteenBitStereoTakeEqualsTheInput)
{
    constexpr int64_t kFrames = 20 * 4096;
    ASSERT_TRUE(WritePatternWav(root + "/in.wav", kFrames, 2));
    InputDevices({{root + "/in.wav", 2}});
    RecordUnit* u = StartUnit(0, 0, 48000, 16, RU_MODE_DISK | RU_MODE_STEREO_TAKE, 1);
    ASSERT_NE(u->ru_SI[0], nullptr);
    RunDeviceBuffers(u, 20);
    StopUnits({u});
    const auto raw = SoxRaw(TakePath(u, 0), 16);
    ASSERT_TRUE(raw);
    EXPECT_EQ(raw->size(), static_cast<size_t>(kFrames * 4));
    EXPECT_TRUE(*raw == PatternBytes(kFrames, 2));
    EXPECT_EQ(u->ru_RecLen[0], kFrames);
}
} // namespace
