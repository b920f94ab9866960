// Menu bars of top-level windows and their system menus: layout and painting with Qt's style
// in the window's non-client area, through the window layer's hooks.
#include "platform/menus/MenuInternal.h"

#include "platform/win/MenuBarHooks.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionMenuItem>

#include <cmath>
#include <mutex>
#include <unordered_map>

namespace halmora::menus::detail
{
namespace bar_impl
{
struct BarState
{
    int highlight = -1;
    bool open = false;
    std::unordered_map<int, bool> hilited; // HiliteMenuItem
};

std::unordered_map<HWND, BarState>& Bars()
{
    static auto* bars = new std::unordered_map<HWND, BarState>;
    return *bars;
}

std::unordered_map<HWND, HMENU>& SystemMenus()
{
    static auto* menus = new std::unordered_map<HWND, HMENU>;
    return *menus;
}

int ItemHeightLogical()
{
    const QFontMetrics fm(MenuQFont());
    return std::max(fm.height() + 6, 19);
}

// The layout at 96 dpi for a bar `width` (logical) wide: rows of items.
std::vector<QRect> LogicalLayout(HMENU bar, int width)
{
    std::vector<QRect> rects;
    Menu* m = Find(bar);
    if (!m)
        return rects;
    const QFontMetrics fm(MenuQFont());
    const int h = ItemHeightLogical();
    int x = 0, y = 0;
    for (const Item& item : m->items)
    {
        QString label = QString::fromStdString(item.text);
        label.remove(QLatin1Char('&'));
        int w = item.IsSeparator() ? 6 : fm.horizontalAdvance(label) + 16;
        if (item.IsOwnerDraw())
            w = 40;
        if ((x > 0 && x + w > width) || ((item.type & (MFT_MENUBREAK | MFT_MENUBARBREAK)) && x > 0))
        {
            x = 0;
            y += h;
        }
        rects.emplace_back(x, y, w, h);
        x += w;
    }
    // A help item (MF_HELP) and what follows sit at the right end of their row.
    for (size_t i = 0; i < m->items.size(); ++i)
        if (m->items[i].type & MFT_RIGHTJUSTIFY)
        {
            int rowEnd = width;
            for (size_t j = m->items.size(); j-- > i;)
                if (rects[j].top() == rects[i].top())
                {
                    rects[j].moveLeft(rowEnd - rects[j].width());
                    rowEnd = rects[j].left();
                }
            break;
        }
    return rects;
}

int Height(HWND, HMENU menu, int width)
{
    Menu* m = Find(menu);
    if (!m || m->items.empty())
        return 0;
    const double k = Scale();
    const std::vector<QRect> rects = LogicalLayout(menu, static_cast<int>(width / k));
    int bottom = 0;
    for (const QRect& r : rects)
        bottom = std::max(bottom, r.bottom() + 1);
    return static_cast<int>(std::lround((bottom + 1) * k));
}

void Paint(HWND hwnd, HMENU menu, QPainter& painter, const QRect& bar)
{
    Menu* m = Find(menu);
    if (!m)
        return;
    const double k = Scale();
    const BarState state = Bars().count(hwnd) ? Bars()[hwnd] : BarState{};
    QStyle* style = QApplication::style();
    painter.save();
    painter.translate(bar.topLeft());
    painter.scale(k, k);
    const QRect whole(0, 0, static_cast<int>(bar.width() / k), static_cast<int>(bar.height() / k));
    QStyleOptionMenuItem empty;
    empty.rect = whole;
    empty.palette = QApplication::palette();
    empty.state = QStyle::State_Enabled;
    empty.menuItemType = QStyleOptionMenuItem::EmptyArea;
    painter.fillRect(whole, empty.palette.color(QPalette::Window));
    style->drawControl(QStyle::CE_MenuBarEmptyArea, &empty, &painter, nullptr);
    const std::vector<QRect> rects = LogicalLayout(menu, whole.width());
    const bool active = IsWindowEnabled(hwnd);
    for (size_t i = 0; i < m->items.size() && i < rects.size(); ++i)
    {
        const Item& item = m->items[i];
        if (item.IsSeparator())
            continue;
        QStyleOptionMenuItem opt;
        opt.rect = rects[i];
        opt.palette = QApplication::palette();
        opt.font = MenuQFont();
        opt.menuRect = whole;
        opt.menuItemType = QStyleOptionMenuItem::Normal;
        opt.state = QStyle::State_None;
        if (!item.IsDisabled() && active)
            opt.state |= QStyle::State_Enabled;
        else
            opt.palette.setCurrentColorGroup(QPalette::Disabled);
        const bool hot = state.highlight == static_cast<int>(i) || (state.hilited.count(static_cast<int>(i)) && state.hilited.at(static_cast<int>(i)));
        if (hot)
            opt.state |= QStyle::State_Selected | (state.open ? QStyle::State_Sunken : QStyle::State_None);
        QString label = QString::fromStdString(item.text);
        opt.text = label;
        style->drawControl(QStyle::CE_MenuBarItem, &opt, &painter, nullptr);
    }
    painter.restore();
}

void Track(HWND hwnd, HMENU menu, bool byMouse, POINT screen, WPARAM key) { RunBar(hwnd, menu, byMouse, screen, key); }
} // namespace bar_impl

std::vector<RECT> BarLayout(HWND hwnd, HMENU bar)
{
    std::vector<RECT> out;
    const RECT area = halmora::win::WindowMenuBarRect(hwnd);
    if (area.right <= area.left)
        return out;
    const double k = Scale();
    for (const QRect& r : bar_impl::LogicalLayout(bar, static_cast<int>((area.right - area.left) / k)))
        out.push_back(RECT{area.left + static_cast<LONG>(std::lround(r.left() * k)), area.top + static_cast<LONG>(std::lround(r.top() * k)),
                           area.left + static_cast<LONG>(std::lround((r.right() + 1) * k)),
                           area.top + static_cast<LONG>(std::lround((r.bottom() + 1) * k))});
    return out;
}

void RefreshBar(HWND hwnd) { halmora::win::RedrawMenuBar(hwnd); }

void SetBarHighlight(HWND hwnd, int index, bool open)
{
    bar_impl::BarState& state = bar_impl::Bars()[hwnd];
    if (state.highlight == index && state.open == open)
        return;
    state.highlight = index;
    state.open = open;
    RefreshBar(hwnd);
}

void InstallBarHooks()
{
    static std::once_flag once;
    std::call_once(once, [] {
        halmora::win::MenuBarHooks hooks;
        hooks.height = &bar_impl::Height;
        hooks.paint = &bar_impl::Paint;
        hooks.track = &bar_impl::Track;
        hooks.load = [](const char* name) { return MenuFromScripts(name); };
        halmora::win::SetMenuBarHooks(hooks);
    });
}
} // namespace halmora::menus::detail

using namespace halmora::menus::detail;

HMENU GetMenu(HWND hwnd) { return halmora::win::WindowMenu(hwnd); }

BOOL SetMenu(HWND hwnd, HMENU menu)
{
    if (menu && !Find(menu))
        return FALSE;
    InstallBarHooks();
    bar_impl::Bars().erase(hwnd);
    if (!halmora::win::SetWindowMenu(hwnd, menu))
        return FALSE;
    RefreshBar(hwnd);
    return TRUE;
}

BOOL DrawMenuBar(HWND hwnd)
{
    if (!IsWindow(hwnd))
        return FALSE;
    RefreshBar(hwnd);
    return TRUE;
}

BOOL HiliteMenuItem(HWND hwnd, HMENU menu, UINT item, UINT hilite)
{
    auto place = Locate(menu, item, (hilite & MF_BYPOSITION) != 0);
    if (!place || place->menu != menu)
        return FALSE;
    const bool on = (hilite & MF_HILITE) != 0;
    if (on)
        place->item().state |= MFS_HILITE;
    else
        place->item().state &= ~MFS_HILITE;
    if (GetMenu(hwnd) == menu)
    {
        bar_impl::Bars()[hwnd].hilited[place->index] = on;
        RefreshBar(hwnd);
    }
    return TRUE;
}

HMENU GetSystemMenu(HWND hwnd, BOOL revert)
{
    if (!IsWindow(hwnd))
        return nullptr;
    auto& menus = bar_impl::SystemMenus();
    auto it = menus.find(hwnd);
    if (revert)
    {
        if (it != menus.end())
        {
            DestroyMenu(it->second);
            menus.erase(it);
        }
        return nullptr;
    }
    if (it != menus.end() && IsMenu(it->second))
        return it->second;
    HMENU menu = CreatePopupMenu();
    const DWORD style = static_cast<DWORD>(GetWindowLongA(hwnd, GWL_STYLE));
    AppendMenuA(menu, MF_STRING, SC_RESTORE, "&Restore");
    AppendMenuA(menu, MF_STRING, SC_MOVE, "&Move");
    AppendMenuA(menu, MF_STRING | ((style & WS_THICKFRAME) ? 0u : MF_GRAYED), SC_SIZE, "&Size");
    AppendMenuA(menu, MF_STRING | ((style & WS_MINIMIZEBOX) ? 0u : MF_GRAYED), SC_MINIMIZE, "Mi&nimize");
    AppendMenuA(menu, MF_STRING | ((style & WS_MAXIMIZEBOX) ? 0u : MF_GRAYED), SC_MAXIMIZE, "Ma&ximize");
    AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuA(menu, MF_STRING | MF_DEFAULT, SC_CLOSE, "&Close\tAlt+F4");
    if (Menu* m = Find(menu))
        m->systemOf = hwnd;
    menus[hwnd] = menu;
    return menu;
}
