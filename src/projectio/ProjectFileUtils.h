// Small functions around the project file family: reading headers and first records without
// loading, version numbers and their comparison across the two product lines that share the
// format, and a few defaults and tests used by writers and browsers.
//
// Threads: main thread.
#pragma once

#include "platform/base/WinTypes.h"

#include <cstdint>
#include <string>
#include <vector>

constexpr LONG GetSoftwareVersion() { return 15681; }
constexpr LONG GetStructureRevision() { return 119; }
constexpr LONG GetProgramYear() { return 2021; }

// What ReadProjectFileHeader answers.
enum : int
{
    PFH_HEADER = 0,   // only the header copy (and 1 as the answer)
    PFH_TRACKS = 1,
    PFH_STORAGE = 2,  // "SHDP" only
    PFH_LENGTH = 3,   // "SHDP" only
};

// Walks the top-level chunks of the open file from its start. headerOut (448 bytes, may be
// null) receives a project header. Returns the value asked for, 1 when a header answered
// without a value, 0 on a short read or when no header answered.
int64_t ReadProjectFileHeader(const char* path, HMMIO file, int what, void* headerOut);
// The first-track sample path that the last "SHDP" header of exactly 824 bytes named (the
// start path of the search dialog); empty otherwise.
const std::string& GetRememberedSearchPath();

constexpr size_t FILE_RECORD_SLOT_SIZE = 2296;
// Copies each short text of a file-record slot into its empty long form.
void UpgradeFileRecordTexts(BYTE* slot);
// The first object record (488 bytes) of the first top-level list "objs", and the path of the
// first "file" record of the top-level list "phys". Returns 0 on a short read, else 1.
int ReadFirstObjectAndFile(HMMIO file, std::string* firstPath, std::vector<BYTE>* objectRecord);
// The first object's source length of an object file; 1, or 0 when the file cannot be read.
int GetObjectFileLength(const char* path, int64_t* length);

// Positive when the version record is newer than the given version, negative when older, 0
// when not comparable. The record: product line at 0, (minor << 16) | sub at 12,
// (build << 16) | revision at 16.
int32_t CompareFileVersion(const BYTE* record, LONG line, LONG minor, LONG sub, LONG build, LONG revision);

// 1 when the path is longer than three characters and ends in ".EDL" (any case).
int IsEdlPath(const char* path);
// value, or flag when value is 0 and flag is not.
LONG ChooseValue(LONG flag, LONG value);

constexpr size_t SURROUND_SETUP_SIZE = 4632;
// The 4632-byte surround speaker-settings record with its defaults (standard 5.1 layout).
std::vector<BYTE> SurroundSetupDefaults();
// The 56-byte effect context handed to the effect-settings reader.
std::vector<BYTE> MakeEffectContext(LONG kind, LONG a, LONG b, LONG c, LONG d);
