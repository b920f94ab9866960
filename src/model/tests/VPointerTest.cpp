#include "PagedSampleFixture.h"
#include "platform/msg/WindowTable.h"

#include "model/records/ModelTypes.h"
#include "model/store/SampleStoreSeams.h"
#include "model/store/WaveHeader.h"
#include "model/tracks/SampleLife.h"
#include "osal/seams/AppServices.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace halmora::model::test;

namespace
{
class VPointerTest : public PagedSampleFixture
{
protected:
    SampleInfo* Memory(int64_t length, int32_t bits, DWORD extra = 0)
    {
        NewSample request{};
        request.ns_Length = length;
        request.ns_Bits = bits;
        request.ns_Flags = SI_KIND_MEMORY | SI_MEM_RAM | extra;
        SampleInfo* si = CreateSample(nullptr, &request, nullptr, 0);
        memory_.push_back(si);
        return si;
    }
    void TearDown() override
    {
        for (SampleInfo* si : memory_)
            DeleteSample(nullptr, si, 0);
        PagedSampleFixture::TearDown();
    }
    static VPointer* Open(SampleInfo* si, int64_t position, DWORD access)
    {
        return CreateSamplePointer(si, position, access, __FILE__, __LINE__, 0);
    }
    std::vector<SampleInfo*> memory_;
};
} // namespace

TEST_F(VPointerTest, CreationAtAndPastTheEnd)
{
    SampleInfo* si = Memory(100, 16);
    VPointer* vp = Open(si, 100, VP_READ);
    ASSERT_NE(vp, nullptr);
    EXPECT_EQ(VPointerPosition(vp), 99);
    FreeVPointer(vp, __FILE__, __LINE__);
    EXPECT_EQ(Open(si, 102, VP_READ), nullptr);
    EXPECT_TRUE(hooks_.Logged("AdressError in CreateVPointer 102"));
    const size_t logged = hooks_.LogEntries().size();
    EXPECT_EQ(CreateVPointer(si, -1, VP_READ, 2, __FILE__, __LINE__, 1, nullptr), nullptr);
    EXPECT_EQ(hooks_.LogEntries().size(), logged) << "quiet";
    EXPECT_EQ(CreateShortPointer(Memory(10, 8), 0, VP_READ, __FILE__, __LINE__, 0, nullptr), nullptr);
    EXPECT_TRUE(hooks_.Logged("Cannot allocate ShortPointer for other sample"));
    EXPECT_EQ(si->si_PointerCount, 0);
}

TEST_F(VPointerTest, ValueScalesOfEveryFormat)
{
    struct Case
    {
        int32_t bits;
        const char* op; // "scaled" or "raw" or "float"
        float in;
        float stored; // raw value read back
    } cases[] = {
        {16, "scaled", 40000.0f, 32767.0f}, {8, "scaled", -200.0f, 0.0f},   {32, "scaled", 16384.0f, 0.5f},
        {8, "raw", 127.9f, 127.0f},         {8, "raw", -129.0f, -128.0f},   {16, "raw", -40000.0f, -32768.0f},
        {16, "float", 100.0f, 100.0f},      {16, "float", 100.2f, 101.0f},  {16, "float", -100.5f, -100.0f},
        {32, "raw", 2.5f, 2.5f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.op) + " " + std::to_string(c.bits) + " " + std::to_string(c.in));
        SampleInfo* si = Memory(4, c.bits);
        VPointer* vp = Open(si, 0, VP_WRITE);
        if (std::string(c.op) == "scaled")
            WriteSampleScaled(vp, c.in);
        else if (std::string(c.op) == "raw")
            WriteSampleRaw(vp, c.in);
        else
            WriteSampleFromFloat(vp, c.in);
        EXPECT_EQ(VPointerPosition(vp), 1);
        StepBackVPointer(vp);
        EXPECT_EQ(PeekSampleRaw(vp), c.stored);
        FreeVPointer(vp, __FILE__, __LINE__);
    }

    struct Read
    {
        int32_t bits;
        float raw;
        float scaled;
    } reads[] = {{16, 1000.0f, 1000.0f}, {8, -3.0f, -768.0f}, {32, 0.5f, 16384.0f}};
    for (const Read& r : reads)
    {
        SampleInfo* si = Memory(2, r.bits);
        VPointer* vp = Open(si, 0, VP_WRITE);
        WriteSampleRaw(vp, r.raw);
        MovePointer(vp, 0);
        EXPECT_EQ(ReadSampleAsFloat(vp), r.scaled) << r.bits;
        FreeVPointer(vp, __FILE__, __LINE__);
    }
    EXPECT_EQ(ReadSampleAsFloat(nullptr), 0.0f);
    WriteSampleRaw(nullptr, 1.0f);
}

TEST_F(VPointerTest, StepsAcrossBlockEndsBothWays)
{
    // 8-bit: two blocks of 262,144 and 37,856 values.
    SampleInfo* si = Memory(300000, 8);
    ASSERT_EQ(si->si_Blocks, 2);
    VPointer* w = Open(si, PAGE_SIZE - 2, VP_WRITE);
    for (float v : {-1.0f, 2.0f, -3.0f, 4.0f})
        WriteSampleScaled(w, v * 256.0f);
    EXPECT_EQ(VPointerPosition(w), PAGE_SIZE + 2);
    FreeVPointer(w, __FILE__, __LINE__);

    VPointer* r = Open(si, PAGE_SIZE + 1, VP_READ);
    std::vector<float> back;
    for (int i = 0; i < 4; ++i)
        back.push_back(ReadSampleAsFloatBack(r));
    EXPECT_EQ(back, (std::vector<float>{1024.0f, -768.0f, 512.0f, -256.0f}));
    FreeVPointer(r, __FILE__, __LINE__);

    VPointer* s = Open(si, 0, VP_READ);
    SkipValues(s, 300000 - 1);
    EXPECT_EQ(VPointerPosition(s), 299999);
    MovePointer(s, 10);
    SkipValues(s, PAGE_SIZE - 10); // exactly what is left in the block
    EXPECT_EQ(VPointerPosition(s), PAGE_SIZE);
    EXPECT_EQ(s->vp_Block, static_cast<BlockEntry*>(GetSucc(GetHead(&si->si_BlockList))));
    MovePointer(s, 299999);
    const float last = PeekSampleRaw(s);
    EXPECT_EQ(ReadSampleRaw(s), last);
    EXPECT_EQ(ReadSampleRaw(s), last) << "the last value again";
    EXPECT_EQ(s->vp_EndHits, 2);
    FreeVPointer(s, __FILE__, __LINE__);
}

TEST_F(VPointerTest, CrossfadeBlendsTargetIntoSource)
{
    SampleInfo* target = Memory(4, 16);
    SampleInfo* source = Memory(4, 16);
    VPointer* w = Open(target, 0, VP_WRITE);
    VPointer* z = Open(source, 0, VP_WRITE);
    for (int i = 0; i < 4; ++i)
    {
        WriteSampleRaw(w, 1000.0f);
        WriteSampleRaw(z, 0.0f);
    }
    FreeVPointer(z, __FILE__, __LINE__);
    FreeVPointer(w, __FILE__, __LINE__);
    CrossfadeIntoSample(source, target, 0, 4);
    VPointer* r = Open(target, 0, VP_READ);
    std::vector<float> got;
    for (int i = 0; i < 4; ++i)
        got.push_back(ReadSampleRaw(r));
    FreeVPointer(r, __FILE__, __LINE__);
    EXPECT_EQ(got, (std::vector<float>{1000.0f, 750.0f, 500.0f, 250.0f}));

    // A cancelled crossfade leaves the target as far as it got.
    GetSampleCancelState().continueFlag = 0;
    CrossfadeIntoSample(target, source, 0, 4);
    r = Open(source, 0, VP_READ);
    EXPECT_EQ(ReadSampleRaw(r), 0.0f);
    FreeVPointer(r, __FILE__, __LINE__);
}

TEST_F(VPointerTest, HardDiskSampleWrittenThroughPagesReadsBackExactly)
{
    store_->sb_PageLimit = 8;
    for (bool plain : {false, true})
    {
        SCOPED_TRACE(plain);
        SampleInfo* si = FileSample(plain ? "disk-plain.wav" : "disk.wav", 16, 300000, 1, plain);
        ASSERT_NE(si, nullptr);
        std::vector<int32_t> sizes;
        for (ListNode* n = GetHead(&si->si_BlockList); n; n = GetSucc(n))
            sizes.push_back(static_cast<BlockEntry*>(n)->be_Size);
        EXPECT_EQ(sizes, (std::vector<int32_t>{262144, 262144, 75712}));
        VPointer* w = Open(si, 0, VP_WRITE);
        std::string expected;
        for (int32_t i = 0; i < 300000; ++i)
        {
            const auto v = static_cast<int16_t>((i * 7) % 65536 - 32768);
            WriteSampleRaw(w, v);
            expected.append(reinterpret_cast<const char*>(&v), 2);
        }
        FreeVPointer(w, __FILE__, __LINE__);
        EXPECT_EQ(WriteAllPagesForSI(nullptr, si, 1), 1);
        EXPECT_EQ(FreeAllPagesForSI(si), 1);
        if (!SampleToolExists("sox") || !SampleToolExists("ffprobe"))
            GTEST_SKIP() << "sox or ffprobe missing";
        auto raw = SampleRunTool({"sox", si->si_Extension->ext_FileName, "-t", "raw", "-"});
        ASSERT_TRUE(raw);
        EXPECT_TRUE(*raw == expected) << "sox reads every value back";
        auto probe = SampleRunTool({"ffprobe", "-v", "error", "-show_entries", "stream=codec_name,duration_ts", "-of",
                                    "default=nw=1", si->si_Extension->ext_FileName});
        ASSERT_TRUE(probe);
        EXPECT_EQ(*probe, "codec_name=pcm_s16le\nduration_ts=300000\n");
    }
}

TEST_F(VPointerTest, ProtectedChannelKeepsTheFilesValues)
{
    SampleInfo* si = FileSample("stereo.wav", 16, 8, 2);
    VPointer* w = Open(si, 0, VP_WRITE);
    for (int i = 0; i < 8; ++i)
        WriteSampleRaw(w, 100.0f + i);
    FreeVPointer(w, __FILE__, __LINE__);
    ASSERT_EQ(WriteAllPagesForSI(nullptr, si, 0), 1);

    si->si_ProcFlags |= SIP_PROTECT_LEFT; // the second channel is kept
    w = Open(si, 0, VP_WRITE);
    for (int i = 0; i < 8; ++i)
        WriteSampleRaw(w, -1.0f);
    FreeVPointer(w, __FILE__, __LINE__);
    si->si_ProcFlags &= ~SIP_PROTECT_LEFT;
    VPointer* r = Open(si, 0, VP_READ);
    std::vector<float> got;
    for (int i = 0; i < 8; ++i)
        got.push_back(ReadSampleRaw(r));
    FreeVPointer(r, __FILE__, __LINE__);
    EXPECT_EQ(got, (std::vector<float>{-1, 101, -1, 103, -1, 105, -1, 107}));
}

namespace
{
std::vector<UINT> g_cancelAnswers;
std::vector<std::string> g_cancelTexts;
bool g_escape = false;
bool g_button = false;
UINT CancelAnswer(const char* text, UINT, UINT)
{
    g_cancelTexts.push_back(text);
    const UINT a = g_cancelAnswers.empty() ? halmora::model::kButtonContinue : g_cancelAnswers.front();
    if (!g_cancelAnswers.empty())
        g_cancelAnswers.erase(g_cancelAnswers.begin());
    g_escape = false; // the key was released while the question was open
    return a;
}
bool CancelTrue() { return true; }
// Escape reads as pressed once and is then released.
bool CancelEscape()
{
    const bool pressed = g_escape;
    g_escape = false;
    return pressed;
}
SHORT CancelKeyState(int vk) { return vk == 0x1B && CancelEscape() ? static_cast<SHORT>(0x8000) : 0; }
bool CancelButton() { return g_button != FALSE; }
} // namespace

TEST_F(VPointerTest, CancellationAtABlockCrossing)
{
    using halmora::model::kButtonAbort;
    using halmora::model::kButtonContinue;
    auto& seams = halmora::model::Seams();
    seams.askTwoButtons = CancelAnswer;
    using halmora::seams::AppServices;
    halmora::seams::ReplaceSlot(&AppServices::isForegroundProcess, &CancelTrue);
    const halmora::msg::WindowLayerHooks previousKeys = halmora::msg::WindowLayer();
    halmora::msg::WindowLayerHooks keys = previousKeys;
    keys.asyncKeyState = CancelKeyState; // Escape as the window layer reports it
    halmora::msg::SetWindowLayerHooks(keys);
    halmora::seams::ReplaceSlot(&AppServices::abortButtonClicked, &CancelButton);
    SampleInfo* si = Memory(300000, 8);
    struct Case
    {
        int32_t damage;
        int32_t noWarning;
        int32_t overview;
        bool escape;
        bool button;
        std::vector<UINT> answers;
        int32_t continueAfter;
        int32_t overviewAfter;
        size_t questions;
        const char* lastTextStart;
    } cases[] = {
        {2, 0, 0, true, false, {kButtonAbort, kButtonAbort}, 0, 1, 2,
         "Warning: After breaking off this function your wave project is changed partly. The resulting project will contain 2"},
        {0, 1, 0, false, true, {}, 0, 1, 0, nullptr},
        {0, 1, 0, true, false, {kButtonAbort, kButtonContinue}, 1, 1, 2, "Abort action ?"},
        {0, 0, 1, true, false, {kButtonAbort, kButtonAbort}, 1, 0, 2, "Warning: After breaking off your  Wave-Project"},
        {0, 0, 0, false, false, {}, 1, 1, 0, nullptr},
    };
    for (const Case& c : cases)
    {
        ResetSampleCancelState();
        auto& state = GetSampleCancelState();
        state.enabled = 1;
        state.damageKind = c.damage;
        state.noWarning = c.noWarning;
        state.overviewMode = c.overview;
        g_escape = c.escape;
        g_button = c.button;
        g_cancelAnswers = c.answers;
        g_cancelTexts.clear();
        VPointer* vp = Open(si, 0, VP_READ);
        SkipValues(vp, PAGE_SIZE); // one crossing
        FreeVPointer(vp, __FILE__, __LINE__);
        EXPECT_EQ(state.continueFlag.load(), c.continueAfter) << c.damage << c.noWarning << c.overview;
        EXPECT_EQ(state.overviewContinueFlag.load(), c.overviewAfter);
        ASSERT_EQ(g_cancelTexts.size(), c.questions);
        if (c.lastTextStart)
            EXPECT_EQ(g_cancelTexts.back().rfind(c.lastTextStart, 0), 0u) << g_cancelTexts.back();
    }
    ResetSampleCancelState();
    GetSampleCancelState().enabled = 1;
    GetSampleCancelState().queryOpen = 1;
    g_escape = true;
    g_cancelTexts.clear();
    VPointer* vp = Open(si, 0, VP_READ);
    SkipValues(vp, PAGE_SIZE);
    FreeVPointer(vp, __FILE__, __LINE__);
    EXPECT_TRUE(g_cancelTexts.empty()) << "no check while a question is open";
    ResetSampleCancelState();
    halmora::model::ResetSeams();
    halmora::msg::SetWindowLayerHooks(previousKeys);
}
