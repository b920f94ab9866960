// The rich edit control: the edit control's hosted field as a QTextEdit, with streams of plain
// and rich text, the background colour, link detection, event masks, paragraph formats and
// the request to resize to its content.
#include "platform/controls/Edit.h"

#include "platform/controls/CommonInternal.h"
#include "platform/controls/EditBox.h"
#include "platform/controls/RtfText.h"
#include "platform/win/WinInput.h"

#include <QAbstractTextDocumentLayout>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

#include <algorithm>
#include <cmath>
#include <vector>

namespace halmora::controls::detail
{
namespace richedit_impl
{
class RichEditState final : public EditState
{
public:
    bool autoUrl = false;
    bool backFromSystem = true;
    COLORREF back = 0;
    int lastHeight = -1;
    bool marking = false; // links being marked: the document changes are ours
};

RichEditState* R(HWND hwnd) { return dynamic_cast<RichEditState*>(StateOf<EditState>(hwnd)); }

double PointToPixel() { return halmora::gdi::ScreenDpi() / 72.0; }

// Marks the addresses in the text as links (blue, underlined) and clears marks of text that is
// no longer one.
void MarkLinks(RichEditState* s)
{
    QTextEdit* e = s->box.rich;
    if (!e || !s->autoUrl)
        return;
    s->marking = true;
    QTextDocument* doc = e->document();
    const QSignalBlocker quiet(doc);
    QTextCursor all(doc);
    all.select(QTextCursor::Document);
    QTextCharFormat clear;
    clear.setAnchor(false);
    clear.setAnchorHref(QString());
    all.mergeCharFormat(clear);
    static const QRegularExpression url(QStringLiteral(R"(\b((https?|ftp|file|mailto|news):[^\s<>"]+|www\.[^\s<>"]+))"),
                                        QRegularExpression::CaseInsensitiveOption);
    const QString text = doc->toPlainText();
    auto it = url.globalMatch(text);
    while (it.hasNext())
    {
        const auto m = it.next();
        QTextCursor c(doc);
        c.setPosition(m.capturedStart());
        c.setPosition(m.capturedEnd(), QTextCursor::KeepAnchor);
        QTextCharFormat link;
        link.setAnchor(true);
        link.setAnchorHref(m.captured());
        link.setForeground(QColor(0, 0, 255));
        link.setFontUnderline(true);
        c.mergeCharFormat(link);
    }
    s->marking = false;
}

// The link under a client point: its range in the field's positions, or false.
bool LinkAt(RichEditState* s, POINT client, int* from, int* to)
{
    QTextEdit* e = s->box.rich;
    if (!e || !s->autoUrl)
        return false;
    const QPoint viewport(client.x + e->horizontalScrollBar()->value(), client.y + e->verticalScrollBar()->value());
    const QString href = e->anchorAt(QPoint(client.x, client.y));
    if (href.isEmpty())
        return false;
    const int pos = e->document()->documentLayout()->hitTest(viewport, Qt::ExactHit);
    if (pos < 0)
        return false;
    QTextBlock block = e->document()->findBlock(pos);
    for (auto it = block.begin(); !it.atEnd(); ++it)
    {
        const QTextFragment f = it.fragment();
        if (f.contains(pos) && f.charFormat().isAnchor())
        {
            // Neighbouring fragments of the same link make one range.
            int a = f.position(), b = f.position() + f.length();
            for (auto more = it; !(++more).atEnd();)
            {
                const QTextFragment g = more.fragment();
                if (!g.charFormat().isAnchor() || g.charFormat().anchorHref() != href)
                    break;
                b = g.position() + g.length();
            }
            *from = a;
            *to = b;
            return true;
        }
    }
    return false;
}

// EN_LINK for a mouse message over a link; true when the parent refused the message.
bool TellLink(HWND hwnd, RichEditState* s, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (!(s->eventMask & ENM_LINK))
        return false;
    int from = 0, to = 0;
    if (!LinkAt(s, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}, &from, &to))
        return false;
    ENLINK link{};
    link.msg = msg;
    link.wParam = wParam;
    link.lParam = lParam;
    link.chrg.cpMin = static_cast<LONG>(BytePosition(s, from));
    link.chrg.cpMax = static_cast<LONG>(BytePosition(s, to));
    return NotifyParent(hwnd, EN_LINK, &link.nmhdr) != 0;
}

void RequestResize(HWND hwnd, RichEditState* s, bool always)
{
    if (!(s->eventMask & ENM_REQUESTRESIZE) || !s->box.rich)
        return;
    QTextDocument* doc = s->box.rich->document();
    const int height = static_cast<int>(std::ceil(doc->size().height()));
    if (!always && height == s->lastHeight)
        return;
    s->lastHeight = height;
    REQRESIZE request{};
    GetClientRect(hwnd, &request.rc);
    request.rc.bottom = request.rc.top + height;
    NotifyParent(hwnd, EN_REQUESTRESIZE, &request.nmhdr);
}

void ApplyBackground(RichEditState* s)
{
    QTextEdit* e = s->box.rich;
    if (!e)
        return;
    const COLORREF c = s->backFromSystem ? GetSysColor(COLOR_WINDOW) : s->back;
    QPalette p = e->palette();
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        p.setColor(g, QPalette::Base, QColor(GetRValue(c), GetGValue(c), GetBValue(c)));
    e->setPalette(p);
    e->viewport()->setAutoFillBackground(true);
}

// ---- streams -------------------------------------------------------------------------------------
LRESULT StreamIn(HWND hwnd, RichEditState* s, WPARAM format, EDITSTREAM* stream)
{
    if (!stream || !stream->pfnCallback || !s->box.rich)
        return 0;
    std::string data;
    std::vector<BYTE> chunk(4096);
    stream->dwError = 0;
    for (;;)
    {
        LONG got = 0;
        const DWORD error = stream->pfnCallback(stream->dwCookie, chunk.data(), static_cast<LONG>(chunk.size()), &got);
        if (error)
        {
            stream->dwError = error;
            break;
        }
        if (got <= 0)
            break;
        data.append(reinterpret_cast<const char*>(chunk.data()), static_cast<size_t>(got));
    }
    QTextEdit* e = s->box.rich;
    QTextCursor cursor = e->textCursor();
    if (!(format & SFF_SELECTION))
    {
        e->clear();
        cursor = QTextCursor(e->document());
    }
    const int before = e->document()->characterCount();
    bool done = false;
    if (format & SF_RTF)
        done = InsertRtf(cursor, data, PointToPixel());
    if (!done)
    {
        QString text = QString::fromUtf8(data.data(), static_cast<int>(data.size()));
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
        cursor.insertText(text);
    }
    if (!(format & SFF_SELECTION))
    {
        QTextCursor top(e->document());
        e->setTextCursor(top);
        s->box.ClearUndo();
    }
    MarkLinks(s);
    s->lastText = FieldText(s);
    RequestResize(hwnd, s, false);
    return std::max(0, e->document()->characterCount() - (format & SFF_SELECTION ? before : 1));
}

LRESULT StreamOut(RichEditState* s, WPARAM format, EDITSTREAM* stream)
{
    if (!stream || !stream->pfnCallback || !s->box.rich)
        return 0;
    QTextEdit* e = s->box.rich;
    const QTextCursor selection = e->textCursor();
    const bool only = (format & SFF_SELECTION) != 0;
    std::string data;
    if (format & SF_RTF)
        data = DocumentToRtf(*e->document(), only ? &selection : nullptr, 1.0 / PointToPixel());
    else
    {
        QString text = only ? selection.selectedText() : e->document()->toPlainText();
        text.replace(QChar(0x2029), QLatin1Char('\n'));
        text.replace(QChar(0x2028), QLatin1Char('\n'));
        data = text.toStdString();
        std::string crlf;
        for (char c : data)
        {
            if (c == '\n')
                crlf += '\r';
            crlf += c;
        }
        data = std::move(crlf);
    }
    stream->dwError = 0;
    size_t at = 0;
    while (at < data.size())
    {
        const LONG want = static_cast<LONG>(std::min<size_t>(4096, data.size() - at));
        LONG done = 0;
        const DWORD error = stream->pfnCallback(stream->dwCookie, reinterpret_cast<LPBYTE>(data.data() + at), want, &done);
        if (error)
        {
            stream->dwError = error;
            break;
        }
        if (done <= 0)
            break;
        at += static_cast<size_t>(done);
    }
    return static_cast<LRESULT>(at);
}

// ---- paragraphs ----------------------------------------------------------------------------------
void SetParagraph(RichEditState* s, const PARAFORMAT2* pf)
{
    QTextEdit* e = s->box.rich;
    if (!e || !pf)
        return;
    const double k = PointToPixel() / 20.0; // twips to pixels
    QTextCursor c = e->textCursor();
    QTextBlockFormat f;
    if (pf->dwMask & PFM_ALIGNMENT)
        f.setAlignment(pf->wAlignment == PFA_RIGHT    ? Qt::AlignRight
                       : pf->wAlignment == PFA_CENTER ? Qt::AlignHCenter
                       : pf->wAlignment == PFA_JUSTIFY ? Qt::AlignJustify
                                                       : Qt::AlignLeft);
    if (pf->dwMask & PFM_STARTINDENT)
        f.setLeftMargin(pf->dxStartIndent * k);
    if (pf->dwMask & PFM_RIGHTINDENT)
        f.setRightMargin(pf->dxRightIndent * k);
    if (pf->dwMask & PFM_OFFSET)
        f.setTextIndent(-pf->dxOffset * k);
    if (pf->dwMask & PFM_SPACEBEFORE)
        f.setTopMargin(pf->dySpaceBefore * k);
    if (pf->dwMask & PFM_SPACEAFTER)
        f.setBottomMargin(pf->dySpaceAfter * k);
    c.mergeBlockFormat(f);
}

void GetParagraph(RichEditState* s, PARAFORMAT2* pf)
{
    QTextEdit* e = s->box.rich;
    if (!e || !pf)
        return;
    const double k = 20.0 / PointToPixel();
    const QTextBlockFormat f = e->textCursor().blockFormat();
    const Qt::Alignment a = f.alignment();
    pf->dwMask = PFM_ALIGNMENT | PFM_STARTINDENT | PFM_RIGHTINDENT | PFM_OFFSET | PFM_SPACEBEFORE | PFM_SPACEAFTER;
    pf->wAlignment = (a & Qt::AlignRight) ? PFA_RIGHT : (a & Qt::AlignHCenter) ? PFA_CENTER : (a & Qt::AlignJustify) ? PFA_JUSTIFY : PFA_LEFT;
    pf->dxStartIndent = static_cast<LONG>(f.leftMargin() * k);
    pf->dxRightIndent = static_cast<LONG>(f.rightMargin() * k);
    pf->dxOffset = static_cast<LONG>(-f.textIndent() * k);
    pf->dySpaceBefore = static_cast<LONG>(f.topMargin() * k);
    pf->dySpaceAfter = static_cast<LONG>(f.bottomMargin() * k);
}
} // namespace richedit_impl

LRESULT RichEditProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    using namespace richedit_impl;
    if (msg == WM_NCCREATE && !StateOf<EditState>(hwnd))
    {
        auto state = std::make_unique<RichEditState>();
        state->rich = true;
        state->eventMask = ENM_NONE;
        SetState(hwnd, std::move(state));
    }
    RichEditState* s = R(hwnd);
    if (!s)
        return EditProc(hwnd, msg, wParam, lParam);
    switch (msg)
    {
    case WM_CREATE:
    {
        const LRESULT result = EditProc(hwnd, msg, wParam, lParam);
        ApplyBackground(s);
        if (s->box.rich)
            QObject::connect(s->box.rich->document(), &QTextDocument::contentsChanged, s->box.rich, [hwnd] {
                RichEditState* rs = R(hwnd);
                if (!rs || rs->marking)
                    return;
                MarkLinks(rs);
                RequestResize(hwnd, rs, false);
            });
        return result;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_MOUSEMOVE:
        if (TellLink(hwnd, s, msg, wParam, lParam))
            return 0;
        break;
    case WM_SETCURSOR:
    {
        POINT pt;
        GetCursorPos(&pt);
        ScreenToClient(hwnd, &pt);
        int a = 0, b = 0;
        if (LinkAt(s, pt, &a, &b))
        {
            SetCursor(LoadCursorA(nullptr, IDC_HAND));
            return TRUE;
        }
        break;
    }
    case WM_SYSCOLORCHANGE: ApplyBackground(s); break;
    case EM_SETEVENTMASK:
    {
        const DWORD old = s->eventMask;
        s->eventMask = static_cast<DWORD>(lParam);
        return static_cast<LRESULT>(old);
    }
    case EM_GETEVENTMASK: return static_cast<LRESULT>(s->eventMask);
    case EM_SETBKGNDCOLOR:
    {
        const COLORREF old = s->backFromSystem ? GetSysColor(COLOR_WINDOW) : s->back;
        s->backFromSystem = wParam != 0;
        s->back = static_cast<COLORREF>(lParam);
        ApplyBackground(s);
        return static_cast<LRESULT>(old);
    }
    case EM_AUTOURLDETECT:
        s->autoUrl = wParam != 0;
        if (s->autoUrl)
            MarkLinks(s);
        return 0;
    case EM_STREAMIN: return StreamIn(hwnd, s, wParam, reinterpret_cast<EDITSTREAM*>(lParam));
    case EM_STREAMOUT: return StreamOut(s, wParam, reinterpret_cast<EDITSTREAM*>(lParam));
    case EM_EXGETSEL:
        if (auto* r = reinterpret_cast<CHARRANGE*>(lParam))
        {
            r->cpMin = static_cast<LONG>(BytePosition(s, s->box.SelectionStart()));
            r->cpMax = static_cast<LONG>(BytePosition(s, s->box.SelectionEnd()));
        }
        return 0;
    case EM_EXSETSEL:
        if (const auto* r = reinterpret_cast<const CHARRANGE*>(lParam))
            return EditProc(hwnd, EM_SETSEL, static_cast<WPARAM>(r->cpMin), r->cpMax);
        return 0;
    case EM_EXLIMITTEXT:
        s->limit = lParam > 0 ? static_cast<size_t>(lParam) : 32767;
        return 0;
    case EM_GETTEXTRANGE:
    {
        auto* range = reinterpret_cast<TEXTRANGEA*>(lParam);
        if (!range || !range->lpstrText)
            return 0;
        const std::string text = FieldText(s);
        const LONG from = std::clamp<LONG>(range->chrg.cpMin, 0, static_cast<LONG>(text.size()));
        const LONG to = range->chrg.cpMax < 0 ? static_cast<LONG>(text.size()) : std::clamp<LONG>(range->chrg.cpMax, from, static_cast<LONG>(text.size()));
        std::copy(text.begin() + from, text.begin() + to, range->lpstrText);
        range->lpstrText[to - from] = '\0';
        return to - from;
    }
    case EM_REQUESTRESIZE: RequestResize(hwnd, s, true); return 0;
    case EM_SETPARAFORMAT: SetParagraph(s, reinterpret_cast<const PARAFORMAT2*>(lParam)); return TRUE;
    case EM_GETPARAFORMAT: GetParagraph(s, reinterpret_cast<PARAFORMAT2*>(lParam)); return 0;
    default: break;
    }
    return EditProc(hwnd, msg, wParam, lParam);
}
} // namespace halmora::controls::detail
