// The pending stand-ins of ObjectEditorServices, the table of the object editor and crossfade editor: each
// logs its name once and answers what its callers rely on until the owner installs its function.
#include "model/seams/ObjectEditorServices.h"

#include "model/records/PlayListEntry.h"

#include "platform/base/Pending.h"

namespace halmora::seams
{
namespace
{
constinit ServiceTable<ObjectEditorServices> g_objectEditorServices{ObjectEditorServices{
    .editorObject = []() -> PlayListEntry*
    {
        HALMORA_PENDING("GetObjectEditorObject");
        return nullptr;
    },
    .setEditorObject = [](ProjektInfo*, PlayListEntry*) { HALMORA_PENDING("SetObjectEditorObject"); },
    .crossfadeObjects =
        [](ProjektInfo*, int32_t* first, int32_t* second)
    {
        HALMORA_PENDING("SelectCrossfadeObjects::Get");
        *first = 0;
        *second = 0;
    },
    .selectCrossfadeObjects = [](ProjektInfo*, int32_t, int32_t)
    { HALMORA_PENDING("SelectCrossfadeObjects"); },
    .closeCrossfadeEditor = [](ProjektInfo*) { HALMORA_PENDING("CloseCrossfadeEditor"); },
    .initCrossfadeDefaults = []() { HALMORA_PENDING("InitCrossfadeDefaults"); },
    .crossfadeDefaults = []() -> CrossfadeDefaults
    {
        HALMORA_PENDING("CrossfadeDefaults");
        return {};
    },
    .initObjectFades = [](ProjektInfo*, SampleInfo*, PlayListEntry*) { HALMORA_PENDING("InitObjectFades"); },
    .updateObjectStretch = [](ProjektInfo*, PlayListEntry*, float, uint32_t, float)
    { HALMORA_PENDING("UpdateObjectStretch"); },
    .stretchObject = [](ProjektInfo*, PlayListEntry* object, double factor)
    {
        HALMORA_PENDING("StretchObject");
        if (!object || factor <= 0.0)
            return;
        object->ple_StretchFactor = static_cast<float>(object->ple_StretchFactor * factor);
        const double span = static_cast<double>(object->ple_EndZeit - object->ple_StartZeit);
        object->ple_EndZeit = object->ple_StartZeit + static_cast<int64_t>(span / factor);
    },
    .rebuildFadeCurve = [](PlayListEntry*, int32_t) { HALMORA_PENDING("RebuildObjectFadeCurve"); },
    .recomputeCrossfade = [](ProjektInfo*, PlayListEntry*) { HALMORA_PENDING("RecomputeObjectCrossfade"); },
}};
const TableRegistration<ObjectEditorServices> g_objectEditorRegistration{"ObjectEditorServices"};
} // namespace

template <> ServiceTable<ObjectEditorServices>& Storage<ObjectEditorServices>()
{
    return g_objectEditorServices;
}
} // namespace halmora::seams
