#include "tempo/CorviArrays.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

namespace halmora
{
namespace
{
void PutLittleEndian(std::vector<uint8_t>& bytes, uint64_t value, int32_t width)
{
    for (int32_t i = 0; i < width; ++i)
        bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

bool GetLittleEndian(const uint8_t* bytes, size_t size, size_t* offset, int32_t width, uint64_t* value)
{
    if (size - *offset < static_cast<size_t>(width) || *offset > size)
        return false;
    uint64_t v = 0;
    for (int32_t i = 0; i < width; ++i)
        v |= static_cast<uint64_t>(bytes[*offset + i]) << (8 * i);
    *offset += static_cast<size_t>(width);
    *value = v;
    return true;
}
} // namespace

template <typename Element>
bool CorviArray<Element>::SetSize(int32_t count, int32_t growBy)
{
    if (count < 0)
        return false;
    if (growBy != -1)
        m_nGrowBy = growBy;
    if (count == 0)
    {
        delete[] m_pData;
        m_pData = nullptr;
        m_nSize = m_nMaxSize = 0;
        return true;
    }
    if (!m_pData)
    {
        m_pData = new (std::nothrow) Element[static_cast<size_t>(count)]();
        if (!m_pData)
            return false;
        m_nMaxSize = count;
    }
    else if (count > m_nMaxSize)
    {
        const int32_t step = m_nGrowBy != 0 ? m_nGrowBy : std::clamp(m_nSize / 8, 4, 1024);
        const int64_t grown = std::max<int64_t>(count, int64_t{m_nMaxSize} + step);
        const auto capacity = static_cast<int32_t>(std::min<int64_t>(grown, std::numeric_limits<int32_t>::max()));
        auto* data = new (std::nothrow) Element[static_cast<size_t>(capacity)]();
        if (!data)
            return false;
        std::copy(m_pData, m_pData + m_nSize, data);
        delete[] m_pData;
        m_pData = data;
        m_nMaxSize = capacity;
    }
    else if (count > m_nSize)
        std::fill(m_pData + m_nSize, m_pData + count, Element{});
    m_nSize = count;
    return true;
}

template <typename Element>
bool CorviArray<Element>::SetAtGrow(int32_t index, Element value)
{
    if (index < 0)
        return false;
    if (index >= m_nSize && (index == std::numeric_limits<int32_t>::max() || !SetSize(index + 1, -1)))
        return false;
    m_pData[index] = value;
    return true;
}

template <typename Element>
int32_t CorviArray<Element>::Add(Element value)
{
    const int32_t index = m_nSize;
    return SetAtGrow(index, value) ? index : -1;
}

template <typename Element>
bool CorviArray<Element>::InsertAt(int32_t index, Element value, int32_t count)
{
    if (index < 0 || count < 1)
        return false;
    if (index < m_nSize)
    {
        const int32_t old = m_nSize;
        if (int64_t{old} + count > std::numeric_limits<int32_t>::max() || !SetSize(old + count, -1))
            return false;
        std::copy_backward(m_pData + index, m_pData + old, m_pData + old + count);
        std::fill(m_pData + index, m_pData + index + count, Element{});
    }
    else if (int64_t{index} + count > std::numeric_limits<int32_t>::max() || !SetSize(index + count, -1))
        return false;
    std::fill(m_pData + index, m_pData + index + count, value);
    return true;
}

template <typename Element>
void CorviArray<Element>::FreeExtra()
{
    if (m_nSize == m_nMaxSize)
        return;
    Element* data = nullptr;
    if (m_nSize > 0)
    {
        data = new (std::nothrow) Element[static_cast<size_t>(m_nSize)];
        if (!data)
            return;
        std::copy(m_pData, m_pData + m_nSize, data);
    }
    delete[] m_pData;
    m_pData = data;
    m_nMaxSize = m_nSize;
}

template <typename Element>
void CorviArray<Element>::StoreTo(std::vector<uint8_t>& bytes) const
{
    const auto count = static_cast<uint64_t>(m_nSize);
    if (count < 0xFFFF)
        PutLittleEndian(bytes, count, 2);
    else
    {
        PutLittleEndian(bytes, 0xFFFF, 2);
        PutLittleEndian(bytes, count, 4);
    }
    for (int32_t i = 0; i < m_nSize; ++i)
    {
        uint64_t raw = 0;
        std::memcpy(&raw, &m_pData[i], 8);
        PutLittleEndian(bytes, raw, 8);
    }
}

template <typename Element>
bool CorviArray<Element>::LoadFrom(const uint8_t* bytes, size_t size, size_t* offset)
{
    if (!bytes || !offset || *offset > size)
        return false;
    size_t at = *offset;
    uint64_t count = 0;
    if (!GetLittleEndian(bytes, size, &at, 2, &count))
        return false;
    if (count == 0xFFFF)
    {
        if (!GetLittleEndian(bytes, size, &at, 4, &count))
            return false;
        if (count == 0xFFFFFFFF && !GetLittleEndian(bytes, size, &at, 8, &count))
            return false;
    }
    // The archive's count is checked against what follows before anything is allocated.
    if (count > static_cast<uint64_t>(std::numeric_limits<int32_t>::max()) || count > (size - at) / 8)
        return false;
    if (!SetSize(static_cast<int32_t>(count), -1))
        return false;
    for (int32_t i = 0; i < m_nSize; ++i)
    {
        uint64_t raw = 0;
        GetLittleEndian(bytes, size, &at, 8, &raw);
        std::memcpy(&m_pData[i], &raw, 8);
    }
    *offset = at;
    return true;
}

template class CorviArray<int64_t>;
template class CorviArray<double>;
} // namespace halmora
