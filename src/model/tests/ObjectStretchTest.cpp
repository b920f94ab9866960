#include "model/effectchains/ObjectStretch.h"
#include "model/records/PlayListEntry.h"

#include <gtest/gtest.h>

using namespace halmora;

namespace
{
// Curves that report what they were asked: the stretched position is base + 1000 * range +
// position, the rate range + reference / 1000.
class FakeStretch : public ObjectStretchServices
{
public:
    bool EffectSwitch(const PlayListEntry&, uint32_t which) override { return (switches & which) != 0; }
    float StretchRate(const PlayListEntry&) override { return rate; }
    const void* FindCurve(const PlayListEntry&, int32_t kind) override
    {
        lastKind = kind;
        return hasCurve ? this : nullptr;
    }
    double StretchedPosition(const void*, int64_t position, double base, float, void*, float range) override
    {
        return base + 1000.0 * range + static_cast<double>(position);
    }
    float RateBetween(const void*, int64_t from, int64_t, float range) override
    {
        return range + static_cast<float>(from) / 1000.0f;
    }
    int32_t EngineVersion(const PlayListEntry&) override { return version; }
    uint32_t DisabledElasticAdaptions() override { return disabledElastic; }

    uint32_t switches = 0;
    float rate = 2.0f;
    bool hasCurve = true;
    int32_t lastKind = 0;
    int32_t version = 9000;
    uint32_t disabledElastic = 0;
};
} // namespace

TEST(ObjectStretch, FixedRateAndPlainRate)
{
    FakeStretch s;
    PlayListEntry o{};
    o.ple_Flags = ObjectFixedRate;
    o.ple_StretchFactor = 0.5f;
    s.switches = 4 | 256;
    o.ple_Flags2 = ObjectWarpCurve;
    double x = -1.0;
    float r = -1.0f;
    MapObjectStretchPosition(s, &o, 500, &x, &r, nullptr, -1);
    EXPECT_EQ(r, 0.5f);
    EXPECT_EQ(x, -1.0); // untouched whatever the curves
    EXPECT_EQ(GetObjectStretchFactors(s, &o, nullptr), 0.5f);

    PlayListEntry plain{};
    s.switches = 0;
    MapObjectStretchPosition(s, &plain, 500, &x, &r, nullptr, -1);
    EXPECT_EQ(r, 2.0f);
    EXPECT_EQ(x, -1.0);
    float pitch = 0.0f;
    EXPECT_EQ(GetObjectStretchFactors(s, nullptr, &pitch), 1.0f);
    EXPECT_EQ(pitch, 1.0f);
}

TEST(ObjectStretch, WarpTempoAndEngineReferences)
{
    FakeStretch s;
    PlayListEntry o{};
    o.ple_SourceStart = 300;
    double x = -1.0;
    float r = -1.0f;
    // Warp at the source offset: f x s without the curve.
    o.ple_Flags2 = ObjectWarpCurve;
    s.switches = 4;
    MapObjectStretchPosition(s, &o, 300, &x, &r, nullptr, -1);
    EXPECT_EQ(x, 600.0);
    EXPECT_EQ(r, 2.0f);
    // Tempo: reference b when given, else the source offset; range 9.
    o.ple_Flags2 = 0;
    s.switches = 256;
    MapObjectStretchPosition(s, &o, 5000, &x, &r, nullptr, 1000);
    EXPECT_EQ(s.lastKind, StretchCurveTempo);
    EXPECT_EQ(x, 2000.0 + 9000.0 + 5000.0);
    EXPECT_FLOAT_EQ(r, 9.0f + 1.0f);
    MapObjectStretchPosition(s, &o, 5000, &x, &r, nullptr, -1);
    EXPECT_EQ(x, 600.0 + 9000.0 + 5000.0);
    // Stretch engine: 8500 maps from 0, 8920 from the source offset, 8299 not at all.
    o.ple_Flags3 = ObjectEngineCurve;
    s.switches = 4;
    struct Case
    {
        int32_t version;
        double x;
        float r;
    };
    for (const Case& c : {Case{8500, 64000.0 + 5000.0, 64.0f}, Case{8920, 600.0 + 64000.0 + 5000.0, 64.3f},
                          Case{8299, -1.0, 2.0f}})
    {
        s.version = c.version;
        x = -1.0;
        MapObjectStretchPosition(s, &o, 5000, &x, &r, nullptr, -1);
        EXPECT_EQ(x, c.x) << c.version;
        EXPECT_FLOAT_EQ(r, c.r) << c.version;
    }
}

TEST(ObjectStretch, AdaptationModesAndFlags)
{
    FakeStretch s;
    PlayListEntry o{};
    EXPECT_EQ(GetObjectStretchAdaptation(s, nullptr, 2), 0);
    o.ple_Flags2 = ObjectWarpCurve;
    s.switches = 4;
    EXPECT_EQ(GetObjectStretchAdaptation(s, &o, 2), 1);
    s.disabledElastic = 2;
    EXPECT_EQ(GetObjectStretchAdaptation(s, &o, 2), 0);
    EXPECT_EQ(GetObjectStretchAdaptation(s, &o, 1), 1);
    o.ple_Flags2 = 0;
    s.switches = 256;
    EXPECT_EQ(GetObjectStretchAdaptation(s, &o, 2), 2);
    o.ple_Flags3 = ObjectEngineCurve;
    s.switches = 4;
    EXPECT_EQ(GetObjectStretchAdaptation(s, &o, 1), 3);
    EXPECT_TRUE(ObjectHasStretchFlags(s, &o));
    EXPECT_FALSE(ObjectHasStretchFlags(s, nullptr));
}
