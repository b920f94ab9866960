// An object's play-speed factor and offset (named volume and pan after the operations that
// read and write them) and its time-stretch and pitch settings, kept twice: in the object's
// fields and in the effects of its internal chain (the 150 container with its 148 tempo-pitch
// and 149 resample effects, or the 156 invisible resample). While no carrying effect exists
// the fields are the truth; once one does, the effects are, and the fields follow them. The
// getters (model/effectchains/ObjectStretchReads.h, which the model calls directly) and the
// setters here hide that: a setter makes the carrier on demand, filled from the fields first,
// compares with a tolerance of 1e-6 and announces a real change (object event 9 of the notify
// access).
//
// Threads: main thread. Parameter writes are atomic, so a chain may render meanwhile.
#pragma once

#include "model/effectchains/ObjectStretchReads.h"

#include <cstdint>

class IAudioEffect;
struct PlayListEntry;
struct ProjektInfo;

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
bool SetChainVolumePan(IAudioEffect** chains, float volume, float pan, uint32_t flags);
bool SetChainStretchParams(IAudioEffect** chains, int32_t mode, float stretch, float pitch, uint32_t switchBits,
                           int32_t optionWord, float formant, bool on, uint32_t flags);

// Direction 0 writes the fields into the effects, 1 reads the effects back into the fields.
bool SyncObjectEffectSettings(PlayListEntry* object, int32_t direction, uint32_t flags);
// The stretch-mode word's mode bits derived again from the object's effects.
void SyncObjectStretchFlags(PlayListEntry* object);

bool ApplyProjectStretchModeToEffect(IAudioEffect** chains, PlayListEntry* object);

// The effect of a type in the object's internal chain, made with the chain (in the default
// order of object chains) when create is set; null when there is none.
IAudioEffect* FindOrCreateObjectChainEffect(PlayListEntry* object, int32_t type, bool create, ProjektInfo* project);
// A parameter of the effect of a type in the object's internal chain (no effect is made);
// false when the object has no such effect or the effect no such parameter.
bool ObjectEffectParameter(PlayListEntry* object, int32_t type, int32_t parameter, float* value);
