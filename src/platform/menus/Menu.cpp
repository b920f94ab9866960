// Menu objects: building, editing and asking.
#include "platform/menus/MenuInternal.h"

#include "platform/controls/OwnerDraw.h"
#include "platform/gdi/GdiSurface.h"
#include "platform/res/ResourceScript.h"

#include <QFont>
#include <QString>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <unordered_map>

namespace halmora::menus::detail
{
namespace
{
struct Table
{
    std::mutex m;
    std::unordered_map<HMENU, std::unique_ptr<Menu>> menus;
    uintptr_t next = 0x10000;
};

Table& Menus()
{
    static auto* table = new Table;
    return *table;
}

std::optional<Place> LocateByCommand(HMENU menu, UINT id, int depth)
{
    Menu* m = Find(menu);
    if (!m || depth > 32)
        return std::nullopt;
    for (size_t i = 0; i < m->items.size(); ++i)
    {
        const Item& item = m->items[i];
        if (item.sub)
        {
            if (auto inner = LocateByCommand(item.sub, id, depth + 1))
                return inner;
            // A sub-menu item counts by its handle as well.
            if (reinterpret_cast<UINT_PTR>(item.sub) == id)
                return Place{menu, m, static_cast<int>(i)};
        }
        else if (item.id == id && !item.IsSeparator())
            return Place{menu, m, static_cast<int>(i)};
    }
    return std::nullopt;
}
} // namespace

Menu* Find(HMENU menu)
{
    Table& t = Menus();
    std::lock_guard lock(t.m);
    auto it = t.menus.find(menu);
    return it == t.menus.end() ? nullptr : it->second.get();
}

HMENU Add(std::unique_ptr<Menu> menu)
{
    Table& t = Menus();
    std::lock_guard lock(t.m);
    t.next += 4;
    auto handle = reinterpret_cast<HMENU>(t.next);
    t.menus.emplace(handle, std::move(menu));
    return handle;
}

void Remove(HMENU menu)
{
    std::unique_ptr<Menu> doomed;
    Table& t = Menus();
    std::lock_guard lock(t.m);
    auto it = t.menus.find(menu);
    if (it == t.menus.end())
        return;
    doomed = std::move(it->second);
    t.menus.erase(it);
}

std::optional<Place> Locate(HMENU menu, UINT item, bool byPosition)
{
    Menu* m = Find(menu);
    if (!m)
        return std::nullopt;
    if (byPosition)
    {
        if (item >= m->items.size())
            return std::nullopt;
        return Place{menu, m, static_cast<int>(item)};
    }
    return LocateByCommand(menu, item, 0);
}

char32_t MnemonicOf(const std::string& text)
{
    const QString q = QString::fromStdString(text);
    for (int i = 0; i + 1 < q.size(); ++i)
    {
        if (q[i] != QLatin1Char('&'))
            continue;
        if (q[i + 1] == QLatin1Char('&'))
        {
            ++i;
            continue;
        }
        return q.mid(i + 1, 1).toLower().toUcs4().value(0);
    }
    return 0;
}

HFONT MenuFont() { return static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)); }

double Scale() { return halmora::gdi::ScreenDpi() / 96.0; }

QFont MenuQFont()
{
    QFont f = halmora::gdi::FontToQFont(MenuFont());
    if (f.pixelSize() > 0)
        f.setPixelSize(std::max(1, static_cast<int>(f.pixelSize() / Scale() + 0.5)));
    return f;
}

namespace
{
void AddTemplateItems(HMENU menu, const std::vector<halmora::res::MenuItemTemplate>& items)
{
    for (const auto& t : items)
    {
        UINT flags = t.separator ? MF_SEPARATOR : MF_STRING;
        if (t.checked)
            flags |= MF_CHECKED;
        if (t.grayed)
            flags |= MF_GRAYED;
        if (t.inactive)
            flags |= MF_DISABLED;
        if (t.menuBreak)
            flags |= MF_MENUBREAK;
        if (t.menuBarBreak)
            flags |= MF_MENUBARBREAK;
        if (t.help)
            flags |= MF_HELP;
        if (t.popup)
        {
            HMENU sub = CreatePopupMenu();
            AddTemplateItems(sub, t.children);
            AppendMenuA(menu, flags | MF_POPUP, reinterpret_cast<UINT_PTR>(sub), t.text.c_str());
        }
        else
            AppendMenuA(menu, flags, t.id, t.separator ? nullptr : t.text.c_str());
    }
}
} // namespace

HMENU MenuFromScripts(LPCSTR name)
{
    const halmora::res::MenuTemplate* t = halmora::res::ProgramResources().FindMenu(halmora::res::ResourceName::From(name));
    if (!t)
        return nullptr;
    HMENU menu = CreateMenu();
    AddTemplateItems(menu, t->items);
    return menu;
}
} // namespace halmora::menus::detail

using namespace halmora::menus::detail;

namespace
{
// An item as the flags of the old calls describe it.
bool FromFlags(Item& item, UINT flags, UINT_PTR newItem, LPCSTR content)
{
    item.type = flags & (MF_BITMAP | MF_OWNERDRAW | MF_SEPARATOR | MF_MENUBARBREAK | MF_MENUBREAK | MF_RIGHTJUSTIFY);
    item.state = flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_HILITE | MF_DEFAULT);
    if (item.state & MF_DISABLED)
        item.state |= MF_GRAYED; // both mean "cannot be chosen"
    item.sub = nullptr;
    item.id = 0;
    if (flags & MF_POPUP)
    {
        item.sub = reinterpret_cast<HMENU>(newItem);
        if (!Find(item.sub))
            return false;
        item.id = static_cast<UINT>(newItem);
    }
    else
        item.id = static_cast<UINT>(newItem);
    item.text.clear();
    item.bitmap = nullptr;
    item.data = 0;
    if (flags & MF_SEPARATOR)
        return true;
    if (flags & MF_OWNERDRAW)
        item.data = reinterpret_cast<ULONG_PTR>(content);
    else if (flags & MF_BITMAP)
        item.bitmap = reinterpret_cast<HBITMAP>(const_cast<char*>(content));
    else if (content)
        item.text = content;
    return true;
}

void ApplyInfo(Item& item, const MENUITEMINFOA& info)
{
    if (info.fMask & MIIM_TYPE)
    {
        item.type = info.fType;
        if (info.fType & MFT_BITMAP)
            item.bitmap = reinterpret_cast<HBITMAP>(info.dwTypeData);
        else if (!(info.fType & (MFT_SEPARATOR | MFT_OWNERDRAW)))
            item.text = info.dwTypeData ? info.dwTypeData : "";
    }
    if (info.fMask & MIIM_FTYPE)
        item.type = (item.type & MFT_BITMAP) | (info.fType & ~MFT_BITMAP);
    if (info.fMask & MIIM_STRING)
        item.text = info.dwTypeData ? info.dwTypeData : "";
    if (info.fMask & MIIM_STATE)
        item.state = info.fState;
    if (info.fMask & MIIM_ID)
        item.id = info.wID;
    if (info.fMask & MIIM_SUBMENU)
        item.sub = Find(info.hSubMenu) ? info.hSubMenu : nullptr;
    if (info.fMask & MIIM_CHECKMARKS)
    {
        item.checkedBitmap = info.hbmpChecked;
        item.uncheckedBitmap = info.hbmpUnchecked;
    }
    if (info.fMask & MIIM_DATA)
        item.data = info.dwItemData;
    if (info.fMask & MIIM_BITMAP)
        item.bitmap = info.hbmpItem;
}

int InsertAt(HMENU menu, UINT position, bool byPosition)
{
    Menu* m = Find(menu);
    if (!m)
        return -1;
    if (byPosition)
        return position >= m->items.size() ? static_cast<int>(m->items.size()) : static_cast<int>(position);
    if (position == static_cast<UINT>(-1))
        return static_cast<int>(m->items.size());
    auto place = Locate(menu, position, false);
    // By command in this menu: before that item; not found: at the end.
    if (place && place->menu == menu)
        return place->index;
    return static_cast<int>(m->items.size());
}
} // namespace

HMENU CreateMenu()
{
    auto m = std::make_unique<Menu>();
    m->popup = false;
    InstallBarHooks();
    return Add(std::move(m));
}

HMENU CreatePopupMenu()
{
    InstallBarHooks();
    return Add(std::make_unique<Menu>());
}

BOOL DestroyMenu(HMENU menu)
{
    Menu* m = Find(menu);
    if (!m)
        return FALSE;
    std::vector<HMENU> subs;
    for (const Item& item : m->items)
        if (item.sub)
            subs.push_back(item.sub);
    Remove(menu);
    for (HMENU sub : subs)
        DestroyMenu(sub);
    return TRUE;
}

BOOL IsMenu(HMENU menu) { return Find(menu) ? TRUE : FALSE; }

BOOL AppendMenuA(HMENU menu, UINT flags, UINT_PTR newItem, LPCSTR content)
{
    Menu* m = Find(menu);
    Item item;
    if (!m || !FromFlags(item, flags, newItem, content))
        return FALSE;
    m->items.push_back(std::move(item));
    return TRUE;
}

BOOL InsertMenuA(HMENU menu, UINT position, UINT flags, UINT_PTR newItem, LPCSTR content)
{
    Menu* m = Find(menu);
    Item item;
    if (!m || !FromFlags(item, flags, newItem, content))
        return FALSE;
    const int at = InsertAt(menu, position, (flags & MF_BYPOSITION) != 0);
    if (!(flags & MF_BYPOSITION) && position != static_cast<UINT>(-1))
    {
        auto place = Locate(menu, position, false);
        if (place && place->menu != menu)
        {
            // The command lies in a sub-menu: the item goes there, before it.
            place->object->items.insert(place->object->items.begin() + place->index, std::move(item));
            return TRUE;
        }
    }
    m->items.insert(m->items.begin() + at, std::move(item));
    return TRUE;
}

BOOL ModifyMenuA(HMENU menu, UINT position, UINT flags, UINT_PTR newItem, LPCSTR content)
{
    auto place = Locate(menu, position, (flags & MF_BYPOSITION) != 0);
    if (!place)
        return FALSE;
    Item item = place->item();
    const HMENU oldSub = item.sub;
    if (!FromFlags(item, flags, newItem, content))
        return FALSE;
    item.checkedBitmap = place->item().checkedBitmap;
    item.uncheckedBitmap = place->item().uncheckedBitmap;
    // A sub-menu replaced by something else is destroyed.
    if (oldSub && oldSub != item.sub)
        DestroyMenu(oldSub);
    if (auto again = Locate(menu, position, (flags & MF_BYPOSITION) != 0))
        again->item() = std::move(item);
    return TRUE;
}

BOOL InsertMenuItemA(HMENU menu, UINT position, BOOL byPosition, LPCMENUITEMINFOA info)
{
    Menu* m = Find(menu);
    if (!m || !info)
        return FALSE;
    Item item;
    ApplyInfo(item, *info);
    const int at = InsertAt(menu, position, byPosition != FALSE);
    m->items.insert(m->items.begin() + at, std::move(item));
    return TRUE;
}

BOOL GetMenuItemInfoA(HMENU menu, UINT position, BOOL byPosition, LPMENUITEMINFOA info)
{
    auto place = Locate(menu, position, byPosition != FALSE);
    if (!place || !info)
        return FALSE;
    const Item& item = place->item();
    if (info->fMask & (MIIM_TYPE | MIIM_FTYPE))
        info->fType = item.type;
    if (info->fMask & MIIM_STATE)
        info->fState = item.state;
    if (info->fMask & MIIM_ID)
        info->wID = item.id;
    if (info->fMask & MIIM_SUBMENU)
        info->hSubMenu = item.sub;
    if (info->fMask & MIIM_CHECKMARKS)
    {
        info->hbmpChecked = item.checkedBitmap;
        info->hbmpUnchecked = item.uncheckedBitmap;
    }
    if (info->fMask & MIIM_DATA)
        info->dwItemData = item.data;
    if (info->fMask & MIIM_BITMAP)
        info->hbmpItem = item.bitmap;
    const bool wantsText = (info->fMask & MIIM_STRING) || ((info->fMask & MIIM_TYPE) && !(item.type & (MFT_BITMAP | MFT_SEPARATOR | MFT_OWNERDRAW)));
    if (wantsText)
    {
        if (info->dwTypeData && info->cch > 0)
        {
            const size_t n = std::min<size_t>(item.text.size(), info->cch - 1);
            std::memcpy(info->dwTypeData, item.text.data(), n);
            info->dwTypeData[n] = '\0';
            info->cch = static_cast<UINT>(n);
        }
        else
            info->cch = static_cast<UINT>(item.text.size());
    }
    else if ((info->fMask & MIIM_TYPE) && (item.type & MFT_BITMAP))
        info->dwTypeData = reinterpret_cast<LPSTR>(item.bitmap);
    return TRUE;
}

BOOL SetMenuItemInfoA(HMENU menu, UINT position, BOOL byPosition, LPCMENUITEMINFOA info)
{
    auto place = Locate(menu, position, byPosition != FALSE);
    if (!place || !info)
        return FALSE;
    ApplyInfo(place->item(), *info);
    return TRUE;
}

namespace
{
BOOL Take(HMENU menu, UINT position, UINT flags, bool destroy)
{
    auto place = Locate(menu, position, (flags & MF_BYPOSITION) != 0);
    if (!place)
        return FALSE;
    const HMENU sub = place->item().sub;
    place->object->items.erase(place->object->items.begin() + place->index);
    if (destroy && sub)
        DestroyMenu(sub);
    return TRUE;
}
} // namespace

BOOL DeleteMenu(HMENU menu, UINT position, UINT flags) { return Take(menu, position, flags, true); }
BOOL RemoveMenu(HMENU menu, UINT position, UINT flags) { return Take(menu, position, flags, false); }

UINT EnableMenuItem(HMENU menu, UINT item, UINT enable)
{
    auto place = Locate(menu, item, (enable & MF_BYPOSITION) != 0);
    if (!place)
        return static_cast<UINT>(-1);
    Item& it = place->item();
    const UINT old = it.state & (MF_GRAYED | MF_DISABLED);
    it.state = (it.state & ~(MF_GRAYED | MF_DISABLED)) | (enable & (MF_GRAYED | MF_DISABLED));
    if (it.state & MF_DISABLED)
        it.state |= MF_GRAYED;
    return old;
}

DWORD CheckMenuItem(HMENU menu, UINT item, UINT check)
{
    auto place = Locate(menu, item, (check & MF_BYPOSITION) != 0);
    if (!place)
        return static_cast<DWORD>(-1);
    Item& it = place->item();
    const DWORD old = it.state & MF_CHECKED;
    it.state = (it.state & ~MF_CHECKED) | (check & MF_CHECKED);
    return old;
}

BOOL CheckMenuRadioItem(HMENU menu, UINT first, UINT last, UINT check, UINT flags)
{
    const bool byPosition = (flags & MF_BYPOSITION) != 0;
    auto a = Locate(menu, first, byPosition), b = Locate(menu, last, byPosition), c = Locate(menu, check, byPosition);
    if (!a || !b || !c || a->object != b->object || c->object != a->object)
        return FALSE;
    const int from = std::min(a->index, b->index), to = std::max(a->index, b->index);
    for (int i = from; i <= to; ++i)
    {
        Item& it = a->object->items[static_cast<size_t>(i)];
        if (it.IsSeparator())
            continue;
        if (i == c->index)
        {
            it.state |= MF_CHECKED;
            it.type |= MFT_RADIOCHECK;
        }
        else
            it.state &= ~MF_CHECKED;
    }
    return TRUE;
}

int GetMenuItemCount(HMENU menu)
{
    Menu* m = Find(menu);
    return m ? static_cast<int>(m->items.size()) : -1;
}

UINT GetMenuItemID(HMENU menu, int position)
{
    Menu* m = Find(menu);
    if (!m || position < 0 || position >= static_cast<int>(m->items.size()))
        return static_cast<UINT>(-1);
    const Item& item = m->items[static_cast<size_t>(position)];
    return item.sub ? static_cast<UINT>(-1) : item.id;
}

UINT GetMenuState(HMENU menu, UINT item, UINT flags)
{
    auto place = Locate(menu, item, (flags & MF_BYPOSITION) != 0);
    if (!place)
        return static_cast<UINT>(-1);
    const Item& it = place->item();
    UINT state = (it.state & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_HILITE | MF_DEFAULT)) |
                 (it.type & (MF_BITMAP | MF_OWNERDRAW | MF_SEPARATOR | MF_MENUBARBREAK | MF_MENUBREAK));
    if (it.sub)
        state = (static_cast<UINT>(GetMenuItemCount(it.sub)) << 8) | (state & 0xFF) | MF_POPUP;
    return state;
}

int GetMenuStringA(HMENU menu, UINT item, LPSTR buffer, int max, UINT flags)
{
    auto place = Locate(menu, item, (flags & MF_BYPOSITION) != 0);
    if (!place)
        return 0;
    const std::string& text = place->item().text;
    if (!buffer || max <= 0)
        return static_cast<int>(text.size());
    const size_t n = std::min<size_t>(text.size(), static_cast<size_t>(max - 1));
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
    return static_cast<int>(n);
}

HMENU GetSubMenu(HMENU menu, int position)
{
    Menu* m = Find(menu);
    if (!m || position < 0 || position >= static_cast<int>(m->items.size()))
        return nullptr;
    return m->items[static_cast<size_t>(position)].sub;
}

BOOL GetMenuInfo(HMENU menu, LPMENUINFO info)
{
    Menu* m = Find(menu);
    if (!m || !info)
        return FALSE;
    if (info->fMask & MIM_STYLE)
        info->dwStyle = m->style;
    if (info->fMask & MIM_MAXHEIGHT)
        info->cyMax = m->cyMax;
    if (info->fMask & MIM_BACKGROUND)
        info->hbrBack = m->back;
    if (info->fMask & MIM_HELPID)
        info->dwContextHelpID = m->helpId;
    if (info->fMask & MIM_MENUDATA)
        info->dwMenuData = m->data;
    return TRUE;
}

BOOL SetMenuInfo(HMENU menu, LPCMENUINFO info)
{
    Menu* m = Find(menu);
    if (!m || !info)
        return FALSE;
    if (info->fMask & MIM_STYLE)
        m->style = info->dwStyle;
    if (info->fMask & MIM_MAXHEIGHT)
        m->cyMax = info->cyMax;
    if (info->fMask & MIM_BACKGROUND)
        m->back = info->hbrBack;
    if (info->fMask & MIM_HELPID)
        m->helpId = info->dwContextHelpID;
    if (info->fMask & MIM_MENUDATA)
        m->data = info->dwMenuData;
    // The same for every sub-menu below.
    if (info->fMask & MIM_APPLYTOSUBMENUS)
    {
        std::vector<HMENU> subs;
        for (const Item& item : m->items)
            if (item.sub)
                subs.push_back(item.sub);
        for (HMENU sub : subs)
            SetMenuInfo(sub, info);
    }
    return TRUE;
}

UINT GetMenuDefaultItem(HMENU menu, UINT byPosition, UINT flags)
{
    Menu* m = Find(menu);
    if (!m)
        return static_cast<UINT>(-1);
    for (size_t i = 0; i < m->items.size(); ++i)
    {
        const Item& item = m->items[i];
        if (!(item.state & MFS_DEFAULT))
            continue;
        if (item.IsDisabled() && !(flags & GMDI_USEDISABLED))
            return static_cast<UINT>(-1);
        if (item.sub && (flags & GMDI_GOINTOPOPUPS))
        {
            const UINT inner = GetMenuDefaultItem(item.sub, byPosition, flags);
            if (inner != static_cast<UINT>(-1))
                return inner;
        }
        return byPosition ? static_cast<UINT>(i) : (item.sub ? static_cast<UINT>(-1) : item.id);
    }
    return static_cast<UINT>(-1);
}

BOOL SetMenuDefaultItem(HMENU menu, UINT item, UINT byPosition)
{
    Menu* m = Find(menu);
    if (!m)
        return FALSE;
    std::optional<Place> place;
    if (item != static_cast<UINT>(-1))
    {
        place = Locate(menu, item, byPosition != 0);
        if (!place || place->menu != menu)
            return FALSE;
    }
    for (Item& it : m->items)
        it.state &= ~MFS_DEFAULT;
    if (place)
        place->item().state |= MFS_DEFAULT;
    return TRUE;
}

BOOL GetMenuItemRect(HWND hwnd, HMENU menu, UINT position, LPRECT rect)
{
    if (!rect || !Find(menu))
        return FALSE;
    return ShownItemRect(hwnd, menu, static_cast<int>(position), rect) ? TRUE : FALSE;
}

HMENU LoadMenuA(HINSTANCE, LPCSTR name)
{
    InstallBarHooks();
    return MenuFromScripts(name);
}
