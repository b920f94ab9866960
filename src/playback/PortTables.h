// Output port tables: the user's names, order and hidden flags of the output ports (wave-out
// devices with the extra pairs of multichannel devices, or the stereo pairs of the ASIO
// driver), the port map made from them (port number -> device index), their lines in the
// per-user audio settings file ("<program>_audio.ini") and the names menus show.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <string>

namespace halmora
{
constexpr int32_t kMaxPorts = 128;

struct PortEntry
{
    int32_t pe_Flags = 0;    // bit 0: hidden
    int32_t pe_Position = 0; // 1-based place in the list; 0 or less: not set
    char pe_Alias[256] = {};
    int32_t pe_Options = 0;  // bit 0 first port of a multichannel group, bit 1 its extra pair
    int32_t pe_PairCount = 0;
    int32_t pe_OpenPairs = 0;
    int32_t pe_Partner = 0;
};

// The table of the current driver type (ASIO while the ASIO driver is in use), entry `device`.
PortEntry* GetPortEntry(int32_t device);
PortEntry* WaveOutPortTable();
PortEntry* AsioOutPortTable();

// Lists entry indices by ascending position (equal positions in table order); positions become
// 1..n without gaps; hidden entries keep their place but are listed only with includeHidden.
// Entries without a position go last. Returns the number listed.
int32_t BuildPortMap(int32_t* map, PortEntry* table, int32_t count, bool includeHidden);

// One line of the settings file: "\"name\",flags,position,\"alias\"". Parsed with bounds: names
// and aliases longer than 127 characters are cut, missing quotes are supplied, numbers out of
// range or missing give false (the line is ignored then), as does a line under 3 characters.
struct PortLine
{
    char name[128] = {};
    int32_t flags = 0;
    int32_t position = 0;
    char alias[128] = {};
};
bool ParsePortLine(const char* text, PortLine* line);
std::string FormatPortLine(const char* name, const PortEntry& entry);

// Kinds of lists: 0 wave-out, 1 wave-in, 2 ASIO outputs, 3 ASIO inputs, 4 MIDI outputs, 5 MIDI
// inputs; sections "AudioOut", "AudioIn", "AsioOut <driver>", "AsioIn <driver>", "MidiOut",
// "MidiIn"; keys "out00".. for outputs, "in00".. for inputs. The engine keeps the output tables
// (LoadPortLists); the input and MIDI lists are read into their owners' tables.
// The device names of a kind: wave-out and wave-in devices (with the extra pairs of
// multichannel devices) by the device layer, ASIO pairs as "<driver> ( 1+ 2)", MIDI ports by
// the MIDI layer. Count: the devices of the kind (ASIO: the file's "Devices", 128 without).
bool PortDeviceName(int32_t kind, int32_t index, char* name, int32_t size);
// Reads the kind's lines from `file` into `table`: each line is matched to the device of the
// same name (wherever it is now); lines of devices that are gone are ignored. Returns the
// number of lines read.
int32_t LoadPortList(int32_t kind, PortEntry* table, const char* file);
void SavePortList(int32_t kind, const PortEntry* table, int32_t count, const char* file);
// The audio settings file of the user; empty when there is no user folder.
std::string AudioSettingsFile();
// Start-up and the options page: both lists and the maps made from them.
void LoadPortLists(bool asioOnly);
void SavePortLists(bool asioOnly);
// The wave-out map (what GetPortDeviceIndex reads): entry of port `port`, -1 none; and its size.
int32_t WaveOutPortMapEntry(int32_t port);
int32_t GetAudioOutDeviceCount();
// The name of a port for menus: the alias, else the device's name; flags 2 / 4 ask for the
// left / right channel's name. Empty for a port that is not mapped. Returns whether a name was found.
bool GetAudioOutDeviceName(int32_t port, char* text, int32_t size, uint32_t flags);
// flags 2: the left channel's name of a pair's name, 4 (without 2): the right one's.
void FormatDeviceName(char* text, int32_t size, uint32_t flags);
} // namespace halmora
