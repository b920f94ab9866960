#include "playback/SourceCallbacks.h"
#include "model/records/PlayListEntry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace halmora;

namespace
{
// Mono source whose value is its frame position.
class RampReader : public ObjectSourceReader
{
public:
    int32_t Channels() const override { return 1; }
    int64_t LengthFrames() const override { return 100000; }
    int32_t Read(int64_t position, int32_t frames, float* destination) override
    {
        for (int32_t i = 0; i < frames; ++i)
            destination[i] = static_cast<float>(position + i);
        return 1;
    }
};

class RampHost : public ObjectRenderHost
{
public:
    ObjectSourceReader* SourceOf(const PlayListEntry&) override { return &reader; }
    RampReader reader;
};

struct JobFixture
{
    RampHost host;
    ObjectRenderEnv env;
    PlayListEntry object{};
    std::vector<float> buffer, scratch;
    SourceJob job;

    JobFixture(int32_t frames, int64_t sourceStart, int64_t sourceEnd)
    {
        env.host = &host;
        object.ple_SourceStart = sourceStart;
        object.ple_SourceEnd = sourceEnd;
        buffer.assign(static_cast<size_t>(frames) * 2, -1.0f);
        scratch.assign(2048, 0.0f);
        job.object = &object;
        job.env = &env;
        job.buffer = buffer.data();
        job.bufferBytes = frames * 8;
        job.scratch = scratch.data();
        job.pieceFrames = 256;
        job.sourcePosition = sourceStart;
    }
    std::vector<std::string> Texts() const
    {
        std::vector<std::string> t;
        for (int32_t i = 0; i < job.markerCount; ++i)
            t.push_back(job.markers[i].text);
        return t;
    }
};
} // namespace

TEST(SourceCallbacks, FirstCallMarkersAndKinds)
{
    JobFixture f(64, 0, 5000);
    f.job.writtenTempo = 120.0;
    f.job.analysedTempo = 99.0;
    f.job.hasSourceProject = true;
    f.job.sourceProjectLength = 88200;
    EXPECT_EQ(ObjectSourceCallback(f.job), 1);
    EXPECT_EQ(f.Texts(), (std::vector<std::string>{"BPM_W_120", "LEN_F_88200", "LEN_O_5000"}));
    EXPECT_NE(f.job.flags & SourceJobFilled, 0u);
    // Later calls carry no first-call markers; a mono source plays on both sides.
    ObjectSourceCallback(f.job);
    EXPECT_EQ(f.job.markerCount, 0);
    EXPECT_EQ(f.buffer[0], 64.0f);
    EXPECT_EQ(f.buffer[1], 64.0f);

    f.job.sampleKind = 3;
    EXPECT_EQ(ObjectSourceCallback(f.job), -1);
    f.job.object = nullptr;
    EXPECT_EQ(ObjectSourceCallback(f.job), 0);
}

TEST(SourceCallbacks, DataEndOnceWithBeat)
{
    JobFixture f(600, 0, 1000);
    ASSERT_EQ(FeedObjectSource(f.job), 1);
    EXPECT_EQ(f.job.markerCount, 1); // LEN_O only
    ASSERT_EQ(FeedObjectSource(f.job), 1);
    ASSERT_EQ(f.Texts(), (std::vector<std::string>{"Data end", "Beat"}));
    EXPECT_EQ(f.job.markers[0].position, 1000);
    EXPECT_EQ(f.job.markers[0].value, 1000.0);
    EXPECT_EQ(f.buffer[2 * 399], 999.0f);
    EXPECT_EQ(f.buffer[2 * 400], 0.0f); // beyond the data: zeroed
    // Past the end: silence and no further markers.
    ASSERT_EQ(FeedObjectSource(f.job), 1);
    EXPECT_EQ(f.job.markerCount, 0);
    EXPECT_EQ(f.buffer[0], 0.0f);
}

TEST(SourceCallbacks, LoopWrapsAddLoopEndAndBeat)
{
    JobFixture f(300, 0, 5000);
    f.object.ple_Flags = ObjectFlagLoop;
    f.object.ple_LoopStart = 100;
    f.object.ple_LoopEnd = 200;
    f.job.sourcePosition = 150;
    ASSERT_EQ(FeedObjectSource(f.job), 1);
    std::vector<int64_t> wraps;
    for (int32_t i = 0; i < f.job.markerCount; ++i)
        if (std::string(f.job.markers[i].text) == "Loop end")
        {
            wraps.push_back(f.job.markers[i].position);
            EXPECT_EQ(std::string(f.job.markers[i + 1].text), "Beat");
        }
    EXPECT_EQ(wraps, (std::vector<int64_t>{50, 150, 250}));
    EXPECT_EQ(f.buffer[2 * 49], 199.0f);
    EXPECT_EQ(f.buffer[2 * 50], 100.0f);
    EXPECT_EQ(f.buffer[2 * 299 + 1], 149.0f);
    EXPECT_EQ(AdvanceJobCounter(&f.job, 300), 300);
    EXPECT_EQ(AdvanceJobCounter(nullptr, 300), -1);
}

TEST(SourceCallbacks, UnitWindowIsPulledInPiecesAndMovesTheEnginePosition)
{
    struct Window : UnitSpanRenderer
    {
        int64_t RenderSpan(float* buffer, int32_t channels, int64_t position, int32_t frames, bool forward) override
        {
            spans.push_back(frames);
            for (int32_t i = 0; i < frames; ++i)
                for (int32_t c = 0; c < channels; ++c)
                    buffer[i * channels + c] = static_cast<float>(forward ? position + i : position - i);
            return forward ? position + frames : position - frames;
        }
        void PrepareAutomation(int64_t position) override { automationAt = position; }
        std::vector<int32_t> spans;
        int64_t automationAt = -1;
    } window;
    std::vector<float> out(2 * 100, 7.0f);
    UnitSourceJob job;
    EXPECT_EQ(UnitRenderCallback(job), 0);
    job.renderer = &window;
    job.sampleKind = 5;
    EXPECT_EQ(UnitRenderCallback(job), -1);
    job.sampleKind = 7;
    job.buffer = out.data();
    job.bufferBytes = 100 * 8;
    job.pieceFrames = 40;
    job.enginePosition = 1000;
    job.automationCount = 1;
    job.rate = 2.0;
    ASSERT_EQ(UnitRenderCallback(job), 1);
    EXPECT_EQ(window.spans, (std::vector<int32_t>{40, 40, 20}));
    EXPECT_EQ(out[2 * 99 + 1], 1099.0f);
    EXPECT_EQ(job.enginePosition, 1100);
    EXPECT_EQ(window.automationAt, 500);
    job.forward = false;
    job.sampleKind = 6; // mono: 4 bytes a frame
    ASSERT_EQ(UnitRenderCallback(job), 1);
    EXPECT_EQ(out[0], 1100.0f);
    EXPECT_EQ(out[199], 901.0f);
    EXPECT_EQ(job.enginePosition, 900);
}
