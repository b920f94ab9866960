// The pull kind: an effect's input comes through the fill function of its render context, a
// connected source effect, or, in a linked chain, the member before it.
#include "TestEffects.h"
#include "osal/ThreadSlots.h"
#include "platform/kernel/Threads.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace pull_test
{
// The engine side of a render: 16-bit mono frames 1, 2, 3 ... from the context's start frame,
// counted per fill; a fill answering 0 fails the block.
struct Source
{
    int32_t fills = 0;
    int64_t lastStart = -1;
    int64_t delivered = 0; // frames since the context's start frame
    bool fail = false;
    bool addMarker = false;
};

int32_t FillRamp(EffectRenderContext* context)
{
    auto* source = static_cast<Source*>(context->source.object);
    ++source->fills;
    if (source->fail)
        return 0;
    if (context->startFrame != source->lastStart)
    {
        source->lastStart = context->startFrame;
        source->delivered = 0;
    }
    EXPECT_EQ(context->inputFormat, AE_SF_INT16_MONO);
    auto* out = static_cast<int16_t*>(context->output);
    for (int32_t i = 0; i < context->length / 2; ++i)
        out[i] = static_cast<int16_t>(context->startFrame + source->delivered++ + 1);
    if (source->addMarker)
    {
        auto* marker = new TAEMarker();
        marker->kind = kMarkerBeat;
        marker->position = source->delivered;
        context->markers->AddTail(marker);
    }
    return 1;
}

EffectRenderSource ObjectSource(Source& source)
{
    EffectRenderSource record;
    record.kind = 4;
    record.object = &source;
    return record;
}

EffectFormat PullFormat(int32_t blockBytes)
{
    EffectFormat f;
    f.flags = AE_KIND_PULL;
    f.blockSize = blockBytes;
    f.channelCount = 1;
    return f;
}

// A float gain that asks for float input, so that a 16-bit source reaches it converted.
TestGain* FloatGain(float gain, int32_t type = 500)
{
    auto* e = new TestGain(gain, type);
    e->SetEffectFlags(AE_FLAG_NEEDS_FLOAT);
    return e;
}

TestOffset* FloatOffset(float offset)
{
    auto* e = new TestOffset(offset);
    e->SetEffectFlags(AE_FLAG_NEEDS_FLOAT);
    return e;
}

// What the ramp gives at a frame, as a float sample.
float RampAt(int64_t frame)
{
    return static_cast<float>(frame + 1) / 32768.0f;
}

struct PlayThread
{
    PlayThread() { SetPlayThreadId(GetCurrentThreadId()); }
    ~PlayThread() { SetPlayThreadId(0); }
};

constexpr int32_t kFrames = 64;
constexpr int32_t kStereoBytes = kFrames * 8;

TEST(PullEffect, GivesItsSourceConvertedToTheHostFormat)
{
    PlayThread audio;
    auto* gain = FloatGain(2.0f);
    EffectFormat f = PullFormat(kStereoBytes);
    ASSERT_EQ(gain->GlobalPlayStart(&f), 0);
    Source source;
    const EffectRenderSource record = ObjectSource(source);
    // Three blocks from 16-bit mono input to float stereo output: every frame exactly once,
    // calculated in float mono, doubled into both channels.
    for (int32_t block = 0; block < 3; ++block)
    {
        std::vector<float> out(kFrames * 2, -9.0f);
        EXPECT_EQ(gain->RenderOffline(out.data(), kStereoBytes, &record, block * kFrames, AE_SF_INT16_MONO,
                                      AE_SF_FLOAT_STEREO, &FillRamp),
                  0);
        int32_t wrong = 0;
        for (int32_t i = 0; i < kFrames; ++i)
        {
            const float expected = 2.0f * RampAt(block * kFrames + i);
            wrong += out[2 * i] != expected || out[2 * i + 1] != expected;
        }
        EXPECT_EQ(wrong, 0) << "block " << block;
    }
    EXPECT_EQ(source.fills, 3);
    EXPECT_EQ(gain->GetPosition(3), 3 * kFrames);

    // A failed fill leaves the whole block silent.
    source.fail = true;
    std::vector<float> out(kFrames * 2, -9.0f);
    EXPECT_EQ(gain->RenderOffline(out.data(), kStereoBytes, &record, 3 * kFrames, AE_SF_INT16_MONO,
                                  AE_SF_FLOAT_STEREO, &FillRamp),
              AE_ERR_FAILED);
    EXPECT_EQ(out, std::vector<float>(kFrames * 2, 0.0f));
    gain->GlobalPlayStop();
    gain->Release();
}

TEST(PullEffect, ANewPositionRestartsOnlyEffectsThatAskForIt)
{
    PlayThread audio;
    for (const bool restarts : {false, true})
    {
        SCOPED_TRACE(restarts);
        auto* gain = FloatGain(1.0f);
        if (restarts)
            gain->SetEffectFlags(AE_FLAG_RESTART_ON_SEEK);
        EffectFormat f = PullFormat(kFrames * 4);
        ASSERT_EQ(gain->GlobalPlayStart(&f), 0);
        Source source;
        const EffectRenderSource record = ObjectSource(source);
        std::vector<float> out(kFrames);
        for (const int64_t start : {int64_t{0}, int64_t{1000}})
            gain->RenderOffline(out.data(), kFrames * 4, &record, start, AE_SF_INT16_MONO, AE_SF_FLOAT_MONO,
                                &FillRamp);
        // A restart reads from the new position; without one the stream runs on.
        EXPECT_EQ(out[0], RampAt(restarts ? 1000 : kFrames));
        EXPECT_EQ(gain->GetPosition(3), restarts ? 1000 + kFrames : 2 * kFrames);
        gain->GlobalPlayStop();
        gain->Release();
    }
}

TEST(PullEffect, RenderContextAnswers)
{
    TestGain e(1.0f);
    EffectFormat f = PullFormat(256);
    ASSERT_EQ(e.GlobalPlayStart(&f), 0);
    EffectRenderSource record;
    record.kind = 7;
    EXPECT_EQ(e.SetRenderContext(&record, 0, &FillRamp), AE_ERR_RANGE);
    EXPECT_EQ(e.GetRenderContext(), nullptr);
    EXPECT_FALSE(e.TestStateFlag(EFFECT_HAS_ASYNCH_FILL_FUNC));
    record.kind = 0;
    EXPECT_EQ(e.SetRenderContext(&record, -1, &FillRamp), AE_ERR_NULL);
    EXPECT_EQ(e.SetRenderContext(nullptr, 0, &FillRamp), AE_ERR_NULL);
    EXPECT_EQ(e.SetRenderContext(&record, 0, &FillRamp), 0);
    EXPECT_TRUE(e.TestStateFlag(EFFECT_HAS_ASYNCH_FILL_FUNC));
    EXPECT_EQ(e.ConnectSource(nullptr), AE_ERR_NULL);

    // Local play without a fill function has no input to calculate.
    EXPECT_EQ(e.SetRenderContext(&record, 0, nullptr), 0);
    e.SetFormatValue(4, AE_SF_FLOAT_MONO);
    e.SetFormatValue(5, AE_SF_FLOAT_MONO);
    ASSERT_EQ(e.LocalPlayStart(0), 0);
    float block[16] = {};
    EXPECT_EQ(e.ProcessBuffered(block, sizeof block, nullptr, nullptr), AE_ERR_STATE);
    // Stopping drops the context.
    e.LocalPlayStop();
    EXPECT_EQ(e.GetRenderContext(), nullptr);
    e.GlobalPlayStop();
}

// Starts a pull effect on float mono with a render context of the ramp.
void StartOnRamp(IAudioEffect& e, const EffectRenderSource& record)
{
    EffectFormat f = PullFormat(kFrames * 4);
    ASSERT_EQ(e.GlobalPlayStart(&f), 0);
    e.SetFormatValue(4, AE_SF_INT16_MONO);
    e.SetFormatValue(5, AE_SF_FLOAT_MONO);
    ASSERT_EQ(e.SetRenderContext(&record, 0, &FillRamp), 0);
    ASSERT_EQ(e.LocalPlayStart(0), 0);
}

TEST(PullEffect, ConnectedSourceDeliversItsOutputAndIsHeldWhileConnected)
{
    PlayThread audio;
    Source source;
    const EffectRenderSource record = ObjectSource(source);
    auto* first = FloatGain(2.0f);
    StartOnRamp(*first, record);
    auto* second = new TestGain(3.0f);
    EffectFormat f = PullFormat(kFrames * 4);
    ASSERT_EQ(second->GlobalPlayStart(&f), 0);
    second->SetFormatValue(4, AE_SF_FLOAT_MONO);
    second->SetFormatValue(5, AE_SF_FLOAT_MONO);
    ASSERT_EQ(second->ConnectSource(first), 0);
    EXPECT_EQ(first->GetRefCount(), 2);
    ASSERT_EQ(second->LocalPlayStart(0), 0);
    std::vector<float> out(kFrames);
    EXPECT_EQ(second->ProcessBuffered(out.data(), kFrames * 4, nullptr, nullptr), 0);
    EXPECT_EQ(out[5], 6.0f * RampAt(5));
    second->LocalPlayStop();
    EXPECT_EQ(first->GetRefCount(), 1);
    second->GlobalPlayStop();
    second->Release();
    first->GlobalPlayStop();
    first->Release();
}

// A chain of pull-kind members rendering from 16-bit mono input into float stereo.
struct LinkedChain
{
    CAudioEffChain* chain = new CAudioEffChain();
    Source source;
    EffectRenderSource record = ObjectSource(source);
    int64_t frame = 0;

    explicit LinkedChain(std::initializer_list<IAudioEffect*> members)
    {
        for (IAudioEffect* e : members)
            chain->AddEffect(e);
        EffectFormat f = PullFormat(kStereoBytes);
        EXPECT_EQ(chain->GlobalPlayStart(&f), 0);
    }
    ~LinkedChain()
    {
        chain->GlobalPlayStop();
        chain->Release();
    }
    // countAllocations: the render call alone is counted.
    std::vector<float> Render(int32_t* answer = nullptr, bool countAllocations = false)
    {
        std::vector<float> out(kFrames * 2, -9.0f);
        effects_test_alloc::counting = countAllocations;
        const int32_t r = chain->RenderOffline(out.data(), kStereoBytes, &record, frame, AE_SF_INT16_MONO,
                                               AE_SF_FLOAT_STEREO, &FillRamp);
        effects_test_alloc::counting = false;
        if (answer != nullptr)
            *answer = r;
        frame += kFrames;
        return out;
    }
};

// Frames of a stereo block that differ from f(frame) in either channel.
template <class F>
int32_t WrongFrames(const std::vector<float>& out, int64_t firstFrame, F f)
{
    int32_t wrong = 0;
    for (int32_t i = 0; i < kFrames; ++i)
    {
        const float expected = f(RampAt(firstFrame + i));
        wrong += std::fabs(out[2 * i] - expected) > 1e-6f || std::fabs(out[2 * i + 1] - expected) > 1e-6f;
    }
    return wrong;
}

TEST(LinkedChain, ThreeMembersRenderOfflineInOrderWithoutAllocating)
{
    PlayThread audio;
    LinkedChain run({FloatGain(2.0f), FloatOffset(1.0f), FloatGain(3.0f)});
    int32_t answer = -99;
    std::vector<float> out = run.Render(&answer);
    EXPECT_EQ(answer, 0);
    EXPECT_EQ(WrongFrames(out, 0, [](float v) { return (v * 2.0f + 1.0f) * 3.0f; }), 0);

    // Each member works in float mono; only the last one gives the chain's float stereo.
    const std::vector<IAudioEffect*> members = run.chain->GetMembers();
    int32_t formats[3][2] = {};
    for (size_t i = 0; i < members.size(); ++i)
    {
        members[i]->GetFormatValue(4, &formats[i][0]);
        members[i]->GetFormatValue(5, &formats[i][1]);
    }
    const int32_t expected[3][2] = {{AE_SF_INT16_MONO, AE_SF_FLOAT_MONO},
                                    {AE_SF_FLOAT_MONO, AE_SF_FLOAT_MONO},
                                    {AE_SF_FLOAT_MONO, AE_SF_FLOAT_STEREO}};
    EXPECT_EQ(std::memcmp(formats, expected, sizeof formats), 0);

    // Once running, a block allocates nothing and reads the source exactly once.
    effects_test_alloc::allocations = 0;
    for (int32_t b = 1; b < 4; ++b)
    {
        out = run.Render(nullptr, true);
        EXPECT_EQ(WrongFrames(out, b * kFrames, [](float v) { return (v * 2.0f + 1.0f) * 3.0f; }), 0);
    }
    EXPECT_EQ(effects_test_alloc::allocations.load(), 0);
    EXPECT_EQ(run.source.fills, 4);
}

TEST(LinkedChain, AnEffectAddedWhilePlayingIsConnectedAtOnce)
{
    PlayThread audio;
    LinkedChain run({FloatGain(2.0f)});
    run.Render();
    ASSERT_TRUE(run.chain->TestStateFlag(EFFECT_LOCAL_PLAYING));
    auto* added = FloatGain(10.0f);
    EXPECT_EQ(run.chain->AddEffect(added), 0);
    int32_t input = 0;
    added->GetFormatValue(4, &input);
    EXPECT_EQ(input, AE_SF_FLOAT_STEREO); // the last member's output
    const std::vector<float> out = run.Render();
    EXPECT_EQ(WrongFrames(out, kFrames, [](float v) { return v * 20.0f; }), 0);
    EXPECT_EQ(run.source.fills, 2);
}

TEST(LinkedChain, EmptyOrBypassedChainHandsItsInputOn)
{
    PlayThread audio;
    LinkedChain empty({});
    EXPECT_EQ(WrongFrames(empty.Render(), 0, [](float v) { return v; }), 0);
    LinkedChain bypassed({FloatGain(2.0f), FloatGain(3.0f)});
    bypassed.chain->SetBypass(true, true);
    EXPECT_EQ(WrongFrames(bypassed.Render(), 0, [](float v) { return v; }), 0);
    EXPECT_EQ(bypassed.source.fills, 1);
}

// Wants the markers of its input, as a tempo effect does.
class MarkerReader : public TestGain
{
public:
    MarkerReader() : TestGain(1.0f) { SetEffectFlags(AE_FLAG_NEEDS_FLOAT); }
    void OnBeforeFill() override { static_cast<EffectRenderContext*>(GetRenderContext())->flags |= kRenderCollectMarkers; }
    int32_t Markers() { return static_cast<EffectRenderContext*>(GetRenderContext())->markers->GetCount(); }
};

TEST(LinkedChain, MarkersOfTheInputReachTheMemberThatAsks)
{
    PlayThread audio;
    auto* reader = new MarkerReader();
    auto* other = FloatGain(1.0f);
    LinkedChain run({reader, other});
    run.source.addMarker = true;
    for (int32_t b = 0; b < 2; ++b)
    {
        run.Render();
        EXPECT_EQ(reader->Markers(), 1);
        EXPECT_EQ(static_cast<EffectRenderContext*>(other->GetRenderContext())->markers->GetCount(), 0);
    }
}

TEST(LinkedChain, FillFromPreviousAnswers)
{
    PlayThread audio;
    LinkedChain run({FloatGain(1.0f)});
    run.Render();
    IAudioEffect* member = run.chain->GetEffectAt(0);
    TestGain stranger(1.0f);
    float block[8] = {};
    struct Case
    {
        const char* name;
        int32_t kind;
        IAudioEffect* link;
        void* output;
        int32_t length;
        int32_t answer;
    };
    const Case cases[] = {
        {"not an effect source", 4, run.chain, block, 32, AE_ERR_RANGE},
        {"no chain named", 5, &stranger, block, 32, AE_ERR_NOT_IN_CHAIN},
        {"no link", 5, nullptr, block, 32, AE_ERR_NULL},
        {"no output", 5, run.chain, nullptr, 32, AE_ERR_RANGE},
        {"empty block", 5, run.chain, block, -4, AE_ERR_RANGE},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EffectRenderContext request;
        request.hasSource = true;
        request.source.kind = c.kind;
        request.source.link = c.link;
        request.source.member = member;
        request.output = c.output;
        request.length = c.length;
        EXPECT_EQ(run.chain->FillFromPrevious(&request), c.answer);
    }
    EXPECT_EQ(run.chain->FillFromPrevious(nullptr), AE_ERR_NULL);
    EXPECT_EQ(stranger.FillFromPrevious(nullptr), AE_ERR_NOT_A_CHAIN);
}

TEST(ChainBuffers, InputAndWorkBufferSets)
{
    CAudioEffChain chain;
    EXPECT_EQ(chain.GetInputBuffers(false), nullptr);
    EffectChannelBuffers* input = chain.GetInputBuffers(true);
    ASSERT_NE(input, nullptr);
    EXPECT_EQ(input->GetAttachedObject(), &chain);
    EXPECT_EQ(chain.GetInputBuffers(false), input);

    EffectChannelBuffers* work = chain.GetWorkBuffers(2, 64);
    ASSERT_NE(work, nullptr);
    EXPECT_EQ(work->GetChannelCount(), 2);
    EXPECT_EQ(work->GetChannelBytes(), 64);
    ASSERT_NE(work->GetChannel(1, 64), nullptr);
    work->GetChannel(1)[0] = 7;
    EXPECT_EQ(chain.GetWorkBuffers(2, 64)->GetChannel(1)[0], 7); // kept as it is
    work = chain.GetWorkBuffers(3, 128);
    EXPECT_EQ(work->GetChannelCount(), 3);
    EXPECT_NE(work->GetChannel(2, 128), nullptr);
    EXPECT_EQ(work->GetChannel(1)[0], 0); // laid out anew
    EXPECT_EQ(chain.GetWorkBuffers(0, 0), work);
}
} // namespace pull_test
