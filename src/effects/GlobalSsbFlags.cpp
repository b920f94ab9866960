#include "effects/GlobalSsbFlags.h"

#include "model/base/Settings.h"
#include "model/base/SettingsTable.h"

#include <cstddef>

namespace
{
struct GsbFlagBit
{
    uint32_t flag;
    uint32_t bit;
};
// The processing functions' option words: a function's flag value and the bit its option keeps.
constexpr GsbFlagBit kGsbFunctionBits[] = {
    {32, 32},
    {256, 256},
    {4096, 0x400000},
    {8192, 8192},
    {0x4000, 0x4000},
    {0x8000, 8},
    {0x10000, 0x10000},
    {0x40000, 0x40000},
    {0x80000, 0x80000},
    {0x100000, 0x100000},
    {0x400000, 4096},
    {0x1000000, 0x1000000},
    {0x2000000, 0x2000000},
    {0x4000000, 0x4000000},
    {0x8000000, 0x8000000},
    {0x10000000, 0x40000000},
    {0x20000000, 0x20000000},
    {0x40000000, 64},
    {0x80000000, 0x80000000},
};
constexpr GsbFlagBit kGsbWindowBits[] = {{8192, 8192}};
constexpr GsbFlagBit kGsbCmBits[] = {
    {0x1000000, 0x1000000}, {0x2000000, 0x2000000}, {0x4000000, 0x4000000}, {0x8000000, 0x20000000}};
constexpr GsbFlagBit kGsbDspBits[] = {
    {512, 512},          {1024, 1024},         {2048, 2048},         {4096, 1},
    {0x4000, 8192},      {0x10000, 0x20000},   {0x20000, 0x40000},   {0x40000, 0x80000},
    {0x80000, 0x100000}, {0x100000, 0x200000}, {0x200000, 0x400000}, {0x400000, 0x800000},
    {0x800000, 0x8000},  {0x1000000, 0x10000},
};
constexpr GsbFlagBit kGsbFlags6Bits[] = {{0x4000000, 0x4000000}, {0x20000000, 0x20000000}};
constexpr GsbFlagBit kGsbFlags4Bits[] = {{512, 512}};

using halmora::model::SettingId;

struct GsbFlagGroup
{
    int32_t group;
    SettingId setting; // a registry word, or Count for an option word read by key
    const char* key;
    int32_t fallback; // the option word before the profile holds one (as the program's other readers)
    const GsbFlagBit* bits;
    size_t count;
};
template <size_t N> constexpr size_t GsbCount(const GsbFlagBit (&)[N]) { return N; }
const GsbFlagGroup kGsbGroups[] = {
    {2, SettingId::UndoFunctionFlags, nullptr, 0, kGsbFunctionBits, GsbCount(kGsbFunctionBits)},
    {3, SettingId::FlagsCrossfade, nullptr, 0, kGsbFunctionBits, GsbCount(kGsbFunctionBits)},
    {4, SettingId::Count, "Flags8", 536903680, kGsbWindowBits, GsbCount(kGsbWindowBits)},
    {5, SettingId::EnableCm, nullptr, 0, kGsbCmBits, GsbCount(kGsbCmBits)},
    {6, SettingId::FlagsDsp, nullptr, 0, kGsbDspBits, GsbCount(kGsbDspBits)},
    {8, SettingId::Count, "Flags6", 0, kGsbFlags6Bits, GsbCount(kGsbFlags6Bits)},
    {38, SettingId::Count, "Flags4", static_cast<int32_t>(0x80160040u), kGsbFlags4Bits, GsbCount(kGsbFlags4Bits)},
};

uint32_t GsbWord(const GsbFlagGroup& g)
{
    if (g.setting != SettingId::Count)
        return static_cast<uint32_t>(halmora::model::ReadSetting(g.setting));
    return static_cast<uint32_t>(halmora::model::ReadSettingsInt(nullptr, "Factors", g.key, g.fallback));
}

void SetGsbWord(const GsbFlagGroup& g, uint32_t word)
{
    if (g.setting != SettingId::Count)
        halmora::model::WriteSetting(g.setting, static_cast<int32_t>(word));
    else
        halmora::model::WriteSettingsInt(nullptr, "Factors", g.key, static_cast<int32_t>(word));
}

// The group and the bit a flag value selects; false when either is unknown.
bool GsbSelect(int32_t group, uint32_t flag, const GsbFlagGroup** found, uint32_t* bit)
{
    for (const GsbFlagGroup& g : kGsbGroups)
    {
        if (g.group != group)
            continue;
        for (size_t i = 0; i < g.count; ++i)
            if (g.bits[i].flag == flag)
            {
                *found = &g;
                *bit = g.bits[i].bit;
                return true;
            }
        return false;
    }
    return false;
}
} // namespace

bool GetGlobalSsbFlag(int32_t group, uint32_t flag)
{
    const GsbFlagGroup* g = nullptr;
    uint32_t bit = 0;
    if (!GsbSelect(group, flag, &g, &bit))
        return false;
    return (GsbWord(*g) & bit) != 0;
}

void SetGlobalSsbFlag(int32_t group, uint32_t flag, bool on)
{
    const GsbFlagGroup* g = nullptr;
    uint32_t bit = 0;
    if (!GsbSelect(group, flag, &g, &bit))
        return;
    const uint32_t word = GsbWord(*g);
    SetGsbWord(*g, on ? (word | bit) : (word & ~bit));
}
