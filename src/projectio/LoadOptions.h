// The file-load options (how several files are ordered, placed, grouped, joined and copied),
// their named presets (".load" files in the effect-preset root folder) and the wave-format values
// the "File Format" dialog shows and returns.
//
// Threads: main thread.
#pragma once

#include "platform/base/WinTypes.h"

#include <cstdint>
#include <string>
#include <vector>

// The option bits the load options live in (the program's first to fourth option words).
struct LoadOptionWords
{
    DWORD word1 = 0;
    DWORD word2 = 0;
    DWORD word3 = 0;
    DWORD word4 = 0;
};
constexpr DWORD LOADOPT1_ALPHABETICAL = 1u << 3;
constexpr DWORD LOADOPT1_EACH_FILE_IN_TRACK = 1u << 4;
constexpr DWORD LOADOPT1_SYNC_POSITIONS = 1u << 6;
constexpr DWORD LOADOPT1_GROUP = 1u << 7;
constexpr DWORD LOADOPT1_LR_AS_STEREO = 1u << 19;
constexpr DWORD LOADOPT2_COPY_LOCAL = 1u << 11;
constexpr DWORD LOADOPT3_DONT_SHOW = 1u << 12;
constexpr DWORD LOADOPT3_CONVERT = 1u << 13;
constexpr DWORD LOADOPT4_NO_FOLDER_TRACK = 1u << 18;

// The process-wide words (read from the option words "Flags" to "Flags4" at first use).
LoadOptionWords& GetLoadOptionWords();

// The seven values of a ".load" preset.
struct LoadPreset
{
    int32_t sortMode = 0; // 0 selection order, 1 alphabetical, 2 sync positions
    int32_t copyLocal = 0;
    int32_t convert = 0;
    int32_t group = 0;
    int32_t loadLR = 0;
    int32_t eachFileInATrack = 0;
    int32_t loadMultichannelFolder = 1;
    bool operator==(const LoadPreset&) const = default;
};

LoadPreset LoadPresetFromWords(const LoadOptionWords& words);
// Sets the option bits of the preset's values (any non-zero value counts as on).
void ApplyLoadPreset(const LoadPreset& preset, LoadOptionWords* words);
// Reads a ".load" file (missing keys 0, "LoadMultichannelFolder" 1); false when it does not exist.
bool ReadLoadPreset(const char* path, LoadPreset* preset);
// Writes the seven values as one file through the safe save (SafeSave.h); false when it failed
// (the cause shown, the old preset as it was).
bool WriteLoadPreset(const char* path, const LoadPreset& preset);
// The ".load" files of a folder (default: the effect-preset root), in folder-search order.
std::vector<std::string> ListLoadPresets(const char* folder);
// The index of the preset to select: the named one when given, else the first whose values all
// equal the options; -1 when none.
int32_t SelectLoadPreset(const std::vector<std::string>& presets, const char* name, const LoadOptionWords& words);
// "Save": forces ".load", takes the choices and writes them; the path written, empty on failure.
std::string SaveLoadPreset(const char* chosenPath, const LoadOptionWords& words);
// The dialog's OK: copy, convert, stereo and folder-track choices always; "Don't show" only sets;
// order, grouping and tracks only for several files.
void TakeLoadOptionChoices(const LoadOptionWords& choices, bool severalFiles, bool dontShowTicked,
                           LoadOptionWords* words);
// 1 when loading may go on (OK, the dialog switched off, or no dialog), 0 on Cancel.
int32_t ShowFileLoadOptions(int32_t severalFiles);

// ---- wave-format values ------------------------------------------------------------------------
struct WaveFormatValues
{
    LONG sampleRate = 44100;
    LONG bits = 16;
    LONG channels = 2;
    std::string fileName;
    bool rawMode = false;
    bool bigEndian = false;
};
WaveFormatValues& GetWaveFormatValues();
// What the dialog shows on opening: in raw mode 32 bits is offered as 24.
LONG WaveFormatDialogBits(const WaveFormatValues& values);
// The dialog's OK: a rate above 0 replaces the rate; bits, channels and byte order are taken.
void TakeWaveFormatChoices(LONG rate, LONG bits, LONG channels, bool bigEndian, WaveFormatValues* values);
