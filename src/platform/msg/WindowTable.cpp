#include "platform/msg/WindowTable.h"

#include "platform/msg/MessageQueue.h"
#include "platform/msg/QueueInternal.h"

#include <cstring>
#include <map>
#include <mutex>
#include <string_view>

namespace halmora::msg
{
namespace
{
std::string FoldAsciiWindowTable(std::string_view s)
{
    std::string r(s);
    for (char& c : r)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return r;
}

bool IsIntAtomPointer(LPCSTR p) { return reinterpret_cast<uintptr_t>(p) < 0x10000; }

struct Table
{
    std::mutex m;
    std::map<std::string, std::shared_ptr<WindowClass>> classes; // by folded name
    ATOM nextClassAtom = 0xC000;
    // Ordered by handle value, which is creation order: handles only ever grow.
    std::map<uintptr_t, WindowRef> windows;
    uintptr_t nextHandle = 0x10000;
};

Table& TheTable()
{
    static Table* table = new Table; // outlives every thread-exit and static destructor
    return *table;
}

struct HookSlot
{
    CallHook hook;
    void* context;
};
std::atomic<const HookSlot*> gCallHook{nullptr};
WindowLayerHooks gLayerHooks;

ATOM RegisterClassFrom(const WNDCLASSEXA& wc)
{
    if (!wc.lpszClassName || IsIntAtomPointer(wc.lpszClassName) || !*wc.lpszClassName ||
        wc.cbWndExtra < 0 || wc.cbClsExtra < 0)
        return 0;
    auto cls = std::make_shared<WindowClass>();
    cls->name = wc.lpszClassName;
    cls->style = wc.style;
    cls->proc = wc.lpfnWndProc;
    cls->cbClsExtra = wc.cbClsExtra;
    cls->cbWndExtra = wc.cbWndExtra;
    cls->instance = wc.hInstance;
    cls->icon = wc.hIcon;
    cls->cursor = wc.hCursor;
    cls->background = wc.hbrBackground;
    Table& t = TheTable();
    std::lock_guard lock(t.m);
    auto key = FoldAsciiWindowTable(cls->name);
    if (t.classes.count(key) || t.nextClassAtom == 0)
        return 0;
    cls->atom = t.nextClassAtom++;
    t.classes.emplace(std::move(key), cls);
    return cls->atom;
}
} // namespace

std::shared_ptr<const WindowClass> FindClass(LPCSTR nameOrAtom)
{
    if (!nameOrAtom)
        return nullptr;
    Table& t = TheTable();
    std::lock_guard lock(t.m);
    if (IsIntAtomPointer(nameOrAtom))
    {
        auto atom = static_cast<ATOM>(reinterpret_cast<uintptr_t>(nameOrAtom));
        for (auto& [key, cls] : t.classes)
            if (cls->atom == atom)
                return cls;
        return nullptr;
    }
    auto it = t.classes.find(FoldAsciiWindowTable(nameOrAtom));
    return it == t.classes.end() ? nullptr : it->second;
}

WindowRef NewWindow(std::shared_ptr<const WindowClass> cls, DWORD thread)
{
    auto rec = std::make_shared<WindowRecord>();
    rec->thread = thread;
    if (cls)
    {
        rec->proc = cls->proc;
        rec->extra.assign(static_cast<size_t>(cls->cbWndExtra), 0);
    }
    rec->cls = std::move(cls);
    Table& t = TheTable();
    std::lock_guard lock(t.m);
    rec->hwnd = reinterpret_cast<HWND>(t.nextHandle);
    t.nextHandle += 4;
    t.windows.emplace(reinterpret_cast<uintptr_t>(rec->hwnd), rec);
    return rec;
}

WindowRef FindWindowRecord(HWND hwnd)
{
    Table& t = TheTable();
    std::lock_guard lock(t.m);
    auto it = t.windows.find(reinterpret_cast<uintptr_t>(hwnd));
    return it == t.windows.end() ? nullptr : it->second;
}

void ReleaseWindow(HWND hwnd)
{
    WindowRef rec;
    {
        Table& t = TheTable();
        std::lock_guard lock(t.m);
        auto it = t.windows.find(reinterpret_cast<uintptr_t>(hwnd));
        if (it == t.windows.end())
            return;
        rec = std::move(it->second);
        t.windows.erase(it);
    }
    detail::PurgeWindow(hwnd, rec->thread);
}

std::vector<HWND> WindowsOfThread(DWORD thread)
{
    std::vector<HWND> out;
    Table& t = TheTable();
    std::lock_guard lock(t.m);
    for (auto& [value, rec] : t.windows)
        if (thread == 0 || rec->thread == thread)
            out.push_back(rec->hwnd);
    return out;
}

LRESULT CallProc(HWND hwnd, WNDPROC proc, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (const HookSlot* slot = gCallHook.load(std::memory_order_acquire))
        slot->hook(slot->context, hwnd, msg, wParam, lParam);
    return proc ? proc(hwnd, msg, wParam, lParam) : 0;
}

void SetCallHook(CallHook hook, void* context)
{
    // Old slots are kept: a procedure call on another thread may still be reading one.
    static std::mutex slotsMutex;
    static std::vector<std::unique_ptr<HookSlot>>* hookSlots = new std::vector<std::unique_ptr<HookSlot>>;
    std::lock_guard lock(slotsMutex);
    if (!hook)
    {
        gCallHook.store(nullptr, std::memory_order_release);
        return;
    }
    hookSlots->push_back(std::make_unique<HookSlot>(HookSlot{hook, context}));
    gCallHook.store(hookSlots->back().get(), std::memory_order_release);
}

void SetWindowLayerHooks(const WindowLayerHooks& hooks) { gLayerHooks = hooks; }
const WindowLayerHooks& WindowLayer() { return gLayerHooks; }

SHORT AsyncKeyState(int vk)
{
    auto fn = gLayerHooks.asyncKeyState;
    return fn ? fn(vk) : 0;
}
} // namespace halmora::msg

using namespace halmora::msg;

ATOM RegisterClassA(const WNDCLASSA* wc)
{
    if (!wc)
        return 0;
    WNDCLASSEXA ex{sizeof(WNDCLASSEXA), wc->style, wc->lpfnWndProc, wc->cbClsExtra, wc->cbWndExtra,
                   wc->hInstance, wc->hIcon, wc->hCursor, wc->hbrBackground, wc->lpszMenuName,
                   wc->lpszClassName, nullptr};
    return RegisterClassFrom(ex);
}

ATOM RegisterClassExA(const WNDCLASSEXA* wc)
{
    if (!wc || wc->cbSize != sizeof(WNDCLASSEXA))
        return 0;
    return RegisterClassFrom(*wc);
}

int GetClassNameA(HWND hwnd, LPSTR buffer, int bufferChars)
{
    auto rec = FindWindowRecord(hwnd);
    if (!rec || !rec->cls || !buffer || bufferChars <= 0)
        return 0;
    size_t n = std::min(rec->cls->name.size(), static_cast<size_t>(bufferChars - 1));
    std::memcpy(buffer, rec->cls->name.data(), n);
    buffer[n] = '\0';
    return static_cast<int>(n);
}

BOOL IsWindow(HWND hwnd) { return FindWindowRecord(hwnd) ? TRUE : FALSE; }

LONG_PTR GetWindowLongPtrA(HWND hwnd, int index)
{
    auto rec = FindWindowRecord(hwnd);
    if (!rec)
        return 0;
    switch (index)
    {
    case GWLP_WNDPROC: return reinterpret_cast<LONG_PTR>(rec->proc.load());
    case GWLP_HINSTANCE: return reinterpret_cast<LONG_PTR>(rec->instance);
    case GWLP_ID: return rec->id.load();
    case GWL_STYLE: return static_cast<LONG_PTR>(static_cast<DWORD>(rec->style.load()));
    case GWL_EXSTYLE: return static_cast<LONG_PTR>(static_cast<DWORD>(rec->exStyle.load()));
    case GWLP_USERDATA: return rec->userData.load();
    default: break;
    }
    if (index < 0 || static_cast<size_t>(index) + sizeof(LONG_PTR) > rec->extra.size())
        return 0;
    LONG_PTR v;
    std::lock_guard lock(TheTable().m);
    std::memcpy(&v, rec->extra.data() + index, sizeof v);
    return v;
}

LONG_PTR SetWindowLongPtrA(HWND hwnd, int index, LONG_PTR value)
{
    auto rec = FindWindowRecord(hwnd);
    if (!rec)
        return 0;
    switch (index)
    {
    case GWLP_WNDPROC:
        return reinterpret_cast<LONG_PTR>(rec->proc.exchange(reinterpret_cast<WNDPROC>(value)));
    case GWLP_HINSTANCE:
    {
        auto old = reinterpret_cast<LONG_PTR>(rec->instance);
        rec->instance = reinterpret_cast<HINSTANCE>(value);
        return old;
    }
    case GWLP_ID: return rec->id.exchange(value);
    case GWLP_USERDATA: return rec->userData.exchange(value);
    case GWL_STYLE:
    case GWL_EXSTYLE:
    {
        auto& field = index == GWL_STYLE ? rec->style : rec->exStyle;
        STYLESTRUCT ss{static_cast<DWORD>(field.load()), static_cast<DWORD>(value)};
        SendMessageA(hwnd, WM_STYLECHANGING, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&ss));
        LONG old = field.exchange(static_cast<LONG>(ss.styleNew));
        ss.styleOld = static_cast<DWORD>(old);
        if (auto fn = WindowLayer().styleChanged)
            fn(hwnd, index, ss.styleOld, ss.styleNew);
        SendMessageA(hwnd, WM_STYLECHANGED, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&ss));
        return static_cast<LONG_PTR>(static_cast<DWORD>(old));
    }
    default: break;
    }
    if (index < 0 || static_cast<size_t>(index) + sizeof(LONG_PTR) > rec->extra.size())
        return 0;
    LONG_PTR old;
    std::lock_guard lock(TheTable().m);
    std::memcpy(&old, rec->extra.data() + index, sizeof old);
    std::memcpy(rec->extra.data() + index, &value, sizeof value);
    return old;
}

LONG GetWindowLongA(HWND hwnd, int index)
{
    if (index >= 0)
    {
        auto rec = FindWindowRecord(hwnd);
        if (!rec || static_cast<size_t>(index) + sizeof(LONG) > rec->extra.size())
            return 0;
        LONG v;
        std::lock_guard lock(TheTable().m);
        std::memcpy(&v, rec->extra.data() + index, sizeof v);
        return v;
    }
    return static_cast<LONG>(GetWindowLongPtrA(hwnd, index));
}

LONG SetWindowLongA(HWND hwnd, int index, LONG value)
{
    if (index >= 0)
    {
        auto rec = FindWindowRecord(hwnd);
        if (!rec || static_cast<size_t>(index) + sizeof(LONG) > rec->extra.size())
            return 0;
        LONG old;
        std::lock_guard lock(TheTable().m);
        std::memcpy(&old, rec->extra.data() + index, sizeof old);
        std::memcpy(rec->extra.data() + index, &value, sizeof value);
        return old;
    }
    return static_cast<LONG>(SetWindowLongPtrA(hwnd, index, value));
}

LRESULT CallWindowProcA(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    return CallProc(hwnd, proc, msg, wParam, lParam);
}
