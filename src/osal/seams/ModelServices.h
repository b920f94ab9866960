// What the platform layer asks of the data model, which sits above it: the facts about an open
// project that the program paths of projects need. The data model installs its function at start-up
// (app/EngineWiring); a pending stand-in until then.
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
};

template <> ServiceTable<ModelServices>& Storage<ModelServices>();
inline const ModelServices& Model()
{
    return Storage<ModelServices>().Get();
}
} // namespace halmora::seams
