// What the data model asks of the Qt panels: the program-wide listener object the project store
// holds, and the docked transport panel. Installed at start-up (app/EngineWiring); pending stand-ins
// until then. Main thread.
#pragma once

#include "platform/base/ServiceTable.h"

#include <cstdint>

struct ProjektInfo;
class CGeneralProgramListenerAccu;

namespace halmora::seams
{
struct QtPanelsServices
{
    // The listener object of program-wide events.
    CGeneralProgramListenerAccu* (*createProgramListeners)();
    // Deletes the listener object (exit).
    void (*deleteProgramListeners)(CGeneralProgramListenerAccu* listeners);
    // Moves the transport panel's cursor (play 0) or play position (1).
    void (*transportPosition)(ProjektInfo* projekt, int64_t position, int32_t play);
};

template <> ServiceTable<QtPanelsServices>& Storage<QtPanelsServices>();
inline const QtPanelsServices& QtPanels()
{
    return Storage<QtPanelsServices>().Get();
}
} // namespace halmora::seams
