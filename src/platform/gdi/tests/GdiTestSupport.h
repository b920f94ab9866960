// Shared by the drawing tests: the application object text needs, and a small 32-bit
// canvas whose pixels are read straight from its DIB memory.
#pragma once

#include "platform/gdi/Gdi.h"
#include "platform/gdi/GdiSurface.h"

#include <QGuiApplication>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace gdi_test
{
inline void EnsureApp()
{
    static int argc = 1;
    static char name[] = "platform_gdi_tests";
    static char* argv[] = {name, nullptr};
    static QGuiApplication* app = new QGuiApplication(argc, argv);
    (void)app;
}

inline BITMAPINFO Header32(int width, int height)
{
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = width;
    bi.bmiHeader.biHeight = height;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    return bi;
}

// A memory DC holding a top-down 32-bit DIB section filled with `background`.
class Canvas
{
public:
    Canvas(int width, int height, COLORREF background = RGB(255, 255, 255)) : w(width), h(height)
    {
        EnsureApp();
        dc = CreateCompatibleDC(nullptr);
        BITMAPINFO bi = Header32(width, -height);
        bitmap = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, reinterpret_cast<void**>(&bits), nullptr, 0);
        old = SelectObject(dc, bitmap);
        Fill(background);
    }
    ~Canvas()
    {
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    void Fill(COLORREF c)
    {
        for (int i = 0; i < w * h; ++i) bits[i] = (uint32_t(GetRValue(c)) << 16) | (uint32_t(GetGValue(c)) << 8) | GetBValue(c);
    }
    // The pixel as COLORREF, read from memory (not through GetPixel).
    COLORREF At(int x, int y) const
    {
        const uint32_t v = bits[y * w + x];
        return RGB(static_cast<BYTE>(v >> 16), static_cast<BYTE>(v >> 8), static_cast<BYTE>(v));
    }
    int Count(COLORREF c) const
    {
        int n = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) n += At(x, y) == c;
        return n;
    }
    // The bounding box of pixels that differ from `background` (empty when none).
    RECT Ink(COLORREF background) const
    {
        RECT r{w, h, 0, 0};
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (At(x, y) != background)
                {
                    r.left = std::min<LONG>(r.left, x);
                    r.top = std::min<LONG>(r.top, y);
                    r.right = std::max<LONG>(r.right, x + 1);
                    r.bottom = std::max<LONG>(r.bottom, y + 1);
                }
        if (r.right == 0) r = RECT{0, 0, 0, 0};
        return r;
    }
    std::vector<uint32_t> Snapshot() const { return std::vector<uint32_t>(bits, bits + w * h); }

    int w, h;
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ old = nullptr;
    uint32_t* bits = nullptr;
};

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);
} // namespace gdi_test
