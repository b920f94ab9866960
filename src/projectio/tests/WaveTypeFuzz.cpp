// Any bytes under a wave file's name for the file-type check: the plain probe of large files,
// the multichannel test, the multimedia wave probe and the frame count of a wave file. Every
// outcome is a type code or a refusal: no crash, no hang, no huge allocation.
#include "model/base/ModelHooks.h"
#include "platform/files/Mmio.h"
#include "platform/testing/FuzzFiles.h"
#include "projectio/FileTypeCheck.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace
{
void TypeFuzzQuiet(const char*) {}
void TypeFuzzQuietLog(const char*, int32_t) {}

bool TypeFuzzSetUp()
{
    halmora::model::ModelHooks hooks{};
    hooks.messageBox = TypeFuzzQuiet;
    hooks.writeLog = TypeFuzzQuietLog;
    halmora::seams::Install(hooks);
    return !halmora::testing::FuzzFolder("wavetype-fuzz").empty();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = TypeFuzzSetUp();
    if (!ready)
        return 0;
    // Two names of the wave branch.
    for (const char* name : {"/in.wav", "/in.rf64"})
    {
        const std::string path = halmora::testing::FuzzFolder("wavetype-fuzz") + name;
        if (!halmora::testing::FuzzWriteFile(path, data, size))
            return 0;
        std::vector<char> buffer(path.begin(), path.end());
        buffer.push_back('\0');
        HMMIO file = mmioOpenA(buffer.data(), nullptr, MMIO_READ | MMIO_DENYNONE);
        CheckFile(file, path.c_str(), 1, 0, 0);
        if (file)
            mmioClose(file, 0);
        LONG rate = 0;
        GetWaveFileFrameCount(path.c_str(), &rate);
        std::remove(path.c_str());
    }
    return 0;
}
