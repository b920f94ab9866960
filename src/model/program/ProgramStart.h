// Start-up of the data model: the program-wide store with its pools and lists, the start
// values of the engine settings and folders, the outside programs found in the registry and
// the first pages of sample memory. The application object reads its settings afterwards,
// with these start values as the defaults of their keys.
//
// Threads: main thread, once, before any other engine thread exists.
#pragma once

#include "platform/base/ServiceTable.h"
#include "platform/base/WinTypes.h"

#include <cstdint>

class CGeneralProgramListenerAccu;

// Non-zero on success; 0 when the store or the two reserved pages cannot be allocated (the
// store pointer stays cleared when the store itself could not be made).
int32_t InitProgramData();

namespace halmora::model
{
// A numeric start value: section, key and value (a few are fractions, e.g. "DitherBits").
struct ProgramStartValue
{
    const char* section;
    const char* key;
    double value;
};
// The start value of a key (section compared exactly, key ignoring case); `fallback` when
// the key has none.
double GetProgramStartValue(const char* section, const char* key, double fallback);
// The rows of the start values, closed by a row with a null key.
const ProgramStartValue* ProgramStartValues();

// Start values of the folder and outside-program settings of section "Paths" (MAX_PATH
// texts; empty until InitProgramData ran or when not found).
struct ProgramStartPaths
{
    char tempFilePath[MAX_PATH];
    char newZezBaseDirectory[MAX_PATH]; // also Import, OpenWave, HD, AltHD, Zez and Record folders
    char projectFilesDirectory[MAX_PATH];
    char ftpDirectory[MAX_PATH];
    char ramDirectory[MAX_PATH]; // also AltRamDirectory
    char dvdAudioPath[MAX_PATH];
    char metronomWave1[MAX_PATH];
    char metronomWave2[MAX_PATH];
    char videoEditorPath[MAX_PATH]; // "KinoveldPath"
    char ac3EncoderPath[MAX_PATH];
    char mp3EncoderPath[MAX_PATH];
};
const ProgramStartPaths& GetProgramStartPaths();

// The program's flag word of "Flags4" (section "Factors", default 0x40000) read at start-up.
DWORD GetProgramFlags4();

} // namespace halmora::model

