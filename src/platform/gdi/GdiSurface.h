// The accessor between the drawing interface and the window stand-in: a device context over
// a window's backing image, and the image of a bitmap for the controls that show one.
// The only GDI header that names a Qt type; engine code never includes it.
#pragma once

#include "platform/base/WinTypes.h"

class QFont;
class QImage;
class QRegion;

namespace halmora::gdi
{
// A device context that draws into `surface` (converted to QImage::Format_RGB32 or
// Format_ARGB32_Premultiplied when it is neither). `clip`, when given, is the paint rectangle
// in surface pixels: nothing outside it is touched, whatever the caller selects. The image
// must outlive the DC. Thread: the user-interface thread.
HDC CreateSurfaceDC(QImage* surface, const RECT* clip);
// The same with a paint region (a window's update region); an empty region lets nothing through.
HDC CreateSurfaceDC(QImage* surface, const QRegion& clip);
// Ends a DC made by CreateSurfaceDC; the objects selected into it stay with their owners.
void DestroySurfaceDC(HDC hdc);

// The area of a region handle (device coordinates); false for anything but a region.
bool RegionArea(HRGN region, QRegion* out);
// Replaces a region's area; false for anything but a region.
bool SetRegionArea(HRGN region, const QRegion& area);

// A copy of a bitmap's pixels as a top-down Format_RGB32 image (a null image when the handle
// is not a bitmap).
QImage BitmapToImage(HBITMAP bitmap);
// A 32-bit bitmap holding a copy of `image`.
HBITMAP BitmapFromImage(const QImage& image);

// An icon's image (ARGB32 premultiplied; null for anything but an icon), and a new icon of an image.
QImage IconToImage(HICON icon);
HICON IconFromImage(const QImage& image);
// The desktop's standard icons (IDI_* ids) at a size: the window layer gives them (they come
// from Qt's style); without it LoadIcon(null, IDI_*) answers null.
using StandardIconSource = QImage (*)(int id, int size);
void SetStandardIconSource(StandardIconSource source);

// The Qt font a font handle stands for (pixel sizes as the handle has them); the default GUI
// font for anything but a font.
QFont FontToQFont(HFONT font);

// Loads the pinned font set once (idempotent). Needs a QGuiApplication.
void EnsureFonts();
} // namespace halmora::gdi
