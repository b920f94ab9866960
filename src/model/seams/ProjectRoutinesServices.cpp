// The defaults of ProjectRoutinesServices: the data model's own routines.
#include "model/seams/ProjectRoutinesServices.h"

#include "model/projectfiles/ProjectRename.h"
#include "model/projects/ProjektClose.h"
#include "model/projects/UndoProjekt.h"
#include "platform/base/Pending.h"

namespace halmora::seams
{
namespace
{
constinit ServiceTable<ProjectRoutinesServices> g_projectRoutinesServices{ProjectRoutinesServices{
    .closeProjekt = [](ProjektInfo* projekt, int32_t byUser) -> int32_t
    { return CloseProjekt(projekt, byUser); },
    .createUndoProjekt = [](ProjektInfo* projekt, int32_t label, DWORD flags) -> ProjektInfo*
    { return CreateUndoProjekt(projekt, label, flags, 0, nullptr); },
    .createSampleLike = [](ProjektInfo* wave, SampleInfo* templateTrack, int32_t index) -> SampleInfo*
    { return CreateSampleLike(wave, templateTrack, index); },
    .renameProjectTrackFiles = [](ProjektInfo* wave) -> int32_t
    { return RenameProjectTrackFilesAsNamed(wave); },
    .renameTrackFileForProject = [](ProjektInfo* toProjekt, SampleInfo* track, int32_t index,
                                    int32_t level) -> int32_t
    { return RenameTrackFileAsNamed(toProjekt, track, index, level); },
}};
const TableRegistration<ProjectRoutinesServices> g_projectRoutinesRegistration{"ProjectRoutinesServices"};
} // namespace

template <> ServiceTable<ProjectRoutinesServices>& Storage<ProjectRoutinesServices>()
{
    return g_projectRoutinesServices;
}
} // namespace halmora::seams
