// Inside of the window layer, shared by the files of platform_win only.
#pragma once

#include "platform/msg/WindowTable.h"
#include "platform/win/ScrollBarParts.h"
#include "platform/win/WinWindows.h"

#include <QImage>
#include <QPointer>
#include <QRegion>
#include <QWidget>

class QPainter;

#include <string>
#include <vector>

namespace halmora::win::detail
{
class WindowHost;

struct WinData final : msg::WindowExtension
{
    HWND hwnd = nullptr;
    HWND parent = nullptr;        // WS_CHILD windows only
    HWND owner = nullptr;         // top-level windows only
    std::vector<HWND> children;   // z-order, top first
    RECT window{};                // parent client coordinates, screen for top-level windows
    RECT inset{};                 // non-client border widths from WM_NCCALCSIZE
    RECT restore{};               // the rectangle before maximising
    bool hasRestore = false;
    std::string text;
    bool messageOnly = false;
    bool freed = false;           // WM_NCDESTROY sent
    QImage surface;               // client area
    bool hasShape = false;        // SetWindowRgn gave a region (window coordinates)
    QRegion shape;
    QPointer<WindowHost> widget;
    bool trackLeave = false;      // TrackMouseEvent(TME_LEAVE) pending
    HMENU menu = nullptr;         // top-level windows: the menu bar
    bool altAlone = false;        // Alt went down and nothing else since (the Alt key opens the bar)
    bool captionActive = false;   // a child's title bar drawn active (WM_NCACTIVATE)
    ScrollBarState scroll[3];
    // SetLayeredWindowAttributes of a WS_EX_LAYERED window.
    DWORD layeredFlags = 0;
    COLORREF layeredKey = 0;
    BYTE layeredAlpha = 255;     // SB_HORZ, SB_VERT (the window's own bars), SB_CTL (a scroll-bar control)
    // Paint state, guarded by PaintMutex(): other threads may invalidate.
    QRegion update;
    bool erase = false;
    bool internalPaint = false;
    bool paintUntaken = false; // WM_PAINT went out and nobody has taken or validated the region yet
    // Device contexts handed out over the surface (owner thread): they point into it, so they
    // end with the window at the latest.
    struct OpenDc
    {
        HDC hdc;
        bool paint; // from BeginPaint
        QRect shown; // what to show when it ends (client coordinates)
    };
    std::vector<OpenDc> dcs;
};

// A valid window's record and data; both null for a bad handle.
struct Win
{
    msg::WindowRef rec;
    WinData* d = nullptr;
    explicit operator bool() const { return d != nullptr; }
    DWORD Style() const { return static_cast<DWORD>(rec->style.load()); }
    DWORD ExStyle() const { return static_cast<DWORD>(rec->exStyle.load()); }
    bool IsChildStyle() const { return (Style() & WS_CHILD) != 0; }
};
Win Get(HWND hwnd);

// Top-level windows of the calling thread (of a thread), top of the z-order first.
std::vector<HWND>& TopLevels();
std::vector<HWND>& TopLevelsOf(DWORD thread);
// The sibling list a window is in.
std::vector<HWND>& SiblingList(const Win& w);
HWND Root(HWND hwnd);

int ClientWidth(const WinData& d);
int ClientHeight(const WinData& d);
// Client origin in screen coordinates.
POINT ClientOrigin(HWND hwnd);

// Window-position core shared by SetWindowPos, ShowWindow, DestroyWindow and the host widget.
BOOL ApplyWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags);
void PlaceHost(const Win& w);            // moves the host widget to the model's geometry
void ResizeSurface(WinData& d);          // after the client size changed
void InvalidateAll(HWND hwnd, bool erase, bool children);
void ForgetPaint(HWND hwnd);
void ActivateInternal(HWND hwnd, WORD how);
void InputWindowGone(HWND hwnd);         // focus, capture and mouse tracking let go of it
void InstallQueueHooks();
// A layered window's colour key: the widget's mask follows the surface (after drawing).
void ApplyLayeredMask(HWND hwnd);
WindowHost* MakeHost(const Win& w);
void NotifyPaintFinished(HWND hwnd);
bool ResolveRegion(HRGN region, QRegion* out);
BOOL EraseWithClassBrush(HWND hwnd, HDC dc);
// Device contexts (PaintDc.cpp): ends the BeginPaint contexts a procedure left open after
// WM_PAINT; ends every context of a window that is going away.
void EndOpenPaints(HWND hwnd);
void EndWindowDcs(HWND hwnd);
void SetTrackedCursorPos(POINT screen);
POINT TrackedCursorPos();
void NoteMouseWindow(HWND hwnd);
HWND MouseWindow(); // the window the mouse is over, as far as our windows saw it

// Internal flags added to WM_WINDOWPOSCHANGED when the client area did not resize or move.
constexpr UINT kSwpNoClientSize = 0x0800;
constexpr UINT kSwpNoClientMove = 0x1000;

class WindowHost final : public QWidget
{
public:
    WindowHost(HWND hwnd, QWidget* parent, Qt::WindowFlags flags);
    HWND Handle() const { return hwnd_; }
    void Detach() { hwnd_ = nullptr; }
    bool syncing = false; // the model moves the widget: its move/resize events are ours

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    void leaveEvent(QEvent* e) override;
    void moveEvent(QMoveEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    bool focusNextPrevChild(bool) override { return false; } // Tab is the program's key
    void changeEvent(QEvent* e) override;

private:
    void PaintChildCaption(const Win& w, QPainter& p);
    HWND hwnd_;
};

// Input translation (Input.cpp), called by the host widget.
void OnMouse(WindowHost* host, QMouseEvent* e, bool doubleClickEvent);
void OnWheel(WindowHost* host, QWheelEvent* e);
void OnKey(WindowHost* host, QKeyEvent* e, bool down);
void OnLeave(WindowHost* host);
UINT CharForKey(const MSG& msg);
void NoteRetrievedInput(const MSG& msg);
// The border widths DefWindowProc's WM_NCCALCSIZE gives a style (AdjustWindowRectEx's
// frame); the standard scroll bars come on top of them (ScrollBarInsets).
RECT DefaultInsets(DWORD style, DWORD exStyle);
// The menu bar of a top-level window (MenuBar.cpp): its height for a width, its painting into
// the host, and running it (WM_SYSCOMMAND SC_MOUSEMENU / SC_KEYMENU).
int MenuBarHeight(HWND hwnd, int width);
void PaintMenuBar(HWND hwnd, QPainter& painter);
void RunMenuBar(HWND hwnd, bool byMouse, LPARAM lParam);
RECT ScrollBarInsets(DWORD style);
// Paints a window's standard scroll bars into its host widget (window coordinates).
void PaintWindowScrollBars(HWND hwnd, QPainter& painter);
void StyleChanged(HWND hwnd, int index, DWORD oldStyle, DWORD newStyle);
// Qt's offscreen platform can neither raise, activate nor grab; we skip the calls there.
bool DesktopHasWindows();
// A child window whose style asks for a caption: it draws its own title bar (MDI child frames).
inline bool HasChildCaption(DWORD style) { return (style & WS_CHILD) && (style & WS_CAPTION) == WS_CAPTION; }
} // namespace halmora::win::detail
