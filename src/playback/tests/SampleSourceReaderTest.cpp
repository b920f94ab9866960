// The object renderer reading real samples of the sample store through sample pointers.
#include "playback/SampleSourceReader.h"
#include "model/base/ExecListOps.h"
#include "model/records/NewProjekt.h"
#include "model/records/ObjectVolume.h"
#include "model/records/PlayListEntry.h"
#include "model/records/ProjectStore.h"
#include "model/records/SampleInfo.h"
#include "model/records/StorePools.h"
#include "model/store/SampleRecords.h"
#include "model/store/VPointer.h"
#include "model/tracks/SampleLife.h"
#include "playback/ObjectRender.h"

#include "EngineFormatGuard.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <vector>

using namespace halmora;

namespace
{
class SampleSourceReaderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Pool blocks are never given back (as in the program), so the pools live to the end of
        // the test program and their blocks stay reachable.
        static auto* keptPools = new std::vector<std::unique_ptr<StorePools>>;
        keptPools->push_back(std::make_unique<StorePools>());
        halmora::model::InitStorePools(keptPools->back().get());
        halmora::model::SetStorePools(keptPools->back().get());
        store_ = std::make_unique<ProjectStore>();
        InitList(&store_->sb_Projekts.cl_List, &store_->sb_Projekts.cl_Count);
        InitList(&store_->sb_PLProjekts.cl_List, &store_->sb_PLProjekts.cl_Count);
        InitList(&store_->sb_Pages.cl_List, &store_->sb_Pages.cl_Count);
        g_ProjectStore = store_.get();
    }
    void TearDown() override
    {
        for (SampleInfo* si : samples_)
            DeleteSample(nullptr, si, 0);
        g_ProjectStore = nullptr;
        halmora::model::SetStorePools(nullptr);
    }
    // A memory sample of `frames` frames holding value(frame, channel) in its raw scale.
    template <typename F> SampleInfo* Sample(int32_t bits, int32_t channels, int64_t frames, F value)
    {
        NewSample request{};
        request.ns_Length = frames; // frames: a stereo sample holds twice as many values
        request.ns_Bits = bits;
        request.ns_Flags = SI_KIND_MEMORY | SI_MEM_RAM | (channels == 2 ? SI_STEREO : 0);
        SampleInfo* si = CreateSample(nullptr, &request, nullptr, 0);
        if (!si)
            return nullptr;
        samples_.push_back(si);
        VPointer* vp = CreateSamplePointer(si, 0, VP_WRITE, __FILE__, __LINE__, 0);
        for (int64_t i = 0; vp && i < frames; ++i)
            for (int32_t c = 0; c < channels; ++c)
                WriteSampleRaw(vp, value(i, c));
        if (vp)
            FreeVPointer(vp, __FILE__, __LINE__);
        return si;
    }

    std::unique_ptr<ProjectStore> store_;
    std::vector<SampleInfo*> samples_;
};

class TableHost : public ObjectRenderHost
{
public:
    explicit TableHost(SampleSourceTable& table) : table_(table) {}
    ObjectSourceReader* SourceOf(const PlayListEntry& o) override { return table_.ReaderFor(o); }

private:
    SampleSourceTable& table_;
};

// The object renderer over a table of readers: the objects' sources opened, blocks of up to
// `capacity` frames rendered into a track buffer.
struct TableRig
{
    explicit TableRig(int32_t capacity) : objectBuffer(2 * static_cast<size_t>(capacity)), trackBuffer(objectBuffer)
    {
        env.host = &host;
    }
    int32_t Render(PlayListEntry& o, int64_t start, int32_t frames)
    {
        int32_t written = 0;
        return RenderObjectIntoTrack(env, o, nullptr, track, objectBuffer.data(), trackBuffer.data(), frames, 0, start,
                                     &written);
    }
    SampleSourceTable table;
    TableHost host{table};
    ObjectRenderEnv env;
    ObjectTrackView track;
    std::vector<float> objectBuffer, trackBuffer;
};

// An object playing the sample from its start for `frames` frames at unity.
PlayListEntry ObjectOn(SampleInfo* si, int64_t frames)
{
    PlayListEntry o{};
    o.ple_EndZeit = frames;
    halmora::model::SetObjectVolumeWord(o, 65535);
    o.ple_Gain = 65535;
    o.ple_SI = si;
    return o;
}
} // namespace

TEST_F(SampleSourceReaderTest, FormatsScaleToFullScaleAndOutsideIsSilence)
{
    struct Case
    {
        int32_t bits;
        float raw;
        float expected;
        bool integer; // the values need no cleaning
    } cases[] = {{16, 16384.0f, 0.5f, true}, {16, -32768.0f, -1.0f, true}, {8, 64.0f, 0.5f, true},
                 {32, 0.25f, 0.25f, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.bits);
        SampleInfo* si = Sample(c.bits, 1, 100, [&](int64_t, int32_t) { return c.raw; });
        ASSERT_NE(si, nullptr);
        SampleSourceReader reader;
        ASSERT_EQ(reader.Open(si), 1);
        EXPECT_EQ(reader.Channels(), 1);
        EXPECT_EQ(reader.LengthFrames(), 100);
        EXPECT_EQ(reader.ReadsIntegerValues(), c.integer);
        std::vector<float> b(8, 9.0f);
        ASSERT_EQ(reader.Read(96, 8, b.data()), 1);
        EXPECT_EQ(b[0], c.expected);
        EXPECT_EQ(b[3], c.expected);
        EXPECT_EQ(b[4], 0.0f); // past the end
        ASSERT_EQ(reader.Read(-2, 4, b.data()), 1);
        EXPECT_EQ(b[1], 0.0f); // before the start
        EXPECT_EQ(b[2], c.expected);
        EXPECT_EQ(si->si_PointerCount, 1);
        reader.Close();
        EXPECT_EQ(si->si_PointerCount, 0);
    }
    SampleSourceReader none;
    EXPECT_EQ(none.Open(nullptr), 0);
    std::vector<float> b(4, 9.0f);
    EXPECT_EQ(none.Read(0, 2, b.data()), 0);
    EXPECT_EQ(b[0], 0.0f);
}

TEST_F(SampleSourceReaderTest, StereoObjectPlaysForwardsAndBackwardsFromTheStore)
{
    EngineFormatGuard format{kEngineFloat};
    // Frame p holds p on the left and -p on the right (16-bit raw values).
    SampleInfo* si = Sample(16, 2, 3000, [](int64_t p, int32_t c) { return c == 0 ? float(p) : -float(p); });
    ASSERT_NE(si, nullptr);
    PlayListEntry o = ObjectOn(si, 3000);
    PlayListEntry* objects[2] = {&o, &o};
    TableRig rig(256);
    SampleSourceTable& table = rig.table;
    ASSERT_EQ(table.Open(objects, 2), 1) << "one reader per distinct source";
    // Two blocks in a row: the second continues where the first ended, and a jump moves.
    for (int64_t start : {0, 256, 1000})
    {
        ASSERT_EQ(rig.Render(o, start, 256), 1);
        EXPECT_EQ(rig.trackBuffer[0], float(start) / 32768.0f);
        EXPECT_EQ(rig.trackBuffer[2 * 255 + 1], -float(start + 255) / 32768.0f);
    }
    // Backwards: the first frame of the block is the last source frame of the mirrored span.
    o.ple_Flags2 |= ObjectReversed;
    EXPECT_EQ(table.ReaderFor(o)->LengthFrames(), 3000);
    std::vector<float> b(2 * 16);
    ASSERT_EQ(ReadObjectSource(rig.env, o, table.ReaderFor(o), b.data(), 10, 16), 1);
    EXPECT_EQ(b[0], float(2989) / 32768.0f);
    EXPECT_EQ(b[30], float(2974) / 32768.0f);
    table.Close();
    EXPECT_EQ(si->si_PointerCount, 0);
    EXPECT_EQ(table.ReaderFor(o), nullptr);
}

// A float source may hold what no integer one can: a NaN or a value too small to keep is
// silence before the object's sections run.
TEST_F(SampleSourceReaderTest, FloatSourceValuesAreCleanedOnTheObjectPath)
{
    EngineFormatGuard format{kEngineFloat};
    const float values[] = {std::numeric_limits<float>::quiet_NaN(), 1e-30f, 0.5f};
    SampleInfo* si = Sample(32, 1, 3, [&](int64_t p, int32_t) { return values[p]; });
    ASSERT_NE(si, nullptr);
    PlayListEntry o = ObjectOn(si, 3);
    PlayListEntry* objects[1] = {&o};
    TableRig rig(4);
    ASSERT_EQ(rig.table.Open(objects, 1), 1);
    ASSERT_EQ(rig.Render(o, 0, 4), 1);
    EXPECT_EQ(rig.trackBuffer[0], 0.0f);
    EXPECT_EQ(rig.trackBuffer[3], 0.0f);
    EXPECT_EQ(rig.trackBuffer[5], 0.5f);
    rig.table.Close();
}
