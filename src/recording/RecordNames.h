// How recorded material is named: take numbers in object and marker names, the numbers inside
// names that are replaced or counted on, the file names of new track samples, the record
// dialog's file name made unique, and the names of the take files of a multitrack recording.
// Also a few questions about what a recording will write.
//
// Threads: main thread.
#pragma once

#include "platform/base/WinTypes.h"

#include <cstdint>

struct MarkerListEntry;
struct PlayListEntry;
struct ProjektInfo;
struct SampleInfo;

// ---- take numbers and names ---------------------------------------------------------------------
// Appends n as two digits, or three with "3 digits for Take Number".
void AppendTakeNumber(char* text, int32_t size, int32_t n);
// The number inside a name. where 1: the last number; otherwise the first (where 2 cuts the text
// before it, 4 after it; both return -1). number -1: its value; -2: replaced by value + 1;
// other numbers replace it, printed with format 2 ("%02d"), 3 ("%03d") or as it is. -1 when the
// name holds no number.
int32_t ReplaceNumberInName(char* text, int32_t size, int32_t number, int32_t format, int32_t where);
// The number after a leading "Take" (any case), 0 otherwise.
int32_t GetTakeNumberOfName(const char* name);
int32_t GetTakeNumberOfMarker(const MarkerListEntry* marker);
int32_t GetTakeNumberOfObject(const PlayListEntry* object);
int32_t GetHighestTakeNumber(ProjektInfo* project, int32_t withSources);
// outPath: the folder of path with "<title>_NN" (stereo first track or plainName) or
// "<title>_NNM", and ".HDP" (flags bit 1, disk) or ".RAP".
void BuildHdpFileName(ProjektInfo* project, const char* path, char* outPath, int32_t number, uint32_t flags,
                      int32_t plainName, SampleInfo* track);

// ---- the record file name ----------------------------------------------------------------------
// The record dialog's file name (no folder), "NEW1.HDP" until set.
const char* GetRecordFileName();
void SetRecordFileName(const char* name);
// Makes the record file name one that no open project has (force: always look).
void MakeUniqueRecordName(int32_t force);
// Whether an open project has this file name (no folder; any case).
bool IsRecordNameOpen(const char* name);

// ---- what a recording writes -----------------------------------------------------------------------
int32_t IsRamRecordTarget(ProjektInfo* project);
int32_t GetRecordChannelMode(ProjektInfo* project, SampleInfo* track);
int32_t FirstRecordTrack(ProjektInfo* project, SampleInfo** outTrack);
void GetRecordFrameBytes(ProjektInfo* project, int32_t* outDisk, int32_t* outRam, int32_t* outTrack);
// "%d,%d,%x" into the two words and the flag word of a record.
struct IntPairAndFlags
{
    int32_t first = 0;
    int32_t second = 0;
    uint32_t flags = 0;
};
void ParseIntPairAndFlags(IntPairAndFlags* record, const char* text);

// ---- take files of a multitrack recording ---------------------------------------------------------
// The take file name of the track at trackIndex into nameOut (MAX_PATH). stereo: a stereo take;
// takeKind 0 makes the name unique only when an open project has it, 1 and 2 always.
void MakeTakeFileName(ProjektInfo* project, char* nameOut, int32_t trackIndex, uint32_t modeWord, int32_t stereo,
                      int32_t takeKind);
// The take project a side continues: the previous take when it is still this track's, an open
// project of the name, or (load) the take file loaded from the record folder.
ProjektInfo* FindPhysicalProjectForThisMultiTrack(ProjektInfo* project, int32_t channelKind, int32_t trackIndex,
                                                 ProjektInfo* previousTake, uint32_t modeWord, int32_t stereo,
                                                 int32_t load);
// 1 when the take project may be used for the mode word, 0 after the message.
int32_t CheckTakeProjectMode(ProjektInfo* takeProject, uint32_t modeWord);
// The take name text (256 characters) of the project, or the program-wide one.
char* GetTakeNameBuffer(ProjektInfo* project);
// The record folder of a project (program path 43), with its trailing separator.
void GetRecordFolder(ProjektInfo* project, char* folder);
