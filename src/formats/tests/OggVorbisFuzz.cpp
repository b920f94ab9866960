// Any bytes as an Ogg Vorbis file: the reader's open, format and reads (at the start, after a
// seek, at and past the end). Every outcome is audio or a refusal: no crash, no hang, no huge
// allocation from what a page or a header claims.
#include "formats/OggVorbis.h"
#include "platform/testing/FuzzFiles.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string& folder = halmora::testing::FuzzFolder("ogg-fuzz");
    if (folder.empty())
        return 0;
    const std::string path = folder + "/in.ogg";
    if (!halmora::testing::FuzzWriteFile(path, data, size))
        return 0;
    COGGReader reader;
    if (reader.Open(path.c_str(), nullptr, 0, nullptr) != S_OK)
        return 0;
    AudioFormatInfo info{};
    if (reader.GetFormat(&info, 1) != S_OK || reader.Activate(0) != S_OK)
        return 0;
    float buffer[1024];
    for (int64_t frame : {int64_t{0}, info.length / 2, info.length - 1, info.length, info.length + 100})
    {
        int32_t bytes = sizeof buffer;
        reader.ReadSamples(frame < 0 ? 0 : frame, buffer, &bytes, 0);
    }
    return 0;
}
