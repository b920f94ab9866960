// The library's device-independent bitmap: a header (width, signed height, negative for rows
// stored top-down, bit count) and its pixel rows, with the file name it came from. Pictures
// loaded from files are kept with 32 bits per pixel (bytes blue, green, red, alpha).
// User-interface thread.
#pragma once

#include "platform/base/WinTypes.h"
#include "platform/gdi/Gdi.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

class CYQ_DIBBase
{
public:
    CYQ_DIBBase() = default;
    virtual ~CYQ_DIBBase() = default;
    CYQ_DIBBase(const CYQ_DIBBase&) = default;
    CYQ_DIBBase& operator=(const CYQ_DIBBase&) = default;

    // Loads a picture by its extension (".bmp", ".png", ".jpg", ".jpeg") and records its name;
    // non-zero on success, and nothing changes on failure.
    int32_t LoadFile(const char* path, uint32_t flags);
    // An empty (black, transparent) bitmap of that size and depth (24 or 32 bits).
    bool CreateFromParams(int32_t width, int32_t height, int32_t bitsPerPixel, uint32_t flags);
    // Frees the pixels and header; the object stays usable.
    void Release();

    // Null while empty.
    const BITMAPINFOHEADER* GetHeader() const { return m_hasHeader ? &m_header : nullptr; }
    int32_t GetWidth() const { return m_hasHeader ? m_header.biWidth : 0; }
    int32_t GetHeight() const { return m_hasHeader ? std::abs(m_header.biHeight) : 0; }
    // 24 when there is no header.
    int32_t GetBitCount() const { return m_hasHeader ? m_header.biBitCount : 24; }
    bool HasPixels() const { return !m_bits.empty(); }
    const std::string& GetFileName() const { return m_fileName; }

    // Bytes of one row (rows are padded to 4 bytes).
    int32_t GetRowBytes() const;
    // Row y counted from the top; null outside.
    uint8_t* GetRow(int32_t y);
    const uint8_t* GetRow(int32_t y) const;
    // The pixel at (x, y) as a Windows RGB value; 0 outside.
    COLORREF GetPixelColor(int32_t x, int32_t y) const;
    // The alpha byte of a 32-bit pixel (255 for other depths, 0 outside).
    uint8_t GetPixelAlpha(int32_t x, int32_t y) const;
    void SetPixelColor(int32_t x, int32_t y, COLORREF color, uint8_t alpha = 255);

private:
    BITMAPINFOHEADER m_header{};
    bool m_hasHeader = false;
    std::vector<uint8_t> m_bits; // top-down rows
    std::string m_fileName;
};

class CYQ_DIB : public CYQ_DIBBase
{
public:
    CYQ_DIB() = default;
};
