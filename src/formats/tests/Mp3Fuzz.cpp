// Any bytes as an MP3 file: the ID3v2 skip, the codec library's stream scan and the reader's
// decoding at the start, after seeks and past the end. Every outcome is audio or a refusal: no
// crash, no hang, no huge allocation.
#include "formats/Mp3Codec.h"
#include "formats/Mp3Reader.h"
#include "platform/testing/FuzzFiles.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string& folder = halmora::testing::FuzzFolder("mp3-fuzz");
    if (folder.empty())
        return 0;
    halmora::formats::SkipId3v2Tag(data, static_cast<int32_t>(size < 64 ? size : 64));
    const std::string path = folder + "/in.mp3";
    if (!halmora::testing::FuzzWriteFile(path, data, size))
        return 0;
    CFHMP3Reader reader;
    if (reader.Open(path.c_str(), nullptr, 0, nullptr) != S_OK)
        return 0;
    AudioFormatInfo info{};
    if (reader.GetFormat(&info, 0) != S_OK)
        return 0;
    int16_t buffer[4096];
    for (int64_t frame : {int64_t{0}, int64_t{1}, info.length / 2, info.length - 1, int64_t{0}, info.length + 100})
    {
        int32_t bytes = sizeof buffer;
        reader.ReadSamples(frame < 0 ? 0 : frame, buffer, &bytes, 0);
    }
    return 0;
}
