// What the platform layer asks of the file-format readers: the requests to the 32-bit companion
// process of the older decoders. The rest of the readers' table is model/store/seams/FormatsServices.h.
// Installed at start-up (app/EngineWiring); a pending stand-in until then. Any thread.
#pragma once

#include "platform/base/ServiceTable.h"

#include <cstdint>

namespace halmora::seams
{
struct FormatsOsalServices
{
    // Sends a request to the companion process; false when it does not answer.
    bool (*companionRequest)(int32_t request, int32_t* answer);
};

template <> ServiceTable<FormatsOsalServices>& Storage<FormatsOsalServices>();
inline const FormatsOsalServices& FormatsOsal()
{
    return Storage<FormatsOsalServices>().Get();
}
} // namespace halmora::seams
