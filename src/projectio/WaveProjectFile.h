// The project files of wave projects: ".HDP" for a disk wave project (its audio stays in the
// sample file) and ".rap" for a RAM wave project (the file carries the audio).
//
// Threads: main thread.
#pragma once

#include "model/records/ProjektInfo.h"
#include "platform/base/WinTypes.h"

#include <cstddef>
#include <cstdint>
#include <vector>

#pragma pack(push, 1)
struct WaveProjectHeader
{
    int64_t wh_Length;        // samples
    LONG wh_Tracks;           // channels
    LONG wh_Bits;             // of the first track; 32 written as 24
    LONG wh_BytesPerSample;   // 1, 2 or 4
    LONG wh_Zero20;
    LONG wh_SampleRate;
    DWORD wh_StorageFlags;    // bit 0 RAM, bit 1 disk, further kind bits; WH_*
    LONG wh_RealBits;         // of the first track, as it is
    BYTE wh_Zero36[4];
    char wh_FileName[260];    // the first track's sample file
    BYTE wh_Zero300[520];
    LONG wh_Constant4;        // 4
};
#pragma pack(pop)
static_assert(sizeof(WaveProjectHeader) == 824);
static_assert(offsetof(WaveProjectHeader, wh_FileName) == 40);
static_assert(offsetof(WaveProjectHeader, wh_Constant4) == 820);

constexpr DWORD WH_SPLIT_FILE = 0x4000;       // the first track's sample file has part files
constexpr DWORD WH_PROJECT_BIT28 = 0x1000000; // set from bit 28 of the project flag word
constexpr DWORD WH_READER_MODE1 = 0x40000000;

// ".HDP": 1 on success (also when an unchanged read-only disk project needs no writing and
// forced is 0); 0 without tracks or on a failure. file is open and positioned at its start.
int WriteHdpFile(ProjektInfo* projekt, const char* path, HMMIO file, int forced);
// ".rap": 1 on success, 0 on a failure. The audio comes from the tracks' memory blocks; a track
// shorter than the project is completed with silence.
int WriteRapFile(ProjektInfo* projekt, const char* path, HMMIO file);
// The "lwav" chunks of the tracks whose sample files are split into part files.
int WriteSplitFileChunks(ProjektInfo* projekt, HMMIO file, const char* path);

// What a wave project file holds besides the project's markers and ranges.
struct WaveProjectFileContent
{
    int type = 0;                        // FT_HIDDEN_WAVE_PROJECT or FT_RAM_WAVE_PROJECT
    WaveProjectHeader header{};
    std::vector<std::vector<BYTE>> audio; // ".rap": one byte block per track
    std::vector<std::vector<int64_t>> partLengths; // "lwav" per track index (empty without)
};

// Reads a ".HDP" or ".rap" file into a project of kind 1 (markers, ranges and the chunks kept
// for saving) and content. Null on a failure. The tracks are created by the sample store
// from content. Release with DeleteProjekt.
ProjektInfo* LoadWaveProjectFile(const char* path, WaveProjectFileContent* content);
