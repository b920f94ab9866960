#include "routing/ExternalFx.h"

#include "model/base/SettingsTable.h"
#include "model/records/ProjektInfo.h"
#include "platform/msg/MessageQueue.h"
#include "platform/profile/PrivateProfile.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>

namespace halmora::routing
{
namespace
{
constexpr const char* kFxSection = "ExternalFx";

ExternalFxDevice g_table[kExternalFxCount];
int32_t g_bufferSize = 0;
std::atomic<HWND> g_page{nullptr};
std::atomic<int32_t> g_pingDevice{-1};
std::atomic<int32_t> g_pingLatency{-1};

void FxDefaultName(int32_t index, char* text, size_t size)
{
    std::snprintf(text, size, "FX %02d", static_cast<int>(index + 1));
}

void FxSetDefaults(ExternalFxDevice& fx, int32_t index)
{
    fx = ExternalFxDevice{};
    fx.ef_SendDevice = -1;
    fx.ef_ReturnDevice = -1;
    FxDefaultName(index, fx.ef_Name, sizeof fx.ef_Name);
}

const char* FxProfile(const char* file)
{
    return file && *file ? file : model::SettingsProgramProfile();
}

int32_t FxReadInt(const char* file, const char* key, int32_t def)
{
    return static_cast<int32_t>(GetPrivateProfileIntA(kFxSection, key, def, FxProfile(file)));
}

void FxWriteInt(const char* file, const char* key, int32_t value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%d", static_cast<int>(value));
    WritePrivateProfileStringA(kFxSection, key, text, FxProfile(file));
}

bool FxActive(const ProjektInfo* projekt, int32_t index)
{
    return (projekt->pi_ExternalFxMask >> index) & 1u;
}

struct InitTable
{
    InitTable() { ResetExternalFxTable(); }
} g_init;
} // namespace

ExternalFxDevice* ExternalFxTable()
{
    return g_table;
}

int32_t& ExternalFxBufferSize()
{
    return g_bufferSize;
}

void ResetExternalFxTable()
{
    for (int32_t i = 0; i < kExternalFxCount; ++i)
        FxSetDefaults(g_table[i], i);
}

bool IsDefaultExternalFx(int32_t index)
{
    if (index < 0 || index >= kExternalFxCount)
        return true;
    const ExternalFxDevice& fx = g_table[index];
    char name[64];
    FxDefaultName(index, name, sizeof name);
    return std::strcmp(fx.ef_Name, name) == 0 && fx.ef_SendDevice == -1 && fx.ef_ReturnDevice == -1 &&
           fx.ef_Flags == 0 && fx.ef_Latency == 0;
}

ExternalFxDevice* FindExternalFxDevice(int32_t value, int32_t kind, ProjektInfo* projekt)
{
    if (kind < 0)
        return value >= 0 && value < kExternalFxCount ? &g_table[value] : nullptr;
    if (projekt && projekt->pi_ExternalFxMask == 0)
        return nullptr;
    for (int32_t i = 0; i < kExternalFxCount; ++i)
    {
        ExternalFxDevice& fx = g_table[i];
        if (projekt && !FxActive(projekt, i))
            continue;
        const bool midi = (fx.ef_Flags & EF_MIDI_SEND) != 0;
        if ((kind == 0 && fx.ef_ReturnDevice == value) || (kind == 1 && !midi && fx.ef_SendDevice == value) ||
            (kind == 2 && midi && fx.ef_SendDevice == value))
            return &fx;
    }
    return nullptr;
}

void AdjustExternalFxLatencies(int32_t newSize)
{
    if (newSize <= 0 || newSize == g_bufferSize)
        return;
    const int32_t old = g_bufferSize;
    if (old > 0)
        for (ExternalFxDevice& fx : g_table)
        {
            if (fx.ef_Flags & EF_MIDI_SEND)
            {
                if (fx.ef_Latency >= old / 2)
                    fx.ef_Latency += newSize - old;
            }
            else if (fx.ef_Latency >= old)
                fx.ef_Latency += 2 * (newSize - old);
            fx.ef_Latency = std::max(fx.ef_Latency, 0);
        }
    g_bufferSize = newSize;
}

int32_t IsExternalFxActive(ProjektInfo* projekt, int32_t index)
{
    if (!projekt)
        return -1;
    return index >= 0 && index < kExternalFxCount && FxActive(projekt, index) ? 1 : 0;
}

int32_t SetExternalFxActive(ProjektInfo* projekt, int32_t index, bool on)
{
    if (!projekt)
        return -1;
    if (index < 0 || index >= kExternalFxCount)
        return 0;
    if (on)
        projekt->pi_ExternalFxMask |= 1u << index;
    else
        projekt->pi_ExternalFxMask &= ~(1u << index);
    return on ? 1 : 0;
}

void ChooseExternalFxSend(ExternalFxDevice* fx, int32_t output)
{
    if (!fx)
        return;
    fx->ef_Flags &= ~EF_MIDI_SEND;
    if (output < 0)
    {
        fx->ef_SendDevice = -1;
        return;
    }
    if (fx->ef_Flags & (EF_MONO_SEND_LEFT | EF_MONO_SEND_RIGHT))
    {
        fx->ef_Flags &= ~(EF_MONO_SEND_LEFT | EF_MONO_SEND_RIGHT);
        fx->ef_Flags |= output % 2 == 0 ? EF_MONO_SEND_LEFT : EF_MONO_SEND_RIGHT;
        fx->ef_SendDevice = output / 2;
    }
    else
        fx->ef_SendDevice = output;
}

void ChooseExternalFxMidiSend(ExternalFxDevice* fx, int32_t midiOutput)
{
    if (!fx)
        return;
    fx->ef_Flags |= EF_MIDI_SEND;
    fx->ef_SendDevice = midiOutput;
}

void ChooseExternalFxReturn(ExternalFxDevice* fx, int32_t input)
{
    if (!fx)
        return;
    if (input < 0)
    {
        fx->ef_ReturnDevice = -1;
        return;
    }
    if (fx->ef_Flags & (EF_MONO_RETURN_LEFT | EF_MONO_RETURN_RIGHT))
    {
        fx->ef_Flags &= ~(EF_MONO_RETURN_LEFT | EF_MONO_RETURN_RIGHT);
        fx->ef_Flags |= input % 2 == 0 ? EF_MONO_RETURN_LEFT : EF_MONO_RETURN_RIGHT;
        fx->ef_ReturnDevice = input / 2;
    }
    else
        fx->ef_ReturnDevice = input;
}

void ExternalFxDisplayName(int32_t index, char* text, size_t size)
{
    if (!text || size == 0)
        return;
    if (index < 0 || index >= kExternalFxCount)
    {
        *text = '\0';
        return;
    }
    if (g_table[index].ef_Name[0])
        std::snprintf(text, size, "%s", g_table[index].ef_Name);
    else
        std::snprintf(text, size, "External FX %02d", static_cast<int>(index + 1));
}

void LoadExternalFxSettings(const char* file)
{
    ResetExternalFxTable();
    const int32_t lastAsio = model::ReadSettingsInt(FxProfile(file), "Factors", "LastUsedAsioBuffer", 0);
    g_bufferSize = FxReadInt(file, "ExternalFxAsioBufferSize", lastAsio);
    const int32_t used = std::clamp(FxReadInt(file, "ExternalFxUsedNumber", 0), 0, kExternalFxCount);
    bool allZero = used == kExternalFxCount;
    for (int32_t i = 0; i < used; ++i)
    {
        ExternalFxDevice& fx = g_table[i];
        char key[48];
        std::snprintf(key, sizeof key, "ExternalFxName%02d", static_cast<int>(i));
        char name[64];
        FxDefaultName(i, name, sizeof name);
        GetPrivateProfileStringA(kFxSection, key, name, fx.ef_Name, sizeof fx.ef_Name, FxProfile(file));
        std::snprintf(key, sizeof key, "ExternalFxOutDevice%02d", static_cast<int>(i));
        fx.ef_SendDevice = FxReadInt(file, key, -1);
        std::snprintf(key, sizeof key, "ExternalFxInDevice%02d", static_cast<int>(i));
        fx.ef_ReturnDevice = FxReadInt(file, key, -1);
        std::snprintf(key, sizeof key, "ExternalFxFlags%02d", static_cast<int>(i));
        fx.ef_Flags = static_cast<uint32_t>(FxReadInt(file, key, 0));
        std::snprintf(key, sizeof key, "ExternalFxLatency%02d", static_cast<int>(i));
        fx.ef_Latency = std::max(FxReadInt(file, key, 0), 0);
        allZero = allZero && fx.ef_SendDevice == 0 && fx.ef_ReturnDevice == 0 && fx.ef_Flags == 0 && fx.ef_Latency == 0;
    }
    // Early versions stored 32 empty records with devices 0: they mean nothing.
    if (allZero && model::ReadSettingsInt(FxProfile(file), "Factors", "IniFileVersion", 0) <= 10002)
    {
        WritePrivateProfileStringA(kFxSection, nullptr, nullptr, FxProfile(file));
        ResetExternalFxTable();
    }
}

void SaveExternalFxSettings(const char* file)
{
    int32_t used = 0;
    for (int32_t i = 0; i < kExternalFxCount; ++i)
        if (!IsDefaultExternalFx(i))
            used = i + 1;
    FxWriteInt(file, "ExternalFxUsedNumber", used);
    FxWriteInt(file, "ExternalFxAsioBufferSize", g_bufferSize);
    for (int32_t i = 0; i < used; ++i)
    {
        const ExternalFxDevice& fx = g_table[i];
        char key[48];
        std::snprintf(key, sizeof key, "ExternalFxName%02d", static_cast<int>(i));
        WritePrivateProfileStringA(kFxSection, key, fx.ef_Name, FxProfile(file));
        std::snprintf(key, sizeof key, "ExternalFxOutDevice%02d", static_cast<int>(i));
        FxWriteInt(file, key, fx.ef_SendDevice);
        std::snprintf(key, sizeof key, "ExternalFxInDevice%02d", static_cast<int>(i));
        FxWriteInt(file, key, fx.ef_ReturnDevice);
        std::snprintf(key, sizeof key, "ExternalFxFlags%02d", static_cast<int>(i));
        FxWriteInt(file, key, static_cast<int32_t>(fx.ef_Flags));
        std::snprintf(key, sizeof key, "ExternalFxLatency%02d", static_cast<int>(i));
        FxWriteInt(file, key, fx.ef_Latency);
    }
}

void SetExternalFxPageWindow(HWND page)
{
    g_page.store(page, std::memory_order_release);
}

void PostExternalFxPingResult(int32_t device, int32_t latency)
{
    g_pingDevice.store(device, std::memory_order_relaxed);
    g_pingLatency.store(latency, std::memory_order_release);
    if (HWND page = g_page.load(std::memory_order_acquire))
        PostMessageA(page, WM_EXTERNALFX_PING, 0, 0);
}

int32_t ApplyExternalFxPingResult(ProjektInfo* projekt, int32_t index)
{
    const int32_t latency = g_pingLatency.load(std::memory_order_acquire);
    const int32_t device = g_pingDevice.load(std::memory_order_relaxed);
    if (latency < 0)
        return device;
    if (index >= 0 && index < kExternalFxCount)
    {
        ExternalFxDevice& fx = g_table[index];
        fx.ef_SendDevice = device;
        fx.ef_Latency = latency;
        fx.ef_Flags &= ~EF_MIDI_SEND;
        SetExternalFxActive(projekt, index, true);
    }
    return -1;
}
} // namespace halmora::routing
