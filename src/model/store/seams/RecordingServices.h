// What the data model and the playback engine ask of the record engine, synchronisation and the
// transport: whether a recording runs, record names of tracks, the record units, the time displays and
// the transport, the program link, and the record-extend rule of the engine (what a recording device
// needs is the record part of the device layer's client, devices/EngineClient.h). The record
// engine installs its functions at start-up (app/EngineWiring); until then each slot is a pending
// stand-in. Main thread unless a slot says otherwise.
#pragma once

#include "platform/base/ServiceTable.h"
#include "platform/base/WinTypes.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct PlayListEntry;
struct ProjektInfo;
struct SampleInfo;
struct SyncSettings;

namespace halmora
{
struct AudioOutUnit;
}

namespace halmora::seams
{
struct RecordingServices
{
    // ---- record state ---------------------------------------------------------------------------
    // The record state (of the project; null: any): 0 none, 1 recording, 2 counting in. Any thread, real-time
    // safe.
    int32_t (*recordingState)(const ProjektInfo* project);
    // Record-extend: the project grew (block thread: must not block; the change goes on to the main thread).
    void (*projectGrown)(ProjektInfo* project, int64_t oldLength, int64_t newLength, int32_t state);
    // The project span a unit's block played (the position display's clock events). Block thread: must not
    // block.
    void (*reportPlayedSpan)(halmora::AudioOutUnit* unit, int64_t start, int64_t frames);
    // The array of 256 record units and the size of one; null: none.
    const void* (*recordUnits)(size_t* unitSize);
    // Clears the record units at the data model's start.
    void (*initRecordUnits)();
    // Opens the input monitoring units after a restore.
    void (*openInputMonitoringUnits)(ProjektInfo* projekt);
    // Marks the monitored objects again after a restore.
    void (*remarkMonitoredObjects)(ProjektInfo* projekt);
    // Cancels the record dialog when it shows the project.
    void (*cancelRecordDialogFor)(ProjektInfo* projekt);
    // An object is being deleted: a record unit that records into it forgets it.
    void (*releaseTakeObject)(ProjektInfo* projekt, PlayListEntry* object);
    // The play command of a multitrack project: when its recording is armed (the "Factors" "Flags"
    // bits of `modes`: 4 toggle record mode, 8 live input), the record engine starts the recording
    // with playback (start flags passed on) and answers true; false: the command plays.
    bool (*startArmedRecording)(ProjektInfo* projekt, uint64_t startFlags, uint32_t modes);

    // ---- tracks and names -----------------------------------------------------------------------
    // The program's synchronisation settings (new projects).
    void (*copySyncSettings)(SyncSettings* target);
    // The track's record-file name.
    void (*buildTrackRecordName)(ProjektInfo* projekt, SampleInfo* track);
    // The record engine follows a changed track.
    void (*postTrackRefresh)(ProjektInfo* projekt, SampleInfo* track);

    // ---- time displays, transport and synchronisation -------------------------------------------
    // Synchronisation: playback of the project stopped.
    void (*syncProjectStopped)(ProjektInfo* projekt);
    // Synchronisation follows a locate.
    void (*syncLocate)(ProjektInfo* projekt, int64_t position, int32_t flag);
    // Announces a closed project path to the programs of the link.
    void (*announceClosed)(const char* path);
    // Offers files to a burner program that runs (link codes 503, 504, 506); true when it took them.
    bool (*offerFilesToBurner)(const std::vector<std::string>& files);

    // ---- input monitoring -----------------------------------------------------------------------
    // Opens the live input monitoring of a multitrack project at a sample rate when the program's
    // input-monitoring switch is on (restartDriverMonitoring: the driver's own monitoring too).
    void (*startInputMonitoring)(ProjektInfo* projekt, int32_t sampleRate, int32_t restartDriverMonitoring);
    // ---- the arm and punch switches of tracks --------------------------------------------------
    // The record-input state of a track after its arm flags changed.
    void (*refreshRecordInput)(ProjektInfo* projekt, SampleInfo* track);
    // Disarms the other tracks recording from the same input (input kind of the track).
    void (*disarmSharingInput)(ProjektInfo* projekt, int32_t input, int32_t trackIndex, int32_t inputKind);
    // The track's audio input opens again after its channel mode changed (the monitoring path
    // and the record unit take the new channels).
    void (*reopenTrackInput)(ProjektInfo* projekt, SampleInfo* track);
};

template <> ServiceTable<RecordingServices>& Storage<RecordingServices>();
inline const RecordingServices& Recording()
{
    return Storage<RecordingServices>().Get();
}
// A recording runs (any project). Any thread.
inline bool IsRecording()
{
    return Recording().recordingState(nullptr) != 0;
}
} // namespace halmora::seams
