// What the data model asks of the Qt panels: the program-wide listener object the project store
// holds (the docked transport panel follows the change channel's positions). Installed at
// start-up (app/EngineWiring); pending stand-ins until then. Main thread.
#pragma once

#include "platform/base/ServiceTable.h"

class CGeneralProgramListenerAccu;

namespace halmora::seams
{
struct QtPanelsServices
{
    // The listener object of program-wide events.
    CGeneralProgramListenerAccu* (*createProgramListeners)();
    // Deletes the listener object (exit).
    void (*deleteProgramListeners)(CGeneralProgramListenerAccu* listeners);
};

template <> ServiceTable<QtPanelsServices>& Storage<QtPanelsServices>();
inline const QtPanelsServices& QtPanels()
{
    return Storage<QtPanelsServices>().Get();
}
} // namespace halmora::seams
