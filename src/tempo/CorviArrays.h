// Growable arrays of 64-bit sample positions (CCorviposArray) and of doubles
// (CCorviDoubleArray) that carry beat-marker positions and automation values between the
// editing, beat-marker, automation and resampling code. Their serialised form is the element
// count in the archive count encoding (16 bits below 0xFFFF; else 0xFFFF and 32 bits; 0xFFFFFFFF
// and 64 bits from there on) followed by the raw little-endian 8-byte elements. One thread.
// The MFC runtime-class and CArchive face waits for the MFC-alike layer; StoreTo and LoadFrom
// are the bytes it will carry.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace halmora
{
template <typename Element>
class CorviArray
{
public:
    CorviArray() = default;
    CorviArray(const CorviArray&) = delete;
    CorviArray& operator=(const CorviArray&) = delete;
    ~CorviArray() { delete[] m_pData; }

    int32_t GetSize() const { return m_nSize; }
    int32_t GetCapacity() const { return m_nMaxSize; }
    // No bounds checks: callers keep indices below the size.
    Element GetAt(int32_t index) const { return m_pData[index]; }
    Element& ElementAt(int32_t index) { return m_pData[index]; }
    void SetAt(int32_t index, Element value) { m_pData[index] = value; }

    // False (nothing changed) when the count is negative or memory is short. A step of -1
    // keeps the current step; 0 grows by size / 8 within 4..1024.
    bool SetSize(int32_t count, int32_t growBy = -1);
    bool SetAtGrow(int32_t index, Element value);
    // The new element's index, -1 when memory is short.
    int32_t Add(Element value);
    bool InsertAt(int32_t index, Element value, int32_t count = 1);
    void RemoveAll() { SetSize(0); }
    void FreeExtra();

    void StoreTo(std::vector<uint8_t>& bytes) const;
    // Reads the count and the elements from bytes[*offset..size); the count must fit in what
    // follows. False, array unchanged, for a truncated or oversized form; *offset moves past
    // what was read.
    bool LoadFrom(const uint8_t* bytes, size_t size, size_t* offset);

private:
    Element* m_pData = nullptr;
    int32_t m_nSize = 0;
    int32_t m_nMaxSize = 0;
    int32_t m_nGrowBy = 0;
};

using CCorviposArray = CorviArray<int64_t>;
using CCorviDoubleArray = CorviArray<double>;

extern template class CorviArray<int64_t>;
extern template class CorviArray<double>;
} // namespace halmora
