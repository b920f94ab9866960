// Inside the edit controls: the hosted Qt text field and the filter that sends its input
// through the window's messages first. Shared by Edit.cpp and RichEdit.cpp.
#pragma once

#include "platform/controls/ControlInternal.h"

#include <QLineEdit>
#include <QObject>
#include <QPointer>

class QPlainTextEdit;
class QTextEdit;
class QWidget;

namespace halmora::controls::detail
{
// The single-line field; it tells where its cursor is drawn.
class HostedLineEdit final : public QLineEdit
{
public:
    using QLineEdit::QLineEdit;
    QRect CursorRect() const { return cursorRect(); }
};

// One of QLineEdit, QPlainTextEdit or QTextEdit, with the operations the edit messages need.
// Positions are indices into Text() (QString, "\n" line breaks).
class EditBox
{
public:
    QLineEdit* line = nullptr;
    QPlainTextEdit* plain = nullptr;
    QTextEdit* rich = nullptr;

    QWidget* Widget() const;
    QWidget* EventTarget() const; // where mouse events arrive (a scroll area's viewport)
    QString Text() const;
    void SetText(const QString& text);
    int SelectionStart() const;
    int SelectionEnd() const;
    int Cursor() const;
    void Select(int anchor, int position);
    void Insert(const QString& text); // replaces the selection
    void Cut();
    void Copy();
    void Paste();
    void DeleteSelection();
    void Undo();
    bool CanUndo() const;
    void ClearUndo();
    void SelectAll();
    void SetReadOnly(bool on);
    int LineCount() const;
    int LineStart(int line) const;
    int LineOf(int position) const;
    int FirstVisibleLine() const;
    void ScrollLines(int lines);
    void EnsureCursorVisible();
    int PositionAt(QPoint client) const;
    QPoint PointOf(int position) const;

    // Runs f on the field, whichever kind it is.
    template <class F> void ForField(F f)
    {
        if (line)
            f(line);
        else if (plain)
            f(plain);
        else if (rich)
            f(rich);
    }
};

// Passes the field's keys, mouse and wheel to the window's messages, and text committed by an
// input method as WM_CHAR; events the window procedure hands back come through while
// `replaying` is set.
class EditInputFilter final : public QObject
{
public:
    EditInputFilter(HWND owner, QObject* parent) : QObject(parent), owner_(owner) {}
    bool replaying = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    HWND owner_;
};

// The state every edit kind shares.
class EditState : public ControlState
{
public:
    ~EditState() override;
    EditBox box;
    EditInputFilter* filter = nullptr;
    bool modified = false;
    size_t limit = 30000; // bytes of UTF-8 text
    bool hasColors = false;
    COLORREF textColor = 0;
    COLORREF backColor = 0;
    int marginLeft = 0;
    int marginRight = 0;
    bool hasFormatRect = false;
    RECT formatRect{};
    std::string lastText; // for the change notifications
    bool rich = false;           // a rich edit: a QTextEdit field
    DWORD eventMask = 0xFFFFFFFFu; // rich edits send EN_UPDATE/EN_CHANGE only when asked (ENM_*)
};

// The modifiers held now (Shift, Control, Alt) for events made from messages.
Qt::KeyboardModifiers HeldModifiers();
// The Qt key of a virtual key that moves or deletes in a text field (arrows, Home, End, the
// page keys, Delete); 0 for others.
int NavigationKey(WPARAM vk);

// Hands a Qt event to the field as though it came from Qt, without the filter taking it.
void Replay(EditState* s, QObject* target, QEvent* event);
// Places the field over the client area and gives it the window's state (font, enabled).
void LayoutField(HWND hwnd, EditState* s);
// The window text of the field as the program sees it: UTF-8, "\r\n" between lines.
std::string FieldText(const EditState* s);
// Byte offsets of the window text and field positions, both ways.
int FieldPosition(const EditState* s, LRESULT bytes);
LRESULT BytePosition(const EditState* s, int position);
// After a change: EN_UPDATE and EN_CHANGE when the text differs from before.
void NotifyChanged(HWND hwnd, EditState* s, bool byUser);
// The messages all edit kinds answer alike; false when `msg` is not one of them.
bool HandleCommonEditMessage(HWND hwnd, EditState* s, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result);
} // namespace halmora::controls::detail
