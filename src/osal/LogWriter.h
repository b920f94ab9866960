// The program's own small diagnostics channels besides the named loggers: plain log files
// appended line by line, and a trace kept in memory for code that must not touch the disk.
#pragma once

#include "platform/base/WinTypes.h"

#include <cstdint>
#include <string>
#include <vector>

// Appends text and "\r\n" to <name>.log ("Crash.log" for a null name) in the folder of the
// reference path, or in the log folder (the folder of path id 58). With header != 0 the log
// header (product, version, date and time) comes first. The text "DELETE_LOG_FILE" (any case)
// deletes the file instead. Any thread (whole lines may interleave); failures are silent.
void WriteLogFile(const char* text, int header = 0, const char* name = nullptr, const char* referencePath = nullptr);

// Appends "[hh:mm:ss.mmm]  text" (and " - xx xx ..." of the bytes) to the memory trace. Any
// thread, real-time ones included: no allocation, no file, no waiting lock (a line that meets a
// long-held buffer is dropped). Lines are dropped while the 256 KiB buffer is full.
void TraceToMemory(const char* text, const void* bytes = nullptr, int32_t byteCount = 0);
// Appends the gathered trace to the trace file (path id 59) and empties it. Main thread.
void FlushTraceToFile();

// The list kept by the diagnostic message counter: each text with the times it was counted.
struct HandledExceptionEntry
{
    std::string text;
    int32_t count = 0;
};
// Writes the list to "Crash.log" under a header and empties it. Main thread, at exit.
void WriteHandledExceptionsSummary(std::vector<HandledExceptionEntry>& list);

namespace halmora::osal
{
// The file WriteLogFile writes for a name and reference path ("Crash.log" in the log folder
// for two nulls). Names differ from the log folder's path id 58 ("crash.log") in case only,
// which on Linux is another file: whoever names the log file to the user asks here.
std::string LogFilePath(const char* name = nullptr, const char* referencePath = nullptr);
// The version text of the log header: the product version without blanks, "," as "." and
// " 64 Bit" behind it.
std::string LogVersionText(const char* productVersion);
// The header text for a date and time (what WriteLogFile writes before a line).
std::string LogHeaderText(const SYSTEMTIME& now);
} // namespace halmora::osal
