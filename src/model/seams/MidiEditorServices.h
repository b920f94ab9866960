// What the data model and the project file code ask of the MIDI and score editors. Installed at
// start-up (app/EngineWiring); pending stand-ins until then. Main thread.
#pragma once

#include "platform/base/ServiceTable.h"

#include <cstdint>

struct ProjektInfo;
struct SampleInfo;
namespace MIDI
{
class QuantInfo;
}

namespace halmora::seams
{
struct MidiEditorServices
{
    // Refreshes the MIDI editor.
    void (*refreshMidiEditor)(ProjektInfo* projekt);
    // The MIDI editor follows changed markers.
    void (*midiEditorMarkersChanged)(ProjektInfo* projekt);
    // The MIDI editor follows the cursor.
    void (*midiEditorCursor)(ProjektInfo* projekt, int64_t position);
    // The MIDI editor follows the range.
    void (*midiEditorRange)(ProjektInfo* projekt);
    // A quantisation record for a loaded project, or null.
    MIDI::QuantInfo* (*createScoreQuantInfo)();
    // Frees the project's score information (deletion).
    void (*freeScoreInfo)(ProjektInfo* projekt);
    // Frees the track's score settings (deletion).
    void (*releaseTrackScore)(SampleInfo* track);
};

template <> ServiceTable<MidiEditorServices>& Storage<MidiEditorServices>();
inline const MidiEditorServices& MidiEditor()
{
    return Storage<MidiEditorServices>().Get();
}
} // namespace halmora::seams
