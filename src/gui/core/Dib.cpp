#include "gui/core/Dib.h"

#include <QImage>
#include <QString>

#include <cstring>
#include <strings.h>

namespace
{
bool DibHasExtension(const std::string& path, const char* extension)
{
    const size_t n = std::strlen(extension);
    return path.size() >= n && strcasecmp(path.c_str() + path.size() - n, extension) == 0;
}
} // namespace

int32_t CYQ_DIBBase::LoadFile(const char* path, uint32_t)
{
    if (!path || !*path)
        return 0;
    const std::string name(path);
    const char* format = nullptr;
    if (DibHasExtension(name, ".bmp"))
        format = "BMP";
    else if (DibHasExtension(name, ".png"))
        format = "PNG";
    else if (DibHasExtension(name, ".jpg") || DibHasExtension(name, ".jpeg"))
        format = "JPG";
    else
        return 0;
    QImage image;
    if (!image.load(QString::fromLocal8Bit(path), format) || image.width() <= 0 || image.height() <= 0)
        return 0;
    // Straight (not premultiplied) alpha, bytes blue, green, red, alpha in memory.
    image = image.convertToFormat(QImage::Format_ARGB32);
    if (!CreateFromParams(image.width(), image.height(), 32, 0))
        return 0;
    for (int32_t y = 0; y < image.height(); ++y)
        std::memcpy(GetRow(y), image.constScanLine(y), static_cast<size_t>(image.width()) * 4);
    m_fileName = name;
    return 1;
}

bool CYQ_DIBBase::CreateFromParams(int32_t width, int32_t height, int32_t bitsPerPixel, uint32_t)
{
    if (width <= 0 || height <= 0 || (bitsPerPixel != 24 && bitsPerPixel != 32) || width > 32768 || height > 32768)
        return false;
    BITMAPINFOHEADER header{};
    header.biSize = sizeof header;
    header.biWidth = width;
    header.biHeight = -height;
    header.biPlanes = 1;
    header.biBitCount = static_cast<WORD>(bitsPerPixel);
    header.biCompression = BI_RGB;
    const int32_t rowBytes = ((width * bitsPerPixel + 31) / 32) * 4;
    header.biSizeImage = static_cast<DWORD>(rowBytes) * static_cast<DWORD>(height);
    m_bits.assign(header.biSizeImage, 0);
    m_header = header;
    m_hasHeader = true;
    m_fileName.clear();
    return true;
}

void CYQ_DIBBase::Release()
{
    m_bits.clear();
    m_bits.shrink_to_fit();
    m_header = {};
    m_hasHeader = false;
}

int32_t CYQ_DIBBase::GetRowBytes() const
{
    return m_hasHeader ? ((m_header.biWidth * m_header.biBitCount + 31) / 32) * 4 : 0;
}

uint8_t* CYQ_DIBBase::GetRow(int32_t y)
{
    if (y < 0 || y >= GetHeight() || m_bits.empty())
        return nullptr;
    return m_bits.data() + static_cast<size_t>(y) * static_cast<size_t>(GetRowBytes());
}

const uint8_t* CYQ_DIBBase::GetRow(int32_t y) const
{
    return const_cast<CYQ_DIBBase*>(this)->GetRow(y);
}

COLORREF CYQ_DIBBase::GetPixelColor(int32_t x, int32_t y) const
{
    const uint8_t* row = GetRow(y);
    if (!row || x < 0 || x >= GetWidth())
        return 0;
    const uint8_t* p = row + static_cast<size_t>(x) * (GetBitCount() / 8);
    return RGB(p[2], p[1], p[0]);
}

uint8_t CYQ_DIBBase::GetPixelAlpha(int32_t x, int32_t y) const
{
    const uint8_t* row = GetRow(y);
    if (!row || x < 0 || x >= GetWidth())
        return 0;
    return GetBitCount() == 32 ? row[static_cast<size_t>(x) * 4 + 3] : 255;
}

void CYQ_DIBBase::SetPixelColor(int32_t x, int32_t y, COLORREF color, uint8_t alpha)
{
    uint8_t* row = GetRow(y);
    if (!row || x < 0 || x >= GetWidth())
        return;
    uint8_t* p = row + static_cast<size_t>(x) * (GetBitCount() / 8);
    p[0] = GetBValue(color);
    p[1] = GetGValue(color);
    p[2] = GetRValue(color);
    if (GetBitCount() == 32)
        p[3] = alpha;
}
