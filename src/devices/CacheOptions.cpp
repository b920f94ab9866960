// The buffer and cache settings of the options page, their steps and the buffer presets.
#include "devices/CacheOptions.h"

#include "devices/AsioEngine.h"
#include "devices/DeviceOptions.h"
#include "devices/DiskCache.h"
#include "model/base/ChangeChannel.h"
#include "model/base/Settings.h"
#include "model/base/SettingsTable.h"
#include "model/seams/ArrangerServices.h"
#include "platform/profile/PrivateProfile.h"
#include "devices/EngineClient.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace halmora
{
namespace
{
constexpr int32_t kCacheSizeTable[kCacheSizeTableLength] = {2, 2, 4, 6, 8, 12, 16, 24, 32, 48, 64, 96, 128, 192, 256};
constexpr int32_t kCachingTimes[] = {2, 4, 6, 8, 10, 15, 20};
constexpr int32_t kPreloadValues[] = {-1, 0, 25, 50, 75, 100};
constexpr int32_t kSettingAutomationSize = 11;
constexpr int32_t kSettingVstBuffer = 10;
constexpr int32_t kSettingDirectXBuffer = 12;
constexpr int32_t kSettingDirectXBuffer2 = 13;

CacheMemorySettings g_cacheMemory;

// An integer of a preset file: the key's default when it is missing or no number; clamped into range.
int32_t PresetInt(const std::string& path, const char* section, const char* key, int32_t fallback, int32_t low,
                  int32_t high)
{
    char text[64] = "";
    GetPrivateProfileStringA(section, key, "", text, sizeof text, path.c_str());
    char* end = nullptr;
    const long long value = std::strtoll(text, &end, 10);
    if (!text[0] || end == text)
        return fallback;
    return static_cast<int32_t>(std::clamp<long long>(value, low, high));
}

bool PresetWrite(const std::string& path, const char* key, int32_t value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%d", value);
    return WritePrivateProfileStringA("Buffer", key, text, path.c_str()) != FALSE;
}

int32_t& MemoryRow(CacheMemorySettings& m, int32_t row)
{
    switch (row)
    {
    case 0: return m.mem8Tracks;
    case 1: return m.mem16Tracks;
    case 2: return m.mem32Tracks;
    default: return m.mem64Tracks;
    }
}

int64_t PhysicalMemory()
{
    const int64_t pages = sysconf(_SC_PHYS_PAGES);
    const int64_t size = sysconf(_SC_PAGESIZE);
    return pages > 0 && size > 0 ? pages * size : 0;
}
} // namespace

int32_t CacheSizeMegabytes(int32_t index)
{
    return index >= 1 && index < kCacheSizeTableLength ? kCacheSizeTable[index] : 0;
}

CacheMemorySettings CacheMemoryDefaults(int64_t physicalMemory)
{
    CacheMemorySettings m;
    const int64_t h = (physicalMemory + physicalMemory / 128) / (2 * 1048576);
    int32_t count = 0;
    for (int32_t i = 0; i < kCacheSizeTableLength - 1; ++i)
        if (kCacheSizeTable[i] < h)
            ++count;
    m.maxIndex = std::min(count, 14);
    m.mem8Tracks = 1;
    m.mem16Tracks = std::max(m.maxIndex - 6, 0);
    m.mem32Tracks = std::max(m.maxIndex - 4, 0);
    m.mem64Tracks = std::max(m.maxIndex - 2, 0);
    return m;
}

CacheMemorySettings GetCacheMemorySettings() { return g_cacheMemory; }
void SetCacheMemorySettings(const CacheMemorySettings& settings) { g_cacheMemory = settings; }

void DefaultCacheSizes() { g_cacheMemory = CacheMemoryDefaults(PhysicalMemory()); }

WaveBufferSettings DefaultWaveBufferSettings(bool oldAlignment)
{
    using halmora::model::SettingDefault;
    using halmora::model::SettingId;
    WaveBufferSettings b;
    b.testBuffer = SettingDefault(SettingId::TestBuffer, oldAlignment);
    b.studioBuffer = SettingDefault(SettingId::StudioBuffer, oldAlignment);
    b.realTimeBufferSize = SettingDefault(SettingId::RealTimeBufferSize, oldAlignment);
    b.bufferNumber = SettingDefault(SettingId::BufferNumber, oldAlignment);
    return b;
}

void LoadCacheOptions()
{
    DefaultCacheSizes();
    CacheSettings s;
    s.readPageReserve = 40;
    s.cachingTime = halmora::model::Settings().cachingTime();
    s.preloadingTime = halmora::model::Settings().preloadingTime();
    s.readPageReserve = halmora::model::Settings().cacheReadPageReserve();
    SetCacheSettings(s);
    CacheMemorySettings m = g_cacheMemory;
    m.mem8Tracks = halmora::model::Settings().cacheMem8Tracks(m.mem8Tracks);
    m.mem16Tracks = halmora::model::Settings().cacheMem16Tracks(m.mem16Tracks);
    m.mem32Tracks = halmora::model::Settings().cacheMem32Tracks(m.mem32Tracks);
    m.mem64Tracks = halmora::model::Settings().cacheMem64Tracks(m.mem64Tracks);
    g_cacheMemory = m;
}

void SaveCacheOptions()
{
    const CacheSettings s = GetCacheSettings();
    const halmora::model::ProgramSettings& settings = halmora::model::Settings();
    settings.setCachingTime(s.cachingTime);
    settings.setPreloadingTime(s.preloadingTime);
    settings.setCacheReadPageReserve(s.readPageReserve);
    settings.setCacheMem8Tracks(g_cacheMemory.mem8Tracks);
    settings.setCacheMem16Tracks(g_cacheMemory.mem16Tracks);
    settings.setCacheMem32Tracks(g_cacheMemory.mem32Tracks);
    settings.setCacheMem64Tracks(g_cacheMemory.mem64Tracks);
    const WaveBufferSettings b = GetWaveBufferSettings();
    settings.setTestBuffer(b.testBuffer);
    settings.setStudioBuffer(b.studioBuffer);
    settings.setBufferNumber(b.bufferNumber);
    settings.setRealTimeBufferSize(b.realTimeBufferSize);
}

// ---- the page's model -----------------------------------------------------------------------------
CCacheOptionsModel::CCacheOptionsModel(bool oldAlignment) : oldAlignment_(oldAlignment)
{
    if (oldAlignment)
    {
        int32_t v = 256000;
        for (int32_t i = 0; i < 11; ++i, v /= 2)
            m_aBufferSteps[i] = v;
        m_aBufferSteps[11] = 128;
        m_aBufferSteps[12] = 64;
        m_aBufferSteps[13] = 32;
        m_aBufferSteps[14] = 16;
    }
    else
        for (int32_t i = 0; i < 15; ++i)
            m_aBufferSteps[i] = 262144 >> i;
    const WaveBufferSettings b = GetWaveBufferSettings();
    m_nScrubBuffer = b.testBuffer;
    m_nObjectBuffer = b.studioBuffer;
    m_nBufferNumber = b.bufferNumber;
    m_nRealTimeBuffer = b.realTimeBufferSize;
    m_nAutomationSize = GetFactorSetting(kSettingAutomationSize);
    m_nVstBuffer = GetFactorSetting(kSettingVstBuffer);
    m_nDirectXBuffer = GetFactorSetting(kSettingDirectXBuffer);
    m_nDirectXBuffer2 = GetFactorSetting(kSettingDirectXBuffer2);
}

int32_t CCacheOptionsModel::StepDown(int32_t value, int32_t floor) const
{
    for (int32_t step : m_aBufferSteps) // largest first
        if (step < value)
            return std::max(step, floor);
    return value;
}

int32_t CCacheOptionsModel::StepUp(int32_t value) const
{
    for (int32_t i = 14; i >= 0; --i)
        if (m_aBufferSteps[i] > value)
            return m_aBufferSteps[i];
    return value;
}

void CCacheOptionsModel::ObjectBufferDown()
{
    if (m_nObjectBuffer < 2048)
        return;
    int32_t floor = 0;
    if (IsAsioRunning() && IsAsioDeviceMode())
        ASIOGetBufferSize(nullptr, nullptr, &floor, nullptr);
    m_nObjectBuffer = StepDown(m_nObjectBuffer, floor);
}

void CCacheOptionsModel::ObjectBufferUp()
{
    if (m_nObjectBuffer <= 16384)
        m_nObjectBuffer = StepUp(m_nObjectBuffer);
}

void CCacheOptionsModel::ScrubBufferDown()
{
    if (m_nScrubBuffer > 15)
        m_nScrubBuffer = StepDown(m_nScrubBuffer, 0);
}

void CCacheOptionsModel::ScrubBufferUp()
{
    if (m_nScrubBuffer <= 131072)
        m_nScrubBuffer = StepUp(m_nScrubBuffer);
}

void CCacheOptionsModel::RealTimeBufferDown()
{
    if (m_nRealTimeBuffer >= 4096)
        m_nRealTimeBuffer /= 2;
}

void CCacheOptionsModel::RealTimeBufferUp()
{
    if (m_nRealTimeBuffer <= 16738)
        m_nRealTimeBuffer *= 2;
}

void CCacheOptionsModel::BufferNumberDown()
{
    if (m_nBufferNumber > 2)
        --m_nBufferNumber;
}

void CCacheOptionsModel::BufferNumberUp()
{
    if (m_nBufferNumber <= 8)
        ++m_nBufferNumber;
}

void CCacheOptionsModel::CacheMemoryDown(int32_t row)
{
    int32_t& v = MemoryRow(g_cacheMemory, row);
    v = std::max(v - 1, 0);
}

void CCacheOptionsModel::CacheMemoryUp(int32_t row)
{
    int32_t& v = MemoryRow(g_cacheMemory, row);
    v = std::min(v + 1, g_cacheMemory.maxIndex);
}

int32_t CCacheOptionsModel::ReadReserveSliderPosition() { return (100 - GetCacheSettings().readPageReserve) / 10; }

void CCacheOptionsModel::SetReadReserveSlider(int32_t position)
{
    CacheSettings s = GetCacheSettings();
    s.readPageReserve = 100 - 10 * std::clamp(position, 0, 5);
    SetCacheSettings(s);
    ComputeReadBlock();
}

int32_t CCacheOptionsModel::CachingTimeItem()
{
    const int32_t t = GetCacheSettings().cachingTime;
    for (int32_t i = 0; i < 7; ++i)
        if (kCachingTimes[i] >= t)
            return i;
    return 0;
}

int32_t CCacheOptionsModel::PreloadItem()
{
    const int32_t p = GetCacheSettings().preloadingTime;
    if (p == -1)
        return 0;
    if (p == 0)
        return 1;
    for (int32_t i = 2; i < 6; ++i)
        if (p > 0 && p <= kPreloadValues[i])
            return i;
    return 0;
}

void CCacheOptionsModel::ChooseCachingTime(int32_t item)
{
    CacheSettings s = GetCacheSettings();
    s.cachingTime = kCachingTimes[std::clamp(item, 0, 6)];
    SetCacheSettings(s);
}

void CCacheOptionsModel::ChoosePreload(int32_t item)
{
    CacheSettings s = GetCacheSettings();
    s.preloadingTime = kPreloadValues[std::clamp(item, 0, 5)];
    SetCacheSettings(s);
}

void CCacheOptionsModel::SetTrackSpeedActive(bool on) { SetOptionBits(6, kFlags6CacheOff, !on); }

void CCacheOptionsModel::SetPreloadWhileStopped(bool on)
{
    SetOptionBits(2, kFlags2NoIdleCaching, !on);
    DiskCache& dc = GetDiskCache();
    dc.dc_IdleCaching.store(false);
    if (on && dc.dc_Project.load())
    {
        // The next stop of playback starts idle caching afresh.
        WaitForCacheIdle(1000);
        dc.dc_StagedBytes = 0;
        dc.dc_Pos.store(-1);
    }
}

void CCacheOptionsModel::SetKeepNearSegments(bool on)
{
    SetOptionBits(2, kFlags2NoEviction, on);
    if (GetDiskCache().dc_Streaming.load())
        ComputeReadBlock();
}

void CCacheOptionsModel::SetShowCacheWhilePlaying(bool on)
{
    SetOptionBits(2, kFlags2ShowCache, on);
    if (!on && EngineClient().playing())
        if (ProjektInfo* p = GetDiskCache().dc_Project.load())
            halmora::model::PostChange(
                halmora::model::Change::OfView(p, halmora::model::kViewWindow, nullptr, 0, 1));
}

bool CCacheOptionsModel::CacheControlsEnabled() { return !OptionBit(6, kFlags6CacheOff); }

void CCacheOptionsModel::Reset()
{
    m_nAutomationSize = 256;
    m_nVstBuffer = -2;
    m_nDirectXBuffer = 0;
    const WaveBufferSettings b = GetWaveBufferSettings();
    m_nScrubBuffer = b.testBuffer;
    m_nObjectBuffer = b.studioBuffer;
    m_nBufferNumber = b.bufferNumber;
    m_nRealTimeBuffer = b.realTimeBufferSize;
}

void CCacheOptionsModel::Apply(bool accepted)
{
    if (!accepted)
        return;
    SetFactorSetting(kSettingAutomationSize, m_nAutomationSize);
    SetFactorSetting(kSettingVstBuffer, m_nVstBuffer);
    SetFactorSetting(kSettingDirectXBuffer, m_nDirectXBuffer);
    SetFactorSetting(kSettingDirectXBuffer2, m_nDirectXBuffer2);
    WaveBufferSettings b = GetWaveBufferSettings();
    b.studioBuffer = m_nObjectBuffer;
    b.testBuffer = m_nScrubBuffer;
    b.bufferNumber = m_nBufferNumber;
    b.realTimeBufferSize = m_nRealTimeBuffer;
    SetWaveBufferSettings(b);
}

int32_t CCacheOptionsModel::LoadBfsPreset(const std::string& path)
{
    const bool exists = access(path.c_str(), R_OK) == 0;
    m_nScrubBuffer = PresetInt(path, "Buffer", "TestBuffer", 4000, 16, 262144);
    m_nObjectBuffer = PresetInt(path, "Buffer", "StudioBuffer", 8000, 1024, 32768);
    m_nBufferNumber = PresetInt(path, "Buffer", "BufferNumber", 4, 2, 9);
    m_nRealTimeBuffer = PresetInt(path, "Buffer", "RealTimeBufferSize", 8000, 1, INT32_MAX);
    SetOptionBits(2, kFlags2NoIdleCaching, PresetInt(path, "Buffer", "CacheNoOptimizePlayStart", 0, 0, 1) != 0);
    SetOptionBits(6, kFlags6CacheOff, PresetInt(path, "Buffer", "DeactivateTrackspeed", 0, 0, 1) != 0);
    CacheSettings s = GetCacheSettings();
    s.preloadingTime = PresetInt(path, "Buffer", "PreloadingTime", 0, -1, 100);
    s.cachingTime = PresetInt(path, "Buffer", "CachingTime", 6, 2, 20);
    SetCacheSettings(s);
    return exists ? 1 : 0;
}

int32_t CCacheOptionsModel::SaveBfsPreset(const std::string& path) const
{
    const CacheSettings s = GetCacheSettings();
    bool ok = PresetWrite(path, "TestBuffer", m_nScrubBuffer);
    ok = PresetWrite(path, "StudioBuffer", m_nObjectBuffer) && ok;
    ok = PresetWrite(path, "BufferNumber", m_nBufferNumber) && ok;
    ok = PresetWrite(path, "RealTimeBufferSize", m_nRealTimeBuffer) && ok;
    ok = PresetWrite(path, "CacheNoOptimizePlayStart", OptionBit(2, kFlags2NoIdleCaching) ? 1 : 0) && ok;
    ok = PresetWrite(path, "DeactivateTrackspeed", OptionBit(6, kFlags6CacheOff) ? 1 : 0) && ok;
    ok = PresetWrite(path, "PreloadingTime", s.preloadingTime) && ok;
    ok = PresetWrite(path, "CachingTime", s.cachingTime) && ok;
    return ok ? 1 : 0;
}

int32_t CCacheOptionsModel::LoadDxsPreset(const std::string& path)
{
    const bool exists = access(path.c_str(), R_OK) == 0;
    m_nAutomationSize = PresetInt(path, "Buffer", "AutomationSize", 256, 32, 1024);
    m_nVstBuffer = PresetInt(path, "Buffer", "VSTBuffer", -2, -2, 128000);
    m_nDirectXBuffer = PresetInt(path, "Buffer", "DirectXBuffer", 0, -1, 128000);
    m_nDirectXBuffer2 = PresetInt(path, "Buffer", "DirectXBuffer2", 0, -1, 128000);
    return exists ? 1 : 0;
}

int32_t CCacheOptionsModel::SaveDxsPreset(const std::string& path) const
{
    bool ok = PresetWrite(path, "AutomationSize", m_nAutomationSize);
    ok = PresetWrite(path, "VSTBuffer", m_nVstBuffer) && ok;
    ok = PresetWrite(path, "DirectXBuffer", m_nDirectXBuffer) && ok;
    ok = PresetWrite(path, "DirectXBuffer2", m_nDirectXBuffer2) && ok;
    return ok ? 1 : 0;
}

CCacheOptionsModel::Information CCacheOptionsModel::Inform(ProjektInfo* playProject)
{
    Information info;
    if (!playProject || playProject->pi_Kind != PI_KIND_ZEZ)
        return info;
    const CacheTrackFacts f = ExamineCacheTracks(playProject);
    const int64_t rate = playProject->pi_SampleRate > 0 ? playProject->pi_SampleRate : 44100;
    const int64_t n = f.forSizing;
    info.tracks = f.forSizing;
    info.memoryBytes = rate * GetCacheSettings().cachingTime * n * 8;
    info.bytesPerSecond = rate * f.maxFrameBytes * n;
    info.readBlockBytes = GetDiskCache().dc_ReadBlock.load() * f.maxFrameBytes;
    info.row = n <= 8 ? 0 : n <= 16 ? 1 : n <= 32 ? 2 : 3;
    return info;
}
} // namespace halmora
