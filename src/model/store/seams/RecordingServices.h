// What the data model and the playback engine ask of the record engine, synchronisation and the
// transport: whether a recording runs, record names of tracks, the record units, the time displays and
// the transport, the program link, and the record-extend and play-range rules of the engine. The record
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
struct RecordUnit;

namespace halmora
{
struct AudioOutUnit;
struct AsioInputBlock;
struct LostBufferMark;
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
    // The start of the play range (play flag 0x8000000). Stand-in: the lesser end of the marked range.
    int64_t (*playRangeStart)(const ProjektInfo* project, uint32_t playFlags);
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
    // Sets the track's record-file name. Stand-in: copied into the record.
    void (*setTrackRecordName)(SampleInfo* track, const char* name);
    // The name a track is shown with. Stand-in: its own name.
    std::string (*trackDisplayName)(ProjektInfo* projekt, SampleInfo* track);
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

    // ---- the device layer's questions ----------------------------------------------------------------
    // Driver thread: hands one block's input pairs to the record units that take them; whether a
    // unit took data. Real-time safe.
    bool (*recordAsioInputs)(const halmora::AsioInputBlock& block);
    // Driver thread: after a lost block while recording, the lead unit's marker positions (its error
    // counter is raised); false when no unit qualifies. Real-time safe.
    bool (*lostBufferMark)(halmora::LostBufferMark* mark);
    // Main thread: places the markers of one lost block.
    void (*placeLostBufferMarkers)(const halmora::LostBufferMark& mark);
    // Any thread, real-time safe: the queries of the record inputs and record state.
    int32_t (*mapRecordInput)(int32_t logical);
    int32_t (*needsSoftwareMonitoring)();
    int32_t (*isTrackInputMonitored)(SampleInfo* track, int32_t mode);
    int32_t (*isAsioQuickPunchMonitoring)();
    // The record state words the driver's processing reads: a recording runs; it is active and not
    // paused.
    bool (*recordingRuns)();
    bool (*recordingActive)();
    // Main thread: the audio time-code reader starts over at the engine's rate.
    void (*resetAudioTimecodeReader)(int32_t rate);
    // Driver thread: one block of the time-code input channel (floats, stride 2); true when a frame
    // was decoded: its time (ms, at the frame's start) and its offset in the block.
    bool (*readAudioTimecode)(const float* block, int32_t frames, double* frameMs, int32_t* offset);
    // The synchronisation settings: the record input of the audio time-code reader (-1 none), and the
    // sync offset (ms and samples) in samples at a rate.
    int32_t (*timecodeReaderInput)();
    int64_t (*syncOffsetSamples)(double rate);
    // The record unit of a wave-in device (main thread).
    RecordUnit* (*findUnitByDevice)(int32_t device);
    // Device threads: the level peaks of bytes a unit just took.
    void (*updateRecordPeaks)(RecordUnit* unit, const uint8_t* data, int32_t bytes);
    // The record cache's questions: the record transfer size (bytes of one block of a side), whether
    // takes are written through an export writer, whether track recorders of a jam recording exist
    // and the flush of their data (cache thread).
    int32_t (*recordTransferSize)();
    bool (*recordsThroughExportWriter)();
    bool (*jamRecordersExist)();
    void (*flushJamRecorders)();
    // ---- input monitoring -----------------------------------------------------------------------
    // Opens the live input monitoring of a multitrack project at a sample rate when the program's
    // input-monitoring switch is on (restartDriverMonitoring: the driver's own monitoring too).
    void (*startInputMonitoring)(ProjektInfo* projekt, int32_t sampleRate, int32_t restartDriverMonitoring);
    // ---- the arm and punch switches of tracks --------------------------------------------------
    // Asks whether a punched-in take may stop: -1 when the confirm option is off (the track
    // punches out without asking), 0 no, 1 yes (all output stops).
    int32_t (*confirmPunchStop)(ProjektInfo* projekt);
    // The record position of the active record unit, -1 while nothing records.
    int64_t (*activeRecordPosition)();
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
