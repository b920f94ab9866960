// Little-endian field access inside a record held as bytes; a field that does not fit into
// the record (an older, shorter one) is left alone on writing and reads as its default.
#pragma once

#include "platform/base/WinTypes.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

namespace zez_bytes
{
template <typename T>
inline void Put(std::vector<BYTE>& record, size_t offset, T value)
{
    if (offset + sizeof(T) <= record.size())
        std::memcpy(record.data() + offset, &value, sizeof(T));
}

// A field of a record read from a file: beyond `size` bytes the default stays. A floating-point
// field that holds no finite number (NaN, infinity) reads as its default too: every reader of
// project records takes its numbers through here, so no such value reaches a conversion or a
// comparison that assumes an ordered number.
template <typename T>
inline T GetAt(const BYTE* bytes, size_t size, size_t offset, T fallback)
{
    if (offset + sizeof(T) > size)
        return fallback;
    T value;
    std::memcpy(&value, bytes + offset, sizeof(T));
    if constexpr (std::is_floating_point_v<T>)
        if (!std::isfinite(value))
            return fallback;
    return value;
}

template <typename T>
inline T Get(const std::vector<BYTE>& record, size_t offset, T fallback)
{
    return GetAt<T>(record.data(), record.size(), offset, fallback);
}

// A text field: cut on a character boundary to size - 1 bytes, zero-filled.
inline void PutText(std::vector<BYTE>& record, size_t offset, size_t size, const char* text)
{
    if (offset + size > record.size())
        return;
    std::memset(record.data() + offset, 0, size);
    size_t n = text ? std::strlen(text) : 0;
    if (n > size - 1)
    {
        n = size - 1;
        while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
            --n;
    }
    if (n)
        std::memcpy(record.data() + offset, text, n);
}

// A text field read back, terminated within the field.
inline std::vector<char> GetText(const std::vector<BYTE>& record, size_t offset, size_t size)
{
    std::vector<char> text(size + 1, 0);
    if (offset < record.size())
        std::memcpy(text.data(), record.data() + offset, std::min(size, record.size() - offset));
    text[size - 1] = 0;
    return text;
}
} // namespace zez_bytes
