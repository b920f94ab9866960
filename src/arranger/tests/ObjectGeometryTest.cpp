// The object model: the characteristic points in every coordinate kind, the primitive edits
// with the cases their rules name, and a property run of random edits that checks the five
// invariants after each.
#include "model/tempo/ObjectGeometry.h"
#include "arranger/ObjectLimits.h"
#include "arranger/tests/ArrangerFixture.h"

#include "model/records/ModelTypes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace
{
using arrtest::ObjectSpec;
using arrtest::SetGeometry;

std::string Describe(const PlayListEntry& o)
{
    return testing::PrintToString(std::vector<int64_t>{o.ple_StartZeit, o.ple_EndZeit, o.ple_SourceStart, o.ple_SourceEnd,
                                                       o.ple_FadeInLen, o.ple_FadeOutLen, o.ple_FadeInAnchor,
                                                       o.ple_FadeOutAnchor}) +
           " r " + std::to_string(o.ple_FadeInAnchorRatio) + "/" + std::to_string(o.ple_FadeOutAnchorRatio);
}

PlayListEntry MakeObject(const ObjectSpec& spec)
{
    PlayListEntry o{};
    SetGeometry(&o, spec);
    return o;
}

struct PointCase
{
    int32_t point;
    int32_t kind;
    int64_t expected;
};

// An object at 10000 playing source 2000..6000 at factor 2, fades 1000 and 500, anchors at
// ratio 0.5, sounding end 13000 with working fades 800 and 300.
TEST(ObjectPoints, TableOfPointsAndCoordinateKinds)
{
    PlayListEntry o = MakeObject({10000, 4000, 2000, 1000, 500, 2.0f, 0});
    o.ple_SavedEnd = 13000;
    o.ple_SavedFadeInLen = 800;
    o.ple_SavedFadeOutLen = 300;
    o.ple_Flags |= kObjectLoops;
    o.ple_StretchedLoopEnd = 9999;
    const PointCase cases[] = {
        {kPointStart, kCoordProject, 10000},
        {kPointStart, kCoordSource, 2000},
        {kPointStart, kCoordRealSource, 4000},
        {kPointEnd, kCoordProject, 14000},
        {kPointEnd | kPointSoundingSet, kCoordProject, 13000},
        {kPointEnd | kPointSoundingEnd, kCoordProject, 13000},
        {kPointEnd, kCoordSource, 6000},
        {kPointEnd | kPointSoundingSet, kCoordSource, 5000},
        {kPointEnd, kCoordRealSource, 12000},
        {kPointEnd | kPointSoundingSet, kCoordRealSource, 10000},
        {kPointEnd, kCoordRealSourceLoopEnd, 9999},
        {kPointFadeInLength, kCoordProject, 1000},
        {kPointFadeInLength | kPointSoundingSet, kCoordProject, 800},
        {kPointFadeInLength, kCoordRealSource, 2000},
        {kPointFadeOutLength, kCoordSource, 500},
        {kPointFadeInAnchor, kCoordProject, 10500},
        {kPointFadeInAnchor, kCoordSource, 2500},
        {kPointFadeInAnchor, kCoordRealSource, 5000},
        {kPointFadeOutAnchor, kCoordProject, 13750},
        {kPointFadeOutAnchor, kCoordSource, 5750},
        {kPointFadeInEnd, kCoordProject, 11000},
        {kPointFadeInEnd, kCoordSource, 3000},
        {kPointFadeInEnd, kCoordRealSource, 6000},
        {kPointFadeOutStart, kCoordProject, 13500},
        {kPointFadeOutStart | kPointSoundingSet, kCoordProject, 12700},
        {kPointFadeOutStart, kCoordSource, 5500},
        {kPointFadeOutStart | kPointSoundingSet, kCoordSource, 4700},
        {kPointFadeOutStart, kCoordRealSource, 11000},
        {kPointFadeOutStart | kPointSoundingSet, kCoordRealSource, 9400},
        {3, kCoordProject, 0},
        {kPointStart, 0x1000, 0},
    };
    for (const PointCase& c : cases)
        EXPECT_EQ(GetObjectPoint(&o, c.point, c.kind), c.expected) << "point " << c.point << " kind " << c.kind;
    EXPECT_EQ(GetObjectPoint(nullptr, kPointStart, 0), -1);
    // The sounding end counts with bit 14 only when it lies after the start.
    o.ple_SavedEnd = 10000;
    EXPECT_EQ(GetObjectPoint(&o, kPointEnd | kPointSoundingEnd, kCoordProject), 14000);
}

TEST(ObjectPrimitives, FadeInAroundItsAnchor)
{
    // Ratio 0.5, +100: the start moves 100 earlier, the fade grows by 200, the anchor stays.
    PlayListEntry o = MakeObject({10000, 4000, 2000, 1000, 0});
    const int64_t anchor = o.ple_FadeInAnchor;
    ChangeObjectFadeIn(&o, 100, 0, true);
    EXPECT_EQ(o.ple_StartZeit, 9900);
    EXPECT_EQ(o.ple_FadeInLen, 1200);
    EXPECT_EQ(o.ple_FadeInAnchor, anchor);
    EXPECT_TRUE(ObjectGeometryValid(&o));

    // Anchor held, total length 0: the start lands on the anchor and the fade is gone.
    PlayListEntry h = MakeObject({10000, 4000, 2000, 1000, 0});
    ChangeObjectFadeIn(&h, -1000, kAnchorHeld, false);
    EXPECT_EQ(h.ple_FadeInLen, 0);
    EXPECT_EQ(h.ple_SourceStart, anchor);
    EXPECT_EQ(h.ple_StartZeit, 10500);
    EXPECT_TRUE(ObjectGeometryValid(&h));

    // Ratio 0 (anchor at the edge): the fade-in end moves, the start stays.
    PlayListEntry e = MakeObject({10000, 4000, 2000, 1000, 0});
    ChangeObjectFadeIn(&e, 300, kAnchorAtEdge, false);
    EXPECT_EQ(e.ple_StartZeit, 10000);
    EXPECT_EQ(e.ple_FadeInLen, 1300);
}

TEST(ObjectPrimitives, FadeOutEdgeRightShortensIt)
{
    PlayListEntry o = MakeObject({0, 4000, 0, 0, 1000});
    ChangeObjectFadeOut(&o, 200, kAnchorAtEdge, false);
    EXPECT_EQ(o.ple_FadeOutLen, 800);
    EXPECT_EQ(o.ple_EndZeit, 4000);
    ChangeObjectFadeOut(&o, 2000, kAnchorAtEdge, false);
    EXPECT_EQ(o.ple_FadeOutLen, 0); // never negative
}

TEST(ObjectPrimitives, HeadTrimStopsAtSourceStartZero)
{
    PlayListEntry o = MakeObject({10000, 4000, 300, 0, 0});
    SlipObjectSource(&o, -1000);
    EXPECT_EQ(o.ple_SourceStart, 0);
    EXPECT_EQ(o.ple_StartZeit, 9700);
    EXPECT_TRUE(ObjectGeometryValid(&o));
}

TEST(ObjectPrimitives, EdgesContentPullAndPush)
{
    PlayListEntry o = MakeObject({10000, 4000, 2000, 500, 500});
    ChangeObjectEnd(&o, 250, 0, nullptr, nullptr);
    EXPECT_EQ(o.ple_EndZeit, 14250);
    EXPECT_EQ(o.ple_SourceEnd, 6250);
    SlipObjectContent(&o, 100);
    EXPECT_EQ(o.ple_SourceStart, 2100);
    EXPECT_EQ(o.ple_StartZeit, 10000);
    PullObjectContent(&o, 50);
    EXPECT_EQ(o.ple_SourceStart, 2150);
    EXPECT_EQ(o.ple_EndZeit, 14200);
    PushObjectStart(&o, 70);
    EXPECT_EQ(o.ple_StartZeit, 10070);
    EXPECT_EQ(o.ple_SourceEnd, 6280);
    EXPECT_TRUE(ObjectGeometryValid(&o));
}

TEST(ObjectPrimitives, TempoRescaleFromUnityChangesFactorAndWindow)
{
    PlayListEntry o = MakeObject({44100, 44100, 0, 0, 0});
    const TempoRatio half{2.0f, 1.0f, 0};
    ChangeObjectEnd(&o, 0, kEndRescale, &half, nullptr);
    EXPECT_FLOAT_EQ(o.ple_StretchFactor, 0.5f);
    EXPECT_EQ(o.ple_SourceEnd, 88200);
    EXPECT_EQ(o.ple_EndZeit, 44100 + 88200);
    EXPECT_EQ(o.ple_StretchedSourceEnd, 44100);
    EXPECT_TRUE(ObjectGeometryValid(&o));
}

// The project length limit survives scaling: a rescale by 1 around a pivot keeps every sample
// of a start at the limit (single precision would lose thousands).
TEST(ObjectPrimitives, LimitPositionSurvivesScaling)
{
    PlayListEntry o = MakeObject({MAX_PROJEKT_LENGTH - 1000, 1000, 0, 0, 0});
    const TempoRatio same{3.0f, 3.0f, 7};
    ChangeObjectEnd(&o, 0, kEndRescale | kEndRescaleMoveStart, &same, nullptr);
    EXPECT_EQ(o.ple_StartZeit, MAX_PROJEKT_LENGTH - 1000);
    EXPECT_EQ(SourceToProjectPosition(&o, 0), MAX_PROJEKT_LENGTH - 1000);
}

TEST(ObjectLimits, MovesStopAtZeroAndTheLengthLimit)
{
    PlayListEntry o = MakeObject({500, 1000, 0, 0, 0});
    o.ple_Flags = 0x1;
    EXPECT_EQ(LimitObjectMoveOne(&o, -2000, 0), -500);
    PlayListEntry far = MakeObject({MAX_PROJEKT_LENGTH - 2000, 1000, 0, 0, 0});
    EXPECT_EQ(LimitObjectMoveOne(&far, 5000, 0), 1000);
}

// Random objects and random edits, each limited first: the invariants hold after every step.
TEST(ObjectGeometryProperty, RandomEditsKeepTheInvariants)
{
    std::mt19937_64 rng(20261217);
    auto pick = [&](int64_t lo, int64_t hi) { return std::uniform_int_distribution<int64_t>(lo, hi)(rng); };
    const float factors[] = {0.25f, 0.5f, 0.75f, 1.0f, 1.5f, 2.0f, 3.0f, 4.0f};
    for (int round = 0; round < 300; ++round)
    {
        const int64_t length = pick(100, 200000);
        ObjectSpec spec;
        spec.start = round % 7 == 0 ? MAX_PROJEKT_LENGTH - length - pick(0, 1000) : pick(0, 1000000);
        spec.length = length;
        spec.sourceStart = pick(0, 100000);
        spec.fadeIn = static_cast<int32_t>(pick(0, length / 2));
        spec.fadeOut = static_cast<int32_t>(pick(0, length - spec.fadeIn));
        spec.factor = factors[pick(0, 7)];
        PlayListEntry o = MakeObject(spec);
        o.ple_FadeInAnchorRatio = static_cast<double>(pick(0, 100)) / 100.0;
        o.ple_FadeOutAnchorRatio = static_cast<double>(pick(0, 100)) / 100.0;
        UpdateFadeInAnchor(&o);
        UpdateFadeOutAnchor(&o);
        if (pick(0, 3) == 0)
        {
            o.ple_Flags |= kObjectLoops;
            o.ple_LoopStart = o.ple_SourceStart;
            o.ple_LoopEnd = o.ple_SourceStart + length / 2;
            SyncStretchedLoopRange(&o);
        }
        if (pick(0, 3) == 0)
            o.ple_Flags2 |= kObjectBackwards;
        ProjektInfo source{};
        source.pi_Length = RoundPosition(static_cast<double>(o.ple_SourceEnd + pick(0, 200000)) * spec.factor);
        o.ple_SourceProjekt = &source;
        for (int step = 0; step < 40; ++step)
        {
            const int64_t d = pick(-50000, 50000);
            const int64_t op = pick(0, 11);
            const PlayListEntry before = o;
            switch (op)
            {
            case 0: ShiftObject(&o, LimitObjectMoveOne(&o, d, 0), 0, nullptr); break;
            case 1: SlipObjectSource(&o, LimitStartChange(&o, d, false)); break;
            case 2: ChangeObjectEnd(&o, LimitEndChange(&o, d, false), 0, nullptr, nullptr); break;
            case 3: SlipObjectContent(&o, LimitContentSlip(&o, d)); break;
            case 4: PullObjectContent(&o, LimitContentPull(&o, d)); break;
            case 5: PushObjectStart(&o, LimitStartPush(&o, d)); break;
            case 6: ChangeObjectFadeIn(&o, LimitFadeInChange(&o, d, 0, 0), 0, true); break;
            case 7: ChangeObjectFadeOut(&o, LimitFadeOutChange(&o, d, 0, 0), 0, true); break;
            case 8: ChangeObjectFadeIn(&o, LimitFadeInChange(&o, d, kAnchorHeld, 0), kAnchorHeld, true); break;
            case 9: ChangeObjectFadeOut(&o, LimitFadeOutChange(&o, d, kAnchorHeld, 0), kAnchorHeld, true); break;
            case 10: MoveObjectStartKeepAnchor(&o, LimitFadeInAnchorMove(&o, d, false), -1.0); break;
            default: MoveObjectEndKeepAnchor(&o, LimitFadeOutAnchorMove(&o, d), -1.0); break;
            }
            SCOPED_TRACE(testing::Message() << "round " << round << " step " << step << " op " << op << " d " << d
                                            << " before " << Describe(before) << " after " << Describe(o));
            ASSERT_TRUE(ObjectGeometryValid(&o));
            const double x = o.ple_StretchFactor;
            for (auto [plain, stretched] : {std::pair{o.ple_SourceStart, o.ple_StretchedSourceStart},
                                            std::pair{o.ple_SourceEnd, o.ple_StretchedSourceEnd}})
                ASSERT_TRUE(stretched == RoundPosition(static_cast<double>(plain) * x) ||
                            RoundPosition(static_cast<double>(stretched) / x) == plain);
            ASSERT_EQ(o.ple_FadeInAnchor,
                      static_cast<int64_t>(o.ple_FadeInLen * o.ple_FadeInAnchorRatio + static_cast<double>(o.ple_SourceStart)));
            ASSERT_EQ(o.ple_FadeOutAnchor,
                      static_cast<int64_t>(static_cast<double>(o.ple_SourceEnd) - o.ple_FadeOutLen * o.ple_FadeOutAnchorRatio));
        }
    }
}
} // namespace
