#include "PagedSampleFixture.h"

#include "model/records/ModelTypes.h"
#include "model/store/SampleStoreSeams.h"
#include "model/store/seams/FormatsServices.h"
#include "model/tracks/SampleLife.h"
#include "platform/base/Pending.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

using namespace halmora::model::test;

namespace
{
std::vector<int64_t> g_pageWrites;
void RecordPageWrite(SampleInfo*, int64_t position, int64_t) { g_pageWrites.push_back(position); }

constexpr int64_t kBlockValues16 = PAGE_SIZE / 2;

class PagedMemoryTest : public PagedSampleFixture
{
protected:
    VPointer* At(SampleInfo* si, int64_t position, DWORD access)
    {
        return CreateVPointer(si, position, access, si->si_ValueSize, __FILE__, __LINE__, 0, nullptr);
    }
    void SetUp() override
    {
        PagedSampleFixture::SetUp();
        g_pageWrites.clear();
        halmora::model::SetPageWriteObserver(RecordPageWrite);
    }
};
struct PagedReaderWrite
{
    int64_t position, frames, bytes;
    int32_t extra, packed;
};
} // namespace

TEST_F(PagedMemoryTest, PoolGrowsToTwiceItsLimitAndNoFurther)
{
    SampleInfo* si = FileSample("five.wav", 16, 5 * kBlockValues16);
    ASSERT_NE(si, nullptr);
    std::vector<VPointer*> held;
    for (int64_t block = 0; block < 4; ++block)
    {
        held.push_back(At(si, block * kBlockValues16, VP_READ));
        ASSERT_NE(held.back(), nullptr) << block;
    }
    EXPECT_EQ(store_->sb_Pages.cl_Count, 4);
    EXPECT_EQ(At(si, 4 * kBlockValues16, VP_READ), nullptr);
    EXPECT_EQ(hooks_.Diagnostics(), std::vector<std::string>{"No GetPage in AllocPage"});
    for (VPointer* vp : held)
        FreeVPointer(vp, __FILE__, __LINE__);
    VPointer* last = At(si, 4 * kBlockValues16, VP_READ);
    EXPECT_NE(last, nullptr) << "a released page is reused";
    FreeVPointer(last, __FILE__, __LINE__);
}

TEST_F(PagedMemoryTest, OldestReleasedPageIsReusedAfterItsWriteBack)
{
    SampleInfo* si = FileSample("reuse.wav", 16, 3 * kBlockValues16);
    VPointer* a = At(si, 0, VP_WRITE);
    WriteSampleRaw(a, 1234.0f);
    FreeVPointer(a, __FILE__, __LINE__);
    VPointer* b = At(si, kBlockValues16, VP_READ);
    FreeVPointer(b, __FILE__, __LINE__);
    EXPECT_TRUE(g_pageWrites.empty());

    VPointer* c = At(si, 2 * kBlockValues16, VP_READ); // the pool is full: A goes first
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(g_pageWrites, std::vector<int64_t>{0});
    EXPECT_EQ(store_->sb_Pages.cl_Count, 2);
    const std::string file = ReadWholeFile(si->si_Extension->ext_FileName);
    int16_t stored = 0;
    std::memcpy(&stored, file.data() + 44, 2);
    EXPECT_EQ(stored, 1234);
    FreeVPointer(c, __FILE__, __LINE__);

    // B is still cached: coming back does not read the file again.
    HMMIO h = si->si_Extension->ext_Handle;
    mmioSeek(h, 44 + PAGE_SIZE, SEEK_SET);
    const int16_t changed = 777;
    mmioWrite(h, reinterpret_cast<const char*>(&changed), 2);
    mmioFlush(h, 0);
    VPointer* again = At(si, kBlockValues16, VP_READ);
    EXPECT_EQ(PeekSampleRaw(again), 0.0f);
    FreeVPointer(again, __FILE__, __LINE__);
}

TEST_F(PagedMemoryTest, AdjoiningPagesAreWrittenFrontToBack)
{
    store_->sb_PageLimit = 4;
    SampleInfo* si = FileSample("chain.wav", 16, 3 * kBlockValues16);
    for (int64_t block : {2, 0, 1})
    {
        VPointer* vp = At(si, block * kBlockValues16, VP_WRITE);
        WriteSampleRaw(vp, static_cast<float>(block + 1));
        FreeVPointer(vp, __FILE__, __LINE__);
    }
    PageEntry* middle = nullptr;
    for (ListNode* n = GetHead(&store_->sb_Pages.cl_List); n; n = GetSucc(n))
        if (static_cast<PageEntry*>(n)->pe_PhysStart == PAGE_SIZE)
            middle = static_cast<PageEntry*>(n);
    ASSERT_NE(middle, nullptr);
    EXPECT_EQ(WritePageChain(middle), 1);
    EXPECT_EQ(g_pageWrites, (std::vector<int64_t>{0, PAGE_SIZE, 2 * PAGE_SIZE}));
    EXPECT_EQ(FreeAllPagesForSI(si), 1);
}

TEST_F(PagedMemoryTest, EightBitValuesAreSignedInMemoryAndOffsetOnDisk)
{
    SampleInfo* si = FileSample("eight.wav", 8, 3);
    VPointer* vp = At(si, 0, VP_WRITE);
    for (float v : {-128.0f, 0.0f, 127.0f})
        WriteSampleRaw(vp, v);
    FreeVPointer(vp, __FILE__, __LINE__);
    EXPECT_EQ(WriteAllPagesForSI(nullptr, si, 1), 1);
    const std::string file = ReadWholeFile(si->si_Extension->ext_FileName);
    ASSERT_EQ(file.size(), 48u);
    EXPECT_EQ(file.substr(44, 3), std::string("\x00\x80\xFF", 3));
    vp = At(si, 0, VP_READ);
    EXPECT_EQ(ReadSampleRaw(vp), -128.0f);
    EXPECT_EQ(ReadSampleRaw(vp), 0.0f);
    EXPECT_EQ(ReadSampleRaw(vp), 127.0f);
    FreeVPointer(vp, __FILE__, __LINE__);
}

TEST_F(PagedMemoryTest, ModifiedPageStopsTheRelease)
{
    store_->sb_PageLimit = 4;
    SampleInfo* si = FileSample("stop.wav", 16, 3 * kBlockValues16);
    for (int64_t block = 0; block < 3; ++block)
        FreeVPointer(At(si, block * kBlockValues16, block == 1 ? VP_WRITE : VP_READ), __FILE__, __LINE__);
    EXPECT_EQ(FreeAllPagesForSI(si), 0);
    EXPECT_TRUE(hooks_.Logged("Page not written in FreeAllPagesForSI"));
    std::vector<bool> owned;
    for (ListNode* n = GetHead(&store_->sb_Pages.cl_List); n; n = GetSucc(n))
        owned.push_back(static_cast<PageEntry*>(n)->pe_Owner != nullptr);
    EXPECT_EQ(owned, (std::vector<bool>{false, true, true}));
    EXPECT_EQ(WriteAllPagesForSI(nullptr, si, 0), 1);
    EXPECT_EQ(FreeAllPagesForSI(si), 1);
}

TEST_F(PagedMemoryTest, ReadSampleBytesStopsAtTheDataEnd)
{
    SampleInfo* si = FileSample("end.wav", 8, 1000);
    std::vector<char> buf(300, 'x');
    EXPECT_EQ(ReadSampleBytes(si, buf.data(), 300, 900), 100);
    EXPECT_EQ(std::count(buf.begin(), buf.end(), 'x'), 0);
    EXPECT_EQ(ReadSampleBytes(si, buf.data(), 300, 1000), 0);

    NewSample request{};
    request.ns_Length = 10;
    request.ns_Bits = 16;
    request.ns_Flags = SI_KIND_MEMORY | SI_MEM_RAM;
    SampleInfo* memory = CreateSample(nullptr, &request, nullptr, 0);
    EXPECT_EQ(ReadPosition(memory, buf.data(), 4, 0, 1, 0), 1);
    EXPECT_TRUE(hooks_.Logged("SI is MEM_RAM  MovePosition"));
    DeleteSample(nullptr, memory, 0);
}

TEST_F(PagedMemoryTest, RangeInPagesAndRereadAfterTheFileChanged)
{
    SampleInfo* si = FileSample("reread.wav", 16, 2 * kBlockValues16);
    FreeVPointer(At(si, 0, VP_READ), __FILE__, __LINE__);
    EXPECT_EQ(IsSampleRangeInPages(si, 10, 100), 1);
    EXPECT_EQ(IsSampleRangeInPages(si, kBlockValues16 - 10, 20), 0) << "the last value lies in a block not loaded";

    HMMIO h = si->si_Extension->ext_Handle;
    mmioSeek(h, 44, SEEK_SET);
    const int16_t changed = 4321;
    mmioWrite(h, reinterpret_cast<const char*>(&changed), 2);
    mmioFlush(h, 0);
    EXPECT_EQ(ReReadAllPagesForSI(si, si->si_Length), 1);
    VPointer* vp = At(si, 0, VP_READ);
    EXPECT_EQ(PeekSampleRaw(vp), 4321.0f) << "the dropped page is read again";
    FreeVPointer(vp, __FILE__, __LINE__);
}

TEST_F(PagedMemoryTest, DecodedSamplesAreWrittenByTheirReaderAndFailWithoutIt)
{
    TestSample s;
    s.si.si_Flags = SI_FILE | SI_WAVE_FILE | SI_DECODED | SI_STEREO;
    s.si.si_Channels = 2;
    s.si.si_FileValueSize = 2;
    s.si.si_Extension = &s.ext;
    int readerObject = 0;
    s.ext.ext_Reader = reinterpret_cast<AudioReader*>(&readerObject);
    const std::vector<char> data(120, 'd');

    // No reader code yet: a failure, never a quiet "nothing written".
    EXPECT_EQ(WritePositionBlock(&s.si, data.data(), 400, 80, 0, 0, nullptr, 0), -1);
    EXPECT_EQ(WritePosition(&s.si, data.data(), 80, 400, 0, 0), 0);
    EXPECT_TRUE(s.si.si_ProcFlags & SIP_FILE_ERROR);
    const auto reached = halmora::pending::ReachedNames();
    EXPECT_NE(std::find(reached.begin(), reached.end(), "WriteReaderRawData"), reached.end());

    // The seam is a plain function: the installed writer reports to the test through these.
    static std::vector<PagedReaderWrite>* sink;
    static const void* expectedBuffer;
    std::vector<PagedReaderWrite> made;
    sink = &made;
    expectedBuffer = data.data();
    halmora::seams::FormatsServices formats{};
    formats.writeReaderRawData = [](SampleInfo*, int64_t position, const void* buffer, int64_t frames, int64_t bytes,
                                    int32_t extra, int32_t packed) -> int64_t {
        EXPECT_EQ(buffer, expectedBuffer);
        sink->push_back({position, frames, bytes, extra, packed});
        return bytes;
    };
    const halmora::seams::FormatsServices saved = halmora::seams::Install(formats);
    // Frames of two 16-bit values; packed frames of two 24-bit values at a byte position.
    EXPECT_EQ(WritePositionBlock(&s.si, data.data(), 400, 80, 0, 7, nullptr, 0), 80);
    EXPECT_EQ(WritePositionBlock(&s.si, data.data(), 600, 120, 0, 0, nullptr, 1), 120);
    s.ext.ext_Reader = nullptr;
    EXPECT_EQ(WritePositionBlock(&s.si, data.data(), 0, 80, 0, 0, nullptr, 0), -1);
    halmora::seams::Install(saved);
    const std::vector<PagedReaderWrite>& calls = made;
    s.si.si_Extension = nullptr;
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].position, 100);
    EXPECT_EQ(calls[0].frames, 20);
    EXPECT_EQ(calls[0].bytes, 80);
    EXPECT_EQ(calls[0].extra, 7);
    EXPECT_EQ(calls[1].position, 600);
    EXPECT_EQ(calls[1].frames, 20);
    EXPECT_EQ(calls[1].packed, 1);
}
