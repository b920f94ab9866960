// The metadata chunks a project's markers, ranges, loop, takes, texts and musical record travel
// in behind the audio of a wave file ("cue ", LIST "adtl", "smpl", "YQrt", LIST "INFO", "kelv",
// "chrp", and in the 64-bit form "r64m"), written and read back; and the small operations on the
// musical record and the descriptive texts that other subsystems share.
//
// Main thread (or the thread that writes the file); the project is not edited meanwhile.
#pragma once

#include "platform/base/WinTypes.h"
#include "platform/files/Mmio.h"

#include <cstdint>
#include <string>

struct ProjektInfo;
struct SampleInfo;
struct MarkerListEntry;

// Modes of ExportRiffChunks64 (and the full flag of ExportRiffChunks).
constexpr int32_t kRiffChunksDescriptive = 0; // INFO, kelv and chrp only
constexpr int32_t kRiffChunksAll = 1;
constexpr int32_t kRiffChunksAllWithKeptBlock = 2;
constexpr int32_t kMusicalRecordBytes = 176;

// Writes the chunks at the current position. 1 on success or when nothing is to be written,
// 0 when a chunk could not be written whole.
int32_t ExportRiffChunks(ProjektInfo* projekt, HMMIO file, const char* path, int32_t full);
int32_t ExportRiffChunks64(ProjektInfo* projekt, HANDLE file, const char* path, int32_t mode);
// Whether a marker becomes a cue point.
bool IsCueExportMarker(const MarkerListEntry* marker, bool patcher);
// One INFO text chunk (text and its terminator) when the text is not empty: 1, else 0.
int32_t WriteInfoTextChunk(const char* text, DWORD id, HMMIO file);
int32_t WriteInfoTextChunk64(const char* text, DWORD id, HANDLE file);
int32_t WriteStdStringChunk(const std::string& text, DWORD id, HMMIO file);
// Writes the real size of a chunk created with size 0 and ascends out of it.
int32_t AscendChunkFixingSize(HMMIO file, MMCKINFO* chunk);

// Reads the chunks into the project (at least one track). 1 when walked (or handed on),
// 0 when the file is not a RIFF "WAVE" file.
int32_t ImportRiffChunks(ProjektInfo* projekt, HMMIO file, const char* path);
int32_t ImportRiffChunks64(ProjektInfo* projekt, SampleInfo* track, const char* path);
// A "YQrt" take record (value 20 first) onto the project's take range, made when missing.
void ApplyTakeRecord(ProjektInfo* projekt, const BYTE* record, size_t size);
MarkerListEntry* FindMarkerByCueId(ProjektInfo* projekt, LONG id);
MarkerListEntry* FindRangeByCueId(ProjektInfo* projekt, LONG id);

// ---- the musical record ("kelv") -------------------------------------------------------------
// Tempo A (0), B (1) or C (2): whole + fraction / 10^8; 0 without record.
double GetMusicalTempo(const BYTE* record, int32_t which);
bool IsValidBpm(double tempo); // 2 to 240
bool IsMusicalTempoValid(const BYTE* record, int32_t which);
// Tempo A := tempo; refused with keepB while tempo B is valid.
bool SetMusicalTempo(BYTE* record, double tempo, bool keepB);
// Multiplies a valid project tempo and tempo A by the factor (after time stretching).
void ScaleProjectTempo(ProjektInfo* projekt, double factor);
void ClearMusicalTempos(BYTE* record);
// The tempo fix-up, then the project's tempo and record from it.
void ApplyMusicalRecord(ProjektInfo* projekt, const BYTE* record);

// ---- descriptive texts -------------------------------------------------------------------------
// The nine standard texts of a project (INAM ICMT ISBJ IKEY ISFT IENG ITCH ICOP IART).
constexpr int32_t kInfoTextCount = 9;
// An empty text empties a non-empty string; a text replaces a different one. True when changed.
bool AssignStringIfChanged(char** string, const char* text);
// Each standard text the source has goes to the target (notification 67 per change).
void CopyProjectMetadata(ProjektInfo* source, ProjektInfo* target);
void NewStringFromText(char** string, const char* text);
void DeleteString(char** string);
// Frees the texts and the kept sampler record when the project goes away.
void FreeProjectMetadata(ProjektInfo* projekt);
