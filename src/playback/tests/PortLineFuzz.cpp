// Any bytes as a port line of the audio settings file: a line is parsed within its bounds or
// refused; no read outside it, no overflow of the names.
#include "playback/PortTables.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    halmora::PortLine line;
    if (halmora::ParsePortLine(text.c_str(), &line))
    {
        halmora::PortEntry entry;
        entry.pe_Flags = line.flags;
        entry.pe_Position = line.position;
        (void)halmora::FormatPortLine(line.name, entry);
    }
    return 0;
}
