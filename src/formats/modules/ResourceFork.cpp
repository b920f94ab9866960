#include "formats/modules/ResourceFork.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace resource_fork
{
namespace
{
uint32_t Be32(const std::vector<uint8_t>& b, size_t at)
{
    return uint32_t{b[at]} << 24 | uint32_t{b[at + 1]} << 16 | uint32_t{b[at + 2]} << 8 | b[at + 3];
}
uint32_t Be16(const std::vector<uint8_t>& b, size_t at) { return uint32_t{b[at]} << 8 | b[at + 1]; }
uint32_t Be24(const std::vector<uint8_t>& b, size_t at) { return uint32_t{b[at]} << 16 | uint32_t{b[at + 1]} << 8 | b[at + 2]; }
} // namespace

std::vector<uint8_t> ForkFromAppleDouble(const std::vector<uint8_t>& file)
{
    if (file.size() < 26 || Be32(file, 0) != 0x00051607)
        return {};
    const uint32_t entries = Be16(file, 24);
    for (uint32_t i = 0; i < entries; ++i)
    {
        const size_t at = 26 + size_t{i} * 12;
        if (at + 12 > file.size())
            break;
        const uint32_t id = Be32(file, at), offset = Be32(file, at + 4), length = Be32(file, at + 8);
        if (id == 2 && offset <= file.size() && length <= file.size() - offset)
            return std::vector<uint8_t>(file.begin() + offset, file.begin() + offset + length);
    }
    return {};
}

bool FormatFromResourceFork(const std::vector<uint8_t>& fork, Sd2Format& format)
{
    if (fork.size() < 16)
        return false;
    const size_t dataAt = Be32(fork, 0), mapAt = Be32(fork, 4), dataLength = Be32(fork, 8), mapLength = Be32(fork, 12);
    if (dataAt > fork.size() || dataLength > fork.size() - dataAt || mapAt > fork.size() || mapLength > fork.size() - mapAt
        || mapLength < 30)
        return false;
    const size_t typeListAt = mapAt + Be16(fork, mapAt + 24), nameListAt = mapAt + Be16(fork, mapAt + 26);
    if (typeListAt + 2 > mapAt + mapLength)
        return false;
    const uint32_t types = Be16(fork, typeListAt) + 1;
    for (uint32_t t = 0; t < types && t < 1000; ++t)
    {
        const size_t at = typeListAt + 2 + size_t{t} * 8;
        if (at + 8 > mapAt + mapLength)
            return false;
        if (std::memcmp(fork.data() + at, "STR ", 4) != 0)
            continue;
        const uint32_t count = Be16(fork, at + 4) + 1;
        const size_t refsAt = typeListAt + Be16(fork, at + 6);
        for (uint32_t r = 0; r < count && r < 1000; ++r)
        {
            const size_t ref = refsAt + size_t{r} * 12;
            if (ref + 12 > mapAt + mapLength)
                return false;
            const uint32_t nameOffset = Be16(fork, ref + 2);
            const size_t valueAt = dataAt + Be24(fork, ref + 5);
            if (nameOffset == 0xFFFF || nameListAt + nameOffset >= fork.size() || valueAt + 5 > dataAt + dataLength)
                continue;
            const size_t nameLength = fork[nameListAt + nameOffset];
            if (nameListAt + nameOffset + 1 + nameLength > fork.size())
                continue;
            const std::string name(reinterpret_cast<const char*>(fork.data() + nameListAt + nameOffset + 1), nameLength);
            // The resource's data: its length, then a Pascal string.
            const size_t textLength = fork[valueAt + 4];
            if (valueAt + 5 + textLength > dataAt + dataLength || textLength > 32)
                continue;
            const std::string text(reinterpret_cast<const char*>(fork.data() + valueAt + 5), textLength);
            const int32_t value = static_cast<int32_t>(std::strtod(text.c_str(), nullptr));
            if (name == "channels")
                format.channels = value;
            else if (name == "sample-rate")
                format.sampleRate = value;
            else if (name == "sample-size")
                format.sampleSize = value;
        }
    }
    return format.channels > 0 && format.sampleRate > 0 && format.sampleSize > 0;
}
} // namespace resource_fork
