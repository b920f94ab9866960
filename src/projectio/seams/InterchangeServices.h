// What the import check asks of the interchange formats. Installed at start-up
// (app/EngineWiring); a pending stand-in until then. Main thread.
#pragma once

#include "platform/base/ServiceTable.h"

#include <cstdint>

namespace halmora::seams
{
struct InterchangeServices
{
    // An MXF import runs (the check then takes MXF files as audio).
    bool (*mxfImportActive)();
};

template <> ServiceTable<InterchangeServices>& Storage<InterchangeServices>();
inline const InterchangeServices& Interchange()
{
    return Storage<InterchangeServices>().Get();
}
} // namespace halmora::seams
