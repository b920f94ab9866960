// The EDL text form of a multitrack project: a header, the table of source files, one section
// per track with one line per object, the tracks' volume and pan curves and the marker list.
//
// The reader takes every field from the text with bounds: numbers are parsed with range
// checks, quoted fields are found by their quotes (a curve name longer than its column does not
// shift the fields behind it), track numbers must lie between 1 and the track count, and a
// sample rate, gain or track count out of range ends the import or the line with a message
// that says what and where.
//
// Threads: main thread.
#pragma once

#include "model/records/ProjektInfo.h"
#include "platform/base/WinTypes.h"

#include <cstdint>
#include <string>

constexpr int32_t kEdlMaxLine = 359;     // characters of one line; a longer one ends the import
constexpr LONG kEdlMaxTracks = 999;
constexpr LONG kEdlMaxSources = 65535;

// The version the writer uses: the setting "EDLSaveVersion" (150, 160, 170 or 171; any other
// value gives 171).
LONG EdlSaveVersion();

// Writes the project as an EDL into file. 1 when every line was written whole, 0 at the first
// short write. videoOnly / leaveOutVideo: only, or no, video and MIDI sources; rangeOnly: only
// objects inside the marked range, clipped to it and moved so that it starts at 0.
int32_t WriteEdlFile(ProjektInfo* projekt, HANDLE file, const char* path, int32_t videoOnly, int32_t leaveOutVideo,
                     int32_t rangeOnly, int32_t makeSourcesFixed, ProjektInfo* surroundProject, LONG version = 0);
// Reads an EDL from the open file into a new multitrack project named after the file (with
// ".ZEZ" in its folder); null when it cannot be read (the user was told why).
ProjektInfo* ImportEdlFile(HANDLE file, const char* title, const char* path);
// The EDL import command: opens the file at path (or asks for one) and reads it.
ProjektInfo* ImportEdlCommand(const char* path);
// "Save Project as EDL...": asks for the file and writes it. 1 when written.
int32_t SaveProjektAsEdl(ProjektInfo* projekt);

// The number in front of the first double quote of a source line; -1 when there is none.
LONG ParseEdlSourceNumber(const char* line);
// The right-aligned decimal of value in a field of width characters (never wider than the
// field: a number that does not fit is cut to its last digits).
std::string FormatDecimalRight(int64_t value, int32_t width);
// What the last import said to the user ("" when nothing).
const std::string& LastEdlMessage();
