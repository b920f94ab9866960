// An object's play-speed factor and offset (named volume and pan after the operations that
// read and write them) and its time-stretch and pitch settings, kept twice: in the object's
// fields and in the effects of its internal chain (the 150 container with its 148 tempo-pitch
// and 149 resample effects, or the 156 invisible resample). While no carrying effect exists
// the fields are the truth; once one does, the effects are, and the fields follow them. The
// getters and setters here hide that: a setter makes the carrier on demand, filled from the
// fields first, compares with a tolerance of 1e-6 and announces a real change (object event
// 9 of the notify access).
//
// Threads: main thread. Parameter writes are atomic, so a chain may render meanwhile.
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

// ---- setters: true when something changed ------------------------------------------------
bool SetObjectStretchMode(PlayListEntry* object, int32_t mode, uint32_t flags, ProjektInfo* project);
bool SetObjectVolume(PlayListEntry* object, float volume, uint32_t flags, ProjektInfo* project);
bool SetObjectPan(PlayListEntry* object, float pan, uint32_t flags, ProjektInfo* project);
bool SetObjectStretchFactor(PlayListEntry* object, float factor, uint32_t flags);
bool SetObjectPitchFactor(PlayListEntry* object, float factor, uint32_t flags);
bool SetObjectStretchOptions(PlayListEntry* object, uint32_t bits, bool on, uint32_t flags, ProjektInfo* project);
bool SetObjectStretchOptionWord(PlayListEntry* object, int32_t word, uint32_t flags);
bool SetObjectFormant(PlayListEntry* object, float formant, uint32_t flags);
bool SetObjectVolumePan(PlayListEntry* object, float volume, float pan, uint32_t flags, ProjektInfo* project);
bool SetObjectStretchParams(PlayListEntry* object, int32_t mode, float stretch, float pitch, uint32_t switchBits,
                            int32_t optionWord, float formant, bool on, uint32_t flags, ProjektInfo* project);

// ---- chain level (entry 0 of an object's array) ------------------------------------------
bool GetChainVolumePan(IAudioEffect** chains, float* volume, float* pan, uint32_t flags);
bool SetChainVolumePan(IAudioEffect** chains, float volume, float pan, uint32_t flags);
int32_t GetChainStretchMode(IAudioEffect** chains, uint32_t flags);
bool SetChainStretchParams(IAudioEffect** chains, int32_t mode, float stretch, float pitch, uint32_t switchBits,
                           int32_t optionWord, float formant, bool on, uint32_t flags);
// One switch of the 148 effect (the first processing-enabled one): 0 off, 1 on, -1 none.
int32_t GetChainEffectSwitch(IAudioEffect** chains, uint32_t bit);

// Direction 0 writes the fields into the effects, 1 reads the effects back into the fields.
bool SyncObjectEffectSettings(PlayListEntry* object, int32_t direction, uint32_t flags);
// The stretch-mode word's mode bits derived again from the object's effects.
void SyncObjectStretchFlags(PlayListEntry* object);
// The mode a stretch-mode word names (8 when no mode bit is set).
int32_t StretchModeFromFlags(uint32_t word);

// Defaults of new objects from the source project's default stretch mode.
void ApplyProjectDefaultStretchMode(PlayListEntry* object);
bool ApplyProjectStretchModeToEffect(IAudioEffect** chains, PlayListEntry* object);

// The effect of a type in the object's internal chain, made with the chain (in the default
// order of object chains) when create is set; null when there is none.
IAudioEffect* FindOrCreateObjectChainEffect(PlayListEntry* object, int32_t type, bool create, ProjektInfo* project);
