// What the data model and the project file code ask of the MIDI code: the MIDI data of objects,
// projects and tracks, MIDI file export, the velocity dynamics of loaded projects and the MIDI file
// probe of the import check. Installed at start-up (app/EngineWiring); pending stand-ins until then.
// Main thread.
#pragma once

#include "platform/base/ServiceTable.h"
#include "platform/base/WinTypes.h"

#include <cstdint>

struct ProjektInfo;
struct SampleInfo;
struct PlayListEntry;
struct MarkerListEntry;
class VelocityDynamics;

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
};

template <> ServiceTable<MidiServices>& Storage<MidiServices>();
inline const MidiServices& Midi()
{
    return Storage<MidiServices>().Get();
}
} // namespace halmora::seams
