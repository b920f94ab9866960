// Opening or importing one file for a project: the router that types the file, finds the hidden
// wave-project file (".HDP" and its kin) kept beside an audio file, opens the file as a wave
// project or hands it to its importer, and places the result as an object when asked.
//
// Threads: main thread (ImportFileInfo and the drop position are process-wide, without a lock).
#pragma once

#include "model/records/ProjektInfo.h"
#include "platform/base/WinTypes.h"
#include "platform/files/Mmio.h"

#include <cstdint>
#include <string>

// Modes: what the caller wants.
constexpr int32_t IMPORT_MODE_PROJECT_FILE = 1; // RAM wave project file, legacy "TAVR", objects file
constexpr int32_t IMPORT_MODE_WAVE = 2;         // the file as a wave project
constexpr int32_t IMPORT_MODE_MIDI = 8;
constexpr int32_t IMPORT_MODE_AUDIO = 32;       // audio to import (wave in place, MIDI, raw)

// Load flags (64-bit) of the router besides those of the file check.
constexpr uint64_t IMPORT_LOAD_AS_READER = 0x2;         // bit 1: skip the check, decodable audio
constexpr uint64_t IMPORT_LOAD_MP3_SURROUND = 0x400000; // bit 22
constexpr uint64_t IMPORT_LOAD_LR_STEREO = 0x4000000000;  // bit 38: "L"/"Left" files join as stereo
constexpr uint64_t IMPORT_LOAD_SECOND_FLAG = 0x80000000000; // bit 43

// Insertion flags handed on to the placement.
constexpr uint32_t IMPORT_INSERT_MARKERS = 0x4;
constexpr uint32_t IMPORT_INSERT_PLAY_POSITION = 0x8;
constexpr uint32_t IMPORT_INSERT_DROP_POSITION = 0x20;
constexpr uint32_t IMPORT_INSERT_SNAP = 0x800;
constexpr uint32_t IMPORT_INSERT_TEMPO = 0x8000;

// Kinds of OpenWaveFileAsProjekt.
constexpr int32_t OWF_KIND_RAM = 1;
constexpr int32_t OWF_KIND_LEGACY = 2;
constexpr int32_t OWF_KIND_IN_PLACE = 32;
constexpr int32_t OWF_KIND_READER = 32 + 0x20000000;
constexpr int32_t OWF_KIND_RAW = 0x2000;

// What OpenWaveFileAsProjekt reports without making a project.
struct WaveLoadInfo
{
    int32_t li_Kind = 0;
    int64_t li_Length = 0;
    int32_t li_Channels = 0;
    int32_t li_BytesPerSample = 0;
    DWORD li_Flags = 0;
    int32_t li_Ranges = 0;
    int32_t li_Markers = 0;
    bool li_Writable = false;
};

// The project opened or imported, the ZEZ itself after an objects file, or null.
ProjektInfo* ImportFileIntoZez(const char* path, int32_t openWindow, int32_t mode, int32_t report,
                               WaveLoadInfo* loadInfo, ProjektInfo* zez, const char* name, int32_t insertAsObject,
                               uint32_t insertFlags, uint64_t loadFlags, double tempo);

// A wave project over the file (kind above); with loadInfo only the information is filled and
// the result is null. file: the caller's open handle on path, closed here (may be null).
ProjektInfo* OpenWaveFileAsProjekt(ProjektInfo* zez, HMMIO file, int32_t openWindow, int32_t kind, const char* path,
                                   WaveLoadInfo* loadInfo, uint64_t loadFlags);

// The hidden wave-project file of an audio file (beside it, in its "Graphics" sub-folder, or in
// the central hidden-file folder), or empty when it has none.
std::string FindHiddenWaveProjektFile(const char* audio, uint64_t loadFlags);

// Opens the hidden wave-project file at path (sourceName: the audio file it stands for, or null).
ProjektInfo* OpenHiddenWaveProjekt(ProjektInfo* zez, const char* path, HMMIO file, int32_t openWindow,
                                   const char* sourceName, WaveLoadInfo* loadInfo);

// What OpenHiddenWaveProjekt reads of the "SHDP" chunk.
struct HiddenWaveHeader
{
    int32_t hh_Tracks = 0;
    int32_t hh_SampleRate = 0;
    DWORD hh_StorageFlags = 0;
    int32_t hh_Bits = 0;
    char hh_SampleFile[261] = {}; // empty unless the chunk is exactly 824 bytes long
};
// Reads the "SHDP" chunk of a hidden wave-project file's bytes; false when it has none.
bool ReadHiddenWaveHeader(const BYTE* bytes, size_t size, HiddenWaveHeader* header);

// Rewrites the wave header of every channel file of a hidden wave project, asking the format
// with the "File Format" dialog. 1 when every header was written.
int32_t RepairChannelWaveHeaders(const char* path, const HiddenWaveHeader& description);

// The process-wide drop position (-1 none), set by the window that received a drop.
int64_t GetDropPosition();
void SetDropPosition(int64_t position);
