// Profile settings are text anyone may edit: loading any section must stay inside the values
// and bound what it allocates by the sizes a record may state.
#include "EffectTestKit.h"
#include "effects/DspDll.h"
#include "platform/profile/PrivateProfile.h"
#include "platform/testing/FuzzFiles.h"

#include <cstdint>
#include <string>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = [] {
        halmora::effects::SetDspDllReportSink([](int32_t, const std::string&, const std::string&) {});
        fxtest::EffectRecipe rich = fxtest::PlainRecipe(3);
        rich.buffers = {{10, "Curve", 0, 64, 4, 0, {}}, {11, "Print", 5, 16, 4, 0, {}}, {12, "Path", 8, 32, 1, 0, {}}};
        fxtest::RegisterTestEffect(600, rich);
        return true;
    }();
    (void)ready;
    std::string path;
    const int fd = halmora::testing::FuzzMemoryFile(data, size, path);
    if (fd < 0)
        return 0;
    IAudioEffect* e = CreateAudioEffect(600, nullptr, 0);
    if (e != nullptr)
    {
        e->LoadSettings(path.c_str(), 0);
        e->Release();
    }
    close(fd);
    halmora::profile::DropProfileCache(); // descriptor numbers come back with other contents
    return 0;
}
