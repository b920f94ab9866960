// The mixer channel record: settings and run-time engine data of one mixer channel (a track,
// an extra channel of a multichannel bus track, or the master), with the two parameter
// records it embeds and the free functions that create, copy and compare them.
//
// Settings are changed on the user-interface thread and read by render threads without a
// lock; the engine fields (render buffers, scratch space, stage memory) are set up by the
// playback preparation and written only by the one render thread that runs the channel.
#pragma once

#include "playback/ChannelDynamics.h"
#include "playback/ChannelEq.h"
#include "playback/ChannelInsert.h"
#include "playback/RenderBuffer.h"

#include <cstddef>
#include <cstdint>

struct ProjektInfo;
struct TrackRouteTable;

namespace halmora
{
// mc_Flags
enum : uint32_t
{
    MC_F_FIRST_TRACK_KIND2 = 0x1,  // master: the first track holds 2 after its flags
    MC_F_MASTER_BYPASS = 0x20,     // master: tracks skip EQ, dynamics, inserts, effects, sends 73/74
    MC_F_TRACK = 0x40,             // set on every track channel at initialisation
    MC_F_INSERTS_ON = 0x800,       // order codes 38 and 70 run
    MC_F_MASTER_TRACK = 0x20000,   // the master's stand-in in the track list
    MC_F_EQ_OFF = 0x400000,        // the channel equaliser is off
    MC_F_MONO = 0x10000000,        // the processed block becomes the mean of both sides
    MC_F_FREEING = 0x40000000,
};
// mc_PanFlags
constexpr uint32_t MC_PAN_SKIP_STEREO_PAN = 0x2000;

// Equaliser record flags (held in the int at the end of the first filter state).
enum : int32_t
{
    EQ_F_DISPLAY = 0x1,
    EQ_F_CONTEXT_MODE = 0x10,
    EQ_F_NEW_COEFFICIENTS = 0x20,
    EQ_F_COPY_CURRENT = 0x80,
    EQ_F_EQ2_ON = 0x400,
    EQ_F_AUTOMATED = 0x10000,
};

// The unset marker of levels, parameters and stored values.
constexpr float kUnsetValue = -131072.0f;

// One band filter of the equaliser record: coefficients and history, and a spare word; the
// first filter's last word holds the record's flags.
struct EqFilterRecord
{
    EqFilterState state;
    int32_t spare = 0;
    int32_t flags = 0;
};
static_assert(sizeof(EqFilterRecord) == 60);
static_assert(sizeof(EqBandSettings) == 16);

struct EqRecord
{
    EqBandSettings bands[4];
    EqFilterRecord filters[4];
    float outputGain = 0.0f; // dB
    uint8_t spare[12] = {};
    int32_t analyser[2] = {};

    int32_t& Flags() { return filters[0].flags; }
    int32_t Flags() const { return filters[0].flags; }
};
static_assert(sizeof(EqRecord) == 328);

// Dynamics (order code 4) and distortion (order code 69) of a channel or an object.
// DynamicsParams holds the settings and the prepared and run values the kernels use.
struct DynamicsRecord
{
    DynamicsParams params;
    int32_t distortionAmount = 0;
    int32_t distortionShape = -20;
    int16_t* distortionTable = nullptr; // 32768 values and a reference count, shared
    uint32_t flags = 0;
};
enum : uint32_t
{
    DYN_F_DISPLAY = 0x1,
    DYN_F_DIST_DISPLAY = 0x2,
    DYN_F_DIST_EDITOR = 0x4,
    DYN_F_DIST_ON = 0x8,
    DYN_F_CONTEXT_MODE = 0x10,
    DYN_F_DYN_EDITOR = 0x40,
    DYN_F_DYN_ON = 0x400,
};

// Order codes of the processing steps.
enum : uint8_t
{
    kStepEq = 2,
    kStepDynamics = 4,
    kStepInsertsB = 38,
    kStepLegacyFx = 39,
    kStepStereoExpand = 67,
    kStepDistortion = 69,
    kStepInsertsA = 70,
    kStepVolume = 71,
    kStepVolumePost = 72,
    kStepSendMode0 = 73,
    kStepSendMode2 = 74,
    kStepPan = 75,
    kStepSend1024 = 105,
    kStepSend512 = 106,
    kStepEffects = 200,
};
constexpr int32_t kOrderLength = 20;
extern const uint8_t kDefaultChannelOrder[kOrderLength];

// Which part of the channel's plug-in array (mc_Plugins) an insert step runs. One array holds
// the pre-fader plug-ins (placed before the volume stage) and the others; code 70 runs only the
// pre-fader group and code 38 only the others, so that each plug-in runs once a block on its
// own side of the fader. The steps hand one of these bits with the array's flag word; an insert
// that stands for the array must run only the selected group, as the array's block operation
// does. (An insert that ignores them runs at both codes of an order string that holds both.)
enum : uint64_t
{
    InsertFlagPreFaderOnly = 0x10000,
    InsertFlagPostFaderOnly = 0x20000,
};
// The selection bit of an insert code: pre-fader for 70 (and 0, which runs as 70), the others
// for 38.
constexpr uint64_t InsertStageFlag(uint8_t code)
{
    return code == kStepInsertsB ? InsertFlagPostFaderOnly : InsertFlagPreFaderOnly;
}

constexpr int32_t kChannelRenderBuffers = 59;

// The render buffers of a channel, one per render slot (slots 35 and 36 of channel 0 feed the
// side-chain input of hosted plug-ins). They are engine data of the record that holds them:
// copying a channel record copies its settings and leaves the target's buffers as they are,
// so that no two records ever own one allocation.
struct ChannelRenderBuffers
{
    RenderBuffer slots[kChannelRenderBuffers];

    ChannelRenderBuffers() = default;
    ChannelRenderBuffers(const ChannelRenderBuffers&) {}
    ChannelRenderBuffers& operator=(const ChannelRenderBuffers&) { return *this; }

    RenderBuffer& operator[](int32_t slot) { return slots[slot]; }
    const RenderBuffer& operator[](int32_t slot) const { return slots[slot]; }
    RenderBuffer* begin() { return slots; }
    RenderBuffer* end() { return slots + kChannelRenderBuffers; }
};

// What the volume, pan and equaliser stages remember between blocks. kUnsetValue means none:
// the next block starts without a ramp.
struct ChannelStageMemory
{
    uint32_t currentBits = 0; // bit 0 volume, bit 1 second volume, bit 2 pan
    float lastFader = kUnsetValue;
    float lastRightFader = kUnsetValue;
    float lastVolume2 = kUnsetValue;
    uint32_t lastPanFlags = 0;
    float lastPanLaw = kUnsetValue;
    float lastPan = kUnsetValue;
    float lastPan2 = kUnsetValue;
    float lastLinkedFader = kUnsetValue;
    EqRecord lastEq;      // copy of the last equaliser settings (output gain unset: none)
    EqRecord lastEq2;
};

// Scratch space of a channel, allocated by PrepareChannelEngine so that the per-block steps
// never allocate.
struct ChannelScratch
{
    float* buffer = nullptr; // maxFrames * 2 + 1024 floats
    int32_t maxFrames = 0;
};

} // namespace halmora

// The record is known to the data model by this global name (tracks and projects hold a pointer
// to it).
struct MixerChannel
{
    MixerChannel* mc_Succ;
    MixerChannel* mc_Pred;
    uint64_t mc_Unused;
    uint32_t mc_Flags;
    uint32_t mc_PanFlags;
    int32_t mc_CenterReduction; // 0..32768
    float mc_Pan;
    float mc_Pan2;
    void* mc_EditorWindow;
    int32_t mc_Reserved;
    TrackRouteTable* mc_Routes; // sends, extra outputs, the main-output level (routing code)
    uint8_t mc_Order[halmora::kOrderLength];
    halmora::EqRecord mc_Eq;
    halmora::EqRecord mc_Eq2;
    halmora::DynamicsRecord mc_Dyn;
    void* mc_DxChains[2];
    halmora::ChannelInsert* mc_Plugins;  // plug-in array: pre-fader group at 70, the rest at 38 (borrowed)
    float mc_Volume;            // curve scale: gain = (value + 32768) / 65535
    float mc_Volume2;           // kUnsetValue: none
    int32_t mc_Number;
    float mc_AltVolume;
    halmora::ChannelRenderBuffers mc_RenderBuffers;
    halmora::ChannelStageMemory* mc_SettingsBlock;
    ProjektInfo* mc_LinkedProject;
    int32_t mc_Output;
    halmora::ChannelInsert** mc_Effects; // effect objects of code 200 (borrowed by the channel)
    int32_t mc_EffectCount;
    void* mc_LegacyFx1;
    void* mc_LegacyFx2;
    halmora::ChannelScratch mc_Scratch;
    int32_t mc_VcaMaster; // the VCA master's track index + 1; 0: the channel is in no VCA group
};

namespace halmora
{
using ::MixerChannel;

// Constructs the record with its defaults: both equalisers 4 default bands, EQ off, default
// dynamics, default order, volume 32767, second volume none, alternative volume 32767.
void InitMixerChannel(MixerChannel* channel);
// Copies every field; pointers are copied, not duplicated (see DetachMixerChannelCopy).
void CopyMixerChannel(MixerChannel* target, const MixerChannel* source);
// After a copy: clears the pointers that belong to the source's engine and the engine data.
void DetachMixerChannelCopy(MixerChannel* channel, int32_t sampleRate, bool prepare);

// The default bands of n bands: gain 0, width 1, 100, 1000, 10000, then 5000 Hz; type 1 for
// the first band, 2 for the third, 0 otherwise.
void InitEqBands(EqBandSettings* bands, int32_t count);
bool EqBandsActive(const EqBandSettings* bands, int32_t count);

// which 0: the first volume; 1: the second when set, else the first; 256: the mean of both.
float GetChannelVolumeGain(const MixerChannel* channel, int32_t which);
// A negative second gain clears the second volume.
void SetChannelVolumeGain(MixerChannel* channel, float first, float second);

int32_t DynamicsRecordsDiffer(const DynamicsRecord* a, const DynamicsRecord* b, uint32_t flagMask);
int32_t EqRecordsDiffer(const EqRecord* a, const EqRecord* b);
// Code 4 copies the dynamics settings, code 69 the distortion settings; then prepares the
// target for the rate. Other codes do nothing.
void CopyDynamicsSection(int32_t sampleRate, DynamicsRecord* target, const DynamicsRecord* source,
                         int32_t code);

// The centre reduction for a default of `db` dB, or `current` when db is above 0.
int32_t CenterReductionFromDb(float db, int32_t current);

// Set-up thread (allocates): scratch space for blocks of up to maxFrames frames and the stage
// memory. Returns 1, or 0 when memory is short (the channel then skips the steps that need it).
int32_t PrepareChannelEngine(MixerChannel* channel, int32_t maxFrames);
// Set-up thread: frees what PrepareChannelEngine allocated.
void FreeChannelEngine(MixerChannel* channel);
// Set-up thread (after playback, or when the record is freed): frees the memory of the 59
// render buffers.
void FreeChannelRenderBuffers(MixerChannel* channel);
// Set-up thread (allocates): memory for `frames` stereo float frames in slot k's buffer, kept
// when it is large enough. Returns 1, or 0 when memory is short.
int32_t PrepareChannelRenderBuffer(MixerChannel* channel, int32_t slot, int32_t frames);
// Slot k's buffer of the channel, or null for a slot out of range.
RenderBuffer* GetChannelRenderBuffer(MixerChannel* channel, int32_t slot);
// Any thread between blocks: forget the stage memory so that the next block starts without a
// ramp (position jumps, stop).
void ResetChannelLevels(MixerChannel* channel);
} // namespace halmora
