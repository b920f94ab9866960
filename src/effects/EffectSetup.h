// The effect chains of masters, tracks and objects: which chains exist, which effects a new
// chain gets in which order and format, when chains are built, completed, stopped, switched and
// freed, and the fixed lists of effect type ids behind them.
//
// Where the arrays live: the master's in the project (pi_MasterEffects, virtual projects), a
// track's on the track (si_EffectChains), an object's on the object (ple_EffectChain). Entry 0
// is the holder's main chain; an entry may be empty.
//
// Threads: main thread. Entries a render thread may use are changed under the play lock; a
// chain the engine may still be rendering is released once the engine is idle.
#pragma once

#include "model/effectchains/EffectChainRelease.h"
#include "model/effectchains/EffectTypes.h"

#include <cstdint>

class IAudioEffect;
struct PlayListEntry;
struct ProjektInfo;
struct SampleInfo;

// The numbered lists of effect type ids.
enum : int32_t
{
    kEffectListObjectExtra = 0,
    kEffectListTrackDefault = 3,
    kEffectListMasterSlots = 9,    // master effects made in the master's slots on demand
    kEffectListMasterExcluded = 10,
    kEffectListMasterOrder = 11,
};
// Owner kinds of effect arrays (contexts of the set-up and the effect windows).
enum : int32_t
{
    kEffectOwnerObject = 0,
    kEffectOwnerTrack = 3,
    kEffectOwnerMaster = 6,
    kEffectOwnerOffline = -1,
};

// Entry `index` of a numbered list (0 out of range), its length (0 for an unknown list).
int32_t GetEffectIdList(int32_t index, int32_t list);
int32_t GetEffectIdListLength(int32_t list);
// The object default list (20 ids).
const int32_t* GetObjectDefaultEffectIds(int32_t* count);
// The base type of an id: reverbs 21..39 are 21, echoes 40..59 are 40, other ids themselves.
int32_t GetEffectBaseType(int32_t id);
// The combined restoration type of a single restoration type (200-202: 203, 350-352: 353,
// 360-362: 363), else the id.
int32_t GetCombinedRestorationType(int32_t id);
// The combined type that holds a single restoration type, 210 for 211-230, else 0.
int32_t GetRestorationGroup(int32_t id);
// Entries of a list with the id's base type.
int32_t CountIdInList(int32_t id, int32_t list);
// Whether an id belongs into the chains of an owner kind (0 object, 3 track, 6 master).
bool IsEffectIdInChainOrder(int32_t id, int32_t ownerKind);

// The formats chains are built with (the engine's resolution and block size; 44100 Hz when
// the project has no rate).
EffectFormat MakeMasterEffectFormat(const ProjektInfo* project);
EffectFormat MakeObjectEffectFormat(const ProjektInfo* project);
EffectFormat MakeTrackEffectFormat(const ProjektInfo* project);
EffectFormat MakeTrackInputEffectFormat(const ProjektInfo* project);

// The holders' arrays: the address of the array pointer and of its count (master: virtual
// projects only unless forced), null when there is none.
IAudioEffect*** GetMasterFxChain(ProjektInfo* project, int32_t** count, bool force = false);
IAudioEffect** GetMasterChains(ProjektInfo* project, int32_t* count);
IAudioEffect** GetTrackChains(SampleInfo* track, int32_t* count);
IAudioEffect** GetObjectChains(PlayListEntry* object, int32_t* count);

// Builds the master chains (the master order without the slot effects: 305, 302, 304, 306,
// 149); an array is made when there is none. The project may be null (no sample rate).
void InitMasterAudioFXChain(IAudioEffect*** array, int32_t* count, ProjektInfo* project);
void InitProjectMasterChain(ProjektInfo* project);
// After a load: removes unused effects (prune), builds the chains when chain 0 is missing,
// else appends the master-order effects chain 0 lacks.
void CompleteMasterAudioFX(ProjektInfo* project, bool prune);
// One track chain: count 0 an empty chain, -1 the track default list, else the ids. Flags 0x2:
// the track input format; 0x1: never attach to the running engine. The chain replaces the
// holder's (the old one is released once the engine no longer renders it).
void InitTrackAudioFX(ProjektInfo* project, SampleInfo* track, IAudioEffect** chain, const int32_t* ids, int32_t count,
                      uint32_t flags);
// Ensures the track's array and builds entry 0 (without ids the track's chains are freed first).
void InitTrackChannelChains(ProjektInfo* project, SampleInfo* track, const int32_t* ids, int32_t count);
// The object's chains (virtual projects only): count 0 an empty chain, -1 the object default
// list, else the ids; walk: members get their settings-read dispatch.
void InitObjectAudioFX(ProjektInfo* project, PlayListEntry* object, const int32_t* ids, int32_t count, bool walk);

// Frees the object's chains when they hold no effect (allow set, not the object being built).
void DropEmptyObjectChains(PlayListEntry* object, bool allow);
// Effects left in the object's chains after the unused ones were removed; -1 without object.
int32_t CountObjectChainEffects(PlayListEntry* object);

// Whether the listed members of a chain stand in the list's order (true for a null chain).
bool IsChainInOrder(IAudioEffect* chain, const int32_t* ids, int32_t count);
// Empty entries of the master, track and offline arrays plus the object chains that are empty
// or out of the object default order (with reorder, those are put in order).
int32_t CountChainSlotsNeedingAttention(ProjektInfo* project, SampleInfo* track, PlayListEntry* object,
                                        int32_t offlineIndex, bool reorder);
// Whether an effect is the master's chain 0 or one of its members.
bool IsMasterEffect(ProjektInfo* project, IAudioEffect* effect);

// The master chain's play-speed factor and offset (1.0 and 0 without one).
bool GetMasterVolumePan(ProjektInfo* project, float* volume, float* pan, uint32_t flags);
float GetMasterVolume(ProjektInfo* project, uint32_t flags);

// The sample formats of an object's chain: 0, -2 without object, -4 when a code is 0.
int32_t ObjectSampleFormats(PlayListEntry* object, int32_t* inputCode, int32_t* outputCode, uint32_t flags);
// Gives an effect the sample formats of its context (2 object, 3 track, 4 and 6 master, 12
// track input) unless it has both; whether both are set.
bool EnsureEffectSampleFormats(IAudioEffect* effect, int32_t contextType, ProjektInfo* project, SampleInfo* track,
                               PlayListEntry* object);
// After a carrier effect was made in an object's chain: 0, -2 without object, -4 when the
// effect lacks a sample format.
int32_t AlignNewObjectEffect(PlayListEntry* object, IAudioEffect** array, IAudioEffect* effect);
// Per-type defaults of the offline context (-1).
void ApplyEffectDefaults(IAudioEffect* effect, int32_t context, int32_t variant);

// Stops the master chains and the chains of the project's audio objects that play.
void StopEffectProcessing(ProjektInfo* project);
// Switches every master, track and audio-object chain off remembering its state / restores it.
void SwitchOffAllEffects(ProjektInfo* project);
void RestoreAllEffects(ProjektInfo* project);
// An object dialog's edit of its chains: twins stand in while it runs; at the end a changed
// entry keeps the edit, an unchanged one returns to its twin.
bool BeginObjectChainEdit(IAudioEffect** array, int32_t count, bool take);
void EndObjectChainEdit(IAudioEffect** array, int32_t count, bool keep, int32_t mode, bool clear);
// Reset and switched off (posted to run later on the main thread).
void ResetAndSwitchOff(IAudioEffect* effect, int32_t resetArgument);
// Releases the effect and clears the pointer.
void ReleaseEffectPointer(IAudioEffect** effect);

// An object chain with a resample effect (150, 158 or 156) needs a short-to-float converter
// (15) right behind it; without one the converter goes. True when the chain is in that state.
bool EnsureResamplerConverter(IAudioEffect* chain);
// Puts a time-stretch or resample effect (148 or 149; the container takes a reference of its
// own) into the 150 container of the first chain of an object's array, replacing the
// container's member of that type, and makes it the container's working effect. False without
// a chain or container.
bool InstallStretchEffect(IAudioEffect* effect, IAudioEffect** effects, int32_t count);
