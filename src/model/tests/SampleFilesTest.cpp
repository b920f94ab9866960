// File-backed sample records end to end: creating the file, writing through pointers and
// pages, growing and shrinking, reopening, and the file that is left behind as outside tools
// read it.
#include "PagedSampleFixture.h"

#include "model/records/NewProjekt.h"
#include "model/store/SampleFiles.h"
#include "model/store/SampleRecords.h"
#include "model/store/VPointer.h"
#include "model/tracks/SampleLife.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace halmora::model::test
{
namespace
{
int16_t SampleFilesPattern(int64_t i) { return static_cast<int16_t>((i * 7919) % 65536 - 32768); }

class SampleFilesTest : public PagedSampleFixture
{
protected:
    SampleInfo* NewFileSample(const std::string& path, int64_t length, DWORD extraFlags = 0, DWORD options = 0)
    {
        NewSample request{};
        request.ns_Length = length;
        request.ns_Bits = 16;
        request.ns_Options = options;
        request.ns_Flags = SI_KIND_NEW_FILE | SI_FILE | SI_WAVE_FILE | SI_ONE_CHANNEL | extraFlags;
        char name[MAX_PATH];
        std::snprintf(name, sizeof name, "%s", path.c_str());
        SampleInfo* si = CreateSample(nullptr, &request, name, 0);
        if (si)
            si->si_SampleRate = 44100;
        return si;
    }

    SampleInfo* OpenFileSample(const std::string& path, int64_t length, DWORD options = 0)
    {
        NewSample request{};
        request.ns_Length = length;
        request.ns_Bits = 16;
        request.ns_Options = options;
        request.ns_Flags = SI_KIND_EXISTING_FILE | SI_FILE | SI_WAVE_FILE | SI_ONE_CHANNEL;
        char name[MAX_PATH];
        std::snprintf(name, sizeof name, "%s", path.c_str());
        SampleInfo* si = CreateSample(nullptr, &request, name, 0);
        if (si)
            si->si_SampleRate = 44100;
        return si;
    }

    static void WritePattern(SampleInfo* si, int64_t from, int64_t to)
    {
        VPointer* vp = CreateShortPointer(si, from, VP_WRITE, __FILE__, __LINE__, 0, nullptr);
        ASSERT_NE(vp, nullptr);
        for (int64_t i = from; i < to; ++i)
        {
            const int16_t v = SampleFilesPattern(i);
            std::memcpy(vp->vp_Current, &v, 2);
            if (i + 1 < to)
                AdvanceVPointer(vp);
        }
        FreeVPointer(vp, __FILE__, __LINE__);
    }

    static std::vector<int32_t> BlockSizes(SampleInfo* si)
    {
        std::vector<int32_t> sizes;
        for (ListNode* n = si->si_BlockList.lh_Head; n && n->ln_Succ; n = n->ln_Succ)
            sizes.push_back(static_cast<BlockEntry*>(n)->be_Size);
        return sizes;
    }

    static std::string ExpectedBytes(int64_t written, int64_t total)
    {
        std::string bytes(static_cast<size_t>(total * 2), '\0');
        for (int64_t i = 0; i < written; ++i)
        {
            const int16_t v = SampleFilesPattern(i);
            std::memcpy(&bytes[static_cast<size_t>(i * 2)], &v, 2);
        }
        return bytes;
    }

    // The values as sox decodes them, and ffprobe's sample count and format.
    static void ExpectToolsRead(const std::string& path, const std::string& expected)
    {
        if (!SampleToolExists("sox") || !SampleToolExists("ffprobe"))
            GTEST_SKIP() << "sox or ffprobe missing";
        auto raw = SampleRunTool({"sox", path, "-t", "raw", "-e", "signed-integer", "-b", "16", "-"});
        ASSERT_TRUE(raw);
        EXPECT_TRUE(*raw == expected) << "sox reads " << raw->size() << " bytes, expected " << expected.size();
        auto probe = SampleRunTool({"ffprobe", "-v", "error", "-select_streams", "a:0", "-count_packets",
                                    "-show_entries", "stream=codec_name,sample_rate,channels,duration_ts", "-of",
                                    "default=noprint_wrappers=1", path});
        ASSERT_TRUE(probe);
        EXPECT_NE(probe->find("codec_name=pcm_s16le"), std::string::npos) << *probe;
        EXPECT_NE(probe->find("sample_rate=44100"), std::string::npos) << *probe;
        EXPECT_NE(probe->find("channels=1"), std::string::npos) << *probe;
        EXPECT_NE(probe->find("duration_ts=" + std::to_string(expected.size() / 2)), std::string::npos) << *probe;
    }
};

// Both file kinds a new wave sample can get: the large-capable plain handle (header of 80
// bytes) and the multimedia layer (44 bytes).
struct SampleFilesLayout
{
    const char* name;
    DWORD flags;
    bool plain;
    int64_t headerBytes;
};

const SampleFilesLayout kSampleFilesLayouts[] = {
    {"plain", 0, true, 80},
    {"multimedia", SI_NO_PLAIN_HANDLE, false, 44},
};
} // namespace

TEST_F(SampleFilesTest, NewWaveSampleIsWrittenSampleExactAndLeavesNothingBehind)
{
    for (const auto& layout : kSampleFilesLayouts)
    {
        SCOPED_TRACE(layout.name);
        const auto before = ModelLeakSnapshot::Take();
        const int32_t handlesBefore = g_MyOpenHandleCount.load();
        const std::string path = dir_ / (std::string(layout.name) + ".wav");
        SampleInfo* si = NewFileSample(path, 300000, layout.flags);
        ASSERT_NE(si, nullptr);
        EXPECT_EQ(BlockSizes(si), (std::vector<int32_t>{262144, 262144, 75712}));
        EXPECT_EQ(si->si_Length, 300000);
        EXPECT_EQ((si->si_Flags & SI_PLAIN_HANDLE) != 0, layout.plain);
        EXPECT_EQ(FileSizeOf(path), layout.headerBytes + 600000) << "the file is sized for the data";

        WritePattern(si, 0, 300000);
        DeleteSample(nullptr, si, 0);
        FreePagePool();
        EXPECT_EQ(g_MyOpenHandleCount.load(), handlesBefore);
        EXPECT_EQ(DescribeModelLeaks(before, ModelLeakSnapshot::Take()), "");
        EXPECT_EQ(FileSizeOf(path), layout.headerBytes + 600000);
        ExpectToolsRead(path, ExpectedBytes(300000, 300000));
    }
}

TEST_F(SampleFilesTest, GrowingKeepsWrittenValuesAndShrinkingForgetsCutPages)
{
    for (const auto& layout : kSampleFilesLayouts)
    {
        SCOPED_TRACE(layout.name);
        const std::string path = dir_ / (std::string(layout.name) + "-resize.wav");
        SampleInfo* si = NewFileSample(path, 300000, layout.flags);
        ASSERT_NE(si, nullptr);
        WritePattern(si, 0, 300000);

        // The short last block's modified page goes to the file before the block grows.
        ASSERT_EQ(SetSampleSize(si, 310000, 0, 0, 0), 1);
        EXPECT_EQ(BlockSizes(si), (std::vector<int32_t>{262144, 262144, 95712}));
        EXPECT_EQ(FileSizeOf(path), layout.headerBytes + 620000);
        WritePattern(si, 300000, 310000); // the last block now sits modified in a page

        // Cut at a block boundary: the third block and its unwritten page go; growing again
        // must read the file (zeros), not the page's old values.
        ASSERT_EQ(SetSampleSize(si, 262144, 0, 0, 0), 1);
        EXPECT_EQ(BlockSizes(si), (std::vector<int32_t>{262144, 262144}));
        EXPECT_EQ(FileSizeOf(path), layout.headerBytes + 524288);
        ASSERT_EQ(SetSampleSize(si, 310000, 0, 0, 0), 1);
        VPointer* vp = CreateShortPointer(si, 262144, VP_READ, __FILE__, __LINE__, 0, nullptr);
        ASSERT_NE(vp, nullptr);
        int16_t regrown = -1;
        std::memcpy(&regrown, vp->vp_Current, 2);
        FreeVPointer(vp, __FILE__, __LINE__);
        EXPECT_EQ(regrown, 0) << "the cut values were never written; they must not come back";
        // Shortening inside a block keeps its page in step.
        ASSERT_EQ(SetSampleSize(si, 265000, 0, 0, 0), 1);
        EXPECT_EQ(BlockSizes(si), (std::vector<int32_t>{262144, 262144, 5712}));

        DeleteSample(nullptr, si, 0);
        ExpectToolsRead(path, ExpectedBytes(262144, 265000));
    }
}

TEST_F(SampleFilesTest, ExistingFileOpensWithItsValuesAndAccessRightsSwitchBack)
{
    const std::string path = dir_ / "existing.wav";
    SampleInfo* written = NewFileSample(path, 1000, SI_NO_PLAIN_HANDLE);
    ASSERT_NE(written, nullptr);
    WritePattern(written, 0, 1000);
    DeleteSample(nullptr, written, 0);

    for (DWORD options : {0u, NS_OPT_READ_ONLY})
    {
        SCOPED_TRACE(options);
        SampleInfo* si = OpenFileSample(path, 1000, options);
        ASSERT_NE(si, nullptr);
        EXPECT_EQ(si->si_Extension->ext_DataOffset, 44);
        EXPECT_EQ((si->si_State & SIS_READ_ONLY) != 0, options == NS_OPT_READ_ONLY);
        std::string bytes(2000, '\0');
        ASSERT_EQ(ReadPosition(si, bytes.data(), 2000, 0, 1, 0), 1);
        EXPECT_TRUE(bytes == ExpectedBytes(1000, 1000));

        // A temporary switch and its undo restore exactly the state before.
        const DWORD stateBefore = si->si_State & SIS_READ_ONLY;
        EXPECT_EQ(ReopenSampleFileAccess(si, options == 0 ? 0 : 2, 0), 1);
        EXPECT_NE(si->si_State & SIS_READ_ONLY, stateBefore);
        EXPECT_EQ(ReopenSampleFileAccess(si, options == 0 ? 2 : 0, 1), 1);
        EXPECT_EQ(si->si_State & SIS_READ_ONLY, stateBefore);
        DeleteSample(nullptr, si, 0);
    }
    SampleInfo* garbage = nullptr;
    WriteWholeFile(dir_ / "garbage.wav", std::string(100, 'x'));
    garbage = OpenFileSample(dir_ / "garbage.wav", 10);
    EXPECT_EQ(garbage, nullptr) << "a file that is no wave leaves no sample";
}

// An existing wave file opened in place takes its length and bits from its own header (RF64
// included), whatever the request expected; a file whose values cannot be read in place, or
// whose channels differ from the request's, leaves no sample.
TEST_F(SampleFilesTest, ExistingWaveFileTakesLengthAndBitsFromItsHeader)
{
    if (!SampleToolExists("sox") || !SampleToolExists("ffmpeg"))
        GTEST_SKIP() << "sox or ffmpeg missing";
    struct Case
    {
        const char* name;
        std::vector<std::string> format; // sox's output options; empty: ffmpeg writes an RF64 file
        DWORD flags;
        int32_t bits; // 0: refused
        int64_t values;
    };
    const Case cases[] = {
        {"mono16.wav", {"-b", "16", "-c", "1"}, SI_ONE_CHANNEL, 16, 4800},
        {"stereo16.wav", {"-b", "16", "-c", "2"}, SI_STEREO, 16, 9600},
        {"stereo32f.wav", {"-e", "floating-point", "-b", "32", "-c", "2"}, SI_STEREO, 32, 9600},
        {"rf64.wav", {}, SI_STEREO, 16, 9600},
        {"mono24.wav", {"-b", "24", "-c", "1"}, SI_ONE_CHANNEL, 0, 0},
        {"mono-as-stereo.wav", {"-b", "16", "-c", "1"}, SI_STEREO, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string path = dir_ / c.name;
        std::vector<std::string> argv = {"ffmpeg", "-v", "error", "-f", "lavfi", "-i",
                                         "sine=frequency=440:sample_rate=48000:duration=0.1", "-ac", "2",
                                         "-c:a", "pcm_s16le", "-rf64", "always", path};
        if (!c.format.empty())
        {
            argv = {"sox", "-n", "-r", "48000"};
            argv.insert(argv.end(), c.format.begin(), c.format.end());
            argv.insert(argv.end(), {path, "synth", "0.1", "sine", "440"});
        }
        ASSERT_TRUE(SampleRunTool(argv)) << "cannot write " << path;
        NewSample request{};
        request.ns_Length = 7; // what the caller expected: the file knows better
        request.ns_Bits = 8;
        request.ns_Flags = SI_KIND_EXISTING_FILE | SI_FILE | SI_WAVE_FILE | c.flags;
        char name[MAX_PATH];
        std::snprintf(name, sizeof name, "%s", path.c_str());
        SampleInfo* si = CreateSample(nullptr, &request, name, 0);
        if (c.bits == 0)
        {
            EXPECT_EQ(si, nullptr);
            continue;
        }
        ASSERT_NE(si, nullptr);
        EXPECT_EQ(si->si_Bits, c.bits);
        EXPECT_EQ(si->si_Length, c.values);
        EXPECT_EQ(si->si_Channels, (c.flags & SI_STEREO) ? 2 : 1);
        EXPECT_EQ((si->si_Flags & SI_PLAIN_HANDLE) != 0, c.format.empty()) << "RF64 goes through the plain handle";
        // The first values as the file holds them.
        const int32_t bytes = c.bits / 8 * 4;
        std::string got(static_cast<size_t>(bytes), '\0');
        ASSERT_EQ(ReadPosition(si, got.data(), bytes, 0, 1, 0), 1);
        const std::string file = ReadWholeFile(path);
        EXPECT_EQ(got, file.substr(static_cast<size_t>(si->si_Extension->ext_DataOffset), static_cast<size_t>(bytes)));
        DeleteSample(nullptr, si, 0);
    }
}

TEST_F(SampleFilesTest, ReadOnlyProjectBecomesWritableForEditing)
{
    const std::string path = dir_ / "edit.wav";
    SampleInfo* written = NewFileSample(path, 100, SI_NO_PLAIN_HANDLE);
    ASSERT_NE(written, nullptr);
    DeleteSample(nullptr, written, 0);

    ProjektInfo* projekt = MakeProjekt(PI_KIND_WAVE);
    SampleInfo* track = OpenFileSample(path, 100, NS_OPT_READ_ONLY);
    ASSERT_NE(track, nullptr);
    AddTailLocked(&projekt->pi_Tracks, track, &projekt->pi_Mode, -2);
    projekt->pi_Flags |= PI_F_READ_ONLY | PI_F_READ_ONLY2;

    EXPECT_EQ(ReopenSampleFilesForEditing(projekt), 0) << "only when the project asks for it";
    EXPECT_NE(track->si_State & SIS_READ_ONLY, 0u);
    projekt->pi_DrawLock |= PI_DL_REOPEN_WRITABLE;
    EXPECT_EQ(ReopenSampleFilesForEditing(projekt), 1);
    EXPECT_EQ(track->si_State & SIS_READ_ONLY, 0u);
    EXPECT_EQ(projekt->pi_Flags & (PI_F_READ_ONLY | PI_F_READ_ONLY2), 0u);
}

TEST_F(SampleFilesTest, FileThatCannotBeCreatedLeavesNoSample)
{
    SeamCapture capture;
    const auto before = ModelLeakSnapshot::Take();
    const std::string path = dir_ / "missing-folder/x.wav";
    EXPECT_EQ(NewFileSample(path, 100), nullptr);
    ASSERT_EQ(capture.messages.size(), 1u);
    EXPECT_EQ(capture.messages[0],
              "Can't create the file:\n" + path + "\n\nPlease check write access for this directory.");
    EXPECT_EQ(NewFileSample(path, 100, 0, NS_OPT_NO_CREATE_MESSAGE), nullptr);
    EXPECT_EQ(capture.messages.size(), 1u) << "the request can keep the message back";
    EXPECT_EQ(DescribeModelLeaks(before, ModelLeakSnapshot::Take()), "");
}
} // namespace halmora::model::test
