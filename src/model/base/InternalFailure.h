// The internal-failure report: consistency failures of the data model are written to the
// program's log with the header and never shown to the user; the code goes on.
#pragma once

#include <cstdint>

// Writes "Internal Failure !", an empty line and the text; with a source file also the file
// and line; with withLockCounters non-zero also the deadlock counts of the engine locks.
// Any thread: the entry is built in a fixed buffer and handed to the log writer.
void ReportInternalFailure(const char* text, const char* sourceFile, int32_t line, int32_t withLockCounters);
