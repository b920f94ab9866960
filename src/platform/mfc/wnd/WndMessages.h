// The ON_WM_ entries of message maps: each cracks its message's parameters into the
// handler's arguments (the handler has the name and signature CWnd declares) and writes its
// answer. Map files include platform/mfc/wnd/AfxWin.h, which brings the types they name.
#pragma once

#include "platform/mfc/wnd/CmdTarget.h"

// The kinds OnCtlColor gets (one handler serves every WM_CTLCOLOR* message).
constexpr UINT CTLCOLOR_MSGBOX = 0;
constexpr UINT CTLCOLOR_EDIT = 1;
constexpr UINT CTLCOLOR_LISTBOX = 2;
constexpr UINT CTLCOLOR_BTN = 3;
constexpr UINT CTLCOLOR_DLG = 4;
constexpr UINT CTLCOLOR_SCROLLBAR = 5;
constexpr UINT CTLCOLOR_STATIC = 6;

#define HALMORA_ON_WM_(msg, call) HALMORA_MAP_ENTRY_(msg, 0, 0, 0, AfxSig_message, ((call), TRUE))
#define HALMORA_ON_WM_RESULT_(msg, call)                                                       \
    HALMORA_MAP_ENTRY_(msg, 0, 0, 0, AfxSig_message, (*c_.pResult = (LRESULT)(call), TRUE))
#define HALMORA_WM_POINT_ CPoint(c_.lParam)
#define HALMORA_WM_KEY_ARGS_                                                                   \
    static_cast<UINT>(c_.wParam), static_cast<UINT>(LOWORD(static_cast<uintptr_t>(c_.lParam))), \
        static_cast<UINT>(HIWORD(static_cast<uintptr_t>(c_.lParam)))
#define HALMORA_WM_WND_(handle) CWnd::FromHandle(reinterpret_cast<HWND>(handle))

#define ON_WM_CREATE() HALMORA_ON_WM_RESULT_(WM_CREATE, p_->OnCreate(reinterpret_cast<LPCREATESTRUCT>(c_.lParam)))
#define ON_WM_DESTROY() HALMORA_ON_WM_(WM_DESTROY, p_->OnDestroy())
#define ON_WM_NCDESTROY() HALMORA_ON_WM_(WM_NCDESTROY, p_->OnNcDestroy())
#define ON_WM_CLOSE() HALMORA_ON_WM_(WM_CLOSE, p_->OnClose())
#define ON_WM_PAINT() HALMORA_ON_WM_(WM_PAINT, p_->OnPaint())
#define ON_WM_NCPAINT() HALMORA_ON_WM_(WM_NCPAINT, p_->OnNcPaint())
#define ON_WM_ERASEBKGND()                                                                     \
    HALMORA_ON_WM_RESULT_(WM_ERASEBKGND, p_->OnEraseBkgnd(CDC::FromHandle(reinterpret_cast<HDC>(c_.wParam))))
#define ON_WM_SIZE()                                                                           \
    HALMORA_ON_WM_(WM_SIZE, p_->OnSize(static_cast<UINT>(c_.wParam), GET_X_LPARAM(c_.lParam), GET_Y_LPARAM(c_.lParam)))
#define ON_WM_SIZING()                                                                         \
    HALMORA_MAP_ENTRY_(WM_SIZING, 0, 0, 0, AfxSig_message,                                     \
                       (p_->OnSizing(static_cast<UINT>(c_.wParam), reinterpret_cast<LPRECT>(c_.lParam)), \
                        *c_.pResult = TRUE, TRUE))
#define ON_WM_MOVE() HALMORA_ON_WM_(WM_MOVE, p_->OnMove(GET_X_LPARAM(c_.lParam), GET_Y_LPARAM(c_.lParam)))
#define ON_WM_TIMER() HALMORA_ON_WM_(WM_TIMER, p_->OnTimer(static_cast<UINT_PTR>(c_.wParam)))
#define ON_WM_LBUTTONDOWN() HALMORA_ON_WM_(WM_LBUTTONDOWN, p_->OnLButtonDown(static_cast<UINT>(c_.wParam), HALMORA_WM_POINT_))
#define ON_WM_LBUTTONUP() HALMORA_ON_WM_(WM_LBUTTONUP, p_->OnLButtonUp(static_cast<UINT>(c_.wParam), HALMORA_WM_POINT_))
#define ON_WM_LBUTTONDBLCLK() HALMORA_ON_WM_(WM_LBUTTONDBLCLK, p_->OnLButtonDblClk(static_cast<UINT>(c_.wParam), HALMORA_WM_POINT_))
#define ON_WM_RBUTTONDOWN() HALMORA_ON_WM_(WM_RBUTTONDOWN, p_->OnRButtonDown(static_cast<UINT>(c_.wParam), HALMORA_WM_POINT_))
#define ON_WM_RBUTTONUP() HALMORA_ON_WM_(WM_RBUTTONUP, p_->OnRButtonUp(static_cast<UINT>(c_.wParam), HALMORA_WM_POINT_))
#define ON_WM_RBUTTONDBLCLK() HALMORA_ON_WM_(WM_RBUTTONDBLCLK, p_->OnRButtonDblClk(static_cast<UINT>(c_.wParam), HALMORA_WM_POINT_))
#define ON_WM_MBUTTONDOWN() HALMORA_ON_WM_(WM_MBUTTONDOWN, p_->OnMButtonDown(static_cast<UINT>(c_.wParam), HALMORA_WM_POINT_))
#define ON_WM_MBUTTONUP() HALMORA_ON_WM_(WM_MBUTTONUP, p_->OnMButtonUp(static_cast<UINT>(c_.wParam), HALMORA_WM_POINT_))
#define ON_WM_MBUTTONDBLCLK() HALMORA_ON_WM_(WM_MBUTTONDBLCLK, p_->OnMButtonDblClk(static_cast<UINT>(c_.wParam), HALMORA_WM_POINT_))
#define ON_WM_MOUSEMOVE() HALMORA_ON_WM_(WM_MOUSEMOVE, p_->OnMouseMove(static_cast<UINT>(c_.wParam), HALMORA_WM_POINT_))
#define ON_WM_MOUSEWHEEL()                                                                     \
    HALMORA_ON_WM_RESULT_(WM_MOUSEWHEEL,                                                       \
                          p_->OnMouseWheel(LOWORD(static_cast<uintptr_t>(c_.wParam)),           \
                                           static_cast<short>(HIWORD(static_cast<uintptr_t>(c_.wParam))), \
                                           HALMORA_WM_POINT_))
#define ON_WM_MOUSEHWHEEL()                                                                    \
    HALMORA_ON_WM_(WM_MOUSEHWHEEL, p_->OnMouseHWheel(LOWORD(static_cast<uintptr_t>(c_.wParam)), \
                                                     static_cast<short>(HIWORD(static_cast<uintptr_t>(c_.wParam))), \
                                                     HALMORA_WM_POINT_))
#define ON_WM_MOUSELEAVE() HALMORA_ON_WM_(WM_MOUSELEAVE, p_->OnMouseLeave())
#define ON_WM_MOUSEHOVER() HALMORA_ON_WM_(WM_MOUSEHOVER, p_->OnMouseHover(static_cast<UINT>(c_.wParam), HALMORA_WM_POINT_))
#define ON_WM_MOUSEACTIVATE()                                                                  \
    HALMORA_ON_WM_RESULT_(WM_MOUSEACTIVATE, p_->OnMouseActivate(HALMORA_WM_WND_(c_.wParam),    \
                                                                LOWORD(static_cast<uintptr_t>(c_.lParam)), \
                                                                HIWORD(static_cast<uintptr_t>(c_.lParam))))
#define ON_WM_SETCURSOR()                                                                      \
    HALMORA_ON_WM_RESULT_(WM_SETCURSOR, p_->OnSetCursor(HALMORA_WM_WND_(c_.wParam),            \
                                                        LOWORD(static_cast<uintptr_t>(c_.lParam)), \
                                                        HIWORD(static_cast<uintptr_t>(c_.lParam))))
#define ON_WM_KEYDOWN() HALMORA_ON_WM_(WM_KEYDOWN, p_->OnKeyDown(HALMORA_WM_KEY_ARGS_))
#define ON_WM_KEYUP() HALMORA_ON_WM_(WM_KEYUP, p_->OnKeyUp(HALMORA_WM_KEY_ARGS_))
#define ON_WM_SYSKEYDOWN() HALMORA_ON_WM_(WM_SYSKEYDOWN, p_->OnSysKeyDown(HALMORA_WM_KEY_ARGS_))
#define ON_WM_SYSKEYUP() HALMORA_ON_WM_(WM_SYSKEYUP, p_->OnSysKeyUp(HALMORA_WM_KEY_ARGS_))
#define ON_WM_CHAR() HALMORA_ON_WM_(WM_CHAR, p_->OnChar(HALMORA_WM_KEY_ARGS_))
#define ON_WM_SYSCHAR() HALMORA_ON_WM_(WM_SYSCHAR, p_->OnSysChar(HALMORA_WM_KEY_ARGS_))
#define ON_WM_SETFOCUS() HALMORA_ON_WM_(WM_SETFOCUS, p_->OnSetFocus(HALMORA_WM_WND_(c_.wParam)))
#define ON_WM_KILLFOCUS() HALMORA_ON_WM_(WM_KILLFOCUS, p_->OnKillFocus(HALMORA_WM_WND_(c_.wParam)))
#define ON_WM_SHOWWINDOW()                                                                     \
    HALMORA_ON_WM_(WM_SHOWWINDOW, p_->OnShowWindow(static_cast<BOOL>(c_.wParam), static_cast<UINT>(c_.lParam)))
#define ON_WM_ENABLE() HALMORA_ON_WM_(WM_ENABLE, p_->OnEnable(static_cast<BOOL>(c_.wParam)))
#define ON_WM_ACTIVATE()                                                                       \
    HALMORA_ON_WM_(WM_ACTIVATE, p_->OnActivate(LOWORD(static_cast<uintptr_t>(c_.wParam)),      \
                                               HALMORA_WM_WND_(c_.lParam),                     \
                                               HIWORD(static_cast<uintptr_t>(c_.wParam)) != 0))
#define ON_WM_ACTIVATEAPP()                                                                    \
    HALMORA_ON_WM_(WM_ACTIVATEAPP, p_->OnActivateApp(static_cast<BOOL>(c_.wParam), static_cast<DWORD>(c_.lParam)))
#define ON_WM_NCACTIVATE() HALMORA_ON_WM_RESULT_(WM_NCACTIVATE, p_->OnNcActivate(static_cast<BOOL>(c_.wParam)))
#define ON_WM_GETMINMAXINFO()                                                                  \
    HALMORA_ON_WM_(WM_GETMINMAXINFO, p_->OnGetMinMaxInfo(reinterpret_cast<MINMAXINFO*>(c_.lParam)))
#define ON_WM_HSCROLL()                                                                        \
    HALMORA_ON_WM_(WM_HSCROLL, p_->OnHScroll(LOWORD(static_cast<uintptr_t>(c_.wParam)),        \
                                             static_cast<SHORT>(HIWORD(static_cast<uintptr_t>(c_.wParam))), \
                                             reinterpret_cast<CScrollBar*>(HALMORA_WM_WND_(c_.lParam))))
#define ON_WM_VSCROLL()                                                                        \
    HALMORA_ON_WM_(WM_VSCROLL, p_->OnVScroll(LOWORD(static_cast<uintptr_t>(c_.wParam)),        \
                                             static_cast<SHORT>(HIWORD(static_cast<uintptr_t>(c_.wParam))), \
                                             reinterpret_cast<CScrollBar*>(HALMORA_WM_WND_(c_.lParam))))
#define ON_WM_MEASUREITEM()                                                                    \
    HALMORA_MAP_ENTRY_(WM_MEASUREITEM, 0, 0, 0, AfxSig_message,                                \
                       (p_->OnMeasureItem(static_cast<int>(c_.wParam),                         \
                                          reinterpret_cast<MEASUREITEMSTRUCT*>(c_.lParam)),    \
                        *c_.pResult = TRUE, TRUE))
#define ON_WM_DRAWITEM()                                                                       \
    HALMORA_MAP_ENTRY_(WM_DRAWITEM, 0, 0, 0, AfxSig_message,                                   \
                       (p_->OnDrawItem(static_cast<int>(c_.wParam), reinterpret_cast<DRAWITEMSTRUCT*>(c_.lParam)), \
                        *c_.pResult = TRUE, TRUE))
#define ON_WM_INITMENU() HALMORA_ON_WM_(WM_INITMENU, p_->OnInitMenu(CMenu::FromHandle(reinterpret_cast<HMENU>(c_.wParam))))
#define ON_WM_INITMENUPOPUP()                                                                  \
    HALMORA_ON_WM_(WM_INITMENUPOPUP, p_->OnInitMenuPopup(CMenu::FromHandle(reinterpret_cast<HMENU>(c_.wParam)), \
                                                         LOWORD(static_cast<uintptr_t>(c_.lParam)), \
                                                         HIWORD(static_cast<uintptr_t>(c_.lParam)) != 0))
#define ON_WM_MENUSELECT()                                                                     \
    HALMORA_ON_WM_(WM_MENUSELECT, p_->OnMenuSelect(LOWORD(static_cast<uintptr_t>(c_.wParam)),  \
                                                   HIWORD(static_cast<uintptr_t>(c_.wParam)),  \
                                                   reinterpret_cast<HMENU>(c_.lParam)))
#define ON_WM_DEVICECHANGE()                                                                   \
    HALMORA_ON_WM_RESULT_(WM_DEVICECHANGE, p_->OnDeviceChange(static_cast<UINT>(c_.wParam), static_cast<DWORD_PTR>(c_.lParam)))
#define ON_WM_CTLCOLOR()                                                                       \
    HALMORA_ON_WM_CTLCOLOR_(WM_CTLCOLORMSGBOX, CTLCOLOR_MSGBOX)                                \
    HALMORA_ON_WM_CTLCOLOR_(WM_CTLCOLOREDIT, CTLCOLOR_EDIT)                                    \
    HALMORA_ON_WM_CTLCOLOR_(WM_CTLCOLORLISTBOX, CTLCOLOR_LISTBOX)                              \
    HALMORA_ON_WM_CTLCOLOR_(WM_CTLCOLORBTN, CTLCOLOR_BTN)                                      \
    HALMORA_ON_WM_CTLCOLOR_(WM_CTLCOLORDLG, CTLCOLOR_DLG)                                      \
    HALMORA_ON_WM_CTLCOLOR_(WM_CTLCOLORSCROLLBAR, CTLCOLOR_SCROLLBAR)                          \
    HALMORA_ON_WM_CTLCOLOR_(WM_CTLCOLORSTATIC, CTLCOLOR_STATIC)
#define HALMORA_ON_WM_CTLCOLOR_(msg, kind)                                                     \
    HALMORA_ON_WM_RESULT_(msg, p_->OnCtlColor(CDC::FromHandle(reinterpret_cast<HDC>(c_.wParam)), \
                                              HALMORA_WM_WND_(c_.lParam), kind))
#define ON_WM_CONTEXTMENU()                                                                    \
    HALMORA_ON_WM_(WM_CONTEXTMENU, p_->OnContextMenu(HALMORA_WM_WND_(c_.wParam), HALMORA_WM_POINT_))
#define ON_WM_SYSCOMMAND() HALMORA_ON_WM_(WM_SYSCOMMAND, p_->OnSysCommand(static_cast<UINT>(c_.wParam), c_.lParam))
#define ON_WM_NCHITTEST() HALMORA_ON_WM_RESULT_(WM_NCHITTEST, p_->OnNcHitTest(HALMORA_WM_POINT_))
#define ON_WM_NCLBUTTONDOWN() HALMORA_ON_WM_(WM_NCLBUTTONDOWN, p_->OnNcLButtonDown(static_cast<UINT>(c_.wParam), HALMORA_WM_POINT_))
#define ON_WM_NCLBUTTONDBLCLK() HALMORA_ON_WM_(WM_NCLBUTTONDBLCLK, p_->OnNcLButtonDblClk(static_cast<UINT>(c_.wParam), HALMORA_WM_POINT_))
#define ON_WM_NCCALCSIZE()                                                                     \
    HALMORA_ON_WM_(WM_NCCALCSIZE, p_->OnNcCalcSize(static_cast<BOOL>(c_.wParam),               \
                                                   reinterpret_cast<NCCALCSIZE_PARAMS*>(c_.lParam)))
#define ON_WM_CAPTURECHANGED() HALMORA_ON_WM_(WM_CAPTURECHANGED, p_->OnCaptureChanged(HALMORA_WM_WND_(c_.lParam)))
#define ON_WM_GETDLGCODE() HALMORA_ON_WM_RESULT_(WM_GETDLGCODE, p_->OnGetDlgCode())
#define ON_WM_WINDOWPOSCHANGING()                                                              \
    HALMORA_ON_WM_(WM_WINDOWPOSCHANGING, p_->OnWindowPosChanging(reinterpret_cast<WINDOWPOS*>(c_.lParam)))
#define ON_WM_WINDOWPOSCHANGED()                                                               \
    HALMORA_ON_WM_(WM_WINDOWPOSCHANGED, p_->OnWindowPosChanged(reinterpret_cast<WINDOWPOS*>(c_.lParam)))
#define ON_WM_CANCELMODE() HALMORA_ON_WM_(WM_CANCELMODE, p_->OnCancelMode())
#define ON_WM_PARENTNOTIFY()                                                                   \
    HALMORA_ON_WM_(WM_PARENTNOTIFY, p_->OnParentNotify(LOWORD(static_cast<uintptr_t>(c_.wParam)), c_.lParam))
#define ON_WM_ENTERIDLE()                                                                      \
    HALMORA_ON_WM_(WM_ENTERIDLE, p_->OnEnterIdle(static_cast<UINT>(c_.wParam), HALMORA_WM_WND_(c_.lParam)))
#define ON_WM_SETTINGCHANGE()                                                                  \
    HALMORA_ON_WM_(WM_SETTINGCHANGE, p_->OnSettingChange(static_cast<UINT>(c_.wParam), reinterpret_cast<LPCSTR>(c_.lParam)))
#define ON_WM_STYLECHANGED()                                                                   \
    HALMORA_ON_WM_(WM_STYLECHANGED, p_->OnStyleChanged(static_cast<int>(c_.wParam), reinterpret_cast<STYLESTRUCT*>(c_.lParam)))
