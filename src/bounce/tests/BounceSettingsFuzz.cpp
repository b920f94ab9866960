// Preset and job-list loading on any bytes: the input up to the first 0xFF byte is the ".bou"
// / ".mfb" text, the rest the ".bof" companion. Never a crash; a preset that loads saves and
// loads back to the same settings.
#include "bounce/BounceSettings.h"
#include "platform/files/DurableSync.h"
#include "platform/testing/FuzzFiles.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace
{
// The files are the fuzzer's own: no flushes to the disk.
int BounceFuzzNoSync(int, const char*) { return 0; }
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace halmora;
    static const bool quiet = [] {
        files::InstallDurableSyncLayer({BounceFuzzNoSync, BounceFuzzNoSync});
        return true;
    }();
    (void)quiet;
    const std::string& folder = testing::FuzzFolder("bounce-settings");
    if (folder.empty())
        return 0;
    const uint8_t* split = std::find(data, data + size, 0xFF);
    const std::string ini = folder + "/p.bou";
    const std::string bof = folder + "/p.bof";
    if (!testing::FuzzWriteFile(ini, data, static_cast<size_t>(split - data)))
        return 0;
    const uint8_t* rest = split < data + size ? split + 1 : split;
    if (!testing::FuzzWriteFile(bof, rest, static_cast<size_t>(data + size - rest)))
        return 0;
    char name[128];
    for (int32_t index : {-1, 1, 2})
    {
        bounce::BouncingHandler h;
        if (!bounce::LoadBounceSettings(h, ini.c_str(), index, name))
            continue;
        if (index < 0)
        {
            const std::string again = folder + "/q.bou";
            if (!bounce::SaveBounceSettings(h, again.c_str(), -1, nullptr))
                continue;
            bounce::BouncingHandler back;
            if (!bounce::LoadBounceSettings(back, again.c_str(), -1, nullptr) || back.Range != h.Range
                || back.Stereo != h.Stereo || back.DitherAlgo != h.DitherAlgo || back.Bits24 != h.Bits24
                || back.Bits32Float != h.Bits32Float || back.FormatType != h.FormatType)
                std::abort();
        }
    }
    return 0;
}
