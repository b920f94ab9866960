// Loading any typed file as a wave project: headerless data, waves of 8 to 32 bits and legacy
// sample files become a RAM project (data in memory pages) or a hard-disk project (data copied
// into a new wave file, or the source used in place); compressed, foreign, MIDI, video and
// multichannel files go to their subsystem's importer.
//
// Threads: main thread. ImportFileInfo (FileTypeCheck.h) is overwritten by every call.
#pragma once

#include "model/records/ProjektInfo.h"
#include "platform/base/WinTypes.h"
#include "platform/files/Mmio.h"

#include <cstdint>

// Sample-format codes of ImportFileInfo::ifi_Type after the dispatch: how the bytes of a file
// become samples (stereo / mono pairs).
enum : int32_t
{
    SFC_PCM16_STEREO = 10,
    SFC_PCM16_MONO = 11,
    SFC_S8_STEREO = 12,
    SFC_S8_MONO = 13,
    SFC_PCM16BE_STEREO = 14,
    SFC_PCM16BE_MONO = 15,
    SFC_U8_STEREO = 16,
    SFC_U8_MONO = 17,
    SFC_FLOAT_STEREO = 18,
    SFC_FLOAT_MONO = 19,
    SFC_PCM24_STEREO = 27,
    SFC_PCM24_MONO = 28,
    SFC_PCM20_STEREO = 29,
    SFC_PCM20_MONO = 30,
    SFC_WAVE = 40,
    SFC_PCM32_STEREO = 53,
    SFC_PCM32_MONO = 54,
    SFC_PCM24BE_STEREO = 55,
    SFC_PCM24BE_MONO = 56,
};

// Load flags of LoadFileAsProjekt.
constexpr int32_t LFP_OPEN = 0x1;              // open the project afterwards
constexpr int32_t LFP_TYPE_CHECK = 0x2;        // type the file (else it is raw data)
constexpr int32_t LFP_IN_PLACE = 0x4;          // hard disk: use the source file, read no data
constexpr int32_t LFP_ASK_TARGET = 0x8;        // ask for the target file with the file dialog
constexpr int32_t LFP_RAM = 0x10;              // RAM project in the file's own folder and name
constexpr int32_t LFP_NO_SIZE_QUESTION = 0x20; // with LFP_RAM: never ask about the RAM size

// The project flags a load gives (NewProjekt::np_SampleFlags).
constexpr DWORD LFP_FLAGS_RAM = 0x1;
constexpr DWORD LFP_FLAGS_HARD_DISK = 0x22;
constexpr DWORD LFP_FLAGS_LEGACY = 0x6;
constexpr DWORD LFP_FLAGS_STEREO = 0xA0;

// The RAM size above which a caller-requested RAM load asks first (bytes of both the data and
// its undo copy).
constexpr int64_t kRamProjectCriticalBytes = 10485760;

// The new wave project, or null (the file closed, a project made on the way closed with the
// files the load made; a source used in place is never deleted). zez: the project the call comes
// from (a wave project or a wave view counts as none); askMode 1 allows the project-type question.
ProjektInfo* LoadFileAsProjekt(ProjektInfo* zez, const char* path, int32_t ignored, int32_t askMode, int32_t loadFlags);

// Reads the data of the open file from its current position into the project's channels by
// sample-format code; 1, or 0 (short read, abort, or a code outside the table, which is
// reported as "Import for file type %ld is not possible!").
int32_t ImportSampleDataByType(ProjektInfo* projekt, HMMIO file, int32_t code, const char* path);

// Decodes the file through its format reader (AIFF, FLAC, Ogg, MP3...) into a new hard-disk wave
// project of 16 bits (sources of at most 16 bits) or 32-bit floats, in the import folder (the
// file dialog with LFP_ASK_TARGET); null when no reader opens it or the user cancelled.
ProjektInfo* ConvertFileToWaveProjekt(ProjektInfo* zez, const char* path, int32_t loadFlags);

// The format-reader decoder: any file a format reader opens (compressed waves through the
// codecs of the audio compression layer, and the other reader formats) decoded into a new
// hard-disk wave project at target (null: the file dialog asks), 16-bit for sources of at most
// 16 bits, else float; the source's markers and texts go with it. open: a window for the project.
// Null when no reader decodes it, the target is the source, or the user cancelled.
ProjektInfo* DecodeFileWithFormatReader(ProjektInfo* zez, const char* path, int32_t open, const char* target);

// The stereo / mono code of a raw-format answer's index (bits 0-2) and stereo bit (15); 0 for an
// index outside 0..7.
int32_t SampleFormatCodeOfRawAnswer(int32_t answer);
// Bytes of one frame of a code (16-bit 2/4, 8-bit 1/2, 32-bit 4/8, 24-bit 3/6); 0 when unknown.
int32_t FrameBytesOfCode(int32_t code);
// The project's bits for a code: 8, 16 or 32 (24-bit and integer 32-bit material becomes float).
int32_t ProjectBitsOfCode(int32_t code);
bool IsStereoCode(int32_t code);
