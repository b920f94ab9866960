// Icons: images with transparency, drawn blended over the DC.
#include "platform/gdi/GdiInternal.h"
#include "platform/gdi/GdiSurface.h"

#include "platform/res/ResourceDir.h"

#include <atomic>

#include <algorithm>
#include <cstring>

using namespace halmora::gdi::detail;

namespace
{
HICON NewIcon(QImage image, bool isIcon, POINT hotspot)
{
    if (image.isNull())
        return nullptr;
    auto icon = std::make_unique<Icon>();
    icon->image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    icon->isIcon = isIcon;
    icon->hotspot = hotspot;
    return reinterpret_cast<HICON>(Register(std::move(icon)));
}

std::atomic<halmora::gdi::StandardIconSource> gStandardIcons{nullptr};

QImage StandardIcon(uintptr_t id)
{
    const auto source = gStandardIcons.load();
    if (!source || id < 32512 || id > 32516)
        return {};
    return source(static_cast<int>(id), halmora::gdi::ScaleForDpi(32));
}

// A 32-bit top-down DIB section holding premultiplied pixels, for AlphaBlend.
HBITMAP PremultipliedDib(const QImage& image, HDC like)
{
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = image.width();
    bi.bmiHeader.biHeight = -image.height();
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP dib = CreateDIBSection(like, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!dib)
        return nullptr;
    for (int y = 0; y < image.height(); ++y)
        std::memcpy(static_cast<uint8_t*>(bits) + static_cast<ptrdiff_t>(y) * image.width() * 4, image.constScanLine(y),
                    static_cast<size_t>(image.width()) * 4);
    return dib;
}
} // namespace

namespace halmora::gdi
{
QImage IconToImage(HICON icon)
{
    auto* i = As<Icon>(icon, Kind::Icon);
    return i ? i->image : QImage();
}

HICON IconFromImage(const QImage& image) { return NewIcon(image, true, POINT{0, 0}); }

void SetStandardIconSource(StandardIconSource source) { gStandardIcons.store(source); }
} // namespace halmora::gdi

HICON LoadIconA(HINSTANCE instance, LPCSTR name)
{
    const auto id = reinterpret_cast<uintptr_t>(name);
    if (!id)
        return nullptr;
    if (!instance)
        return NewIcon(StandardIcon(id), true, POINT{0, 0});
    std::string base;
    if (id < 0x10000)
        base = std::to_string(id);
    else
    {
        base = name;
        // A resource name names a file of the icon folder and nothing outside it.
        if (base.empty() || base.find('/') != std::string::npos || base.find('\\') != std::string::npos || base == "." ||
            base == "..")
            return nullptr;
    }
    QImage image(QString::fromStdString(halmora::res::ResourceDir() + "/icons/" + base + ".png"));
    return NewIcon(image, true, POINT{0, 0});
}

HICON CreateIconIndirect(PICONINFO info)
{
    if (!info || (!info->hbmColor && !info->hbmMask))
        return nullptr;
    QImage color = halmora::gdi::BitmapToImage(info->hbmColor);
    auto* colorBitmap = As<Bitmap>(info->hbmColor, Kind::Bitmap);
    QImage mask = halmora::gdi::BitmapToImage(info->hbmMask);
    const bool monochrome = !info->hbmColor; // the mask's upper half is the AND mask, the lower the XOR image
    if (monochrome)
    {
        const int h = mask.height() / 2;
        color = mask.copy(0, h, mask.width(), h);
        mask = mask.copy(0, 0, mask.width(), h);
    }
    if (color.isNull())
        return nullptr;
    QImage argb(color.size(), QImage::Format_ARGB32_Premultiplied); // a 32-bit colour bitmap is premultiplied
    // A 32-bit colour bitmap whose alpha is not all zero carries its own transparency.
    bool hasAlpha = false;
    if (colorBitmap && colorBitmap->bpp == 32)
    {
        const Surface s = SurfaceOf(*colorBitmap);
        for (int y = 0; y < s.height && !hasAlpha; ++y)
            for (int x = 0; x < s.width && !hasAlpha; ++x)
                hasAlpha = (s.GetArgb(x, y) >> 24) != 0 && (s.GetArgb(x, y) >> 24) != 0xFF;
        if (hasAlpha)
            for (int y = 0; y < s.height; ++y)
                for (int x = 0; x < s.width; ++x)
                    argb.setPixel(x, y, s.GetArgb(x, y));
    }
    if (!hasAlpha)
        for (int y = 0; y < color.height(); ++y)
            for (int x = 0; x < color.width(); ++x)
            {
                const bool transparent = !mask.isNull() && mask.valid(x, y) && (mask.pixel(x, y) & 0xFFFFFF) != 0;
                argb.setPixel(x, y, transparent ? 0u : (0xFF000000u | (color.pixel(x, y) & 0xFFFFFF)));
            }
    return NewIcon(argb, info->fIcon != 0, POINT{static_cast<LONG>(info->xHotspot), static_cast<LONG>(info->yHotspot)});
}

HICON CopyIcon(HICON icon)
{
    auto* i = As<Icon>(icon, Kind::Icon);
    return i ? NewIcon(i->image, i->isIcon, i->hotspot) : nullptr;
}

BOOL DestroyIcon(HICON icon)
{
    auto* i = As<Icon>(icon, Kind::Icon);
    if (!i)
        return FALSE;
    Destroy(i);
    return TRUE;
}

BOOL GetIconInfo(HICON icon, PICONINFO info)
{
    auto* i = As<Icon>(icon, Kind::Icon);
    if (!i || !info)
        return FALSE;
    const QImage straight = i->image.convertToFormat(QImage::Format_ARGB32);
    info->fIcon = i->isIcon;
    info->xHotspot = static_cast<DWORD>(i->hotspot.x);
    info->yHotspot = static_cast<DWORD>(i->hotspot.y);
    HDC screen = CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
    info->hbmColor = PremultipliedDib(i->image, screen);
    DeleteDC(screen);
    std::vector<BYTE> maskBits(static_cast<size_t>((straight.width() + 15) / 16 * 2) * straight.height(), 0);
    const int stride = (straight.width() + 15) / 16 * 2;
    for (int y = 0; y < straight.height(); ++y)
        for (int x = 0; x < straight.width(); ++x)
            if (qAlpha(straight.pixel(x, y)) < 128)
                maskBits[static_cast<size_t>(y * stride + x / 8)] |= static_cast<BYTE>(0x80 >> (x % 8));
    info->hbmMask = CreateBitmap(straight.width(), straight.height(), 1, 1, maskBits.data());
    return info->hbmColor && info->hbmMask;
}

BOOL DrawIconEx(HDC hdc, int x, int y, HICON icon, int cx, int cy, UINT, HBRUSH background, UINT flags)
{
    auto* i = As<Icon>(icon, Kind::Icon);
    if (!i || !DcOf(hdc))
        return FALSE;
    if (cx == 0)
        cx = (flags & DI_DEFAULTSIZE) ? halmora::gdi::ScaleForDpi(32) : i->image.width();
    if (cy == 0)
        cy = (flags & DI_DEFAULTSIZE) ? halmora::gdi::ScaleForDpi(32) : i->image.height();
    if (background)
    {
        const RECT r{x, y, x + cx, y + cy};
        FillRect(hdc, &r, background);
    }
    if (!(flags & DI_NORMAL))
        flags |= DI_NORMAL;
    HDC src = CreateCompatibleDC(hdc);
    QImage image = i->image;
    if ((flags & DI_NORMAL) == DI_MASK)
    {
        // The mask alone: black where the icon is opaque, white where it is transparent.
        QImage mask(image.size(), QImage::Format_ARGB32_Premultiplied);
        for (int py = 0; py < image.height(); ++py)
            for (int px = 0; px < image.width(); ++px)
                mask.setPixel(px, py, qAlpha(image.pixel(px, py)) >= 128 ? 0xFF000000u : 0xFFFFFFFFu);
        image = mask;
    }
    HBITMAP dib = PremultipliedDib(image, hdc);
    HGDIOBJ old = SelectObject(src, dib);
    BOOL ok;
    if ((flags & DI_NORMAL) == DI_NORMAL)
        ok = AlphaBlend(hdc, x, y, cx, cy, src, 0, 0, image.width(), image.height(),
                        BLENDFUNCTION{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA});
    else
        ok = StretchBlt(hdc, x, y, cx, cy, src, 0, 0, image.width(), image.height(), SRCCOPY);
    SelectObject(src, old);
    DeleteObject(dib);
    DeleteDC(src);
    return ok;
}

BOOL DrawIcon(HDC hdc, int x, int y, HICON icon) { return DrawIconEx(hdc, x, y, icon, 0, 0, 0, nullptr, DI_NORMAL | DI_DEFAULTSIZE); }
