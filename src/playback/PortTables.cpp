#include "playback/PortTables.h"

#include "model/base/SettingsTable.h"
#include "model/records/ProjectStore.h"
#include "model/seams/MidiServices.h"
#include "osal/ProgramPaths.h"
#include "playback/PlayState.h"
#include "devices/DeviceOptions.h"
#include "playback/UnitDevice.h"
#include "platform/profile/PrivateProfile.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace halmora
{
namespace
{
struct PortTablesState
{
    PortEntry waveOut[kMaxPorts];
    int32_t waveOutMap[kMaxPorts];
    int32_t waveOutCount = 0;
    PortEntry asioOut[kMaxPorts];
    int32_t asioOutMap[kMaxPorts];
    int32_t asioOutCount = 0;
    int32_t asioChannels = 0;
    PortTablesState()
    {
        std::fill(std::begin(waveOutMap), std::end(waveOutMap), -1);
        std::fill(std::begin(asioOutMap), std::end(asioOutMap), -1);
    }
};
PortTablesState& Ports()
{
    static PortTablesState state;
    return state;
}

std::string AsioDriverNameSetting()
{
    char name[128] = {};
    const std::string ini = GetProgramPathStatic(89);
    GetPrivateProfileStringA("Special", "AsioDriverName", "", name, sizeof name, ini.c_str());
    return name;
}

// Devices of a kind as the model counts them (the physical devices and the extra pairs of
// multichannel devices), at most one list.
int32_t StoreDeviceCount(LONG devices, LONG pairs)
{
    return std::clamp(static_cast<int32_t>(devices) + static_cast<int32_t>(pairs), 0, kMaxPorts);
}

bool IsAsioKind(int32_t kind) { return kind == 2 || kind == 3; }

int32_t PortKindCount(int32_t kind, const char* file)
{
    switch (kind)
    {
    case 0:
        return g_ProjectStore ? StoreDeviceCount(g_ProjectStore->sb_WaveOutDevCount, g_ProjectStore->sb_WaveOutPairCount) : 0;
    case 1:
        return g_ProjectStore ? StoreDeviceCount(g_ProjectStore->sb_WaveInDevCount, g_ProjectStore->sb_WaveInPairCount) : 0;
    case 2:
    case 3:
    {
        const std::string driver = AsioDriverNameSetting();
        if (driver.empty())
            return 0;
        const std::string section = (kind == 2 ? "AsioOut " : "AsioIn ") + driver;
        const int32_t n = static_cast<int32_t>(GetPrivateProfileIntA(section.c_str(), "Devices", kMaxPorts, file ? file : ""));
        return std::clamp(n, 0, kMaxPorts);
    }
    case 4:
    case 5:
        return std::clamp(seams::Midi().midiPortCount(kind == 5), 0, kMaxPorts);
    default:
        return 0;
    }
}

std::string PortSection(int32_t kind)
{
    switch (kind)
    {
    case 0: return "AudioOut";
    case 1: return "AudioIn";
    case 2: return "AsioOut " + AsioDriverNameSetting();
    case 3: return "AsioIn " + AsioDriverNameSetting();
    case 4: return "MidiOut";
    case 5: return "MidiIn";
    default: return {};
    }
}

// Output lists key their lines "out00", input lists "in00".
const char* PortKeyPrefix(int32_t kind) { return kind % 2 ? "in" : "out"; }

void CopyBounded(char* to, size_t size, const char* from, size_t length)
{
    const size_t n = std::min(length, size - 1);
    std::memcpy(to, from, n);
    to[n] = '\0';
}

// A number of the line: optional blanks and sign, digits, within int32.
bool ParsePortNumber(const char*& p, const char* end, int32_t* value)
{
    while (p < end && *p == ' ')
        ++p;
    bool negative = false;
    if (p < end && (*p == '-' || *p == '+'))
        negative = *p++ == '-';
    if (p >= end || !std::isdigit(static_cast<unsigned char>(*p)))
        return false;
    int64_t v = 0;
    while (p < end && std::isdigit(static_cast<unsigned char>(*p)))
    {
        v = v * 10 + (*p++ - '0');
        if (v > static_cast<int64_t>(INT32_MAX) + 1)
            return false;
    }
    v = negative ? -v : v;
    if (v > INT32_MAX || v < INT32_MIN)
        return false;
    *value = static_cast<int32_t>(v);
    return true;
}
} // namespace

PortEntry* WaveOutPortTable() { return Ports().waveOut; }
PortEntry* AsioOutPortTable() { return Ports().asioOut; }

PortEntry* GetPortEntry(int32_t device)
{
    if (device < 0 || device >= kMaxPorts)
        return nullptr;
    return IsAsioDeviceMode() ? &Ports().asioOut[device] : &Ports().waveOut[device];
}

int32_t BuildPortMap(int32_t* map, PortEntry* table, int32_t count, bool includeHidden)
{
    for (int32_t i = 0; i < kMaxPorts; ++i)
        map[i] = -1;
    const int32_t n = std::clamp(count, 0, kMaxPorts);
    std::vector<int32_t> order(static_cast<size_t>(n));
    for (int32_t k = 0; k < n; ++k)
    {
        order[static_cast<size_t>(k)] = k;
        if (table[k].pe_Position <= 0 || table[k].pe_Position > n)
            table[k].pe_Position = n;
    }
    std::stable_sort(order.begin(), order.end(),
                     [table](int32_t a, int32_t b) { return table[a].pe_Position < table[b].pe_Position; });
    int32_t mapped = 0;
    for (int32_t i = 0; i < n; ++i)
    {
        PortEntry& e = table[order[static_cast<size_t>(i)]];
        e.pe_Position = i + 1;
        if (includeHidden || !(e.pe_Flags & 1))
            map[mapped++] = order[static_cast<size_t>(i)];
    }
    return mapped;
}

bool ParsePortLine(const char* text, PortLine* line)
{
    if (!text || !line)
        return false;
    const size_t length = std::strlen(text);
    if (length < 3)
        return false;
    const char* p = text;
    const char* end = text + length;
    // The name: the first quoted text (a missing opening quote is supplied).
    if (*p == '"')
        ++p;
    const char* close = static_cast<const char*>(std::memchr(p, '"', static_cast<size_t>(end - p)));
    if (!close)
        return false;
    PortLine out;
    CopyBounded(out.name, sizeof out.name, p, static_cast<size_t>(close - p));
    p = close + 1;
    if (p < end && *p == ',')
        ++p;
    if (!ParsePortNumber(p, end, &out.flags))
        return false;
    if (p >= end || *p != ',')
        return false;
    ++p;
    if (!ParsePortNumber(p, end, &out.position))
        return false;
    // The alias: the next quoted text; a missing closing quote is supplied.
    const char* open = static_cast<const char*>(std::memchr(p, '"', static_cast<size_t>(end - p)));
    if (open)
    {
        const char* a = open + 1;
        const char* aliasEnd = static_cast<const char*>(std::memchr(a, '"', static_cast<size_t>(end - a)));
        CopyBounded(out.alias, sizeof out.alias, a, static_cast<size_t>((aliasEnd ? aliasEnd : end) - a));
    }
    *line = out;
    return true;
}

std::string FormatPortLine(const char* name, const PortEntry& entry)
{
    char text[600];
    std::snprintf(text, sizeof text, "\"%s\",%d,%d,\"%s\"", name ? name : "", entry.pe_Flags, entry.pe_Position,
                  entry.pe_Alias);
    return text;
}

bool PortDeviceName(int32_t kind, int32_t index, char* name, int32_t size)
{
    if (!name || size < 1)
        return false;
    name[0] = '\0';
    switch (kind)
    {
    case 0: return OutputDeviceName(index, name, size);
    case 1: return InputDeviceName(index, name, size);
    case 2:
    case 3:
    {
        const std::string driver = AsioDriverNameSetting();
        if (driver.empty())
            return false;
        std::snprintf(name, static_cast<size_t>(size), "%s (%2d+%2d)", driver.c_str(), 2 * index + 1, 2 * index + 2);
        return true;
    }
    case 4:
    case 5: return seams::Midi().midiPortName(kind == 5, index, name, size);
    default: return false;
    }
}

int32_t LoadPortList(int32_t kind, PortEntry* table, const char* file)
{
    if (!g_ProjectStore || !table)
        return 0;
    const int32_t n = PortKindCount(kind, file);
    const std::string section = PortSection(kind);
    for (int32_t i = 0; i < n; ++i)
    {
        char key[16], name[256], text[700];
        std::snprintf(key, sizeof key, "%s%02d", PortKeyPrefix(kind), i);
        PortDeviceName(kind, i, name, sizeof name);
        const std::string fallback = FormatPortLine(name, table[i]);
        GetPrivateProfileStringA(section.c_str(), key, fallback.c_str(), text, sizeof text, file ? file : "");
        PortLine line;
        if (!ParsePortLine(text, &line))
            continue;
        // Matched by name: a device that moved keeps its settings.
        for (int32_t k = 0; k < n; ++k)
        {
            char other[256];
            if (!PortDeviceName(kind, k, other, sizeof other) || std::strcmp(other, line.name) != 0)
                continue;
            table[k].pe_Flags = line.flags;
            table[k].pe_Position = line.position;
            if (line.alias[0])
                std::snprintf(table[k].pe_Alias, sizeof table[k].pe_Alias, "%s", line.alias);
            break;
        }
    }
    return n;
}

void SavePortList(int32_t kind, const PortEntry* table, int32_t count, const char* file)
{
    if (!table || !file || !*file)
        return;
    // The devices of the kind; the ASIO lists keep the pairs they were given.
    const int32_t n = std::clamp(IsAsioKind(kind) ? count : PortKindCount(kind, file), 0, kMaxPorts);
    if (PortSection(kind).empty() || (IsAsioKind(kind) && AsioDriverNameSetting().empty()))
        return;
    const std::string section = PortSection(kind);
    for (int32_t i = 0; i < n; ++i)
    {
        char key[16], name[256];
        std::snprintf(key, sizeof key, "%s%02d", PortKeyPrefix(kind), i);
        PortDeviceName(kind, i, name, sizeof name);
        WritePrivateProfileStringA(section.c_str(), key, FormatPortLine(name, table[i]).c_str(), file);
    }
    WritePrivateProfileStringA(section.c_str(), "Devices", std::to_string(n).c_str(), file);
}

std::string AudioSettingsFile()
{
    std::string ini = GetProgramPathStatic(89);
    if (ini.size() < 4)
        return {};
    return ini.substr(0, ini.size() - 4) + "_audio.ini";
}

void LoadPortLists(bool asioOnly)
{
    PortTablesState& s = Ports();
    const std::string file = AudioSettingsFile();
    if (!asioOnly)
    {
        LoadPortList(0, s.waveOut, file.c_str());
        s.waveOutCount = BuildPortMap(s.waveOutMap, s.waveOut, PortKindCount(0, file.c_str()), false);
    }
    s.asioChannels = LoadPortList(2, s.asioOut, file.c_str());
    s.asioOutCount = BuildPortMap(s.asioOutMap, s.asioOut, s.asioChannels, false);
    BuildOutputPortMaps();
}

void SavePortLists(bool asioOnly)
{
    PortTablesState& s = Ports();
    const std::string file = AudioSettingsFile();
    if (!asioOnly)
        SavePortList(0, s.waveOut, s.waveOutCount, file.c_str());
    SavePortList(2, s.asioOut, s.asioChannels, file.c_str());
}

int32_t WaveOutPortMapEntry(int32_t port)
{
    PortTablesState& s = Ports();
    if (s.waveOutCount == 0)
        s.waveOutCount = BuildPortMap(s.waveOutMap, s.waveOut, PortKindCount(0, nullptr), false);
    return port >= 0 && port < s.waveOutCount ? s.waveOutMap[port] : -1;
}

int32_t GetAudioOutDeviceCount()
{
    WaveOutPortMapEntry(0);
    return IsAsioDeviceMode() ? Ports().asioOutCount : Ports().waveOutCount;
}

void FormatDeviceName(char* text, int32_t size, uint32_t flags)
{
    if (!text || size < 1 || !(flags & 6))
        return;
    const bool left = (flags & 2) != 0;
    std::string name = text;
    std::string out;
    const size_t plusPlus = name.size() > 1 ? name.find("++", 1) : std::string::npos;
    const size_t paren = name.rfind('(');
    const size_t plus = name.find('+');
    if (plusPlus != std::string::npos)
    {
        if (left)
            out = name.substr(0, plusPlus);
        else
        {
            out = name.substr(plusPlus + 2);
            out.erase(0, out.find_first_not_of(' ') == std::string::npos ? out.size() : out.find_first_not_of(' '));
        }
    }
    else if (plus != std::string::npos && paren != std::string::npos && plus < paren)
    {
        // "A+B (P)": the channel's part and the parenthesised rest.
        std::string a = name.substr(0, plus), b = name.substr(plus + 1, paren - plus - 1);
        while (!b.empty() && b.back() == ' ')
            b.pop_back();
        out = (left ? a : b) + " " + name.substr(paren);
    }
    else if (plus != std::string::npos)
    {
        // "... 1+2": the left channel keeps the digits before the plus, the right those after.
        bool digit = false;
        out = name;
        if (left)
        {
            size_t e = plus;
            while (e < out.size() && (std::isdigit(static_cast<unsigned char>(out[e])) || out[e] == '+' || out[e] == ' '))
            {
                digit |= std::isdigit(static_cast<unsigned char>(out[e])) != 0;
                ++e;
            }
            out.erase(plus, e - plus);
        }
        else
        {
            size_t b = plus + 1;
            while (b > 0)
            {
                const char c = out[b - 1];
                const bool blankOk = c == ' ' && b >= 2 && (out[b - 2] == ' ' || out[b - 2] == '(');
                if (!(std::isdigit(static_cast<unsigned char>(c)) || c == '+' || blankOk))
                    break;
                digit |= std::isdigit(static_cast<unsigned char>(c)) != 0;
                --b;
            }
            out.erase(b, plus + 1 - b);
        }
        if (!digit)
            out = name + (left ? "-L" : "-R");
    }
    else
        out = name + (left ? "-L" : "-R");
    std::snprintf(text, static_cast<size_t>(size), "%s", out.c_str());
}

bool GetAudioOutDeviceName(int32_t port, char* text, int32_t size, uint32_t flags)
{
    if (!text || size < 1)
        return false;
    text[0] = '\0';
    const int32_t entry = WaveOutPortMapEntry(port < 0 ? 0 : port);
    if (entry < 0)
        return false;
    const PortEntry& e = Ports().waveOut[entry];
    if (e.pe_Alias[0])
        std::snprintf(text, static_cast<size_t>(size), "%s", e.pe_Alias);
    else if (!OutputDeviceName(entry, text, size))
        return false;
    FormatDeviceName(text, size, flags);
    return true;
}
} // namespace halmora
