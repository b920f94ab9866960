#include "playback/PortTables.h"

#include "devices/DeviceOptions.h"
#include "devices/WaveIn.h"
#include "model/records/ProjectStore.h"
#include "model/seams/MidiServices.h"
#include "platform/audio/WaveApi.h"
#include "platform/profile/PrivateProfile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

using namespace halmora;

namespace
{
// Simulated wave devices of the device layer with the given names (inputs: name and channels),
// forgotten again when the test ends.
struct SimulatedDevices
{
    explicit SimulatedDevices(const std::vector<std::string>& outputs,
                              const std::vector<std::pair<std::string, int32_t>>& inputs = {})
    {
        Outputs(outputs);
        std::vector<audio::WaveDeviceSpec> in;
        for (const auto& [name, channels] : inputs)
            in.push_back(audio::WaveDeviceSpec{name, "simulated", channels, true, {}});
        audio::SetWaveInDevices(in);
    }
    static void Outputs(const std::vector<std::string>& names)
    {
        std::vector<audio::WaveDeviceSpec> out;
        for (const std::string& name : names)
            out.push_back(audio::WaveDeviceSpec{name, "simulated", 2, true, {}});
        audio::SetWaveOutDevices(out);
    }
    ~SimulatedDevices() { audio::ResetWaveDevices(); }
};

std::vector<int32_t> MapOf(std::vector<PortEntry>& table, bool includeHidden)
{
    int32_t map[kMaxPorts];
    const int32_t n = BuildPortMap(map, table.data(), static_cast<int32_t>(table.size()), includeHidden);
    return std::vector<int32_t>(map, map + n);
}

TEST(PortTables, MapsFollowPositionsCloseGapsAndLeaveHiddenPortsOut)
{
    std::vector<PortEntry> t(3);
    t[0].pe_Position = 2;
    t[1].pe_Position = 2;
    t[2].pe_Position = 5;
    EXPECT_EQ(MapOf(t, false), (std::vector<int32_t>{0, 1, 2}));
    EXPECT_EQ(t[0].pe_Position, 1);
    EXPECT_EQ(t[1].pe_Position, 2);
    EXPECT_EQ(t[2].pe_Position, 3);

    t[0].pe_Position = 3;
    t[1].pe_Position = 1;
    t[2].pe_Position = 2;
    t[1].pe_Flags = 1; // hidden
    EXPECT_EQ(MapOf(t, false), (std::vector<int32_t>{2, 0}));
    EXPECT_EQ(t[1].pe_Position, 1); // keeps its place
    EXPECT_EQ(MapOf(t, true), (std::vector<int32_t>{1, 2, 0}));

    std::vector<PortEntry> unset(4);
    EXPECT_EQ(MapOf(unset, false), (std::vector<int32_t>{0, 1, 2, 3}));
}

TEST(PortTables, LinesParseWithinTheirBounds)
{
    struct Case
    {
        std::string text;
        bool ok;
        std::string name;
        int32_t flags, position;
        std::string alias;
    };
    const std::string longName(300, 'n');
    const Case cases[] = {
        {"\"Sim A\",1,3,\"Left desk\"", true, "Sim A", 1, 3, "Left desk"},
        {"\"Sim A\",0,2,\"\"", true, "Sim A", 0, 2, ""},
        {"Sim A\",0,2,\"Desk", true, "Sim A", 0, 2, "Desk"}, // quotes supplied
        {"\"" + longName + "\",0,1,\"" + longName + "\"", true, std::string(127, 'n'), 0, 1, std::string(127, 'n')},
        {"\"X\",-1,7,\"\"", true, "X", -1, 7, ""},
        {"ab", false, "", 0, 0, ""},
        {"\"X\",a,1,\"\"", false, "", 0, 0, ""},
        {"\"X\",1\"", false, "", 0, 0, ""},
        {"\"X\",99999999999,1,\"\"", false, "", 0, 0, ""},
        {"\"unterminated", false, "", 0, 0, ""},
    };
    for (const Case& c : cases)
    {
        PortLine line;
        EXPECT_EQ(ParsePortLine(c.text.c_str(), &line), c.ok) << c.text;
        if (!c.ok)
            continue;
        EXPECT_EQ(line.name, c.name) << c.text;
        EXPECT_EQ(line.flags, c.flags) << c.text;
        EXPECT_EQ(line.position, c.position) << c.text;
        EXPECT_EQ(line.alias, c.alias) << c.text;
    }
    EXPECT_FALSE(ParsePortLine(nullptr, nullptr));
}

// Written and read back: every field of every entry, matched by the device's name even when
// the devices come back in another order; a line of a device that is gone changes nothing.
TEST(PortTables, SettingsFileRoundTripMatchesDevicesByName)
{
    SimulatedDevices devices({"Card A", "Card B", "Card C"});
    ProjectStore store{};
    store.sb_WaveOutDevCount = 3;
    ProjectStore* saved = g_ProjectStore;
    g_ProjectStore = &store;
    const std::string file =
        (std::filesystem::temp_directory_path() / ("halmora-ports-" + std::to_string(::getpid()) + ".ini")).string();
    std::filesystem::remove(file);

    std::vector<PortEntry> table(kMaxPorts);
    table[0] = PortEntry{0, 3, "Mains", 0, 0, 0, 0};
    table[1] = PortEntry{1, 1, "", 0, 0, 0, 0};
    table[2] = PortEntry{0, 2, "Phones \"2\"", 0, 0, 0, 0};
    SavePortList(0, table.data(), 3, file.c_str());

    // Card B went away; a new card sits first; A and C moved.
    SimulatedDevices::Outputs({"Card N", "Card C", "Card A"});
    std::vector<PortEntry> back(kMaxPorts);
    EXPECT_EQ(LoadPortList(0, back.data(), file.c_str()), 3);
    EXPECT_EQ(back[2].pe_Flags, 0);
    EXPECT_EQ(back[2].pe_Position, 3);
    EXPECT_STREQ(back[2].pe_Alias, "Mains");
    EXPECT_EQ(back[1].pe_Position, 2);
    // An alias holding a quote ends at it: the line's own quoting cannot carry it.
    EXPECT_STREQ(back[1].pe_Alias, "Phones ");
    EXPECT_EQ(back[0].pe_Flags, 0);
    EXPECT_EQ(back[0].pe_Position, 0);
    EXPECT_STREQ(back[0].pe_Alias, "");

    // The same devices: everything comes back.
    SimulatedDevices::Outputs({"Card A", "Card B", "Card C"});
    table[2].pe_Alias[6] = '\0';
    SavePortList(0, table.data(), 3, file.c_str());
    std::vector<PortEntry> same(kMaxPorts);
    LoadPortList(0, same.data(), file.c_str());
    for (int32_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(same[i].pe_Flags, table[i].pe_Flags) << i;
        EXPECT_EQ(same[i].pe_Position, table[i].pe_Position) << i;
        EXPECT_STREQ(same[i].pe_Alias, table[i].pe_Alias) << i;
    }
    std::filesystem::remove(file);
    g_ProjectStore = saved;
}

// The input and MIDI lists: their own sections and "in" keys, names from the device layer (wave
// inputs with their extra pairs) and the MIDI layer, every field read back.
TEST(PortTables, InputAndMidiListsHaveTheirSectionsAndRoundTrip)
{
    static std::vector<std::string> midiIns, midiOuts;
    midiIns = {"Keys", "Pads"};
    midiOuts = {"Synth"};
    // A stereo input and a four-channel one, whose second pair is an entry of its own.
    SimulatedDevices devices({"Mains"}, {{"Line In", 2}, {"Multi In", 4}});
    seams::MidiServices midi{};
    midi.midiPortCount = [](bool input) -> int32_t { return static_cast<int32_t>((input ? midiIns : midiOuts).size()); };
    midi.midiPortName = [](bool input, int32_t i, char* name, int32_t size) -> bool {
        const auto& list = input ? midiIns : midiOuts;
        if (i < 0 || i >= static_cast<int32_t>(list.size()))
            return false;
        std::snprintf(name, static_cast<size_t>(size), "%s", list[static_cast<size_t>(i)].c_str());
        return true;
    };
    seams::ScopedInstall<seams::MidiServices> midiNames(midi);
    ProjectStore store{};
    store.sb_WaveInDevCount = 2;
    ProjectStore* saved = g_ProjectStore;
    g_ProjectStore = &store;
    const bool extensible = OptionBit(4, kFlags4ExtensibleWave);
    SetOptionBits(4, kFlags4ExtensibleWave, true);
    InitMultiChannelMMERecord();
    ASSERT_EQ(store.sb_WaveInPairCount, 1);
    char pair[64] = {};
    ASSERT_TRUE(PortDeviceName(1, 2, pair, sizeof pair));
    EXPECT_STREQ(pair, "Multi In (3+4)");
    const std::string file =
        (std::filesystem::temp_directory_path() / ("halmora-inports-" + std::to_string(::getpid()) + ".ini")).string();
    std::filesystem::remove(file);

    struct Kind
    {
        int32_t kind;
        const char* section;
        int32_t count;
        const char* first;
    };
    for (const Kind& k : {Kind{1, "AudioIn", 3, "Line In"}, Kind{5, "MidiIn", 2, "Keys"}, Kind{4, "MidiOut", 1, "Synth"}})
    {
        SCOPED_TRACE(k.section);
        std::vector<PortEntry> table(kMaxPorts);
        for (int32_t i = 0; i < k.count; ++i)
        {
            table[static_cast<size_t>(i)].pe_Flags = i % 2;
            table[static_cast<size_t>(i)].pe_Position = k.count - i;
            std::snprintf(table[static_cast<size_t>(i)].pe_Alias, sizeof table[0].pe_Alias, "Alias %d", i);
        }
        SavePortList(k.kind, table.data(), 99, file.c_str());
        char text[256] = {};
        GetPrivateProfileStringA(k.section, "Devices", "", text, sizeof text, file.c_str());
        EXPECT_EQ(std::string(text), std::to_string(k.count));
        GetPrivateProfileStringA(k.section, k.kind == 4 ? "out00" : "in00", "", text, sizeof text, file.c_str());
        // (the profile reader takes the enclosing quotes off)
        EXPECT_EQ(std::string(text).rfind(k.first, 0), 0u) << text;
        std::vector<PortEntry> back(kMaxPorts);
        EXPECT_EQ(LoadPortList(k.kind, back.data(), file.c_str()), k.count);
        for (int32_t i = 0; i < k.count; ++i)
        {
            EXPECT_EQ(back[static_cast<size_t>(i)].pe_Flags, table[static_cast<size_t>(i)].pe_Flags) << i;
            EXPECT_EQ(back[static_cast<size_t>(i)].pe_Position, table[static_cast<size_t>(i)].pe_Position) << i;
            EXPECT_STREQ(back[static_cast<size_t>(i)].pe_Alias, table[static_cast<size_t>(i)].pe_Alias) << i;
        }
    }
    // The output list of the same file is untouched by them.
    char text[64] = {};
    GetPrivateProfileStringA("AudioOut", "Devices", "none", text, sizeof text, file.c_str());
    EXPECT_STREQ(text, "none");
    std::filesystem::remove(file);
    SetOptionBits(4, kFlags4ExtensibleWave, extensible);
    g_ProjectStore = saved;
}

TEST(PortTables, ChannelNamesOfPairNames)
{
    struct Case
    {
        const char* name;
        uint32_t flags;
        const char* expected;
    };
    const Case cases[] = {
        {"Front L++Front R", 2, "Front L"},  {"Front L++ Front R", 4, "Front R"}, {"Out 1+2 (Card)", 2, "Out 1 (Card)"},
        {"Out 1+2 (Card)", 4, "2 (Card)"},   {"Speakers 1+2", 2, "Speakers 1"},    {"Speakers 1+2", 4, "Speakers 2"},
        {"Speakers 1+2", 6, "Speakers 1"},   {"Mains", 2, "Mains-L"},              {"Mains", 4, "Mains-R"},
        {"Mains", 0, "Mains"},
    };
    for (const Case& c : cases)
    {
        char text[64];
        std::snprintf(text, sizeof text, "%s", c.name);
        FormatDeviceName(text, sizeof text, c.flags);
        EXPECT_STREQ(text, c.expected) << c.name << " " << c.flags;
    }
}
} // namespace
