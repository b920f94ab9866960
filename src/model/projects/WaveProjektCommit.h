// After an edit of a wave project: its changed sample data goes back to its files. Main thread.
#pragma once

#include <cstdint>

struct ProjektInfo;

// For a wave project whose data was changed: writes every track's changed pages and completes
// its file; 1, or 0 when a write failed, for other projects and for null. The change counter is
// reset only when every track's data is now in its file: a project held in memory (a RAM project)
// stays changed until it is saved, and so does one whose write failed.
int32_t CommitWaveProjektEdit(ProjektInfo* projekt);
