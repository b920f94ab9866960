#include "model/base/Settings.h"

#include "model/base/ModelHooks.h"
#include "model/base/SettingsTable.h"
#include "osal/MemIniInterface.h"
#include "platform/base/WinFormat.h"
#include "platform/profile/PrivateProfile.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>

namespace halmora::model
{
namespace
{
constexpr SettingDefinition kDefinitions[kSettingCount] = {
#define HALMORA_SETTING_ROW(accessor, Name, section, key, kind, def, lo, hi) \
    {section, key, SettingType::kind, static_cast<int32_t>(def), lo, hi},
    HALMORA_PROGRAM_SETTINGS(HALMORA_SETTING_ROW)
#undef HALMORA_SETTING_ROW
};

constexpr TextSettingDefinition kTextDefinitions[static_cast<int32_t>(TextSettingId::Count)] = {
#define HALMORA_TEXT_SETTING_ROW(accessor, Name, section, key, def) {section, key, def},
    HALMORA_TEXT_SETTINGS(HALMORA_TEXT_SETTING_ROW)
#undef HALMORA_TEXT_SETTING_ROW
};

// With "OldZEZBufferAlignment" on, the block sizes default to whole thousands.
struct OldAlignmentDefault
{
    SettingId id;
    int32_t def;
};
constexpr OldAlignmentDefault kOldAlignmentDefaults[] = {
    {SettingId::StudioBuffer, 4000},
    {SettingId::RamBuffer, 4000},
    {SettingId::TestBuffer, 1000},
    {SettingId::RealTimeBufferSize, 8000},
};

bool IsBufferRow(SettingId id)
{
    return std::any_of(std::begin(kOldAlignmentDefaults), std::end(kOldAlignmentDefaults),
                       [id](const OldAlignmentDefault& d) { return d.id == id; });
}

// The hash of the last bad text reported per setting (0: none), so that a bad value is logged
// once and not at every read; a new bad value is logged again.
std::atomic<uint32_t> g_reported[kSettingCount];

uint32_t TextHash(const char* text)
{
    uint32_t h = 2166136261u;
    for (; *text; ++text)
        h = (h ^ static_cast<unsigned char>(*text)) * 16777619u;
    return h | 1u;
}

void ReportOnce(SettingId id, const char* text, const char* what, int32_t used)
{
    const uint32_t hash = TextHash(text);
    if (g_reported[static_cast<int32_t>(id)].exchange(hash, std::memory_order_relaxed) == hash)
        return;
    const SettingDefinition& row = DefinitionOf(id);
    char line[512];
    Format(line, sizeof line, "Settings: [%s] %s = \"%s\" %s; using %ld", row.section, row.key, text, what, used);
    Hooks().writeLog(line, 0);
}

constexpr int32_t kTextMax = 260;

// Sections whose keys are all rows of the registry: an other key there is one this program
// does not read. A section joins when its last reader outside the registry is converted.
constexpr const char* kSectionsOwnedWhole[] = {"Bounce", "CrossFadePrefs", "Export", "OTon", nullptr};

// The raw text of a key of a settings file (null or empty: the program profile, or the
// installed in-memory one); empty when missing.
std::string ReadText(const char* file, const char* section, const char* key)
{
    char text[kTextMax + 1] = {};
    const bool programProfile = !file || !*file;
    MemIniInterface* memory = SettingsMemoryProfile();
    if (programProfile && memory && memory->IsLoaded())
    {
        memory->GetString(section, key, "", text, kTextMax);
        return text;
    }
    const std::string path = programProfile ? std::string(SettingsProgramProfile()) : std::string(file);
    GetPrivateProfileStringA(section, key, "", text, kTextMax, path.c_str());
    return text;
}

enum class ParsedKind
{
    Number,     // the whole text is a number
    Trailing,   // a number followed by other text: read as the number ("%ld")
    NotANumber, // the default applies
};

// The "%ld" rule of the application's settings reader: optional blanks and sign, then digits.
// Beyond 32 bits the value is cut to the range, not wrapped; *cut tells.
ParsedKind ParseText(const std::string& text, int32_t* value, bool* cut)
{
    errno = 0;
    char* end = nullptr;
    const long long parsed = std::strtoll(text.c_str(), &end, 10);
    if (end == text.c_str())
        return ParsedKind::NotANumber;
    *value = static_cast<int32_t>(std::clamp<long long>(parsed, INT32_MIN, INT32_MAX));
    *cut = *value != parsed;
    const bool trailing = std::any_of(static_cast<const char*>(end), text.c_str() + text.size(),
                                      [](char c) { return c != ' ' && c != '\t'; });
    return trailing ? ParsedKind::Trailing : ParsedKind::Number;
}

int32_t MissingDefault(SettingId id)
{
    if (!IsBufferRow(id))
        return DefinitionOf(id).def;
    return SettingDefault(id, ReadSetting(SettingId::OldZezBufferAlignment) != 0);
}
} // namespace

const SettingDefinition& DefinitionOf(SettingId id)
{
    const auto i = static_cast<int32_t>(id);
    return kDefinitions[i >= 0 && i < kSettingCount ? i : 0];
}

SettingId FindSetting(const char* section, const char* key)
{
    if (!section || !key)
        return SettingId::Count;
    for (int32_t i = 0; i < kSettingCount; ++i)
        if (strcasecmp(kDefinitions[i].section, section) == 0 && strcasecmp(kDefinitions[i].key, key) == 0)
            return static_cast<SettingId>(i);
    return SettingId::Count;
}

const char* const* SectionsOwnedWhole() { return kSectionsOwnedWhole; }

int32_t ReportUnknownSettingKeys()
{
    const std::string path = SettingsProgramProfile();
    int32_t reported = 0;
    for (const char* const* section = kSectionsOwnedWhole; *section; ++section)
    {
        // A list of names, each closed by a NUL, the list by a second one.
        std::string names(32768, '\0');
        const DWORD length = GetPrivateProfileStringA(*section, nullptr, "", names.data(),
                                                      static_cast<DWORD>(names.size()), path.c_str());
        for (size_t at = 0; at < length && names[at];)
        {
            const char* key = names.c_str() + at;
            at += std::strlen(key) + 1;
            if (FindSetting(*section, key) != SettingId::Count)
                continue;
            char line[512];
            Format(line, sizeof line, "Settings: [%s] %s is not a setting of this program; left in the file as it is",
                   *section, key);
            Hooks().writeLog(line, 0);
            ++reported;
        }
    }
    return reported;
}

int32_t SettingDefault(SettingId id, bool oldAlignment)
{
    if (oldAlignment)
        for (const OldAlignmentDefault& d : kOldAlignmentDefaults)
            if (d.id == id)
                return d.def;
    return DefinitionOf(id).def;
}

namespace
{
// missing: the caller's default, or null for the row's.
int32_t ReadSettingWith(SettingId id, const int32_t* missing)
{
    const SettingDefinition& row = DefinitionOf(id);
    const std::string text = ReadText(nullptr, row.section, row.key);
    if (text.empty())
        return missing ? *missing : MissingDefault(id);
    int32_t value = 0;
    bool clamped = false;
    const ParsedKind kind = ParseText(text, &value, &clamped);
    if (kind == ParsedKind::NotANumber)
    {
        const int32_t def = missing ? *missing : MissingDefault(id);
        ReportOnce(id, text.c_str(), "is not a number", def);
        return def;
    }
    const bool trailing = kind == ParsedKind::Trailing;
    if (row.type == SettingType::Int)
    {
        const int32_t bounded = std::clamp(value, row.min, row.max);
        clamped = clamped || bounded != value;
        value = bounded;
    }
    if (clamped)
        ReportOnce(id, text.c_str(), "is out of range", value);
    else if (trailing)
        ReportOnce(id, text.c_str(), "is not a whole number", value);
    return value;
}
} // namespace

int32_t ReadSetting(SettingId id) { return ReadSettingWith(id, nullptr); }

int32_t ReadSettingOr(SettingId id, int32_t missing) { return ReadSettingWith(id, &missing); }

int32_t ReadCheckedInt(const char* file, const char* section, const char* key, int32_t def)
{
    const std::string text = ReadText(file, section, key);
    if (text.empty())
        return def;
    int32_t value = def;
    bool cut = false;
    const ParsedKind kind = ParseText(text, &value, &cut);
    if (kind == ParsedKind::Number && !cut)
        return value;
    const char* what = kind == ParsedKind::NotANumber ? "is not a number" : cut ? "is out of range" : "is not a whole number";
    char line[512];
    Format(line, sizeof line, "Settings: [%s] %s = \"%s\" %s; using %ld", section, key, text.c_str(), what, value);
    Hooks().writeLog(line, 0);
    return value;
}

bool WriteSetting(SettingId id, int32_t value)
{
    const SettingDefinition& row = DefinitionOf(id);
    char text[32];
    Format(text, sizeof text, "%ld", value);
    const std::string path = SettingsProgramProfile();
    g_reported[static_cast<int32_t>(id)].store(0, std::memory_order_relaxed);
    return WritePrivateProfileStringA(row.section, row.key, text, path.c_str()) != FALSE;
}
const TextSettingDefinition& DefinitionOf(TextSettingId id)
{
    const auto i = static_cast<int32_t>(id);
    return kTextDefinitions[i >= 0 && i < static_cast<int32_t>(TextSettingId::Count) ? i : 0];
}

std::string ReadTextSetting(TextSettingId id)
{
    const TextSettingDefinition& row = DefinitionOf(id);
    const std::string text = ReadText(nullptr, row.section, row.key);
    return text.empty() ? std::string(row.def) : text;
}

bool WriteTextSetting(TextSettingId id, const char* text)
{
    const TextSettingDefinition& row = DefinitionOf(id);
    const std::string path = SettingsProgramProfile();
    return WritePrivateProfileStringA(row.section, row.key, text ? text : "", path.c_str()) != FALSE;
}
} // namespace halmora::model
