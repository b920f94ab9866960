// The palette reader on any text and step: never a crash or a write outside the table, and a
// step outside 0.1 … 10 leaves the table alone.
#include "metering/VisuPalette.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace halmora;
    if (size < 3)
        return 0;
    const int32_t count = 1 + data[0] % 300;
    const float step = static_cast<float>(data[1]) / 20.0f; // 0 … 12.75
    const std::string text(reinterpret_cast<const char*>(data + 2), size - 2);
    // Guard entries around the table catch writes past either end.
    std::vector<uint32_t> table(static_cast<size_t>(count) + 2, 0xDEADBEEFu);
    const bool read = VisuReadPalette(text, table.data() + 1, count, step);
    if (table.front() != 0xDEADBEEFu || table.back() != 0xDEADBEEFu)
        std::abort();
    if (!read)
        for (int32_t i = 1; i <= count; ++i)
            if (table[static_cast<size_t>(i)] != 0xDEADBEEFu)
                std::abort();
    return 0;
}
