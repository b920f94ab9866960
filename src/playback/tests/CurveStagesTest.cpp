#include "playback/CurveStages.h"
#include "model/base/ExecListOps.h"
#include "model/records/AutomationCurve.h"
#include "model/records/CurveRecords.h"
#include "playback/MixerChannel.h"
#include "playback/TrackRenderContext.h"
#include "playback/VolumePanStages.h"

#include "EngineFormatGuard.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace halmora;

namespace
{
struct TestCurve
{
    AutomationCurve curve{};
    std::vector<std::unique_ptr<RubberListEntry>> points;

    explicit TestCurve(std::initializer_list<std::pair<int64_t, float>> values, uint32_t flags = kCurveHoldEnds)
    {
        InitList(&curve.ac_Points, &curve.ac_PointCount);
        curve.ac_Flags = flags;
        for (const auto& [position, value] : values)
        {
            auto e = std::make_unique<RubberListEntry>();
            e->rle_Position = position;
            e->rle_Value = value;
            AddTailLocked(&curve.ac_Points, &e->rle_Node, &curve.ac_PointCount, -2);
            points.push_back(std::move(e));
        }
    }
};

} // namespace

TEST(CurveStages, VolumeCurveRampsBetweenPointsAndHoldsOutside)
{
    EngineFormatGuard format(kEngineFloat);
    TestCurve c({{100, -32768.0f}, {300, 32767.0f}});
    CurveEnv env;
    std::vector<float> b(2 * 400, 1.0f);
    float last = kUnsetValue;
    ASSERT_TRUE(ApplyVolumeCurve(&c.curve, env, b.data(), 400, 2, 0, 0xFFFF, &last));
    EXPECT_EQ(b[0], 0.0f);        // the first value holds before the first point
    EXPECT_EQ(b[2 * 99 + 1], 0.0f);
    EXPECT_NEAR(b[2 * 200], 32767.5f / 65535.0f, 1e-6f); // half way
    EXPECT_NEAR(b[2 * 350], 1.0f, 1e-6f);                 // the last value holds after the last point
    EXPECT_EQ(last, 32767.0f);
    EXPECT_FALSE(ApplyVolumeCurve(nullptr, env, b.data(), 400, 2, 0, 0xFFFF, &last));

    // Without the hold-ends flag the curve runs from the start value at 0 and to the end value
    // at the end position.
    TestCurve d({{100, -32768.0f}, {300, -32768.0f}}, 0);
    env.startValue = env.endValue = 32767.0f;
    env.endPosition = 400;
    std::vector<float> m(400, 1.0f);
    ApplyVolumeCurve(&d.curve, env, m.data(), 400, 1, 0, 0xFFFF, nullptr);
    EXPECT_NEAR(m[50], 0.5f, 1e-4f);
    EXPECT_EQ(m[200], 0.0f);
    EXPECT_NEAR(m[350], 0.5f, 1e-4f);
}

TEST(CurveStages, FaderScaleCurveTakesEachFrameThroughTheLaw)
{
    EngineFormatGuard format(kEngineFloat);
    TestCurve c({{0, -32768.0f}, {9600, 32767.0f}});
    c.curve.ac_Flags |= kCurveFaderLaw;
    CurveEnv env;
    std::vector<float> b(2 * 9600, 1.0f);
    ApplyVolumeCurve(&c.curve, env, b.data(), 9600, 2, 0, 0xFFFF, nullptr);
    for (int32_t at : {1, 2400, 4800, 9599})
    {
        const float position = -32768.0f + static_cast<float>(65535.0 * at / 9600.0);
        EXPECT_NEAR(b[2 * at], (FaderPosToGainValue(position) + 32768.0f) / 65535.0f, 1e-5f) << at;
    }
}

TEST(CurveStages, PanCurveSplitsAtZeroCrossing)
{
    EngineFormatGuard format(kEngineFloat);
    TestCurve c({{0, -16384.0f}, {1000, 16384.0f}});
    CurveEnv env;
    std::vector<float> b(2 * 1000, 1.0f);
    float last = 0.0f;
    ASSERT_TRUE(ApplyPanCurve(&c.curve, env, b.data(), 1000, 0, -32768.0f, 32767.0f, &last));
    // First half: the left side ramps from 0.5 up to unity, the right side untouched.
    EXPECT_NEAR(b[0], 0.5f, 1e-4f);
    EXPECT_NEAR(b[2 * 250], 0.75f, 1e-3f);
    EXPECT_EQ(b[2 * 250 + 1], 1.0f);
    // Second half: the right side ramps down from unity to 0.5, the left untouched.
    EXPECT_EQ(b[2 * 750], 1.0f);
    EXPECT_NEAR(b[2 * 750 + 1], 0.75f, 1e-3f);
    EXPECT_NEAR(last, 16351.2f, 0.1f);
}

TEST(CurveStages, StagesUseTheContextsCurves)
{
    EngineFormatGuard format(kEngineFloat);
    auto channel = std::make_unique<MixerChannel>();
    auto master = std::make_unique<MixerChannel>();
    InitMixerChannel(channel.get());
    InitMixerChannel(master.get());
    PrepareChannelEngine(channel.get(), 256);
    TestCurve volume({{0, -32768.0f}});
    CurveEnv env;
    std::vector<float> b(2 * 64, 1.0f);
    TrackRenderContext x;
    x.channel = channel.get();
    x.master = master.get();
    x.buffer = b.data();
    x.frames = 64;
    x.volumeCurve = &volume.curve;
    x.curveEnv = &env;
    VolumeStage(x, false);
    EXPECT_EQ(b[7], 0.0f); // the curve, not the fader at unity
    FreeChannelEngine(channel.get());
}
