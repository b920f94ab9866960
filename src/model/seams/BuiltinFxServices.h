// What the data model asks of the built-in effects: closing their editors of an object whose
// sections go. Installed at start-up (app/EngineWiring); pending stand-ins until then. Main thread.
#pragma once

#include "platform/base/ServiceTable.h"

#include <cstdint>

struct PlayListEntry;

namespace halmora::seams
{
struct BuiltinFxServices
{
    // Closes the equaliser editor of the object.
    void (*closeEqEditorFor)(PlayListEntry* object);
    // Closes the dynamics editors of the object.
    void (*closeDynamicsEditorsFor)(PlayListEntry* object);
};

template <> ServiceTable<BuiltinFxServices>& Storage<BuiltinFxServices>();
inline const BuiltinFxServices& BuiltinFx()
{
    return Storage<BuiltinFxServices>().Get();
}
} // namespace halmora::seams
