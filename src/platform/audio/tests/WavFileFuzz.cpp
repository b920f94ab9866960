// Any bytes as the WAV file that feeds a simulated device's inputs: every outcome is audio of
// whole frames that the file holds, or a refusal with a reason. No crash, no read outside the
// bytes, no allocation beyond the file's size.
#include "platform/audio/core/WavFile.h"
#include "platform/testing/FuzzFiles.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string& folder = halmora::testing::FuzzFolder("simulated-wav-fuzz");
    if (folder.empty())
        return 0;
    const std::string path = folder + "/in.wav";
    if (!halmora::testing::FuzzWriteFile(path, data, size))
        return 0;
    halmora::audio::WavData wav;
    std::string error;
    if (halmora::audio::ReadWavFile(path, &wav, &error))
    {
        if (wav.channels <= 0 || wav.frames.size() > size)
            std::abort();
    }
    else if (error.empty())
        std::abort();
    return 0;
}
