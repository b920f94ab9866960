// The private-profile form of effect settings: one section per effect, a "P%04d" key per
// parameter and a "B%04d" key per data buffer with its bytes as text, hex lines or compressed
// hex lines.
#include "effects/AudioEffect.h"
#include "effects/EffectSettings.h"
#include "platform/base/WinFormat.h"
#include "model/store/SafeSave.h"
#include "platform/files/FileApi.h"
#include "platform/profile/PrivateProfile.h"
#include "formats/Quillon32.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace fxprofile_detail
{
// A buffer record that states more bytes than this is damage, not settings.
constexpr int64_t kMaxProfileBuffer = 64 * 1024 * 1024;
constexpr int32_t kHexBytesPerLine = 32;

std::string KeyOf(const char* format, int32_t id)
{
    char key[32];
    halmora::Format(key, sizeof key, format, static_cast<LONG>(id));
    return key;
}

std::string LineKey(const std::string& bank, int32_t state, int32_t line)
{
    char key[64];
    if (state == 0)
        halmora::Format(key, sizeof key, "%s_%ld", bank.c_str(), static_cast<LONG>(line));
    else
        halmora::Format(key, sizeof key, "%s_%ld_%ld", bank.c_str(), static_cast<LONG>(state), static_cast<LONG>(line));
    return key;
}

std::string ReadKey(const char* file, const char* section, const std::string& key, DWORD capacity)
{
    std::string text(capacity, '\0');
    const DWORD n = GetPrivateProfileStringA(section, key.c_str(), "", text.data(), capacity, file);
    text.resize(n);
    return text;
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Parses "size, state, name": the two numbers and the name (letters, digits, blanks and commas,
// at most 99 characters). False for a record that does not start with two numbers.
bool ParseBankRecord(const std::string& text, int64_t& size, int32_t& state, std::string& name)
{
    const char* p = text.c_str();
    char* end = nullptr;
    size = std::strtoll(p, &end, 10);
    if (end == p || *end != ',')
        return false;
    p = end + 1;
    const long long s = std::strtoll(p, &end, 10);
    if (end == p)
        return false;
    state = s < INT32_MIN || s > INT32_MAX ? -1 : static_cast<int32_t>(s);
    name.clear();
    if (*end == ',')
    {
        p = end + 1;
        while (*p == ' ')
            ++p;
        for (; *p != '\0' && name.size() < 99; ++p)
        {
            const char c = *p;
            if (!std::isalnum(static_cast<unsigned char>(c)) && c != ' ' && c != ',')
                break;
            name.push_back(c);
        }
    }
    return true;
}
} // namespace fxprofile_detail

using namespace fxprofile_detail;

int32_t CompressSettingsBytes(const uint8_t* data, int32_t size, uint8_t* target, int32_t capacity)
{
    if (!data || size <= 0 || !target || capacity <= 0)
        return -1;
    uint32_t length = static_cast<uint32_t>(capacity);
    const int32_t result = CompressViaCompanion(target, &length, data, static_cast<uint32_t>(size));
    return result == 0 ? static_cast<int32_t>(length) : (result < 0 ? result : -result);
}

int32_t DecompressSettingsBytes(const uint8_t* data, int32_t size, uint8_t* target, int32_t capacity)
{
    if (!data || size <= 0 || !target || capacity <= 0)
        return -1;
    uint32_t length = static_cast<uint32_t>(capacity);
    const int32_t result = DecompressViaCompanion(target, &length, data, static_cast<uint32_t>(size));
    return result == 0 ? static_cast<int32_t>(length) : (result < 0 ? result : -result);
}

int32_t CAudioEffect::LoadSettings(const char* file, int32_t group)
{
    char name[96];
    if (!GetSettingsName(name, sizeof name, group))
        return 0;
    SetStateFlag(EFFECT_SETTINGS_CHANGE);
    const int32_t r = LoadSettingsFromProfile(file, name);
    ClearStateFlag(EFFECT_SETTINGS_CHANGE);
    return r;
}

int32_t CAudioEffect::SaveSettings(const char* file, int32_t group)
{
    char name[96];
    if (!GetSettingsName(name, sizeof name, group))
        return 0;
    return SaveSettingsToProfile(file, name);
}

int32_t CAudioEffect::LoadSettingsFromProfile(const char* file, const char* section)
{
    if (file == nullptr || section == nullptr || file[0] == '\0' || section[0] == '\0')
        return 0;
    const int32_t version = static_cast<int32_t>(GetPrivateProfileIntA(section, "version", 0, file));
    int32_t ok = 1;
    for (int32_t i = 0; i < GetParameterCount() && ok; ++i)
        if (!(parameters_[static_cast<size_t>(i)]->flags & (AE_PARAM_PROFILE_SKIP | AE_PARAM_NOT_STORED)))
            ok = LoadParameterRecord(file, section, i);
    const int32_t type = GetEffectType();
    if ((type == 237 || type == 400 || type == 401) && FindParameter(15) != nullptr &&
        std::lround(GetParameterValueById(15)) == 3 && version < 9100)
        SetParameterValueById(15, 4.0f, true);
    if (type == 240 || type == 241 || type == 245)
    {
        SetParameterValueById(1021, -1.0f, false);
        SetParameterValueById(1030, version >= 9100 ? 1.0f : 0.0f, false);
    }
    // Every buffer is tried, also after a failed parameter.
    bool buffersOk = true;
    LockDataBuffers();
    if (dataBuffers_)
    {
        dataBuffers_->BeginIteration(false);
        for (CAEDataBuffer* b = dataBuffers_->GetFirst(); b != nullptr; b = dataBuffers_->GetNext())
            if (!LoadBankRecord(file, section, b))
                buffersOk = false;
        dataBuffers_->EndIteration(false);
    }
    UnlockDataBuffers();
    return ok && buffersOk ? CanStoreSettings() : 0;
}

int32_t CAudioEffect::LoadParameterRecord(const char* file, const char* section, int32_t index)
{
    if (index < 0 || index >= GetParameterCount())
        return 0;
    EffectParameter& p = *parameters_[static_cast<size_t>(index)];
    if (p.flags & AE_PARAM_NOT_STORED)
        return 1;
    // The room simulation keeps its file and impulse settings when a preset is loaded.
    if (GetEffectType() == 240 &&
        (p.id == 1004 || (p.id >= 1017 && p.id <= 1020) || p.id == 1031))
        return 1;
    const std::string text = ReadKey(file, section, KeyOf("P%04ld", p.id), 200);
    float value = p.defaultValue;
    int32_t link = 0;
    if (!text.empty())
    {
        const char* s = text.c_str();
        char* end = nullptr;
        const float parsed = std::strtof(s, &end);
        if (end != s)
            value = parsed;
        if (end != s && *end == ',')
        {
            const char* linkText = end + 1;
            const int64_t l = std::strtoll(linkText, &end, 10);
            if (end != linkText)
                link = static_cast<int32_t>(std::clamp<int64_t>(l, INT32_MIN, INT32_MAX));
        }
    }
    // Outside input: a value beyond the range is brought into it.
    if (std::isnan(value))
        value = p.defaultValue;
    value = std::fmin(std::fmax(value, p.minimum), p.maximum);
    SetParameterValue(index, value, true);
    p.automationLink = link;
    return 1;
}

namespace fxprofile_detail
{
void ResetToDefaults(CAEDataBuffer& b)
{
    if (b.data == nullptr)
        return;
    std::memset(b.data, 0, static_cast<size_t>(b.size));
    if (!b.initial.empty())
        std::memcpy(b.data, b.initial.data(), std::min(b.initial.size(), static_cast<size_t>(b.size)));
}

// The hex lines of a record, at most `limit` bytes; false for a line that is no hex.
bool ReadHexLines(const char* file, const char* section, const std::string& bank, int32_t state, int64_t limit,
                  std::vector<uint8_t>& bytes)
{
    bytes.clear();
    for (int32_t line = 1; static_cast<int64_t>(bytes.size()) < limit; ++line)
    {
        const std::string text = ReadKey(file, section, LineKey(bank, state, line), 260);
        if (text.empty())
            break;
        for (size_t i = 0; i + 1 < text.size() && static_cast<int64_t>(bytes.size()) < limit; i += 2)
        {
            const int hi = HexDigit(text[i]);
            const int lo = HexDigit(text[i + 1]);
            if (hi < 0 || lo < 0)
                return false;
            bytes.push_back(static_cast<uint8_t>(hi * 16 + lo));
        }
    }
    return true;
}
} // namespace fxprofile_detail

int32_t CAudioEffect::LoadBankRecord(const char* file, const char* section, CAEDataBuffer* b)
{
    if (b == nullptr)
        return 0;
    if (b->flags & AE_BUFFER_NOT_STORED)
        return 1;
    if (file == nullptr || section == nullptr || file[0] == '\0' || section[0] == '\0')
        return 0;
    const std::string bank = KeyOf("B%04ld", b->id);
    const std::string record = ReadKey(file, section, bank, 256);
    std::lock_guard<std::recursive_mutex> hold(dataLock_);
    if (record.empty())
    {
        ResetToDefaults(*b);
        return 1;
    }
    if (b->data == nullptr || b->size <= 0)
        return 0; // no storage: takes no lines
    int64_t size = 0;
    int32_t state = -1;
    std::string name;
    if (!ParseBankRecord(record, size, state, name) || size < 0 || size > kMaxProfileBuffer)
        state = -1;
    std::vector<uint8_t> bytes;
    bool ok = false;
    switch (state)
    {
    case 1:
    {
        const std::string text = ReadKey(file, section, LineKey(bank, 1, 1), 260);
        ok = WriteDataBufferEx(b->id, text.c_str(), static_cast<int32_t>(text.size()) + 1, 0, 1,
                               false, false) == 0;
        break;
    }
    case 0:
        ok = ReadHexLines(file, section, bank, 0, size, bytes) && !bytes.empty() &&
             WriteDataBufferEx(b->id, bytes.data(), static_cast<int32_t>(bytes.size()), 0, 1, false, false) == 0;
        break;
    case 2:
    {
        // Bounded by the sizes the record states: the compressed bytes by what compression can
        // make of the stated size, the result by the stated size itself.
        const int64_t compressedLimit = std::llround(static_cast<double>(size) * 1.1 + 12.0);
        if (size > 0 && ReadHexLines(file, section, bank, 2, compressedLimit, bytes) && !bytes.empty())
        {
            std::vector<uint8_t> plain(static_cast<size_t>(size));
            const int32_t n = DecompressSettingsBytes(bytes.data(), static_cast<int32_t>(bytes.size()), plain.data(),
                                                      static_cast<int32_t>(size));
            ok = n > 0 && n <= size && WriteDataBufferEx(b->id, plain.data(), n, 0, 1, true, false) == 0;
        }
        break;
    }
    default: break;
    }
    // A record that cannot be taken leaves the buffer at its defaults, never half read.
    if (!ok)
        ResetToDefaults(*b);
    return ok ? 1 : 0;
}

int32_t CAudioEffect::SaveSettingsToProfile(const char* file, const char* section)
{
    if (file == nullptr || section == nullptr || file[0] == '\0' || section[0] == '\0' || CanStoreSettings() == 0)
        return 0;
    // A preset is many records: they go into a copy of the file that then replaces it in one
    // safe save, so a crash or a failure never leaves a preset half old and half new.
    const std::string path = halmora::profile::ResolveProfilePath(file);
    if (const size_t slash = path.find_last_of('/'); slash != std::string::npos && slash > 0)
    {
        // The program's own settings folder is made on first use, as the profile writer does.
        std::error_code ignored;
        std::filesystem::create_directories(path.substr(0, slash), ignored);
    }
    int32_t ok = 1;
    SafeSaveSteps steps;
    steps.write = [&](const char* temporary)
    {
        if (GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES && !CopyFileA(path.c_str(), temporary, FALSE))
            return false;
        ok = SaveSettingsRecords(temporary, section);
        return ok != 0;
    };
    return SaveFileSafely(path.c_str(), steps) ? ok : 0;
}

int32_t CAudioEffect::SaveSettingsRecords(const char* file, const char* section)
{
    int32_t ok = 1;
    for (int32_t i = 0; i < GetParameterCount() && ok; ++i)
        if (!(parameters_[static_cast<size_t>(i)]->flags & (AE_PARAM_PROFILE_SKIP | AE_PARAM_NOT_STORED)))
            ok = SaveParameterRecord(file, section, i);
    LockDataBuffers();
    if (dataBuffers_)
    {
        dataBuffers_->BeginIteration(false);
        for (CAEDataBuffer* b = dataBuffers_->GetFirst(); b != nullptr; b = dataBuffers_->GetNext())
            if (!SaveBankRecord(file, section, b))
                ok = 0;
        dataBuffers_->EndIteration(false);
    }
    UnlockDataBuffers();
    return ok;
}

int32_t CAudioEffect::SaveParameterRecord(const char* file, const char* section, int32_t index)
{
    if (index < 0 || index >= GetParameterCount())
        return 0;
    const EffectParameter& p = *parameters_[static_cast<size_t>(index)];
    if (p.flags & AE_PARAM_NOT_STORED)
        return 1;
    char name[20] = {};
    std::strncpy(name, p.name, 19);
    char text[128];
    halmora::Format(text, sizeof text, "%lf,%d,%s", static_cast<double>(p.value.load()),
                    static_cast<int>(p.automationLink), name);
    return WritePrivateProfileStringA(section, KeyOf("P%04ld", p.id).c_str(), text, file) ? 1 : 0;
}

int32_t CAudioEffect::SaveBankRecord(const char* file, const char* section, CAEDataBuffer* b)
{
    if (b == nullptr)
        return 0;
    if (b->flags & AE_BUFFER_NOT_STORED)
        return 1;
    std::lock_guard<std::recursive_mutex> hold(dataLock_);
    const bool text = (b->flags & AE_BUFFER_TEXT) || b->type == 8;
    int32_t state = text ? 1 : 0;
    std::vector<uint8_t> packed;
    if (!text && b->data != nullptr && b->size > 0)
    {
        const int32_t capacity = static_cast<int32_t>(std::lround(static_cast<double>(b->size) * 1.1 + 12.0));
        packed.resize(static_cast<size_t>(capacity));
        const int32_t n = CompressSettingsBytes(b->data, b->size, packed.data(), capacity);
        if (n > 0 && n <= capacity)
        {
            packed.resize(static_cast<size_t>(n));
            state = 2;
        }
    }
    const std::string bank = KeyOf("B%04ld", b->id);
    char name[100] = {};
    std::strncpy(name, b->name, 99);
    char record[160];
    halmora::Format(record, sizeof record, "%ld, %ld, %s", static_cast<LONG>(b->size), static_cast<LONG>(state), name);
    if (!WritePrivateProfileStringA(section, bank.c_str(), record, file))
        return 0;
    if (state == 1)
    {
        std::string value;
        if (b->data != nullptr)
            value.assign(reinterpret_cast<const char*>(b->data), strnlen(reinterpret_cast<const char*>(b->data), static_cast<size_t>(b->size)));
        return WritePrivateProfileStringA(section, LineKey(bank, 1, 1).c_str(), value.c_str(), file) ? 1 : 0;
    }
    const uint8_t* bytes = state == 2 ? packed.data() : b->data;
    const int32_t count = state == 2 ? static_cast<int32_t>(packed.size()) : (b->data != nullptr ? b->size : 0);
    int32_t line = 1;
    for (int32_t at = 0; at < count; at += kHexBytesPerLine, ++line)
    {
        char hex[2 * kHexBytesPerLine + 1];
        const int32_t n = std::min(kHexBytesPerLine, count - at);
        for (int32_t i = 0; i < n; ++i)
            halmora::Format(hex + 2 * i, 3, "%02x", static_cast<unsigned>(bytes[at + i]));
        hex[2 * n] = '\0';
        if (!WritePrivateProfileStringA(section, LineKey(bank, state, line).c_str(), hex, file))
            return 0;
    }
    // Lines of an earlier, longer record would be read as part of this one.
    while (!ReadKey(file, section, LineKey(bank, state, line), 8).empty())
        WritePrivateProfileStringA(section, LineKey(bank, state, line++).c_str(), nullptr, file);
    return 1;
}
