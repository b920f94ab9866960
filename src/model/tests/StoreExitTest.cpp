#include "PagedSampleFixture.h"

#include "model/base/Memory.h"
#include "model/records/PoolRecords.h"
#include "model/store/seams/ProjectioServices.h"
#include "model/store/seams/QtPanelsServices.h"
#include "osal/seams/AppServices.h"
#include "osal/seams/CommandsServices.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

using namespace halmora::model;
using namespace halmora::model::test;

namespace
{
std::vector<std::string> g_storeExitSteps;
std::string g_storeExitHeaderPath;
int64_t g_storeExitHeaderFrames = 0;

int64_t StoreExitProbeHeader(const char* path, HMMIO)
{
    g_storeExitHeaderPath = path;
    return g_storeExitHeaderFrames;
}

class StoreExitTest : public PagedSampleFixture
{
protected:
    void SetUp() override
    {
        PagedSampleFixture::SetUp();
        g_storeExitSteps.clear();
        g_storeExitHeaderPath.clear();
        halmora::seams::ProjectioServices files{};
        files.readProjectDataFrames = StoreExitProbeHeader;
        halmora::seams::Install(files);
        halmora::seams::AppServices app{};
        app.releaseMainFrameCurves = [] { g_storeExitSteps.push_back("curves"); };
        halmora::seams::Install(app);
        halmora::seams::CommandsServices commands{};
        commands.freeWorkspaceTable = [] { g_storeExitSteps.push_back("workspace"); };
        halmora::seams::Install(commands);
        halmora::seams::QtPanelsServices panels{};
        panels.deleteProgramListeners = [](CGeneralProgramListenerAccu*) { g_storeExitSteps.push_back("listeners"); };
        halmora::seams::Install(panels);
    }
};
} // namespace

// The store as start-up makes it: allocator memory, its own pools handed over, pages and pool
// blocks in use. Everything goes back to the allocator, once.
TEST_F(StoreExitTest, FreeProjectStoreReleasesEverythingOnce)
{
    FreePagePool();
    g_ProjectStore = nullptr;
    const MemoryUsageSnapshot before = MemoryUsageSnapshot::Take();

    auto* store = static_cast<ProjectStore*>(MyGlobalAllocMemPtr(sizeof(ProjectStore), 0));
    ASSERT_NE(store, nullptr);
    InitStorePools(&store->sb_Pools);
    InitList(&store->sb_Pages.cl_List, &store->sb_Pages.cl_Count);
    store->sb_PageLimit = 8;
    store->sb_Listeners = reinterpret_cast<CGeneralProgramListenerAccu*>(store); // any non-null object
    g_ProjectStore = store;
    SetStorePools(&store->sb_Pools);
    ASSERT_NE(CreatePage(false), nullptr);
    ASSERT_NE(CreatePage(false), nullptr);
    ASSERT_NE(CreateBlockEntry(), nullptr) << "a record still out at exit";
    ASSERT_NE(CreateUndoPlayListEntry(), nullptr);

    FreeProjectStore();
    EXPECT_EQ(g_ProjectStore, nullptr);
    EXPECT_EQ(GetStorePools(), nullptr) << "no pool may point into the freed store";
    EXPECT_EQ(CreateBlockEntry(), nullptr);
    EXPECT_EQ(g_storeExitSteps, (std::vector<std::string>{"curves", "workspace", "listeners"}));
    const MemoryUsageSnapshot after = MemoryUsageSnapshot::Take();
    for (int32_t type = 0; type < kMemTypeCount; ++type)
        EXPECT_EQ(after.bytes[type], before.bytes[type]) << "memory type " << type;

    FreeProjectStore();
    EXPECT_EQ(g_storeExitSteps.size(), 3u) << "a second call does nothing";
}

TEST_F(StoreExitTest, ReReadAllPagesForProjektTakesTheLengthOfTheHeader)
{
    ProjektInfo* pi = MakeProjekt(PI_KIND_WAVE);
    std::snprintf(pi->pi_Folder, sizeof pi->pi_Folder, "%s/", dir_.path().c_str());
    std::snprintf(pi->pi_Name, sizeof pi->pi_Name, "take.wav");
    const std::string hidden = dir_.path() + "/take.HDP";
    std::fclose(std::fopen(hidden.c_str(), "wb"));
    SampleInfo* si = FileSample("take.wav", 16, 2 * (PAGE_SIZE / 2));
    ASSERT_NE(si, nullptr);
    AddTailLocked(&pi->pi_Tracks, si, &pi->pi_Mode, -2);
    FreeVPointer(CreateVPointer(si, 0, VP_READ, 2, __FILE__, __LINE__, 0, nullptr), __FILE__, __LINE__);
    ASSERT_NE(FindPageOfBlock(si, static_cast<BlockEntry*>(GetHead(&si->si_BlockList))), nullptr);

    struct Case
    {
        int64_t header;
        int64_t result;
        int64_t length;
    };
    const int64_t original = si->si_Length;
    for (const Case c : {Case{-1, 0, original}, Case{1000, 1000, 1000}})
    {
        g_storeExitHeaderFrames = c.header;
        EXPECT_EQ(ReReadAllPagesForProjekt(pi), c.result) << c.header;
        EXPECT_EQ(si->si_Length, c.length) << "an unreadable header leaves the tracks alone";
    }
    EXPECT_EQ(g_storeExitHeaderPath, hidden) << "the data file carries the extension of the project's kind";
    EXPECT_EQ(FindPageOfBlock(si, static_cast<BlockEntry*>(GetHead(&si->si_BlockList))), nullptr)
        << "cached pages are dropped";

    std::remove(hidden.c_str());
    g_storeExitHeaderPath.clear();
    EXPECT_EQ(ReReadAllPagesForProjekt(pi), 0) << "no file";
    EXPECT_TRUE(g_storeExitHeaderPath.empty());
    RemHeadLocked(&pi->pi_Tracks, &pi->pi_Mode, -2); // the sample belongs to the fixture
}
