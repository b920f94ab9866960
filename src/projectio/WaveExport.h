// Writing a wave project out as one file: a RIFF WAVE in the project's own format, a float
// project as a 16-, 20- or 24-bit integer wave with dither, or a headerless dump. Files are
// written under a temporary name beside the target and renamed over it only when every byte
// was written; a short write or an abort leaves the target as it was. Data past the 32-bit
// RIFF limit makes the file RF64; a target that cannot hold RF64 refuses such a length.
//
// Main thread (questions and file dialogs go through the model's prompts).
#pragma once

#include "platform/base/WinTypes.h"

#include <cstdint>

struct ProjektInfo;

// Sample-format codes written here (the load codes used the other way).
constexpr int32_t kCodeStereo16 = 10;
constexpr int32_t kCodeMono16 = 11;
constexpr int32_t kCodeStereo8Signed = 12;
constexpr int32_t kCodeMono8Signed = 13;
constexpr int32_t kCodeStereo16Swapped = 14;
constexpr int32_t kCodeMono16Swapped = 15;
constexpr int32_t kCodeStereo8Unsigned = 16;
constexpr int32_t kCodeMono8Unsigned = 17;
constexpr int32_t kCodeStereoFloat = 18;
constexpr int32_t kCodeMonoFloat = 19;
constexpr int32_t kCodeStereo24 = 27;
constexpr int32_t kCodeMono24 = 28;

// "Export Sample...": 8-, 16- and 32-bit projects of one or two channels. Without target the
// file dialog asks (its cancel answers 1). 1 when written, 0 when refused or failed.
int32_t ExportWaveProjektAsWave(ProjektInfo* projekt, const char* target, const char* name);
// "32 Bit Float as 16/20/24 Bit...": a float project of one channel (or one interleaved stereo
// channel) as an integer wave, its peak brought to full scale first. 1 when written (or the
// dialog was cancelled), 0 when refused or failed.
int32_t ExportFloatProjektAsInteger(ProjektInfo* projekt, int32_t bits, const char* name);
// "Export as Dump...": 8- and 16-bit projects as headerless data in the format asked for.
int32_t ExportWaveProjektAsDump(ProjektInfo* projekt, const char* target);

// The file writers behind the commands (no questions): 1 when the target holds the whole
// file, 0 otherwise (the target then is untouched). use24: a float project as packed 24-bit.
int32_t WriteWaveProjektWave(const char* target, ProjektInfo* projekt, int32_t use24);
int32_t WriteFloatProjektAsInteger(const char* target, ProjektInfo* projekt, int32_t channels, int32_t bits);
// The headerless body by code at the file's current position; 1 when all was written. Codes
// without a writer say "NOT YET IMPLEMENTED" and write nothing.
int32_t WriteSampleDataByCode(ProjektInfo* projekt, HANDLE file, int32_t code, const char* path);
// The code a project's wave is written with (use24: 27/28 for float), 0 when none fits.
int32_t WaveExportCode(ProjektInfo* projekt, int32_t use24);
// The file of an open project (its own file or a channel's file) is never an export target.
bool IsOpenProjectFile(const char* path);
