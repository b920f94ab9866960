#include "StoreFixture.h"
#include "model/base/CountedText.h"
#include "model/base/Memory.h"
#include "model/records/LeakCheck.h"
#include "model/records/PlayListEntry.h"
#include "model/records/SiExtension.h"
#include "model/seams/EditServices.h"
#include "model/support/ProjektRoutines.h"
#include "model/store/VPointer.h"
#include "model/tracks/ObjectRecords.h"

#include <cstring>
#include <vector>

namespace halmora::model::test
{
namespace
{
int g_routineObjectCopies = 0;
int64_t g_routineCopyEnd = 0;

class ProjektRoutinesTest : public StoreFixture
{
protected:
    void SetUp() override
    {
        StoreFixture::SetUp();
        seams::EditServices probes{};
        probes.restoreTrackObjectsFromUndo = [](ProjektInfo*, SampleInfo*, SampleInfo*, int64_t, int64_t end, DWORD) {
            ++g_routineObjectCopies;
            g_routineCopyEnd = end;
        };
        seams::Install(probes);
        g_routineObjectCopies = 0;
    }
    void TearDown() override
    {
        seams::Reset<seams::EditServices>();
        StoreFixture::TearDown();
    }
};

TEST_F(ProjektRoutinesTest, EffectRenderTitles)
{
    struct Case
    {
        const char* name;
        int32_t expected;
    } cases[] = {{"vocals_FX003.wav", 1}, {"mix_FX_Stereo.wav", 1}, {"bass_fx_mono.wav", 1}, {"drums_FX.wav", 1},
                 {"fxvocals.wav", 0},     {"_FX.wav", 0},           {"mix_FX_Surround.wav", 0}};
    ProjektInfo* projekt = MakeProjekt(PI_KIND_ZEZ);
    std::snprintf(projekt->pi_Folder, MAX_PATH, "/renders/");
    for (const Case& c : cases)
    {
        std::snprintf(projekt->pi_Name, MAX_PATH, "%s", c.name);
        EXPECT_EQ(IsEffectRenderFile(projekt), c.expected) << c.name;
    }
    EXPECT_EQ(IsEffectRenderFile(nullptr), 0);
}

TEST_F(ProjektRoutinesTest, KeptChunksAreAppended)
{
    const auto before = ModelLeakSnapshot::Take();
    SiExtension ext{};
    EXPECT_EQ(AddKeptChunk(&ext, 0x61786D6C /* "lmxa" */, "<adm/>", 6), 1);
    EXPECT_EQ(AddKeptChunk(&ext, 0x20726863, "ab", 2), 1);
    ASSERT_EQ(ext.ext_KeptChunksSize, 8u + 6u + 8u + 2u);
    uint32_t id = 0, length = 0;
    std::memcpy(&id, ext.ext_KeptChunks + 14, 4);
    std::memcpy(&length, ext.ext_KeptChunks + 18, 4);
    EXPECT_EQ(id, 0x20726863u);
    EXPECT_EQ(length, 2u);
    EXPECT_EQ(std::memcmp(ext.ext_KeptChunks + 8, "<adm/>", 6), 0);
    EXPECT_EQ(std::memcmp(ext.ext_KeptChunks + 22, "ab", 2), 0);
    EXPECT_EQ(AddKeptChunk(&ext, 1, nullptr, 4), 0); // no data for a length
    MyGlobalFreeMemPtr(ext.ext_KeptChunks, static_cast<int32_t>(MyGetMemSize(ext.ext_KeptChunks)), 9);
    EXPECT_EQ(DescribeModelLeaks(before, ModelLeakSnapshot::Take()), "");
}

TEST_F(ProjektRoutinesTest, TrackContentsByProjectKind)
{
    ProjektInfo* wave = MakeProjekt(PI_KIND_WAVE);
    SampleInfo* a = AddTrack(wave);
    SampleInfo* b = AddTrack(wave);
    std::vector<int16_t> values(static_cast<size_t>(a->si_Length));
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = static_cast<int16_t>(i * 31 - 9000);
    VPointer* out = CreateShortPointer(a, 0, VP_WRITE, __FILE__, __LINE__, 0, nullptr);
    ASSERT_NE(out, nullptr);
    for (const int16_t v : values)
        WriteSampleRaw(out, v);
    FreeVPointer(out, __FILE__, __LINE__);
    CopyTrackContents(wave, a, b);
    std::vector<int16_t> copied(values.size());
    VPointer* vp = CreateShortPointer(b, 0, VP_READ, __FILE__, __LINE__, 0, nullptr);
    ASSERT_NE(vp, nullptr);
    for (auto& v : copied)
        v = static_cast<int16_t>(ReadSampleRaw(vp));
    FreeVPointer(vp, __FILE__, __LINE__);
    EXPECT_EQ(copied, values) << "a wave project's channel is copied value by value";
    ProjektInfo* zez = MakeProjekt(PI_KIND_ZEZ);
    zez->pi_Length = 96000;
    SampleInfo* c = AddTrack(zez);
    SampleInfo* d = AddTrack(zez);
    CopyTrackContents(zez, c, d);
    CopyTrackContents(zez, c, c); // onto itself: nothing
    EXPECT_EQ(g_routineObjectCopies, 1);
    EXPECT_EQ(g_routineCopyEnd, INT64_MAX) << "objects behind the project's length are copied too";
}

TEST_F(ProjektRoutinesTest, SignedGridValue)
{
    EXPECT_EQ(GetSignedGridValue(nullptr), 1);
    ProjektInfo* zez = MakeProjekt(PI_KIND_ZEZ);
    zez->pi_GridResolution = 16;
    EXPECT_EQ(GetSignedGridValue(zez), 16);
    zez->pi_GridFlags = PI_GRID_QUARTERS;
    EXPECT_EQ(GetSignedGridValue(zez), -16);
    zez->pi_GridResolution = -3;
    EXPECT_EQ(GetSignedGridValue(zez), -3);
}

TEST_F(ProjektRoutinesTest, ObjectsShareADescription)
{
    const auto before = ModelLeakSnapshot::Take();
    ProjektInfo* zez = MakeProjekt(PI_KIND_ZEZ);
    PlayListEntry* source = CreatePlayListEntry(__FILE__, __LINE__, PLE_KIND_OBJECT);
    PlayListEntry* target = CreatePlayListEntry(__FILE__, __LINE__, PLE_KIND_OBJECT);
    ASSERT_TRUE(source && target);
    AllocCountedText(&source->ple_Description, 16);
    AllocCountedText(&target->ple_Description, 16);
    std::strcpy(CountedTextChars(source->ple_Description), "lead vocal");
    ShareObjectText(zez, source, target);
    EXPECT_EQ(target->ple_Description, source->ple_Description);
    EXPECT_EQ(source->ple_Description->ct_RefCount, 2);
    ShareObjectText(zez, source, target); // already shared: nothing changes
    EXPECT_EQ(source->ple_Description->ct_RefCount, 2);
    FreeCountedText(&source->ple_Description);
    ShareObjectText(zez, source, target); // no text to share: the target keeps its own
    EXPECT_STREQ(CountedTextChars(target->ple_Description), "lead vocal");
    FreePlayListEntry(source, 0);
    FreePlayListEntry(target, 0);
    EXPECT_EQ(DescribeModelLeaks(before, ModelLeakSnapshot::Take()), "");
}

TEST(ProjektRoutinesLevels, DisplayLevelsOnASixtyDecibelScale)
{
    DisplayLevelSums sums{};
    int32_t l1 = -1, l2 = -1;
    sums.dls_LastCall = 1000;
    sums.dls_Sum1 = 100.0 * 1000.0; // c = 1.0 over 100 ms: full scale
    sums.dls_Sum2 = 0.0;            // c = 0: -60 dB
    detail::ComputeDisplayLevelsAt(&sums, 1100, &l1, &l2);
    EXPECT_EQ(l1, 32768);
    EXPECT_EQ(l2, 32); // 10^-3 * 32768, truncated
    EXPECT_EQ(sums.dls_Sum1, 0.0);
    EXPECT_EQ(sums.dls_LastCall, 1100u);

    sums.dls_Sum1 = sums.dls_Sum2 = 5.0;
    detail::ComputeDisplayLevelsAt(&sums, 1100, &l1, &l2); // no time passed
    EXPECT_EQ(l1, 0);
    EXPECT_EQ(l2, 0);
    EXPECT_EQ(sums.dls_Sum1, 5.0);
    detail::ComputeDisplayLevelsAt(&sums, 2500, &l1, &l2); // more than a second
    EXPECT_EQ(l1, 0);
    EXPECT_EQ(sums.dls_Sum1, 5.0);
    EXPECT_EQ(sums.dls_Sum2, 0.0);
}

TEST(ProjektRoutinesLevels, TrackExtraRecordStart)
{
    TrackExtraRecord record;
    std::memset(&record, 0x55, sizeof record);
    MakeTrackExtraRecord(&record);
    EXPECT_EQ(record.ter_Byte, 0);
    EXPECT_STREQ(record.ter_Text, "--");
    EXPECT_EQ(record.ter_Values[0], 0);
    EXPECT_EQ(record.ter_Values[1], 0);
}
} // namespace
} // namespace halmora::model::test
