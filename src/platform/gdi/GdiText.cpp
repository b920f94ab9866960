// Text output: a line of text is drawn by Qt into a coverage mask (rotated for an
// escapement) and painted in the text colour inside the DC's clip.
#include "platform/gdi/GdiInternal.h"

#include <QFontMetrics>
#include <QPainter>
#include <QTransform>

#include <cmath>

namespace halmora::gdi::detail
{
namespace
{
QTransform EscapementAt(const Font& f, QPoint origin)
{
    QTransform t;
    t.translate(origin.x(), origin.y());
    // Escapement turns counter-clockwise on screen; Qt's angles turn clockwise.
    if (f.lf.lfEscapement % 3600 != 0) t.rotate(-f.lf.lfEscapement / 10.0);
    return t;
}
} // namespace

void DrawLine(Dc& dc, const Font& f, QPoint origin, const std::vector<TextRun>& runs, int width, bool opaque,
              const QRegion* extraClip, int underlineX0, int underlineX1)
{
    const int height = f.ascent + f.descent;
    const int pad = f.emHeight; // room for overhangs of italics and wide glyphs
    const QTransform t = EscapementAt(f, origin);
    QRect box = VisibleBox(dc, t.mapRect(QRectF(-pad, -pad, width + 2 * pad, height + 2 * pad)).toAlignedRect());
    if (extraClip) box &= extraClip->boundingRect();
    if (box.isEmpty()) return;
    QTransform local = t * QTransform::fromTranslate(-box.left(), -box.top());
    if (opaque && width > 0)
    {
        if (t.isRotating())
        {
            QImage bk = NewMask(box.width(), box.height());
            QPainter p(&bk);
            p.setTransform(local);
            p.fillRect(QRect(0, 0, width, height), Qt::white);
            p.end();
            PaintMask(dc, bk, box.topLeft(), nullptr, ToRgb(dc.st.bkColor), R2_COPYPEN, false, extraClip);
        }
        else
        {
            QRegion area(QRect(origin.x(), origin.y(), width, height));
            if (extraClip) area &= *extraClip;
            FillArea(dc, area, ToRgb(dc.st.bkColor), R2_COPYPEN);
        }
    }
    QImage mask = NewMask(box.width(), box.height());
    {
        QPainter p(&mask);
        p.setRenderHint(QPainter::TextAntialiasing, f.antialias);
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setTransform(local);
        p.setFont(f.qfont);
        p.setPen(Qt::white);
        for (const TextRun& run : runs)
            if (!run.text.isEmpty()) p.drawText(QPoint(run.x, f.ascent), run.text);
        if (underlineX1 > underlineX0)
        {
            const QFontMetrics m(f.qfont);
            const int y = f.ascent + std::max(1, m.underlinePos());
            p.fillRect(QRect(underlineX0, y, underlineX1 - underlineX0, std::max(1, m.lineWidth())), Qt::white);
        }
    }
    PaintMask(dc, mask, box.topLeft(), nullptr, ToRgb(dc.st.textColor), R2_COPYPEN, f.antialias, extraClip);
}
} // namespace halmora::gdi::detail

using namespace halmora::gdi::detail;

namespace
{
// The character runs of a text with explicit advances: one run per character, each
// advance the sum of the entries of the code units it is made of.
template <class Unit> std::vector<TextRun> RunsWithAdvances(const Unit* text, UINT length, const INT* dx, int& width)
{
    std::vector<TextRun> runs;
    int x = 0;
    UINT i = 0;
    while (i < length)
    {
        UINT n = 1;
        if constexpr (sizeof(Unit) == 1)
        {
            const auto c = static_cast<unsigned char>(text[i]);
            n = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        }
        else if (text[i] >= 0xD800 && text[i] < 0xDC00)
            n = 2;
        n = std::min(n, length - i);
        runs.push_back({ToQString(text + i, static_cast<int>(n)), x});
        for (UINT k = 0; k < n; ++k) x += dx[i + k];
        i += n;
    }
    width = x;
    return runs;
}

template <class Unit> BOOL TextOutCommon(HDC hdc, int x, int y, UINT options, const RECT* rect, const Unit* text, UINT length, const INT* dx)
{
    Dc* dc = DcOf(hdc);
    if (!dc || (!text && length > 0)) return FALSE;
    const QRect clipRect = rect ? ToDevice(*dc, *rect) : QRect();
    if ((options & ETO_OPAQUE) && rect) FillArea(*dc, QRegion(clipRect), ToRgb(dc->st.bkColor), R2_COPYPEN);
    if (length == 0) return TRUE;
    Font* f = FontOf(*dc);
    if (!f) return FALSE;
    int width = 0;
    std::vector<TextRun> runs;
    if (dx) runs = RunsWithAdvances(text, length, dx, width);
    else
    {
        runs.push_back({ToQString(text, static_cast<int>(length)), 0});
        width = TextWidth(*f, runs.front().text);
    }
    const int height = f->ascent + f->descent;
    const UINT align = dc->st.textAlign;
    const bool updateCp = align & TA_UPDATECP;
    const QPoint ref = updateCp ? ToDevice(*dc, dc->st.position.x, dc->st.position.y) : ToDevice(*dc, x, y);
    int offX = 0, offY = 0;
    if ((align & TA_CENTER) == TA_CENTER) offX = -width / 2;
    else if (align & TA_RIGHT) offX = -width;
    if ((align & TA_BASELINE) == TA_BASELINE) offY = -f->ascent;
    else if (align & TA_BOTTOM) offY = -height;
    // The alignment offsets run along the text's own axes.
    const QPointF along = EscapementAt(*f, QPoint(0, 0)).map(QPointF(offX, offY));
    const QPoint origin = ref + QPoint(static_cast<int>(std::lround(along.x())), static_cast<int>(std::lround(along.y())));
    const QRegion clip(clipRect);
    DrawLine(*dc, *f, origin, runs, width, dc->st.bkMode == OPAQUE, (options & ETO_CLIPPED) && rect ? &clip : nullptr, 0, 0);
    if (updateCp)
    {
        if ((align & TA_CENTER) == TA_CENTER) {}
        else if (align & TA_RIGHT) dc->st.position.x -= width;
        else dc->st.position.x += width;
    }
    return TRUE;
}
} // namespace

BOOL TextOutA(HDC hdc, int x, int y, LPCSTR text, int length)
{
    if (length < 0) return FALSE;
    return TextOutCommon(hdc, x, y, 0, nullptr, text, static_cast<UINT>(length), nullptr);
}

BOOL TextOutW(HDC hdc, int x, int y, LPCWSTR text, int length)
{
    if (length < 0) return FALSE;
    return TextOutCommon(hdc, x, y, 0, nullptr, text, static_cast<UINT>(length), nullptr);
}

BOOL ExtTextOutA(HDC hdc, int x, int y, UINT options, const RECT* rect, LPCSTR text, UINT length, const INT* dx)
{
    return TextOutCommon(hdc, x, y, options, rect, text, length, dx);
}

BOOL ExtTextOutW(HDC hdc, int x, int y, UINT options, const RECT* rect, LPCWSTR text, UINT length, const INT* dx)
{
    return TextOutCommon(hdc, x, y, options, rect, text, length, dx);
}
