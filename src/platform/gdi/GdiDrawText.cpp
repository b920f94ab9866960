// DrawText: prefix underlines, line breaking, word wrapping, ellipses, tab expansion,
// alignment and the measuring mode. Measuring and drawing share one layout, so a rectangle
// from DT_CALCRECT holds exactly what the same call draws.
#include "platform/gdi/GdiInternal.h"

#include <QFontMetrics>

#include <algorithm>

using namespace halmora::gdi::detail;

namespace
{
const QString kEllipsis = QStringLiteral("...");

struct LayoutLine
{
    QString text;
    int underline = -1; // index into text of the prefixed character
    std::vector<TextRun> runs;
    int width = 0;
    int underlineX0 = 0;
    int underlineX1 = 0;
};

// Removes the '&' markers: "&&" is a literal '&', "&x" underlines x (the last one counts).
QString StripPrefixes(const QString& in, int& underline)
{
    QString out;
    underline = -1;
    for (int i = 0; i < in.size(); ++i)
    {
        if (in[i] == QLatin1Char('&') && i + 1 < in.size())
        {
            ++i;
            if (in[i] != QLatin1Char('&')) underline = out.size();
        }
        else if (in[i] == QLatin1Char('&'))
            continue; // a trailing '&' shows nothing
        out += in[i];
    }
    return out;
}

struct Measurer
{
    const Font& font;
    QFontMetrics metrics;
    bool expandTabs;
    int tabWidth;

    // Splits a line at tabs (when expanding them) into runs placed at the tab stops.
    std::vector<TextRun> Runs(const QString& text, int& width) const
    {
        std::vector<TextRun> runs;
        if (!expandTabs || !text.contains(QLatin1Char('\t')))
        {
            runs.push_back({text, 0});
            width = metrics.horizontalAdvance(text);
            return runs;
        }
        int x = 0;
        const QStringList parts = text.split(QLatin1Char('\t'));
        for (int i = 0; i < parts.size(); ++i)
        {
            if (i > 0) x = tabWidth > 0 ? (x / tabWidth + 1) * tabWidth : x;
            runs.push_back({parts[i], x});
            x += metrics.horizontalAdvance(parts[i]);
        }
        width = x;
        return runs;
    }

    int Width(const QString& text) const
    {
        int w = 0;
        Runs(text, w);
        return w;
    }
};

// The longest head of `text` that fits `avail` with the ellipsis after it.
QString EndEllipsis(const Measurer& m, const QString& text, int avail, bool wordsOnly)
{
    int keep = static_cast<int>(text.size());
    while (keep > 0 && m.Width(text.left(keep) + kEllipsis) > avail) --keep;
    if (wordsOnly)
    {
        int k = keep;
        while (k > 0 && k < text.size() && !text[k].isSpace()) --k;
        if (k > 0) keep = k;
    }
    QString head = text.left(keep);
    while (wordsOnly && !head.isEmpty() && head.back().isSpace()) head.chop(1);
    return head + kEllipsis;
}

// Keeps the last path component and as much of the start as fits: "C:/a/...b/file".
QString PathEllipsis(const Measurer& m, const QString& text, int avail)
{
    const int sep = std::max(text.lastIndexOf(QLatin1Char('/')), text.lastIndexOf(QLatin1Char('\\')));
    if (sep < 0) return EndEllipsis(m, text, avail, false);
    const QString tail = text.mid(sep);
    for (int keep = sep; keep >= 0; --keep)
    {
        const QString candidate = text.left(keep) + kEllipsis + tail;
        if (m.Width(candidate) <= avail) return candidate;
    }
    return EndEllipsis(m, kEllipsis + tail, avail, false);
}

// Greedy word wrap: a line breaks after the last space that keeps it inside `avail`; the
// spaces at a break are dropped; a word longer than the line stays whole.
std::vector<QString> Wrap(const Measurer& m, const QString& paragraph, int avail)
{
    std::vector<QString> lines;
    QString line;
    int i = 0;
    const int n = static_cast<int>(paragraph.size());
    while (i < n)
    {
        int j = i;
        while (j < n && paragraph[j].isSpace()) ++j;
        while (j < n && !paragraph[j].isSpace()) ++j;
        const QString piece = paragraph.mid(i, j - i);
        if (!line.isEmpty() && m.Width(line + piece) > avail)
        {
            while (!line.isEmpty() && line.back().isSpace()) line.chop(1);
            lines.push_back(line);
            line = piece;
            int lead = 0;
            while (lead < line.size() && line[lead] == QLatin1Char(' ')) ++lead;
            line.remove(0, lead);
        }
        else
            line += piece;
        i = j;
    }
    lines.push_back(line);
    return lines;
}

int DrawTextCommon(HDC hdc, const QString& input, LPRECT rect, UINT format, DRAWTEXTPARAMS* params)
{
    Dc* dc = DcOf(hdc);
    if (!dc || !rect) return 0;
    Font* f = FontOf(*dc);
    if (!f) return 0;
    int tabChars = 8;
    if (format & DT_TABSTOP)
    {
        // With DT_TABSTOP the second byte of the format is the tab length, not flags.
        tabChars = static_cast<int>((format >> 8) & 0xFF);
        format &= ~0xFF00u;
    }
    if (params && params->iTabLength > 0) tabChars = params->iTabLength;
    const QFontMetrics fm(f->qfont);
    const Measurer m{*f, fm, (format & DT_EXPANDTABS) != 0, tabChars * fm.averageCharWidth()};
    RECT box = *rect;
    if (params)
    {
        box.left += params->iLeftMargin;
        box.right -= params->iRightMargin;
    }
    const int avail = box.right - box.left;
    const bool single = format & DT_SINGLELINE;

    int underline = -1;
    QString text = input;
    if (!(format & DT_NOPREFIX))
    {
        text = StripPrefixes(input, underline);
        if (format & DT_HIDEPREFIX) underline = -1;
    }

    // Lines, each with the index of its first character in `text` to place the underline.
    std::vector<LayoutLine> lines;
    auto addLine = [&](const QString& s, int start) {
        LayoutLine l;
        l.text = s;
        if (underline >= start && underline < start + s.size()) l.underline = underline - start;
        lines.push_back(l);
    };
    if (single)
    {
        QString s = text;
        s.remove(QLatin1Char('\r'));
        s.remove(QLatin1Char('\n'));
        addLine(s, 0); // the underline index is kept only when no break was removed before it
        if (text.indexOf(QLatin1Char('\n')) >= 0 || text.indexOf(QLatin1Char('\r')) >= 0) lines.back().underline = -1;
    }
    else
    {
        int start = 0;
        while (start <= text.size())
        {
            int end = start;
            while (end < text.size() && text[end] != QLatin1Char('\n') && text[end] != QLatin1Char('\r')) ++end;
            const QString paragraph = text.mid(start, end - start);
            if (format & DT_WORDBREAK)
            {
                int offset = start;
                for (const QString& piece : Wrap(m, paragraph, avail))
                {
                    const int at = static_cast<int>(text.indexOf(piece, offset));
                    addLine(piece, at < 0 ? offset : at);
                    offset = (at < 0 ? offset : at) + static_cast<int>(piece.size());
                }
            }
            else
                addLine(paragraph, start);
            if (end >= text.size()) break;
            end += (text[end] == QLatin1Char('\r') && end + 1 < text.size() && text[end + 1] == QLatin1Char('\n')) ? 2 : 1;
            start = end;
        }
    }

    int maxWidth = 0;
    for (LayoutLine& l : lines)
    {
        if ((format & (DT_END_ELLIPSIS | DT_PATH_ELLIPSIS | DT_WORD_ELLIPSIS)) && m.Width(l.text) > avail)
        {
            const QString original = l.text;
            if (format & DT_PATH_ELLIPSIS) l.text = PathEllipsis(m, original, avail);
            else l.text = EndEllipsis(m, original, avail, (format & DT_WORD_ELLIPSIS) && !(format & DT_END_ELLIPSIS));
            if (l.underline >= 0 && (l.underline >= l.text.size() - kEllipsis.size() || !l.text.startsWith(original.left(l.underline + 1))))
                l.underline = -1;
        }
        l.runs = m.Runs(l.text, l.width);
        if (l.underline >= 0)
        {
            // Find the run holding the underlined character.
            int index = l.underline;
            for (const TextRun& r : l.runs)
            {
                if (index < r.text.size())
                {
                    l.underlineX0 = r.x + fm.horizontalAdvance(r.text.left(index));
                    l.underlineX1 = l.underlineX0 + fm.horizontalAdvance(r.text.mid(index, 1));
                    break;
                }
                index -= static_cast<int>(r.text.size()) + 1; // +1: the tab between runs
            }
        }
        maxWidth = std::max(maxWidth, l.width);
    }

    const int lineHeight = f->ascent + f->descent + ((format & DT_EXTERNALLEADING) ? std::max(0, fm.leading()) : 0);
    const int total = lineHeight * static_cast<int>(lines.size());
    if (params) params->uiLengthDrawn = static_cast<UINT>(input.size());
    if (format & DT_CALCRECT)
    {
        rect->right = box.left + maxWidth + (params ? params->iRightMargin : 0);
        rect->bottom = rect->top + total;
        return total;
    }

    int y = box.top;
    if (single && (format & DT_VCENTER)) y = box.top + (box.bottom - box.top - lineHeight) / 2;
    else if (single && (format & DT_BOTTOM)) y = box.bottom - lineHeight;
    const int firstY = y;
    const QRegion clip(ToDevice(*dc, box));
    for (const LayoutLine& l : lines)
    {
        int x = box.left;
        if (format & DT_CENTER) x = box.left + (avail - l.width) / 2;
        else if (format & DT_RIGHT) x = box.right - l.width;
        DrawLine(*dc, *f, ToDevice(*dc, x, y), l.runs, l.width, dc->st.bkMode == OPAQUE, (format & DT_NOCLIP) ? nullptr : &clip,
                 l.underlineX0, l.underlineX1);
        y += lineHeight;
    }
    if (single && (format & (DT_VCENTER | DT_BOTTOM))) return firstY - box.top + total;
    return total;
}
} // namespace

int DrawTextA(HDC hdc, LPCSTR text, int length, LPRECT rect, UINT format)
{
    if (!text && length != 0) return 0;
    return DrawTextCommon(hdc, ToQString(text, length), rect, format, nullptr);
}

int DrawTextW(HDC hdc, LPCWSTR text, int length, LPRECT rect, UINT format)
{
    if (!text && length != 0) return 0;
    return DrawTextCommon(hdc, ToQString(text, length), rect, format, nullptr);
}

// DT_MODIFYSTRING is not honoured: the caller's buffer is never written.
int DrawTextExA(HDC hdc, LPSTR text, int length, LPRECT rect, UINT format, DRAWTEXTPARAMS* params)
{
    if (!text && length != 0) return 0;
    return DrawTextCommon(hdc, ToQString(text, length), rect, format, params);
}

int DrawTextExW(HDC hdc, LPWSTR text, int length, LPRECT rect, UINT format, DRAWTEXTPARAMS* params)
{
    if (!text && length != 0) return 0;
    return DrawTextCommon(hdc, ToQString(text, length), rect, format, params);
}
