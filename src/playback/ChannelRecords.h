// Operations on the sections of mixer channels and objects outside playback: resetting a
// channel's built-in sections, freeing a channel's engine data, the object equaliser and
// dynamics records and their shared distortion tables, and the data model's hooks that release
// and copy an object's records. Main thread (set-up); none of this runs on a render thread.
#pragma once

#include "playback/MixerChannel.h"
#include "playback/ObjectRender.h"

#include <cstdint>

struct PlayListEntry;
struct ProjektInfo;

namespace halmora
{
// Distortion tables: 32768 16-bit values followed by an int32 reference count. A table is
// shared between records (object copies for undo); the last release frees it.
constexpr int32_t kDistortionTableValues = 32768;
int16_t* AllocDistortionTable(); // reference count 1; null when memory is short
void RetainDistortionTable(int16_t* table);
// Drops the record's reference and clears its pointer.
void ReleaseDistortionTable(DynamicsRecord* record);

// Switches dynamics, distortion and equaliser of a track channel off and back to their
// defaults (the master track's channel takes ResetMasterSections). The owners of the effect
// objects, plug-in arrays and graphs reset those themselves.
void ResetChannelSections(MixerChannel* channel);
void ResetMasterSections(MixerChannel* master);

// Flags of FreeChannelEngineData.
enum : uint32_t
{
    FreeEngineRenderBuffers = 0x40000, // with FreeEngineRecord: also the render buffers
    FreeEngineRecord = 0x10000000,     // the record itself goes: settings block, scratch
};
// Releases a channel's engine data: the distortion table, and with FreeEngineRecord the record's
// engine memory (marking it as being freed). The master track's channel is left alone unless
// FreeEngineRecord or `force` is given.
void FreeChannelEngineData(MixerChannel* channel, uint32_t flags, bool force);

// Object equaliser (ObjectEqBlock): created with the default bands; its last settings unset.
ObjectEqBlock* EnsureObjectEq(PlayListEntry* object);
void FreeObjectEq(PlayListEntry* object);
// The object's equaliser, or a default one of the calling thread (re-initialised each call).
const EqRecord* GetObjectEqOrDefault(const PlayListEntry* object);
// Frees the object equaliser when its editor is not open, its display flag is clear, no band
// is active, its output gain is within 0.0001 of 0 and every band has its default.
void ReleaseObjectEqIfNeutral(PlayListEntry* object, bool editorOpen);

// The object's dynamics record. Existing: that one. Otherwise mode 0: null; -1: the shared
// default record (never stored); 1: a new record copied from source (or the defaults) without
// distortion table, prepared for the rate; 2: the same sharing the source's table. New records
// are stored in the object.
DynamicsRecord* GetObjectDynamics(PlayListEntry* object, int32_t mode, const DynamicsRecord* source,
                                  int32_t sampleRate);
// Frees the distortion table when distortion is off with amount 0, then the record when neither
// section is on and it equals the defaults.
void ReleaseObjectDynamicsIfDefault(PlayListEntry* object);

// The program-wide default records that new channels copy (made by InitMixerChannel on first
// use and kept for the program's life). Main thread.
MixerChannel& DefaultTrackChannel();
MixerChannel& DefaultMasterChannel();

// Flags of InitTrackChannelDefaults.
constexpr uint32_t kKeepCenterReduction = 0x100000;
// A track channel back to the defaults: the master-track mark and the output are kept, the rest
// comes from the default track record; the engine data is freed (not just forgotten), the
// plug-ins, routes and linked project are unset; flags get MC_F_TRACK and MC_F_EQ_OFF. Unless
// flags hold kKeepCenterReduction, the centre reduction follows the setting
// "DefaultValueCenterChannelReduction" (centerReductionDb). The template copy (mode 1) and the
// rebuild of the effect chain belong to the track dialogs and the plug-in host.
void InitTrackChannelDefaults(MixerChannel* channel, uint32_t flags, float centerReductionDb);
// The master of a new project: the default master record (keeping the master-track mark), the
// second volume equal to the first, the default master output, and MC_F_FIRST_TRACK_KIND2 when
// the project's first track asks for it.
void InitMasterChannelDefaults(MixerChannel* master, int32_t defaultOutput, bool firstTrackKind2);

// Flags of ApplyChannelToMaster.
enum : uint32_t
{
    ApplyKeepMasterOutput = 0x1,     // also: take over the chains
    ApplyMoveChains = 0x2000000,     // hand the chains over instead of duplicating them
    ApplyTakeChains = 0x4000000,
};
// The master takes a channel's settings: its flags (the master keeps its own master-track
// mark), its equaliser, both volumes and, unless ApplyKeepMasterOutput, its output. With
// ApplyMoveChains the source's plug-in array and effect objects move to the master (the
// source's pointers become null). Duplicating chains (clones of effects and graphs) is the
// effect side's; without the move the master keeps its own chains.
void ApplyChannelToMaster(MixerChannel* master, MixerChannel* source, uint32_t flags);

// The master channel of a project: null without a project, for a wave project unless forced,
// or for a bus index above 0 other than 65535; made (InitMixerChannel, the master-track mark
// off) on first use. Main thread.
MixerChannel* GetMasterChannel(ProjektInfo* project, int32_t bus, bool force);
// The master when it plays to `output`, else null.
MixerChannel* GetMasterChannelForOutput(ProjektInfo* project, int32_t output);
// Prepares the dynamics of every track channel and of the master for the project's rate (with
// freeEngine the channels' engine data is freed first); distortion tables are dropped.
void PrepareProjectDynamics(ProjektInfo* project, bool freeEngine);
// Project deletion: frees the engine data of every track channel and the master record.
void FreeProjectChannels(ProjektInfo* project);

// The data model's release and copy of an object's dynamics block and equaliser block (the
// equaliser's release is FreeObjectEq). A copy for an undo step (mode 2) shares the distortion
// table; an ordinary copy builds its own. False when the source has no block or memory is short.
void ReleaseObjectDynamicsBlock(PlayListEntry* object);
bool CopyObjectEqBlock(PlayListEntry* target, const PlayListEntry* source);
bool CopyObjectDynamicsBlock(PlayListEntry* target, const PlayListEntry* source, int32_t mode);
} // namespace halmora
