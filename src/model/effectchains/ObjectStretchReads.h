// What an object's effect chain says of its play speed and stretch settings (the reading half
// of effects/ObjectEffectSettings.h, whose file comment tells the two places the settings live):
// the speed factor and offset, the stretch mode, the stretch switches, the stretch and pitch
// factors, and the defaults of new objects. Reading walks the carrier effects through their
// interface only; making carriers and writing belong to the effect host.
//
// Threads: main thread; the answers read effect parameters only.
#pragma once

#include <cstdint>

class IAudioEffect;
struct PlayListEntry;
struct ProjektInfo;

// Flag bits of the getters and setters.
enum : uint32_t
{
    kObjFxCreate = 0x1,          // create the carrier when the value needs one
    kObjFxPanOnly = 0x2,
    kObjFxVolumeOnly = 0x4,
    kObjFxForce149 = 0x8,
    kObjFxForce148 = 0x10,
    kObjFxForce148b = 0x20,
    kObjFxAllMembers = 0x40,     // read members that are off or bypassed too
    kObjFxFamily140 = 0x100,
    kObjFxContainer150 = 0x200,
    kObjFxInvisible156 = 0x400,
    kObjFxForce = 0x1000,
    kObjFxRepaint = 0x2000,
    kObjFxNoProjectUpdate = 0x4000,
    kObjFxNoFieldFallback = 0x8000,
    kObjFxModeAllMembers = 0x10000,
    kObjFxKeepChangeMark = 0x40000,
    kObjFxNoClamp = 0x80000,
    kObjFxSwitchOn = 0x100000,
};

// Stretch mode codes.
enum : int32_t
{
    kStretchModeResample = 1,
    kStretchModeNone2 = 2,
    kStretchModeBeatSlicing = 4,
    kStretchModeStandard = 8,
    kStretchModeVoice = 16,
    kStretchModeBeatStretching = 32,
    kStretchModeResampleHq = 128,
    kStretchModeResample256 = 256,
    kStretchModeSmooth = 512,
};

// An audio object: its source sample exists and has any of the flag bits 0x8003.
bool IsAudioObject(const PlayListEntry* object);
// The open virtual project whose tracks hold the object, or null.
ProjektInfo* FindProjectOfObject(const PlayListEntry* object);

// ---- getters (a null object gives 1.0, 0.0, mode 0, false) ------------------------------
float GetObjectVolume(PlayListEntry* object, uint32_t flags);
float GetObjectPan(PlayListEntry* object, uint32_t flags);
bool GetObjectVolumePan(PlayListEntry* object, float* volume, float* pan, uint32_t flags);
int32_t GetObjectStretchMode(PlayListEntry* object, uint32_t flags);
float GetObjectStretchFactor(PlayListEntry* object, uint32_t flags);
float GetObjectPitchFactor(PlayListEntry* object, uint32_t flags);
int32_t GetObjectStretchOptionWord(PlayListEntry* object, uint32_t flags);
bool IsObjectEffectFlagSet(PlayListEntry* object, uint32_t bit, uint32_t flags);
// 0x10000 when program feature 106 is on, else 0.
uint32_t GetStretchModeSearchFlag();

bool GetChainVolumePan(IAudioEffect** chains, float* volume, float* pan, uint32_t flags);
int32_t GetChainStretchMode(IAudioEffect** chains, uint32_t flags);
// One switch of the 148 effect (the first processing-enabled one): 0 off, 1 on, -1 none.
int32_t GetChainEffectSwitch(IAudioEffect** chains, uint32_t bit);
// The mode a stretch-mode word names (8 when no mode bit is set).
int32_t StretchModeFromFlags(uint32_t word);
// Defaults of new objects from the source project's default stretch mode.
void ApplyProjectDefaultStretchMode(PlayListEntry* object);

namespace objfx_detail
{
// The stretch modes: code, bits of the stretch-mode word, parameter 3 of the 148 effect (-1:
// the 149 effect), the source project's default index.
struct StretchModeRow
{
    int32_t code;
    uint32_t bits;
    int32_t parameter3;
    int32_t projectIndex;
};
inline constexpr StretchModeRow kModes[] = {
    {8, 0, 1, 2},           {512, 0x200000, 5, 3},   {4, 0x10, 2, 1},          {16, 0x10000, 4, 4},
    {32, 0x20000, 3, 5},    {1024, 0x1000000, 6, 6}, {2048, 0x10000000, 8, 7}, {4096, 0x20000000, 9, 8},
    {1, 0x20, -1, 0},       {128, 0x20 | 0x80, 7, 0}, {65536, 0x100, 10, 9},   {131072, 0x200, 11, 10},
    {262144, 0x400, 12, 11}, {524288, 0x800, 13, 12},
};
inline constexpr uint32_t kModeMask = 0x31230F30;
inline constexpr uint32_t kChangeMark = 0x2000;

// Switch bits of the switch word and the 148 parameters that mirror them, in evaluation order.
struct SwitchRow
{
    uint32_t bit;
    int32_t parameter;
};
inline constexpr SwitchRow kSwitches[] = {{0x1, 6},  {0x2, 9},   {0x40, 1015}, {0x80, 1016}, {0x4, 17},
                                          {0x8, 18}, {0x10, 22}, {0x20, 23},   {0x100, 25}};

// The helpers the setters of the effect host share with the readers.
bool ObjNear(float a, float b);
// Entry 0 of an object's array, or null.
IAudioEffect* Chain0(IAudioEffect** chains);
// The object's array when it holds any entry, else null.
IAudioEffect** ChainsOf(PlayListEntry* object);
bool HasParameter(IAudioEffect* e, int32_t id);
// A top-level member of a type (a walk of its own; no member is made); flag 0x20: enabled only.
IAudioEffect* MemberOfType(IAudioEffect* chain, int32_t type, uint32_t flags = 0);
// The working effect of a 150 container: 149 when its parameter 5 is set, else 148.
IAudioEffect* WorkingEffect(IAudioEffect* container);
const StretchModeRow* RowOfCode(int32_t code);
} // namespace objfx_detail
