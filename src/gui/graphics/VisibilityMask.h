// One bit per pixel saying which pixels of a control belong to it: a window-less control reports
// a mouse hit only where its mask is set. Rows run top to bottom, each `stride` bits long (the
// width rounded up to 16, as monochrome bitmaps need); pixel x of row y is bit x + y * stride,
// counted from the most significant bit of each byte. User-interface thread.
#pragma once

#include "gui/core/Dib.h"

#include "platform/mfc/wnd/GdiClasses.h"

#include <cstdint>
#include <memory>
#include <vector>

class CVisibilityMask
{
public:
    CVisibilityMask() = default;
    virtual ~CVisibilityMask();
    CVisibilityMask(const CVisibilityMask&) = delete;
    CVisibilityMask& operator=(const CVisibilityMask&) = delete;

    // Set where a 32-bit bitmap's alpha byte is not 0.
    bool CreateFromBitmap(CBitmap* bitmap);
    // Set where the picture has (almost) the colour found at the key point.
    bool CreateFromDIB(const CYQ_DIBBase& picture, POINT keyPoint);
    // False without bits, outside the mask (negative coordinates included).
    bool IsVisible(int32_t x, int32_t y) const;
    // The monochrome bitmap of the bits; false when one exists already or it cannot be made.
    bool BuildBitmap();
    // Rescales the bits (nearest neighbour) and the bitmap; only once the bitmap exists.
    void Resize(int32_t newWidth, int32_t newHeight);
    // Frees the bits; the sizes stay.
    void Clear();

    int32_t GetStride() const { return m_stride; }
    int32_t GetRows() const { return m_rows; }
    int32_t GetWidth() const { return m_width; }
    int32_t GetHeight() const { return m_height; }
    CBitmap* GetBitmap() const { return m_bitmap.get(); }

private:
    bool Allocate(int32_t width, int32_t height);
    void SetBit(int32_t x, int32_t y);

    int32_t m_stride = 0;
    int32_t m_rows = 0;
    int32_t m_width = 0;
    int32_t m_height = 0;
    std::vector<uint8_t> m_bits;
    std::unique_ptr<CBitmap> m_bitmap;
};
