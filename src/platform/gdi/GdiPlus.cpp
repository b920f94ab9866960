#include "platform/gdi/GdiPlus.h"

#include "platform/gdi/GdiInternal.h"
#include "platform/gdi/GdiSurface.h"

#include <QPainter>
#include <QPainterPath>
#include <QTextOption>

#include <cmath>

namespace halmora::gdi
{
using namespace detail;

// Draws with Qt's painter either straight into a window's or page's image, or into a copy of
// a bitmap's pixels that is written back when the drawing ends.
struct Graphics::Impl
{
    Dc* dc = nullptr;
    QImage* direct = nullptr;
    QImage copy;
    Surface surface;
    QPainter painter;
    bool ok = false;

    explicit Impl(HDC hdc) : dc(DcOf(hdc))
    {
        if (!dc)
            return;
        surface = SurfaceOfDc(*dc);
        if (!surface.Valid())
            return;
        QImage* target;
        if (dc->dcKind == DcKind::Surface && dc->image)
            target = direct = dc->image;
        else
        {
            copy = QImage(surface.width, surface.height, QImage::Format_ARGB32_Premultiplied);
            for (int y = 0; y < surface.height; ++y)
            {
                auto* row = reinterpret_cast<QRgb*>(copy.scanLine(y));
                for (int x = 0; x < surface.width; ++x)
                    row[x] = surface.GetArgb(x, y);
            }
            target = &copy;
        }
        if (!painter.begin(target))
            return;
        painter.setClipRegion(ClipOf(*dc, surface));
        painter.translate(dc->st.viewportOrg.x - dc->st.windowOrg.x, dc->st.viewportOrg.y - dc->st.windowOrg.y);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
        ok = true;
    }

    ~Impl()
    {
        if (!ok)
            return;
        painter.end();
        if (!direct)
            for (int y = 0; y < surface.height; ++y)
            {
                const auto* row = reinterpret_cast<const QRgb*>(copy.constScanLine(y));
                for (int x = 0; x < surface.width; ++x)
                    surface.SetArgb(x, y, row[x]);
            }
    }
};

namespace
{
QColor ColorOf(ARGB c) { return QColor::fromRgba(c); }

QPen PenOf(ARGB color, float width, DashStyle dash)
{
    QPen pen(ColorOf(color), std::max(0.0f, width));
    pen.setCapStyle(Qt::FlatCap);
    switch (dash)
    {
    case DashStyle::Dash: pen.setStyle(Qt::DashLine); break;
    case DashStyle::Dot: pen.setStyle(Qt::DotLine); break;
    case DashStyle::DashDot: pen.setStyle(Qt::DashDotLine); break;
    default: break;
    }
    return pen;
}
} // namespace

Graphics::Graphics(HDC hdc) : impl_(std::make_unique<Impl>(hdc)) {}
Graphics::~Graphics() = default;

bool Graphics::Ok() const { return impl_->ok; }

void Graphics::SetSmoothing(bool on)
{
    if (impl_->ok)
        impl_->painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing, on);
}

void Graphics::FillRectangle(ARGB color, float x, float y, float width, float height)
{
    if (impl_->ok)
        impl_->painter.fillRect(QRectF(x, y, width, height), ColorOf(color));
}

void Graphics::DrawRectangle(ARGB color, float penWidth, DashStyle dash, float x, float y, float width, float height)
{
    if (!impl_->ok)
        return;
    impl_->painter.setPen(PenOf(color, penWidth, dash));
    impl_->painter.setBrush(Qt::NoBrush);
    impl_->painter.drawRect(QRectF(x, y, width, height));
}

void Graphics::DrawLine(ARGB color, float penWidth, float x1, float y1, float x2, float y2)
{
    if (!impl_->ok)
        return;
    impl_->painter.setPen(PenOf(color, penWidth, DashStyle::Solid));
    impl_->painter.drawLine(QPointF(x1, y1), QPointF(x2, y2));
}

void Graphics::FillRoundRect(ARGB color, float x, float y, float width, float height, float radius)
{
    if (!impl_->ok)
        return;
    QPainterPath path;
    path.addRoundedRect(QRectF(x, y, width, height), radius, radius);
    impl_->painter.fillPath(path, ColorOf(color));
}

void Graphics::DrawRoundRect(ARGB color, float penWidth, float x, float y, float width, float height, float radius)
{
    if (!impl_->ok)
        return;
    impl_->painter.setPen(PenOf(color, penWidth, DashStyle::Solid));
    impl_->painter.setBrush(Qt::NoBrush);
    impl_->painter.drawRoundedRect(QRectF(x, y, width, height), radius, radius);
}

void Graphics::DrawString(const char* text, HFONT font, const RECT& box, ARGB color, float angle, UINT format)
{
    auto* f = As<Font>(font, Kind::Font);
    if (!impl_->ok || !text || !f)
        return;
    BuildFont(*f);
    QPainter& p = impl_->painter;
    p.save();
    const QRectF r(box.left, box.top, box.right - box.left, box.bottom - box.top);
    p.translate(r.center());
    p.rotate(-angle);
    p.setFont(f->qfont);
    p.setPen(ColorOf(color));
    int flags = (format & DT_CENTER) ? Qt::AlignHCenter : (format & DT_RIGHT) ? Qt::AlignRight : Qt::AlignLeft;
    flags |= (format & DT_VCENTER) ? Qt::AlignVCenter : (format & DT_BOTTOM) ? Qt::AlignBottom : Qt::AlignTop;
    if ((format & DT_WORDBREAK) && !(format & DT_SINGLELINE))
        flags |= Qt::TextWordWrap;
    p.drawText(QRectF(-r.width() / 2, -r.height() / 2, r.width(), r.height()), flags, QString::fromUtf8(text));
    p.restore();
}

void Graphics::DrawImage(HBITMAP bitmap, const RECT& dest, const RECT& source, Interpolation mode, const ARGB* remap)
{
    auto* bm = As<Bitmap>(bitmap, Kind::Bitmap);
    if (!impl_->ok || !bm)
        return;
    const Surface s = SurfaceOf(*bm);
    QImage image(s.width, s.height, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < s.height; ++y)
    {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < s.width; ++x)
        {
            if (remap)
            {
                // An 8-bit bitmap's index, else the grey level of the pixel.
                int level;
                if (s.bpp <= 8)
                    level = s.bpp == 8 ? s.Row(y)[x] : s.NearestIndex(s.Get(x, y));
                else
                {
                    const uint32_t v = s.Get(x, y);
                    level = static_cast<int>(((v >> 16 & 0xFF) * 299 + (v >> 8 & 0xFF) * 587 + (v & 0xFF) * 114) / 1000);
                }
                row[x] = qPremultiply(remap[std::clamp(level, 0, 255)]);
            }
            else
                row[x] = 0xFF000000u | s.Get(x, y);
        }
    }
    QPainter& p = impl_->painter;
    p.save();
    p.setRenderHint(QPainter::SmoothPixmapTransform, mode == Interpolation::Bilinear);
    p.drawImage(QRectF(dest.left, dest.top, dest.right - dest.left, dest.bottom - dest.top), image,
                QRectF(source.left, source.top, source.right - source.left, source.bottom - source.top));
    p.restore();
}
} // namespace halmora::gdi
