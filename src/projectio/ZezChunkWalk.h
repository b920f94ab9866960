// Walking the sub-chunks of a chunk held in memory (a chunk read whole from a project file):
// every child is checked against its parent before anyone looks at it.
#pragma once

#include "platform/base/WinTypes.h"

#include <cstddef>
#include <cstring>
#include <vector>

namespace zez_walk
{
struct Chunk
{
    FOURCC id;
    const BYTE* data;
    size_t size;
};

// The children of a chunk's data; false when one passes its parent. The pad byte of the last
// child may be missing.
inline bool Children(const BYTE* data, size_t size, std::vector<Chunk>& out)
{
    out.clear();
    size_t pos = 0;
    while (size - pos >= 8)
    {
        FOURCC id;
        DWORD length;
        std::memcpy(&id, data + pos, 4);
        std::memcpy(&length, data + pos + 4, 4);
        if (length > size - pos - 8)
            return false;
        out.push_back({id, data + pos + 8, length});
        pos += 8 + static_cast<size_t>(length) + (length & 1);
        if (pos > size)
            pos = size;
    }
    return true;
}
} // namespace zez_walk
