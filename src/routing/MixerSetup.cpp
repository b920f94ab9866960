#include "routing/MixerSetup.h"
#include "model/base/ChangeChannel.h"
#include "routing/TrackChannels.h"
#include "routing/TrackRoutes.h"

#include "model/base/ExecListOps.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "model/seams/EditServices.h"
#include "model/store/SafeSave.h"
#include "osal/ProgramPaths.h"
#include "platform/base/Pending.h"
#include "playback/ChannelRecords.h"
#include "playback/PortTables.h"
#include "recording/RecordEngine.h"
#include "tracks/TrackFolders.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace halmora::routing
{
namespace
{
constexpr DWORD kProjektNoMixerSetup = 0x4000000; // pi_Flags: a wave view, not set up by a mixer setup
constexpr int32_t kExcludePurposeSetup = 3;
constexpr int32_t kDefaultDevice = 0;
constexpr int32_t kNoMasterOutput = -2;
constexpr size_t kSetupLineLength = 254;

std::vector<SampleInfo*> Tracks(ProjektInfo* p)
{
    std::vector<SampleInfo*> tracks;
    for (ListNode* n = GetHead(&p->pi_Tracks); n; n = GetSucc(n))
        tracks.push_back(static_cast<SampleInfo*>(n));
    return tracks;
}

bool IsMaster(ProjektInfo* p, const SampleInfo* t)
{
    return t->si_MixerChannel && t->si_MixerChannel == p->pi_MasterChannel;
}

// "key=value" at the start of the line with at least one character after "=".
bool Match(const char* line, const char* key, int32_t* value)
{
    const size_t n = std::strlen(key);
    if (std::strncmp(line, key, n) != 0 || line[n] != '=' || !line[n + 1])
        return false;
    *value = static_cast<int32_t>(std::strtol(line + n + 1, nullptr, 10));
    return true;
}

struct SetupCounts
{
    int32_t tracks = 0, submix = 0, aux = 0;
};

SetupCounts CountTracks(ProjektInfo* p)
{
    SetupCounts c;
    for (SampleInfo* t : Tracks(p))
    {
        if (IsMaster(p, t))
            continue;
        if (t->si_TypeFlags & SITY_SUBMIX_BUS)
            ++c.submix;
        else if (t->si_TypeFlags & SITY_AUX_BUS)
            ++c.aux;
        else
            ++c.tracks;
    }
    return c;
}

// Inserts `count` tracks at the end; buses get their state bit.
void AddTracks(ProjektInfo* p, int32_t count, DWORD busBit)
{
    if (count <= 0)
        return;
    const int32_t before = static_cast<int32_t>(Tracks(p).size());
    if (!seams::Edit().insertTracks(p, before - 1, count))
        return;
    const std::vector<SampleInfo*> tracks = Tracks(p);
    for (size_t i = static_cast<size_t>(before); i < tracks.size(); ++i)
        if (busBit)
            SetTrackStateFlags(tracks[i], busBit, 1);
}

// The track's main output becomes an audio-out unit.
void RouteToDevice(ProjektInfo* p, SampleInfo* t, int32_t device)
{
    MixerChannel* ch = EnsureTrackChannel(p, t);
    if (!ch)
        return;
    ch->mc_Output = device;
    t->si_TypeFlags &= ~SITY_OUTPUT_TO_BUS;
}

void SetPan(ProjektInfo* p, SampleInfo* t, bool left)
{
    if (MixerChannel* ch = EnsureTrackChannel(p, t))
        ch->mc_Pan = left ? -32768.0f : 32768.0f;
}

void AssignInput(SampleInfo* t, int32_t mode, int32_t position, int32_t inputs, const MixerSetupData& s, size_t index)
{
    switch (mode)
    {
    case SetupStereoMaster:
        t->si_RecInput = kDefaultDevice;
        t->si_RecChannelMode = SI_REC_STEREO;
        break;
    case SetupStereoDevices:
        t->si_RecInput = position < inputs ? position : kDefaultDevice;
        t->si_RecChannelMode = SI_REC_STEREO;
        break;
    case SetupFromPreset:
        if (index < s.entries.size() && s.entries[index].input >= 0)
            t->si_RecInput = s.entries[index].input < inputs ? s.entries[index].input : kDefaultDevice;
        break;
    case SetupMonoDevices:
        t->si_RecInput = position < 2 * inputs ? position / 2 : kDefaultDevice;
        t->si_RecChannelMode = position < 2 * inputs ? (position % 2 == 0 ? SI_REC_LEFT : SI_REC_RIGHT) : SI_REC_STEREO;
        break;
    case SetupStereoMasterPanned:
        t->si_RecInput = kDefaultDevice;
        t->si_RecChannelMode = SI_REC_LEFT;
        break;
    default:
        break;
    }
}

void AssignOutput(ProjektInfo* p, SampleInfo* t, int32_t mode, int32_t position, int32_t outputs,
                  const MixerSetupData& s, size_t index)
{
    const bool toBus = (t->si_TypeFlags & SITY_OUTPUT_TO_BUS) != 0;
    switch (mode)
    {
    case SetupStereoMaster:
        if (!toBus)
            RouteToDevice(p, t, kDefaultDevice);
        break;
    case SetupStereoDevices:
        if (!toBus)
            RouteToDevice(p, t, position < outputs ? position : kDefaultDevice);
        break;
    case SetupFromPreset:
        if (!toBus && index < s.entries.size() && s.entries[index].output >= 0 &&
            !(s.entries[index].routeFlags & kSetupRoutedToBus))
            RouteToDevice(p, t, s.entries[index].output < outputs ? s.entries[index].output : kDefaultDevice);
        break;
    case SetupMonoDevices:
        if (toBus)
            break;
        RouteToDevice(p, t, position < 2 * outputs ? position / 2 : kDefaultDevice);
        if (position < 2 * outputs)
            SetPan(p, t, position % 2 == 0);
        break;
    case SetupStereoMasterPanned:
        // Also for tracks that feed a bus: only the pan changes for them.
        if (!toBus)
            RouteToDevice(p, t, kDefaultDevice);
        if (position < 2 * outputs)
            SetPan(p, t, position % 2 == 0);
        break;
    default:
        break;
    }
}
} // namespace

std::string MixerSetupPresetFolder()
{
    char folder[MAX_PATH] = {};
    GetProgramPath(81, folder, sizeof folder);
    std::string f = folder;
    if (!f.empty() && f.back() != '/')
        f += '/';
    return f;
}

int32_t ReadMixerSetupFile(const char* name, MixerSetupData& setup, int32_t flags)
{
    std::string path = name ? name : "";
    if (flags & kSetupFileInPresetFolder)
        path = MixerSetupPresetFolder() + path;
    if (flags & kSetupFileAddExtension)
        path += ".mis";
    setup.entries.assign(setup.entries.empty() ? kMixerSetupDefaultEntries : setup.entries.size(), MixerSetupTrackEntry{});
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return 0;
    setup.devicePlayRecord = 0;
    setup.deviceStartTrack = 1;
    bool reading = false;
    int64_t entry = -1;
    char line[kSetupLineLength + 2];
    while (std::fgets(line, sizeof line, f))
    {
        line[std::strcspn(line, "\r\n")] = 0;
        if (!line[0] || line[0] == '#' || line[0] == ';')
            continue;
        int32_t v = 0;
        if (Match(line, "MixerSetup", &v))
        {
            reading = v == 1;
            continue;
        }
        if (!reading)
            continue;
        struct Key
        {
            const char* key;
            int32_t* field;
        } keys[] = {{"DeviceMode", &setup.deviceMode},     {"DevicePlayRecord", &setup.devicePlayRecord},
                    {"DeviceStartTrack", &setup.deviceStartTrack}, {"DeviceTracks", &setup.deviceTracks},
                    {"KeepTracks", &setup.keepTracks},     {"KeepBusses", &setup.keepBusses},
                    {"KeepAuxes", &setup.keepAuxes},       {"Tracks", &setup.tracks},
                    {"SubmixBusses", &setup.submixBusses}, {"AuxBusses", &setup.auxBusses},
                    {"KeepMasters", &setup.keepMasters},   {"MasterMode", &setup.masterMode}};
        bool matched = false;
        for (const Key& k : keys)
            if (Match(line, k.key, &v))
            {
                *k.field = v;
                matched = true;
                break;
            }
        if (matched)
            continue;
        if (Match(line, "Track", &v))
        {
            entry = v;
            continue;
        }
        if (entry < 0 || entry >= static_cast<int64_t>(setup.entries.size()))
            continue;
        MixerSetupTrackEntry& e = setup.entries[static_cast<size_t>(entry)];
        if (Match(line, "Bus", &v))
            e.routeFlags |= v ? kSetupSubmixBus : 0;
        else if (Match(line, "Aux", &v))
            e.routeFlags |= v ? kSetupAuxBus : 0;
        else if (Match(line, "2Bus", &v))
            e.routeFlags |= v ? kSetupRoutedToBus : 0;
        else if (Match(line, "2Surround", &v))
            e.surroundOutput = v;
        else if (Match(line, "Output", &v))
            e.output = v;
        else if (Match(line, "Input", &v))
            e.input = v;
    }
    std::fclose(f);
    return 1;
}

std::string MixerSetupFileText(const MixerSetupData& s)
{
    std::string text;
    auto line = [&text](const char* key, int64_t value)
    {
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, "%s=%lld\r\n", key, static_cast<long long>(value));
        text += buffer;
    };
    line("MixerSetup", 1);
    line("DeviceMode", s.deviceMode);
    line("DevicePlayRecord", s.devicePlayRecord);
    line("DeviceStartTrack", s.deviceStartTrack);
    line("DeviceTracks", s.deviceTracks);
    line("KeepTracks", s.keepTracks);
    line("KeepBusses", s.keepBusses);
    line("KeepAuxes", s.keepAuxes);
    line("Tracks", s.tracks);
    line("SubmixBusses", s.submixBusses);
    line("AuxBusses", s.auxBusses);
    line("KeepMasters", s.keepMasters);
    line("MasterMode", s.masterMode);
    text += "\r\n";
    for (size_t n = 0; n < s.entries.size(); ++n)
    {
        const MixerSetupTrackEntry& e = s.entries[n];
        line("Track", static_cast<int64_t>(n));
        line("Bus", (e.routeFlags & kSetupSubmixBus) ? 1 : 0);
        line("Aux", (e.routeFlags & kSetupAuxBus) ? 1 : 0);
        line("2Bus", (e.routeFlags & kSetupRoutedToBus) ? 1 : 0);
        line("2Surround", e.surroundOutput);
        line("Output", e.output);
        line("Input", e.input);
        text += "\r\n";
    }
    return text;
}

bool WriteMixerSetupFile(const char* path, const MixerSetupData& setup)
{
    if (!path)
        return false;
    const std::string text = MixerSetupFileText(setup);
    return SaveBytesSafely(path, text.data(), text.size()) != 0;
}

MixerSetupData MixerSetupFromProject(ProjektInfo* p)
{
    MixerSetupData s;
    s.keepTracks = s.keepBusses = s.keepAuxes = s.keepMasters = 1;
    if (!p)
        return s;
    const SetupCounts c = CountTracks(p);
    s.tracks = c.tracks;
    s.submixBusses = c.submix;
    s.auxBusses = c.aux;
    const MixerChannel* master = p->pi_MasterChannel;
    s.masterMode = master && master->mc_Output != kNoMasterOutput ? kMasterModeStereo : 0;
    s.deviceStartTrack = 0;
    for (SampleInfo* t : Tracks(p))
    {
        if (IsMaster(p, t))
            continue;
        MixerSetupTrackEntry e;
        e.output = t->si_MixerChannel ? t->si_MixerChannel->mc_Output : -1;
        e.input = t->si_RecInput;
        e.routeFlags = (t->si_TypeFlags & SITY_OUTPUT_TO_BUS ? kSetupRoutedToBus : 0) |
                       (t->si_TypeFlags & SITY_SUBMIX_BUS ? kSetupSubmixBus : 0) |
                       (t->si_TypeFlags & SITY_AUX_BUS ? kSetupAuxBus : 0);
        s.entries.push_back(e);
    }
    return s;
}

int32_t ApplyMixerSetup(ProjektInfo* p, const MixerSetupData* s)
{
    if (!s || !p || p->pi_Kind != PI_KIND_ZEZ || (p->pi_Flags & kProjektNoMixerSetup) || !p->pi_MasterChannel)
        return 0;
    const SetupCounts have = CountTracks(p);
    // Tracks are only ever added.
    if (!s->keepTracks)
        AddTracks(p, s->tracks - have.tracks, 0);
    if (!s->keepBusses)
        AddTracks(p, s->submixBusses - have.submix, SITY_SUBMIX_BUS);
    if (!s->keepAuxes)
        AddTracks(p, s->auxBusses - have.aux, SITY_AUX_BUS);
    if (!s->keepMasters)
    {
        if (s->masterMode & kMasterModeSurround)
            HALMORA_PENDING("CreateSurroundMaster (the surround master of a mixer setup)");
        if (s->masterMode & kMasterModeStereo)
            p->pi_MasterChannel->mc_Output = kDefaultDevice;
        else
            p->pi_MasterChannel->mc_Output = kNoMasterOutput;
    }

    AssignMixerSetupDevices(p, *s, GetAudioOutDeviceCount(), GetAudioInDeviceCount());
    if (s->deviceMode == SetupSurroundChannels)
        HALMORA_PENDING("AssignTracksToSurroundChannels (mixer setup mode 5)");
    halmora::model::PostChange(
        halmora::model::Change::OfMixer(p, nullptr, 0, -1, halmora::model::kMixerLayout | halmora::model::kMixerStrips));
    return 1;
}

void AssignMixerSetupDevices(ProjektInfo* p, const MixerSetupData& setup, int32_t outputs, int32_t inputs)
{
    const MixerSetupData* s = &setup;
    const std::vector<SampleInfo*> tracks = Tracks(p);
    const int32_t count = static_cast<int32_t>(tracks.size());
    int32_t first = s->deviceStartTrack - 1;
    if (first < 0)
        first = p->pi_CurrentTrack;
    int32_t end = count;
    if (s->deviceTracks > 0)
        end = std::min(count, first + s->deviceTracks);
    int32_t skipped = 0;
    for (int32_t t = 0; t < count; ++t)
    {
        SampleInfo* track = tracks[static_cast<size_t>(t)];
        if (IsMaster(p, track))
            continue;
        int32_t mode = 0;
        int32_t position = 0;
        if (t >= first && t < end + skipped)
        {
            if (tracks::IsTrackExcludedSafe(p, track, kExcludePurposeSetup))
            {
                ++skipped;
                continue;
            }
            position = t - skipped - first;
            mode = s->deviceMode;
        }
        if (s->devicePlayRecord == 1 || s->devicePlayRecord == 2)
            AssignInput(track, mode, position, inputs, *s, static_cast<size_t>(t));
        if (s->devicePlayRecord != 1)
            AssignOutput(p, track, mode, position, outputs, *s, static_cast<size_t>(t));
    }
}

bool LoadMixerSetupFile(ProjektInfo* p, const char* name, int32_t speakerPreset, int32_t /*speakerFlag*/)
{
    MixerSetupData s;
    if (!ReadMixerSetupFile(name, s, kSetupFileInPresetFolder | kSetupFileAddExtension))
        return false;
    if (speakerPreset == -1)
        return (s.masterMode & kMasterModeSurround) != 0;
    if (speakerPreset > 0 && (s.masterMode & kMasterModeSurround))
        HALMORA_PENDING("ReadSpeakerSettingsFile (the speaker preset of a mixer setup)");
    if (p)
        std::snprintf(p->pi_MixerPreset, sizeof p->pi_MixerPreset, "%s", name ? name : "");
    ApplyMixerSetup(p, &s);
    return true;
}
} // namespace halmora::routing
