// Sample records: value formats, the block layout of memory samples, growing and shrinking,
// placeholders, use counts and release.
#include "StoreFixture.h"

#include "model/records/PlayListEntry.h"
#include "model/records/PoolRecords.h"
#include "model/records/SiExtension.h"
#include "model/tracks/ObjectRecords.h"
#include "model/tracks/SampleLife.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include <cstring>
#include <vector>

using halmora::model::ModelLeakSnapshot;
using halmora::model::test::StoreFixture;

namespace
{
class SampleRecordsTest : public StoreFixture
{
protected:
    SampleInfo* Memory(int64_t length, int32_t bits = 16, DWORD extra = 0)
    {
        NewSample request{};
        request.ns_Length = length;
        request.ns_Bits = bits;
        request.ns_Flags = SI_KIND_MEMORY | SI_MEM_RAM | extra;
        return CreateSample(nullptr, &request, nullptr, 0);
    }

    struct Block
    {
        int32_t size;
        int64_t start;
        int64_t end;
        bool operator==(const Block&) const = default;
    };

    static std::vector<Block> Blocks(SampleInfo* s)
    {
        std::vector<Block> blocks;
        for (ListNode* n = GetHead(&s->si_BlockList); n; n = GetSucc(n))
        {
            auto* b = static_cast<BlockEntry*>(n);
            blocks.push_back({b->be_Size, b->be_Start, b->be_End});
            EXPECT_EQ(b->be_FileStart, b->be_Start * s->si_ValueSize);
            EXPECT_EQ(b->be_FileEnd, b->be_End * s->si_ValueSize);
        }
        EXPECT_EQ(static_cast<int32_t>(blocks.size()), s->si_Blocks);
        return blocks;
    }
};
} // namespace

TEST_F(SampleRecordsTest, BitResolutionGivesValueSizesAndRanges)
{
    struct FormatCase
    {
        int32_t bits;
        int32_t memory;
        int32_t file;
        LONG min;
        LONG max;
    };
    const FormatCase cases[] = {
        {8, 1, 1, -128, 127},
        {16, 2, 2, -32768, 32767},
        {24, 4, 3, -8388608, 8388607},
        {32, 4, 4, -8388608, 8388607}, // float samples use the 24-bit range
    };
    for (const FormatCase& c : cases)
    {
        EXPECT_EQ(BitsToValueSize(c.bits), c.memory) << c.bits;
        EXPECT_EQ(BitsToFileValueSize(c.bits), c.file) << c.bits;
        SampleInfo s{};
        SetSampleFormat(&s, c.bits, BitsToValueSize(c.bits));
        EXPECT_EQ(s.si_MinValue, c.min) << c.bits;
        EXPECT_EQ(s.si_MaxValue, c.max) << c.bits;
        EXPECT_EQ(s.si_FileValueSize, s.si_ValueSize);
    }
    for (int32_t bad : {33, -1})
    {
        EXPECT_EQ(BitsToValueSize(bad), 0);
        EXPECT_EQ(Memory(10, bad), nullptr);
    }
    EXPECT_TRUE(hooks_.Logged("Bad bit resolution"));
}

TEST_F(SampleRecordsTest, MemorySampleIsCutIntoPagesFromValueZero)
{
    const auto before = ModelLeakSnapshot::Take();
    SampleInfo* s = Memory(300000);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->si_Length, 300000);
    EXPECT_EQ(s->si_Channels, 1);
    EXPECT_EQ(s->si_State, SIS_INITIAL);
    EXPECT_EQ(Blocks(s), (std::vector<Block>{{262144, 0, 131072}, {262144, 131072, 262144}, {75712, 262144, 300000}}));
    for (ListNode* n = GetHead(&s->si_BlockList); n; n = GetSucc(n))
        EXPECT_EQ(static_cast<BlockEntry*>(n)->be_Flags, BE_RESIDENT);

    EXPECT_EQ(FindBlockEntry(s, 300000), nullptr);
    EXPECT_EQ(FindBlockEntry(s, 299999)->be_Start, 262144);
    EXPECT_EQ(FindBlockEntry(s, 131071)->be_Start, 0);
    EXPECT_EQ(FindBlockEntry(s, 131072)->be_Start, 131072);
    EXPECT_EQ(FindLastBlockEntry(s)->be_End, 300000);

    DeleteSample(nullptr, s, 0);
    EXPECT_EQ(halmora::model::DescribeModelLeaks(before, ModelLeakSnapshot::Take()), "");
}

TEST_F(SampleRecordsTest, StereoDoublesTheLengthAndPlaceholdersOwnOnlyAHundredValues)
{
    SampleInfo* stereo = Memory(1000, 16, SI_STEREO);
    EXPECT_EQ(stereo->si_Length, 2000);
    EXPECT_EQ(stereo->si_Channels, 2);

    struct PlaceholderCase
    {
        DWORD flags;
        int64_t length;
        int32_t blocks;
    };
    const PlaceholderCase cases[] = {
        {SI_KIND_PLACEHOLDER, 5000, 1},
        {SI_KIND_PLACEHOLDER | SI_STEREO, 5000, 1}, // kind 8 keeps the request's length
        {SI_KIND_PLACEHOLDER | SI_LENGTH_ONLY, 5000, 0},
        {SI_MEM_RAM | SI_STEREO | 0x3, 5000, 1},                   // another kind: the doubled length
    };
    const int64_t expected[] = {5000, 5000, 5000, 10000};
    const auto before = ModelLeakSnapshot::Take();
    for (int i = 0; i < 4; ++i)
    {
        NewSample request{};
        request.ns_Length = cases[i].length;
        request.ns_Bits = 16;
        request.ns_Flags = cases[i].flags;
        SampleInfo* s = CreateSample(nullptr, &request, nullptr, 0);
        ASSERT_NE(s, nullptr) << i;
        EXPECT_EQ(s->si_Length, expected[i]) << i;
        EXPECT_EQ(s->si_Blocks, cases[i].blocks) << i;
        if (s->si_Blocks)
            EXPECT_EQ(FindLastBlockEntry(s)->be_Size, 200) << i;
        DeleteSample(nullptr, s, 0);
    }
    // The memory of a placeholder goes even though its kind does not say MEM_RAM.
    EXPECT_EQ(halmora::model::DescribeModelLeaks(before, ModelLeakSnapshot::Take()), "");
    DeleteSample(nullptr, stereo, 0);
}

TEST_F(SampleRecordsTest, GrowingFillsTheLastBlockFirstAndKeepsTheData)
{
    SampleInfo* s = Memory(1000);
    auto* first = static_cast<BlockEntry*>(GetHead(&s->si_BlockList));
    reinterpret_cast<int16_t*>(first->be_Memory)[999] = 1234;

    EXPECT_EQ(SetSampleSize(s, 140000, 0, 0, 0), 1);
    EXPECT_EQ(Blocks(s), (std::vector<Block>{{262144, 0, 131072}, {17856, 131072, 140000}}));
    first = static_cast<BlockEntry*>(GetHead(&s->si_BlockList));
    EXPECT_EQ(reinterpret_cast<int16_t*>(first->be_Memory)[999], 1234);

    // Reserving a whole page lets the next growth of the last block do without a new buffer.
    EXPECT_EQ(SetSampleSize(s, 140001, 0, 0, 1), 1);
    BlockEntry* last = FindLastBlockEntry(s);
    EXPECT_EQ(last->be_Allocated, PAGE_SIZE);
    BYTE* memory = last->be_Memory;
    EXPECT_EQ(SetSampleSize(s, 150000, 0, 0, 0), 1);
    EXPECT_EQ(FindLastBlockEntry(s)->be_Memory, memory);
    EXPECT_EQ(s->si_Length, 150000);
    DeleteSample(nullptr, s, 0);
}

TEST_F(SampleRecordsTest, ShrinkingCutsAtBlockBoundariesAndInsideBlocks)
{
    const auto before = ModelLeakSnapshot::Take();
    SampleInfo* s = Memory(300000);
    EXPECT_EQ(SetSampleSize(s, 131072, 0, 0, 0), 1); // exactly the start of the second block
    EXPECT_EQ(Blocks(s), (std::vector<Block>{{262144, 0, 131072}}));
    EXPECT_EQ(SetSampleSize(s, 100, 0, 0, 0), 1);
    EXPECT_EQ(Blocks(s), (std::vector<Block>{{200, 0, 100}}));
    EXPECT_EQ(FindLastBlockEntry(s)->be_Allocated, 200);
    EXPECT_EQ(SetSampleSize(s, 0, 0, 0, 0), 1);
    EXPECT_EQ(s->si_Blocks, 0);
    EXPECT_EQ(s->si_Length, 0);

    EXPECT_EQ(SetSampleSize(s, -1, 0, 0, 0), 0);
    EXPECT_TRUE(hooks_.Logged("NewSize<0 in SetSampleSize"));
    DeleteSample(nullptr, s, 0);
    EXPECT_EQ(halmora::model::DescribeModelLeaks(before, ModelLeakSnapshot::Take()), "");
}

TEST_F(SampleRecordsTest, OverviewLevelsFollowAtOneHundredTwentyEighth)
{
    SampleInfo* audio = Memory(128 * 100);
    SampleInfo* level1 = Memory(10);
    audio->si_Linked = level1;
    level1->si_OverviewLevel = 1;

    EXPECT_EQ(SetSampleSize(audio, audio->si_Length, 0, 0, 0), 1); // unchanged, but the level follows
    EXPECT_EQ(level1->si_Length, 100);
    EXPECT_EQ(SetSampleSize(audio, 128 * 50 + 5, 0, 0, 0), 1);
    EXPECT_EQ(level1->si_Length, 50);

    level1->si_ProcFlags |= SIP_MINMAX_PAIRS; // maximum and minimum per step
    EXPECT_EQ(SetSampleSize(audio, 128 * 60, 0, 0, 0), 1);
    EXPECT_EQ(level1->si_Length, 120);

    audio->si_Linked = nullptr;
    DeleteSample(nullptr, level1, 0);
    DeleteSample(nullptr, audio, 0);
}

TEST_F(SampleRecordsTest, ModifiedMarksCoverWholeBlocksInsideTheRange)
{
    ProjektInfo* projekt = MakeProjekt(PI_KIND_WAVE);
    SampleInfo* s = AddTrack(projekt, 300000);
    MarkBlocksModified(projekt, 0, 262144);
    std::vector<DWORD> flags;
    for (ListNode* n = GetHead(&s->si_BlockList); n; n = GetSucc(n))
        flags.push_back(static_cast<BlockEntry*>(n)->be_Flags & BE_MODIFIED);
    EXPECT_EQ(flags, (std::vector<DWORD>{BE_MODIFIED, BE_MODIFIED, 0}));

    ClearBlocksModified(s, 131071, 131071); // overlaps the first block only
    flags.clear();
    for (ListNode* n = GetHead(&s->si_BlockList); n; n = GetSucc(n))
        flags.push_back(static_cast<BlockEntry*>(n)->be_Flags & BE_MODIFIED);
    EXPECT_EQ(flags, (std::vector<DWORD>{0, BE_MODIFIED, 0}));
}

TEST_F(SampleRecordsTest, UseCountGoesNegativeOnlyWithAReport)
{
    SampleInfo* s = Memory(10);
    s->si_Users = 1;
    UnLockSample(s);
    EXPECT_EQ(s->si_Users, 0);
    EXPECT_FALSE(hooks_.Logged("Negative SI->si_Users"));
    UnLockSample(s);
    EXPECT_EQ(s->si_Users, -1);
    EXPECT_TRUE(hooks_.Logged("Negative SI->si_Users in UnLockSample - File: "));
    UnLockSample(nullptr);
    DeleteSample(nullptr, s, 0);
}

TEST_F(SampleRecordsTest, DeletingATrackReleasesItsObjectsAndTheirSourceUses)
{
    const auto before = ModelLeakSnapshot::Take();
    ProjektInfo* wave = MakeProjekt(PI_KIND_WAVE);
    SampleInfo* source = AddTrack(wave, 100);
    ProjektInfo* zez = MakeProjekt(PI_KIND_ZEZ);
    SampleInfo* track = AddTrack(zez, 100, SI_KIND_PLACEHOLDER | SI_LENGTH_ONLY);
    for (int i = 0; i < 3; ++i)
    {
        PlayListEntry* e = CreatePlayListEntry(__FILE__, __LINE__, PLE_KIND_OBJECT);
        e->ple_SI = source;
        ++source->si_Users;
        SetPlayListEntryName(e, "a name that is longer than the inline field");
        AddTailLocked(&track->si_Objects, e, &track->si_ObjectCount, 0);
    }
    RemoveLocked(track, &zez->pi_Mode, -2);
    DeleteSample(zez, track, 0);
    EXPECT_EQ(source->si_Users, 0);

    RemoveLocked(source, &wave->pi_Mode, -2);
    DeleteSample(wave, source, 0);
    EXPECT_EQ(halmora::model::DescribeModelLeaks(before, ModelLeakSnapshot::Take()), "");

    DeleteSample(nullptr, nullptr, 0);
    EXPECT_TRUE(hooks_.Logged("No SampleInfo in DeleteSample"));
}

TEST_F(SampleRecordsTest, ObjectsSharedWithUndoSurviveTheTrackUnclaimed)
{
    ProjektInfo* zez = MakeProjekt(PI_KIND_ZEZ);
    SampleInfo* track = AddTrack(zez, 100, SI_KIND_PLACEHOLDER | SI_LENGTH_ONLY);
    PlayListEntry* shared = CreatePlayListEntry(__FILE__, __LINE__, PLE_KIND_OBJECT);
    shared->ple_RefCount = 2;
    AddTailLocked(&track->si_Objects, shared, &track->si_ObjectCount, 0);
    // An undo track holds proxies: their use counter is not the object's and is left alone.
    PlayListEntry* other = CreatePlayListEntry(__FILE__, __LINE__, PLE_KIND_OBJECT);
    UndoPlayListEntry* proxy = CreateUndoPlayListEntry();
    proxy->uple_Kind = PLE_KIND_PROXY;
    proxy->uple_PLE = other;
    other->ple_RefCount = 2;
    AddTailLocked(&track->si_Objects, proxy, &track->si_ObjectCount, 0);

    RemoveLocked(track, &zez->pi_Mode, -2);
    DeleteSample(zez, track, 0);
    EXPECT_EQ(shared->ple_RefCount, 1);
    EXPECT_EQ(shared->ple_Access, 0);
    EXPECT_EQ(other->ple_RefCount, 1);
    EXPECT_EQ(other->ple_Access, 0);
    FreePlayListEntry(shared, 0);
    FreePlayListEntry(other, 0);
}

TEST_F(SampleRecordsTest, FileTimeOfTheNamedFileOrZero)
{
    char folder[] = "/tmp/halmora-sample-time-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    SiExtension extension{};
    std::snprintf(extension.ext_FileName, sizeof(extension.ext_FileName), "%s/take?.wav", folder);
    EXPECT_EQ(GetSampleFileTime(&extension), 0); // missing
    FILE* file = std::fopen(extension.ext_FileName, "wb");
    ASSERT_NE(file, nullptr);
    std::fclose(file);
    // 100-ns units since 1601: after 2020-01-01 (132223104000000000).
    EXPECT_GT(GetSampleFileTime(&extension), 132223104000000000);
    std::remove(extension.ext_FileName);
    rmdir(folder);
    EXPECT_EQ(GetSampleFileTime(nullptr), 0);
}

namespace
{
struct BlockMemoryFailure
{
    static inline int32_t allowed = 0;
    static bool Inject(int64_t, int32_t type) { return type == SAMPLE_BLOCK_MEM_TYPE && allowed-- <= 0; }
};
} // namespace

TEST_F(SampleRecordsTest, GrowthThatRunsOutOfMemoryGivesBackWhatItAdded)
{
    SampleInfo* s = Memory(PAGE_SIZE / 2); // exactly one full block
    const auto before = ModelLeakSnapshot::Take();
    BlockMemoryFailure::allowed = 1; // the first new block gets memory, the second not
    const auto previous = halmora::model::detail::SetAllocationFailureInjector(&BlockMemoryFailure::Inject);
    EXPECT_EQ(SetSampleSize(s, 3 * PAGE_SIZE / 2, 0, 0, 0), 0);
    halmora::model::detail::SetAllocationFailureInjector(previous);
    EXPECT_EQ(s->si_Length, PAGE_SIZE / 2);
    EXPECT_EQ(s->si_Blocks, 1);
    EXPECT_TRUE(hooks_.Logged("Not enough memory in SetSampleSizeAdd"));
    EXPECT_FALSE(hooks_.Logged("No FindBlockRntry"));
    EXPECT_EQ(halmora::model::DescribeModelLeaks(before, ModelLeakSnapshot::Take()), "");
    DeleteSample(nullptr, s, 0);
}
