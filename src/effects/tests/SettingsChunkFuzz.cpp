// Effect settings come from project files: the "AUFX" reader must stay inside any bytes, bound
// what it allocates by them, and what it took must be written and read back again.
#include "EffectTestKit.h"
#include "effects/DspDll.h"
#include "effects/EffectSettings.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
void ReleaseAll(IAudioEffect** effects, int32_t count)
{
    for (int32_t i = 0; i < count; ++i)
        if (effects[i] != nullptr)
            effects[i]->Release();
}

int32_t ReadInto(const uint8_t* data, size_t size, IAudioEffect** effects, int32_t count)
{
    MemoryRiffFile file(data, size);
    MMCKINFO aufx{};
    if (file.Descend(&aufx, nullptr) != MMSYSERR_NOERROR || aufx.ckid != FOURCC_LIST)
        return -1;
    return ReadEffectArrayChunk(&file, &aufx, effects, count, nullptr);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = [] {
        halmora::effects::SetDspDllReportSink([](int32_t, const std::string&, const std::string&) {});
        fxtest::EffectRecipe rich = fxtest::PlainRecipe(3);
        rich.buffers = {{10, "Curve", 0, 64, 4, 0, {}}, {11, "Print", 5, 16, 4, 0, {}}, {12, "Path", 8, 32, 1, 0, {}}};
        rich.extraChunks = 2;
        fxtest::RegisterTestEffect(600, rich);
        fxtest::RegisterTestEffect(601, fxtest::PlainRecipe(2));
        fxtest::RegisterStretchCarriers();
        return true;
    }();
    (void)ready;
    IAudioEffect* effects[4] = {};
    if (ReadInto(data, size, effects, 4) == 1)
    {
        MemoryRiffFile out;
        if (WriteEffectArrayChunk(&out, effects, 4, 0) != 1)
            std::abort(); // what was read must be written again
        const std::vector<uint8_t> bytes = out.TakeBytes();
        IAudioEffect* again[4] = {};
        if (!bytes.empty() && ReadInto(bytes.data(), bytes.size(), again, 4) != 1)
            std::abort(); // and read back
        ReleaseAll(again, 4);
    }
    ReleaseAll(effects, 4);
    return 0;
}
