// What the data model asks of the DirectX plug-ins: the filter graphs of objects and projects.
// Installed at start-up (app/EngineWiring); pending stand-ins until then. Main thread.
#pragma once

#include "platform/base/ServiceTable.h"

#include <cstdint>

struct ProjektInfo;
struct PlayListEntry;

namespace halmora::seams
{
struct DxPluginsServices
{
    // Removes a filter of an object's graph.
    void (*removeDxGraph)(PlayListEntry* object, int32_t index, bool flag1000);
    // Copies an object's filter graph.
    void (*copyDxGraph)(PlayListEntry* target, const PlayListEntry* source, int32_t index);
    // Closes the project's filter graphs (deletion).
    void (*closeDirectXGraphs)(ProjektInfo* projekt);
};

template <> ServiceTable<DxPluginsServices>& Storage<DxPluginsServices>();
inline const DxPluginsServices& DxPlugins()
{
    return Storage<DxPluginsServices>().Get();
}
} // namespace halmora::seams
