// The pending stand-ins of MidiServices, the table of the MIDI files, devices and recording: each logs its
// name once and answers what its callers rely on until the owner installs its function.
#include "model/seams/MidiServices.h"

#include "platform/base/Pending.h"
#include "platform/files/Mmio.h"

#include <cstring>

namespace halmora::seams
{
namespace
{
bool MidiProbeHeader(HMMIO file)
{
    BYTE head[12] = {};
    const LONG got = file ? mmioRead(file, reinterpret_cast<HPSTR>(head), 12) : 0;
    if (got >= 4 && std::memcmp(head, "MThd", 4) == 0) return true;
    return got == 12 && std::memcmp(head, "RIFF", 4) == 0 && std::memcmp(head + 8, "RMID", 4) == 0;
}

constinit ServiceTable<MidiServices> g_midiServices{MidiServices{
    .copyMidiProject = [](ProjektInfo*, PlayListEntry*, ProjektInfo*) { HALMORA_PENDING("CopyMidiProject"); },
    .sweepMidiDataProjects = [](ProjektInfo*) { HALMORA_PENDING("AgeReleasedMidiProjekts"); },
    .privateMidiCopy = [](ProjektInfo*, PlayListEntry*) { HALMORA_PENDING("CopyMidiObjectData"); },
    .moveMidiNotesToBeats = [](ProjektInfo*, PlayListEntry*) { HALMORA_PENDING("UpdateMidiNoteRecords"); },
    .exportMidiFile = [](ProjektInfo*, const char*) -> bool
    {
        HALMORA_PENDING("ExportMidiFile");
        return false;
    },
    .createVelocityDynamics = []() -> VelocityDynamics*
    {
        HALMORA_PENDING("VelocityDynamics");
        return nullptr;
    },
    .freeMidiList = [](ProjektInfo*) { HALMORA_PENDING("FreeMidiList"); },
    .initTrackMidiDevices = [](SampleInfo*) { HALMORA_PENDING("InitTrackMidiDevices"); },
    .releaseTrackMidi = [](SampleInfo*) { HALMORA_PENDING("FreeMidiStatus"); },
    .probeMidiFile = [](HMMIO file, const char*) -> bool
    {
        HALMORA_PENDING("ProbeMidiFile");
        return MidiProbeHeader(file);
    },
    .midiPortCount = [](bool) -> int32_t
    {
        HALMORA_PENDING("MidiPortCount");
        return 0;
    },
    .midiPortName = [](bool, int32_t, char* name, int32_t size) -> bool
    {
        HALMORA_PENDING("MidiPortName");
        if (name && size > 0) name[0] = '\0';
        return false;
    },
    .prepareMidiOutput = [](ProjektInfo*, bool) { HALMORA_PENDING("PrepareMidiOutput"); },
    .startMidiPosition = [](ProjektInfo*, int64_t) { HALMORA_PENDING("SendMidiSongPosition"); },
    .sendMidiClockStop = []() { HALMORA_PENDING_RT("SendMidiClockStop"); },
    .mixMetronomeClick = [](ProjektInfo*, halmora::AudioOutUnit*, void*, int32_t, int64_t, int32_t)
    { HALMORA_PENDING_RT("MixMetronomeClick"); },
    .synchMidiEngine = [](double, int32_t, int32_t* microseconds) -> int32_t
    {
        HALMORA_PENDING_RT("synchMidiEngine");
        if (microseconds) *microseconds = 0;
        return 0;
    },
    .startMidiPlaybackTimer = [](ProjektInfo*) -> bool
    {
        HALMORA_PENDING("StartMidiPlaybackTimer");
        return true;
    },
    .stopMidiPlayback = [](ProjektInfo*) { HALMORA_PENDING("StopMidiPlayback"); },
    .flushMidiOutput = []() { HALMORA_PENDING_RT("FlushMidiOutput"); },
    // No MIDI importer keeps a project pending yet.
    .pendingImportProject = []() -> ProjektInfo*
    {
        HALMORA_PENDING("PendingMidiImportProject");
        return nullptr;
    },
    .updateMidiOutputs = [](ProjektInfo*) { HALMORA_PENDING("UpdateMidiOutputAssignments"); },
    .setMidiRecordMode = [](ProjektInfo*, SampleInfo*, int32_t) { HALMORA_PENDING("SetTrackMidiRecordMode"); },
    .midiInputQuantize = []() -> bool
    {
        HALMORA_PENDING("MidiFlags (global MIDI input quantise)");
        return false;
    },
}};
const TableRegistration<MidiServices> g_midiRegistration{"MidiServices"};
} // namespace

template <> ServiceTable<MidiServices>& Storage<MidiServices>()
{
    return g_midiServices;
}
} // namespace halmora::seams
