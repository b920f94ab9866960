// After an edit of a wave project: its changed sample data goes back to its files. Main thread.
#pragma once

#include <cstdint>

struct ProjektInfo;

// For a wave project whose data was changed: writes every track's changed pages and completes
// its file, resets the change counter; 1. 0 for other projects and for null.
int32_t CommitWaveProjektEdit(ProjektInfo* projekt);
