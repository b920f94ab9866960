// The accessor between the drawing interface and the window stand-in: a device context over
// a window's backing image, and the image of a bitmap for the controls that show one.
// The only GDI header that names a Qt type; engine code never includes it.
#pragma once

#include "platform/base/WinTypes.h"

class QImage;

namespace halmora::gdi
{
// A device context that draws into `surface` (converted to QImage::Format_RGB32 or
// Format_ARGB32_Premultiplied when it is neither). `clip`, when given, is the paint rectangle
// in surface pixels: nothing outside it is touched, whatever the caller selects. The image
// must outlive the DC. Thread: the user-interface thread.
HDC CreateSurfaceDC(QImage* surface, const RECT* clip);
// Ends a DC made by CreateSurfaceDC; the objects selected into it stay with their owners.
void DestroySurfaceDC(HDC hdc);

// A copy of a bitmap's pixels as a top-down Format_RGB32 image (a null image when the handle
// is not a bitmap).
QImage BitmapToImage(HBITMAP bitmap);
// A 32-bit bitmap holding a copy of `image`.
HBITMAP BitmapFromImage(const QImage& image);

// Loads the pinned font set once (idempotent). Needs a QGuiApplication.
void EnsureFonts();
} // namespace halmora::gdi
