#include "app/AppProfile.h"
#include "routing/ExternalFx.h"

#include "devices/DeviceOptions.h"
#include "model/base/OptionWords.h"
#include "model/base/ProgramState.h"
#include "model/base/Prompts.h"
#include "model/base/Settings.h"
#include "model/base/SettingsTable.h"
#include "model/program/ProgramStart.h"
#include "model/records/ProjectStore.h"
#include "osal/MemIniInterface.h"
#include "osal/ProgramPaths.h"
#include "platform/profile/PrivateProfile.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <sys/stat.h>

namespace halmora::app
{
namespace
{
constexpr int32_t kIniTextMax = 4096;

std::string ProfileFor(const char* file)
{
    return (file && *file) ? std::string(file) : ProgramProfilePath();
}

bool ReadsMemoryProfile(const char* file)
{
    MemIniInterface* memory = model::SettingsMemoryProfile();
    return (!file || !*file) && memory && memory->IsLoaded();
}

// The raw text of a key; false when the key is absent.
bool ReadIniText(const char* section, const char* key, const char* file, std::string& text)
{
    std::array<char, kIniTextMax + 1> buffer{};
    if (ReadsMemoryProfile(file))
    {
        const int32_t length = model::SettingsMemoryProfile()->GetString(section, key, nullptr, buffer.data(),
                                                                         static_cast<int32_t>(buffer.size()));
        if (length <= 0)
            return false;
        text = buffer.data();
        return true;
    }
    // An absent key is told apart from an empty one by a default no file can hold.
    static const char kAbsent[] = "\x01\x02" "absent";
    GetPrivateProfileStringA(section, key, kAbsent, buffer.data(), static_cast<DWORD>(buffer.size() - 1),
                             ProfileFor(file).c_str());
    if (std::strcmp(buffer.data(), kAbsent) == 0)
        return false;
    text = buffer.data();
    return true;
}

// "%ld": optional white space and sign, then digits; values beyond 32 bits are cut to the range.
bool AppProfileParseLong(const char* text, int32_t& value)
{
    char* end = nullptr;
    errno = 0;
    const long long parsed = std::strtoll(text, &end, 10);
    if (end == text)
        return false;
    value = static_cast<int32_t>(parsed < INT32_MIN ? INT32_MIN : parsed > INT32_MAX ? INT32_MAX : parsed);
    return true;
}

// Up to `count` comma-separated numbers; how many were read.
int32_t AppProfileParseNumbers(const std::string& text, int32_t* values, int32_t count)
{
    const char* p = text.c_str();
    int32_t read = 0;
    while (read < count)
    {
        int32_t v = 0;
        char* end = nullptr;
        const long long parsed = std::strtoll(p, &end, 10);
        if (end == p)
            break;
        v = static_cast<int32_t>(parsed < INT32_MIN ? INT32_MIN : parsed > INT32_MAX ? INT32_MAX : parsed);
        values[read++] = v;
        p = end;
        while (*p == ' ' || *p == '\t')
            ++p;
        if (*p != ',')
            break;
        ++p;
    }
    return read;
}

// ---- the program's words ----------------------------------------------------------------------
struct FactorsWordRow
{
    const char* key;
    DWORD fallback; // used when the start values have none
};
constexpr FactorsWordRow kFactorsWords[] = {
    {"Flags", 0},          {"Flags2", 0},          {"Flags3", 0},          {"Flags4", 0x80160040u},
    {"Flags5", 0},         {"Flags6", 0},          {"Flags7", 0},          {"Flags8", 536903680u},
    {"Flags9", 603979780u}, {"Flags10", 0},        {"Flags11", 0},         {"Flags12", 0},
};
constexpr int32_t kFactorsWordCount = static_cast<int32_t>(sizeof kFactorsWords / sizeof kFactorsWords[0]);

// Folders of section "Paths" with the start value each defaults to.
struct FolderRow
{
    const char* key;
    const char* (*startValue)(const model::ProgramStartPaths&);
};
const FolderRow kFolderRows[] = {
    {"ImportDirectory", [](const model::ProgramStartPaths& p) { return p.newZezBaseDirectory; }},
    {"HDDirectory", [](const model::ProgramStartPaths& p) { return p.newZezBaseDirectory; }},
    {"AltHDDirectory", [](const model::ProgramStartPaths& p) { return p.newZezBaseDirectory; }},
    {"RamDirectory", [](const model::ProgramStartPaths& p) { return p.ramDirectory; }},
    {"AltRamDirectory", [](const model::ProgramStartPaths& p) { return p.ramDirectory; }},
    {"ZezDirectory", [](const model::ProgramStartPaths& p) { return p.newZezBaseDirectory; }},
    {"SessionDirectory", [](const model::ProgramStartPaths& p) { return p.newZezBaseDirectory; }},
    {"RecordDirectory", [](const model::ProgramStartPaths& p) { return p.newZezBaseDirectory; }},
    {"OutputDirectoryName", [](const model::ProgramStartPaths&) { return ""; }},
    {"OpenWaveDirectory", [](const model::ProgramStartPaths& p) { return p.newZezBaseDirectory; }},
    {"FTPDirectory", [](const model::ProgramStartPaths& p) { return p.ftpDirectory; }},
    {"ProjectFilesDirectory", [](const model::ProgramStartPaths& p) { return p.projectFilesDirectory; }},
    {"NewZEZBaseDirectory", [](const model::ProgramStartPaths& p) { return p.newZezBaseDirectory; }},
    {"TempFilePath", [](const model::ProgramStartPaths& p) { return p.tempFilePath; }},
    {"VSTPresetsDirectory", [](const model::ProgramStartPaths&) { return ""; }},
    {"KinoveldPath", [](const model::ProgramStartPaths& p) { return p.videoEditorPath; }},
    {"AC3EncoderPath", [](const model::ProgramStartPaths& p) { return p.ac3EncoderPath; }},
    {"MP3EncoderPath", [](const model::ProgramStartPaths& p) { return p.mp3EncoderPath; }},
    {"DVDAudioPath", [](const model::ProgramStartPaths& p) { return p.dvdAudioPath; }},
    {"MetronomWave1", [](const model::ProgramStartPaths& p) { return p.metronomWave1; }},
    {"MetronomWave2", [](const model::ProgramStartPaths& p) { return p.metronomWave2; }},
};

struct ProgramSettingsState
{
    DWORD loadedWords[kFactorsWordCount] = {};
    std::mutex folderMutex;
    std::map<std::string, std::string> folders;
    std::map<std::string, std::string> loadedFolders;
    bool loaded = false;
};

ProgramSettingsState& Settings()
{
    static ProgramSettingsState state;
    return state;
}

} // namespace

// ---- ini access ----------------------------------------------------------------------------------
int32_t GetIniInt(const char* section, const char* key, int32_t def, const char* file)
{
    return model::ReadSettingsInt(file, section, key, def);
}

int32_t GetIniLong(const char* section, const char* key, int32_t def, const char* file)
{
    return model::ReadSettingsInt(file, section, key, def);
}

double GetIniDouble(const char* section, const char* key, double def, const char* file)
{
    std::string text;
    if (!ReadIniText(section, key, file, text))
        return def;
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    return end == text.c_str() ? def : value;
}

std::string GetIniString(const char* section, const char* key, const char* def, const char* file)
{
    std::string text;
    if (!ReadIniText(section, key, file, text))
        return def ? def : "";
    for (size_t at = text.find("\x8D\x8A"); at != std::string::npos; at = text.find("\x8D\x8A", at + 2))
        text.replace(at, 2, "\r\n");
    return text;
}

bool GetIniStringToBuffer(const char* section, const char* key, const char* def, char* buffer, int32_t size,
                          const char* file)
{
    if (!buffer || size <= 0)
        return false;
    const std::string text = GetIniString(section, key, def, file);
    std::snprintf(buffer, static_cast<size_t>(size), "%s", text.c_str());
    return true;
}

COLORREF GetIniColor(const char* section, const char* key, COLORREF def, const char* file)
{
    std::string text;
    if (!ReadIniText(section, key, file, text))
        return def;
    int32_t v[3] = {};
    const int32_t n = AppProfileParseNumbers(text, v, 3);
    if (n == 3)
        return RGB(v[0] & 0xFF, v[1] & 0xFF, v[2] & 0xFF);
    int32_t single = 0;
    return AppProfileParseLong(text.c_str(), single) ? static_cast<COLORREF>(single) : def;
}

POINT GetIniPoint(const char* section, const char* key, POINT def, const char* file)
{
    std::string text;
    int32_t v[2] = {};
    if (!ReadIniText(section, key, file, text) || AppProfileParseNumbers(text, v, 2) != 2)
        return def;
    return POINT{v[0], v[1]};
}

RECT GetIniRect(const char* section, const char* key, RECT def, const char* file)
{
    std::string text;
    int32_t v[4] = {};
    if (!ReadIniText(section, key, file, text) || AppProfileParseNumbers(text, v, 4) != 4)
        return def;
    return RECT{v[0], v[1], v[2], v[3]};
}

bool WriteIniInt(const char* section, const char* key, int32_t value, const char* file)
{
    char text[32];
    std::snprintf(text, sizeof text, "%d", static_cast<int>(value));
    return WritePrivateProfileStringA(section, key, text, ProfileFor(file).c_str()) != FALSE;
}

bool WriteIniDouble(const char* section, const char* key, double value, const char* file)
{
    char text[64];
    std::snprintf(text, sizeof text, "%lf", value);
    return WritePrivateProfileStringA(section, key, text, ProfileFor(file).c_str()) != FALSE;
}

bool WriteIniString(const char* section, const char* key, const char* text, const char* file)
{
    if (!text)
        return WritePrivateProfileStringA(section, key, nullptr, ProfileFor(file).c_str()) != FALSE;
    std::string stored = text;
    for (size_t at = stored.find("\r\n"); at != std::string::npos; at = stored.find("\r\n", at + 2))
        stored.replace(at, 2, "\x8D\x8A");
    return WritePrivateProfileStringA(section, key, stored.c_str(), ProfileFor(file).c_str()) != FALSE;
}

// ---- settings files --------------------------------------------------------------------------------
std::string ProgramProfilePath()
{
    return model::SettingsProgramProfile();
}

std::string BuildSettingsFilePath(uint32_t fileId, uint32_t flags)
{
    if (fileId != 0x210006u)
        return {};
    const std::string profile = ProgramProfilePath();
    const size_t slash = profile.find_last_of('/');
    const std::string folder = slash == std::string::npos ? std::string() : profile.substr(0, slash + 1);
    if (folder.empty())
        return {};
    const char* suffix = "";
    switch (flags & 0xF0u)
    {
    case 0x20: suffix = "_TB"; break;
    case 0x30: suffix = "_audio"; break;
    case 0x40: suffix = "_vis"; break;
    case 0x80: suffix = "_admin"; break;
    default: break;
    }
    const char* extension = (flags & 0x100u) ? ".TBX2" : ".ini";
    std::string name = osal::ProgramTitle() + suffix;
    if ((flags & 0xFu) == 2)
        name = "~" + name;
    return folder + name + extension;
}

std::string GetConfigFilePath(uint32_t fileId, uint32_t flags)
{
    std::string path = BuildSettingsFilePath(fileId, flags);
    struct stat st
    {
    };
    if (path.empty() || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return {};
    return path;
}

std::string AudioSettingsFilePath()
{
    return BuildSettingsFilePath(0x210006u, 49);
}

// ---- program settings -------------------------------------------------------------------------------
void LoadProgramSettings()
{
    ProgramSettingsState& s = Settings();
    for (int32_t i = 0; i < kFactorsWordCount; ++i)
    {
        const double start = model::GetProgramStartValue("Factors", kFactorsWords[i].key,
                                                         static_cast<double>(kFactorsWords[i].fallback));
        const auto fallback = static_cast<int32_t>(static_cast<DWORD>(static_cast<int64_t>(start)));
        const auto value = static_cast<DWORD>(GetIniInt("Factors", kFactorsWords[i].key, fallback));
        model::SetOptionWordValue(i + 1, value);
        s.loadedWords[i] = value;
    }
    // Bit 6 of "Flags" (16-bit internal resolution) never survives a start.
    model::SetOptionWordBits(1, 0x40u, false);
    {
        const model::ProgramStartPaths& start = model::GetProgramStartPaths();
        std::lock_guard<std::mutex> lock(s.folderMutex);
        s.folders.clear();
        for (const FolderRow& row : kFolderRows)
            s.folders[row.key] = GetIniString("Paths", row.key, row.startValue(start));
        s.loadedFolders = s.folders;
    }
    // The page pool's limit; a value below the start-up pool would starve the store.
    if (g_ProjectStore)
    {
        g_ProjectStore->sb_PageLimit = model::Settings().maxBlockNumber();
    }
    const std::string audio = GetConfigFilePath(0x210006u, 49);
    LoadSettingsTable(audio.c_str(), model::Settings().iniFileVersion());
    model::ReportUnknownSettingKeys();
    routing::LoadExternalFxSettings(nullptr);
    // The device layer's own values (buffers, disk cache, driver names, the sync word).
    LoadDeviceOptions();
    s.loaded = true;
    model::ReloadFeatureSwitches();
}

void SaveProgramSettings()
{
    ProgramSettingsState& s = Settings();
    if (!s.loaded)
        return;
    for (int32_t i = 0; i < kFactorsWordCount; ++i)
    {
        const DWORD value = model::OptionWord(i + 1);
        if (value != s.loadedWords[i] && WriteIniInt("Factors", kFactorsWords[i].key, static_cast<int32_t>(value)))
            s.loadedWords[i] = value;
    }
    {
        std::lock_guard<std::mutex> lock(s.folderMutex);
        for (const auto& [key, value] : s.folders)
            if (s.loadedFolders[key] != value && WriteIniString("Paths", key.c_str(), value.c_str()))
                s.loadedFolders[key] = value;
    }
    SaveChangedSettings(AudioSettingsFilePath().c_str());
    routing::SaveExternalFxSettings(nullptr);
}

DWORD FactorsWord(int32_t index)
{
    if (index < 1 || index > kFactorsWordCount)
        return 0;
    return model::OptionWord(index);
}

void SetFactorsWord(int32_t index, DWORD value)
{
    if (index >= 1 && index <= kFactorsWordCount)
        model::SetOptionWordValue(index, value);
}

std::string FolderSetting(const char* key)
{
    ProgramSettingsState& s = Settings();
    std::lock_guard<std::mutex> lock(s.folderMutex);
    const auto it = key ? s.folders.find(key) : s.folders.end();
    return it == s.folders.end() ? std::string() : it->second;
}

} // namespace halmora::app
