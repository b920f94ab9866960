#include "playback/ObjectRender.h"
#include "model/base/ExecListOps.h"
#include "model/records/AutomationCurve.h"
#include "model/records/ObjectVolume.h"
#include "model/records/PlayListEntry.h"
#include "model/records/ProjektInfo.h"
#include "playback/ChannelInsert.h"
#include "playback/ObjectFades.h"

#include "EngineFormatGuard.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

using namespace halmora;

namespace
{
// A test signal of 1 or 2 channels: value(frame, channel).
class SignalReader : public ObjectSourceReader
{
public:
    SignalReader(int32_t channels, int64_t length, std::function<float(int64_t, int32_t)> value)
        : channels_(channels), length_(length), value_(std::move(value))
    {
    }
    int32_t Channels() const override { return channels_; }
    int64_t LengthFrames() const override { return length_; }
    int32_t Read(int64_t position, int32_t frames, float* destination) override
    {
        ++reads;
        for (int32_t i = 0; i < frames; ++i)
            for (int32_t c = 0; c < channels_; ++c)
            {
                const int64_t p = position + i;
                destination[i * channels_ + c] = p >= 0 && p < length_ ? value_(p, c) : 0.0f;
            }
        return 1;
    }
    int32_t reads = 0;

private:
    int32_t channels_;
    int64_t length_;
    std::function<float(int64_t, int32_t)> value_;
};

class TestHost : public ObjectRenderHost
{
public:
    ObjectSourceReader* SourceOf(const PlayListEntry& o) override
    {
        auto it = readers.find(&o);
        return it == readers.end() ? nullptr : it->second;
    }
    ChannelInsert* InsertsOf(const PlayListEntry& o) override
    {
        auto it = inserts.find(&o);
        return it == inserts.end() ? nullptr : it->second;
    }
    bool ChainHasEffectsAfterFades(const PlayListEntry&) override { return effectsAfterFades; }
    const AutomationCurve* ObjectCurve(const PlayListEntry&, int32_t kind) override
    {
        return kind == 0 ? volumeCurve : kind == kFadeInCurve ? fadeInCurve : kind == kFadeOutCurve ? fadeOutCurve : nullptr;
    }
    const AutomationCurve* volumeCurve = nullptr;
    const AutomationCurve* fadeInCurve = nullptr;
    const AutomationCurve* fadeOutCurve = nullptr;
    int32_t RenderNestedProject(const ProjektInfo* nested, float* buffer, int64_t position,
                                int32_t frames) override
    {
        ++nestedCalls;
        return nestedRender ? nestedRender(nested, buffer, position, frames) : 1;
    }
    std::map<const PlayListEntry*, ObjectSourceReader*> readers;
    std::map<const PlayListEntry*, ChannelInsert*> inserts;
    bool effectsAfterFades = false;
    int32_t nestedCalls = 0;
    std::function<int32_t(const ProjektInfo*, float*, int64_t, int32_t)> nestedRender;
};

PlayListEntry MakeObject(int64_t start, int64_t end, int64_t sourceStart = 0)
{
    PlayListEntry o{};
    o.ple_StartZeit = start;
    o.ple_EndZeit = end;
    o.ple_SourceStart = sourceStart;
    halmora::model::SetObjectVolumeWord(o, 65535);
    o.ple_Gain = 65535;
    return o;
}

struct RenderFixture
{
    EngineFormatGuard format{kEngineFloat};
    TestHost host;
    ObjectRenderEnv env;
    ObjectTrackView track;
    SignalReader constant{2, 1 << 20, [](int64_t, int32_t) { return 1.0f; }};
    std::vector<float> objectBuffer, trackBuffer;

    explicit RenderFixture(int32_t block = 4096)
    {
        env.host = &host;
        track.userFlags = TrackUserShapeFadeOut;
        objectBuffer.assign(static_cast<size_t>(block) * 2, 0.0f);
        trackBuffer.assign(static_cast<size_t>(block) * 2, -7.0f); // garbage: the first writer replaces
    }
    int32_t Render(PlayListEntry& o, int64_t blockStart, int32_t length, int32_t* written,
                   const PlayListEntry* next = nullptr)
    {
        return RenderObjectIntoTrack(env, o, next, track, objectBuffer.data(), trackBuffer.data(),
                                     length, 0, blockStart, written);
    }
    float Left(int32_t frame) const { return trackBuffer[2 * frame]; }
    float Right(int32_t frame) const { return trackBuffer[2 * frame + 1]; }
};
} // namespace

TEST(ObjectFades, BendAndCosineAtHalfway)
{
    struct Case
    {
        int32_t bend;
        bool cosine;
        float expected;
    };
    const Case cases[] = {
        {100, false, 0.75f}, {0, false, 0.5f},  {-100, false, 0.25f},
        {100, true, 0.5f},   {0, true, 0.5f},   {-100, true, 0.5f},
        {250, false, 0.75f}, // clamped to 100
    };
    for (const Case& c : cases)
    {
        EXPECT_NEAR(FadeGain(0.5f, 1.0f, c.bend, c.cosine), c.expected, 1e-6f) << c.bend << c.cosine;
        EXPECT_NEAR(FadeGain(0.5f, 0.5f, c.bend, c.cosine), 0.5f * c.expected, 1e-6f);
    }
    // Cosine with bend 0 equals the linear shape everywhere; bend 100 is the raised cosine.
    for (float x : {0.1f, 0.3f, 0.9f})
    {
        EXPECT_NEAR(FadeGain(x, 1.0f, 0, true), x, 1e-6f);
        EXPECT_NEAR(FadeGain(x, 1.0f, 100, true), 0.5f * (1.0f - std::cos(3.14159265f * x)), 1e-5f);
    }
}

TEST(ObjectRender, FadeInFromConstantSourceMatchesShapes)
{
    struct Case
    {
        int32_t bend;
        uint32_t flags;
        float atHalf;
    };
    const Case cases[] = {{100, 0, 0.75f}, {0, 0, 0.5f}, {-100, 0, 0.25f}, {100, ObjectFlagCosineFadeIn, 0.5f}};
    for (const Case& c : cases)
    {
        RenderFixture f;
        PlayListEntry o = MakeObject(0, 4000);
        o.ple_FadeInLen = 1000;
        o.ple_FadeInCurve = static_cast<SHORT>(c.bend);
        o.ple_Flags = c.flags;
        halmora::model::SetObjectVolumeWord(o, 65535 / 2);
        f.host.readers[&o] = &f.constant;
        int32_t written = 0;
        ASSERT_EQ(f.Render(o, 0, 2048, &written), 1);
        EXPECT_EQ(written, 2048);
        const float v = (65535 / 2) / 65535.0f;
        EXPECT_EQ(f.Left(0), 0.0f);
        EXPECT_NEAR(f.Left(500), v * c.atHalf, 1e-5f) << c.bend;
        EXPECT_NEAR(f.Right(500), f.Left(500), c.flags ? 1e-3f : 0.0f); // bend: same gain per frame
        EXPECT_NEAR(f.Left(1500), v, 1e-6f);                               // body at the volume
    }
}

// The fade-out is shaped by the renderer with the track's flag and a plain chain; without the
// flag the region keeps the object's volume (no jump to unity at the end); with effects after
// the fade stage the section walk shapes it (order code 71). Bend 0: linear.
TEST(ObjectRender, FadeOutNeedsTrackFlagAndPlainChain)
{
    const struct
    {
        bool flag, effectsAfterFades;
        float atHalfFade, beforeFade;
    } cases[] = {{true, false, 0.25f, 0.5f}, {false, false, 0.5f, 0.5f}, {true, true, 0.25f, 0.5f}};
    for (const auto& k : cases)
    {
        RenderFixture f;
        PlayListEntry o = MakeObject(0, 2000);
        o.ple_FadeOutLen = 1000;
        halmora::model::SetObjectVolumeWord(o, 65535 / 2);
        f.host.readers[&o] = &f.constant;
        if (!k.flag)
            f.track.userFlags = 0;
        f.host.effectsAfterFades = k.effectsAfterFades;
        int32_t written = 0;
        f.Render(o, 0, 2048, &written);
        EXPECT_NEAR(f.Left(1500), k.atHalfFade, 1e-4f) << k.flag << k.effectsAfterFades;
        EXPECT_NEAR(f.Left(999), k.beforeFade, 1e-4f) << k.flag << k.effectsAfterFades;
        EXPECT_EQ(written, 2000); // the rest of the block is the track renderer's to clear
    }
}

TEST(ObjectRender, CrossfadeOnlyWithAllowCrossfadeFlag)
{
    for (bool allow : {true, false})
    {
        RenderFixture f;
        PlayListEntry a = MakeObject(0, 1500);
        a.ple_FadeOutLen = 500;
        PlayListEntry b = MakeObject(1000, 3000);
        b.ple_FadeInLen = 500;
        if (allow)
            b.ple_Flags |= ObjectFlagCrossfadeLeft;
        f.host.readers[&a] = &f.constant;
        f.host.readers[&b] = &f.constant;
        int32_t written = 0;
        ASSERT_EQ(f.Render(a, 0, 2048, &written, &b), 1);
        ASSERT_EQ(f.Render(b, 0, 2048, &written, nullptr), 1);
        if (allow)
        {
            // Linear fade-out of a plus linear fade-in of b: constant sum over the crossfade.
            for (int32_t i : {1000, 1100, 1250, 1499})
                EXPECT_NEAR(f.Left(i), 1.0f, 1e-5f) << i;
            EXPECT_NEAR(f.Left(900), 1.0f, 1e-6f); // before the crossfade only a plays
        }
        else
        {
            // a is cut at b's start, with its fade-out before the cut; b fades in from 0.
            EXPECT_NEAR(f.Left(750), 0.5f, 1e-5f);
            EXPECT_NEAR(f.Left(1000), 0.0f, 1e-6f);
            EXPECT_NEAR(f.Left(1250), 0.5f, 1e-5f);
        }
        EXPECT_NEAR(f.Left(2000), 1.0f, 1e-6f);
    }
}

TEST(ObjectRender, WrittenCountReplacesFirstAndZeroesGaps)
{
    RenderFixture f;
    PlayListEntry o = MakeObject(100, 200);
    f.host.readers[&o] = &f.constant;
    int32_t written = 0;
    f.Render(o, 0, 256, &written);
    EXPECT_EQ(written, 200);
    EXPECT_EQ(f.Left(0), 0.0f);  // gap before the object zeroed
    EXPECT_EQ(f.Left(99), 0.0f);
    EXPECT_EQ(f.Left(100), 1.0f); // replaced, not added to the garbage
    EXPECT_EQ(f.Right(199), 1.0f);
    // A second object over the written part adds; its part beyond the count replaces.
    PlayListEntry p = MakeObject(150, 250);
    f.host.readers[&p] = &f.constant;
    f.Render(p, 0, 256, &written);
    EXPECT_EQ(written, 250);
    EXPECT_EQ(f.Left(160), 2.0f);
    EXPECT_EQ(f.Left(220), 1.0f);
}

TEST(ObjectRender, LoopShorterThanBlockRepeatsItsRange)
{
    RenderFixture f;
    SignalReader ramp(1, 1000, [](int64_t p, int32_t) { return static_cast<float>(p); });
    PlayListEntry o = MakeObject(0, 1000, 10);
    o.ple_Flags |= ObjectFlagLoop;
    o.ple_LoopStart = 20;
    o.ple_LoopEnd = 30; // a 10-frame loop in a 64-frame block
    f.host.readers[&o] = &ramp;
    f.track.channels = 1;
    int32_t written = 0;
    f.Render(o, 0, 64, &written);
    const std::vector<float> mono(f.trackBuffer.begin(), f.trackBuffer.begin() + 64);
    EXPECT_EQ(mono[0], 10.0f); // before the loop start the source plays normally
    EXPECT_EQ(mono[9], 19.0f);
    EXPECT_EQ(mono[10], 20.0f);
    EXPECT_EQ(mono[19], 29.0f);
    EXPECT_EQ(mono[20], 20.0f); // wrapped
    EXPECT_EQ(mono[63], 20.0f + (63 - 10) % 10);
    // The next block continues inside the loop.
    written = 0;
    f.Render(o, 64, 8, &written);
    EXPECT_EQ(f.trackBuffer[0], 20.0f + (64 - 10) % 10);
}

TEST(ObjectRender, ReverseReadsTheMirroredSpan)
{
    RenderFixture f;
    SignalReader ramp(2, 100, [](int64_t p, int32_t c) { return static_cast<float>(p * 2 + c); });
    PlayListEntry o = MakeObject(0, 100);
    o.ple_Flags2 |= ObjectReversed;
    f.host.readers[&o] = &ramp;
    std::vector<float> b(2 * 16, 0.0f);
    ASSERT_EQ(ReadObjectSource(f.env, o, &ramp, b.data(), 10, 16), 1);
    // Source frames [74, 90) backwards: the first frame is the last source frame of the span.
    EXPECT_EQ(b[0], 89.0f * 2);
    EXPECT_EQ(b[1], 89.0f * 2 + 1);
    EXPECT_EQ(b[30], 74.0f * 2);
    // A span that leaves the mirrored source reads silence.
    ASSERT_EQ(ReadObjectSource(f.env, o, &ramp, b.data(), 95, 16), 1);
    EXPECT_EQ(b[0], 0.0f);
}

TEST(ObjectRender, SineSourceOnMonoTrackAndSideMutes)
{
    RenderFixture f;
    SignalReader sine(2, 44100, [](int64_t p, int32_t c) {
        return c == 0 ? static_cast<float>(std::sin(2.0 * M_PI * 100.0 * p / 44100.0)) : 0.25f;
    });
    PlayListEntry o = MakeObject(0, 44100);
    f.host.readers[&o] = &sine;
    std::vector<float> b(2 * 441);
    // Mono track picking the left side: a 100 Hz sine, one period in 441 frames.
    f.track.channels = 1;
    f.track.userFlags = TrackUserMonoLeft;
    ASSERT_EQ(RenderObjectSource(f.env, o, f.track, b.data(), 441, 0, true), 1);
    EXPECT_NEAR(b[110], std::sin(2.0 * M_PI * 110.0 / 441.0), 1e-6);
    f.track.userFlags = 0; // mean of both sides
    RenderObjectSource(f.env, o, f.track, b.data(), 441, 0, true);
    EXPECT_NEAR(b[0], 0.125f, 1e-6f);
    // Stereo track with the left side muted.
    f.track.channels = 2;
    o.ple_Flags |= ObjectFlagMuteLeft;
    RenderObjectSource(f.env, o, f.track, b.data(), 441, 0, true);
    EXPECT_EQ(b[2 * 110], 0.0f);
    EXPECT_EQ(b[2 * 110 + 1], 0.25f);
    o.ple_Flags |= ObjectFlagMuteRight;
    RenderObjectSource(f.env, o, f.track, b.data(), 441, 0, true);
    EXPECT_EQ(b[2 * 110 + 1], 0.0f);
}

TEST(ObjectRender, ReadPastTheSourceEndIsSilentInAReusedBuffer)
{
    RenderFixture f;
    SignalReader stereo(2, 1000, [](int64_t, int32_t) { return 0.5f; });
    SignalReader mono(1, 1000, [](int64_t, int32_t) { return 0.5f; });
    for (SignalReader* reader : {&stereo, &mono})
    {
        PlayListEntry o = MakeObject(0, 1000);
        f.host.readers[&o] = reader;
        // The buffer still holds the previous block; the source ends 40 frames into this one.
        std::vector<float> b(2 * 64, 9.0f);
        f.track.channels = 2;
        ASSERT_EQ(RenderObjectSource(f.env, o, f.track, b.data(), 64, 960, true), 1);
        for (int32_t i = 0; i < 2 * 64; ++i)
            ASSERT_EQ(b[static_cast<size_t>(i)], i < 2 * 40 ? 0.5f : 0.0f) << reader->Channels() << " " << i;
        // A span without a read (an effect tail) is silent too.
        std::fill(b.begin(), b.end(), 9.0f);
        ASSERT_EQ(RenderObjectSource(f.env, o, f.track, b.data(), 64, 0, false), 1);
        EXPECT_EQ(std::count(b.begin(), b.end(), 0.0f), 2 * 64);
    }
}

namespace
{
// Adds a constant, so that an effect tail read from silence is not silent.
struct OffsetInsert : ChannelInsert
{
    int32_t Process(float* block, int32_t frames, int32_t channels, uint64_t) override
    {
        for (int32_t i = 0; i < frames * channels; ++i)
            block[i] += 0.125f;
        return 1;
    }
};
} // namespace

TEST(ObjectRender, FirstObjectRendersStraightIntoTheTrackWithTheSameResult)
{
    OffsetInsert offset;
    struct Case
    {
        int64_t start, end, fadeIn, fadeOut;
        bool tail;
        int32_t channels;
    };
    const Case cases[] = {
        {40, 4000, 0, 0, false, 2},   // the body fills the rest of the block
        {40, 300, 100, 100, false, 2}, // fades and a gap behind the object
        {40, 200, 0, 0, true, 2},     // an effect tail behind the end
        {40, 100, 150, 0, true, 2},   // a fade-in longer than the object reaches into the tail
        {40, 4000, 64, 0, false, 1},  // mono track from a stereo source
    };
    SignalReader sine(2, 1 << 16, [](int64_t p, int32_t c) { return static_cast<float>(std::sin(0.01 * p + c)); });
    for (const Case& c : cases)
    {
        RenderFixture f(512);
        f.track.channels = c.channels;
        f.env.tailFrames = 64;
        PlayListEntry o = MakeObject(c.start, c.end);
        o.ple_FadeInLen = c.fadeIn;
        o.ple_FadeOutLen = c.fadeOut;
        f.host.readers[&o] = &sine;
        if (c.tail)
        {
            o.ple_Handles |= ObjectEngineHasTail;
            f.host.inserts[&o] = &offset;
        }
        // Once as the first object of the block, once behind a frame an earlier object wrote
        // (which goes through the object buffer); from frame 1 on both must agree.
        std::vector<float> out[2];
        int32_t written[2] = {0, 1};
        for (int32_t run = 0; run < 2; ++run)
        {
            std::fill(f.objectBuffer.begin(), f.objectBuffer.end(), 3.0f);
            std::fill(f.trackBuffer.begin(), f.trackBuffer.end(), -7.0f);
            ASSERT_EQ(f.Render(o, 0, 512, &written[run]), 1);
            out[run] = f.trackBuffer;
        }
        ASSERT_EQ(written[0], written[1]) << c.start << "-" << c.end;
        for (int32_t i = c.channels; i < written[0] * c.channels; ++i)
            ASSERT_EQ(out[0][static_cast<size_t>(i)], out[1][static_cast<size_t>(i)])
                << c.start << "-" << c.end << " fade-in " << c.fadeIn << " value " << i;
    }
}

TEST(ObjectRender, FadeInPastTheObjectEndShapesSilence)
{
    OffsetInsert offset;
    RenderFixture f(512);
    f.env.tailFrames = 64;
    f.track.userFlags = 0;
    PlayListEntry o = MakeObject(40, 100);
    o.ple_FadeInLen = 150; // reaches 90 frames behind the end, into the tail
    o.ple_Handles |= ObjectEngineHasTail;
    f.host.readers[&o] = &f.constant;
    f.host.inserts[&o] = &offset;
    // Whatever the object buffer held before, the block comes out the same.
    std::vector<float> out[2];
    for (int32_t run = 0; run < 2; ++run)
    {
        std::fill(f.objectBuffer.begin(), f.objectBuffer.end(), run ? -5.0f : 3.0f);
        int32_t written = 0;
        ASSERT_EQ(f.Render(o, 0, 512, &written), 1);
        EXPECT_EQ(written, 164);
        out[run] = f.trackBuffer;
    }
    for (size_t i = 0; i < 2 * 164; ++i)
        ASSERT_EQ(out[0][i], out[1][i]) << "value " << i;
}

TEST(ObjectRender, PulsesThroughAnInsertAndSilentTail)
{
    struct HalfGain : ChannelInsert
    {
        int32_t Process(float* block, int32_t frames, int32_t channels, uint64_t) override
        {
            for (int32_t i = 0; i < frames * channels; ++i)
                block[i] *= 0.5f;
            return 1;
        }
        void ObjectEnded() override { ++ended; }
        int ended = 0;
    } insert;
    RenderFixture f;
    SignalReader pulses(1, 1000, [](int64_t p, int32_t) { return p % 6 == 3 ? 0.1f : 0.0f; });
    PlayListEntry o = MakeObject(0, 100);
    o.ple_Handles |= ObjectEngineHasTail;
    f.env.tailFrames = 50;
    f.host.readers[&o] = &pulses;
    f.host.inserts[&o] = &insert;
    int32_t written = 0;
    f.Render(o, 0, 200, &written);
    EXPECT_NEAR(f.Left(3), 0.05f, 1e-7f);
    EXPECT_NEAR(f.Right(9), 0.05f, 1e-7f);
    EXPECT_EQ(f.Left(4), 0.0f);
    EXPECT_EQ(written, 150);     // the tail is rendered behind the end
    EXPECT_EQ(f.Left(111), 0.0f); // the tail reads no source, only the effects' output
    EXPECT_EQ(insert.ended, 1);

    // With the tail check the host decides, and the object's flag follows.
    struct NoTailHost : TestHost
    {
        bool ObjectHasEffectTail(const PlayListEntry&) override { return false; }
    } noTail;
    noTail.readers[&o] = &pulses;
    f.env.host = &noTail;
    f.env.tailCheck = true;
    written = 0;
    f.Render(o, 0, 200, &written);
    EXPECT_EQ(written, 100);
    EXPECT_FALSE(o.ple_Handles & ObjectEngineHasTail);
}

// The object's sections run on the render path: its post gain and pan (here the left side at
// half), then its volume.
TEST(ObjectRender, GainAndPanOfTheObjectAreHeard)
{
    RenderFixture f;
    PlayListEntry o = MakeObject(0, 100);
    o.ple_Gain = 65535 / 2;
    o.ple_Pan = 16384.0f;
    halmora::model::SetObjectVolumeWord(o, 65535 / 2);
    f.host.readers[&o] = &f.constant;
    int32_t written = 0;
    ASSERT_EQ(f.Render(o, 0, 100, &written), 1);
    const float half = (65535 / 2) / 65535.0f;
    EXPECT_NEAR(f.Left(50), half * 0.5f * half, 1e-6f);
    EXPECT_NEAR(f.Right(50), half * half, 1e-6f);
}

// After a shaped fade-out the object's tail reads nothing and is silent, whatever the track
// block held from an earlier block.
TEST(ObjectRender, TailBehindAShapedFadeOutIsSilent)
{
    RenderFixture f(256);
    f.env.tailFrames = 50;
    PlayListEntry o = MakeObject(0, 100);
    o.ple_FadeOutLen = 20;
    o.ple_Handles |= ObjectEngineHasTail;
    f.host.readers[&o] = &f.constant;
    int32_t written = 0;
    ASSERT_EQ(f.Render(o, 0, 256, &written), 1);
    EXPECT_EQ(written, 150);
    for (int32_t i = 100; i < 150; ++i)
        ASSERT_EQ(f.Left(i), 0.0f) << i;
}

TEST(ObjectRender, NestedProjectsNeverRecurseWithoutEnd)
{
    RenderFixture f;
    auto a = std::make_unique<ProjektInfo>();
    auto b = std::make_unique<ProjektInfo>();
    a->pi_Kind = b->pi_Kind = PI_KIND_ZEZ;
    f.env.playProject = a.get();
    // Object in A whose source is B; B's track holds an object whose source is B again (a cycle
    // below the play project) and one whose source is A.
    PlayListEntry inA = MakeObject(0, 100);
    inA.ple_SourceProjekt = b.get();
    PlayListEntry inB = MakeObject(0, 100);
    inB.ple_SourceProjekt = b.get();
    PlayListEntry backToA = MakeObject(0, 100);
    backToA.ple_SourceProjekt = a.get();
    f.host.nestedRender = [&](const ProjektInfo*, float* buffer, int64_t position, int32_t frames) {
        std::vector<float> tmp(static_cast<size_t>(frames) * 2);
        ReadObjectSource(f.env, inB, nullptr, tmp.data(), position, frames);
        ReadObjectSource(f.env, backToA, nullptr, tmp.data(), position, frames);
        buffer[0] = 0.5f;
        return 1;
    };
    std::vector<float> out(200);
    ASSERT_EQ(ReadObjectSource(f.env, inA, nullptr, out.data(), 0, 100), 1);
    EXPECT_EQ(f.host.nestedCalls, 1);
    EXPECT_EQ(out[0], 0.5f);
    // An object whose source is the play project itself: silence.
    ASSERT_EQ(ReadObjectSource(f.env, backToA, nullptr, out.data(), 0, 100), 1);
    EXPECT_EQ(out[0], 0.0f);
    EXPECT_EQ(f.host.nestedCalls, 1);
}

TEST(ObjectStages, PostGainPanAndFadesInChain)
{
    RenderFixture f;
    PlayListEntry o = MakeObject(0, 1000);
    std::vector<float> b(2 * 8, 1.0f);
    const uint8_t gainOnly[] = {72, 0, 75};
    RunObjectStages(f.env, o, b.data(), 8, 2, gainOnly, 0);
    EXPECT_EQ(b[3], 1.0f); // 0xFFFF is bit-exact, and 75 after the zero never runs
    o.ple_Gain = 65535 / 4;
    o.ple_Pan = 32767.0f;
    const uint8_t gainPan[] = {72, 75, 200};
    RunObjectStages(f.env, o, b.data(), 8, 2, gainPan, 0);
    EXPECT_NEAR(b[1], (65535 / 4) / 65535.0f, 1e-6f);
    EXPECT_NEAR(b[0], 0.0f, 1e-4f); // hard right
    // Fades in the chain (71) only when the chain is not plain.
    o.ple_FadeInLen = 8;
    std::vector<float> c(2 * 8, 1.0f);
    const uint8_t fades[] = {71, 0};
    RunObjectStages(f.env, o, c.data(), 8, 2, fades, 0);
    EXPECT_EQ(c[8], 1.0f);
    f.host.effectsAfterFades = true;
    RunObjectStages(f.env, o, c.data(), 8, 2, fades, 0);
    EXPECT_NEAR(c[8], 0.5f, 1e-6f);
    EXPECT_EQ(c[0], 0.0f);
}

TEST(ObjectRender, ObjectVolumeCurveCountsFromTheObjectStart)
{
    RenderFixture f;
    AutomationCurve curve{};
    InitList(&curve.ac_Points, &curve.ac_PointCount);
    curve.ac_Flags = 0x40;
    RubberListEntry points[2] = {};
    points[0].rle_Position = 0;
    points[0].rle_Value = -32768.0f;
    points[1].rle_Position = 1000;
    points[1].rle_Value = 32767.0f;
    for (RubberListEntry& p : points)
        AddTailLocked(&curve.ac_Points, &p.rle_Node, &curve.ac_PointCount, -2);
    PlayListEntry o = MakeObject(2000, 4000);
    f.host.readers[&o] = &f.constant;
    f.host.volumeCurve = &curve;
    int32_t written = 0;
    f.Render(o, 2000, 1024, &written);
    EXPECT_EQ(f.Left(0), 0.0f);
    EXPECT_NEAR(f.Left(500), 0.5f, 1e-3f);
    EXPECT_NEAR(f.Right(1010), 1.0f, 1e-4f);
    f.env.curvesOff = true;
    written = 0;
    f.Render(o, 2000, 1024, &written);
    EXPECT_NEAR(f.Left(0), 1.0f, 1e-6f);
}

TEST(ObjectFades, SixteenBitTwinsFollowTheFloatShapes)
{
    struct Case
    {
        int32_t bend;
        bool cosine;
    };
    for (const Case& c : {Case{100, false}, Case{0, false}, Case{-100, false}, Case{100, true}, Case{0, true}})
    {
        PlayListEntry o = MakeObject(0, 10000);
        halmora::model::SetObjectVolumeWord(o, 65535);
        o.ple_FadeInCurve = o.ple_FadeOutCurve = static_cast<SHORT>(c.bend);
        if (c.cosine)
            o.ple_Flags = ObjectFlagCosineFadeIn | ObjectFlagCosineFadeOut;
        // A mono fade of 1000 values over full-scale samples, in two calls (positions 0 and 500).
        std::vector<int16_t> in(1000, 32000), out(1000, 32000);
        FadeInShape16(in.data(), 0, o, 1000, 0, 500, 1);
        FadeInShape16(in.data(), 500, o, 1000, 500, 500, 1);
        FadeOutShape16(out.data(), 0, o, 1000, 0, 1000, 1);
        for (int32_t j : {0, 250, 500, 750, 999})
        {
            const float x = j / 1000.0f;
            EXPECT_NEAR(in[j], 32000.0f * FadeGain(x, 1.0f, c.bend, c.cosine), 3.0f) << c.bend << " " << j;
            EXPECT_NEAR(out[j], 32000.0f * FadeGain(1.0f - x, 1.0f, c.bend, c.cosine), 3.0f) << c.bend << " " << j;
        }
        EXPECT_EQ(in[0], 0);
    }
    // Truncation toward zero of the cosine shape on negative samples.
    PlayListEntry o = MakeObject(0, 100);
    o.ple_Flags = ObjectFlagCosineFadeIn;
    std::vector<int16_t> neg(4, -3);
    CosineFadeIn16(neg.data(), 4, 1, 4, 1, 65535, 0); // gains 0.25, 0.5, 0.75
    EXPECT_EQ(neg[0], 0);  // -0.75 truncates to 0
    EXPECT_EQ(neg[1], -1); // -1.5 -> -1
}

TEST(ObjectRender, SourceIsReadAheadByTheChainLatency)
{
    struct Delay : ChannelInsert
    {
        int32_t Process(float*, int32_t, int32_t, uint64_t) override { return 1; }
        int32_t Latency() const override { return 10; }
    } delay;
    RenderFixture f;
    SignalReader ramp(1, 1000, [](int64_t p, int32_t) { return static_cast<float>(p); });
    PlayListEntry o = MakeObject(0, 500, 100);
    f.host.readers[&o] = &ramp;
    f.host.inserts[&o] = &delay;
    f.track.channels = 1;
    int32_t written = 0;
    f.Render(o, 0, 64, &written);
    EXPECT_EQ(f.trackBuffer[0], 110.0f);
    o.ple_Flags2 |= ObjectEffectsBypassed; // a bypassed chain adds no latency
    written = 0;
    f.Render(o, 0, 64, &written);
    EXPECT_EQ(f.trackBuffer[0], 100.0f);
}

TEST(ObjectStages16, EqualiserGainPanToolsAndInsertsOnSixteenBitBlocks)
{
    EngineFormatGuard format{kEngine16Bit};
    TestHost host;
    ObjectRenderEnv env;
    env.host = &host;
    PlayListEntry o = MakeObject(0, 1000);
    std::vector<int16_t> b(2 * 8);
    auto fill = [&](int16_t l, int16_t r) {
        for (int32_t i = 0; i < 8; ++i)
        {
            b[2 * i] = l;
            b[2 * i + 1] = r;
        }
    };
    const uint8_t post[] = {kStepVolumePost, 0};
    o.ple_Gain = 32768; // about half
    fill(16000, -16000);
    RunObjectStages16(env, o, b.data(), 8, 2, post, nullptr);
    EXPECT_NEAR(b[0], 8000, 1);
    EXPECT_NEAR(b[1], -8000, 1);

    // Pan record: both mode bits swap the sides; a positive value scales the left side.
    o.ple_Gain = 0xFFFF;
    const uint8_t pan[] = {kStepPan, 0};
    o.ple_PanMode = PanModeMask;
    fill(1000, 2000);
    RunObjectStages16(env, o, b.data(), 8, 2, pan, nullptr);
    EXPECT_EQ(b[0], 2000);
    EXPECT_EQ(b[1], 1000);
    o.ple_PanMode = 0;
    o.ple_Pan = 16384.0f; // left at half
    fill(1000, 2000);
    RunObjectStages16(env, o, b.data(), 8, 2, pan, nullptr);
    EXPECT_EQ(b[0], 500);
    EXPECT_EQ(b[1], 2000);
    o.ple_PanMode = PanTwoGains;
    o.ple_Pan = 0.0f;
    o.ple_Pan2 = -0.5f; // right x 0.5
    fill(1000, 2000);
    RunObjectStages16(env, o, b.data(), 8, 2, pan, nullptr);
    EXPECT_EQ(b[0], 1000);
    EXPECT_EQ(b[1], 1000);
    o.ple_PanMode = 0;
    o.ple_Pan2 = 0.0f;

    // The equaliser's output gain when the object's equaliser is on.
    ObjectEqBlock eq;
    InitEqBands(eq.eq.bands, 4);
    eq.eq.outputGain = -6.0f;
    o.ple_EqBlock = &eq;
    const uint8_t eqStep[] = {kStepEq, 0};
    fill(16000, 16000);
    RunObjectStages16(env, o, b.data(), 8, 2, eqStep, nullptr);
    EXPECT_EQ(b[0], 16000) << "the switch is off";
    o.ple_Flags2 |= ObjectEqOn;
    RunObjectStages16(env, o, b.data(), 8, 2, eqStep, nullptr);
    EXPECT_NEAR(b[0], 16000 * 0.501, 20);
    o.ple_EqBlock = nullptr;

    // Inserts see the block as float through the scratch space; none without it.
    struct Halve : ChannelInsert
    {
        int32_t Process(float* block, int32_t frames, int32_t channels, uint64_t flags) override
        {
            lastFlags = flags;
            for (int32_t i = 0; i < frames * channels; ++i)
                block[i] *= 0.5f;
            return 1;
        }
        uint64_t lastFlags = 0;
    } halve;
    host.inserts[&o] = &halve;
    const uint8_t inserts[] = {kStepInsertsA, 0};
    std::vector<float> scratch(2 * 8);
    fill(1000, 1000);
    RunObjectStages16(env, o, b.data(), 8, 2, inserts, nullptr);
    EXPECT_EQ(b[0], 1000);
    RunObjectStages16(env, o, b.data(), 4, 1, inserts, scratch.data());
    EXPECT_EQ(b[0], 500);
    EXPECT_EQ(halve.lastFlags, 0x10020ull | 0x1000ull);
}

TEST(ObjectRender, ChainLatencyGrowthJumpsTheSourceAhead)
{
    // A plug-in that takes on latency while it processes its first block, with a trailing
    // stage of its chain whose latency is carried.
    struct GrowingLatency : ChannelInsert
    {
        int32_t Process(float*, int32_t, int32_t, uint64_t) override
        {
            latency = 10;
            return 1;
        }
        int32_t Latency() const override { return latency; }
        int32_t TrailingLatency() const override { return reported; }
        int32_t latency = 0;
        int32_t reported = 0;
    };
    struct StateHost : TestHost
    {
        ObjectLatencyState* LatencyStateOf(const PlayListEntry&) override { return &state; }
        ObjectLatencyState state;
    };
    for (int32_t reported : {0, 6})
    {
        SCOPED_TRACE(reported);
        RenderFixture f;
        StateHost host;
        f.env.host = &host;
        f.env.latencyCompensation = true;
        GrowingLatency insert;
        insert.reported = reported;
        SignalReader ramp(2, 100000, [](int64_t p, int32_t) { return static_cast<float>(p); });
        PlayListEntry o = MakeObject(0, 10000);
        host.readers[&o] = &ramp;
        host.inserts[&o] = &insert;
        int32_t written = 0;
        ASSERT_EQ(f.Render(o, 0, 64, &written), 1);
        // The latency grew by 10 (and the trailing latency is caught up with): the span jumped.
        EXPECT_EQ(f.Left(0), static_cast<float>(10 + reported));
        EXPECT_EQ(f.Left(63), static_cast<float>(10 + reported + 63));
        EXPECT_EQ(host.state.carried, reported);
        EXPECT_EQ(host.state.lastCompensated, 10 + reported);
        // The next block reads ahead by the whole latency and does not jump again.
        written = 0;
        f.Render(o, 64, 64, &written);
        EXPECT_EQ(f.Left(0), static_cast<float>(64 + 10 + reported));
        // Without compensation the read is ahead by the current latency only.
        f.env.latencyCompensation = false;
        host.state = ObjectLatencyState{};
        written = 0;
        f.Render(o, 128, 64, &written);
        EXPECT_EQ(f.Left(0), 138.0f);
    }
}

TEST(ObjectRender, CustomFadeCurvesShapeTheFades)
{
    RenderFixture f;
    // One point at the fade's middle with value 0 (half gain) on each curve.
    AutomationCurve in{}, out{};
    RubberListEntry inPoint{}, outPoint{};
    for (auto [curve, point] : {std::pair{&in, &inPoint}, std::pair{&out, &outPoint}})
    {
        InitList(&curve->ac_Points, &curve->ac_PointCount);
        curve->ac_Flags = kFadeCurveActive;
        point->rle_Position = 500;
        point->rle_Value = 0.0f;
        AddTailLocked(&curve->ac_Points, &point->rle_Node, &curve->ac_PointCount, -2);
    }
    PlayListEntry o = MakeObject(0, 4000);
    o.ple_FadeInLen = 1000;
    o.ple_FadeOutLen = 1000;
    f.host.readers[&o] = &f.constant;
    f.host.fadeInCurve = &in;
    f.host.fadeOutCurve = &out;
    int32_t written = 0;
    f.Render(o, 0, 4000, &written);
    // Fade-in: silent before the point, then linear from half to unity at the fade's end.
    EXPECT_EQ(f.Left(250), 0.0f);
    EXPECT_NEAR(f.Left(500), 0.5f, 1e-3f);
    EXPECT_NEAR(f.Right(750), 0.75f, 1e-3f);
    EXPECT_NEAR(f.Left(2000), 1.0f, 1e-3f);
    // Fade-out: the point counts back from the end; unity before it, then down to silence.
    EXPECT_NEAR(f.Left(3250), 1.0f, 1e-3f);
    EXPECT_NEAR(f.Left(3500), 0.5f, 1e-3f);
    EXPECT_NEAR(f.Right(3750), 0.25f, 1e-3f);
    EXPECT_NEAR(f.Left(3999), 0.0f, 1e-3f);
    // An inactive curve leaves the bend shape in charge.
    in.ac_Flags = 0;
    written = 0;
    f.Render(o, 0, 1000, &written);
    EXPECT_NEAR(f.Left(500), FadeGain(0.5f, 1.0f, o.ple_FadeInCurve, false), 1e-3f);
}
