// Any bytes as a FLAC file: the decoder's metadata (STREAMINFO, the Vorbis comments) through the
// reader, the loop comments read from every comment, and decoding from the start and after a
// seek. Every outcome is data or a refusal: no crash, no hang, no huge allocation.
#include "formats/CommentMarkers.h"
#include "formats/FlacReader.h"
#include "platform/testing/FuzzFiles.h"

#include <cstdint>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string& folder = halmora::testing::FuzzFolder("flac-fuzz");
    if (folder.empty())
        return 0;
    const std::string path = folder + "/in.flac";
    if (!halmora::testing::FuzzWriteFile(path, data, size))
        return 0;
    CFlacReader reader;
    if (reader.Open(path.c_str(), nullptr, 0, nullptr) != S_OK)
        return 0;
    AudioFormatInfo info{};
    if (reader.GetFormat(&info, 0) != S_OK)
        return 0;
    uint8_t loop[halmora::formats::kLoopDataBytes] = {};
    for (int32_t i = 0; i < info.tagCount; ++i)
    {
        const std::string comment = info.tags[i];
        const size_t equals = comment.find('=');
        if (equals != std::string::npos)
            halmora::formats::ParseLoopComment(loop, comment.substr(0, equals).c_str(), comment.c_str() + equals + 1);
    }
    uint8_t buffer[8192];
    for (int64_t frame : {int64_t{0}, int64_t{4096}, info.length / 2, int64_t{0}})
    {
        int32_t bytes = sizeof buffer;
        reader.ReadSamples(frame < 0 ? 0 : frame, buffer, &bytes, 0);
    }
    return 0;
}
