#include "playback/ChannelInsert.h"
#include "playback/ChannelSteps.h"
#include "playback/MixBuffer.h"
#include "playback/MixerChannel.h"
#include "playback/TrackRenderContext.h"
#include "playback/VolumePanStages.h"

#include "EngineFormatGuard.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <tuple>
#include <memory>
#include <vector>

using namespace halmora;

namespace
{
// A test insert of known gain that records the order it ran in.
class GainInsert : public ChannelInsert
{
public:
    GainInsert(float gain, std::vector<int>* log, int id) : gain_(gain), log_(log), id_(id) {}
    int32_t Process(float* block, int32_t frames, int32_t channels, uint64_t flags) override
    {
        lastFlags = flags;
        for (int32_t i = 0; i < frames * channels; ++i)
            block[i] *= gain_;
        if (log_)
            log_->push_back(id_);
        return 1;
    }
    uint64_t lastFlags = 0;

private:
    float gain_;
    std::vector<int>* log_;
    int id_;
};

// A plug-in array that holds one plug-in of gain 2, pre-fader or not. Like the array's block
// operation it runs the plug-in only when the step's selection names its group (with no
// selection, every plug-in runs), and it notes how often it ran and the level it heard.
class OnePluginArray : public ChannelInsert
{
public:
    explicit OnePluginArray(bool preFader) : preFader_(preFader) {}
    int32_t Process(float* block, int32_t frames, int32_t channels, uint64_t flags) override
    {
        if (((flags & InsertFlagPreFaderOnly) && !preFader_) || ((flags & InsertFlagPostFaderOnly) && preFader_))
            return 1;
        ++runs;
        heard = block[0];
        for (int32_t i = 0; i < frames * channels; ++i)
            block[i] *= 2.0f;
        return 1;
    }
    int32_t runs = 0;
    float heard = 0.0f;

private:
    bool preFader_;
};

struct ChannelFixture
{
    std::unique_ptr<MixerChannel> channel = std::make_unique<MixerChannel>();
    std::unique_ptr<MixerChannel> master = std::make_unique<MixerChannel>();
    std::vector<float> block;
    TrackRenderContext context;
    EngineFormatGuard format{kEngineFloat};

    explicit ChannelFixture(int32_t frames, int32_t channels = 2, float value = 0.5f)
    {
        InitMixerChannel(channel.get());
        InitMixerChannel(master.get());
        channel->mc_Flags |= MC_F_TRACK;
        EXPECT_EQ(PrepareChannelEngine(channel.get(), 4096), 1);
        block.assign(static_cast<size_t>(frames) * 2, 0.0f);
        for (int32_t i = 0; i < frames * channels; ++i)
            block[i] = value;
        context.channel = channel.get();
        context.master = master.get();
        context.buffer = block.data();
        context.frames = frames;
        context.channels = channels;
        context.sampleRate = 44100;
    }
    ~ChannelFixture() { FreeChannelEngine(channel.get()); }
    void Refill(float value)
    {
        for (int32_t i = 0; i < context.frames * context.channels; ++i)
            block[i] = value;
        context.buffer = block.data();
    }
};
} // namespace

TEST(MixerChannelRecord, InitSetsDefaults)
{
    auto c = std::make_unique<MixerChannel>();
    InitMixerChannel(c.get());
    EXPECT_EQ(c->mc_Flags, MC_F_EQ_OFF);
    EXPECT_EQ(c->mc_Reserved, -1);
    EXPECT_EQ(c->mc_Volume, 32767.0f);
    EXPECT_EQ(c->mc_Volume2, kUnsetValue);
    EXPECT_EQ(c->mc_AltVolume, 32767.0f);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(c->mc_Order)),
              std::string("HF\x04" "E\x02\xC8'JGK&I"));
    EXPECT_EQ(c->mc_Eq.bands[0].frequency, 100.0f);
    EXPECT_EQ(c->mc_Eq.bands[0].type, 1);
    EXPECT_EQ(c->mc_Eq.bands[2].frequency, 10000.0f);
    EXPECT_EQ(c->mc_Eq.bands[2].type, 2);
    EXPECT_EQ(c->mc_Eq.bands[3].frequency, 5000.0f);
    EXPECT_EQ(c->mc_Eq2.bands[1].frequency, 1000.0f);
    EXPECT_EQ(c->mc_Dyn.params.attack, 50.0f);
    EXPECT_EQ(c->mc_Dyn.distortionShape, -20);
    EXPECT_FALSE(EqBandsActive(c->mc_Eq.bands, 4));
    c->mc_Eq.bands[1].type = 5;
    EXPECT_TRUE(EqBandsActive(c->mc_Eq.bands, 4));
}

TEST(MixerChannelRecord, VolumeGainsAndCentreReduction)
{
    auto c = std::make_unique<MixerChannel>();
    InitMixerChannel(c.get());
    SetChannelVolumeGain(c.get(), 1.0f, -1.0f);
    EXPECT_EQ(c->mc_Volume, 32767.0f);
    EXPECT_EQ(c->mc_Volume2, kUnsetValue);
    EXPECT_FLOAT_EQ(GetChannelVolumeGain(c.get(), 1), 1.0f);
    SetChannelVolumeGain(c.get(), 1.0f, 0.5f);
    EXPECT_NEAR(GetChannelVolumeGain(c.get(), 1), 0.5f, 1e-6f);
    EXPECT_NEAR(GetChannelVolumeGain(c.get(), 256), 0.75f, 1e-6f);

    EXPECT_EQ(CenterReductionFromDb(-3.0f, 7), 9570);
    EXPECT_EQ(CenterReductionFromDb(-6.0f, 7), 16384);
    EXPECT_EQ(CenterReductionFromDb(0.0f, 7), 0);
    EXPECT_EQ(CenterReductionFromDb(2.0f, 7), 7);
}

TEST(MixerChannelRecord, CompareAndCopySections)
{
    DynamicsRecord a, b;
    EXPECT_EQ(DynamicsRecordsDiffer(nullptr, nullptr, ~0u), 0);
    EXPECT_EQ(DynamicsRecordsDiffer(&a, nullptr, ~0u), 1);
    EXPECT_EQ(DynamicsRecordsDiffer(&a, &b, ~0u), 0);
    b.flags = DYN_F_DISPLAY;
    EXPECT_EQ(DynamicsRecordsDiffer(&a, &b, DYN_F_DYN_ON), 0);
    EXPECT_EQ(DynamicsRecordsDiffer(&a, &b, ~0u), 1);

    // Code 4 copies the dynamics and leaves the distortion alone.
    DynamicsRecord source;
    source.params.ratio = 4.0f;
    source.distortionAmount = 30;
    source.flags = DYN_F_DYN_ON | DYN_F_DIST_ON;
    DynamicsRecord target;
    CopyDynamicsSection(44100, &target, &source, 4);
    EXPECT_EQ(target.params.ratio, 4.0f);
    EXPECT_EQ(target.distortionAmount, 0);
    EXPECT_EQ(target.flags, DYN_F_DYN_ON);
    CopyDynamicsSection(44100, &target, &source, 69);
    EXPECT_EQ(target.distortionAmount, 30);
    EXPECT_EQ(target.flags, DYN_F_DYN_ON | DYN_F_DIST_ON);

    EqRecord x, y;
    InitEqBands(x.bands, 4);
    InitEqBands(y.bands, 4);
    EXPECT_EQ(EqRecordsDiffer(&x, &y), 0);
    y.outputGain = 0.0000005f;
    EXPECT_EQ(EqRecordsDiffer(&x, &y), 0);
    y.bands[3].width = 2.0f;
    EXPECT_EQ(EqRecordsDiffer(&x, &y), 1);
}

TEST(ChannelSteps, OrderStringRunsStepsInOrderAndStopsAtZero)
{
    ChannelFixture f(64);
    std::vector<int> log;
    GainInsert inserts(2.0f, &log, 1);
    GainInsert effect(0.5f, &log, 2);
    ChannelInsert* effects[1] = {&effect};
    f.channel->mc_Plugins = &inserts;
    f.channel->mc_Effects = effects;
    f.channel->mc_EffectCount = 1;
    f.channel->mc_Flags |= MC_F_INSERTS_ON;
    f.channel->mc_Volume = -32768.0f + 65535.0f * 0.25f; // gain 0.25

    const uint8_t order[] = {200, 70, 71, 0, 38};
    std::memcpy(f.channel->mc_Order, order, sizeof order);
    EXPECT_EQ(RunChannelOrder(f.context), 2);
    EXPECT_EQ(log, (std::vector<int>{2, 1})); // 38 after the zero byte never runs
    for (int32_t i = 0; i < 128; ++i)
        ASSERT_NEAR(f.block[i], 0.5f * 0.5f * 2.0f * 0.25f, 1e-6f);
}

TEST(ChannelSteps, InsertsOffSkipsDynamicsAndEffectsButNotPlugins)
{
    ChannelFixture f(32);
    std::vector<int> log;
    GainInsert inserts(1.0f, &log, 1);
    GainInsert effect(1.0f, &log, 2);
    ChannelInsert* effects[1] = {&effect};
    f.channel->mc_Plugins = &inserts;
    f.channel->mc_Effects = effects;
    f.channel->mc_EffectCount = 1;
    RunChannelStep(f.context, kStepEffects);
    RunChannelStep(f.context, kStepInsertsA);
    EXPECT_EQ(log, (std::vector<int>{1}));
    EXPECT_NE(inserts.lastFlags & InsertFlagGrouped, 0u); // A = 1 with inserts off
}

TEST(ChannelSteps, DefaultOrderRunsEachPluginOnceABlockOnItsSideOfTheFader)
{
    // The default order holds both insert codes (70 before the fader, 38 after it and the pan);
    // a plug-in runs at one of them only, whichever engine walks the order.
    for (const bool preFader : {true, false})
    {
        SCOPED_TRACE(preFader ? "pre-fader plug-in" : "post-fader plug-in");
        ChannelFixture f(64);
        OnePluginArray array(preFader);
        f.channel->mc_Plugins = &array;
        f.channel->mc_Flags |= MC_F_INSERTS_ON;
        f.channel->mc_PanFlags |= MC_PAN_SKIP_STEREO_PAN;
        f.channel->mc_Volume = -32768.0f + 65535.0f * 0.25f; // gain 0.25
        const float heard = preFader ? 0.5f : 0.125f;
        for (int32_t block = 1; block <= 3; ++block)
        {
            f.Refill(0.5f);
            ASSERT_EQ(RunChannelOrder(f.context), 2);
            EXPECT_EQ(array.runs, block);
            EXPECT_NEAR(array.heard, heard, 1e-5f);
            EXPECT_NEAR(f.block[10], 0.5f * 2.0f * 0.25f, 1e-5f);
        }
        EngineFormatGuard sixteen(kEngine16Bit);
        std::vector<int16_t> block16(128, 16384);
        ASSERT_EQ(RunChannelOrder16(f.context, block16.data()), 2);
        EXPECT_EQ(array.runs, 4);
        EXPECT_NEAR(array.heard, heard, 1e-3f);
        EXPECT_NEAR(block16[10], 8192, 2);
    }
}

TEST(ChannelSteps, MonoBlockExpandsAndPans)
{
    struct Case
    {
        uint8_t code;
        float pan;
        int32_t channels;
        float left, right;
    };
    const Case cases[] = {
        {kStepStereoExpand, 0.0f, 2, 0.5f, 0.5f},
        {kStepPan, 0.0f, 1, 0.5f, 0.5f}, // 75 leaves a mono block mono (two mono frames)
        {0, 0.0f, 1, 0.5f, 0.5f},        // code 0 runs the inserts only
    };
    for (const Case& c : cases)
    {
        ChannelFixture f(16, 1);
        f.channel->mc_Pan = c.pan;
        EXPECT_EQ(RunChannelStep(f.context, c.code), c.channels) << int(c.code);
        EXPECT_FLOAT_EQ(f.block[0], c.left) << int(c.code);
        EXPECT_FLOAT_EQ(f.block[1], c.right) << int(c.code);
    }
    // 67 then 75 with a hard-left pan: the right side is gone.
    ChannelFixture f(16, 1);
    f.channel->mc_Pan = -32768.0f;
    RunChannelStep(f.context, kStepStereoExpand);
    RunChannelStep(f.context, kStepPan);
    EXPECT_NEAR(f.block[2 * 5], 0.5f, 1e-6f);
    EXPECT_NEAR(f.block[2 * 5 + 1], 0.0f, 1e-6f);
}

TEST(ChannelSteps, EqOffAndMissingCodeSkipSections)
{
    ChannelFixture f(32);
    f.channel->mc_Eq.outputGain = 6.0f; // would double-ish the level
    RunChannelStep(f.context, kStepEq);
    EXPECT_FLOAT_EQ(f.block[0], 0.5f); // equaliser off (bit 22)

    // Dynamics switched on with a strong ratio, but the order lacks code 4.
    f.channel->mc_Flags |= MC_F_INSERTS_ON;
    f.channel->mc_Dyn.flags |= DYN_F_DYN_ON;
    f.channel->mc_Dyn.params.ratio = 20.0f;
    f.channel->mc_Dyn.params.threshold = -40.0f;
    f.channel->mc_Dyn.params.Prepare(44100, 2, kEngineFloat, true);
    const uint8_t order[] = {2, 69, 0};
    std::memcpy(f.channel->mc_Order, order, sizeof order);
    RunChannelOrder(f.context);
    EXPECT_FLOAT_EQ(f.block[10], 0.5f);
}

TEST(ChannelSteps, EqGainChangeCrossfadesOverThousandFrames)
{
    ChannelFixture f(2048);
    f.channel->mc_Flags &= ~MC_F_EQ_OFF;
    RunChannelStep(f.context, kStepEq); // first block: settings remembered, no crossfade
    EXPECT_NEAR(f.block[0], 0.5f, 1e-6f);

    f.channel->mc_Eq.outputGain = 6.0f;
    const float g = static_cast<int32_t>(std::pow(10.0f, 6.0f / 20.0f) * 65535.1f) / 65535.0f;
    f.Refill(0.5f);
    RunChannelStep(f.context, kStepEq);
    // Frame i of the first 1000 mixes old (unity) and new (g) output linearly.
    for (int32_t i : {0, 1, 250, 500, 999})
    {
        const float w = static_cast<float>(i) / 1000.0f * (65535.0f / 65536.0f);
        const float expected = 0.5f * (g * w + (65535.0f / 65536.0f - w));
        EXPECT_NEAR(f.block[2 * i], expected, 1e-5f) << i;
        EXPECT_NEAR(f.block[2 * i + 1], expected, 1e-5f) << i;
    }
    EXPECT_NEAR(f.block[2 * 1000], 0.5f * g, 1e-6f);
    EXPECT_NEAR(f.block[2 * 2047], 0.5f * g, 1e-6f);

    // Unchanged settings: no crossfade in the next block.
    f.Refill(0.5f);
    RunChannelStep(f.context, kStepEq);
    EXPECT_NEAR(f.block[0], 0.5f * g, 1e-6f);
}

TEST(ChannelSteps, MasterMonoAndBypass)
{
    ChannelFixture f(8);
    for (int32_t i = 0; i < 8; ++i)
    {
        f.block[2 * i] = 1.0f;
        f.block[2 * i + 1] = 0.0f;
    }
    f.context.master->mc_Flags |= MC_F_MONO;
    ApplyMasterMono(f.context, f.block.data(), 8);
    EXPECT_FLOAT_EQ(f.block[6], 0.5f);
    EXPECT_FLOAT_EQ(f.block[7], 0.5f);

    // The master's bypass bit: the effect objects of tracks do not run.
    std::vector<int> log;
    GainInsert effect(0.0f, &log, 2);
    ChannelInsert* effects[1] = {&effect};
    f.channel->mc_Effects = effects;
    f.channel->mc_EffectCount = 1;
    f.channel->mc_Flags |= MC_F_INSERTS_ON;
    f.context.master->mc_Flags |= MC_F_MASTER_BYPASS;
    RunChannelStep(f.context, kStepEffects);
    EXPECT_TRUE(log.empty());
}

TEST(VolumeStage, FaderStepBecomesA256FrameRamp)
{
    ChannelFixture f(512, 2, 1.0f);
    f.channel->mc_Volume = -32768.0f;
    VolumeStage(f.context, false);
    EXPECT_EQ(f.block[0], 0.0f); // first block: no ramp from an unset value

    f.channel->mc_Volume = 0.0f; // about half gain
    f.Refill(1.0f);
    VolumeStage(f.context, false);
    const float end = static_cast<int32_t>(32768.0f * 16384.0f / 65535.0f) / 16384.0f * 65535.0f / 65536.0f;
    EXPECT_EQ(f.block[0], 0.0f);
    EXPECT_NEAR(f.block[2 * 128], end * 0.5f, 1e-5f);
    EXPECT_NEAR(f.block[2 * 255 + 1], end * 255.0f / 256.0f, 1e-5f);
    EXPECT_NEAR(f.block[2 * 256], 32768.0f / 65535.0f, 1e-6f);
    EXPECT_NEAR(f.block[2 * 511 + 1], 32768.0f / 65535.0f, 1e-6f);

    // Re-armed levels: the next change jumps without a ramp.
    ResetChannelLevels(f.channel.get());
    f.channel->mc_Volume = 32767.0f;
    f.Refill(1.0f);
    VolumeStage(f.context, false);
    EXPECT_FLOAT_EQ(f.block[0], 1.0f);
}

TEST(VolumeStage, ShortBlockRampsWholeBlockAndSecondVolumeNeedsAValue)
{
    ChannelFixture f(100, 1, 1.0f);
    VolumeStage(f.context, false);
    f.channel->mc_Volume = -32768.0f;
    f.Refill(1.0f);
    VolumeStage(f.context, false);
    EXPECT_NEAR(f.block[0], 65535.0f / 65536.0f, 1e-5f);
    EXPECT_NEAR(f.block[50], 0.5f * 65535.0f / 65536.0f, 1e-4f);

    f.Refill(1.0f);
    EXPECT_EQ(VolumeStage(f.context, true), 0); // no second volume: the fader is not applied twice
    EXPECT_EQ(f.block[3], 1.0f);
}

TEST(PanStage, PanChangeCrossfadesOldAndNewPan)
{
    ChannelFixture f(512, 2, 1.0f);
    PanStage(f.context, false, nullptr); // centre, remembered
    EXPECT_EQ(f.block[1], 1.0f);
    f.channel->mc_Pan = -32768.0f; // hard left
    f.Refill(1.0f);
    PanStage(f.context, false, nullptr);
    // The right side falls linearly from the old pan (1) to the new pan (0) over 256 frames.
    EXPECT_NEAR(f.block[1], 1.0f, 1e-6f);
    EXPECT_NEAR(f.block[2 * 128 + 1], 0.5f, 1e-6f);
    EXPECT_NEAR(f.block[2 * 256 + 1], 0.0f, 1e-6f);
    EXPECT_NEAR(f.block[2 * 300], 1.0f, 1e-6f);

    // The skip flag leaves the block alone unless forced.
    f.channel->mc_PanFlags |= MC_PAN_SKIP_STEREO_PAN;
    f.Refill(1.0f);
    PanStage(f.context, false, nullptr);
    EXPECT_EQ(f.block[2 * 300 + 1], 1.0f);
}

TEST(StereoTools, ModesInvertsAndDualPan)
{
    auto frame = [](PanRecord r, bool post) {
        float b[2] = {1.0f, 0.25f};
        const int32_t result = StereoTools(r, b, 1, post, false);
        return std::tuple<float, float, int32_t>(b[0], b[1], result);
    };
    EXPECT_EQ(frame({1, 0, 0, 0}, false), std::make_tuple(1.0f, 1.0f, 0));
    EXPECT_EQ(frame({2, 0, 0, 0}, false), std::make_tuple(0.25f, 0.25f, 0));
    EXPECT_EQ(frame({3 | PanInvertRight, 0, 0, 0}, false), std::make_tuple(0.25f, -1.0f, 0));
    EXPECT_EQ(frame({3, 0, 0, 0}, true), std::make_tuple(1.0f, 0.25f, 0)); // post: plain does nothing
    // Balance with a crossfeed: asks for the post call, which applies it.
    EXPECT_EQ(std::get<2>(frame({PanBalance, 0, 0, 0.5f}, false)), ToolsCallAgainPost);
    EXPECT_EQ(frame({PanBalance, 0, 0, 0.5f}, true), std::make_tuple(1.0f - 0.125f, 0.25f - 0.5f, 0));
    // Dual pan hard left and hard right changes nothing.
    EXPECT_EQ(frame({PanDual, 0, -32768.0f, 1.0f}, false),
              std::make_tuple(1.0f, 0.25f, ToolsPanDone | ToolsNoCurvePan));
    float k[4];
    EXPECT_FALSE(DualPanCoefficients(-1.0f, 1.0f, 0, k));
    ASSERT_TRUE(DualPanCoefficients(0.0f, 0.0f, 16384, k));
    EXPECT_FLOAT_EQ(k[0], 0.5f); // centre at depth 0.5: both sides 0.5 into each output
    EXPECT_FLOAT_EQ(k[3], 0.5f);
}

TEST(MuteFade, FadesOverAtMost256Frames)
{
    std::vector<float> b(2 * 400, 1.0f);
    ApplyMuteFade(TrackStateBecameSilent, b.data(), 400, 2);
    EXPECT_NEAR(b[0], 16383.0f / 16384.0f * 65535.0f / 65536.0f, 1e-6f);
    EXPECT_EQ(b[2 * 256], 0.0f);
    EXPECT_EQ(b[2 * 399 + 1], 0.0f);
    std::vector<float> c(100, 1.0f);
    ApplyMuteFade(TrackStateBecameAudible, c.data(), 100, 1);
    EXPECT_EQ(c[0], 0.0f);
    EXPECT_NEAR(c[50], 0.5f * 16383.0f / 16384.0f * 65535.0f / 65536.0f, 1e-5f);
}

TEST(ChannelSteps16, OrderStringOnSixteenBitBlocks)
{
    EngineFormatGuard format(kEngine16Bit);
    auto channel = std::make_unique<MixerChannel>();
    auto master = std::make_unique<MixerChannel>();
    InitMixerChannel(channel.get());
    InitMixerChannel(master.get());
    PrepareChannelEngine(channel.get(), 512);
    GainInsert half(0.5f, nullptr, 0);
    ChannelInsert* effects[1] = {&half};
    channel->mc_Effects = effects;
    channel->mc_EffectCount = 1;
    const uint8_t order[] = {67, 200, 71, 0};
    std::memcpy(channel->mc_Order, order, sizeof order);

    std::vector<int16_t> block(2 * 512, 0);
    TrackRenderContext x;
    x.channel = channel.get();
    x.master = master.get();
    x.frames = 512;
    x.channels = 1;
    for (int32_t i = 0; i < 512; ++i)
        block[i] = 16000;
    EXPECT_EQ(RunChannelOrder16(x, block.data()), 2);
    EXPECT_EQ(block[0], 8000); // expanded, halved, fader at unity
    EXPECT_EQ(block[2 * 511 + 1], 8000);

    // A fader step ramps over 256 frames.
    channel->mc_Volume = -32768.0f;
    std::fill(block.begin(), block.end(), int16_t{16000});
    RunChannelOrder16(x, block.data());
    EXPECT_NEAR(block[0], 8000, 2);
    EXPECT_NEAR(block[2 * 128], 4000, 40);
    EXPECT_EQ(block[2 * 256], 0);

    // The master's mono bit: both sides carry the mean.
    std::vector<int16_t> s = {1000, 3000, -2000, 0};
    master->mc_Flags |= MC_F_MONO;
    ApplyMasterMono16(x, s.data(), 2);
    EXPECT_EQ(s, (std::vector<int16_t>{2000, 2000, -1000, -1000}));
    FreeChannelEngine(channel.get());
}

TEST(ChannelSteps, ExtraChannelsRunTheirOwnSections)
{
    ChannelFixture f(64);
    std::unique_ptr<MixerChannel> extra[3];
    MixerChannel* records[3];
    std::vector<float> buffers[3];
    float* table[3];
    for (int32_t i = 0; i < 3; ++i)
    {
        extra[i] = std::make_unique<MixerChannel>();
        InitMixerChannel(extra[i].get());
        PrepareChannelEngine(extra[i].get(), 64);
        records[i] = extra[i].get();
        buffers[i].assign(64, 0.5f);
        table[i] = buffers[i].data();
    }
    f.context.extraChannels = 3;
    f.context.extraChannelRecords = records;
    f.context.channelBuffers = table;
    f.context.channelBufferCount = 3;
    extra[1]->mc_Flags &= ~MC_F_EQ_OFF;
    extra[1]->mc_Eq.outputGain = 6.0f;
    GainInsert twice(2.0f, nullptr, 0);
    extra[2]->mc_Plugins = &twice;
    extra[2]->mc_Flags |= MC_F_INSERTS_ON;
    RunChannelStep(f.context, kStepEq);
    RunChannelStep(f.context, kStepInsertsA);
    EXPECT_EQ(twice.lastFlags & (InsertFlagPreFaderOnly | InsertFlagPostFaderOnly), InsertFlagPreFaderOnly);
    EXPECT_EQ(buffers[0][10], 0.5f);
    EXPECT_NEAR(buffers[1][10], 0.5f * 1.99526f, 1e-4f);
    EXPECT_EQ(buffers[2][10], 1.0f);

    // Each channel keeps its own fader memory: a step ramps over 256 frames (here the block).
    RunChannelStep(f.context, kStepVolume);
    extra[0]->mc_Volume = -32768.0f;
    RunChannelStep(f.context, kStepVolume);
    EXPECT_NEAR(buffers[0][0], 0.5f * 65535.0f / 65536.0f, 1e-5f);
    EXPECT_NEAR(buffers[0][32], 0.5f * 0.5f, 1e-3f);
    EXPECT_EQ(buffers[2][10], 1.0f); // unchanged fader: unity
    for (auto& e : extra)
        FreeChannelEngine(e.get());
}

TEST(ChannelSteps, SideChainInputComesFromTheChannelsRenderBufferThroughTheSecondEq)
{
    ChannelFixture f(64);
    MixerChannel& ch = *f.channel;
    std::vector<float> temp(64 * 2 + 4), out(64 * 2, 9.0f);
    // No side-chain buffer yet: nothing to read.
    EXPECT_EQ(ProcessChannelBufferEq(&ch, 44100, 0, out.data(), 16, 0, 1, temp.data()), 0);

    // Slot 35 serves render slot 0, slot 36 the others; frames it lacks are silence.
    std::vector<float> frames(2 * 40);
    for (int32_t i = 0; i < 40; ++i)
    {
        frames[2 * i] = 0.5f;
        frames[2 * i + 1] = -0.25f;
    }
    ASSERT_EQ(RenderBufferEnsure(&ch.mc_RenderBuffers[kSideChainSlotMain], 64 * 8), 2);
    ch.mc_RenderBuffers[kSideChainSlotMain].rb_FrameBytes = 8;
    ASSERT_EQ(RenderBufferMix(&ch.mc_RenderBuffers[kSideChainSlotMain], 0, frames.data(), 0, 40, MixForceFloat,
                              nullptr),
              1);
    ASSERT_EQ(ProcessChannelBufferEq(&ch, 44100, 0, out.data(), 16, 30, 1, temp.data()), 1);
    EXPECT_EQ(out[0], 0.5f);  // mode 1: the left side, one value a frame
    EXPECT_EQ(out[9], 0.5f);
    EXPECT_EQ(out[10], 0.0f); // frame 40 onwards is not held
    EXPECT_EQ(ProcessChannelBufferEq(&ch, 44100, 3, out.data(), 16, 0, 1, temp.data()), 0) << "slot 36 is empty";

    // The second equaliser runs when switched on; the keep bit reuses the last temp block.
    ch.mc_Eq2.outputGain = -6.0f;
    ch.mc_Eq2.Flags() |= EQ_F_EQ2_ON;
    ProcessChannelBufferEq(&ch, 44100, 0, out.data(), 8, 0, 2, temp.data());
    const float g = static_cast<int32_t>(std::pow(10.0f, -6.0f / 20.0f) * 65535.1f) / 65535.0f;
    EXPECT_NEAR(out[0], -0.25f * g, 1e-6f);
    ch.mc_RenderBuffers[kSideChainSlotMain].rb_ValidFrames = 0;
    ProcessChannelBufferEq(&ch, 44100, 0, out.data(), 8, 0, 1 | kSideChainKeepTemp, temp.data());
    EXPECT_NEAR(out[0], 0.5f * g, 1e-6f);
}

TEST(ChannelSteps, EqAutomationWritesItsParametersPerSubBlock)
{
    ChannelFixture f(512);
    // Parameter 0 is the output gain; the curve is 0 dB before position 1300 and -6 dB after.
    struct GainParameters : EqParameterHost
    {
        int32_t ParameterCount() override { return 1; }
        void SetParameter(EqRecord& eq, int32_t, float value) override
        {
            eq.outputGain = value;
            ++writes;
        }
        float CurveValueAt(const AutomationCurve*, int64_t position) override
        {
            lastPosition = position;
            return position < 1300 ? 0.0f : -6.0f;
        }
        int32_t writes = 0;
        int64_t lastPosition = -1;
    } host;
    EqAutomationCurve curves[2];
    curves[1].parameter = 5; // the section has no such parameter: skipped
    EqAutomation automation;
    automation.curves = curves;
    automation.curveCount = 2;
    automation.host = &host;
    automation.enabled = true;
    automation.subBlockFrames = 256;
    automation.latency = 40;
    f.context.position = 1000;
    EqRecord& eq = f.channel->mc_Eq;
    ProcessTrackEq(f.context, eq, nullptr, nullptr, &automation);
    // First sub-block: the curve at 1000 + 256 - 40 (0 dB); the second at 1472 (-6 dB).
    EXPECT_EQ(host.writes, 2);
    EXPECT_EQ(host.lastPosition, 1000 + 512 - 40);
    const float g = static_cast<int32_t>(std::pow(10.0f, -6.0f / 20.0f) * 65535.1f) / 65535.0f;
    EXPECT_NEAR(f.block[2 * 255], 0.5f, 1e-6f);
    EXPECT_NEAR(f.block[2 * 256], 0.5f * g, 1e-6f);
    EXPECT_TRUE(eq.Flags() & EQ_F_AUTOMATED);
    EXPECT_TRUE(curves[1].lastApplied == kUnsetValue);

    // A grouped pass of another render slot repeats the values slot 0 wrote, in one block.
    f.Refill(0.5f);
    f.context.mode = ContextModeGroupedPass;
    f.context.renderSlot = 2;
    curves[0].lastApplied = 0.0f;
    ProcessTrackEq(f.context, eq, nullptr, nullptr, &automation);
    EXPECT_EQ(host.writes, 3);
    EXPECT_NEAR(f.block[2 * 511], 0.5f, 1e-6f);

    // Automation off: nothing is written and the record is no longer marked.
    automation.enabled = false;
    f.context.mode = 0;
    ProcessTrackEq(f.context, eq, nullptr, nullptr, &automation);
    EXPECT_EQ(host.writes, 3);
    EXPECT_FALSE(eq.Flags() & EQ_F_AUTOMATED);
}
