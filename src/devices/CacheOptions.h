// The model of the "Extended Buffer Settings" options page: the program's audio buffer sizes
// (record/scrub buffer "TestBuffer", the buffer for playing objects of multitrack projects
// "StudioBuffer", the real-time buffer and the number of buffers), the plug-in processing buffers
// (global settings 10 to 13) and the disk streaming cache ("TrackSpeed": on or off, look-ahead
// time, preload at play start and while stopped, display options, the memory settings per track
// count), with the buffer presets ".bfs" and the plug-in buffer presets ".dxs". The page's window
// (when the dialog framework exists) shows these values and calls the steps below; cache
// settings take effect at once, the buffer members only when the page is applied.
//
// Preset values outside the page's ranges are clamped; a missing file or key gives the key's
// default.
//
// Threads: main thread.
#pragma once

#include <cstdint>
#include <string>

struct ProjektInfo;

namespace halmora
{
// The cache size table: index -> megabytes (0: the cache is off).
constexpr int32_t kCacheSizeTableLength = 15;
int32_t CacheSizeMegabytes(int32_t index);
// The largest memory index the installed memory allows, and the defaults of the four memory
// settings from it (start-up, before the settings are read).
struct CacheMemorySettings
{
    int32_t mem8Tracks = 1;
    int32_t mem16Tracks = 0;
    int32_t mem32Tracks = 0;
    int32_t mem64Tracks = 0;
    int32_t maxIndex = 0;
};
CacheMemorySettings CacheMemoryDefaults(int64_t physicalMemory);
CacheMemorySettings GetCacheMemorySettings();
void SetCacheMemorySettings(const CacheMemorySettings& settings);

// The start-up defaults of the buffer keys ("OldZEZBufferAlignment" picks the old values).
struct WaveBufferSettings;
WaveBufferSettings DefaultWaveBufferSettings(bool oldAlignment);

// Start-up and exit: the cache settings of section "Factors" (CachingTime, PreloadingTime,
// CacheReadPageReserve, CacheMem8Tracks .. CacheMem64Tracks).
void LoadCacheOptions();
void SaveCacheOptions();

class CCacheOptionsModel
{
public:
    // Fills the members from the buffer settings and the global settings 11, 10, 12, 13.
    explicit CCacheOptionsModel(bool oldAlignment = false);

    int32_t m_nAutomationSize = 256;
    int32_t m_nVstBuffer = -2;
    int32_t m_nDirectXBuffer = 0;
    int32_t m_nDirectXBuffer2 = 0;
    int32_t m_nScrubBuffer = 1024;
    int32_t m_nObjectBuffer = 4096;
    int32_t m_nBufferNumber = 4;
    int32_t m_nRealTimeBuffer = 8192;
    int32_t m_aBufferSteps[15] = {};

    // The "-" and "+" buttons.
    void ObjectBufferDown();
    void ObjectBufferUp();
    void ScrubBufferDown();
    void ScrubBufferUp();
    void RealTimeBufferDown();
    void RealTimeBufferUp();
    void BufferNumberDown();
    void BufferNumberUp();
    // Memory settings of the 8, 16, 32 and 64 track rows (row 0..3).
    void CacheMemoryDown(int32_t row);
    void CacheMemoryUp(int32_t row);
    // The read-block slider (0..5): CacheReadPageReserve = 100 - 10 x position; the cache's read
    // block follows at once.
    static int32_t ReadReserveSliderPosition();
    void SetReadReserveSlider(int32_t position);
    // The two combo boxes: the item shown for the settings, and the settings of a chosen item.
    static int32_t CachingTimeItem();
    static int32_t PreloadItem();
    void ChooseCachingTime(int32_t item);
    void ChoosePreload(int32_t item);
    // The check boxes: "Activate TrackSpeed", "Preload file cache during Play Stop", keep
    // segments near the cache position, "Show file cache while play".
    void SetTrackSpeedActive(bool on);
    void SetPreloadWhileStopped(bool on);
    void SetKeepNearSegments(bool on);
    void SetShowCacheWhilePlaying(bool on);
    // The cache controls (time, preload, preload while stopped) are enabled while the cache is on.
    static bool CacheControlsEnabled();
    // The hidden "Reset": plug-in buffers to their defaults, buffers back to the current settings.
    void Reset();
    // The page's apply: with accepted the members go to the settings; nothing when cancelled.
    void Apply(bool accepted);

    // Presets. Loading clamps into the page's ranges; 1 when the file could be read.
    int32_t LoadBfsPreset(const std::string& path);
    int32_t SaveBfsPreset(const std::string& path) const;
    int32_t LoadDxsPreset(const std::string& path);
    int32_t SaveDxsPreset(const std::string& path) const;

    // The information texts for a play project (null: all empty): used tracks, memory usage,
    // data transfer rate, read block size, and the track row that applies (0..3, -1 none).
    struct Information
    {
        int32_t tracks = 0;
        int64_t memoryBytes = 0;
        int64_t bytesPerSecond = 0;
        int64_t readBlockBytes = 0;
        int32_t row = -1;
    };
    static Information Inform(ProjektInfo* playProject);

private:
    int32_t StepDown(int32_t value, int32_t floor) const;
    int32_t StepUp(int32_t value) const;
    bool oldAlignment_;
};
} // namespace halmora
