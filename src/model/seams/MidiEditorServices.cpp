// The pending stand-ins of MidiEditorServices, the table of the MIDI and score editors: each logs its name
// once and answers what its callers rely on until the owner installs its function.
#include "model/seams/MidiEditorServices.h"

#include "platform/base/Pending.h"

namespace halmora::seams
{
namespace
{
constinit ServiceTable<MidiEditorServices> g_midiEditorServices{MidiEditorServices{
    .createScoreQuantInfo = []() -> MIDI::QuantInfo*
    {
        HALMORA_PENDING("MIDI::QuantInfo");
        return nullptr;
    },
    .freeScoreInfo = [](ProjektInfo*) { HALMORA_PENDING("FreeScoreZezInfo"); },
    .releaseTrackScore = [](SampleInfo*) { HALMORA_PENDING("FreeScoreTrackSetting"); },
}};
const TableRegistration<MidiEditorServices> g_midiEditorRegistration{"MidiEditorServices"};
} // namespace

template <> ServiceTable<MidiEditorServices>& Storage<MidiEditorServices>()
{
    return g_midiEditorServices;
}
} // namespace halmora::seams
