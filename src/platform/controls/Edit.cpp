// The edit control: a hosted Qt text field whose input passes through the window procedure.
#include "platform/controls/Edit.h"

#include "platform/controls/DialogInternal.h"
#include "platform/controls/EditBox.h"
#include "platform/win/WinInput.h"
#include "platform/win/WinUser.h"
#include "platform/win/WindowSurface.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace halmora::controls::detail
{
namespace
{
class PlainEditState final : public EditState
{
};

void MakeField(HWND hwnd, EditState* s, const CREATESTRUCTA* cs)
{
    QWidget* host = halmora::win::HostWidget(hwnd);
    const DWORD style = StyleOf(hwnd);
    if (s->rich)
    {
        auto* e = new QTextEdit(host);
        e->setFrameShape(QFrame::NoFrame);
        e->setAcceptRichText(true);
        const bool multi = (style & ES_MULTILINE) != 0;
        e->setLineWrapMode(multi && !(style & (ES_AUTOHSCROLL | WS_HSCROLL)) ? QTextEdit::WidgetWidth : QTextEdit::NoWrap);
        e->setVerticalScrollBarPolicy(multi && (style & WS_VSCROLL) ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
        e->setHorizontalScrollBarPolicy(multi && (style & WS_HSCROLL) ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
        e->setAlignment((style & ES_CENTER) ? Qt::AlignHCenter : (style & ES_RIGHT) ? Qt::AlignRight : Qt::AlignLeft);
        s->box.rich = e;
    }
    else if (style & ES_MULTILINE)
    {
        auto* e = new QPlainTextEdit(host);
        e->setFrameShape(QFrame::NoFrame);
        e->setLineWrapMode((style & (ES_AUTOHSCROLL | WS_HSCROLL)) ? QPlainTextEdit::NoWrap : QPlainTextEdit::WidgetWidth);
        e->setVerticalScrollBarPolicy((style & WS_VSCROLL) ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
        e->setHorizontalScrollBarPolicy((style & WS_HSCROLL) ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
        s->box.plain = e;
    }
    else
    {
        auto* e = new HostedLineEdit(host);
        e->setFrame(false);
        const DWORD align = style & (ES_CENTER | ES_RIGHT);
        e->setAlignment((align == ES_CENTER ? Qt::AlignHCenter : align == ES_RIGHT ? Qt::AlignRight : Qt::AlignLeft) |
                        Qt::AlignVCenter);
        if (style & ES_PASSWORD)
            e->setEchoMode(QLineEdit::Password);
        s->box.line = e;
    }
    QWidget* w = s->box.Widget();
    w->setFocusPolicy(Qt::NoFocus); // the focus follows SetFocus
    w->setContextMenuPolicy(Qt::NoContextMenu);
    s->box.SetReadOnly((style & ES_READONLY) != 0);
    s->filter = new EditInputFilter(hwnd, w);
    w->installEventFilter(s->filter);
    if (s->box.EventTarget() != w)
        s->box.EventTarget()->installEventFilter(s->filter);
    if (cs && cs->lpszName && reinterpret_cast<uintptr_t>(cs->lpszName) >= 0x10000)
    {
        QString text = ToQ(cs->lpszName);
        if (s->box.plain)
            text.remove(QLatin1Char('\r'));
        s->box.SetText(text);
    }
    s->limit = (style & ES_MULTILINE) || s->rich ? 0x7FFFFFFE : 30000;
    if (s->rich && !(style & ES_MULTILINE))
        s->limit = 32767;
    s->lastText = FieldText(s);
    LayoutField(hwnd, s);
    w->show();
}

// The parent's colours for the field: WM_CTLCOLOREDIT, or WM_CTLCOLORSTATIC when it is
// read-only or disabled.
void ApplyColors(HWND hwnd, EditState* s)
{
    HDC dc = GetDC(hwnd);
    const bool quiet = (StyleOf(hwnd) & ES_READONLY) || !IsWindowEnabled(hwnd);
    HBRUSH brush = ParentColors(hwnd, dc, quiet ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT);
    const COLORREF text = GetTextColor(dc);
    const COLORREF back = BrushColor(brush);
    ReleaseDC(hwnd, dc);
    if (s->hasColors && text == s->textColor && back == s->backColor)
        return;
    s->hasColors = true;
    s->textColor = text;
    s->backColor = back;
    QWidget* w = s->box.Widget();
    QPalette p = w->palette();
    const QColor base(GetRValue(back), GetGValue(back), GetBValue(back));
    const QColor fore(GetRValue(text), GetGValue(text), GetBValue(text));
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive})
    {
        p.setColor(g, QPalette::Base, base);
        p.setColor(g, QPalette::Text, fore);
    }
    p.setColor(QPalette::Disabled, QPalette::Base, base);
    w->setPalette(p);
}

// A character typed into the field, with the style's rules.
void TypeCharacter(HWND hwnd, EditState* s, char32_t ch)
{
    const DWORD style = StyleOf(hwnd);
    EditBox& b = s->box;
    switch (ch)
    {
    case 0x01: b.SelectAll(); return;
    case 0x03:
        if (!(style & ES_PASSWORD))
            b.Copy();
        return;
    case 0x16:
        if (!(style & ES_READONLY))
            SendMessageA(hwnd, WM_PASTE, 0, 0);
        return;
    case 0x18:
        if (!(style & (ES_READONLY | ES_PASSWORD)))
            SendMessageA(hwnd, WM_CUT, 0, 0);
        return;
    case 0x1A: SendMessageA(hwnd, EM_UNDO, 0, 0); return;
    case 0x08:
    {
        if (style & ES_READONLY)
            return;
        QKeyEvent key(QEvent::KeyPress, Qt::Key_Backspace, HeldModifiers());
        Replay(s, b.Widget(), &key);
        NotifyChanged(hwnd, s, true);
        return;
    }
    default: break;
    }
    if (ch == '\r' || ch == '\n')
    {
        if ((style & ES_MULTILINE) && !(style & ES_READONLY))
        {
            b.Insert(QStringLiteral("\n"));
            NotifyChanged(hwnd, s, true);
        }
        return;
    }
    if (ch == '\t')
    {
        if ((style & ES_MULTILINE) && !(style & ES_READONLY))
        {
            b.Insert(QStringLiteral("\t"));
            NotifyChanged(hwnd, s, true);
        }
        return;
    }
    if (ch < 0x20 || ch == 0x7F)
        return;
    if ((style & ES_READONLY) || ((style & ES_NUMBER) && (ch < '0' || ch > '9')))
    {
        MessageBeep(0);
        return;
    }
    QString text = QString::fromUcs4(&ch, 1);
    if (style & ES_UPPERCASE)
        text = text.toUpper();
    else if (style & ES_LOWERCASE)
        text = text.toLower();
    const size_t selected = FromQ(b.Text().mid(b.SelectionStart(), b.SelectionEnd() - b.SelectionStart())).size();
    if (FieldText(s).size() - selected + FromQ(text).size() > s->limit)
    {
        NotifyCommand(hwnd, EN_MAXTEXT);
        return;
    }
    b.Insert(text);
    NotifyChanged(hwnd, s, true);
}

void ReplayMouse(HWND hwnd, EditState* s, UINT msg, WPARAM wParam, LPARAM lParam)
{
    QWidget* target = s->box.EventTarget();
    POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    ClientToScreen(hwnd, &pt);
    const QPoint global(pt.x, pt.y);
    const QPoint local = target->mapFromGlobal(global);
    Qt::MouseButtons buttons;
    if (wParam & MK_LBUTTON)
        buttons |= Qt::LeftButton;
    if (wParam & MK_RBUTTON)
        buttons |= Qt::RightButton;
    Qt::KeyboardModifiers mods;
    if (wParam & MK_SHIFT)
        mods |= Qt::ShiftModifier;
    if (wParam & MK_CONTROL)
        mods |= Qt::ControlModifier;
    QEvent::Type type = QEvent::MouseMove;
    Qt::MouseButton button = Qt::NoButton;
    switch (msg)
    {
    case WM_LBUTTONDOWN: type = QEvent::MouseButtonPress; button = Qt::LeftButton; break;
    case WM_LBUTTONDBLCLK: type = QEvent::MouseButtonDblClick; button = Qt::LeftButton; break;
    case WM_LBUTTONUP: type = QEvent::MouseButtonRelease; button = Qt::LeftButton; break;
    default: break;
    }
    QMouseEvent event(type, local, global, button, buttons, mods);
    Replay(s, target, &event);
}
} // namespace

LRESULT EditProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    auto* s = StateOf<EditState>(hwnd);
    if (!s && msg != WM_NCDESTROY)
    {
        SetState(hwnd, std::make_unique<PlainEditState>());
        s = StateOf<EditState>(hwnd);
    }
    if (msg == WM_CREATE)
    {
        MakeField(hwnd, s, reinterpret_cast<const CREATESTRUCTA*>(lParam));
        return 0;
    }
    if (msg == WM_NCDESTROY)
    {
        ForgetState(hwnd);
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    }
    if (!s->box.Widget())
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    LRESULT result = 0;
    if (HandleCommonEditMessage(hwnd, s, msg, wParam, lParam, &result))
        return result;
    const DWORD style = StyleOf(hwnd);
    switch (msg)
    {
    case WM_GETDLGCODE:
    {
        LRESULT code = DLGC_HASSETSEL | DLGC_WANTCHARS | DLGC_WANTARROWS;
        auto* m = reinterpret_cast<const MSG*>(lParam);
        if ((style & ES_MULTILINE) && (style & ES_WANTRETURN) && m && m->message == WM_KEYDOWN &&
            m->wParam == static_cast<WPARAM>(VK_RETURN))
            code |= DLGC_WANTALLKEYS;
        return code;
    }
    case WM_PAINT:
    {
        // A rich edit keeps its own background (EM_SETBKGNDCOLOR), not the parent's colours.
        if (!s->rich)
            ApplyColors(hwnd, s);
        PAINTSTRUCT ps;
        BeginPaint(hwnd, &ps);
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_ERASEBKGND: return 1;
    case WM_SETFOCUS:
        s->box.Widget()->setFocus(Qt::OtherFocusReason);
        UpdateDefaultButton(DialogOfControl(hwnd), reinterpret_cast<HWND>(wParam), hwnd);
        NotifyCommand(hwnd, EN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        if (!(style & ES_NOHIDESEL))
            s->box.Select(s->box.Cursor(), s->box.Cursor());
        NotifyCommand(hwnd, EN_KILLFOCUS);
        return 0;
    case WM_KEYDOWN:
        if (const int key = NavigationKey(wParam))
        {
            if (key == Qt::Key_Delete && (style & ES_READONLY))
                return 0;
            if (key == Qt::Key_Delete && (GetKeyState(VK_SHIFT) & 0x8000))
            {
                SendMessageA(hwnd, WM_CUT, 0, 0);
                return 0;
            }
            QKeyEvent event(QEvent::KeyPress, key, HeldModifiers());
            Replay(s, s->box.Widget(), &event);
            if (key == Qt::Key_Delete)
                NotifyChanged(hwnd, s, true);
            return 0;
        }
        if (wParam == static_cast<WPARAM>(VK_INSERT))
        {
            if (GetKeyState(VK_SHIFT) & 0x8000)
                SendMessageA(hwnd, WM_PASTE, 0, 0);
            else if (GetKeyState(VK_CONTROL) & 0x8000)
                SendMessageA(hwnd, WM_COPY, 0, 0);
            return 0;
        }
        return 0;
    case WM_KEYUP: return 0;
    case WM_CHAR:
        TypeCharacter(hwnd, s, static_cast<char32_t>(wParam));
        return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        if (GetFocus() != hwnd)
            SetFocus(hwnd);
        ReplayMouse(hwnd, s, msg, wParam, lParam);
        return 0;
    case WM_LBUTTONUP:
    case WM_MOUSEMOVE:
        ReplayMouse(hwnd, s, msg, wParam, lParam);
        return 0;
    case WM_CONTEXTMENU:
    {
        if (GetFocus() != hwnd)
            SetFocus(hwnd);
        QMenu* menu = s->box.line    ? s->box.line->createStandardContextMenu()
                      : s->box.plain ? s->box.plain->createStandardContextMenu()
                                     : s->box.rich->createStandardContextMenu();
        QPoint at(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        if (lParam == -1)
            at = s->box.Widget()->mapToGlobal(QPoint(0, 0));
        s->filter->replaying = true;
        menu->exec(at);
        if (StateOf<EditState>(hwnd))
        {
            s->filter->replaying = false;
            NotifyChanged(hwnd, s, true);
        }
        delete menu;
        return 0;
    }
    case EM_SETPASSWORDCHAR:
        if (s->box.line)
            s->box.line->setEchoMode(wParam ? QLineEdit::Password : QLineEdit::Normal);
        SetWindowLongA(hwnd, GWL_STYLE,
                       wParam ? GetWindowLongA(hwnd, GWL_STYLE) | static_cast<LONG>(ES_PASSWORD)
                              : GetWindowLongA(hwnd, GWL_STYLE) & ~static_cast<LONG>(ES_PASSWORD));
        return 0;
    case EM_GETPASSWORDCHAR: return (style & ES_PASSWORD) ? '*' : 0;
    case EM_SETTABSTOPS:
        if (s->box.plain && wParam >= 1 && lParam)
        {
            const LONG units = GetDialogBaseUnits();
            const int dlu = *reinterpret_cast<const int*>(lParam);
            s->box.plain->setTabStopDistance(dlu * LOWORD(static_cast<DWORD>(units)) / 4.0);
        }
        return TRUE;
    default: break;
    }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}
} // namespace halmora::controls::detail
