#include "gui/graphics/VisibilityMask.h"

namespace
{
int32_t MaskStrideFor(int32_t width)
{
    return (width + 15) / 16 * 16;
}
} // namespace

CVisibilityMask::~CVisibilityMask() = default;

bool CVisibilityMask::Allocate(int32_t width, int32_t height)
{
    if (width <= 0 || height <= 0 || width > 32768 || height > 32768)
        return false;
    m_width = width;
    m_height = height;
    m_stride = MaskStrideFor(width);
    m_rows = height;
    m_bits.assign((static_cast<size_t>(m_rows) * static_cast<size_t>(m_stride) + 7) / 8, 0);
    return true;
}

void CVisibilityMask::SetBit(int32_t x, int32_t y)
{
    const size_t bit = static_cast<size_t>(x) + static_cast<size_t>(y) * static_cast<size_t>(m_stride);
    m_bits[bit / 8] |= static_cast<uint8_t>(0x80 >> (bit % 8));
}

bool CVisibilityMask::CreateFromBitmap(CBitmap* bitmap)
{
    if (!bitmap)
        return false;
    Clear();
    BITMAP info{};
    if (!bitmap->GetBitmap(&info) || info.bmWidth <= 0 || info.bmHeight <= 0)
        return false;
    // Only 32-bit pixels carry the alpha byte the mask is read from.
    if (info.bmBitsPixel != 32)
        return false;
    const int32_t rowBytes = ((info.bmWidth * info.bmBitsPixel + 31) / 32) * 4;
    std::vector<uint8_t> pixels(static_cast<size_t>(rowBytes) * static_cast<size_t>(info.bmHeight));
    if (GetBitmapBits(static_cast<HBITMAP>(*bitmap), static_cast<LONG>(pixels.size()), pixels.data()) <= 0)
        return false;
    if (!Allocate(info.bmWidth, info.bmHeight))
        return false;
    const int32_t bytesPerPixel = info.bmBitsPixel / 8;
    for (int32_t i = 0; i < m_height; ++i)
        for (int32_t j = 0; j < m_width; ++j)
            if (pixels[static_cast<size_t>(i) * rowBytes + static_cast<size_t>(j) * bytesPerPixel + 3] != 0)
                SetBit(j, i);
    return true;
}

bool CVisibilityMask::CreateFromDIB(const CYQ_DIBBase& picture, POINT keyPoint)
{
    Clear();
    if (!picture.HasPixels() || !Allocate(picture.GetWidth(), picture.GetHeight()))
        return false;
    const COLORREF key = picture.GetPixelColor(keyPoint.x, keyPoint.y);
    for (int32_t y = 0; y < m_height; ++y)
        for (int32_t x = 0; x < m_width; ++x)
        {
            const COLORREF c = picture.GetPixelColor(x, y);
            const int dr = GetRValue(c) - GetRValue(key);
            const int dg = GetGValue(c) - GetGValue(key);
            const int db = GetBValue(c) - GetBValue(key);
            if (dr * dr + dg * dg + db * db < 1024)
                SetBit(x, y);
        }
    return true;
}

bool CVisibilityMask::IsVisible(int32_t x, int32_t y) const
{
    if (m_bits.empty() || static_cast<uint32_t>(x) >= static_cast<uint32_t>(m_width) ||
        static_cast<uint32_t>(y) >= static_cast<uint32_t>(m_height))
        return false;
    const size_t bit = static_cast<size_t>(x) + static_cast<size_t>(y) * static_cast<size_t>(m_stride);
    return (m_bits[bit / 8] & (0x80 >> (bit % 8))) != 0;
}

bool CVisibilityMask::BuildBitmap()
{
    if (m_bitmap || m_bits.empty())
        return false;
    auto bitmap = std::make_unique<CBitmap>();
    if (!bitmap->CreateBitmap(m_stride, m_rows, 1, 1, m_bits.data()))
        return false;
    m_bitmap = std::move(bitmap);
    return true;
}

void CVisibilityMask::Resize(int32_t newWidth, int32_t newHeight)
{
    if (!m_bitmap || newWidth <= 0 || newHeight <= 0 || newWidth > 32768 || newHeight > 32768)
        return;
    const int32_t newStride = MaskStrideFor(newWidth);
    std::vector<uint8_t> bits((static_cast<size_t>(newHeight) * static_cast<size_t>(newStride) + 7) / 8, 0);
    for (int32_t i = 0; i < newHeight; ++i)
        for (int32_t j = 0; j < newStride; ++j)
            if (IsVisible(static_cast<int32_t>(int64_t{j} * m_width / newWidth),
                          static_cast<int32_t>(int64_t{i} * m_height / newHeight)))
            {
                const size_t bit = static_cast<size_t>(j) + static_cast<size_t>(i) * static_cast<size_t>(newStride);
                bits[bit / 8] |= static_cast<uint8_t>(0x80 >> (bit % 8));
            }
    auto bitmap = std::make_unique<CBitmap>();
    if (!bitmap->CreateBitmap(newStride, newHeight, 1, 1, bits.data()))
        return;
    m_bitmap = std::move(bitmap);
    m_bits = std::move(bits);
    m_width = newWidth;
    m_height = newHeight;
    m_stride = newStride;
    m_rows = newHeight;
}

void CVisibilityMask::Clear()
{
    m_bits.clear();
    m_bits.shrink_to_fit();
    m_stride = 0;
}
