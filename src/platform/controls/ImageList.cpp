// Image lists: each image kept as its own ARGB image; drawn through the drawing layer's icons.
#include "platform/controls/ImageList.h"

#include "platform/gdi/GdiSurface.h"

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <mutex>
#include <vector>

struct ImageListHandle
{
    std::mutex m;
    int cx = 16;
    int cy = 16;
    UINT flags = 0;
    COLORREF background = CLR_NONE;
    std::vector<QImage> images; // ARGB32 premultiplied, cx by cy
};

namespace
{
QImage Blank(const ImageListHandle* l)
{
    QImage image(l->cx, l->cy, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

QColor ToQColor(COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }

// The images a strip holds, transparency applied: a mask image (white where transparent), a
// mask colour, or none (opaque unless the list keeps masks and the image has alpha).
std::vector<QImage> Split(const ImageListHandle* l, const QImage& strip, const QImage* mask, const COLORREF* maskColor)
{
    std::vector<QImage> out;
    if (strip.isNull() || l->cx <= 0)
        return out;
    const int count = std::max(1, strip.width() / l->cx);
    for (int n = 0; n < count; ++n)
    {
        QImage image = Blank(l);
        for (int y = 0; y < l->cy && y < strip.height(); ++y)
            for (int x = 0; x < l->cx && n * l->cx + x < strip.width(); ++x)
            {
                const int sx = n * l->cx + x;
                QRgb p = strip.pixel(sx, y) | 0xFF000000u;
                bool clear = false;
                if (l->flags & ILC_MASK)
                {
                    if (mask && !mask->isNull() && sx < mask->width() && y < mask->height())
                        clear = (mask->pixel(sx, y) & 0xFFFFFFu) != 0;
                    else if (maskColor)
                        clear = (p & 0xFFFFFFu) == (qRgb(GetRValue(*maskColor), GetGValue(*maskColor), GetBValue(*maskColor)) & 0xFFFFFFu);
                }
                image.setPixel(x, y, clear ? 0u : p);
            }
        out.push_back(std::move(image));
    }
    return out;
}

int Append(HIMAGELIST list, std::vector<QImage> images)
{
    if (!list || images.empty())
        return -1;
    std::lock_guard lock(list->m);
    const int first = static_cast<int>(list->images.size());
    for (QImage& i : images)
        list->images.push_back(std::move(i));
    return first;
}

// One image as it is drawn with `style` over `background` (CLR_NONE: none), blended with `blend`.
QImage Rendered(HIMAGELIST list, int index, UINT style, COLORREF background, COLORREF blend)
{
    std::lock_guard lock(list->m);
    if (index < 0 || index >= static_cast<int>(list->images.size()))
        return {};
    QImage image = list->images[static_cast<size_t>(index)];
    if (style & ILD_MASK)
    {
        // The mask: black where the image is opaque, white where it lets through.
        QImage mask(image.size(), QImage::Format_ARGB32_Premultiplied);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                mask.setPixel(x, y, qAlpha(image.pixel(x, y)) >= 128 ? 0xFF000000u : 0xFFFFFFFFu);
        return mask;
    }
    if (style & (ILD_BLEND25 | ILD_BLEND50))
    {
        QImage tinted = image;
        QPainter p(&tinted);
        p.setCompositionMode(QPainter::CompositionMode_SourceAtop);
        p.setOpacity((style & ILD_BLEND50) ? 0.5 : 0.25);
        p.fillRect(tinted.rect(), ToQColor(blend));
        p.end();
        image = tinted;
    }
    if (!(style & ILD_TRANSPARENT) && background != CLR_NONE)
    {
        QImage filled(image.size(), QImage::Format_ARGB32_Premultiplied);
        filled.fill(ToQColor(background));
        QPainter p(&filled);
        p.drawImage(0, 0, image);
        p.end();
        image = filled;
    }
    return image;
}
} // namespace

HIMAGELIST ImageList_Create(int cx, int cy, UINT flags, int initial, int grow)
{
    (void)grow;
    if (cx <= 0 || cy <= 0)
        return nullptr;
    auto* list = new ImageListHandle;
    list->cx = cx;
    list->cy = cy;
    list->flags = flags;
    list->images.reserve(static_cast<size_t>(std::max(0, initial)));
    return list;
}

BOOL ImageList_Destroy(HIMAGELIST list)
{
    if (!list)
        return FALSE;
    delete list;
    return TRUE;
}

int ImageList_GetImageCount(HIMAGELIST list)
{
    if (!list)
        return 0;
    std::lock_guard lock(list->m);
    return static_cast<int>(list->images.size());
}

BOOL ImageList_SetImageCount(HIMAGELIST list, UINT count)
{
    if (!list)
        return FALSE;
    std::lock_guard lock(list->m);
    list->images.resize(count, Blank(list));
    return TRUE;
}

int ImageList_Add(HIMAGELIST list, HBITMAP image, HBITMAP mask)
{
    if (!list)
        return -1;
    const QImage strip = halmora::gdi::BitmapToImage(image);
    const QImage maskImage = mask ? halmora::gdi::BitmapToImage(mask) : QImage();
    return Append(list, Split(list, strip, mask ? &maskImage : nullptr, nullptr));
}

int ImageList_AddMasked(HIMAGELIST list, HBITMAP image, COLORREF maskColor)
{
    if (!list)
        return -1;
    return Append(list, Split(list, halmora::gdi::BitmapToImage(image), nullptr, &maskColor));
}

int ImageList_ReplaceIcon(HIMAGELIST list, int index, HICON icon)
{
    if (!list)
        return -1;
    const QImage source = halmora::gdi::IconToImage(icon);
    if (source.isNull())
        return -1;
    QImage image = source.size() == QSize(list->cx, list->cy)
                       ? source.convertToFormat(QImage::Format_ARGB32_Premultiplied)
                       : source.scaled(list->cx, list->cy, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                             .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    std::lock_guard lock(list->m);
    if (index == -1)
    {
        list->images.push_back(std::move(image));
        return static_cast<int>(list->images.size()) - 1;
    }
    if (index < 0 || index >= static_cast<int>(list->images.size()))
        return -1;
    list->images[static_cast<size_t>(index)] = std::move(image);
    return index;
}

BOOL ImageList_Replace(HIMAGELIST list, int index, HBITMAP image, HBITMAP mask)
{
    if (!list)
        return FALSE;
    const QImage maskImage = mask ? halmora::gdi::BitmapToImage(mask) : QImage();
    std::vector<QImage> images = Split(list, halmora::gdi::BitmapToImage(image), mask ? &maskImage : nullptr, nullptr);
    std::lock_guard lock(list->m);
    if (images.empty() || index < 0 || index >= static_cast<int>(list->images.size()))
        return FALSE;
    list->images[static_cast<size_t>(index)] = std::move(images.front());
    return TRUE;
}

BOOL ImageList_Remove(HIMAGELIST list, int index)
{
    if (!list)
        return FALSE;
    std::lock_guard lock(list->m);
    if (index == -1)
    {
        list->images.clear();
        return TRUE;
    }
    if (index < 0 || index >= static_cast<int>(list->images.size()))
        return FALSE;
    list->images.erase(list->images.begin() + index);
    return TRUE;
}

BOOL ImageList_DrawEx(HIMAGELIST list, int index, HDC dc, int x, int y, int dx, int dy, COLORREF rgbBk,
                      COLORREF rgbFg, UINT style)
{
    if (!list || !dc)
        return FALSE;
    const COLORREF background = rgbBk == CLR_DEFAULT ? ImageList_GetBkColor(list) : rgbBk;
    const COLORREF blend = (rgbFg == CLR_DEFAULT || rgbFg == CLR_NONE) ? GetSysColor(COLOR_HIGHLIGHT) : rgbFg;
    QImage image = Rendered(list, index, style, background, blend);
    if (image.isNull())
        return FALSE;
    if ((dx > 0 && dx < image.width()) || (dy > 0 && dy < image.height()))
        image = image.copy(0, 0, dx > 0 ? std::min(dx, image.width()) : image.width(),
                           dy > 0 ? std::min(dy, image.height()) : image.height());
    HICON icon = halmora::gdi::IconFromImage(image);
    const BOOL ok = DrawIconEx(dc, x, y, icon, image.width(), image.height(), 0, nullptr, DI_NORMAL);
    DestroyIcon(icon);
    return ok;
}

BOOL ImageList_Draw(HIMAGELIST list, int index, HDC dc, int x, int y, UINT style)
{
    return ImageList_DrawEx(list, index, dc, x, y, 0, 0, CLR_DEFAULT, CLR_DEFAULT, style);
}

HICON ImageList_GetIcon(HIMAGELIST list, int index, UINT flags)
{
    if (!list)
        return nullptr;
    const QImage image = Rendered(list, index, flags | ILD_TRANSPARENT, CLR_NONE, GetSysColor(COLOR_HIGHLIGHT));
    return image.isNull() ? nullptr : halmora::gdi::IconFromImage(image);
}

BOOL ImageList_GetIconSize(HIMAGELIST list, int* cx, int* cy)
{
    if (!list || !cx || !cy)
        return FALSE;
    std::lock_guard lock(list->m);
    *cx = list->cx;
    *cy = list->cy;
    return TRUE;
}

BOOL ImageList_SetIconSize(HIMAGELIST list, int cx, int cy)
{
    if (!list || cx <= 0 || cy <= 0)
        return FALSE;
    std::lock_guard lock(list->m);
    list->cx = cx;
    list->cy = cy;
    list->images.clear();
    return TRUE;
}

COLORREF ImageList_SetBkColor(HIMAGELIST list, COLORREF color)
{
    if (!list)
        return CLR_NONE;
    std::lock_guard lock(list->m);
    const COLORREF old = list->background;
    list->background = color;
    return old;
}

COLORREF ImageList_GetBkColor(HIMAGELIST list)
{
    if (!list)
        return CLR_NONE;
    std::lock_guard lock(list->m);
    return list->background;
}

BOOL ImageList_GetImageInfo(HIMAGELIST list, int index, IMAGEINFO* info)
{
    if (!list || !info)
        return FALSE;
    std::lock_guard lock(list->m);
    if (index < 0 || index >= static_cast<int>(list->images.size()))
        return FALSE;
    *info = IMAGEINFO{};
    info->rcImage = RECT{0, 0, list->cx, list->cy};
    return TRUE;
}

HIMAGELIST ImageList_Duplicate(HIMAGELIST list)
{
    if (!list)
        return nullptr;
    std::lock_guard lock(list->m);
    auto* copy = new ImageListHandle;
    copy->cx = list->cx;
    copy->cy = list->cy;
    copy->flags = list->flags;
    copy->background = list->background;
    copy->images = list->images;
    return copy;
}
