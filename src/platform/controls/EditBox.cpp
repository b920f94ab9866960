// The hosted text field of the edit controls and the filter that sends its input through the
// window's messages.
#include "platform/controls/EditBox.h"

#include "platform/controls/Edit.h"
#include "platform/gdi/GdiSurface.h"
#include "platform/win/WinInput.h"
#include "platform/win/WindowSurface.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextEdit>

#include <cstring>

namespace halmora::controls::detail
{
namespace
{
QTextCursor CursorOf(const EditBox& b) { return b.plain ? b.plain->textCursor() : b.rich->textCursor(); }
void SetCursorOf(const EditBox& b, const QTextCursor& c)
{
    if (b.plain)
        b.plain->setTextCursor(c);
    else
        b.rich->setTextCursor(c);
}
QTextDocument* DocOf(const EditBox& b) { return b.plain ? b.plain->document() : b.rich->document(); }
} // namespace

QWidget* EditBox::Widget() const
{
    if (line)
        return line;
    if (plain)
        return plain;
    return rich;
}

QWidget* EditBox::EventTarget() const
{
    if (line)
        return line;
    return plain ? plain->viewport() : rich->viewport();
}

QString EditBox::Text() const
{
    if (line)
        return line->text();
    return DocOf(*this)->toPlainText();
}

void EditBox::SetText(const QString& text)
{
    if (line)
        line->setText(text);
    else if (plain)
        plain->setPlainText(text);
    else
        rich->setPlainText(text);
}

int EditBox::SelectionStart() const
{
    if (line)
        return line->hasSelectedText() ? line->selectionStart() : line->cursorPosition();
    return CursorOf(*this).selectionStart();
}

int EditBox::SelectionEnd() const
{
    if (line)
        return line->hasSelectedText() ? line->selectionStart() + line->selectedText().size() : line->cursorPosition();
    return CursorOf(*this).selectionEnd();
}

int EditBox::Cursor() const { return line ? line->cursorPosition() : CursorOf(*this).position(); }

void EditBox::Select(int anchor, int position)
{
    const int size = Text().size();
    anchor = std::clamp(anchor, 0, size);
    position = std::clamp(position, 0, size);
    if (line)
    {
        line->setSelection(anchor, position - anchor);
        if (anchor == position)
            line->setCursorPosition(position);
        return;
    }
    QTextCursor c = CursorOf(*this);
    c.setPosition(anchor);
    c.setPosition(position, QTextCursor::KeepAnchor);
    SetCursorOf(*this, c);
}

void EditBox::Insert(const QString& text)
{
    if (line)
    {
        line->insert(text);
        return;
    }
    QTextCursor c = CursorOf(*this);
    c.insertText(text);
    SetCursorOf(*this, c);
}

void EditBox::Cut()
{
    ForField([](auto* field) { field->cut(); });
}

void EditBox::Copy()
{
    ForField([](auto* field) { field->copy(); });
}

void EditBox::Paste()
{
    ForField([](auto* field) { field->paste(); });
}

void EditBox::DeleteSelection()
{
    if (line)
        line->del();
    else
    {
        QTextCursor c = CursorOf(*this);
        c.removeSelectedText();
        SetCursorOf(*this, c);
    }
}

void EditBox::Undo()
{
    ForField([](auto* field) { field->undo(); });
}

bool EditBox::CanUndo() const { return line ? line->isUndoAvailable() : DocOf(*this)->isUndoAvailable(); }

void EditBox::ClearUndo()
{
    if (line)
    {
        // Setting the text again is the field's way to forget its history.
        const int cursor = line->cursorPosition();
        line->setText(line->text());
        line->setCursorPosition(cursor);
    }
    else
        DocOf(*this)->clearUndoRedoStacks();
}

void EditBox::SelectAll()
{
    ForField([](auto* field) { field->selectAll(); });
}

void EditBox::SetReadOnly(bool on)
{
    ForField([on](auto* field) { field->setReadOnly(on); });
}

int EditBox::LineCount() const { return line ? 1 : DocOf(*this)->blockCount(); }

int EditBox::LineStart(int index) const
{
    if (line)
        return index == 0 ? 0 : -1;
    const QTextBlock b = DocOf(*this)->findBlockByNumber(index);
    return b.isValid() ? b.position() : -1;
}

int EditBox::LineOf(int position) const
{
    if (line)
        return 0;
    return DocOf(*this)->findBlock(position).blockNumber();
}

int EditBox::FirstVisibleLine() const
{
    if (line)
        return 0;
    if (plain)
        return plain->cursorForPosition(QPoint(0, 0)).blockNumber();
    return rich->cursorForPosition(QPoint(0, 0)).blockNumber();
}

void EditBox::ScrollLines(int lines)
{
    if (line)
        return;
    QScrollBar* bar = plain ? plain->verticalScrollBar() : rich->verticalScrollBar();
    const int step = plain ? 1 : std::max(1, rich->fontMetrics().lineSpacing());
    bar->setValue(bar->value() + lines * step);
}

void EditBox::EnsureCursorVisible()
{
    if (plain)
        plain->ensureCursorVisible();
    else if (rich)
        rich->ensureCursorVisible();
}

int EditBox::PositionAt(QPoint client) const
{
    if (line)
        return line->cursorPositionAt(client);
    return plain ? plain->cursorForPosition(client).position() : rich->cursorForPosition(client).position();
}

QPoint EditBox::PointOf(int position) const
{
    if (line)
    {
        // The field tells where its cursor is: put it there for a moment.
        const int oldStart = line->selectionStart(), oldLength = line->selectedText().size(), oldCursor = line->cursorPosition();
        line->setCursorPosition(position);
        const QPoint p = static_cast<HostedLineEdit*>(line)->CursorRect().topLeft();
        if (oldStart >= 0)
            line->setSelection(oldStart, oldLength);
        else
            line->setCursorPosition(oldCursor);
        return p;
    }
    QTextCursor c(DocOf(*this));
    c.setPosition(std::clamp(position, 0, DocOf(*this)->characterCount() - 1));
    return plain ? plain->cursorRect(c).topLeft() : rich->cursorRect(c).topLeft();
}

bool EditInputFilter::eventFilter(QObject* watched, QEvent* event)
{
    if (replaying)
        return false;
    switch (event->type())
    {
    case QEvent::ShortcutOverride:
        event->accept(); // every key goes to the window, not to an application shortcut
        return true;
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        halmora::win::RouteKeyEvent(owner_, static_cast<QKeyEvent*>(event), event->type() == QEvent::KeyPress);
        return true;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseMove:
    case QEvent::MouseButtonDblClick:
        halmora::win::RouteMouseEvent(owner_, static_cast<QMouseEvent*>(event), event->type() == QEvent::MouseButtonDblClick);
        return true;
    case QEvent::Wheel:
        halmora::win::RouteWheelEvent(owner_, static_cast<QWheelEvent*>(event));
        return true;
    case QEvent::ContextMenu: return true; // WM_CONTEXTMENU asks for it
    case QEvent::InputMethod:
    {
        // Committed text becomes WM_CHAR; the composition stays on show in the field.
        auto* im = static_cast<QInputMethodEvent*>(event);
        if (!im->commitString().isEmpty())
            halmora::win::RouteCommittedText(owner_, im->commitString());
        QInputMethodEvent preedit(im->preeditString(), im->attributes());
        replaying = true;
        QApplication::sendEvent(watched, &preedit);
        replaying = false;
        return true;
    }
    default: return false;
    }
}

EditState::~EditState()
{
    if (QWidget* w = box.Widget())
        delete w; // also takes the filter, its child
}

Qt::KeyboardModifiers HeldModifiers()
{
    Qt::KeyboardModifiers m;
    if (GetKeyState(VK_SHIFT) & 0x8000)
        m |= Qt::ShiftModifier;
    if (GetKeyState(VK_CONTROL) & 0x8000)
        m |= Qt::ControlModifier;
    if (GetKeyState(VK_MENU) & 0x8000)
        m |= Qt::AltModifier;
    return m;
}

int NavigationKey(WPARAM vk)
{
    switch (static_cast<int>(vk))
    {
    case VK_LEFT: return Qt::Key_Left;
    case VK_RIGHT: return Qt::Key_Right;
    case VK_UP: return Qt::Key_Up;
    case VK_DOWN: return Qt::Key_Down;
    case VK_HOME: return Qt::Key_Home;
    case VK_END: return Qt::Key_End;
    case VK_PRIOR: return Qt::Key_PageUp;
    case VK_NEXT: return Qt::Key_PageDown;
    case VK_DELETE: return Qt::Key_Delete;
    default: return 0;
    }
}

void Replay(EditState* s, QObject* target, QEvent* event)
{
    if (!s->filter || !target)
        return;
    s->filter->replaying = true;
    QApplication::sendEvent(target, event);
    if (s->filter)
        s->filter->replaying = false;
}

void LayoutField(HWND hwnd, EditState* s)
{
    QWidget* w = s->box.Widget();
    if (!w)
        return;
    RECT client;
    GetClientRect(hwnd, &client);
    POINT origin{0, 0};
    ClientToScreen(hwnd, &origin);
    RECT window;
    GetWindowRect(hwnd, &window);
    // The host widget covers the window; the field covers the client area in it.
    QRect r(origin.x - window.left, origin.y - window.top, client.right, client.bottom);
    if (s->hasFormatRect)
        r = QRect(r.left() + s->formatRect.left, r.top() + s->formatRect.top, s->formatRect.right - s->formatRect.left,
                  s->formatRect.bottom - s->formatRect.top);
    w->setGeometry(r);
    w->setFont(halmora::gdi::FontToQFont(FontOf(hwnd)));
    w->setEnabled(IsWindowEnabled(hwnd) != FALSE);
}

std::string FieldText(const EditState* s)
{
    QString text = s->box.Text();
    if (!s->box.line)
        text.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    return FromQ(text);
}

// The bytes the character at text[i] takes in the control's text (UTF-8, a line break of a
// multi-line field as CR LF), and in `units` the UTF-16 units it takes in the field.
LRESULT ControlBytesAt(const QString& text, int i, bool multiLine, int* units)
{
    const char16_t c = text[i].unicode();
    *units = 1;
    if (c == u'\n' && multiLine)
        return 2;
    if (c < 0x80)
        return 1;
    if (c < 0x800)
        return 2;
    if (QChar::isHighSurrogate(c))
    {
        *units = 2;
        return 4;
    }
    return 3;
}

int FieldPosition(const EditState* s, LRESULT bytes)
{
    const QString text = s->box.Text();
    if (bytes < 0)
        return text.size();
    LRESULT at = 0;
    int units = 1;
    for (int i = 0; i < text.size(); i += units)
    {
        if (at >= bytes)
            return i;
        at += ControlBytesAt(text, i, !s->box.line, &units);
    }
    return text.size();
}

LRESULT BytePosition(const EditState* s, int position)
{
    const QString text = s->box.Text();
    LRESULT at = 0;
    int units = 1;
    for (int i = 0; i < std::min(position, static_cast<int>(text.size())); i += units)
        at += ControlBytesAt(text, i, !s->box.line, &units);
    return at;
}

void NotifyChanged(HWND hwnd, EditState* s, bool byUser)
{
    std::string now = FieldText(s);
    if (now == s->lastText)
        return;
    s->lastText = std::move(now);
    if (byUser)
        s->modified = true;
    if (s->eventMask & ENM_UPDATE)
        NotifyCommand(hwnd, EN_UPDATE);
    if (IsWindow(hwnd) && (s->eventMask & ENM_CHANGE))
        NotifyCommand(hwnd, EN_CHANGE);
}

bool HandleCommonEditMessage(HWND hwnd, EditState* s, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    EditBox& b = s->box;
    *result = 0;
    switch (msg)
    {
    case WM_GETTEXT:
    {
        auto* out = reinterpret_cast<LPSTR>(lParam);
        if (!out || wParam == 0)
            return true;
        const std::string text = FieldText(s);
        size_t n = std::min(text.size(), static_cast<size_t>(wParam - 1));
        while (n > 0 && n < text.size() && (static_cast<BYTE>(text[n]) & 0xC0) == 0x80)
            --n;
        std::memcpy(out, text.data(), n);
        out[n] = '\0';
        *result = static_cast<LRESULT>(n);
        return true;
    }
    case WM_GETTEXTLENGTH: *result = static_cast<LRESULT>(FieldText(s).size()); return true;
    case WM_SETTEXT:
    {
        DefWindowProcA(hwnd, msg, wParam, lParam);
        QString text = ToQ(lParam ? reinterpret_cast<LPCSTR>(lParam) : "");
        if (!b.line)
            text.remove(QLatin1Char('\r'));
        b.SetText(text);
        s->modified = false;
        NotifyChanged(hwnd, s, false);
        *result = TRUE;
        return true;
    }
    case EM_GETSEL:
    {
        const LRESULT start = BytePosition(s, b.SelectionStart()), end = BytePosition(s, b.SelectionEnd());
        if (wParam)
            *reinterpret_cast<DWORD*>(wParam) = static_cast<DWORD>(start);
        if (lParam)
            *reinterpret_cast<DWORD*>(lParam) = static_cast<DWORD>(end);
        *result = MAKELONG(static_cast<WORD>(std::min<LRESULT>(start, 0xFFFF)), static_cast<WORD>(std::min<LRESULT>(end, 0xFFFF)));
        return true;
    }
    case EM_SETSEL:
    {
        const auto start = static_cast<LRESULT>(static_cast<int>(wParam));
        const auto end = static_cast<LRESULT>(static_cast<int>(lParam));
        if (start < 0)
        {
            // Only the selection goes; the caret stays where it is.
            b.Select(b.Cursor(), b.Cursor());
            return true;
        }
        int a = FieldPosition(s, start), e = FieldPosition(s, end);
        if (a > e)
            std::swap(a, e);
        b.Select(a, e);
        return true;
    }
    case EM_REPLACESEL:
        b.Insert(ToQ(lParam ? reinterpret_cast<LPCSTR>(lParam) : "").remove(b.line ? QString() : QStringLiteral("\r")));
        NotifyChanged(hwnd, s, true);
        return true;
    case EM_LIMITTEXT:
        s->limit = wParam ? static_cast<size_t>(wParam) : 0x7FFFFFFE;
        return true;
    case EM_GETLIMITTEXT: *result = static_cast<LRESULT>(s->limit); return true;
    case EM_SETREADONLY:
    {
        b.SetReadOnly(wParam != 0);
        LONG style = GetWindowLongA(hwnd, GWL_STYLE);
        style = wParam ? (style | static_cast<LONG>(ES_READONLY)) : (style & ~static_cast<LONG>(ES_READONLY));
        SetWindowLongA(hwnd, GWL_STYLE, style);
        InvalidateRect(hwnd, nullptr, FALSE);
        *result = TRUE;
        return true;
    }
    case EM_UNDO:
    case WM_UNDO:
        if (b.CanUndo())
        {
            b.Undo();
            NotifyChanged(hwnd, s, true);
        }
        *result = TRUE;
        return true;
    case EM_CANUNDO: *result = b.CanUndo() ? TRUE : FALSE; return true;
    case EM_EMPTYUNDOBUFFER: b.ClearUndo(); return true;
    case EM_GETMODIFY: *result = s->modified ? TRUE : FALSE; return true;
    case EM_SETMODIFY: s->modified = wParam != 0; return true;
    case EM_GETLINECOUNT: *result = b.LineCount(); return true;
    case EM_LINEINDEX:
    {
        const int lineNo = static_cast<int>(wParam) < 0 ? b.LineOf(b.Cursor()) : static_cast<int>(wParam);
        const int start = b.LineStart(lineNo);
        *result = start < 0 ? -1 : BytePosition(s, start);
        return true;
    }
    case EM_LINEFROMCHAR:
    {
        const int pos = static_cast<int>(wParam) < 0 ? b.Cursor() : FieldPosition(s, static_cast<LRESULT>(wParam));
        *result = b.LineOf(pos);
        return true;
    }
    case EM_LINELENGTH:
    {
        const int pos = static_cast<int>(wParam) < 0 ? b.Cursor() : FieldPosition(s, static_cast<LRESULT>(wParam));
        const int lineNo = b.LineOf(pos);
        const int start = b.LineStart(lineNo);
        const int next = b.LineStart(lineNo + 1);
        const QString text = b.Text();
        const int end = next < 0 ? text.size() : next - 1;
        *result = static_cast<LRESULT>(FromQ(text.mid(start, end - start)).size());
        return true;
    }
    case EM_GETLINE:
    {
        auto* out = reinterpret_cast<LPSTR>(lParam);
        const int start = b.LineStart(static_cast<int>(wParam));
        if (!out || start < 0)
            return true;
        WORD capacity;
        std::memcpy(&capacity, out, sizeof capacity);
        const int next = b.LineStart(static_cast<int>(wParam) + 1);
        const QString text = b.Text();
        const std::string lineText = FromQ(text.mid(start, (next < 0 ? text.size() : next - 1) - start));
        const size_t n = std::min<size_t>(lineText.size(), capacity);
        std::memcpy(out, lineText.data(), n); // no terminator, as the original
        *result = static_cast<LRESULT>(n);
        return true;
    }
    case EM_SCROLLCARET: b.EnsureCursorVisible(); *result = TRUE; return true;
    case EM_LINESCROLL: b.ScrollLines(static_cast<int>(lParam)); *result = TRUE; return true;
    case EM_GETFIRSTVISIBLELINE: *result = b.FirstVisibleLine(); return true;
    case EM_SETMARGINS:
        if (wParam & EC_LEFTMARGIN)
            s->marginLeft = LOWORD(static_cast<uintptr_t>(lParam)) == EC_USEFONTINFO ? 2 : LOWORD(static_cast<uintptr_t>(lParam));
        if (wParam & EC_RIGHTMARGIN)
            s->marginRight = HIWORD(static_cast<uintptr_t>(lParam)) == EC_USEFONTINFO ? 2 : HIWORD(static_cast<uintptr_t>(lParam));
        if (b.line)
            b.line->setTextMargins(s->marginLeft, 0, s->marginRight, 0);
        else
            b.Widget()->setContentsMargins(s->marginLeft, 0, s->marginRight, 0);
        return true;
    case EM_GETMARGINS: *result = MAKELONG(static_cast<WORD>(s->marginLeft), static_cast<WORD>(s->marginRight)); return true;
    case EM_GETRECT:
        if (auto* r = reinterpret_cast<RECT*>(lParam))
        {
            if (s->hasFormatRect)
                *r = s->formatRect;
            else
            {
                GetClientRect(hwnd, r);
                r->left += s->marginLeft;
                r->right -= s->marginRight;
            }
        }
        return true;
    case EM_SETRECT:
    case EM_SETRECTNP:
        if (auto* r = reinterpret_cast<const RECT*>(lParam))
        {
            s->hasFormatRect = true;
            s->formatRect = *r;
        }
        else
            s->hasFormatRect = false;
        LayoutField(hwnd, s);
        return true;
    case EM_CHARFROMPOS:
    {
        const QPoint p(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        const int pos = b.PositionAt(p);
        *result = MAKELONG(static_cast<WORD>(BytePosition(s, pos)), static_cast<WORD>(b.LineOf(pos)));
        return true;
    }
    case EM_POSFROMCHAR:
    {
        const QPoint p = b.PointOf(FieldPosition(s, static_cast<LRESULT>(wParam)));
        *result = MAKELONG(static_cast<WORD>(p.x()), static_cast<WORD>(p.y()));
        return true;
    }
    case WM_CUT:
        b.Cut();
        NotifyChanged(hwnd, s, true);
        return true;
    case WM_COPY: b.Copy(); return true;
    case WM_PASTE:
        b.Paste();
        NotifyChanged(hwnd, s, true);
        return true;
    case WM_CLEAR:
        b.DeleteSelection();
        NotifyChanged(hwnd, s, true);
        return true;
    case WM_SIZE:
    case WM_MOVE:
        LayoutField(hwnd, s);
        return true;
    case WM_SETFONT:
        s->font = reinterpret_cast<HFONT>(wParam);
        LayoutField(hwnd, s);
        return true;
    case WM_GETFONT: *result = reinterpret_cast<LRESULT>(s->font); return true;
    case WM_ENABLE:
        LayoutField(hwnd, s);
        InvalidateRect(hwnd, nullptr, FALSE);
        return true;
    default: return false;
    }
}
} // namespace halmora::controls::detail
