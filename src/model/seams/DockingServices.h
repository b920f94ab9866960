// What the data model asks of the docking manager and the toolbars: the docked windows of
// documents and the toolbar state of commands. Installed at start-up (app/EngineWiring); pending
// stand-ins until then. Main thread.
#pragma once

#include "platform/base/ServiceTable.h"

#include <cstdint>

struct ProjektInfo;

namespace halmora::seams
{
struct DockingServices
{
    // The docked window of the project's document view, or null.
    void* (*dockedWindowOf)(ProjektInfo* projekt);
    // The docked window still exists.
    bool (*dockedWindowExists)(void* window);
    // Drops the docked window and activates the remaining content.
    void (*dropDockedWindow)(void* window);
    // Brings the document's window to the front (with focus: its drawing window).
    void (*bringDocumentToFront)(ProjektInfo* projekt, bool focus);
};

template <> ServiceTable<DockingServices>& Storage<DockingServices>();
inline const DockingServices& Docking()
{
    return Storage<DockingServices>().Get();
}
} // namespace halmora::seams
