// What the data model's support routines need of the window layer, which sits above the engine
// libraries: releasing the mouse capture and the wait cursor. The application installs the
// window layer's answers at start-up; until then each slot is a pending stand-in.
//
// Threads: installed once before other threads run; main thread.
#pragma once

#include "platform/base/ServiceTable.h"
#include "platform/base/WinTypes.h"

#include <cstdint>

namespace halmora::model
{
struct SupportServices
{
    void (*releaseMouseCapture)();
    // Shows the wait cursor while on (nested calls pair up).
    void (*waitCursor)(bool on);
};
} // namespace halmora::model

namespace halmora::seams
{
template <> ServiceTable<model::SupportServices>& Storage<model::SupportServices>();
} // namespace halmora::seams

namespace halmora::model
{
inline const SupportServices& Support()
{
    return seams::Storage<SupportServices>().Get();
}
} // namespace halmora::model
