// Any bytes as the format sources of a Sound Designer II file: a resource fork (bare and inside
// an AppleDouble file, as the companion parses them) and the hidden header the reader reads.
// Every outcome is a format or a refusal: no crash, no read outside the bytes.
#include "formats/Sd2Reader.h"
#include "formats/modules/ResourceFork.h"
#include "platform/testing/FuzzFiles.h"

#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<uint8_t> bytes(data, data + size);
    resource_fork::Sd2Format format;
    resource_fork::FormatFromResourceFork(bytes, format);
    resource_fork::Sd2Format inner;
    resource_fork::FormatFromResourceFork(resource_fork::ForkFromAppleDouble(bytes), inner);

    const std::string& folder = halmora::testing::FuzzFolder("sd2-fuzz");
    if (folder.empty())
        return 0;
    const std::string path = folder + "/take";
    static const uint8_t kSamples[16] = {0x80, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    if (!halmora::testing::FuzzWriteFile(path, kSamples, sizeof kSamples)
        || !halmora::testing::FuzzWriteFile(path + ".HDP", data, size))
        return 0;
    CSD2Reader reader;
    if (reader.Open(path.c_str(), nullptr, 0, nullptr) == S_OK)
    {
        AudioFormatInfo info{};
        reader.GetFormat(&info, 1);
        uint8_t buffer[64];
        int32_t n = sizeof buffer;
        reader.ReadSamples(0, buffer, &n, 0);
    }
    return 0;
}
