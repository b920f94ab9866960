// What the data model asks of the mixer (the control kit, the skinned mixer and its views): its
// controls and views, the mixer state of a project, the project file's mixer chunks. Rebuilding,
// laying out and refreshing the views are mixer changes on the change channel
// (model/base/ChangeChannel.h), not slots. The mixer installs its functions at start-up
// (app/EngineWiring); until then each slot is a pending stand-in. Main thread unless a slot says
// otherwise.
#pragma once

#include "platform/base/ServiceTable.h"
#include "platform/base/WinTypes.h"

#include <cstddef>
#include <cstdint>

struct ProjektInfo;
struct SampleInfo;
class SControl;
struct MixerControlState;

namespace halmora::seams
{
// One project load's state of the mixer's chunk reader (the project file layer keeps it for the
// load): the load options, the file's version and whether a partial load may overwrite the
// snapshots (0 not asked yet, 1 yes, -1 no).
struct MixerChunkLoad
{
    uint64_t options = 0;
    int32_t version = 0;
    int32_t snapshotPermission = 0;
    // A track's section chunks: the track record's version (0: current) and the channel flags
    // the older versions' switches move into the dynamics record (null: none).
    int32_t trackVersion = 0;
    uint32_t* channelFlags = nullptr;
};
// Writes one chunk for the mixer's writer; false when the write failed.
using MixerChunkPut = bool (*)(void* context, DWORD id, const void* data, uint32_t size);

struct MixerServices
{
    // ---- projects -------------------------------------------------------------------------------
    // A new virtual project's mixer (mode -1 or -2).
    void (*setUpProjectMixer)(ProjektInfo* projekt, int32_t mode);
    // Closes the project's mixer windows (deletion).
    void (*closeProjectMixer)(ProjektInfo* projekt);
    // The mute and solo display follows a restore.
    void (*copyMuteSoloDisplayBits)(ProjektInfo* projekt);
    // The track's channel group; 0 none.
    int32_t (*getChannelGroup)(SampleInfo* track, int32_t mode);
    // The colour file of the current skin for a variant; false when the skin has none.
    bool (*skinColourFile)(int32_t variant, char* path, int32_t capacity);
    // Clears the text of the hardware control surface (address 417).
    void (*clearHardwareDisplay)();

    // ---- views and controls (mixer access and automation follow) --------------------------------
    // The kinds of the open mixer views, ending with 0.
    const int32_t* (*mixerViewKinds)();
    // The project has its main mixer view.
    bool (*hasMainMixerView)(ProjektInfo* projekt);
    // Sets a parameter on the controls of a mixer view.
    void (*setViewParameter)(ProjektInfo* projekt, int32_t viewKind, SampleInfo* track, int32_t kind,
                             int32_t index, int32_t subIndex, double value, DWORD flags);
    // The control of a parameter in a view, or null.
    SControl* (*findControl)(ProjektInfo* projekt, int32_t viewKind, int32_t kind, int32_t index,
                             int32_t subIndex);
    // The focused control of a view, or null.
    SControl* (*focusedControl)(ProjektInfo* projekt, int32_t viewKind);
    // A control's parameter address.
    void (*controlAddress)(SControl* control, int32_t* kind, int32_t* index, int32_t* subIndex,
                           DWORD* paramFlags);
    // A control's value and touch state, or null.
    MixerControlState* (*controlState)(SControl* control);
    // Sets a control's value.
    void (*setControlValue)(SControl* control, double value, DWORD flags);
    // Sets a switch control's state.
    void (*setSwitchState)(SControl* control, bool on);
    // The controls of a track parameter in every view; their count.
    int32_t (*parameterControls)(ProjektInfo* projekt, SampleInfo* track, int32_t kind, int32_t subIndex,
                                 SControl** controls, int32_t max, bool indicators);
    // The object of the project's mixer control, or null.
    void* (*controlObject)(ProjektInfo* projekt);
    // The program-wide mixer state.
    int32_t (*programMixerState)();
    // The master mode of the mixer view.
    int32_t (*masterMode)(ProjektInfo* projekt);
    // The view switch counter, or null.
    int32_t* (*viewSwitchCounter)(ProjektInfo* projekt);
    // The monitoring section's level (1 unity) and the factor of the project's solo state (input
    // monitoring matrix).
    float (*monitoringLevel)();
    float (*monitoringSoloFactor)(ProjektInfo* projekt);

    // ---- the project file's mixer chunks --------------------------------------------------------
    // Reads a top-level mixer chunk ("mix0", "mix1", "mix2", "nsml", "surr", "teq*", "tpq*", "comp") into the project's
    // mixer records: 1 taken, 0 a short record (the load stops), -1 not taken (the file layer keeps
    // the bytes and writes them back).
    int32_t (*readMixerChunk)(ProjektInfo* projekt, DWORD id, const BYTE* data, size_t size, MixerChunkLoad* load);
    // Writes the project's chunks of one id through put ("surr", "nsml", "mix1", "comp"; "mix0" stands for
    // the snapshot slots, written as "mix2" or "mix0" in slot order): 1 written (also when there
    // is nothing to write), 0 a failed write, -1 the mixer keeps no records.
    int32_t (*writeMixerChunks)(ProjektInfo* projekt, DWORD id, DWORD saveOptions, MixerChunkPut put, void* context);
    // The same for the mixer chunks of a track's list ("nsml": the track's link array; "teq*",
    // "tpq*", "tsq*", "tSq*", "tcmp": its channel's equalisers and dynamics, written for "teq1"),
    // read once the track record has been applied.
    int32_t (*readTrackMixerChunk)(ProjektInfo* projekt, SampleInfo* track, DWORD id, const BYTE* data, size_t size,
                                   MixerChunkLoad* load);
    int32_t (*writeTrackMixerChunks)(ProjektInfo* projekt, SampleInfo* track, DWORD id, DWORD saveOptions,
                                     MixerChunkPut put, void* context);
    // A mixer setup read as a project of its own gives its master section (the master channel's
    // equaliser) to the project it is loaded into.
    void (*takeMasterSection)(ProjektInfo* from, ProjektInfo* to);
    // ---- solo, mute and the master strip as the arranger switches them -------------------------
    // Marks or clears the track's first mixer channel as soloed.
    void (*setChannelSoloed)(SampleInfo* track, bool soloed);
    // The output stage's solo routing after the solo state changed.
    void (*refreshSoloRouting)(ProjektInfo* projekt);
    // Every plug-in of the master's plug-in list gets the bypass value.
    void (*setMasterPluginsBypass)(ProjektInfo* projekt, bool bypass);
};

template <> ServiceTable<MixerServices>& Storage<MixerServices>();
inline const MixerServices& Mixer()
{
    return Storage<MixerServices>().Get();
}
} // namespace halmora::seams
