// What the layers below the data model ask of it: the facts about an open project that the
// program paths of projects need (the platform layer), and the project length, change
// notifications and time-stamped ranges the file formats' readers and broadcast chunks need. The
// data model installs its functions at start-up (app/EngineWiring), the length is set by the edit
// library's function; pending stand-ins until then.
#pragma once

#include "osal/ProgramPaths.h"
#include "platform/base/ServiceTable.h"

#include <cstdint>

struct ProjektInfo;

namespace halmora::seams
{
struct ModelServices
{
    // Facts about a project (kind, folders); false: no override.
    bool (*projectFacts)(ProjektInfo* project, halmora::osal::ProjectPathFacts& facts);
    // Sets the project length in samples (at most the longest project). Filled by the edit
    // library; callers go through seams::SetProjectLength (model/store/seams/ProjectLength.h),
    // which sets the field itself while this is the stand-in.
    void (*setProjectLength)(ProjektInfo* projekt, int64_t length);
    // The project change notification of a type (67: its descriptive texts changed).
    void (*notifyProjectChanged)(ProjektInfo* projekt, int32_t notifyType);
    // The position of the project's first time-stamped range relative to its time-code offset,
    // and the range's start; -1 when there is none.
    int64_t (*timestampRangePosition)(ProjektInfo* projekt, int64_t* rangeStart);
};

template <> ServiceTable<ModelServices>& Storage<ModelServices>();
inline const ModelServices& Model()
{
    return Storage<ModelServices>().Get();
}
} // namespace halmora::seams
