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
