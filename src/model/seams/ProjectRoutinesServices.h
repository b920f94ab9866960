// The data model's own routines that the wave-view code calls through a table: closing a project,
// making its undo step, and the new channels and file names of a wave project. Their defaults are the
// real routines (nothing is pending here); the table lets the wave-view tests stand in for them with
// projects and files of their own. Nothing installs it in the program.
#pragma once

#include "platform/base/ServiceTable.h"
#include "platform/base/WinTypes.h"

#include <cstdint>

struct ProjektInfo;
struct SampleInfo;

namespace halmora::seams
{
struct ProjectRoutinesServices
{
    // CloseProjekt: 1 when the project was closed or was not open.
    int32_t (*closeProjekt)(ProjektInfo* projekt, int32_t byUser);
    // CreateUndoProjekt without a merge key: the new step, or null.
    ProjektInfo* (*createUndoProjekt)(ProjektInfo* projekt, int32_t label, DWORD flags);
    // CreateSampleLike: a new file-backed channel like the template.
    SampleInfo* (*createSampleLike)(ProjektInfo* wave, SampleInfo* templateTrack, int32_t index);
    // RenameProjectTrackFiles under the project's own name; 1 or 0.
    int32_t (*renameProjectTrackFiles)(ProjektInfo* wave);
    // RenameTrackFileForProject under that project's own name; 1 or 0.
    int32_t (*renameTrackFileForProject)(ProjektInfo* toProjekt, SampleInfo* track, int32_t index,
                                         int32_t level);
};

template <> ServiceTable<ProjectRoutinesServices>& Storage<ProjectRoutinesServices>();
inline const ProjectRoutinesServices& ProjectRoutines()
{
    return Storage<ProjectRoutinesServices>().Get();
}
} // namespace halmora::seams
