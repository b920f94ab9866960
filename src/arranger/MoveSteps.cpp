#include "arranger/MoveSteps.h"

#include "model/base/SettingsTable.h"
#include "model/records/ProjektInfo.h"
#include "model/tempo/ProjektTimeUnits.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

namespace
{
constexpr int32_t kStepDefaults[kMoveStepSlots] = {4410, 8820, 22050, 44100, 44, 88, 441, 882, 1000, 2000};
constexpr const char* kStepSection = "ObjectMoveSteps";

struct StepSettings
{
    int32_t widths[kMoveStepSlots];
    int32_t current = 0;
    StepSettings() { std::memcpy(widths, kStepDefaults, sizeof widths); }
};

StepSettings& Steps()
{
    static StepSettings steps;
    return steps;
}

std::string StepKey(int32_t slot) { return "Step" + std::to_string(slot); }
} // namespace

int32_t GetMoveStepWidth(int32_t slot) { return slot >= 0 && slot < kMoveStepSlots ? Steps().widths[slot] : 0; }

void SetMoveStepWidth(int32_t slot, int32_t width)
{
    if (slot < 0 || slot >= kMoveStepSlots)
        return;
    Steps().widths[slot] = width;
    halmora::model::WriteSettingsInt("", kStepSection, StepKey(slot).c_str(), width);
}

int32_t GetCurrentMoveStepSlot() { return Steps().current; }

void SetCurrentMoveStepSlot(int32_t slot)
{
    if (slot < 0 || slot >= kMoveStepSlots)
        return;
    Steps().current = slot;
    halmora::model::WriteSettingsInt("", kStepSection, "Current", slot);
}

int32_t GetCurrentMoveStep() { return GetMoveStepWidth(Steps().current); }

void LoadMoveStepSettings()
{
    StepSettings& s = Steps();
    for (int32_t i = 0; i < kMoveStepSlots; ++i)
        s.widths[i] = halmora::model::ReadSettingsInt("", kStepSection, StepKey(i).c_str(), kStepDefaults[i]);
    const int32_t current = halmora::model::ReadSettingsInt("", kStepSection, "Current", 0);
    s.current = current >= 0 && current < kMoveStepSlots ? current : 0;
}

void ResetMoveStepSettings() { Steps() = StepSettings{}; }

int32_t ParseTimeUnitKeyword(const char** text)
{
    struct Keyword
    {
        const char* word;
        int32_t unit;
    };
    static const Keyword kKeywords[] = {
        {"msf", 7},         {"cdmsf", 7},       {"hms", 17},      {"ms", 2},        {"smpl", 1},
        {"samples", 1},     {"sample", 1},      {"smpte1000", 9}, {"smpte24", 12},  {"smpte25", 13},
        {"smpte30", 16},    {"smpte29d", 14},   {"smpte29nd", 15}, {"bpm", 6},      {"feet16mm", 33586},
        {"feet35mm", 33587}, {"m", 19},         {"smpte", 3},
    };
    if (!text || !*text)
        return -1;
    for (const Keyword& k : kKeywords)
    {
        const size_t n = std::strlen(k.word);
        bool match = true;
        for (size_t i = 0; i < n && match; ++i)
            match = (*text)[i] && std::tolower(static_cast<unsigned char>((*text)[i])) == k.word[i];
        if (!match)
            continue;
        const char* p = *text + n;
        while (*p == ' ' || *p == '\t')
            ++p;
        *text = p;
        return k.unit;
    }
    return -1;
}

int64_t ParseMoveStepText(ProjektInfo* projekt, const char* text)
{
    if (!text)
        return 0;
    char bounded[1025];
    std::snprintf(bounded, sizeof bounded, "%s", text);
    const char* p = bounded;
    int32_t unit = ParseTimeUnitKeyword(&p);
    if (unit == 33586)
        unit = 10;
    else if (unit == 33587)
        unit = 11;
    if (unit < 0)
        unit = projekt && projekt->pi_TimeUnit > 0 ? projekt->pi_TimeUnit : 9;
    const bool negative = *p == '-';
    if (negative)
        ++p;
    ProjektTimeView view(projekt);
    const int32_t rate = projekt ? projekt->pi_SampleRate : 0;
    // A step is a length: no display offset, bars and beats counted from 0.
    const int64_t value = ParsePositionAs(unit, view.Get(), p, kTimeFlagLength, rate);
    return negative ? -value : value;
}

bool ApplyMoveStepText(ProjektInfo* projekt, const char* text)
{
    const int64_t value = ParseMoveStepText(projekt, text);
    if (value <= 0 || value > INT32_MAX)
        return false;
    SetMoveStepWidth(GetCurrentMoveStepSlot(), static_cast<int32_t>(value));
    return true;
}
