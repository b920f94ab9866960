// What the data model, the project file code and the playback engine ask of the MIDI code: the MIDI
// data of objects, projects and tracks, MIDI file export, the velocity dynamics of loaded projects,
// the MIDI file probe of the import check, the MIDI ports, and the MIDI side of a playback (its start
// position, the metronome's click, the synchronisation of the MIDI output to the played audio; the
// count-in and timer words the engine reads are model/records/MidiEngineState.h). Installed at
// start-up (app/EngineWiring); pending stand-ins until then. Main thread unless a slot says
// otherwise; the slots of the block thread must not lock, allocate or log.
#pragma once

#include "platform/base/ServiceTable.h"
#include "platform/base/WinTypes.h"

#include <cstdint>

struct ProjektInfo;
struct SampleInfo;
struct PlayListEntry;
struct MarkerListEntry;
class VelocityDynamics;
namespace halmora
{
struct AudioOutUnit;
}

namespace halmora::seams
{
struct MidiServices
{
    // Copies an object's MIDI project.
    void (*copyMidiProject)(ProjektInfo* projekt, PlayListEntry* target, ProjektInfo* source);
    // Ages and deletes the project's released MIDI data projects.
    void (*sweepMidiDataProjects)(ProjektInfo* projekt);
    // Gives an object a MIDI data copy of its own.
    void (*privateMidiCopy)(ProjektInfo* projekt, PlayListEntry* object);
    // The object's notes follow its beats.
    void (*moveMidiNotesToBeats)(ProjektInfo* projekt, PlayListEntry* object);
    // Writes the project as a MIDI file; true when written.
    bool (*exportMidiFile)(ProjektInfo* projekt, const char* path);
    // A velocity dynamics record for a loaded project, or null.
    VelocityDynamics* (*createVelocityDynamics)();
    // Frees the project's MIDI event tables, MIDI list and port list (deletion).
    void (*freeMidiList)(ProjektInfo* projekt);
    // A new track's MIDI input and output devices.
    void (*initTrackMidiDevices)(SampleInfo* track);
    // Frees the track's MIDI record (deletion).
    void (*releaseTrackMidi)(SampleInfo* track);
    // A MIDI file (import check). Stand-in: "MThd" or a RIFF "RMID" at the start.
    bool (*probeMidiFile)(HMMIO file, const char* path);

    // ---- ports and playback ---------------------------------------------------------------------
    // The MIDI output (input) ports: their count, and the name of port `index` (false: none).
    int32_t (*midiPortCount)(bool input);
    bool (*midiPortName)(bool input, int32_t index, char* name, int32_t size);
    // The project's MIDI output is prepared for a playback (noDevice: a render without an output).
    void (*prepareMidiOutput)(ProjektInfo* projekt, bool noDevice);
    // A playback starts at `position`: MIDI clock output announces it (song position) and the MIDI
    // play position follows.
    void (*startMidiPosition)(ProjektInfo* projekt, int64_t position);
    // Any thread: MIDI clock output stops.
    void (*sendMidiClockStop)();
    // Block thread: mixes the metronome click of `frames` frames from `position` into `buffer`:
    // stereo floats of the engine scale (mode 0) or the unit's 16-bit device block (mode 3).
    void (*mixMetronomeClick)(ProjektInfo* projekt, halmora::AudioOutUnit* unit, void* buffer, int32_t frames,
                              int64_t position, int32_t mode);
    // Block thread: the synchronisation of the MIDI output engine to the played time (ms): -1 lost,
    // else the deviation in percent, with the correction in microseconds. (The count-in and whether
    // the MIDI timer runs are words of model/records/MidiEngineState.h.)
    int32_t (*synchMidiEngine)(double playedMs, int32_t velocity, int32_t* microseconds);
    // Main thread: starts the MIDI playback timer for the project; false when unavailable.
    bool (*startMidiPlaybackTimer)(ProjektInfo* project);
    void (*stopMidiPlayback)(ProjektInfo* project);
    // Driver thread: flushes the MIDI output instruments produced during a block. Real-time safe.
    void (*flushMidiOutput)();
    // The wave project the MIDI importer keeps pending for the next file of several imported into
    // one multitrack project (its length and tempo basis move the next file's place); null when none.
    ProjektInfo* (*pendingImportProject)();
    // ---- the tracks' record switches ------------------------------------------------------------
    // The MIDI output assignments follow the tracks' arm states.
    void (*updateMidiOutputs)(ProjektInfo* projekt);
    // The track's MIDI record mode (-1: the program's default).
    void (*setMidiRecordMode)(ProjektInfo* projekt, SampleInfo* track, int32_t mode);
    // The program-wide MIDI input quantise switch ("MIDI Input-Q (global)").
    bool (*midiInputQuantize)();
};

template <> ServiceTable<MidiServices>& Storage<MidiServices>();
inline const MidiServices& Midi()
{
    return Storage<MidiServices>().Get();
}
} // namespace halmora::seams
