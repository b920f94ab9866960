// The companion process and its client: hand-shake, connections, call-backs, area growth and
// areas the companion announces, crashes and kills survived by a restart, block compression.
#include "FormatsTestSupport.h"

#include "formats/InfoZip.h"
#include "formats/Quillon32.h"
#include "formats/modules/CompanionProtocol.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace halmora::formats::test
{
namespace
{
namespace hc = halmora::companion;

class Companion : public ::testing::Test
{
protected:
    void SetUp() override { setenv("HALMORA_COMPANION_TEST_MODULE", "1", 1); }
};

uint32_t AddTen(uint8_t*, void* context, uint8_t*)
{
    auto* calls = static_cast<uint32_t*>(context);
    return 10 * ++*calls;
}
} // namespace

TEST_F(Companion, ConnectionsCallbacksAndAreas)
{
    Quillon32Client client;
    uint32_t result = 7;
    EXPECT_EQ(client.Call(hc::kTestCallbacks, &result), nullptr); // never created
    EXPECT_EQ(result, 0u);
    ASSERT_EQ(client.Create(1), 1);
    EXPECT_GT(client.ProcessId(), 0);
    EXPECT_EQ(client.Open(16), 0); // a module not built here refuses
    ASSERT_EQ(client.Open(hc::kTestModule), 1);
    const uint32_t id = client.connection();
    EXPECT_EQ(client.Open(hc::kTestModule), 1); // already open: nothing sent
    EXPECT_EQ(client.connection(), id);

    uint32_t calls = 0;
    uint8_t* area = client.Call(hc::kTestCallbacks, &result, AddTen, &calls);
    ASSERT_NE(area, nullptr);
    EXPECT_EQ(calls, 3u);
    EXPECT_EQ(result, 60u);
    EXPECT_EQ(area[hc::kState], hc::kStateReady);

    // A payload of exactly the area's room needs no growth; one byte more grows to the next page.
    int32_t capacity = 0;
    ASSERT_NE(client.GetRequestBuffer(4096 - 28, &capacity), nullptr);
    EXPECT_EQ(capacity, 4096 - 28);
    uint8_t* payload = client.GetRequestBuffer(4096 - 27, &capacity);
    ASSERT_NE(payload, nullptr);
    EXPECT_EQ(capacity, 8192 - 28);
    EXPECT_EQ(hc::Get32(client.GetResponseBuffer(), hc::kSize), 8192u);
    EXPECT_EQ(client.GetRequestBuffer(hc::kAreaLimit, &capacity), nullptr);
    // The companion moves the channel to an area of its own.
    hc::Put32(payload, 0, 65536);
    area = client.Call(hc::kTestNewArea, &result);
    ASSERT_NE(area, nullptr);
    EXPECT_EQ(result, 65536u);
    EXPECT_EQ(hc::Get32(area, hc::kSize), 65536u);
    EXPECT_EQ(client.GetResponseBuffer(), area);
    ASSERT_NE(client.Call(hc::kTestCallbacks, &result, AddTen, &calls), nullptr); // still talking
    EXPECT_EQ(result, 150u);
    EXPECT_EQ(client.Close(), 1u);
    EXPECT_EQ(client.connection(), 0u);

    // Two private companions run side by side.
    Quillon32Client other;
    ASSERT_EQ(other.Create(1), 1);
    EXPECT_NE(other.ProcessId(), client.ProcessId());
}

TEST_F(Companion, CrashesAndKillsAreSurvivedByARestart)
{
    Quillon32Client client;
    ASSERT_EQ(client.Create(1), 1);
    ASSERT_EQ(client.Open(hc::kTestModule), 1);
    const int32_t first = client.ProcessId();
    uint32_t result = 5;
    EXPECT_EQ(client.Call(hc::kTestCrash, &result), nullptr); // the companion aborts: a hang-up, at once
    EXPECT_EQ(result, 0u);
    EXPECT_EQ(client.ProcessId(), 0);
    EXPECT_EQ(client.Call(hc::kTestCallbacks, &result), nullptr); // dead until Create

    ASSERT_EQ(client.Create(1), 1);
    const int32_t second = client.ProcessId();
    EXPECT_GT(second, 0);
    EXPECT_NE(second, first);
    ASSERT_EQ(client.Open(hc::kTestModule), 1);
    uint32_t calls = 0;
    ASSERT_NE(client.Call(hc::kTestCallbacks, &result, AddTen, &calls), nullptr);

    ::kill(second, SIGKILL);
    EXPECT_EQ(client.Call(hc::kTestCallbacks, &result, AddTen, &calls), nullptr);
    ASSERT_EQ(client.Create(1), 1);
    EXPECT_NE(client.ProcessId(), second);
}

TEST_F(Companion, BlocksCompressAndExpandThroughTheSharedCompanion)
{
    std::vector<uint8_t> source(100000);
    for (size_t i = 0; i < source.size(); ++i)
        source[i] = static_cast<uint8_t>((i * 7) % 251 < 100 ? i % 13 : 0);
    std::vector<uint8_t> packed(source.size() + 256);
    uint32_t packedLength = static_cast<uint32_t>(packed.size());
    ASSERT_EQ(CompressViaCompanion(packed.data(), &packedLength, source.data(), static_cast<uint32_t>(source.size())), 0);
    ASSERT_GT(packedLength, 0u);
    ASSERT_LT(packedLength, source.size() / 4);
    std::vector<uint8_t> back(source.size());
    uint32_t backLength = static_cast<uint32_t>(back.size());
    ASSERT_EQ(DecompressViaCompanion(back.data(), &backLength, packed.data(), packedLength), 0);
    EXPECT_EQ(backLength, source.size());
    EXPECT_EQ(back, source);
    // Garbage does not expand: the companion's error code, nothing read past the buffers.
    const uint8_t junk[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    backLength = static_cast<uint32_t>(back.size());
    EXPECT_NE(DecompressViaCompanion(back.data(), &backLength, junk, sizeof junk), 0);
}
} // namespace halmora::formats::test

namespace halmora::formats::test
{
// Zip archives through the companion: what unzip accepts, unpacked unchanged, and members
// that climb out of the folder are never written.
TEST(InfoZip, PacksAndUnpacksInsideTheFolderOnly)
{
    if (!HaveTools({"unzip", "python3"}))
        GTEST_SKIP() << "unzip or python3 missing";
    SampleTempDir dir;
    WriteWholeFile(dir / "a.ini", "[a]\nx=1\n");
    WriteWholeFile(dir / "b.dat", std::string(5000, 'b'));
    const std::string archive = dir / "pack.zip";
    {
        CInfoZip zip;
        ASSERT_EQ(zip.BeginZip(), 1u);
        const std::string a = dir / "a.ini", b = dir / "b.dat";
        const char* names[] = {a.c_str(), b.c_str()};
        ASSERT_EQ(zip.AddFiles(archive.c_str(), names, 2), 1u);
        EXPECT_EQ(zip.CloseArchive(), 1u);
    }
    EXPECT_NE(RunTool({"unzip", "-t", archive}).find("No errors detected"), std::string::npos);
    const std::string out = dir / "out";
    ::mkdir(out.c_str(), 0755);
    {
        CInfoZip zip;
        ASSERT_EQ(zip.BeginUnzip(), 1u);
        EXPECT_EQ(zip.UnzipAll(archive.c_str(), out.c_str()), 1u);
    }
    EXPECT_EQ(ReadWholeFile(out + "/a.ini"), "[a]\nx=1\n");
    EXPECT_EQ(ReadWholeFile(out + "/b.dat"), std::string(5000, 'b'));
    const std::string one = dir / "one";
    ::mkdir(one.c_str(), 0755);
    {
        CInfoZip zip;
        ASSERT_EQ(zip.BeginUnzip(), 1u);
        EXPECT_EQ(zip.UnzipFile(archive.c_str(), "a.ini", one.c_str()), 1u);
        EXPECT_EQ(zip.UnzipFile(archive.c_str(), "missing.ini", one.c_str()), 0u);
    }
    EXPECT_EQ(ReadWholeFile(one + "/a.ini"), "[a]\nx=1\n");

    // A hostile archive: "../evil" and "/abs" are refused, the safe member is written.
    const std::string hostile = dir / "hostile.zip";
    RunTool({"python3", "-c",
             "import zipfile,sys\nz=zipfile.ZipFile(sys.argv[1],'w')\nz.writestr('../evil','x')\n"
             "z.writestr('/tmp/abs-halmora-zip','x')\nz.writestr('sub/ok.txt','fine')\nz.close()",
             hostile});
    const std::string inner = dir / "inner";
    ::mkdir(inner.c_str(), 0755);
    {
        CInfoZip zip;
        ASSERT_EQ(zip.BeginUnzip(), 1u);
        EXPECT_EQ(zip.UnzipAll(hostile.c_str(), inner.c_str()), 0u); // not everything was extracted
    }
    EXPECT_EQ(ReadWholeFile(inner + "/sub/ok.txt"), "fine");
    EXPECT_NE(::access((dir / "evil").c_str(), F_OK), 0);
    EXPECT_NE(::access("/tmp/abs-halmora-zip", F_OK), 0);
    EXPECT_NE(::access((inner + "/tmp/abs-halmora-zip").c_str(), F_OK), 0);

    CInfoZip never; // destroyed without a job: sends nothing
    EXPECT_EQ(never.UnzipAll(archive.c_str(), out.c_str()), 0u);
}
} // namespace halmora::formats::test
