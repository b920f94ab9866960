// Any bytes as an AIFF file: the header check of the file-type check and the AIFF library's
// parse, format and reads through the reader (at the start, after a seek, past the end). Every
// outcome is data or a refusal: no crash, no hang, no huge allocation.
#include "formats/Aiff.h"
#include "formats/AiffReader.h"
#include "formats/ReaderDispatch.h"
#include "platform/files/Mmio.h"
#include "platform/testing/FuzzFiles.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string& folder = halmora::testing::FuzzFolder("aiff-fuzz");
    if (folder.empty())
        return 0;
    const std::string path = folder + "/in.aif";
    if (!halmora::testing::FuzzWriteFile(path, data, size))
        return 0;
    if (HMMIO file = mmioOpenA(const_cast<char*>(path.c_str()), nullptr, MMIO_READ))
    {
        CheckedFileFormat record{};
        CheckAiffHeader(file, &record);
        mmioClose(file, 0);
    }
    CAIFFReader reader;
    if (reader.Open(path.c_str(), nullptr, 0, nullptr) != S_OK)
        return 0;
    AudioFormatInfo info{};
    if (reader.GetFormat(&info, 1) != S_OK)
        return 0;
    float buffer[512];
    for (int64_t frame : {int64_t{0}, info.length / 2, info.length - 1, info.length, info.length + 100})
    {
        int32_t bytes = sizeof buffer;
        reader.ReadSamples(frame < 0 ? 0 : frame, buffer, &bytes, 0);
    }
    return 0;
}
