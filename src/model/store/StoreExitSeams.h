// Services of other subsystems that the page store calls for whole projects and at program
// exit: the header of a wave project's data file (project load and save), the main frame's
// curve table and the workspace item table (released at exit), and the listener object of
// the Qt integration layer that the ProjectStore holds. Each has a neutral default; start-up
// installs the owners' functions (or a test installs probes). Set before other threads run.
#pragma once

#include "platform/base/WinTypes.h"

#include <cstdint>

class CGeneralProgramListenerAccu;

namespace halmora::model
{
struct StoreExitSeams
{
    // The data length in frames from the header of a wave project's data file, read through
    // the open handle; -1 when the header cannot be read. Default: -1 (nothing is changed).
    int64_t (*readProjectDataFrames)(const char* path, HMMIO handle);
    // Gives back the points of the main frame's curve table. Default: nothing.
    void (*releaseMainFrameCurves)();
    // Frees the workspace item table and clears its pointer and count. Default: nothing.
    void (*freeWorkspaceTable)();
    // Deletes the listener object the ProjectStore holds. Default: nothing.
    void (*deleteProgramListeners)(CGeneralProgramListenerAccu* listeners);
};

StoreExitSeams& ExitSeams();
// Puts every hook back to its default (tests).
void ResetExitSeams();
} // namespace halmora::model
