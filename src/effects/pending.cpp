// Effect processing that lives in effect modules not written yet. The modules' effect types
// (time stretch and pitch, resamplers and converters, reverbs, dynamics, restoration ...) are
// created through the module loader; until their modules are built the loader finds no file,
// reports it once per id and the chain gets no effect. Nothing stands in for them: a
// pass-through in place of a resampler or a stretcher would play at the wrong speed or pitch.
#include "platform/base/Pending.h"

#include <cstdint>

namespace halmora::effects
{
void DspDllModuleNotBuilt(int32_t effectTypeId)
{
    (void)effectTypeId;
    HALMORA_PENDING("DspDllMain of the DSP_DLL_nn effect modules");
}
} // namespace halmora::effects
