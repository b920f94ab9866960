// What the data model asks of the broadcast-system links. Installed at start-up
// (app/EngineWiring); a pending stand-in until then. Main thread (the device reservations also
// the device threads that open and close devices).
#pragma once

#include "platform/base/ServiceTable.h"

#include <cstdint>

struct ProjektInfo;

namespace halmora::seams
{
struct BatchServices
{
    // Ends an open link command and frees the project's link record with its buffer.
    void (*dropBroadcastLink)(ProjektInfo* projekt);
    // The links' device manager: an audio device is reserved while the program has it open.
    void (*reserveAudioDevice)(int32_t device, bool output);
    void (*releaseAudioDevice)(int32_t device, bool output);
};

template <> ServiceTable<BatchServices>& Storage<BatchServices>();
inline const BatchServices& Batch()
{
    return Storage<BatchServices>().Get();
}
} // namespace halmora::seams
