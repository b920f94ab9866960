// The file record of a file-backed sample (si_Extension; memory type 9, zero-filled): the
// file's name and handles, where its audio data starts, its RIFF chunks, its format block,
// broadcast record and kept chunks, and the part table of a wave split over several files.
#pragma once

#include "platform/base/WinTypes.h"
#include "platform/files/Mmio.h"

#include <cstdint>

class AudioReader; // reader of a decoded format

// Chunk records are the multimedia chunk descriptions of the file layer.
using ChunkRecord = MMCKINFO;
constexpr DWORD CHUNK_SIZE_CHANGED = 0x10000000;

// The PCM format block as written to the "fmt " chunk.
#pragma pack(push, 1)
struct SampleFormatBlock
{
    WORD wFormatTag;
    WORD nChannels;
    DWORD nSamplesPerSec;
    DWORD nAvgBytesPerSec;
    WORD nBlockAlign;
    WORD wBitsPerSample;
};
#pragma pack(pop)
static_assert(sizeof(SampleFormatBlock) == 16);

// The fields of the "bext" chunk of a broadcast wave, byte for byte its fixed part (the coding
// history is kept apart).
#pragma pack(push, 1)
struct BroadcastRecord
{
    char Description[256];
    char Originator[32];
    char OriginatorReference[32];
    char OriginationDate[10];
    char OriginationTime[8];
    DWORD TimeReferenceLow;
    DWORD TimeReferenceHigh;
    WORD Version;
    BYTE UMID[64];
    SHORT LoudnessValue;
    SHORT LoudnessRange;
    SHORT MaxTruePeakLevel;
    SHORT MaxMomentaryLoudness;
    SHORT MaxShortTermLoudness;
    BYTE Reserved[180];
};
#pragma pack(pop)
static_assert(sizeof(BroadcastRecord) == 602);

constexpr int32_t MAX_WAVE_PARTS = 16;
constexpr int64_t WAVE_SPLIT_SIZE = 0x7FFF0000;     // bytes per part file
constexpr int64_t LARGEST_PART_SIZE = 213373440000; // longest project times 8 bytes

// One file of a split wave: entry 0 is the main file, 1..15 the continuation files.
struct WavePart
{
    HMMIO wp_Handle;   // entry 0 uses the record's own handle
    char wp_Extension[8];
    ChunkRecord wp_Riff;
    ChunkRecord wp_Format;
    ChunkRecord wp_Data;
    int64_t wp_Start;  // byte position in the sample's audio data where the part begins
    int64_t wp_End;    // one past its last byte
};

struct SiExtension
{
    char ext_FileName[MAX_PATH];
    HMMIO ext_Handle;
    LONG ext_DataOffset;          // 0 or less: unknown
    ChunkRecord ext_Riff;
    ChunkRecord ext_Format;
    ChunkRecord ext_Data;
    SampleFormatBlock ext_WaveFormat;
    BroadcastRecord ext_Broadcast;
    FILETIME ext_SavedWriteTime;
    DWORD ext_SavedTimeValid;
    BYTE* ext_KeptChunks;         // written back behind the audio data
    DWORD ext_KeptChunksSize;
    LONG ext_PartCount;           // 0 before set-up, 1 single file, up to MAX_WAVE_PARTS
    WavePart ext_Parts[MAX_WAVE_PARTS];
    HANDLE ext_FileHandle;        // plain handle for large files (sample flag 0x20000)
    void* ext_FormatData;         // per-file state of the format layer
    uint64_t ext_FormatDataSize;
    AudioReader* ext_Reader;
    DWORD ext_ReaderType;         // 0 none; non-zero: the format block is not refreshed
    // The audio bytes of a file opened in place as they were found (its readable data); 0 or
    // less for a file the program made or resized. While the sample keeps this length the
    // file's own data chunk stands and a header save never moves its end.
    int64_t ext_OpenedDataSize;

    // buffers released with the record
    char* ext_CodingHistory;      // the "bext" coding history, terminated; memory type 9
    DWORD ext_CodingHistorySize;  // its capacity in bytes
    BYTE* ext_Buffer2;            // memory type 9
    DWORD ext_Buffer2Size;
    BYTE* ext_Buffer528;          // 528 bytes, memory type 22
    void* ext_SpectralCache;      // spectral view cache of the arrangement drawing
    void* ext_SpectralIndex;

    // disk streaming and recording
    void* ext_hTrackSpeed;
    int64_t ext_ReadableEnd;
    LONG ext_RecordPending;
    LONG ext_RecordCarry;
    int64_t ext_RecordedLen;
    int64_t ext_PeakPos;
    int64_t ext_FirstPartEnd;
    int64_t ext_TimeReference;
    LONG ext_WriteState;
    LONG ext_StoredFormatCode;
    char ext_Isrc[13];            // up to 12 characters, terminated
};
