#include "devices/DeviceOptions.h"

#include "devices/CacheOptions.h"

#include "model/base/OptionWords.h"
#include "model/base/Settings.h"
#include "model/base/SettingsTable.h"
#include "platform/profile/PrivateProfile.h"

#include <atomic>
#include <mutex>

namespace halmora
{
namespace
{
std::mutex g_deviceNamesMutex;
std::string g_asioDriverName;
std::string g_asioDriverNameBeforeCrash;
WaveBufferSettings g_waveBuffers;

uint32_t DefaultOptionWord(int32_t word) { return word == 4 ? kFlags4Default : 0; }

std::string ReadSpecialText(const char* key, const char* fallback)
{
    char text[260] = {};
    GetPrivateProfileStringA("Special", key, fallback, text, sizeof text, halmora::model::SettingsProgramProfile());
    return text;
}
} // namespace

uint32_t GetOptionWord(int32_t word) { return halmora::model::OptionWord(word); }

void SetOptionWord(int32_t word, uint32_t value) { halmora::model::SetOptionWordValue(word, value); }

void SetOptionBits(int32_t word, uint32_t bits, bool on) { halmora::model::SetOptionWordBits(word, bits, on); }

WaveBufferSettings GetWaveBufferSettings() { return g_waveBuffers; }
void SetWaveBufferSettings(const WaveBufferSettings& settings) { g_waveBuffers = settings; }

std::string GetAsioDriverName()
{
    std::lock_guard<std::mutex> lock(g_deviceNamesMutex);
    return g_asioDriverName == "None" ? std::string() : g_asioDriverName;
}

void SetAsioDriverName(const std::string& name)
{
    {
        std::lock_guard<std::mutex> lock(g_deviceNamesMutex);
        g_asioDriverName = name;
    }
    WritePrivateProfileStringA("Special", "AsioDriverName", name.empty() ? "None" : name.c_str(),
                               halmora::model::SettingsProgramProfile());
}

std::string GetAsioDriverNameBeforeCrash()
{
    std::lock_guard<std::mutex> lock(g_deviceNamesMutex);
    return g_asioDriverNameBeforeCrash;
}

void SetAsioDriverNameBeforeCrash(const std::string& name)
{
    {
        std::lock_guard<std::mutex> lock(g_deviceNamesMutex);
        g_asioDriverNameBeforeCrash = name;
    }
    WritePrivateProfileStringA("Special", "AsioDriverNameBeforeCrash", name.c_str(),
                               halmora::model::SettingsProgramProfile());
}

void LoadDeviceOptions()
{
    // "Flags".."Flags12" are the application's to load (with their start values); the sync
    // word is the device layer's.
    SetOptionWord(kSyncOptionWord, static_cast<uint32_t>(halmora::model::ReadSettingsInt(nullptr, "Sync", "SyncFlags", 0)));
    const halmora::model::ProgramSettings& settings = halmora::model::Settings();
    WaveBufferSettings b;
    b.studioBuffer = settings.studioBuffer();
    b.realTimeBufferSize = settings.realTimeBufferSize();
    b.testBuffer = settings.testBuffer();
    b.bufferNumber = settings.bufferNumber();
    g_waveBuffers = b;
    LoadCacheOptions();
    std::lock_guard<std::mutex> lock(g_deviceNamesMutex);
    g_asioDriverName = ReadSpecialText("AsioDriverName", "None");
    g_asioDriverNameBeforeCrash = ReadSpecialText("AsioDriverNameBeforeCrash", "");
}

void ResetDeviceOptions()
{
    for (int32_t word = 1; word <= kSyncOptionWord; ++word)
        SetOptionWord(word, DefaultOptionWord(word));
    g_waveBuffers = WaveBufferSettings{};
    std::lock_guard<std::mutex> lock(g_deviceNamesMutex);
    g_asioDriverName.clear();
    g_asioDriverNameBeforeCrash.clear();
}

// The words start at their defaults before anything is loaded.
namespace
{
const bool g_deviceOptionDefaults = [] {
    for (int32_t word = 1; word <= kSyncOptionWord; ++word)
        SetOptionWord(word, DefaultOptionWord(word));
    return true;
}();
} // namespace
} // namespace halmora
