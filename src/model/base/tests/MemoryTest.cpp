#include "model/base/Memory.h"
#include "HookCapture.h"
#include "model/base/WindowsQueries.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace halmora::model
{
namespace
{
class MemoryTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        SetAllocationMode(1);
        detail::SetAllocationFailureInjector(nullptr);
    }
    test::HookCapture hooks_;
};

TEST_F(MemoryTest, ZeroAndNegativeSizesYieldNullAndCountADiagnostic)
{
    EXPECT_EQ(MyGlobalAllocMemPtr(0, 7), nullptr);
    EXPECT_EQ(MyGlobalAllocMemPtr(-5, 7), nullptr);
    EXPECT_EQ(hooks_.Diagnostics(),
              (std::vector<std::string>{"Zero size memory allocation", "Negative memory allocation"}));
    EXPECT_TRUE(hooks_.MessageBoxes().empty());
    EXPECT_TRUE(hooks_.LogEntries().empty());
}

TEST_F(MemoryTest, CountsPerTypeAndZeroFillsTheZeroFilledTypes)
{
    // A block of a type that is not cleared is dirtied and freed first, so that the heap is
    // likely to hand the same memory out again.
    const int64_t before7 = GetMemTypeUsage(7);
    auto* dirty = static_cast<unsigned char*>(MyGlobalAllocMemPtr(100, 11));
    std::memset(dirty, 0xAA, 100);
    MyGlobalFreeMemPtr(dirty, 100, 11);

    auto* block = static_cast<unsigned char*>(MyGlobalAllocMemPtr(100, 7));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(GetMemTypeUsage(7), before7 + 100);
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(block[i], 0) << i;
    EXPECT_EQ(MyGetMemSize(block), 100);
    MyGlobalFreeMemPtr(block, 100, 7);
    EXPECT_EQ(GetMemTypeUsage(7), before7);
}

TEST_F(MemoryTest, UnknownTypeAllocatesButCountsNothingAndReports)
{
    const MemoryUsageSnapshot before = MemoryUsageSnapshot::Take();
    void* block = MyGlobalAllocMemPtr(64, 60);
    ASSERT_NE(block, nullptr);
    MyGlobalFreeMemPtr(block, 64, 60);
    const MemoryUsageSnapshot after = MemoryUsageSnapshot::Take();
    EXPECT_EQ(std::memcmp(before.bytes, after.bytes, sizeof before.bytes), 0);
    const auto log = hooks_.LogEntries();
    ASSERT_EQ(log.size(), 2u);
    const std::string start = "[header]Internal Failure !\n\nBad MemType\nFile: Prim\nLine: ";
    EXPECT_EQ(log[0].substr(0, start.size()), start);
    EXPECT_EQ(log[0].substr(log[0].size() - 2), "\r\n");
    EXPECT_EQ(log[1].substr(0, start.size()), start);
}

TEST_F(MemoryTest, NullFreeIsSilentAndForeignPointersAreRefused)
{
    for (int32_t type : {-1, 0, 7, 59, 60})
    {
        MyGlobalFreeMemPtr(nullptr, 10, type);
        MyFree(nullptr, type);
    }
    EXPECT_TRUE(hooks_.LogEntries().empty());
    EXPECT_TRUE(hooks_.Diagnostics().empty());

    alignas(16) unsigned char notABlock[64] = {};
    const int64_t before = GetMemTypeUsage(12);
    MyGlobalFreeMemPtr(notABlock + 32, 16, 12);
    MyFree(notABlock + 32, 12);
    EXPECT_EQ(MyGetMemSize(notABlock + 32), 0);
    EXPECT_EQ(GetMemTypeUsage(12), before);
    EXPECT_EQ(hooks_.Diagnostics(), (std::vector<std::string>{"MyGlobalFreeMemPtr", "MyFree", "MyGetMemSize"}));
}

TEST_F(MemoryTest, NegativeFreeSizeReleasesNothing)
{
    void* block = MyGlobalAllocMemPtr(32, 12);
    const int64_t before = GetMemTypeUsage(12);
    MyGlobalFreeMemPtr(block, -32, 12);
    EXPECT_EQ(GetMemTypeUsage(12), before);
    EXPECT_TRUE(hooks_.Logged("Negative memory free!"));
    MyGlobalFreeMemPtr(block, 32, 12);
}

TEST_F(MemoryTest, AllocationClassFollowsTheModeAndTheHeapOnlyTypes)
{
    struct Case
    {
        int32_t mode, type, expected;
    };
    const Case cases[] = {{1, 7, 0},  {0, 7, 0},  {-3, 6, 0}, {2, 7, 1},  {2, -1, 1}, {3, 6, 2},
                          {3, 26, 0}, {3, 27, 0}, {3, 35, 0}, {3, 38, 0}, {3, 51, 0}, {3, 55, 0},
                          {3, 56, 0}, {3, 50, 2}, {4, 0, 3}};
    for (const Case& c : cases)
    {
        SetAllocationMode(c.mode);
        EXPECT_EQ(GetAllocationClass(c.type), c.expected) << "mode " << c.mode << " type " << c.type;
    }
}

TEST_F(MemoryTest, ModeComesFromTheSetupSectionOfTheProfile)
{
    char folder[] = "/tmp/halmora-memory-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string ini = std::string(folder) + "/private.ini";
    EXPECT_EQ(LoadAllocationMode(ini.c_str()), 1); // no file: the default
    std::ofstream(ini) << "[Setup]\r\nAllocateHighMemory=3\r\n";
    EXPECT_EQ(LoadAllocationMode(ini.c_str()), 3);
    EXPECT_EQ(GetAllocationMode(), 3);
    EXPECT_EQ(GetAllocationClass(7), 2);
    std::filesystem::remove_all(folder);
}

TEST_F(MemoryTest, PageClassBlocksArePageAlignedAndCountedLikeHeapBlocks)
{
    const int64_t page = sysconf(_SC_PAGESIZE);
    for (int32_t mode : {2, 3})
    {
        SetAllocationMode(mode);
        const int64_t before = GetMemTypeUsage(6);
        auto* block = static_cast<unsigned char*>(MyGlobalAllocMemPtr(262144, 6));
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % static_cast<uintptr_t>(page), 0u);
        block[0] = 1;
        block[262143] = 2;
        EXPECT_EQ(GetMemTypeUsage(6), before + 262144);
        MyGlobalFreeMemPtr(block, 262144, 6);
        EXPECT_EQ(GetMemTypeUsage(6), before);
    }
}

TEST_F(MemoryTest, GeneralAllocationsComeAndGoUnderCounter49InEveryClass)
{
    for (int32_t mode : {1, 2})
    {
        SetAllocationMode(mode);
        const int64_t before = GetMemTypeUsage(kMemTypeGeneralCounter);
        void* block = MyMalloc(1000, kMemTypeGeneral);
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(GetMemTypeUsage(kMemTypeGeneralCounter), before + 1000);
        MyFree(block, kMemTypeGeneral);
        EXPECT_EQ(GetMemTypeUsage(kMemTypeGeneralCounter), before) << "mode " << mode;
    }
}

TEST_F(MemoryTest, ExhaustionWritesTheMemoryReportAndTellsTheUser)
{
    detail::SetAllocationFailureInjector([](int64_t, int32_t type) { return type == 9; });
    EXPECT_EQ(MyGlobalAllocMemPtr(4096, 9), nullptr);
    const auto log = hooks_.LogEntries();
    ASSERT_EQ(log.size(), 62u);
    EXPECT_EQ(log[0], "[header]************* No Memory in MyGlobalAlloc *************");
    EXPECT_EQ(log[1].substr(0, 15), "  MemType 00:  ");
    EXPECT_EQ(log[60].substr(0, 15), "  MemType 59:  ");
    EXPECT_EQ(log[1].back(), '\n');
    // The build is the one the platform layer reports.
    const std::string windowsLine = "\r\nPentium 4 ()  \r\nMicrosoft Windows 10  10.0 (Build " +
                                    std::to_string(GetOsVersionRecord().dwBuildNumber) + ")";
    EXPECT_EQ(log[61].substr(0, windowsLine.size()), windowsLine);
    EXPECT_NE(log[61].find("\r\nFree Virtual Memory: "), std::string::npos);
    EXPECT_EQ(log[61].substr(log[61].size() - 5), " MB\r\n");
    EXPECT_EQ(hooks_.MessageBoxes(),
              (std::vector<std::string>{"Memory Allocation failed !\n\nPlease check your system settings for "
                                        "Virtual Memory and restart the program"}));
}
} // namespace
} // namespace halmora::model
