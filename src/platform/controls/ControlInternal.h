// Inside the controls: per-window state beside the window table, notifications to the parent,
// the parent's colours, and painting with Qt's style into a window's surface at the display
// scale. Shared by the files of platform_controls only.
#pragma once

#include "platform/controls/OwnerDraw.h"
#include "platform/gdi/Gdi.h"
#include "platform/msg/MessageQueue.h"
#include "platform/win/WinWindows.h"

#include <QPainter>
#include <QRect>
#include <QRegion>
#include <QString>

#include <memory>
#include <string>

class QStyle;
class QStyleOption;

namespace halmora::controls::detail
{
// What a control keeps per window. The base holds the font every control draws with.
class ControlState
{
public:
    virtual ~ControlState() = default;
    HFONT font = nullptr; // WM_SETFONT; null: the default GUI font
};

// Owner thread. The state lives until the window's WM_NCDESTROY (ForgetState).
void SetState(HWND hwnd, std::unique_ptr<ControlState> state);
ControlState* FindState(HWND hwnd);
template <class T> T* StateOf(HWND hwnd) { return dynamic_cast<T*>(FindState(hwnd)); }
// A control's state, made at its first message (any but WM_NCDESTROY).
template <class T> T* EnsureState(HWND hwnd, UINT msg)
{
    if (T* s = StateOf<T>(hwnd); s || msg == WM_NCDESTROY)
        return s;
    SetState(hwnd, std::make_unique<T>());
    return StateOf<T>(hwnd);
}
void ForgetState(HWND hwnd);

// The font a control draws with.
HFONT FontOf(HWND hwnd);
// WM_SETFONT and WM_GETFONT for a control whose state derives from ControlState.
bool HandleFontMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result);

DWORD StyleOf(HWND hwnd);
int IdOf(HWND hwnd);
// WM_COMMAND (id, code) with the control to its parent.
void NotifyCommand(HWND control, WORD code);
// WM_NOTIFY with the header filled in (from, id, code); the parent's answer.
LRESULT NotifyParent(HWND control, UINT code, NMHDR* header);
// Sends WM_CTLCOLOR<kind> to the parent (its DefWindowProc answers when it does not) and
// returns the brush to paint with; the DC holds the text and background colours asked for.
HBRUSH ParentColors(HWND control, HDC dc, UINT ctlColorMessage);
// The solid colour of a brush (a system colour index + 1 included), for Qt painting.
COLORREF BrushColor(HBRUSH brush);

// A text with "&" mnemonics: the character after the first lone "&" (lower case, 0 for none).
char32_t MnemonicOf(const std::string& text);
QString ToQ(const std::string& utf8);
std::string FromQ(const QString& text);
std::string WindowText(HWND hwnd);

double DisplayScale();
QStyle* Style();

// WM_PAINT of a control: BeginPaint on construction, EndPaint on destruction. Qt's style draws
// through Painter() in units of 96 dpi (the painter is scaled to the display); the drawing
// layer draws texts through Dc() in device pixels. The two never draw at once: Dc() ends the
// painter, Painter() takes it up again.
class ControlPaint
{
public:
    explicit ControlPaint(HWND hwnd);
    ~ControlPaint();
    ControlPaint(const ControlPaint&) = delete;
    ControlPaint& operator=(const ControlPaint&) = delete;

    bool Ok() const { return dc_ != nullptr; }
    HDC Dc();
    QPainter& Painter();
    const RECT& Client() const { return client_; }
    // A device rectangle in the painter's (96 dpi) units.
    QRectF Logical(const RECT& r) const;
    QRect LogicalRect(const RECT& r) const;

private:
    HWND hwnd_;
    PAINTSTRUCT ps_{};
    HDC dc_ = nullptr;
    RECT client_{};
    QRegion region_;
    QPainter painter_;
};

// The state bits of a Qt style option for a control: enabled, focus, hover as the window has them.
void FillOption(QStyleOption& option, HWND hwnd, const QRect& logicalRect);

// Text through the drawing layer with the control's font; prefix characters as DrawText has
// them. Returns the height drawn.
int DrawControlText(HDC dc, HWND hwnd, const std::string& text, RECT rect, UINT format, COLORREF color);

// Registers the names of window, dialog and control styles and of virtual keys for the
// resource scripts (once).
void RegisterScriptNames();
void RegisterControlClasses();
void RegisterCommonControlClasses(); // the common controls' own file
// The window procedures of the control classes, registered by InitCommonControls.
LRESULT ButtonProc(HWND, UINT, WPARAM, LPARAM);
LRESULT StaticProc(HWND, UINT, WPARAM, LPARAM);
LRESULT EditProc(HWND, UINT, WPARAM, LPARAM);
LRESULT ListBoxProc(HWND, UINT, WPARAM, LPARAM);
LRESULT ComboBoxProc(HWND, UINT, WPARAM, LPARAM);
LRESULT ScrollBarProc(HWND, UINT, WPARAM, LPARAM);
} // namespace halmora::controls::detail
