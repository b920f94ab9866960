// The buffer and cache options: the memory defaults of 8 GiB, the steps of the buffer buttons
// (both alignments), the combo boxes, and the presets (round trip, clamping, missing keys).
#include "DeviceTestSupport.h"

#include "devices/CacheOptions.h"
#include "devices/DiskCache.h"

#include <fstream>

namespace
{
using namespace halmora;

class CacheOptionsTest : public devicetest::DeviceFixture
{
protected:
    void SetUp() override
    {
        DeviceFixture::SetUp();
        SetCacheSettings(CacheSettings{});
        SetWaveBufferSettings(DefaultWaveBufferSettings(false));
    }
};

TEST_F(CacheOptionsTest, EightGigabytesAllowTheLargestIndexAndGiveTheDocumentedDefaults)
{
    const CacheMemorySettings m = CacheMemoryDefaults(8ll << 30);
    EXPECT_EQ(m.maxIndex, 14);
    EXPECT_EQ(CacheSizeMegabytes(m.mem8Tracks), 2);
    EXPECT_EQ(CacheSizeMegabytes(m.mem16Tracks), 32);
    EXPECT_EQ(CacheSizeMegabytes(m.mem32Tracks), 64);
    EXPECT_EQ(CacheSizeMegabytes(m.mem64Tracks), 128);
    // Little memory: indexes below 0 stay at 0 ("cache off").
    const CacheMemorySettings small = CacheMemoryDefaults(20ll << 20);
    EXPECT_EQ(small.maxIndex, 5);
    EXPECT_EQ(small.mem16Tracks, 0);
    EXPECT_EQ(small.mem64Tracks, 3);
    // The rows step within 0..maxIndex.
    SetCacheMemorySettings(small);
    CCacheOptionsModel page;
    for (int32_t i = 0; i < 5; ++i)
        page.CacheMemoryDown(1);
    EXPECT_EQ(GetCacheMemorySettings().mem16Tracks, 0);
    for (int32_t i = 0; i < 9; ++i)
        page.CacheMemoryUp(3);
    EXPECT_EQ(GetCacheMemorySettings().mem64Tracks, 5);
}

TEST_F(CacheOptionsTest, TheButtonsStepThroughTheBufferTable)
{
    CCacheOptionsModel page;
    struct Case
    {
        void (CCacheOptionsModel::*step)();
        int32_t CCacheOptionsModel::*member;
        int32_t from, to;
    } cases[] = {
        {&CCacheOptionsModel::RealTimeBufferUp, &CCacheOptionsModel::m_nRealTimeBuffer, 16738, 33476},
        {&CCacheOptionsModel::RealTimeBufferUp, &CCacheOptionsModel::m_nRealTimeBuffer, 16739, 16739},
        {&CCacheOptionsModel::RealTimeBufferDown, &CCacheOptionsModel::m_nRealTimeBuffer, 4096, 2048},
        {&CCacheOptionsModel::RealTimeBufferDown, &CCacheOptionsModel::m_nRealTimeBuffer, 4095, 4095},
        {&CCacheOptionsModel::ObjectBufferUp, &CCacheOptionsModel::m_nObjectBuffer, 4096, 8192},
        {&CCacheOptionsModel::ObjectBufferUp, &CCacheOptionsModel::m_nObjectBuffer, 16385, 16385},
        {&CCacheOptionsModel::ObjectBufferDown, &CCacheOptionsModel::m_nObjectBuffer, 3000, 2048},
        {&CCacheOptionsModel::ObjectBufferDown, &CCacheOptionsModel::m_nObjectBuffer, 2047, 2047},
        {&CCacheOptionsModel::ScrubBufferDown, &CCacheOptionsModel::m_nScrubBuffer, 16, 16},
        {&CCacheOptionsModel::ScrubBufferUp, &CCacheOptionsModel::m_nScrubBuffer, 131072, 262144},
        {&CCacheOptionsModel::ScrubBufferUp, &CCacheOptionsModel::m_nScrubBuffer, 262144, 262144},
        {&CCacheOptionsModel::BufferNumberUp, &CCacheOptionsModel::m_nBufferNumber, 8, 9},
        {&CCacheOptionsModel::BufferNumberUp, &CCacheOptionsModel::m_nBufferNumber, 9, 9},
        {&CCacheOptionsModel::BufferNumberDown, &CCacheOptionsModel::m_nBufferNumber, 2, 2},
    };
    for (const Case& c : cases)
    {
        page.*c.member = c.from;
        (page.*c.step)();
        EXPECT_EQ(page.*c.member, c.to) << "from " << c.from;
    }
    // The old alignment: "+" on 4000 gives 8000, "-" on 1024 stays.
    CCacheOptionsModel old(true);
    EXPECT_EQ(old.m_aBufferSteps[0], 256000);
    EXPECT_EQ(old.m_aBufferSteps[10], 250);
    EXPECT_EQ(old.m_aBufferSteps[11], 128);
    old.m_nObjectBuffer = 4000;
    old.ObjectBufferUp();
    EXPECT_EQ(old.m_nObjectBuffer, 8000);
    old.m_nObjectBuffer = 1024;
    old.ObjectBufferDown();
    EXPECT_EQ(old.m_nObjectBuffer, 1024);
    EXPECT_EQ(DefaultWaveBufferSettings(true).studioBuffer, 4000);
    EXPECT_EQ(DefaultWaveBufferSettings(false).realTimeBufferSize, 8192);
}

TEST_F(CacheOptionsTest, TheComboBoxesAndTheSlider)
{
    CCacheOptionsModel page;
    const std::pair<int32_t, int32_t> times[] = {{1, 0}, {2, 0}, {3, 1}, {6, 2}, {15, 5}, {20, 6}, {21, 0}};
    for (const auto& [seconds, item] : times)
    {
        CacheSettings s = GetCacheSettings();
        s.cachingTime = seconds;
        SetCacheSettings(s);
        EXPECT_EQ(CCacheOptionsModel::CachingTimeItem(), item) << seconds;
    }
    const std::pair<int32_t, int32_t> preloads[] = {{-1, 0}, {0, 1}, {10, 2}, {25, 2}, {26, 3}, {100, 5}, {101, 0}};
    for (const auto& [percent, item] : preloads)
    {
        CacheSettings s = GetCacheSettings();
        s.preloadingTime = percent;
        SetCacheSettings(s);
        EXPECT_EQ(CCacheOptionsModel::PreloadItem(), item) << percent;
    }
    page.ChooseCachingTime(5);
    EXPECT_EQ(GetCacheSettings().cachingTime, 15);
    page.ChoosePreload(0);
    EXPECT_EQ(GetCacheSettings().preloadingTime, -1);
    page.SetReadReserveSlider(2);
    EXPECT_EQ(GetCacheSettings().readPageReserve, 80);
    EXPECT_EQ(CCacheOptionsModel::ReadReserveSliderPosition(), 2);
    page.SetTrackSpeedActive(false);
    EXPECT_FALSE(CCacheOptionsModel::CacheControlsEnabled());
    page.SetTrackSpeedActive(true);
    EXPECT_TRUE(CCacheOptionsModel::CacheControlsEnabled());
}

TEST_F(CacheOptionsTest, BufferPresetsRoundTripAndOutsideValuesAreClamped)
{
    const std::string bfs = root + "/studio.bfs";
    CCacheOptionsModel page;
    page.m_nScrubBuffer = 2048;
    page.m_nObjectBuffer = 16384;
    page.m_nBufferNumber = 7;
    page.m_nRealTimeBuffer = 4096;
    page.SetPreloadWhileStopped(false);
    page.SetTrackSpeedActive(false);
    page.ChooseCachingTime(4);
    page.ChoosePreload(4);
    ASSERT_EQ(page.SaveBfsPreset(bfs), 1);

    // Everything back to other values, then the preset again: every field as saved.
    page.SetPreloadWhileStopped(true);
    page.SetTrackSpeedActive(true);
    page.ChooseCachingTime(0);
    page.ChoosePreload(1);
    CCacheOptionsModel loaded;
    ASSERT_EQ(loaded.LoadBfsPreset(bfs), 1);
    EXPECT_EQ(loaded.m_nScrubBuffer, 2048);
    EXPECT_EQ(loaded.m_nObjectBuffer, 16384);
    EXPECT_EQ(loaded.m_nBufferNumber, 7);
    EXPECT_EQ(loaded.m_nRealTimeBuffer, 4096);
    EXPECT_TRUE(OptionBit(2, kFlags2NoIdleCaching));
    EXPECT_TRUE(OptionBit(6, kFlags6CacheOff)) << "a preset that deactivates the cache disables its controls";
    EXPECT_FALSE(CCacheOptionsModel::CacheControlsEnabled());
    EXPECT_EQ(GetCacheSettings().cachingTime, 10);
    EXPECT_EQ(GetCacheSettings().preloadingTime, 75);

    const std::string dxs = root + "/fx.dxs";
    page.m_nAutomationSize = 512;
    page.m_nVstBuffer = 4096;
    page.m_nDirectXBuffer = -1;
    page.m_nDirectXBuffer2 = 2048;
    ASSERT_EQ(page.SaveDxsPreset(dxs), 1);
    CCacheOptionsModel fx;
    ASSERT_EQ(fx.LoadDxsPreset(dxs), 1);
    EXPECT_EQ(fx.m_nAutomationSize, 512);
    EXPECT_EQ(fx.m_nVstBuffer, 4096);
    EXPECT_EQ(fx.m_nDirectXBuffer, -1);
    EXPECT_EQ(fx.m_nDirectXBuffer2, 2048);

    // Values outside the page's ranges are clamped; a missing key or file gives the defaults.
    std::ofstream(root + "/odd.bfs") << "[Buffer]\nTestBuffer=3\nStudioBuffer=999999\nBufferNumber=12\n"
                                        "PreloadingTime=-7\nCachingTime=abc\nDeactivateTrackspeed=5\n";
    CCacheOptionsModel odd;
    ASSERT_EQ(odd.LoadBfsPreset(root + "/odd.bfs"), 1);
    EXPECT_EQ(odd.m_nScrubBuffer, 16);
    EXPECT_EQ(odd.m_nObjectBuffer, 32768);
    EXPECT_EQ(odd.m_nBufferNumber, 9);
    EXPECT_EQ(odd.m_nRealTimeBuffer, 8000);
    EXPECT_EQ(GetCacheSettings().preloadingTime, -1);
    EXPECT_EQ(GetCacheSettings().cachingTime, 6);
    EXPECT_TRUE(OptionBit(6, kFlags6CacheOff));
    CCacheOptionsModel none;
    EXPECT_EQ(none.LoadBfsPreset(root + "/missing.bfs"), 0);
    EXPECT_EQ(none.m_nScrubBuffer, 4000);
    EXPECT_EQ(none.m_nObjectBuffer, 8000);
    EXPECT_FALSE(OptionBit(6, kFlags6CacheOff));
    EXPECT_EQ(none.LoadDxsPreset(root + "/missing.dxs"), 0);
    EXPECT_EQ(none.m_nVstBuffer, -2);
}

TEST_F(CacheOptionsTest, ApplyWritesTheBuffersOnlyWhenAccepted)
{
    CCacheOptionsModel page;
    page.m_nObjectBuffer = 2048;
    page.m_nBufferNumber = 3;
    page.Apply(false);
    EXPECT_EQ(GetWaveBufferSettings().studioBuffer, 4096);
    page.Apply(true);
    EXPECT_EQ(GetWaveBufferSettings().studioBuffer, 2048);
    EXPECT_EQ(GetWaveBufferSettings().bufferNumber, 3);
    page.m_nVstBuffer = 777;
    page.Reset();
    EXPECT_EQ(page.m_nVstBuffer, -2);
    EXPECT_EQ(page.m_nObjectBuffer, 2048);
}
} // namespace
