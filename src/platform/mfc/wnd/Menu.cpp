#include "platform/mfc/wnd/AfxWin.h"

#include "platform/mfc/wnd/HandleMap.h"

IMPLEMENT_DYNCREATE(CMenu, CObject)

namespace halmora::mfc::detail
{
HandleMap<CMenu, HMENU>& MenuMap()
{
    static HandleMap<CMenu, HMENU> map;
    return map;
}
} // namespace halmora::mfc::detail

using halmora::mfc::detail::MenuMap;

CMenu::~CMenu()
{
    DestroyMenu();
}

CMenu* CMenu::FromHandle(HMENU hMenu)
{
    return MenuMap().FromHandle(
        hMenu, [] { return new CMenu; }, [](CMenu& m, HMENU h) { m.m_hMenu = h; });
}

CMenu* CMenu::FromHandlePermanent(HMENU hMenu)
{
    return MenuMap().FindPermanent(hMenu);
}

void CMenu::DeleteTempMap()
{
    MenuMap().DeleteTemp([](CMenu& m) { m.m_hMenu = nullptr; });
}

BOOL CMenu::Attach(HMENU hNewMenu)
{
    if (hNewMenu == nullptr || m_hMenu != nullptr)
        return FALSE;
    m_hMenu = hNewMenu;
    MenuMap().SetPermanent(hNewMenu, this);
    return TRUE;
}

HMENU CMenu::Detach()
{
    HMENU h = m_hMenu;
    if (h != nullptr)
        MenuMap().RemovePermanent(h, this);
    m_hMenu = nullptr;
    return h;
}

BOOL CMenu::CreateMenu() { return Attach(::CreateMenu()); }
BOOL CMenu::CreatePopupMenu() { return Attach(::CreatePopupMenu()); }
BOOL CMenu::LoadMenu(LPCSTR lpszResourceName) { return Attach(::LoadMenuA(nullptr, lpszResourceName)); }

BOOL CMenu::LoadMenu(UINT nIDResource)
{
    return Attach(::LoadMenuA(nullptr, reinterpret_cast<LPCSTR>(static_cast<uintptr_t>(nIDResource))));
}

BOOL CMenu::DestroyMenu()
{
    HMENU h = Detach();
    return h != nullptr && ::DestroyMenu(h);
}

BOOL CMenu::AppendMenu(UINT f, UINT_PTR id, LPCSTR s) { return ::AppendMenuA(m_hMenu, f, id, s); }
BOOL CMenu::InsertMenu(UINT p, UINT f, UINT_PTR id, LPCSTR s) { return ::InsertMenuA(m_hMenu, p, f, id, s); }
BOOL CMenu::ModifyMenu(UINT p, UINT f, UINT_PTR id, LPCSTR s) { return ::ModifyMenuA(m_hMenu, p, f, id, s); }
BOOL CMenu::RemoveMenu(UINT p, UINT f) { return ::RemoveMenu(m_hMenu, p, f); }
BOOL CMenu::DeleteMenu(UINT p, UINT f) { return ::DeleteMenu(m_hMenu, p, f); }
UINT CMenu::EnableMenuItem(UINT id, UINT e) { return ::EnableMenuItem(m_hMenu, id, e); }
UINT CMenu::CheckMenuItem(UINT id, UINT c) { return static_cast<UINT>(::CheckMenuItem(m_hMenu, id, c)); }
BOOL CMenu::CheckMenuRadioItem(UINT a, UINT b, UINT i, UINT f) { return ::CheckMenuRadioItem(m_hMenu, a, b, i, f); }
UINT CMenu::GetMenuItemCount() const { return static_cast<UINT>(::GetMenuItemCount(m_hMenu)); }
UINT CMenu::GetMenuItemID(int nPos) const { return ::GetMenuItemID(m_hMenu, nPos); }
UINT CMenu::GetMenuState(UINT id, UINT f) const { return ::GetMenuState(m_hMenu, id, f); }
int CMenu::GetMenuString(UINT i, LPSTR s, int n, UINT f) const { return ::GetMenuStringA(m_hMenu, i, s, n, f); }

int CMenu::GetMenuString(UINT nIDItem, CString& rString, UINT nFlags) const
{
    int length = ::GetMenuStringA(m_hMenu, nIDItem, nullptr, 0, nFlags);
    int got = length > 0 ? ::GetMenuStringA(m_hMenu, nIDItem, rString.GetBuffer(length), length + 1, nFlags) : 0;
    rString.ReleaseBuffer(got > 0 ? got : 0);
    return rString.GetLength();
}

BOOL CMenu::GetMenuItemInfo(UINT i, LPMENUITEMINFOA info, BOOL b) { return ::GetMenuItemInfoA(m_hMenu, i, b, info); }
BOOL CMenu::SetMenuItemInfo(UINT i, LPMENUITEMINFOA info, BOOL b) { return ::SetMenuItemInfoA(m_hMenu, i, b, info); }
CMenu* CMenu::GetSubMenu(int nPos) const { return FromHandle(::GetSubMenu(m_hMenu, nPos)); }
BOOL CMenu::SetDefaultItem(UINT i, BOOL b) { return ::SetMenuDefaultItem(m_hMenu, i, b); }
UINT CMenu::GetDefaultItem(UINT f, BOOL b) { return ::GetMenuDefaultItem(m_hMenu, b, f); }

BOOL CMenu::TrackPopupMenu(UINT nFlags, int x, int y, CWnd* pWnd, LPCRECT lpRect)
{
    return ::TrackPopupMenu(m_hMenu, nFlags, x, y, 0, pWnd != nullptr ? pWnd->m_hWnd : nullptr, lpRect);
}

// Owner-drawn items of a CMenu-derived class draw themselves; the base has nothing to draw.
void CMenu::DrawItem(DRAWITEMSTRUCT*) {}
void CMenu::MeasureItem(MEASUREITEMSTRUCT*) {}
