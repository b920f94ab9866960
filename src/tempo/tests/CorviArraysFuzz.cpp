// The loader of the serialised position array: any bytes either load an array whose elements
// are the bytes that followed the count, or are refused.
#include "tempo/CorviArrays.h"

#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    halmora::CCorviposArray array;
    size_t offset = 0;
    if (array.LoadFrom(data, size, &offset))
    {
        const size_t elements = 8 * static_cast<size_t>(array.GetSize());
        if (offset > size || elements > offset)
            std::abort();
        std::vector<uint8_t> stored;
        array.StoreTo(stored);
        if (stored.size() < elements ||
            std::memcmp(stored.data() + stored.size() - elements, data + offset - elements, elements) != 0)
            std::abort();
    }
    halmora::CCorviDoubleArray values;
    offset = 0;
    values.LoadFrom(data, size, &offset);
    return 0;
}
