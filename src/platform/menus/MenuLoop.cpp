// The running menu: pop-up windows (class "#32768") for each open level, the bar of a window as
// the first level when it runs, the mouse and the keyboard taken before anything is
// dispatched, and the messages the owner hears on the way.
#include "platform/menus/MenuInternal.h"

#include "platform/controls/ModalHook.h"
#include "platform/controls/OwnerDraw.h"
#include "platform/win/MenuBarHooks.h"
#include "platform/win/WinInput.h"
#include "platform/win/WinMetrics.h"
#include "platform/win/WinUser.h"
#include "platform/win/WindowSurface.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionMenuItem>

#include <algorithm>
#include <cmath>
#include <mutex>

namespace halmora::menus::detail
{
namespace loop_impl
{
constexpr const char* kPopupClass = "#32768";

struct Level
{
    HMENU menu = nullptr;
    HWND window = nullptr; // the pop-up; for the bar level the bar's window
    bool bar = false;
    bool system = false;   // the system menu, or a menu below it
    int selected = -1;
    int parentIndex = -1;  // the item of the level above that opened it
    std::vector<RECT> rects; // device pixels: client coordinates of the pop-up (window coordinates for the bar)
    int checkColumn = 0;   // logical units
    int tabWidth = 0;
};

struct Loop
{
    HWND owner = nullptr;
    UINT flags = 0;
    bool popupMode = true; // TrackPopupMenu rather than a bar
    bool notify = true;
    std::vector<Level> levels;
    bool done = false;
    bool chose = false;
    HMENU chosenMenu = nullptr;
    int chosenIndex = -1;
    UINT chosenId = 0;
    bool chosenSystem = false;
    bool keyboard = false; // the bar runs from the keyboard
    POINT lastMouse{-100000, -100000};
};

Loop*& Running()
{
    static Loop* running = nullptr;
    return running;
}

int Logical(int device) { return static_cast<int>(std::lround(device / Scale())); }
int Device(double logical) { return static_cast<int>(std::lround(logical * Scale())); }

// "Open\tCtrl+O": the label and the shortcut.
void SplitText(const std::string& text, QString* label, QString* shortcut)
{
    const QString q = QString::fromStdString(text);
    const int tab = q.indexOf(QLatin1Char('\t'));
    *label = tab < 0 ? q : q.left(tab);
    *shortcut = tab < 0 ? QString() : q.mid(tab + 1);
}

QString Plain(const QString& label)
{
    QString out;
    for (int i = 0; i < label.size(); ++i)
    {
        if (label[i] == QLatin1Char('&') && i + 1 < label.size())
            ++i;
        out += label[i];
    }
    return out;
}

void RegisterPopupClass();

// Logical units of a pop-up item beside the check column: before the label, and the
// column of the sub-menu arrow after the shortcut.
constexpr int kLabelGap = 4;
constexpr int kArrowColumn = 24;

// An item shows a mark only when checked (a tick, or a dot for a radio item), as the original
// draws them; a style draws an empty box for any checkable item, so the others are not.
void ItemCheck(const Item& item, QStyleOptionMenuItem* opt)
{
    opt->checked = (item.state & MFS_CHECKED) != 0;
    opt->checkType = !opt->checked                   ? QStyleOptionMenuItem::NotCheckable
                     : (item.type & MFT_RADIOCHECK) ? QStyleOptionMenuItem::Exclusive
                                                    : QStyleOptionMenuItem::NonExclusive;
}

// ---- layout of a pop-up level ---------------------------------------------------------------------
SIZE LayoutPopup(Loop& loop, Level& level)
{
    Menu* m = Find(level.menu);
    level.rects.clear();
    if (!m)
        return SIZE{0, 0};
    const QFont font = MenuQFont();
    QFont bold = font;
    bold.setBold(true);
    const QFontMetrics fm(font), fmBold(bold);
    const int frame = 3;
    level.checkColumn = 24;
    int labelWidth = 0, shortcutWidth = 0;
    for (const Item& item : m->items)
    {
        if (item.IsSeparator() || item.IsOwnerDraw())
            continue;
        QString label, shortcut;
        SplitText(item.text, &label, &shortcut);
        labelWidth = std::max(labelWidth, ((item.state & MFS_DEFAULT) ? fmBold : fm).horizontalAdvance(Plain(label)));
        shortcutWidth = std::max(shortcutWidth, fm.horizontalAdvance(shortcut));
    }
    level.tabWidth = shortcutWidth > 0 ? shortcutWidth + 24 : 0;
    // The columns the painter draws into: check, label, shortcut, the sub-menu arrow.
    const int textItemWidth = level.checkColumn + kLabelGap + labelWidth + level.tabWidth + kArrowColumn;
    const int textItemHeight = std::max(fm.height() + 8, 22);
    // Items top to bottom; a break starts a new column.
    struct Slot
    {
        int column, y, w, h;
    };
    std::vector<Slot> placedItems;
    std::vector<int> columnWidths{0};
    int y = frame, column = 0, maxBottom = frame;
    for (const Item& item : m->items)
    {
        if ((item.type & (MFT_MENUBREAK | MFT_MENUBARBREAK)) && !placedItems.empty())
        {
            ++column;
            columnWidths.push_back(0);
            y = frame;
        }
        int w = textItemWidth, h = textItemHeight;
        if (item.IsSeparator())
        {
            w = 0;
            h = 7;
        }
        else if (item.IsOwnerDraw())
        {
            MEASUREITEMSTRUCT mis{};
            mis.CtlType = ODT_MENU;
            mis.itemID = item.id;
            mis.itemData = item.data;
            mis.itemHeight = static_cast<UINT>(Device(textItemHeight));
            SendMessageA(loop.owner, WM_MEASUREITEM, 0, reinterpret_cast<LPARAM>(&mis));
            w = Logical(static_cast<int>(mis.itemWidth)) + level.checkColumn;
            h = std::max(1, Logical(static_cast<int>(mis.itemHeight)));
        }
        placedItems.push_back({column, y, w, h});
        columnWidths[static_cast<size_t>(column)] = std::max(columnWidths[static_cast<size_t>(column)], w);
        y += h;
        maxBottom = std::max(maxBottom, y);
    }
    std::vector<int> columnX{frame};
    for (size_t c = 0; c + 1 < columnWidths.size(); ++c)
        columnX.push_back(columnX.back() + columnWidths[c] + 4);
    for (const Slot& s : placedItems)
    {
        const int x = columnX[static_cast<size_t>(s.column)];
        const int w = columnWidths[static_cast<size_t>(s.column)];
        level.rects.push_back(RECT{Device(x), Device(s.y), Device(x + w), Device(s.y + s.h)});
    }
    const int width = columnX.back() + columnWidths.back() + frame;
    return SIZE{Device(std::max(width, 60)), Device(maxBottom + frame)};
}

// ---- messages to the owner -------------------------------------------------------------------------
UINT ItemFlags(const Item& item, bool system)
{
    UINT f = (item.state & (MF_GRAYED | MF_DISABLED | MF_CHECKED)) | (item.type & (MF_BITMAP | MF_OWNERDRAW | MF_SEPARATOR));
    if (item.sub)
        f |= MF_POPUP;
    if (system)
        f |= MF_SYSMENU;
    return f;
}

void TellSelection(Loop& loop, const Level& level, bool byMouse)
{
    if (!loop.notify)
        return;
    Menu* m = Find(level.menu);
    if (!m || level.selected < 0 || level.selected >= static_cast<int>(m->items.size()))
        return;
    const Item& item = m->items[static_cast<size_t>(level.selected)];
    const UINT flags = ItemFlags(item, level.system) | MF_HILITE | (byMouse ? MF_MOUSESELECT : 0u);
    const UINT id = item.sub ? static_cast<UINT>(level.selected) : item.id;
    SendMessageA(loop.owner, WM_MENUSELECT, MAKEWPARAM(static_cast<WORD>(id), static_cast<WORD>(flags)),
                 reinterpret_cast<LPARAM>(level.menu));
}

void Repaint(Level& level)
{
    if (level.bar)
        SetBarHighlight(level.window, level.selected, false);
    else if (level.window)
        InvalidateRect(level.window, nullptr, TRUE);
}

// ---- opening and closing levels ------------------------------------------------------------------
void CloseFrom(Loop& loop, size_t from)
{
    while (loop.levels.size() > from)
    {
        Level level = loop.levels.back();
        loop.levels.pop_back();
        if (level.bar)
        {
            SetBarHighlight(level.window, -1, false);
            continue;
        }
        if (level.window && IsWindow(level.window))
            DestroyWindow(level.window);
        if (loop.notify)
            SendMessageA(loop.owner, WM_UNINITMENUPOPUP, reinterpret_cast<WPARAM>(level.menu),
                         MAKELPARAM(0, level.system ? MF_SYSMENU : 0));
    }
    if (!loop.levels.empty() && loop.levels.back().bar)
        SetBarHighlight(loop.levels.back().window, loop.levels.back().selected, loop.levels.size() > 1);
}

RECT WorkArea()
{
    RECT area{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0);
    if (area.right <= area.left || area.bottom <= area.top)
        area = RECT{0, 0, 1920, 1080};
    return area;
}

// Opens a pop-up level for `menu` at a screen point (its top-left; alignment applied by the caller).
bool OpenLevel(Loop& loop, HMENU menu, POINT at, int parentIndex, bool system, UINT align, const RECT* exclude)
{
    if (!Find(menu))
        return false;
    if (loop.notify)
        SendMessageA(loop.owner, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu),
                     MAKELPARAM(static_cast<WORD>(std::max(0, parentIndex)), system ? 1 : 0));
    if (!Find(menu) || loop.done)
        return false;
    Level level;
    level.menu = menu;
    level.system = system;
    level.parentIndex = parentIndex;
    const SIZE size = LayoutPopup(loop, level);
    if (align & TPM_CENTERALIGN)
        at.x -= size.cx / 2;
    else if (align & TPM_RIGHTALIGN)
        at.x -= size.cx;
    if (align & TPM_VCENTERALIGN)
        at.y -= size.cy / 2;
    else if (align & TPM_BOTTOMALIGN)
        at.y -= size.cy;
    const RECT area = WorkArea();
    if (at.y + size.cy > area.bottom)
        at.y = std::max<LONG>(area.top, at.y - size.cy);
    if (at.x + size.cx > area.right)
        at.x = std::max<LONG>(area.left, area.right - size.cx);
    at.x = std::max(at.x, area.left);
    at.y = std::max(at.y, area.top);
    if (exclude)
    {
        RECT placed{at.x, at.y, at.x + size.cx, at.y + size.cy}, overlap{};
        if (IntersectRect(&overlap, &placed, exclude))
            at.y = exclude->bottom + size.cy <= area.bottom ? exclude->bottom : std::max<LONG>(area.top, exclude->top - size.cy);
    }
    RegisterPopupClass();
    level.window = CreateWindowExA(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, kPopupClass, "", WS_POPUP, at.x, at.y, size.cx, size.cy,
                                   loop.owner, nullptr, nullptr, nullptr);
    if (!level.window)
        return false;
    loop.levels.push_back(level);
    ShowWindow(level.window, SW_SHOWNOACTIVATE);
    return true;
}

POINT ScreenOf(const Level& level, const RECT& r, bool bottomLeft)
{
    POINT p{bottomLeft ? r.left : r.right, bottomLeft ? r.bottom : r.top};
    if (level.bar)
    {
        RECT w;
        GetWindowRect(level.window, &w);
        p.x += w.left;
        p.y += w.top;
    }
    else
        ClientToScreen(level.window, &p);
    return p;
}

// Opens the sub-menu of the selected item of a level.
bool OpenSelected(Loop& loop, size_t levelIndex, bool selectFirst)
{
    Level& level = loop.levels[levelIndex];
    Menu* m = Find(level.menu);
    if (!m || level.selected < 0 || level.selected >= static_cast<int>(m->items.size()))
        return false;
    const Item& item = m->items[static_cast<size_t>(level.selected)];
    if (!item.sub || item.IsDisabled())
        return false;
    CloseFrom(loop, levelIndex + 1);
    const RECT r = loop.levels[levelIndex].rects[static_cast<size_t>(loop.levels[levelIndex].selected)];
    const bool bar = loop.levels[levelIndex].bar;
    POINT at = ScreenOf(loop.levels[levelIndex], r, bar);
    if (!bar)
        at.y -= Device(3);
    const bool system = loop.levels[levelIndex].system;
    const HMENU sub = item.sub;
    const int parentIndex = loop.levels[levelIndex].selected;
    if (!OpenLevel(loop, sub, at, parentIndex, system, 0, nullptr))
        return false;
    if (bar)
        SetBarHighlight(loop.levels[levelIndex].window, parentIndex, true);
    // A sub-menu that does not fit to the right opens to the left.
    Level& opened = loop.levels.back();
    if (!bar)
    {
        RECT placed, area = WorkArea();
        GetWindowRect(opened.window, &placed);
        if (placed.right > area.right)
        {
            const POINT left = ScreenOf(loop.levels[levelIndex], r, true);
            SetWindowPos(opened.window, nullptr, left.x - (placed.right - placed.left) - Device(2), placed.top, 0, 0,
                         SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
    }
    if (selectFirst)
    {
        Menu* subMenu = Find(sub);
        for (size_t i = 0; subMenu && i < subMenu->items.size(); ++i)
            if (!subMenu->items[i].IsSeparator())
            {
                opened.selected = static_cast<int>(i);
                Repaint(opened);
                TellSelection(loop, opened, false);
                break;
            }
    }
    return true;
}

void Select(Loop& loop, size_t levelIndex, int index, bool byMouse)
{
    Level& level = loop.levels[levelIndex];
    if (level.selected == index)
        return;
    CloseFrom(loop, levelIndex + 1);
    Level& same = loop.levels[levelIndex];
    same.selected = index;
    Repaint(same);
    TellSelection(loop, same, byMouse);
}

void Choose(Loop& loop, size_t levelIndex)
{
    Level& level = loop.levels[levelIndex];
    Menu* m = Find(level.menu);
    if (!m || level.selected < 0 || level.selected >= static_cast<int>(m->items.size()))
        return;
    const Item& item = m->items[static_cast<size_t>(level.selected)];
    if (item.IsSeparator() || item.IsDisabled())
        return;
    if (item.sub)
    {
        OpenSelected(loop, levelIndex, true);
        return;
    }
    loop.done = true;
    loop.chose = true;
    loop.chosenMenu = level.menu;
    loop.chosenIndex = level.selected;
    loop.chosenId = item.id;
    loop.chosenSystem = level.system;
}

// ---- finding what is under the mouse -----------------------------------------------------------------
bool ItemAt(const Loop& loop, POINT screen, size_t* levelOut, int* itemOut)
{
    for (size_t n = loop.levels.size(); n-- > 0;)
    {
        const Level& level = loop.levels[n];
        RECT w;
        GetWindowRect(level.window, &w);
        POINT p = screen;
        if (level.bar)
        {
            const RECT bar = halmora::win::WindowMenuBarRect(level.window);
            p.x -= w.left;
            p.y -= w.top;
            if (p.x < bar.left || p.x >= bar.right || p.y < bar.top || p.y >= bar.bottom)
                continue;
        }
        else
        {
            if (!PtInRect(&w, screen))
                continue;
            ScreenToClient(level.window, &p);
        }
        *levelOut = n;
        *itemOut = -1;
        for (size_t i = 0; i < level.rects.size(); ++i)
            if (PtInRect(&level.rects[i], p))
                *itemOut = static_cast<int>(i);
        return true;
    }
    return false;
}

bool IsSeparatorAt(const Level& level, int index)
{
    Menu* m = Find(level.menu);
    return !m || index < 0 || index >= static_cast<int>(m->items.size()) || m->items[static_cast<size_t>(index)].IsSeparator();
}

void MouseMove(Loop& loop, POINT screen)
{
    if (screen.x == loop.lastMouse.x && screen.y == loop.lastMouse.y)
        return;
    loop.lastMouse = screen;
    size_t n = 0;
    int index = -1;
    if (!ItemAt(loop, screen, &n, &index))
        return;
    Level& level = loop.levels[n];
    if (level.bar)
    {
        // Moving along the bar while a pop-up is open switches pop-ups.
        if (index >= 0 && index != level.selected && loop.levels.size() > 1)
        {
            Select(loop, n, index, true);
            OpenSelected(loop, n, false);
        }
        return;
    }
    if (index >= 0 && IsSeparatorAt(level, index))
        index = -1;
    if (index == level.selected)
        return;
    if (index < 0 && loop.levels.size() > n + 1)
        return; // off the items while a sub-menu is open: it stays
    Select(loop, n, index, true);
    OpenSelected(loop, n, false);
}

void ButtonDown(Loop& loop, POINT screen)
{
    size_t n = 0;
    int index = -1;
    if (!ItemAt(loop, screen, &n, &index))
    {
        // A press anywhere else dismisses the menu (the press is not passed on).
        loop.done = true;
        return;
    }
    Level& level = loop.levels[n];
    if (level.bar && index >= 0)
    {
        if (index == level.selected && loop.levels.size() > 1)
        {
            loop.done = true; // a second press on the open item closes it
            return;
        }
        Select(loop, n, index, true);
        OpenSelected(loop, n, false);
    }
}

void ButtonUp(Loop& loop, POINT screen)
{
    size_t n = 0;
    int index = -1;
    if (!ItemAt(loop, screen, &n, &index) || index < 0 || loop.levels[n].bar)
        return;
    Level& level = loop.levels[n];
    if (level.selected != index)
        Select(loop, n, index, true);
    Choose(loop, n);
}

// ---- keys ----------------------------------------------------------------------------------------------
int Step(const Level& level, int from, int direction)
{
    Menu* m = Find(level.menu);
    if (!m || m->items.empty())
        return -1;
    const int count = static_cast<int>(m->items.size());
    int i = from;
    for (int tries = 0; tries < count; ++tries)
    {
        i = i < 0 ? (direction > 0 ? 0 : count - 1) : (i + direction + count) % count;
        if (!m->items[static_cast<size_t>(i)].IsSeparator())
            return i;
    }
    return -1;
}

size_t BarIndex(const Loop& loop)
{
    return !loop.levels.empty() && loop.levels.front().bar ? 0 : static_cast<size_t>(-1);
}

void MoveBar(Loop& loop, int direction)
{
    const size_t bar = BarIndex(loop);
    if (bar == static_cast<size_t>(-1))
        return;
    const bool wasOpen = loop.levels.size() > 1;
    const int next = Step(loop.levels[bar], loop.levels[bar].selected, direction);
    Select(loop, bar, next, false);
    if (wasOpen)
        OpenSelected(loop, bar, true);
}

void Character(Loop& loop, char32_t ch)
{
    Level& level = loop.levels.back();
    Menu* m = Find(level.menu);
    if (!m)
        return;
    const QString q = QString::fromUcs4(&ch, 1).toLower();
    const char32_t lower = q.toUcs4().value(0);
    std::vector<int> matches;
    for (size_t i = 0; i < m->items.size(); ++i)
        if (!m->items[i].IsSeparator() && MnemonicOf(m->items[i].text) == lower)
            matches.push_back(static_cast<int>(i));
    const size_t n = loop.levels.size() - 1;
    if (matches.size() == 1)
    {
        Select(loop, n, matches.front(), false);
        if (loop.levels[n].bar)
            OpenSelected(loop, n, true);
        else
            Choose(loop, n);
        return;
    }
    if (matches.size() > 1)
    {
        auto next = std::upper_bound(matches.begin(), matches.end(), level.selected);
        Select(loop, n, next == matches.end() ? matches.front() : *next, false);
        return;
    }
    // Nobody has it: the owner may know (WM_MENUCHAR).
    const LRESULT answer = SendMessageA(loop.owner, WM_MENUCHAR,
                                        MAKEWPARAM(static_cast<WORD>(ch), static_cast<WORD>(level.bar ? 0 : MF_POPUP)),
                                        reinterpret_cast<LPARAM>(level.menu));
    switch (HIWORD(static_cast<DWORD>(answer)))
    {
    case MNC_EXECUTE:
        Select(loop, n, LOWORD(static_cast<DWORD>(answer)), false);
        Choose(loop, n);
        break;
    case MNC_SELECT: Select(loop, n, LOWORD(static_cast<DWORD>(answer)), false); break;
    case MNC_CLOSE: loop.done = true; break;
    default: MessageBeep(0); break;
    }
}

void KeyDown(Loop& loop, WPARAM vk)
{
    if (loop.levels.empty())
        return;
    const size_t n = loop.levels.size() - 1;
    Level& level = loop.levels[n];
    switch (static_cast<int>(vk))
    {
    case VK_ESCAPE:
        if (loop.levels.size() == 1 || (loop.popupMode && n == 0))
            loop.done = true;
        else
            CloseFrom(loop, n);
        return;
    case VK_MENU:
    case VK_F10: loop.done = true; return;
    case VK_RETURN: Choose(loop, n); return;
    case VK_UP:
    case VK_DOWN:
        if (level.bar)
            OpenSelected(loop, n, true);
        else
            Select(loop, n, Step(level, level.selected, vk == VK_DOWN ? 1 : -1), false);
        return;
    case VK_HOME:
    case VK_END:
        if (!level.bar)
            Select(loop, n, Step(level, -1, vk == VK_HOME ? 1 : -1), false);
        return;
    case VK_RIGHT:
        if (level.bar)
            MoveBar(loop, 1);
        else if (!OpenSelected(loop, n, true))
            MoveBar(loop, 1);
        return;
    case VK_LEFT:
        if (level.bar)
            MoveBar(loop, -1);
        else if (n >= 1 && !loop.levels[n - 1].bar)
            CloseFrom(loop, n);
        else
            MoveBar(loop, -1);
        return;
    default: break;
    }
}

// ---- the loop ----------------------------------------------------------------------------------------------
bool IsMouseMessage(UINT msg) { return (msg >= WM_MOUSEMOVE && msg <= WM_MOUSELAST) || (msg >= WM_NCMOUSEMOVE && msg <= WM_NCMBUTTONDBLCLK); }

POINT ScreenPoint(const MSG& m)
{
    POINT p{GET_X_LPARAM(m.lParam), GET_Y_LPARAM(m.lParam)};
    if (m.message >= WM_MOUSEMOVE && m.message <= WM_MOUSELAST && m.message != WM_MOUSEWHEEL && m.message != WM_MOUSEHWHEEL)
        ClientToScreen(m.hwnd, &p);
    return p;
}

void Run(Loop& loop)
{
    Loop* outer = Running();
    Running() = &loop;
    MSG m{};
    bool quit = false;
    int quitCode = 0;
    while (!loop.done && !loop.levels.empty())
    {
        if (!PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE))
        {
            HWND idleWindow = loop.levels.back().window;
            if (loop.notify)
                SendMessageA(loop.owner, WM_ENTERIDLE, MSGF_MENU, reinterpret_cast<LPARAM>(idleWindow));
            halmora::controls::NotifyModalIdle(idleWindow);
            if (loop.done || loop.levels.empty())
                break;
        }
        const BOOL got = GetMessageA(&m, nullptr, 0, 0);
        if (got == 0)
        {
            quit = true;
            quitCode = static_cast<int>(m.wParam);
            break;
        }
        if (got < 0)
            break;
        if (IsMouseMessage(m.message))
        {
            const POINT screen = ScreenPoint(m);
            const bool right = (loop.flags & TPM_RIGHTBUTTON) != 0;
            switch (m.message)
            {
            case WM_MOUSEMOVE:
            case WM_NCMOUSEMOVE: MouseMove(loop, screen); break;
            case WM_LBUTTONDOWN:
            case WM_NCLBUTTONDOWN:
            case WM_RBUTTONDOWN:
            case WM_NCRBUTTONDOWN:
            case WM_MBUTTONDOWN: ButtonDown(loop, screen); break;
            case WM_LBUTTONUP:
            case WM_NCLBUTTONUP: ButtonUp(loop, screen); break;
            case WM_RBUTTONUP:
            case WM_NCRBUTTONUP:
                if (right)
                    ButtonUp(loop, screen);
                break;
            default: break;
            }
            continue;
        }
        switch (m.message)
        {
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN:
            if (m.wParam == static_cast<WPARAM>(VK_ESCAPE) || m.wParam == static_cast<WPARAM>(VK_RETURN) ||
                m.wParam == static_cast<WPARAM>(VK_UP) || m.wParam == static_cast<WPARAM>(VK_DOWN) ||
                m.wParam == static_cast<WPARAM>(VK_LEFT) || m.wParam == static_cast<WPARAM>(VK_RIGHT) ||
                m.wParam == static_cast<WPARAM>(VK_HOME) || m.wParam == static_cast<WPARAM>(VK_END) ||
                (m.wParam == static_cast<WPARAM>(VK_MENU) && !(m.lParam & (1 << 30))) || m.wParam == static_cast<WPARAM>(VK_F10))
                KeyDown(loop, m.wParam);
            else
                TranslateMessage(&m);
            continue;
        case WM_CHAR:
        case WM_SYSCHAR:
            if (m.wParam >= 0x20)
                Character(loop, static_cast<char32_t>(m.wParam));
            continue;
        case WM_KEYUP:
        case WM_SYSKEYUP:
        case WM_DEADCHAR:
        case WM_SYSDEADCHAR: continue;
        default: break;
        }
        DispatchMessageA(&m);
    }
    Running() = outer;
    if (quit)
        PostQuitMessage(quitCode);
}

LRESULT PopupProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

void RegisterPopupClass()
{
    static std::once_flag once;
    std::call_once(once, [] {
        WNDCLASSEXA wc{};
        wc.cbSize = sizeof wc;
        wc.style = CS_SAVEBITS | CS_DBLCLKS | CS_GLOBALCLASS;
        wc.lpfnWndProc = &PopupProc;
        wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
        wc.lpszClassName = kPopupClass;
        RegisterClassExA(&wc);
    });
}

const Level* LevelOfWindow(HWND hwnd)
{
    Loop* loop = Running();
    if (!loop)
        return nullptr;
    for (const Level& level : loop->levels)
        if (level.window == hwnd && !level.bar)
            return &level;
    return nullptr;
}

void PaintPopup(HWND hwnd)
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    const Level* level = LevelOfWindow(hwnd);
    QImage* surface = halmora::win::WindowSurface(hwnd);
    Menu* m = level ? Find(level->menu) : nullptr;
    if (!dc || !surface || !m)
    {
        EndPaint(hwnd, &ps);
        return;
    }
    RECT client;
    GetClientRect(hwnd, &client);
    const double k = Scale();
    const QRect whole(0, 0, static_cast<int>(client.right / k), static_cast<int>(client.bottom / k));
    QStyle* style = QApplication::style();
    const QFont font = MenuQFont();
    {
        QPainter p(surface);
        p.scale(k, k);
        p.setFont(font);
        QStyleOption frame;
        frame.rect = whole;
        frame.palette = QApplication::palette();
        frame.state = QStyle::State_Enabled;
        p.fillRect(whole, frame.palette.color(QPalette::Window));
        if (m->back)
        {
            LOGBRUSH lb{};
            GetObjectA(m->back, sizeof lb, &lb);
            p.fillRect(whole, QColor(GetRValue(lb.lbColor), GetGValue(lb.lbColor), GetBValue(lb.lbColor)));
        }
        else
            style->drawPrimitive(QStyle::PE_PanelMenu, &frame, &p, nullptr);
        style->drawPrimitive(QStyle::PE_FrameMenu, &frame, &p, nullptr);
        for (size_t i = 0; i < m->items.size() && i < level->rects.size(); ++i)
        {
            const Item& item = m->items[i];
            if (item.IsOwnerDraw())
                continue;
            const RECT& r = level->rects[i];
            QStyleOptionMenuItem opt;
            opt.rect = QRect(static_cast<int>(std::lround(r.left / k)), static_cast<int>(std::lround(r.top / k)),
                             static_cast<int>(std::lround((r.right - r.left) / k)), static_cast<int>(std::lround((r.bottom - r.top) / k)));
            opt.palette = QApplication::palette();
            opt.state = QStyle::State_None;
            if (!item.IsDisabled())
                opt.state |= QStyle::State_Enabled;
            else
                opt.palette.setCurrentColorGroup(QPalette::Disabled);
            if (static_cast<int>(i) == level->selected)
                opt.state |= QStyle::State_Selected;
            opt.menuRect = whole;
            opt.maxIconWidth = level->checkColumn - 4;
            opt.tabWidth = 0;
            opt.font = font;
            if (item.state & MFS_DEFAULT)
                opt.font.setBold(true);
            if (item.IsSeparator())
            {
                opt.menuItemType = QStyleOptionMenuItem::Separator;
                style->drawControl(QStyle::CE_MenuItem, &opt, &p, nullptr);
                continue;
            }
            // The style draws the item's ground, its mark and its arrow; the label and the
            // shortcut go into the columns the layout measured for them, so a style's own
            // margins never cut (elide) them.
            opt.menuItemType = item.sub ? QStyleOptionMenuItem::SubMenu : QStyleOptionMenuItem::Normal;
            ItemCheck(item, &opt);
            style->drawControl(QStyle::CE_MenuItem, &opt, &p, nullptr);
            QString label, shortcut;
            SplitText(item.text, &label, &shortcut);
            const QPalette::ColorRole role = (opt.state & QStyle::State_Selected) ? QPalette::HighlightedText : QPalette::Text;
            const int flags = Qt::AlignVCenter | Qt::TextShowMnemonic | Qt::TextSingleLine;
            const QRect labelRect(opt.rect.left() + level->checkColumn + kLabelGap, opt.rect.top(),
                                  opt.rect.width() - level->checkColumn - kLabelGap - level->tabWidth - kArrowColumn,
                                  opt.rect.height());
            p.setFont(opt.font);
            style->drawItemText(&p, labelRect, flags | Qt::AlignLeft, opt.palette, !item.IsDisabled(), label, role);
            if (!shortcut.isEmpty())
            {
                const QRect shortcutRect(labelRect.right() + 1, opt.rect.top(), level->tabWidth, opt.rect.height());
                style->drawItemText(&p, shortcutRect, flags | Qt::AlignRight, opt.palette, !item.IsDisabled(), shortcut,
                                    role);
            }
        }
    }
    // Owner-drawn items: the owner draws into the DC.
    for (size_t i = 0; i < m->items.size() && i < level->rects.size(); ++i)
    {
        const Item& item = m->items[i];
        if (!item.IsOwnerDraw())
            continue;
        DRAWITEMSTRUCT dis{};
        dis.CtlType = ODT_MENU;
        dis.itemID = item.id;
        dis.itemAction = ODA_DRAWENTIRE;
        dis.itemState = (static_cast<int>(i) == level->selected ? ODS_SELECTED : 0u) | (item.IsDisabled() ? ODS_GRAYED | ODS_DISABLED : 0u) |
                        ((item.state & MFS_CHECKED) ? ODS_CHECKED : 0u) | ((item.state & MFS_DEFAULT) ? ODS_DEFAULT : 0u);
        dis.hwndItem = reinterpret_cast<HWND>(level->menu);
        dis.hDC = dc;
        dis.rcItem = level->rects[i];
        dis.itemData = item.data;
        if (Loop* loop = Running())
            SendMessageA(loop->owner, WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(&dis));
    }
    EndPaint(hwnd, &ps);
}

LRESULT PopupProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg)
    {
    case WM_PAINT: PaintPopup(hwnd); return 0;
    case WM_ERASEBKGND: return 1;
    case WM_MOUSEACTIVATE: return MA_NOACTIVATE;
    default: break;
    }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

// After the loop: messages of the end, then the choice's command.
UINT Finish(Loop& loop)
{
    CloseFrom(loop, 0);
    if (loop.notify)
    {
        SendMessageA(loop.owner, WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF), 0);
        SendMessageA(loop.owner, WM_EXITMENULOOP, loop.popupMode ? TRUE : FALSE, 0);
    }
    if (!loop.chose)
        return 0;
    if (loop.flags & TPM_RETURNCMD)
        return loop.chosenId;
    if (loop.notify && IsWindow(loop.owner))
    {
        Menu* m = Find(loop.chosenMenu);
        if (loop.chosenSystem)
            PostMessageA(loop.owner, WM_SYSCOMMAND, loop.chosenId, 0);
        else if (m && (m->style & MNS_NOTIFYBYPOS))
            PostMessageA(loop.owner, WM_MENUCOMMAND, static_cast<WPARAM>(loop.chosenIndex), reinterpret_cast<LPARAM>(loop.chosenMenu));
        else
            PostMessageA(loop.owner, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(loop.chosenId), 0), 0);
    }
    return loop.chosenId;
}

void Begin(Loop& loop, HMENU initMenu)
{
    if (!loop.notify)
        return;
    SendMessageA(loop.owner, WM_ENTERMENULOOP, loop.popupMode ? TRUE : FALSE, 0);
    SendMessageA(loop.owner, WM_INITMENU, reinterpret_cast<WPARAM>(initMenu), 0);
}
} // namespace loop_impl

UINT RunPopup(HMENU menu, UINT flags, POINT at, HWND owner, const RECT* exclude)
{
    using namespace loop_impl;
    if (!Find(menu) || !IsWindow(owner) || (Running() && !(flags & TPM_RECURSE)))
        return 0;
    Loop loop;
    loop.owner = owner;
    loop.flags = flags;
    loop.popupMode = true;
    loop.notify = !(flags & TPM_NONOTIFY);
    Menu* m = Find(menu);
    const bool system = m && m->systemOf;
    Begin(loop, menu);
    if (!OpenLevel(loop, menu, at, 0, system, flags, exclude))
    {
        Finish(loop);
        return 0;
    }
    Run(loop);
    return Finish(loop);
}

void RunBar(HWND hwnd, HMENU bar, bool byMouse, POINT screen, WPARAM key)
{
    using namespace loop_impl;
    if (Running())
        return;
    if (!byMouse && key == ' ')
    {
        // Alt+Space: the system menu under the window's top-left corner.
        if (!(GetWindowLongA(hwnd, GWL_STYLE) & WS_SYSMENU))
            return;
        RECT w;
        GetWindowRect(hwnd, &w);
        RunPopup(GetSystemMenu(hwnd, FALSE), 0, POINT{w.left, w.top}, hwnd, nullptr);
        return;
    }
    if (!Find(bar) || GetMenuItemCount(bar) <= 0)
        return;
    Loop loop;
    loop.owner = hwnd;
    loop.popupMode = false;
    loop.notify = true;
    loop.keyboard = !byMouse;
    Level level;
    level.bar = true;
    level.menu = bar;
    level.window = hwnd;
    level.rects = BarLayout(hwnd, bar);
    loop.levels.push_back(level);
    Begin(loop, bar);
    if (byMouse)
    {
        size_t n = 0;
        int index = -1;
        if (ItemAt(loop, screen, &n, &index) && index >= 0)
        {
            Select(loop, 0, index, true);
            OpenSelected(loop, 0, false);
        }
        else
            loop.done = true;
    }
    else if (key == 0)
        Select(loop, 0, Step(loop.levels[0], -1, 1), false);
    else
    {
        Character(loop, static_cast<char32_t>(key));
        if (loop.levels.size() == 1 && loop.levels[0].selected < 0)
            loop.done = true;
    }
    if (!loop.done)
        Run(loop);
    Finish(loop);
}

bool EndRunningMenu()
{
    loop_impl::Loop* loop = loop_impl::Running();
    if (!loop)
        return false;
    loop->done = true;
    PostMessageA(loop->owner, WM_NULL, 0, 0); // wakes the loop
    return true;
}

bool ShownItemRect(HWND hwnd, HMENU menu, int position, RECT* out)
{
    using namespace loop_impl;
    if (Loop* loop = Running())
        for (const Level& level : loop->levels)
            if (level.menu == menu && position >= 0 && position < static_cast<int>(level.rects.size()))
            {
                const RECT& r = level.rects[static_cast<size_t>(position)];
                const POINT tl = ScreenOf(level, RECT{r.left, r.top, r.left, r.top}, true);
                *out = RECT{tl.x, tl.y, tl.x + (r.right - r.left), tl.y + (r.bottom - r.top)};
                return true;
            }
    if (hwnd && GetMenu(hwnd) == menu)
    {
        const std::vector<RECT> rects = BarLayout(hwnd, menu);
        if (position < 0 || position >= static_cast<int>(rects.size()))
            return false;
        RECT w;
        GetWindowRect(hwnd, &w);
        *out = rects[static_cast<size_t>(position)];
        OffsetRect(out, w.left, w.top);
        return true;
    }
    return false;
}
} // namespace halmora::menus::detail

BOOL TrackPopupMenuEx(HMENU menu, UINT flags, int x, int y, HWND owner, LPTPMPARAMS params)
{
    const UINT id = halmora::menus::detail::RunPopup(menu, flags, POINT{x, y}, owner, params ? &params->rcExclude : nullptr);
    if (flags & TPM_RETURNCMD)
        return static_cast<BOOL>(id);
    return id != 0 ? TRUE : FALSE;
}

BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int, HWND owner, const RECT*)
{
    return TrackPopupMenuEx(menu, flags, x, y, owner, nullptr);
}

BOOL EndMenu() { return halmora::menus::detail::EndRunningMenu() ? TRUE : FALSE; }

HMENU halmora::menus::MenuOfPopup(HWND popup)
{
    const halmora::menus::detail::loop_impl::Level* level = halmora::menus::detail::loop_impl::LevelOfWindow(popup);
    return level ? level->menu : nullptr;
}
