// Accelerator tables and TranslateAccelerator.
#include "platform/menus/Accelerators.h"

#include "platform/menus/MenuInternal.h"
#include "platform/res/ResourceScript.h"
#include "platform/win/WinInput.h"

#include <QChar>

#include <mutex>
#include <unordered_map>
#include <vector>

namespace halmora::menus::detail
{
namespace accel_impl
{
struct Tables
{
    std::mutex m;
    std::unordered_map<HACCEL, std::vector<ACCEL>> tables;
    uintptr_t next = 0x20000;
};

Tables& All()
{
    static auto* t = new Tables;
    return *t;
}

HACCEL Make(std::vector<ACCEL> entries)
{
    Tables& t = All();
    std::lock_guard lock(t.m);
    t.next += 4;
    auto handle = reinterpret_cast<HACCEL>(t.next);
    t.tables.emplace(handle, std::move(entries));
    return handle;
}

bool Entries(HACCEL table, std::vector<ACCEL>* out)
{
    Tables& t = All();
    std::lock_guard lock(t.m);
    auto it = t.tables.find(table);
    if (it == t.tables.end())
        return false;
    *out = it->second;
    return true;
}

bool Held(int vk) { return (GetKeyState(vk) & 0x8000) != 0; }

// Whether a key message is the entry's key: virtual keys match key-down messages with the
// modifiers exactly; characters match WM_CHAR (Alt: WM_SYSCHAR) by character.
bool Matches(const ACCEL& a, const MSG& m)
{
    if (a.fVirt & FVIRTKEY)
    {
        if (m.message != WM_KEYDOWN && m.message != WM_SYSKEYDOWN)
            return false;
        if (m.wParam != a.key)
            return false;
        return Held(VK_SHIFT) == ((a.fVirt & FSHIFT) != 0) && Held(VK_CONTROL) == ((a.fVirt & FCONTROL) != 0) &&
               Held(VK_MENU) == ((a.fVirt & FALT) != 0);
    }
    if (m.message != WM_CHAR && m.message != WM_SYSCHAR)
        return false;
    if ((m.message == WM_SYSCHAR) != ((a.fVirt & FALT) != 0))
        return false;
    if (m.wParam == a.key)
        return true;
    // Alt+letter arrives as the letter; compare without case then.
    return (a.fVirt & FALT) && QChar(static_cast<char16_t>(m.wParam)).toLower() == QChar(static_cast<char16_t>(a.key)).toLower();
}
} // namespace accel_impl
} // namespace halmora::menus::detail

using namespace halmora::menus::detail;

HACCEL CreateAcceleratorTableA(LPACCEL entries, int count)
{
    InstallBarHooks();
    if (!entries || count <= 0)
        return nullptr;
    return accel_impl::Make(std::vector<ACCEL>(entries, entries + count));
}

BOOL DestroyAcceleratorTable(HACCEL table)
{
    accel_impl::Tables& t = accel_impl::All();
    std::lock_guard lock(t.m);
    return t.tables.erase(table) ? TRUE : FALSE;
}

int CopyAcceleratorTableA(HACCEL table, LPACCEL out, int count)
{
    std::vector<ACCEL> entries;
    if (!accel_impl::Entries(table, &entries))
        return 0;
    if (!out)
        return static_cast<int>(entries.size());
    const int n = std::min(count, static_cast<int>(entries.size()));
    std::copy_n(entries.begin(), n, out);
    return n;
}

HACCEL LoadAcceleratorsA(HINSTANCE, LPCSTR name)
{
    InstallBarHooks();
    const halmora::res::AcceleratorTemplate* t =
        halmora::res::ProgramResources().FindAccelerators(halmora::res::ResourceName::From(name));
    if (!t || t->entries.empty())
        return nullptr;
    std::vector<ACCEL> entries;
    for (const auto& e : t->entries)
    {
        ACCEL a{};
        a.fVirt = static_cast<BYTE>((e.virtKey ? FVIRTKEY : 0) | (e.shift ? FSHIFT : 0) | (e.control ? FCONTROL : 0) |
                                    (e.alt ? FALT : 0) | (e.noInvert ? FNOINVERT : 0));
        a.key = e.key;
        a.cmd = e.command;
        entries.push_back(a);
    }
    return accel_impl::Make(std::move(entries));
}

int TranslateAcceleratorA(HWND hwnd, HACCEL table, LPMSG msg)
{
    if (!msg || !hwnd || !IsWindow(hwnd))
        return 0;
    if (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN && msg->message != WM_CHAR && msg->message != WM_SYSCHAR)
        return 0;
    std::vector<ACCEL> entries;
    if (!accel_impl::Entries(table, &entries))
        return 0;
    for (const ACCEL& a : entries)
    {
        if (!accel_impl::Matches(a, *msg))
            continue;
        // A command of the window's menu bar: the menu is prepared first, and a disabled item
        // sends nothing.
        HMENU bar = GetMenu(hwnd);
        if (bar)
        {
            auto place = Locate(bar, a.cmd, false);
            if (place)
            {
                SendMessageA(hwnd, WM_INITMENU, reinterpret_cast<WPARAM>(bar), 0);
                if (IsWindow(hwnd) && IsMenu(bar))
                {
                    auto again = Locate(bar, a.cmd, false);
                    if (again && again->item().IsDisabled())
                        return 1;
                }
            }
        }
        if (!IsWindowEnabled(hwnd))
            return 1;
        SendMessageA(hwnd, WM_COMMAND, MAKEWPARAM(a.cmd, 1), 0);
        return 1;
    }
    return 0;
}
