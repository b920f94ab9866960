// The rules that bring settings written by older program versions up to date: per parameter
// record (by effect type, parameter and the stored settings version) and per effect (whole
// effects replaced by newer ones, members of the combined restoration effect).
//
// Threads: the user interface, while the settings are read.
#pragma once

#include <cstdint>

class CAudioEffect;
class IAudioEffect;
struct EffectParameterRecord;

// Settings versions the rules compare with.
enum : int32_t
{
    kSettingsVersion186122239 = 186122239,
    kSettingsVersion186126336 = 186126336,
    kSettingsVersion186130432 = 186130432,
    kSettingsVersion192008903 = 192008903,
    kSettingsVersion192009001 = 192009001,
    kSettingsVersion192009008 = 192009008,
    kSettingsVersion192009009 = 192009009,
    kSettingsVersion192009010 = 192009010,
    kSettingsVersion192010013 = 192010013,
};

// What a parameter record becomes under the rules.
struct ParameterUpgrade
{
    int32_t target = 0;    // the parameter the value goes to; below 0: the record is ignored
    float value = 0.0f;
    bool notify = true;
    bool clamp = true;
};

// Applies the record rules for the effect at its settings version; may set other parameters
// of the effect (and add the dehisser's parameter 15) on the way.
ParameterUpgrade UpgradeParameterRecord(CAudioEffect& effect, const EffectParameterRecord& record);

// The whole-effect rules after an effect's settings were read: a type-235 effect of an old
// version, and a type-171 effect that becomes a type-235 effect (the old one is released and
// the new one answered). Answers the effect to go on with.
IAudioEffect* UpgradeWholeEffect(IAudioEffect* effect, int32_t version);
// The fix-ups of a member of the combined restoration effect (class 3) read into its chain.
void FixRestorationMember(IAudioEffect* chain, IAudioEffect* member);

// The effect families the rules name.
bool IsDenoiserType(int32_t type);   // 200, 350, 360
bool IsDehisserType(int32_t type);   // 201, 351, 361
bool IsFftFilterType(int32_t type);  // 202, 352, 362
