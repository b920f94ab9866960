// Regions: exact integer rectangle sets, in device coordinates.
#include "platform/gdi/GdiInternal.h"

#include <QPainter>
#include <QPolygon>

#include <algorithm>

using namespace halmora::gdi::detail;

namespace
{
constexpr int64_t kMaxRegionMaskPixels = int64_t{1} << 24;

HRGN NewRegion(const QRegion& r)
{
    auto reg = std::make_unique<Region>();
    reg->rgn = r;
    return reinterpret_cast<HRGN>(Register(std::move(reg)));
}

Region* RegionOf(HRGN h) { return As<Region>(h, Kind::Region); }

// Shapes with curved edges are rasterised once and read back as rows of spans, so the
// region holds exactly the pixels a fill of the same shape paints.
template <class Draw> HRGN ShapeRegion(int left, int top, int right, int bottom, Draw draw)
{
    const QRect box = ToQRect(RECT{left, top, right, bottom});
    if (box.isEmpty()) return NewRegion(QRegion());
    // Beyond any screen: the rectangle's own ellipse stands in rather than a huge mask.
    if (static_cast<int64_t>(box.width()) * box.height() > kMaxRegionMaskPixels) return NewRegion(QRegion(box, QRegion::Ellipse));
    QImage mask = NewMask(box.width(), box.height());
    {
        QPainter p(&mask);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        draw(p, QRectF(0, 0, box.width(), box.height()));
    }
    return NewRegion(RegionFromMask(mask, box.topLeft()));
}
} // namespace

HRGN CreateRectRgn(int left, int top, int right, int bottom) { return NewRegion(QRegion(ToQRect(RECT{left, top, right, bottom}))); }

HRGN CreateRectRgnIndirect(const RECT* rect) { return rect ? CreateRectRgn(rect->left, rect->top, rect->right, rect->bottom) : nullptr; }

HRGN CreateRoundRectRgn(int left, int top, int right, int bottom, int width, int height)
{
    return ShapeRegion(left, top, right, bottom, [&](QPainter& p, const QRectF& r) {
        p.drawRoundedRect(r, std::abs(width) / 2.0, std::abs(height) / 2.0);
    });
}

HRGN CreateEllipticRgn(int left, int top, int right, int bottom)
{
    return ShapeRegion(left, top, right, bottom, [](QPainter& p, const QRectF& r) { p.drawEllipse(r); });
}

HRGN CreatePolygonRgn(const POINT* points, int count, int fillMode)
{
    if (!points || count < 2) return nullptr;
    QPolygon poly;
    for (int i = 0; i < count; ++i) poly << QPoint(points[i].x, points[i].y);
    return NewRegion(QRegion(poly, fillMode == WINDING ? Qt::WindingFill : Qt::OddEvenFill));
}

int CombineRgn(HRGN dest, HRGN src1, HRGN src2, int mode)
{
    Region* d = RegionOf(dest);
    Region* a = RegionOf(src1);
    if (!d || !a) return ERROR;
    if (mode == RGN_COPY)
    {
        d->rgn = a->rgn;
        return RegionKind(d->rgn);
    }
    Region* b = RegionOf(src2);
    if (!b) return ERROR;
    switch (mode)
    {
    case RGN_AND: d->rgn = a->rgn & b->rgn; break;
    case RGN_OR: d->rgn = a->rgn | b->rgn; break;
    case RGN_XOR: d->rgn = a->rgn ^ b->rgn; break;
    case RGN_DIFF: d->rgn = a->rgn - b->rgn; break;
    default: return ERROR;
    }
    return RegionKind(d->rgn);
}

BOOL SetRectRgn(HRGN rgn, int left, int top, int right, int bottom)
{
    Region* r = RegionOf(rgn);
    if (!r) return FALSE;
    r->rgn = QRegion(ToQRect(RECT{left, top, right, bottom}));
    return TRUE;
}

BOOL EqualRgn(HRGN a, HRGN b)
{
    Region* ra = RegionOf(a);
    Region* rb = RegionOf(b);
    if (!ra || !rb) return ERROR;
    return ra->rgn == rb->rgn;
}

BOOL PtInRegion(HRGN rgn, int x, int y)
{
    Region* r = RegionOf(rgn);
    return r && r->rgn.contains(QPoint(x, y));
}

BOOL RectInRegion(HRGN rgn, const RECT* rect)
{
    Region* r = RegionOf(rgn);
    return r && rect && r->rgn.intersects(ToQRect(*rect));
}

int OffsetRgn(HRGN rgn, int dx, int dy)
{
    Region* r = RegionOf(rgn);
    if (!r) return ERROR;
    r->rgn.translate(dx, dy);
    return RegionKind(r->rgn);
}

int GetRgnBox(HRGN rgn, LPRECT box)
{
    Region* r = RegionOf(rgn);
    if (!r || !box) return ERROR;
    const QRect b = r->rgn.boundingRect();
    *box = r->rgn.isEmpty() ? RECT{0, 0, 0, 0} : RECT{b.left(), b.top(), b.left() + b.width(), b.top() + b.height()};
    return RegionKind(r->rgn);
}

namespace
{
// Region coordinates are logical for the painting calls, like every other coordinate.
QRegion ToDeviceRegion(const Dc& dc, const QRegion& r)
{
    return r.translated(dc.st.viewportOrg.x - dc.st.windowOrg.x, dc.st.viewportOrg.y - dc.st.windowOrg.y);
}
} // namespace

BOOL FillRgn(HDC hdc, HRGN rgn, HBRUSH brush)
{
    Dc* dc = DcOf(hdc);
    Region* r = RegionOf(rgn);
    auto* b = As<Brush>(brush, Kind::Brush);
    if (!dc || !r || !b) return FALSE;
    FillArea(*dc, ToDeviceRegion(*dc, r->rgn), BrushSampler(*dc, b), R2_COPYPEN);
    return TRUE;
}

BOOL PaintRgn(HDC hdc, HRGN rgn)
{
    Dc* dc = DcOf(hdc);
    Region* r = RegionOf(rgn);
    if (!dc || !r) return FALSE;
    FillArea(*dc, ToDeviceRegion(*dc, r->rgn), BrushSampler(*dc, dc->st.brush), dc->st.rop2);
    return TRUE;
}

BOOL InvertRgn(HDC hdc, HRGN rgn)
{
    Dc* dc = DcOf(hdc);
    Region* r = RegionOf(rgn);
    if (!dc || !r) return FALSE;
    FillArea(*dc, ToDeviceRegion(*dc, r->rgn), 0, R2_NOT);
    return TRUE;
}

BOOL FrameRgn(HDC hdc, HRGN rgn, HBRUSH brush, int width, int height)
{
    Dc* dc = DcOf(hdc);
    Region* r = RegionOf(rgn);
    auto* b = As<Brush>(brush, Kind::Brush);
    if (!dc || !r || !b || width < 0 || height < 0) return FALSE;
    // The frame is what the region loses when it shrinks by width and height from each side.
    const QRegion& a = r->rgn;
    const QRegion inner = a & a.translated(width, 0) & a.translated(-width, 0) & a.translated(0, height) & a.translated(0, -height);
    FillArea(*dc, ToDeviceRegion(*dc, a - inner), BrushSampler(*dc, b), R2_COPYPEN);
    return TRUE;
}
