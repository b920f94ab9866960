// The drawing helpers of the window system that sit on top of GDI: tabbed text, state
// drawing, grey strings, and the visibility and bitmap-bits calls.
#include "platform/gdi/GdiInternal.h"

#include <QFontMetrics>

#include <algorithm>
#include <cstring>

using namespace halmora::gdi::detail;

namespace
{
// Lays out text at tab stops; draws it when `draw`. Returns the extent.
SIZE TabbedText(HDC hdc, int x, int y, LPCSTR text, int count, int tabPositions, const INT* tabStops, int tabOrigin, bool draw)
{
    SIZE none{0, 0};
    Dc* dc = DcOf(hdc);
    if (!dc || (!text && count > 0) || count < 0) return none;
    Font* f = FontOf(*dc);
    if (!f) return none;
    const QFontMetrics fm(f->qfont);
    const int spacing = tabPositions == 1 && tabStops ? std::max(1, tabStops[0]) : 8 * std::max(1, fm.averageCharWidth());
    const bool list = tabPositions > 1 && tabStops;
    auto nextStop = [&](int pos) {
        if (list)
            for (int i = 0; i < tabPositions; ++i)
                if (tabOrigin + tabStops[i] - x > pos) return tabOrigin + tabStops[i] - x;
        return (pos / spacing + 1) * spacing;
    };
    std::vector<TextRun> runs;
    const QStringList parts = ToQString(text, count).split(QLatin1Char('\t'));
    int pos = 0;
    for (int i = 0; i < parts.size(); ++i)
    {
        if (i > 0) pos = nextStop(pos);
        runs.push_back({parts[i], pos});
        pos += fm.horizontalAdvance(parts[i]);
    }
    const SIZE extent{pos, f->ascent + f->descent};
    if (draw) DrawLine(*dc, *f, ToDevice(*dc, x, y), runs, pos, dc->st.bkMode == OPAQUE, nullptr, 0, 0);
    return extent;
}

COLORREF BrushColor(HBRUSH brush, COLORREF fallback)
{
    auto* b = As<Brush>(brush, Kind::Brush);
    return b && b->style != BS_NULL ? b->color : fallback;
}

// Draws the ink of a bitmap (its darker pixels) in one colour at (x, y): the monochrome
// and embossed forms of state drawing.
void BitmapInk(HDC hdc, HBITMAP bitmap, int x, int y, int cx, int cy, COLORREF color)
{
    Dc* dc = DcOf(hdc);
    auto* bm = As<Bitmap>(bitmap, Kind::Bitmap);
    if (!dc || !bm) return;
    const Surface src = SurfaceOf(*bm);
    std::vector<QPoint> ink;
    const QPoint o = ToDevice(*dc, x, y);
    for (int py = 0; py < std::min(cy, src.height); ++py)
        for (int px = 0; px < std::min(cx, src.width); ++px)
        {
            const uint32_t v = src.Get(px, py);
            if (((v >> 16 & 0xFF) + (v >> 8 & 0xFF) + (v & 0xFF)) / 3 < 0xC0) ink.emplace_back(o.x() + px, o.y() + py);
        }
    FillArea(*dc, RegionFromPixels(std::move(ink)), ToRgb(color), R2_COPYPEN);
}
} // namespace

LONG TabbedTextOutA(HDC hdc, int x, int y, LPCSTR text, int count, int tabPositions, const INT* tabStops, int tabOrigin)
{
    const SIZE s = TabbedText(hdc, x, y, text, count, tabPositions, tabStops, tabOrigin, true);
    return MAKELONG(static_cast<WORD>(s.cx), static_cast<WORD>(s.cy));
}

DWORD GetTabbedTextExtentA(HDC hdc, LPCSTR text, int count, int tabPositions, const INT* tabStops)
{
    const SIZE s = TabbedText(hdc, 0, 0, text, count, tabPositions, tabStops, 0, false);
    return static_cast<DWORD>(MAKELONG(static_cast<WORD>(s.cx), static_cast<WORD>(s.cy)));
}

BOOL DrawStateA(HDC hdc, HBRUSH fore, DRAWSTATEPROC callback, LPARAM data, WPARAM wData, int x, int y, int cx, int cy, UINT flags)
{
    Dc* dc = DcOf(hdc);
    if (!dc) return FALSE;
    const UINT type = flags & 0x000F;
    const bool disabled = flags & DSS_DISABLED;
    const bool mono = flags & DSS_MONO;
    switch (type)
    {
    case DST_TEXT:
    case DST_PREFIXTEXT:
    {
        const auto* text = reinterpret_cast<LPCSTR>(data);
        if (!text) return FALSE;
        const int length = wData ? static_cast<int>(wData) : -1;
        UINT format = DT_SINGLELINE | DT_NOCLIP | (type == DST_TEXT ? DT_NOPREFIX : 0);
        if (flags & DSS_HIDEPREFIX) format |= DT_HIDEPREFIX;
        RECT r{x, y, x + cx, y + cy};
        if (cx == 0 || cy == 0)
        {
            DrawTextA(hdc, text, length, &r, format | DT_CALCRECT);
            r = RECT{x, y, x + (r.right - r.left), y + (r.bottom - r.top)};
        }
        if (flags & DSS_RIGHT) format |= DT_RIGHT;
        const COLORREF oldText = dc->st.textColor;
        const int oldMode = SetBkMode(hdc, TRANSPARENT);
        auto pass = [&](int dx, int dy, COLORREF color) {
            dc->st.textColor = color;
            RECT at{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
            DrawTextA(hdc, text, length, &at, format);
        };
        if (disabled)
        {
            pass(1, 1, GetSysColor(COLOR_3DHILIGHT));
            pass(0, 0, GetSysColor(COLOR_3DSHADOW));
        }
        else
            pass(0, 0, mono ? BrushColor(fore, oldText) : oldText);
        dc->st.textColor = oldText;
        SetBkMode(hdc, oldMode);
        return TRUE;
    }
    case DST_BITMAP:
    {
        auto bitmap = reinterpret_cast<HBITMAP>(data);
        auto* bm = As<Bitmap>(bitmap, Kind::Bitmap);
        if (!bm) return FALSE;
        if (cx == 0 || cy == 0)
        {
            cx = bm->width;
            cy = bm->height;
        }
        if (disabled)
        {
            BitmapInk(hdc, bitmap, x + 1, y + 1, cx, cy, GetSysColor(COLOR_3DHILIGHT));
            BitmapInk(hdc, bitmap, x, y, cx, cy, GetSysColor(COLOR_3DSHADOW));
            return TRUE;
        }
        if (mono)
        {
            BitmapInk(hdc, bitmap, x, y, cx, cy, BrushColor(fore, 0));
            return TRUE;
        }
        HDC mem = CreateCompatibleDC(hdc);
        HGDIOBJ old = SelectObject(mem, bitmap);
        const BOOL ok = old && BitBlt(hdc, x, y, cx, cy, mem, 0, 0, SRCCOPY);
        if (old) SelectObject(mem, old);
        DeleteDC(mem);
        return ok;
    }
    case DST_COMPLEX: return callback ? callback(hdc, data, wData, cx, cy) : FALSE;
    default: return FALSE; // icons belong to the icon owner
    }
}

BOOL GrayStringA(HDC hdc, HBRUSH brush, GRAYSTRINGPROC callback, LPARAM data, int count, int x, int y, int, int)
{
    Dc* dc = DcOf(hdc);
    if (!dc) return FALSE;
    const COLORREF oldText = SetTextColor(hdc, BrushColor(brush, GetSysColor(COLOR_GRAYTEXT)));
    BOOL ok = FALSE;
    if (callback) ok = callback(hdc, data, count);
    else if (data)
    {
        const auto* text = reinterpret_cast<LPCSTR>(data);
        ok = TextOutA(hdc, x, y, text, count > 0 ? count : static_cast<int>(std::strlen(text)));
    }
    SetTextColor(hdc, oldText);
    return ok;
}

BOOL PtVisible(HDC hdc, int x, int y)
{
    Dc* dc = DcOf(hdc);
    if (!dc) return FALSE;
    const Surface s = SurfaceOfDc(*dc);
    return s.Valid() && ClipOf(*dc, s).contains(ToDevice(*dc, x, y));
}

BOOL RectVisible(HDC hdc, const RECT* rect)
{
    Dc* dc = DcOf(hdc);
    if (!dc || !rect) return FALSE;
    const Surface s = SurfaceOfDc(*dc);
    return s.Valid() && ClipOf(*dc, s).intersects(ToDevice(*dc, *rect));
}

int Escape(HDC, int, int, LPCSTR, LPVOID) { return 0; }

namespace
{
LONG BitmapBits(HBITMAP bitmap, LONG size, uint8_t* bits, bool read)
{
    auto* bm = As<Bitmap>(bitmap, Kind::Bitmap);
    if (!bm || !bits || size <= 0) return 0;
    const Surface s = SurfaceOf(*bm);
    const int rowBytes = static_cast<int>(((static_cast<int64_t>(bm->width) * bm->bpp + 15) / 16) * 2);
    const int usable = std::min(rowBytes, bm->stride);
    LONG done = 0;
    for (int y = 0; y < bm->height && done + rowBytes <= size; ++y)
    {
        if (read)
        {
            std::memcpy(bits + done, s.Row(y), static_cast<size_t>(usable));
            std::memset(bits + done + usable, 0, static_cast<size_t>(rowBytes - usable));
        }
        else
            std::memcpy(s.Row(y), bits + done, static_cast<size_t>(usable));
        done += rowBytes;
    }
    return done;
}
} // namespace

LONG GetBitmapBits(HBITMAP bitmap, LONG size, LPVOID bits) { return BitmapBits(bitmap, size, static_cast<uint8_t*>(bits), true); }

LONG SetBitmapBits(HBITMAP bitmap, DWORD size, const void* bits)
{
    return BitmapBits(bitmap, static_cast<LONG>(std::min<DWORD>(size, 0x7FFFFFFF)), static_cast<uint8_t*>(const_cast<void*>(bits)), false);
}
