// Mixer setups: how many tracks, submix and AUX buses a multitrack project has, which masters it
// uses and how its tracks are assigned to the audio devices; the ".mis" files that store a setup
// (text lines "key=value", the header "MixerSetup=1", then the setup's values and one block of
// routing entries per track) and applying a setup to a project.
//
// Threads: main thread.
#pragma once

#include "platform/base/WinTypes.h"

#include <cstdint>
#include <string>
#include <vector>

struct ProjektInfo;

namespace halmora::routing
{
// A track's routing as a setup stores it.
struct MixerSetupTrackEntry
{
    int32_t output = -1;
    int32_t input = -1;
    int32_t reserved = 4;
    uint32_t routeFlags = 0; // bit 0 routed to a bus or master track, bit 1 submix bus, bit 2 AUX bus
    int32_t surroundOutput = 0;
    int32_t reserved2 = -1;

    bool operator==(const MixerSetupTrackEntry&) const = default;
};
constexpr uint32_t kSetupRoutedToBus = 0x1;
constexpr uint32_t kSetupSubmixBus = 0x2;
constexpr uint32_t kSetupAuxBus = 0x4;
constexpr size_t kMixerSetupDefaultEntries = 1000;

// The file values of DeviceMode.
enum : int32_t
{
    SetupKeepRouting = 0,
    SetupStereoMaster = 1,
    SetupStereoDevices = 2,
    SetupFromPreset = 3,
    SetupMonoDevices = 4,
    SetupSurroundChannels = 5,
    SetupStereoMasterPanned = 6,
};
constexpr int32_t kMasterModeStereo = 0x1;
constexpr int32_t kMasterModeSurround = 0x2;

struct MixerSetupData
{
    int32_t keepTracks = 0;
    int32_t keepBusses = 0;
    int32_t keepAuxes = 0;
    int32_t keepMasters = 0;
    int32_t tracks = 0;
    int32_t submixBusses = 0;
    int32_t auxBusses = 0;
    int32_t masterMode = 0;
    int32_t deviceMode = 0;
    int32_t devicePlayRecord = 0; // 0 outputs only, 1 inputs only, 2 both
    int32_t deviceStartTrack = 0; // one-based; 0 the current track
    int32_t deviceTracks = 0;     // 0 all from the first
    int32_t surroundSubmixBusses = 0;
    int32_t surroundAuxBusses = 0;
    void* speakerLayout = nullptr; // the surround code's layout to use, or none
    std::vector<MixerSetupTrackEntry> entries;

    bool operator==(const MixerSetupData&) const = default;
};

constexpr int32_t kSetupFileInPresetFolder = 0x1;
constexpr int32_t kSetupFileAddExtension = 0x2;

// The folder of the ".mis" presets (with a trailing separator).
std::string MixerSetupPresetFolder();
// Reads a setup file into the record (its entries reset to their presets first). 0 when the file
// cannot be opened (the record keeps its values), else 1.
int32_t ReadMixerSetupFile(const char* name, MixerSetupData& setup, int32_t flags);
// The file text of a setup (lines end in CR LF): the header, the values, and per entry its block.
std::string MixerSetupFileText(const MixerSetupData& setup);
// Writes the file through the safe save (SafeSave.h); false when it cannot be written (the cause
// shown, the old file as it was).
bool WriteMixerSetupFile(const char* path, const MixerSetupData& setup);
// The project's setup as the page starts from: counts of tracks and buses, the master mode and
// one entry per track (output, input, route flags).
MixerSetupData MixerSetupFromProject(ProjektInfo* projekt);
// 1 when applied; 0 for no setup or project, a project that is not a multitrack project, one that
// may not be changed (flag 0x4000000) or one without master channel.
int32_t ApplyMixerSetup(ProjektInfo* projekt, const MixerSetupData* setup);
// Steps 4 to 7 of applying a setup: the tracks of the device range get inputs and outputs by the
// setup's device mode, with the device counts given.
void AssignMixerSetupDevices(ProjektInfo* projekt, const MixerSetupData& setup, int32_t outputs, int32_t inputs);
// Reads the file (preset folder, extension added), keeps its name as the project's mixer setup
// and applies it. Speaker preset index -1 only asks whether the setup wants a surround master.
bool LoadMixerSetupFile(ProjektInfo* projekt, const char* name, int32_t speakerPreset, int32_t speakerFlag);
} // namespace halmora::routing
