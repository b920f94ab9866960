// Lines, shapes, rectangle fills, edges and single pixels. One-pixel lines and rectangles are
// drawn by our own loops so that the original end-point and edge rules hold to the pixel;
// curves and wide pens are rasterised by Qt into a coverage mask and then painted through
// the raster operation like everything else.
#include "platform/gdi/GdiInternal.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygon>

#include <algorithm>
#include <cstdlib>

using namespace halmora::gdi::detail;

namespace
{
// Cosmetic pen styles in pixels: on, off, on, off...
struct DashPattern
{
    int count = 0;
    int lengths[6] = {};
};

DashPattern PatternOf(int style)
{
    switch (style)
    {
    case PS_DASH: return {2, {18, 6}};
    case PS_DOT: return {2, {3, 3}};
    case PS_DASHDOT: return {4, {9, 6, 3, 6}};
    case PS_DASHDOTDOT: return {6, {9, 3, 3, 3, 3, 3}};
    default: return {};
    }
}

struct LinePainter
{
    LinePainter(Dc& d) : dc(d), surface(SurfaceOfDc(d))
    {
        if (surface.Valid()) clip = ClipOf(dc, surface);
        pen = dc.st.pen;
        color = ToRgb(PenColor(dc));
        pattern = PatternOf(pen ? pen->style : PS_NULL);
        for (int i = 0; i < pattern.count; ++i) period += pattern.lengths[i];
    }

    bool Null() const { return !pen || pen->style == PS_NULL; }
    bool Wide() const { return pen && pen->width > 1; }

    void Plot(int x, int y)
    {
        uint32_t c = color;
        bool draw = true;
        if (period > 0)
        {
            int at = stylePos % period;
            int i = 0;
            while (at >= pattern.lengths[i]) at -= pattern.lengths[i++];
            if (i & 1)
            {
                // Gaps of a styled pen take the background colour in opaque mode.
                draw = dc.st.bkMode == OPAQUE;
                c = ToRgb(dc.st.bkColor);
            }
            ++stylePos;
        }
        if (draw && surface.Contains(x, y) && clip.contains(QPoint(x, y)))
            surface.Set(x, y, ApplyRop2(dc.st.rop2, c, surface.Get(x, y)));
    }

    // Bresenham from a to b; b itself is left out.
    void Segment(QPoint a, QPoint b)
    {
        const int dx = std::abs(b.x() - a.x()), dy = std::abs(b.y() - a.y());
        const int sx = a.x() < b.x() ? 1 : -1, sy = a.y() < b.y() ? 1 : -1;
        int err = dx - dy;
        int x = a.x(), y = a.y();
        for (int i = std::max(dx, dy); i > 0; --i)
        {
            Plot(x, y);
            const int e2 = 2 * err;
            if (e2 > -dy)
            {
                err -= dy;
                x += sx;
            }
            if (e2 < dx)
            {
                err += dx;
                y += sy;
            }
        }
    }

    // A wide pen is a geometric pen: round ends and joins, end points included.
    void WidePath(const QPolygon& points, bool closed)
    {
        const QRect box = VisibleBox(dc, points.boundingRect().adjusted(-pen->width, -pen->width, pen->width + 1, pen->width + 1));
        if (box.isEmpty()) return;
        QImage mask = NewMask(box.width(), box.height());
        {
            QPainter p(&mask);
            p.setPen(QPen(Qt::white, pen->width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            QPolygonF poly;
            for (const QPoint& pt : points) poly << QPointF(pt.x() - box.left() + 0.5, pt.y() - box.top() + 0.5);
            if (closed) p.drawPolygon(poly);
            else p.drawPolyline(poly);
        }
        PaintMask(dc, mask, box.topLeft(), nullptr, color, dc.st.rop2, false, nullptr);
    }

    void Path(const QPolygon& points, bool closed)
    {
        if (Null() || points.size() < 2) return;
        if (Wide()) return WidePath(points, closed);
        for (int i = 1; i < points.size(); ++i) Segment(points[i - 1], points[i]);
        if (closed) Segment(points.back(), points.front());
    }

    Dc& dc;
    Surface surface;
    QRegion clip;
    const Pen* pen = nullptr;
    uint32_t color = 0;
    DashPattern pattern;
    int period = 0;
    int stylePos = 0;
};

QPolygon DevicePolygon(const Dc& dc, const POINT* points, int count)
{
    QPolygon poly;
    for (int i = 0; i < count; ++i) poly << ToDevice(dc, points[i].x, points[i].y);
    return poly;
}

// Fills and outlines a shape drawn by Qt in the box [left, right) x [top, bottom) (device):
// the brush fills the inside, the pen outlines it, and no pixel is painted twice, so XOR
// drawing of a shape stays reversible.
template <class Draw> void PaintShape(Dc& dc, QRect box, Draw draw)
{
    if (box.width() <= 0 || box.height() <= 0) return;
    const Pen* pen = dc.st.pen;
    const bool hasPen = pen && pen->style != PS_NULL;
    const int w = hasPen ? pen->width : 0;
    if (hasPen && pen->style == PS_INSIDEFRAME && w > 1) box.adjust(w / 2, w / 2, -(w - 1) / 2, -(w - 1) / 2);
    const QRect area = VisibleBox(dc, box.adjusted(-w, -w, w, w));
    if (area.isEmpty()) return;
    const QRectF shape(box.left() - area.left() + 0.5, box.top() - area.top() + 0.5, box.width() - 1, box.height() - 1);
    QRegion outline;
    if (hasPen)
    {
        QImage mask = NewMask(area.width(), area.height());
        {
            QPainter p(&mask);
            p.setPen(QPen(Qt::white, w > 1 ? w : 0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            p.setBrush(Qt::NoBrush);
            draw(p, shape);
        }
        outline = RegionFromMask(mask, area.topLeft());
    }
    QImage fill = NewMask(area.width(), area.height());
    {
        QPainter p(&fill);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        draw(p, shape);
    }
    const QRegion inside = RegionFromMask(fill, area.topLeft()) - outline;
    FillArea(dc, inside, BrushSampler(dc, dc.st.brush), dc.st.rop2);
    if (hasPen) FillArea(dc, outline, ToRgb(PenColor(dc)), dc.st.rop2);
}

HBRUSH ResolveBrush(HBRUSH brush)
{
    // The original accepts a system colour index + 1 in place of a brush.
    const auto v = reinterpret_cast<uintptr_t>(brush);
    if (v > 0 && v <= 31) return GetSysColorBrush(static_cast<int>(v) - 1);
    return brush;
}
} // namespace

BOOL MoveToEx(HDC hdc, int x, int y, LPPOINT old)
{
    Dc* dc = DcOf(hdc);
    if (!dc) return FALSE;
    if (old) *old = dc->st.position;
    dc->st.position = POINT{x, y};
    return TRUE;
}

BOOL LineTo(HDC hdc, int x, int y)
{
    Dc* dc = DcOf(hdc);
    if (!dc) return FALSE;
    LinePainter lp(*dc);
    lp.Path(QPolygon(QVector<QPoint>{ToDevice(*dc, dc->st.position.x, dc->st.position.y), ToDevice(*dc, x, y)}), false);
    dc->st.position = POINT{x, y};
    return TRUE;
}

BOOL Polyline(HDC hdc, const POINT* points, int count)
{
    Dc* dc = DcOf(hdc);
    if (!dc || !points || count < 2) return FALSE;
    LinePainter lp(*dc);
    lp.Path(DevicePolygon(*dc, points, count), false);
    return TRUE;
}

BOOL PolyPolyline(HDC hdc, const POINT* points, const DWORD* counts, DWORD polylines)
{
    Dc* dc = DcOf(hdc);
    if (!dc || !points || !counts) return FALSE;
    for (DWORD i = 0; i < polylines; ++i)
    {
        if (counts[i] < 2) return FALSE;
        LinePainter lp(*dc);
        lp.Path(DevicePolygon(*dc, points, static_cast<int>(counts[i])), false);
        points += counts[i];
    }
    return TRUE;
}

BOOL Polygon(HDC hdc, const POINT* points, int count)
{
    Dc* dc = DcOf(hdc);
    if (!dc || !points || count < 2) return FALSE;
    const QPolygon poly = DevicePolygon(*dc, points, count);
    const QRect box = VisibleBox(*dc, poly.boundingRect().adjusted(0, 0, 1, 1));
    QImage mask = NewMask(box.width(), box.height());
    if (!box.isEmpty())
    {
        QPainter p(&mask);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawPolygon(poly.translated(-box.topLeft()), dc->st.polyFillMode == WINDING ? Qt::WindingFill : Qt::OddEvenFill);
    }
    BrushSampler brush(*dc, dc->st.brush);
    if (!box.isEmpty()) PaintMask(*dc, mask, box.topLeft(), &brush, 0, dc->st.rop2, false, nullptr);
    LinePainter lp(*dc);
    lp.Path(poly, true);
    return TRUE;
}

BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom)
{
    Dc* dc = DcOf(hdc);
    if (!dc) return FALSE;
    const QRect r = ToDevice(*dc, RECT{left, top, right, bottom});
    if (r.width() <= 0 || r.height() <= 0) return TRUE;
    const Pen* pen = dc->st.pen;
    BrushSampler brush(*dc, dc->st.brush);
    if (!pen || pen->style == PS_NULL)
    {
        // Without a pen the filled area is one pixel smaller, as on the original.
        FillArea(*dc, QRegion(r.adjusted(0, 0, -1, -1)), brush, dc->st.rop2);
        return TRUE;
    }
    const int w = pen->width;
    QRect frame = r; // the pen's centre line runs on the first and last row and column
    if (pen->style == PS_INSIDEFRAME && w > 1) frame = r.adjusted(w / 2, w / 2, -(w - 1) / 2, -(w - 1) / 2);
    if (w <= 1)
    {
        FillArea(*dc, QRegion(frame.adjusted(1, 1, -1, -1)), brush, dc->st.rop2);
        LinePainter lp(*dc);
        lp.Path(QPolygon(QVector<QPoint>{frame.topLeft(), frame.topRight(), frame.bottomRight(), frame.bottomLeft()}), true);
    }
    else
    {
        const QRect outer(frame.left() - w / 2, frame.top() - w / 2, frame.width() - 1 + w, frame.height() - 1 + w);
        const QRect inner = outer.adjusted(w, w, -w, -w);
        FillArea(*dc, QRegion(inner), brush, dc->st.rop2);
        FillArea(*dc, QRegion(outer) - QRegion(inner), ToRgb(PenColor(*dc)), dc->st.rop2);
    }
    return TRUE;
}

BOOL Ellipse(HDC hdc, int left, int top, int right, int bottom)
{
    Dc* dc = DcOf(hdc);
    if (!dc) return FALSE;
    PaintShape(*dc, ToDevice(*dc, RECT{left, top, right, bottom}), [](QPainter& p, const QRectF& r) { p.drawEllipse(r); });
    return TRUE;
}

BOOL RoundRect(HDC hdc, int left, int top, int right, int bottom, int width, int height)
{
    Dc* dc = DcOf(hdc);
    if (!dc) return FALSE;
    PaintShape(*dc, ToDevice(*dc, RECT{left, top, right, bottom}), [&](QPainter& p, const QRectF& r) {
        p.drawRoundedRect(r, std::abs(width) / 2.0, std::abs(height) / 2.0);
    });
    return TRUE;
}

int FillRect(HDC hdc, const RECT* rect, HBRUSH brush)
{
    Dc* dc = DcOf(hdc);
    auto* b = As<Brush>(ResolveBrush(brush), Kind::Brush);
    if (!dc || !rect || !b) return 0;
    FillArea(*dc, QRegion(ToDevice(*dc, *rect)), BrushSampler(*dc, b), R2_COPYPEN);
    return 1;
}

int FrameRect(HDC hdc, const RECT* rect, HBRUSH brush)
{
    Dc* dc = DcOf(hdc);
    auto* b = As<Brush>(ResolveBrush(brush), Kind::Brush);
    if (!dc || !rect || !b) return 0;
    const QRect r = ToDevice(*dc, *rect);
    if (r.isEmpty()) return 1;
    FillArea(*dc, QRegion(r) - QRegion(r.adjusted(1, 1, -1, -1)), BrushSampler(*dc, b), R2_COPYPEN);
    return 1;
}

BOOL InvertRect(HDC hdc, const RECT* rect)
{
    Dc* dc = DcOf(hdc);
    if (!dc || !rect) return FALSE;
    FillArea(*dc, QRegion(ToDevice(*dc, *rect)), 0, R2_NOT);
    return TRUE;
}

BOOL DrawFocusRect(HDC hdc, const RECT* rect)
{
    Dc* dc = DcOf(hdc);
    if (!dc || !rect) return FALSE;
    const QRect r = ToDevice(*dc, *rect);
    if (r.isEmpty()) return TRUE;
    // Every other pixel of the frame is inverted; each frame pixel is visited once.
    std::vector<QPoint> dots;
    const QRegion frame = QRegion(r) - QRegion(r.adjusted(1, 1, -1, -1));
    for (const QRect& part : frame)
        for (int y = part.top(); y <= part.bottom(); ++y)
            for (int x = part.left(); x <= part.right(); ++x)
                if (((x + y) & 1) == 0) dots.emplace_back(x, y);
    FillArea(*dc, RegionFromPixels(std::move(dots)), 0, R2_NOT);
    return TRUE;
}

BOOL DrawEdge(HDC hdc, LPRECT rect, UINT edge, UINT flags)
{
    Dc* dc = DcOf(hdc);
    if (!dc || !rect) return FALSE;
    QRect r = ToDevice(*dc, *rect);
    auto line = [&](QRect part, int sysColor) { FillArea(*dc, QRegion(part), ToRgb(GetSysColor(sysColor)), R2_COPYPEN); };
    // One ring per border part: the top-left sides first, the bottom-right sides over them.
    auto ring = [&](int topLeft, int bottomRight) {
        if (r.width() <= 0 || r.height() <= 0) return;
        if (flags & BF_TOP) line(QRect(r.left(), r.top(), r.width() - 1, 1), topLeft);
        if (flags & BF_LEFT) line(QRect(r.left(), r.top(), 1, r.height() - 1), topLeft);
        if (flags & BF_BOTTOM) line(QRect(r.left(), r.bottom(), r.width(), 1), bottomRight);
        if (flags & BF_RIGHT) line(QRect(r.right(), r.top(), 1, r.height()), bottomRight);
        r.adjust((flags & BF_LEFT) ? 1 : 0, (flags & BF_TOP) ? 1 : 0, (flags & BF_RIGHT) ? -1 : 0, (flags & BF_BOTTOM) ? -1 : 0);
    };
    const bool flat = flags & (BF_FLAT | BF_MONO);
    if (edge & (BDR_RAISEDOUTER | BDR_SUNKENOUTER))
    {
        if (flat) ring(flags & BF_MONO ? COLOR_WINDOWFRAME : COLOR_BTNSHADOW, flags & BF_MONO ? COLOR_WINDOWFRAME : COLOR_BTNSHADOW);
        else if (edge & BDR_RAISEDOUTER) ring(COLOR_3DLIGHT, COLOR_3DDKSHADOW);
        else ring(COLOR_BTNSHADOW, COLOR_BTNHIGHLIGHT);
    }
    if (edge & (BDR_RAISEDINNER | BDR_SUNKENINNER))
    {
        if (flat) ring(flags & BF_MONO ? COLOR_WINDOW : COLOR_BTNFACE, flags & BF_MONO ? COLOR_WINDOW : COLOR_BTNFACE);
        else if (edge & BDR_RAISEDINNER) ring(COLOR_BTNHIGHLIGHT, COLOR_BTNSHADOW);
        else ring(COLOR_3DDKSHADOW, COLOR_3DLIGHT);
    }
    if ((flags & BF_MIDDLE) && r.width() > 0 && r.height() > 0) line(r, flags & BF_MONO ? COLOR_WINDOW : COLOR_BTNFACE);
    if (flags & BF_ADJUST)
    {
        const QRect orig = ToDevice(*dc, *rect);
        rect->left += r.left() - orig.left();
        rect->top += r.top() - orig.top();
        rect->right -= orig.right() - r.right();
        rect->bottom -= orig.bottom() - r.bottom();
    }
    return TRUE;
}

COLORREF SetPixel(HDC hdc, int x, int y, COLORREF color)
{
    Dc* dc = DcOf(hdc);
    if (!dc) return CLR_INVALID;
    Surface s = SurfaceOfDc(*dc);
    const QPoint p = ToDevice(*dc, x, y);
    if (!s.Valid() || !ClipOf(*dc, s).contains(p)) return CLR_INVALID;
    s.Set(p.x(), p.y(), ToRgb(PlainColor(color)));
    return ToColorRef(s.Get(p.x(), p.y()));
}

BOOL SetPixelV(HDC hdc, int x, int y, COLORREF color) { return SetPixel(hdc, x, y, color) != CLR_INVALID; }

COLORREF GetPixel(HDC hdc, int x, int y)
{
    Dc* dc = DcOf(hdc);
    if (!dc) return CLR_INVALID;
    Surface s = SurfaceOfDc(*dc);
    const QPoint p = ToDevice(*dc, x, y);
    if (!s.Valid() || !ClipOf(*dc, s).contains(p)) return CLR_INVALID;
    return ToColorRef(s.Get(p.x(), p.y()));
}
