// The pending stand-ins of DocumentServices, the table of the document and its command handlers: each logs
// its name once and answers what its callers rely on until the owner installs its function.
#include "model/seams/DocumentServices.h"

#include "model/projects/ProjektCreate.h"
#include "platform/base/Pending.h"

namespace halmora::seams
{
namespace
{
constinit ServiceTable<DocumentServices> g_documentServices{DocumentServices{
    .runNewProjectCommand = [](NewProjekt* request) -> ProjektInfo*
    {
        HALMORA_PENDING("NewProjectCommand (the project gets no document)");
        return CreateProjekt(request);
    },
    .closeDocument = [](ProjektInfo*) -> bool
    {
        HALMORA_PENDING("CloseDocument");
        return true;
    },
    .displayOptionLanes = []() -> bool
    {
        HALMORA_PENDING("DisplayOptionWord");
        return false;
    },
    .removeCurveLane = [](ProjektInfo*, SampleInfo*, int32_t) { HALMORA_PENDING("RemoveCurveLane"); },
    .runLaneCommand = [](ProjektInfo*) { HALMORA_PENDING("RunLaneCommand"); },
    .pasteTrackParts = [](ProjektInfo*, SampleInfo*, DWORD, int32_t) { HALMORA_PENDING("PasteTrackParts"); },
    .loadStatus = [](const char*) { HALMORA_PENDING("LoadStatusText"); },
    .loadCancelRequested = []() -> bool
    {
        HALMORA_PENDING("LoadCancelRequested");
        return false;
    },
    .isAuxiliaryProject = [](ProjektInfo*) -> bool
    {
        HALMORA_PENDING("IsAuxiliaryProject");
        return false;
    },
}};
const TableRegistration<DocumentServices> g_documentRegistration{"DocumentServices"};
} // namespace

template <> ServiceTable<DocumentServices>& Storage<DocumentServices>()
{
    return g_documentServices;
}
} // namespace halmora::seams
