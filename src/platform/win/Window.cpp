#include "platform/msg/MessagePump.h"
#include "platform/msg/MessageQueue.h"
#include "platform/win/WinInput.h"
#include "platform/win/WindowData.h"
#include "platform/win/WindowSurface.h"

#include <QApplication>
#include <QThread>

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>

namespace halmora::win::detail
{
Win Get(HWND hwnd)
{
    Win w;
    if (!hwnd)
        return w;
    w.rec = msg::FindWindowRecord(hwnd);
    if (w.rec)
        w.d = static_cast<WinData*>(w.rec->ext.get());
    if (!w.d)
        w.rec.reset();
    return w;
}

// Each thread has its own list of top-level windows, touched only by that thread, as windows
// are used only by the thread that owns them. The lock guards the map, not the lists.
std::vector<HWND>& TopLevelsOf(DWORD thread)
{
    static std::mutex m;
    static auto* lists = new std::map<DWORD, std::vector<HWND>>;
    std::lock_guard lock(m);
    return (*lists)[thread];
}

std::vector<HWND>& TopLevels() { return TopLevelsOf(halmora::msg::CurrentThreadId()); }

std::vector<HWND>& SiblingList(const Win& w)
{
    if (w.d->parent)
        if (Win p = Get(w.d->parent))
            return p.d->children;
    return TopLevelsOf(w.rec->thread);
}

HWND Root(HWND hwnd)
{
    Win w = Get(hwnd);
    while (w && w.d->parent)
    {
        Win p = Get(w.d->parent);
        if (!p)
            break;
        w = p;
    }
    return w ? w.d->hwnd : nullptr;
}

namespace
{
bool OnQtThread()
{
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    return app && app->thread() == QThread::currentThread();
}

// Ancestors of a child get WM_PARENTNOTIFY up the chain until a window that is not a child or
// that asked not to be told.
void NotifyParents(HWND child, WPARAM wParam, LPARAM lParam)
{
    Win w = Get(child);
    while (w && w.IsChildStyle() && !(w.ExStyle() & WS_EX_NOPARENTNOTIFY))
    {
        HWND parent = w.d->parent;
        if (!parent)
            break;
        SendMessageA(parent, WM_PARENTNOTIFY, wParam, lParam);
        w = Get(parent);
    }
}

void Unlink(const Win& w)
{
    auto& list = SiblingList(w);
    std::erase(list, w.d->hwnd);
}

// WM_DESTROY goes to the window first, then to its children.
void SendDestroy(HWND hwnd)
{
    Win w = Get(hwnd);
    if (!w)
        return;
    w.rec->destroying = true;
    InputWindowGone(hwnd);
    SendMessageA(hwnd, WM_DESTROY, 0, 0);
    w = Get(hwnd);
    if (!w)
        return;
    auto children = w.d->children;
    for (HWND child : children)
        SendDestroy(child);
}

// WM_NCDESTROY goes to the children first; then the handle is gone for good.
void FreeWindow(HWND hwnd)
{
    Win w = Get(hwnd);
    if (!w || w.d->freed)
        return;
    auto children = w.d->children;
    for (HWND child : children)
        FreeWindow(child);
    w.d->freed = true;
    SendMessageA(hwnd, WM_NCDESTROY, 0, 0);
    Unlink(w);
    for (HWND top : TopLevels())
        if (Win o = Get(top); o && o.d->owner == hwnd)
            o.d->owner = nullptr;
    ForgetPaint(hwnd);
    EndWindowDcs(hwnd);
    if (WindowHost* host = w.d->widget)
    {
        host->Detach();
        host->hide();
        host->deleteLater(); // we may be inside one of its own event handlers
    }
    msg::ReleaseWindow(hwnd);
}

void DestroyOwned(HWND owner)
{
    auto tops = TopLevels();
    for (HWND top : tops)
        if (Win o = Get(top); o && o.d->owner == owner)
            DestroyWindow(top);
}

Qt::WindowFlags TopLevelFlags(DWORD style, DWORD exStyle)
{
    Qt::WindowFlags f = Qt::Window;
    if ((style & WS_CAPTION) != WS_CAPTION)
        f |= Qt::FramelessWindowHint;
    if (exStyle & WS_EX_TOOLWINDOW)
        f |= Qt::Tool;
    if (exStyle & WS_EX_TOPMOST)
        f |= Qt::WindowStaysOnTopHint;
    return f;
}
} // namespace

WindowHost* MakeHost(const Win& w)
{
    QWidget* parentWidget = nullptr;
    Qt::WindowFlags flags;
    if (w.d->parent)
    {
        parentWidget = halmora::win::HostWidget(w.d->parent);
        flags = Qt::Widget;
    }
    else
    {
        parentWidget = w.d->owner ? halmora::win::HostWidget(w.d->owner) : nullptr;
        flags = TopLevelFlags(w.Style(), w.ExStyle());
    }
    if (w.d->parent && !parentWidget)
        return nullptr; // the parent has no widget (a message-only parent): neither has the child
    return new WindowHost(w.d->hwnd, parentWidget, flags);
}
} // namespace halmora::win::detail

using namespace halmora::win;
using namespace halmora::win::detail;

HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y,
                     int width, int height, HWND parent, HMENU menuOrId, HINSTANCE instance, LPVOID param)
{
    auto cls = halmora::msg::FindClass(className);
    if (!cls)
        return nullptr;
    const bool messageOnly = parent == HWND_MESSAGE;
    if (messageOnly)
        parent = nullptr;
    HWND owner = nullptr;
    if (style & WS_CHILD)
    {
        if (!Get(parent))
            return nullptr;
    }
    else if (parent)
    {
        owner = Root(parent);
        if (!owner)
            return nullptr;
        parent = nullptr;
    }
    if (!(style & WS_CHILD))
    {
        // Overlapped windows without a position or size get a cascade default.
        if (x == CW_USEDEFAULT)
            x = y = 40;
        if (width == CW_USEDEFAULT)
        {
            width = 640;
            height = 480;
        }
    }
    else
    {
        if (x == CW_USEDEFAULT)
            x = y = 0;
        if (width == CW_USEDEFAULT)
            width = height = 0;
    }

    InstallQueueHooks();
    auto rec = halmora::msg::NewWindow(cls, halmora::msg::CurrentThreadId());
    HWND hwnd = rec->hwnd;
    rec->style = static_cast<LONG>(style & ~WS_VISIBLE);
    rec->exStyle = static_cast<LONG>(exStyle);
    rec->instance = instance;
    rec->id = (style & WS_CHILD) ? reinterpret_cast<LONG_PTR>(menuOrId) : 0;
    auto data = std::make_unique<WinData>();
    WinData* d = data.get();
    d->hwnd = hwnd;
    d->parent = (style & WS_CHILD) ? parent : nullptr;
    d->owner = owner;
    d->messageOnly = messageOnly;
    d->menu = (style & WS_CHILD) ? nullptr : menuOrId;
    rec->ext = std::move(data);
    Win w = Get(hwnd);
    if (d->parent)
        Get(d->parent).d->children.push_back(hwnd); // new children go to the bottom
    else if (!messageOnly)
    {
        TopLevels().insert(TopLevels().begin(), hwnd);
        rec->topLevel = true;
    }

    if ((style & WS_THICKFRAME) || !(style & (WS_POPUP | WS_CHILD)))
    {
        MINMAXINFO mmi{};
        mmi.ptMaxSize = {GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
        mmi.ptMinTrackSize = {GetSystemMetrics(SM_CXMINTRACK), GetSystemMetrics(SM_CYMINTRACK)};
        mmi.ptMaxTrackSize = {GetSystemMetrics(SM_CXVIRTUALSCREEN) + 12, GetSystemMetrics(SM_CYVIRTUALSCREEN) + 12};
        SendMessageA(hwnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mmi));
        width = std::clamp<int>(width, mmi.ptMinTrackSize.x, std::max(mmi.ptMinTrackSize.x, mmi.ptMaxTrackSize.x));
        height = std::clamp<int>(height, mmi.ptMinTrackSize.y, std::max(mmi.ptMinTrackSize.y, mmi.ptMaxTrackSize.y));
    }
    width = std::max(width, 0);
    height = std::max(height, 0);
    d->window = RECT{x, y, x + width, y + height};
    if (!messageOnly && (!d->parent || halmora::win::HostWidget(d->parent)) && OnQtThread())
    {
        halmora::msg::AttachQtEventLoop();
        d->widget = MakeHost(w);
    }

    CREATESTRUCTA cs{param, instance, menuOrId, d->parent ? d->parent : owner, height, width, y, x,
                     static_cast<LONG>(style), windowName, className, exStyle};
    if (!SendMessageA(hwnd, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs)))
    {
        FreeWindow(hwnd);
        return nullptr;
    }
    if (!Get(hwnd))
        return nullptr;
    RECT client = d->window;
    SendMessageA(hwnd, WM_NCCALCSIZE, FALSE, reinterpret_cast<LPARAM>(&client));
    d->inset = RECT{client.left - d->window.left, client.top - d->window.top,
                    d->window.right - client.right, d->window.bottom - client.bottom};
    ResizeSurface(*d);
    PlaceHost(w);
    if (SendMessageA(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1)
    {
        DestroyWindow(hwnd);
        return nullptr;
    }
    if (!Get(hwnd))
        return nullptr;
    SendMessageA(hwnd, WM_SIZE, SIZE_RESTORED,
                 MAKELPARAM(static_cast<WORD>(ClientWidth(*d)), static_cast<WORD>(ClientHeight(*d))));
    SendMessageA(hwnd, WM_MOVE, 0,
                 MAKELPARAM(static_cast<WORD>(d->window.left + d->inset.left),
                            static_cast<WORD>(d->window.top + d->inset.top)));
    if (d->parent)
        NotifyParents(hwnd, MAKEWPARAM(static_cast<WORD>(WM_CREATE), static_cast<WORD>(rec->id.load())),
                      reinterpret_cast<LPARAM>(hwnd));
    if (!Get(hwnd))
        return nullptr;
    if (style & WS_VISIBLE)
        ShowWindow(hwnd, (style & WS_CHILD) ? SW_SHOWNOACTIVATE : SW_SHOW);
    return Get(hwnd) ? hwnd : nullptr;
}

BOOL DestroyWindow(HWND hwnd)
{
    Win w = Get(hwnd);
    if (!w || w.rec->thread != halmora::msg::CurrentThreadId())
        return FALSE;
    if (w.rec->destroying)
        return TRUE; // already on its way (DestroyWindow from inside WM_DESTROY)
    if (w.d->parent)
        NotifyParents(hwnd, MAKEWPARAM(static_cast<WORD>(WM_DESTROY), static_cast<WORD>(w.rec->id.load())),
                      reinterpret_cast<LPARAM>(hwnd));
    if (!Get(hwnd))
        return TRUE;
    if (w.Style() & WS_VISIBLE)
        ApplyWindowPos(hwnd, nullptr, 0, 0, 0, 0,
                       SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    if (!w.d->parent)
        DestroyOwned(hwnd);
    if (!Get(hwnd) || w.rec->destroying)
        return TRUE;
    SendDestroy(hwnd);
    FreeWindow(hwnd);
    return TRUE;
}

HWND GetParent(HWND hwnd)
{
    Win w = Get(hwnd);
    if (!w)
        return nullptr;
    if (w.IsChildStyle())
        return w.d->parent;
    return (w.Style() & WS_POPUP) ? w.d->owner : nullptr;
}

HWND SetParent(HWND child, HWND newParent)
{
    Win w = Get(child);
    if (!w || child == newParent || (newParent && !Get(newParent)) || IsChild(child, newParent))
        return nullptr;
    HWND old = w.d->parent;
    const bool visible = (w.Style() & WS_VISIBLE) != 0;
    Unlink(w);
    w.d->parent = newParent;
    w.rec->topLevel = newParent == nullptr;
    if (newParent)
    {
        auto& kids = Get(newParent).d->children;
        kids.insert(kids.begin(), child);
    }
    else
    {
        TopLevels().insert(TopLevels().begin(), child);
    }
    if (WindowHost* host = w.d->widget)
    {
        QWidget* pw = newParent ? halmora::win::HostWidget(newParent) : nullptr;
        host->setParent(pw, newParent ? Qt::Widget : Qt::Window);
        PlaceHost(w);
        if (visible)
            host->show();
    }
    if (visible)
        InvalidateAll(child, true, true);
    return old;
}

HWND GetWindow(HWND hwnd, UINT cmd)
{
    Win w = Get(hwnd);
    if (!w)
        return nullptr;
    if (cmd == GW_OWNER)
        return w.d->owner;
    if (cmd == GW_CHILD)
        return w.d->children.empty() ? nullptr : w.d->children.front();
    const auto& list = SiblingList(w);
    if (list.empty())
        return nullptr;
    auto it = std::find(list.begin(), list.end(), hwnd);
    switch (cmd)
    {
    case GW_HWNDFIRST: return list.front();
    case GW_HWNDLAST: return list.back();
    case GW_HWNDNEXT: return (it == list.end() || it + 1 == list.end()) ? nullptr : *(it + 1);
    case GW_HWNDPREV: return (it == list.end() || it == list.begin()) ? nullptr : *(it - 1);
    default: return nullptr;
    }
}

HWND GetTopWindow(HWND hwnd)
{
    if (!hwnd)
        return TopLevels().empty() ? nullptr : TopLevels().front();
    return GetWindow(hwnd, GW_CHILD);
}

BOOL IsChild(HWND parent, HWND hwnd)
{
    Win w = Get(hwnd);
    while (w && w.IsChildStyle() && w.d->parent)
    {
        if (w.d->parent == parent)
            return TRUE;
        w = Get(w.d->parent);
    }
    return FALSE;
}

HWND GetDlgItem(HWND dialog, int id)
{
    Win w = Get(dialog);
    if (!w)
        return nullptr;
    for (HWND child : w.d->children)
        if (Win c = Get(child); c && static_cast<int>(c.rec->id.load()) == id)
            return child;
    return nullptr;
}

int GetDlgCtrlID(HWND hwnd)
{
    Win w = Get(hwnd);
    return w && w.IsChildStyle() ? static_cast<int>(w.rec->id.load()) : 0;
}

HWND FindWindowA(LPCSTR className, LPCSTR windowName)
{
    auto cls = className ? halmora::msg::FindClass(className) : nullptr;
    if (className && !cls)
        return nullptr;
    for (HWND top : TopLevels())
    {
        Win w = Get(top);
        if (!w || (cls && w.rec->cls != cls))
            continue;
        if (windowName && w.d->text != windowName)
            continue;
        return top;
    }
    return nullptr;
}

BOOL SetWindowTextA(HWND hwnd, LPCSTR text)
{
    if (!IsWindow(hwnd))
        return FALSE;
    return SendMessageA(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)) ? TRUE : FALSE;
}

int GetWindowTextA(HWND hwnd, LPSTR buffer, int bufferChars)
{
    if (!buffer || bufferChars <= 0)
        return 0;
    buffer[0] = '\0';
    return static_cast<int>(SendMessageA(hwnd, WM_GETTEXT, static_cast<WPARAM>(bufferChars),
                                         reinterpret_cast<LPARAM>(buffer)));
}

int GetWindowTextLengthA(HWND hwnd)
{
    return static_cast<int>(SendMessageA(hwnd, WM_GETTEXTLENGTH, 0, 0));
}
