// What the platform layer asks of the effect host: the effect-module folders. The rest of the
// effect host's table is model/seams/EffectsServices.h, whose stand-ins read the data model's
// records. Installed at start-up (app/EngineWiring); pending stand-ins until then.
#pragma once

#include "platform/base/ServiceTable.h"

#include <cstdint>
#include <string>

namespace halmora::seams
{
struct EffectsOsalServices
{
    // The first folder of the effect-module folder list; empty: none.
    std::string (*firstEffectModuleFolder)();
};

template <> ServiceTable<EffectsOsalServices>& Storage<EffectsOsalServices>();
inline const EffectsOsalServices& EffectsOsal()
{
    return Storage<EffectsOsalServices>().Get();
}
} // namespace halmora::seams
