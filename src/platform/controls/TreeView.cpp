// The tree view control: rows of the expanded items drawn through the drawing layer; the
// expand buttons and check boxes come from Qt's style.
#include "platform/controls/TreeView.h"

#include "platform/base/CrtString.h"
#include "platform/controls/CommonInternal.h"
#include "platform/controls/Dialogs.h"
#include "platform/win/WinInput.h"
#include "platform/win/WinMetrics.h"
#include "platform/win/WinScroll.h"

#include <QStyle>
#include <QStyleOption>

#include <algorithm>
#include <cstring>
#include <memory>
#include <unordered_map>
#include <vector>

struct TreeItemHandle
{
    TreeItemHandle* parent = nullptr;
    std::vector<TreeItemHandle*> children;
    std::string text;
    bool callbackText = false;
    int image = 0;
    int selectedImage = 0;
    int childrenFlag = 0; // cChildren: 0, 1 or I_CHILDRENCALLBACK; -2: from the children
    UINT state = 0;
    LPARAM param = 0;
};

namespace halmora::controls::detail
{
namespace treeview_impl
{
using Item = TreeItemHandle;

struct TreeState final : ControlState
{
    std::unordered_map<Item*, std::unique_ptr<Item>> items;
    std::vector<Item*> roots;
    Item* selected = nullptr;
    Item* dropTarget = nullptr;
    Item* hot = nullptr;
    int top = 0; // first visible row
    int scrollX = 0;
    int indent = 0;      // 0: the default
    int itemHeight = 0;  // 0: from the font
    HIMAGELIST images[3] = {nullptr, nullptr, nullptr};
    COLORREF back = CLR_NONE;
    COLORREF text = CLR_NONE;
    COLORREF line = CLR_DEFAULT;
    HWND tooltips = nullptr;
    HFONT boldFont = nullptr;
    bool redraw = true;
    bool pressed = false;
    bool rightPressed = false;
    Item* pressItem = nullptr;
    POINT pressPoint{};
    DWORD lastSearch = 0;
    std::string search;
    ~TreeState() override
    {
        if (boldFont)
            DeleteObject(boldFont);
    }
};

TreeState* T(HWND hwnd) { return StateOf<TreeState>(hwnd); }

Item* Valid(TreeState* s, HTREEITEM h)
{
    auto it = s->items.find(h);
    return it == s->items.end() ? nullptr : it->second.get();
}

std::vector<Item*>& SiblingsOf(TreeState* s, Item* item) { return item->parent ? item->parent->children : s->roots; }

int LevelOf(const Item* item)
{
    int level = 0;
    for (const Item* p = item->parent; p; p = p->parent)
        ++level;
    return level;
}

bool Expanded(const Item* item) { return (item->state & TVIS_EXPANDED) != 0; }

// ---- parent callbacks ------------------------------------------------------------------------
void FillItem(TVITEMA& out, const Item* item, UINT mask)
{
    out.mask = mask;
    out.hItem = const_cast<Item*>(item);
    if (!item)
        return;
    out.state = item->state;
    out.stateMask = 0xFFFF;
    out.lParam = item->param;
    out.iImage = item->image;
    out.iSelectedImage = item->selectedImage;
    out.cChildren = item->childrenFlag;
}

void AskParent(HWND hwnd, Item* item, UINT mask, std::string* text, int* image, int* children)
{
    char buffer[520] = {};
    NMTVDISPINFOA info{};
    FillItem(info.item, item, mask | TVIF_HANDLE | TVIF_PARAM | TVIF_STATE);
    info.item.mask = mask;
    info.item.pszText = buffer;
    info.item.cchTextMax = sizeof buffer;
    NotifyParent(hwnd, TVN_GETDISPINFOA, &info.hdr);
    if (text)
        *text = info.item.pszText && !IsCallbackText(info.item.pszText) ? std::string(info.item.pszText) : std::string();
    if (image)
        *image = (mask & TVIF_SELECTEDIMAGE) ? info.item.iSelectedImage : info.item.iImage;
    if (children)
        *children = info.item.cChildren;
}

std::string TextOf(HWND hwnd, Item* item)
{
    if (!item->callbackText)
        return item->text;
    std::string text;
    AskParent(hwnd, item, TVIF_TEXT, &text, nullptr, nullptr);
    return text;
}

bool HasChildren(HWND hwnd, Item* item)
{
    if (item->childrenFlag == I_CHILDRENCALLBACK)
    {
        int children = 0;
        AskParent(hwnd, item, TVIF_CHILDREN, nullptr, nullptr, &children);
        return children != 0;
    }
    if (item->childrenFlag == -2)
        return !item->children.empty();
    return item->childrenFlag != 0;
}

int ImageOf(HWND hwnd, Item* item, bool selected)
{
    const int image = selected ? item->selectedImage : item->image;
    if (image != I_IMAGECALLBACK)
        return image;
    int asked = -1;
    AskParent(hwnd, item, selected ? TVIF_SELECTEDIMAGE : TVIF_IMAGE, nullptr, &asked, nullptr);
    return asked;
}

// ---- rows and geometry -------------------------------------------------------------------------
void CollectVisible(const std::vector<Item*>& items, std::vector<Item*>& out)
{
    for (Item* item : items)
    {
        out.push_back(item);
        if (Expanded(item))
            CollectVisible(item->children, out);
    }
}

std::vector<Item*> Rows(TreeState* s)
{
    std::vector<Item*> rows;
    CollectVisible(s->roots, rows);
    return rows;
}

int RowOf(TreeState* s, const Item* item)
{
    const std::vector<Item*> rows = Rows(s);
    auto it = std::find(rows.begin(), rows.end(), item);
    return it == rows.end() ? -1 : static_cast<int>(it - rows.begin());
}

int ItemHeight(HWND hwnd, TreeState* s)
{
    if (s->itemHeight > 0)
        return s->itemHeight;
    int h = FontHeightOf(hwnd) + Scaled(3);
    int cx = 0, cy = 0;
    for (HIMAGELIST list : {s->images[TVSIL_NORMAL], s->images[TVSIL_STATE]})
        if (list && ImageList_GetIconSize(list, &cx, &cy))
            h = std::max(h, cy + 1);
    if (StyleOf(hwnd) & TVS_CHECKBOXES)
        h = std::max(h, Scaled(16));
    if (!(StyleOf(hwnd) & TVS_NONEVENHEIGHT))
        h += h & 1;
    return h;
}

int Indent(TreeState* s) { return s->indent > 0 ? s->indent : Scaled(19); }

int VisibleCount(HWND hwnd, TreeState* s)
{
    RECT c;
    GetClientRect(hwnd, &c);
    return std::max(1, static_cast<int>(c.bottom / std::max(1, ItemHeight(hwnd, s))));
}

struct RowParts
{
    RECT row, button, state, icon, label;
};

int ImageWidth(HIMAGELIST list)
{
    int cx = 0, cy = 0;
    return list && ImageList_GetIconSize(list, &cx, &cy) ? cx : 0;
}

RowParts PartsOf(HWND hwnd, TreeState* s, Item* item, int row)
{
    RowParts p{};
    RECT c;
    GetClientRect(hwnd, &c);
    const int h = ItemHeight(hwnd, s);
    const int y = (row - s->top) * h;
    p.row = RECT{0, y, c.right, y + h};
    const int rootStep = (StyleOf(hwnd) & (TVS_LINESATROOT)) ? 1 : 0;
    int x = (LevelOf(item) + rootStep) * Indent(s) - s->scrollX;
    p.button = RECT{x - Indent(s), y, x, y + h};
    const int stateWidth = s->images[TVSIL_STATE] ? ImageWidth(s->images[TVSIL_STATE])
                           : (StyleOf(hwnd) & TVS_CHECKBOXES) ? Scaled(16)
                                                              : 0;
    x += Scaled(2);
    p.state = RECT{x, y, x + stateWidth, y + h};
    x += stateWidth;
    const int iconWidth = ImageWidth(s->images[TVSIL_NORMAL]);
    p.icon = RECT{x, y, x + iconWidth, y + h};
    x += iconWidth + (iconWidth ? Scaled(2) : 0);
    p.label = RECT{x, y, x + TextWidthOf(hwnd, TextOf(hwnd, item)) + Scaled(6), y + h};
    return p;
}

void UpdateScrollBars(HWND hwnd, TreeState* s)
{
    if (!s->redraw || (StyleOf(hwnd) & TVS_NOSCROLL))
        return;
    const int rows = static_cast<int>(Rows(s).size());
    SCROLLINFO v{sizeof v, SIF_RANGE | SIF_PAGE | SIF_POS, 0, std::max(0, rows - 1),
                 static_cast<UINT>(VisibleCount(hwnd, s)), s->top, 0};
    SetScrollInfo(hwnd, SB_VERT, &v, TRUE);
}

void Redraw(HWND hwnd, TreeState* s)
{
    if (s->redraw)
        InvalidateRect(hwnd, nullptr, TRUE);
}

void Changed(HWND hwnd, TreeState* s)
{
    const int rows = static_cast<int>(Rows(s).size());
    s->top = std::clamp(s->top, 0, std::max(0, rows - VisibleCount(hwnd, s)));
    UpdateScrollBars(hwnd, s);
    Redraw(hwnd, s);
}

void SetTop(HWND hwnd, TreeState* s, int top)
{
    const int rows = static_cast<int>(Rows(s).size());
    top = std::clamp(top, 0, std::max(0, rows - VisibleCount(hwnd, s)));
    if (top == s->top)
        return;
    s->top = top;
    UpdateScrollBars(hwnd, s);
    Redraw(hwnd, s);
}

// ---- expanding and selecting ---------------------------------------------------------------
LRESULT NotifyTree(HWND hwnd, UINT code, UINT action, Item* oldItem, Item* newItem, POINT pt = {})
{
    NMTREEVIEWA nm{};
    nm.action = action;
    FillItem(nm.itemOld, oldItem, TVIF_HANDLE | TVIF_STATE | TVIF_PARAM);
    FillItem(nm.itemNew, newItem, TVIF_HANDLE | TVIF_STATE | TVIF_PARAM);
    nm.ptDrag = pt;
    return NotifyParent(hwnd, code, &nm.hdr);
}

// Expands or collapses; `notify` sends TVN_ITEMEXPANDING (refusable) and TVN_ITEMEXPANDED.
bool Expand(HWND hwnd, TreeState* s, Item* item, UINT code, bool notify)
{
    UINT action = code & TVE_TOGGLE;
    if (action == TVE_TOGGLE)
        action = Expanded(item) ? TVE_COLLAPSE : TVE_EXPAND;
    if (action == 0)
        return false;
    const bool expand = action == TVE_EXPAND;
    if (expand && !HasChildren(hwnd, item))
        return false;
    if (expand == Expanded(item) && !(code & TVE_COLLAPSERESET))
        return true;
    if (notify && NotifyTree(hwnd, TVN_ITEMEXPANDINGA, action, nullptr, item))
        return false;
    if (!Valid(s, item))
        return false;
    if (expand)
        item->state |= TVIS_EXPANDED | TVIS_EXPANDEDONCE;
    else
        item->state &= ~TVIS_EXPANDED;
    if (code & TVE_COLLAPSERESET)
        item->state &= ~TVIS_EXPANDEDONCE;
    // A collapsed item takes the selection of a hidden descendant.
    if (!expand)
        for (Item* p = s->selected ? s->selected->parent : nullptr; p; p = p->parent)
            if (p == item)
            {
                s->selected->state &= ~TVIS_SELECTED;
                s->selected = item;
                item->state |= TVIS_SELECTED;
                break;
            }
    Changed(hwnd, s);
    if (notify)
        NotifyTree(hwnd, TVN_ITEMEXPANDEDA, action, nullptr, item);
    return true;
}

void EnsureVisible(HWND hwnd, TreeState* s, Item* item)
{
    for (Item* p = item->parent; p; p = p->parent)
        if (!Expanded(p))
            Expand(hwnd, s, p, TVE_EXPAND, !(p->state & TVIS_EXPANDEDONCE));
    const int row = RowOf(s, item);
    if (row < s->top)
        SetTop(hwnd, s, row);
    else if (row >= s->top + VisibleCount(hwnd, s))
        SetTop(hwnd, s, row - VisibleCount(hwnd, s) + 1);
}

// Moves the selection with TVN_SELCHANGING (refusable) and TVN_SELCHANGED.
bool Select(HWND hwnd, TreeState* s, Item* item, UINT cause)
{
    if (item == s->selected)
    {
        if (item)
            EnsureVisible(hwnd, s, item);
        return true;
    }
    Item* old = s->selected;
    if (NotifyTree(hwnd, TVN_SELCHANGINGA, cause, old, item))
        return false;
    if (item && !Valid(s, item))
        return false;
    if (old && Valid(s, old))
        old->state &= ~TVIS_SELECTED;
    s->selected = item;
    if (item)
    {
        item->state |= TVIS_SELECTED;
        EnsureVisible(hwnd, s, item);
        if ((StyleOf(hwnd) & TVS_SINGLEEXPAND) && cause != TVC_UNKNOWN)
            Expand(hwnd, s, item, TVE_EXPAND, true);
    }
    Redraw(hwnd, s);
    NotifyTree(hwnd, TVN_SELCHANGEDA, cause, old && Valid(s, old) ? old : nullptr, item);
    return true;
}

// ---- inserting and deleting --------------------------------------------------------------------
void Apply(HWND hwnd, TreeState* s, Item* item, const TVITEMA& in)
{
    if (in.mask & TVIF_TEXT)
    {
        item->callbackText = IsCallbackText(in.pszText);
        item->text = item->callbackText || !in.pszText ? std::string() : std::string(in.pszText);
    }
    if (in.mask & TVIF_IMAGE)
        item->image = in.iImage;
    if (in.mask & TVIF_SELECTEDIMAGE)
        item->selectedImage = in.iSelectedImage;
    if (in.mask & TVIF_CHILDREN)
        item->childrenFlag = in.cChildren;
    if (in.mask & TVIF_PARAM)
        item->param = in.lParam;
    if (in.mask & TVIF_STATE)
    {
        const UINT mask = in.stateMask & ~TVIS_SELECTED;
        const bool wasExpanded = Expanded(item);
        item->state = (item->state & ~mask) | (in.state & mask);
        if ((in.stateMask & TVIS_SELECTED) && (in.state & TVIS_SELECTED) != (item->state & TVIS_SELECTED))
            item->state ^= TVIS_SELECTED; // the bit only: the caret stays where it is
        if (wasExpanded != Expanded(item))
            Changed(hwnd, s);
    }
    Redraw(hwnd, s);
}

Item* Insert(HWND hwnd, TreeState* s, const TVINSERTSTRUCTA* in)
{
    if (!in)
        return nullptr;
    Item* parent = nullptr;
    if (in->hParent && in->hParent != TVI_ROOT)
    {
        parent = Valid(s, in->hParent);
        if (!parent)
            return nullptr;
    }
    auto owned = std::make_unique<Item>();
    Item* item = owned.get();
    item->parent = parent;
    item->childrenFlag = -2;
    if (StyleOf(hwnd) & TVS_CHECKBOXES)
        item->state = INDEXTOSTATEIMAGEMASK(1);
    TVITEMA copy = in->item;
    copy.mask &= ~TVIF_HANDLE;
    Apply(hwnd, s, item, copy);
    std::vector<Item*>& siblings = parent ? parent->children : s->roots;
    size_t at = siblings.size();
    if (in->hInsertAfter == TVI_FIRST)
        at = 0;
    else if (in->hInsertAfter == TVI_SORT)
    {
        const std::string text = TextOf(hwnd, item);
        at = 0;
        while (at < siblings.size() && _stricmp(TextOf(hwnd, siblings[at]).c_str(), text.c_str()) <= 0)
            ++at;
    }
    else if (in->hInsertAfter && in->hInsertAfter != TVI_LAST)
    {
        auto it = std::find(siblings.begin(), siblings.end(), in->hInsertAfter);
        if (it != siblings.end())
            at = static_cast<size_t>(it - siblings.begin()) + 1;
    }
    siblings.insert(siblings.begin() + static_cast<std::ptrdiff_t>(at), item);
    s->items.emplace(item, std::move(owned));
    Changed(hwnd, s);
    return item;
}

// Deletes an item and what lies under it: TVN_DELETEITEM for each, the children first.
void DeleteTree(HWND hwnd, TreeState* s, Item* item)
{
    while (!item->children.empty())
        DeleteTree(hwnd, s, item->children.back());
    NotifyTree(hwnd, TVN_DELETEITEMA, 0, item, nullptr);
    std::vector<Item*>& siblings = SiblingsOf(s, item);
    siblings.erase(std::find(siblings.begin(), siblings.end(), item));
    if (s->dropTarget == item)
        s->dropTarget = nullptr;
    if (s->hot == item)
        s->hot = nullptr;
    if (s->pressItem == item)
        s->pressItem = nullptr;
    if (s->selected == item)
        s->selected = nullptr;
    s->items.erase(item);
}

bool Delete(HWND hwnd, TreeState* s, HTREEITEM h)
{
    if (!h || h == TVI_ROOT)
    {
        while (!s->roots.empty())
            DeleteTree(hwnd, s, s->roots.back());
        s->selected = nullptr;
        s->top = 0;
        Changed(hwnd, s);
        return true;
    }
    Item* item = Valid(s, h);
    if (!item)
        return false;
    // The selection inside the deleted branch moves to a neighbour (next, previous or parent).
    bool selectionInside = false;
    for (Item* p = s->selected; p; p = p->parent)
        selectionInside = selectionInside || p == item;
    Item* next = nullptr;
    if (selectionInside)
    {
        const std::vector<Item*>& siblings = SiblingsOf(s, item);
        auto it = std::find(siblings.begin(), siblings.end(), item);
        if (it + 1 != siblings.end())
            next = *(it + 1);
        else if (it != siblings.begin())
            next = *(it - 1);
        else
            next = item->parent;
    }
    Item* parent = item->parent;
    DeleteTree(hwnd, s, item);
    if (parent && parent->children.empty() && parent->childrenFlag == -2)
        parent->state &= ~TVIS_EXPANDED;
    Changed(hwnd, s);
    if (selectionInside)
        Select(hwnd, s, next, TVC_UNKNOWN);
    return true;
}

void SortChildren(HWND hwnd, TreeState* s, Item* parent, PFNTVCOMPARE compare, LPARAM param, bool recurse)
{
    std::vector<Item*>& children = parent ? parent->children : s->roots;
    if (compare)
        std::stable_sort(children.begin(), children.end(),
                         [&](Item* a, Item* b) { return compare(a->param, b->param, param) < 0; });
    else
        std::stable_sort(children.begin(), children.end(), [&](Item* a, Item* b) {
            return _stricmp(TextOf(hwnd, a).c_str(), TextOf(hwnd, b).c_str()) < 0;
        });
    if (recurse)
        for (Item* child : children)
            SortChildren(hwnd, s, child, compare, param, true);
    Redraw(hwnd, s);
}

Item* NextItem(HWND hwnd, TreeState* s, Item* from, UINT code)
{
    switch (code)
    {
    case TVGN_ROOT: return s->roots.empty() ? nullptr : s->roots.front();
    case TVGN_CARET: return s->selected;
    case TVGN_DROPHILITE: return s->dropTarget;
    case TVGN_FIRSTVISIBLE:
    {
        const std::vector<Item*> rows = Rows(s);
        return s->top < static_cast<int>(rows.size()) ? rows[static_cast<size_t>(s->top)] : nullptr;
    }
    case TVGN_LASTVISIBLE:
    {
        const std::vector<Item*> rows = Rows(s);
        return rows.empty() ? nullptr : rows.back();
    }
    default: break;
    }
    if (!from)
        return nullptr;
    switch (code)
    {
    case TVGN_PARENT: return from->parent;
    case TVGN_CHILD: return from->children.empty() ? nullptr : from->children.front();
    case TVGN_NEXT:
    case TVGN_PREVIOUS:
    {
        const std::vector<Item*>& siblings = SiblingsOf(s, from);
        auto it = std::find(siblings.begin(), siblings.end(), from);
        if (code == TVGN_NEXT)
            return it + 1 == siblings.end() ? nullptr : *(it + 1);
        return it == siblings.begin() ? nullptr : *(it - 1);
    }
    case TVGN_NEXTVISIBLE:
    case TVGN_PREVIOUSVISIBLE:
    {
        const std::vector<Item*> rows = Rows(s);
        auto it = std::find(rows.begin(), rows.end(), from);
        if (it == rows.end())
            return nullptr;
        if (code == TVGN_NEXTVISIBLE)
            return it + 1 == rows.end() ? nullptr : *(it + 1);
        return it == rows.begin() ? nullptr : *(it - 1);
    }
    default: break;
    }
    (void)hwnd;
    return nullptr;
}

// ---- hit testing and painting --------------------------------------------------------------
Item* HitTest(HWND hwnd, TreeState* s, POINT pt, UINT* flags)
{
    RECT c;
    GetClientRect(hwnd, &c);
    *flags = 0;
    if (pt.y < 0)
        *flags |= TVHT_ABOVE;
    if (pt.y >= c.bottom)
        *flags |= TVHT_BELOW;
    if (pt.x < 0)
        *flags |= TVHT_TOLEFT;
    if (pt.x >= c.right)
        *flags |= TVHT_TORIGHT;
    if (*flags)
        return nullptr;
    const std::vector<Item*> rows = Rows(s);
    const int row = s->top + pt.y / std::max(1, ItemHeight(hwnd, s));
    if (row < 0 || row >= static_cast<int>(rows.size()))
    {
        *flags = TVHT_NOWHERE;
        return nullptr;
    }
    Item* item = rows[static_cast<size_t>(row)];
    const RowParts p = PartsOf(hwnd, s, item, row);
    if (pt.x >= p.label.right)
        *flags = (StyleOf(hwnd) & TVS_FULLROWSELECT) ? TVHT_ONITEMLABEL : TVHT_ONITEMRIGHT;
    else if (pt.x >= p.label.left)
        *flags = TVHT_ONITEMLABEL;
    else if (pt.x >= p.icon.left && p.icon.right > p.icon.left)
        *flags = TVHT_ONITEMICON;
    else if (pt.x >= p.state.left && p.state.right > p.state.left)
        *flags = TVHT_ONITEMSTATEICON;
    else if (pt.x >= p.button.left && (StyleOf(hwnd) & TVS_HASBUTTONS) && HasChildren(hwnd, item) &&
             (item->parent || (StyleOf(hwnd) & TVS_LINESATROOT)))
        *flags = TVHT_ONITEMBUTTON;
    else
        *flags = TVHT_ONITEMINDENT;
    return item;
}

HFONT BoldFont(HWND hwnd, TreeState* s)
{
    if (!s->boldFont)
    {
        LOGFONTA lf{};
        GetObjectA(FontOf(hwnd), sizeof lf, &lf);
        lf.lfWeight = FW_BOLD;
        s->boldFont = CreateFontIndirectA(&lf);
    }
    return s->boldFont;
}

void DrawLines(HWND hwnd, TreeState* s, HDC dc, Item* item, const RowParts& p)
{
    const DWORD style = StyleOf(hwnd);
    if (!(style & TVS_HASLINES))
        return;
    const COLORREF color = s->line == CLR_DEFAULT ? GetSysColor(COLOR_GRAYTEXT) : s->line;
    HPEN pen = CreatePen(PS_DOT, 1, color);
    HGDIOBJ old = SelectObject(dc, pen);
    const int mid = (p.row.top + p.row.bottom) / 2;
    const bool rootLines = (style & TVS_LINESATROOT) != 0;
    auto lastChild = [&](Item* i) {
        const std::vector<Item*>& siblings = SiblingsOf(s, i);
        return siblings.back() == i;
    };
    auto firstRoot = [&](Item* i) { return !i->parent && s->roots.front() == i; };
    if (item->parent || rootLines)
    {
        const int x = (p.button.left + p.button.right) / 2;
        MoveToEx(dc, x, firstRoot(item) ? mid : p.row.top, nullptr);
        LineTo(dc, x, lastChild(item) ? mid : p.row.bottom);
        MoveToEx(dc, x, mid, nullptr);
        LineTo(dc, p.button.right, mid);
    }
    // The lines of the ancestors that have siblings below.
    int x = (p.button.left + p.button.right) / 2 - Indent(s);
    for (Item* a = item->parent; a && (a->parent || rootLines); a = a->parent, x -= Indent(s))
        if (!lastChild(a))
        {
            MoveToEx(dc, x, p.row.top, nullptr);
            LineTo(dc, x, p.row.bottom);
        }
    SelectObject(dc, old);
    DeleteObject(pen);
}

void PaintRow(HWND hwnd, TreeState* s, ControlPaint& paint, Item* item, int row, LRESULT pre)
{
    const RowParts p = PartsOf(hwnd, s, item, row);
    const bool focused = GetFocus() == hwnd;
    const DWORD style = StyleOf(hwnd);
    const bool selected = (item->state & TVIS_SELECTED) && (focused || (style & TVS_SHOWSELALWAYS));
    const bool dropped = (item->state & TVIS_DROPHILITED) != 0;
    HDC dc = paint.Dc();
    NMTVCUSTOMDRAW cd{};
    cd.nmcd.hdc = dc;
    cd.nmcd.rc = (style & TVS_FULLROWSELECT) ? p.row : RECT{p.label.left, p.row.top, p.label.right, p.row.bottom};
    cd.nmcd.dwItemSpec = reinterpret_cast<DWORD_PTR>(item);
    cd.nmcd.uItemState = ((item->state & TVIS_SELECTED) ? CDIS_SELECTED : 0u) |
                         ((item->state & TVIS_SELECTED) && focused ? CDIS_FOCUS : 0u) | (s->hot == item ? CDIS_HOT : 0u);
    cd.nmcd.lItemlParam = item->param;
    cd.iLevel = LevelOf(item);
    const bool highlight = selected || dropped;
    cd.clrText = highlight && (focused || dropped) ? GetSysColor(COLOR_HIGHLIGHTTEXT)
                 : s->text != CLR_NONE            ? s->text
                                                  : GetSysColor(COLOR_WINDOWTEXT);
    cd.clrTextBk = highlight ? GetSysColor(focused || dropped ? COLOR_HIGHLIGHT : COLOR_3DFACE)
                   : s->back != CLR_NONE ? s->back
                                         : GetSysColor(COLOR_WINDOW);
    LRESULT answer = CDRF_DODEFAULT;
    if (pre & CDRF_NOTIFYITEMDRAW)
    {
        HGDIOBJ font = SelectObject(dc, (item->state & TVIS_BOLD) ? BoldFont(hwnd, s) : FontOf(hwnd));
        answer = SendCustomDraw(hwnd, &cd.nmcd, CDDS_ITEMPREPAINT);
        if (!(answer & CDRF_NEWFONT))
            SelectObject(dc, font);
        if (answer & CDRF_SKIPDEFAULT)
            return;
    }
    DrawLines(hwnd, s, dc, item, p);
    if ((style & TVS_HASBUTTONS) && HasChildren(hwnd, item) && (item->parent || (style & TVS_LINESATROOT)))
    {
        QStyleOption opt;
        const int side = Scaled(9);
        RECT box{(p.button.left + p.button.right - side) / 2, (p.row.top + p.row.bottom - side) / 2, 0, 0};
        box.right = box.left + side;
        box.bottom = box.top + side;
        FillOption(opt, hwnd, paint.LogicalRect(box));
        opt.state = QStyle::State_Children | (Expanded(item) ? QStyle::State_Open : QStyle::State_None) |
                    QStyle::State_Enabled;
        Style()->drawPrimitive(QStyle::PE_IndicatorBranch, &opt, &paint.Painter(), nullptr);
        dc = paint.Dc();
    }
    const UINT stateImage = (item->state & TVIS_STATEIMAGEMASK) >> 12;
    if (stateImage > 0)
    {
        if (s->images[TVSIL_STATE])
            ImageList_Draw(s->images[TVSIL_STATE], static_cast<int>(stateImage) - 1, dc, p.state.left,
                           p.state.top + (p.row.bottom - p.row.top - ImageWidth(s->images[TVSIL_STATE])) / 2, ILD_TRANSPARENT);
        else if (style & TVS_CHECKBOXES)
        {
            QStyleOptionButton opt;
            const int side = Scaled(13);
            RECT box{p.state.left + (p.state.right - p.state.left - side) / 2, (p.row.top + p.row.bottom - side) / 2, 0, 0};
            box.right = box.left + side;
            box.bottom = box.top + side;
            FillOption(opt, hwnd, paint.LogicalRect(box));
            opt.state &= ~QStyle::State_HasFocus;
            opt.state |= stateImage == 2 ? QStyle::State_On : QStyle::State_Off;
            Style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &opt, &paint.Painter(), nullptr);
            dc = paint.Dc();
        }
    }
    if (s->images[TVSIL_NORMAL])
    {
        const int image = ImageOf(hwnd, item, (item->state & TVIS_SELECTED) != 0);
        if (image >= 0)
        {
            int cx = 0, cy = 0;
            ImageList_GetIconSize(s->images[TVSIL_NORMAL], &cx, &cy);
            ImageList_Draw(s->images[TVSIL_NORMAL], image, dc, p.icon.left, p.row.top + (p.row.bottom - p.row.top - cy) / 2,
                           ILD_TRANSPARENT | (item->state & TVIS_OVERLAYMASK) | ((item->state & TVIS_CUT) ? ILD_BLEND50 : 0u));
        }
    }
    RECT textBox = (style & TVS_FULLROWSELECT) ? RECT{p.label.left, p.row.top, p.row.right, p.row.bottom} : p.label;
    const COLORREF window = s->back != CLR_NONE ? s->back : GetSysColor(COLOR_WINDOW);
    if (cd.clrTextBk != window)
    {
        HBRUSH brush = CreateSolidBrush(cd.clrTextBk);
        FillRect(dc, &textBox, brush);
        DeleteObject(brush);
    }
    RECT t = p.label;
    t.left += Scaled(3);
    const std::string text = TextOf(hwnd, item);
    if (!(answer & CDRF_NEWFONT))
        SelectObject(dc, (item->state & TVIS_BOLD) ? BoldFont(hwnd, s) : FontOf(hwnd));
    const int oldMode = SetBkMode(dc, TRANSPARENT);
    const COLORREF oldColor = SetTextColor(dc, IsWindowEnabled(hwnd) ? cd.clrText : GetSysColor(COLOR_GRAYTEXT));
    DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &t, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    SetTextColor(dc, oldColor);
    SetBkMode(dc, oldMode);
    if ((item->state & TVIS_SELECTED) && focused)
        DrawFocusRect(dc, &textBox);
    if (answer & CDRF_NOTIFYPOSTPAINT)
        SendCustomDraw(hwnd, &cd.nmcd, CDDS_ITEMPOSTPAINT);
}

void Paint(HWND hwnd, TreeState* s)
{
    ControlPaint paint(hwnd);
    if (!paint.Ok())
        return;
    HDC dc = paint.Dc();
    RECT client = paint.Client();
    HBRUSH back = CreateSolidBrush(s->back != CLR_NONE ? s->back : GetSysColor(COLOR_WINDOW));
    FillRect(dc, &client, back);
    DeleteObject(back);
    NMTVCUSTOMDRAW cd{};
    cd.nmcd.hdc = dc;
    cd.nmcd.rc = client;
    const LRESULT pre = SendCustomDraw(hwnd, &cd.nmcd, CDDS_PREPAINT);
    if (pre & CDRF_SKIPDEFAULT)
        return;
    const std::vector<Item*> rows = Rows(s);
    const int last = std::min(static_cast<int>(rows.size()), s->top + VisibleCount(hwnd, s) + 1);
    HGDIOBJ oldFont = SelectObject(paint.Dc(), FontOf(hwnd));
    for (int row = s->top; row < last; ++row)
        PaintRow(hwnd, s, paint, rows[static_cast<size_t>(row)], row, pre);
    SelectObject(paint.Dc(), oldFont);
    if (pre & CDRF_NOTIFYPOSTPAINT)
    {
        cd.nmcd.hdc = paint.Dc();
        SendCustomDraw(hwnd, &cd.nmcd, CDDS_POSTPAINT);
    }
}

// ---- input -------------------------------------------------------------------------------------
void ToggleCheck(HWND hwnd, TreeState* s, Item* item)
{
    const UINT image = (item->state & TVIS_STATEIMAGEMASK) >> 12;
    item->state = (item->state & ~TVIS_STATEIMAGEMASK) | INDEXTOSTATEIMAGEMASK(image == 2 ? 1 : 2);
    Redraw(hwnd, s);
}

void ButtonDown(HWND hwnd, TreeState* s, POINT pt, bool right)
{
    if (GetFocus() != hwnd)
        SetFocus(hwnd);
    UINT flags = 0;
    Item* item = HitTest(hwnd, s, pt, &flags);
    s->pressItem = nullptr;
    if (item && (flags & TVHT_ONITEMBUTTON) && !right)
    {
        Expand(hwnd, s, item, TVE_TOGGLE, true);
        return;
    }
    if (item && (flags & TVHT_ONITEMSTATEICON) && !right && (StyleOf(hwnd) & TVS_CHECKBOXES))
        ToggleCheck(hwnd, s, item);
    if (item && (flags & (TVHT_ONITEM | ((StyleOf(hwnd) & TVS_FULLROWSELECT) ? TVHT_ONITEMRIGHT : 0u))))
    {
        s->pressItem = item;
        if (!right)
            Select(hwnd, s, item, TVC_BYMOUSE);
        else
        {
            // The right button marks the item while it is held.
            item->state |= TVIS_DROPHILITED;
            s->dropTarget = item;
            Redraw(hwnd, s);
        }
    }
    s->pressed = !right;
    s->rightPressed = right;
    s->pressPoint = pt;
    SetCapture(hwnd);
}

void ClearRightMark(HWND hwnd, TreeState* s)
{
    if (s->dropTarget && Valid(s, s->dropTarget))
        s->dropTarget->state &= ~TVIS_DROPHILITED;
    s->dropTarget = nullptr;
    Redraw(hwnd, s);
}

void ButtonUp(HWND hwnd, TreeState* s, POINT pt, bool right)
{
    const bool was = right ? s->rightPressed : s->pressed;
    s->pressed = s->rightPressed = false;
    if (GetCapture() == hwnd)
        ReleaseCapture();
    if (!was)
        return;
    if (right)
    {
        const LRESULT handled = NotifyParent(hwnd, NM_RCLICK, nullptr);
        if (IsWindow(hwnd))
            ClearRightMark(hwnd, s);
        if (!handled && IsWindow(hwnd))
        {
            POINT screen = pt;
            ClientToScreen(hwnd, &screen);
            SendMessageA(hwnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hwnd), MAKELPARAM(screen.x, screen.y));
        }
        return;
    }
    NotifyParent(hwnd, NM_CLICK, nullptr);
}

void MouseMove(HWND hwnd, TreeState* s, POINT pt)
{
    if ((s->pressed || s->rightPressed) && s->pressItem && !(StyleOf(hwnd) & TVS_DISABLEDRAGDROP) &&
        (std::abs(pt.x - s->pressPoint.x) > GetSystemMetrics(SM_CXDRAG) ||
         std::abs(pt.y - s->pressPoint.y) > GetSystemMetrics(SM_CYDRAG)))
    {
        const bool right = s->rightPressed;
        s->pressed = s->rightPressed = false;
        if (GetCapture() == hwnd)
            ReleaseCapture();
        if (right)
            ClearRightMark(hwnd, s);
        NotifyTree(hwnd, right ? TVN_BEGINRDRAGA : TVN_BEGINDRAGA, 0, nullptr, s->pressItem, s->pressPoint);
    }
}

bool KeyDown(HWND hwnd, TreeState* s, WPARAM vk)
{
    NMTVKEYDOWN nm{};
    nm.wVKey = static_cast<WORD>(vk);
    NotifyParent(hwnd, TVN_KEYDOWN, &nm.hdr);
    if (!IsWindow(hwnd))
        return true;
    const std::vector<Item*> rows = Rows(s);
    if (rows.empty())
        return vk == VK_UP || vk == VK_DOWN;
    Item* current = s->selected;
    const int row = current ? RowOf(s, current) : -1;
    const int page = std::max(1, VisibleCount(hwnd, s) - 1);
    auto at = [&](int r) { return rows[static_cast<size_t>(std::clamp(r, 0, static_cast<int>(rows.size()) - 1))]; };
    Item* target = nullptr;
    switch (static_cast<int>(vk))
    {
    case VK_UP: target = at(row < 0 ? 0 : row - 1); break;
    case VK_DOWN: target = at(row + 1); break;
    case VK_PRIOR: target = at(row - page); break;
    case VK_NEXT: target = at(row + page); break;
    case VK_HOME: target = rows.front(); break;
    case VK_END: target = rows.back(); break;
    case VK_LEFT:
        if (!current)
            return true;
        if (Expanded(current) && !current->children.empty())
            Expand(hwnd, s, current, TVE_COLLAPSE, true);
        else
            target = current->parent;
        break;
    case VK_RIGHT:
        if (!current)
            return true;
        if (!Expanded(current))
            Expand(hwnd, s, current, TVE_EXPAND, true);
        else if (!current->children.empty())
            target = current->children.front();
        break;
    case VK_ADD:
        if (current)
            Expand(hwnd, s, current, TVE_EXPAND, true);
        return true;
    case VK_SUBTRACT:
        if (current)
            Expand(hwnd, s, current, TVE_COLLAPSE, true);
        return true;
    case VK_MULTIPLY:
        if (current)
        {
            std::vector<Item*> stack{current};
            while (!stack.empty())
            {
                Item* i = stack.back();
                stack.pop_back();
                Expand(hwnd, s, i, TVE_EXPAND, true);
                for (Item* c : i->children)
                    stack.push_back(c);
            }
        }
        return true;
    case VK_SPACE:
        if (current && (StyleOf(hwnd) & TVS_CHECKBOXES))
            ToggleCheck(hwnd, s, current);
        return true;
    case VK_RETURN: NotifyParent(hwnd, NM_RETURN, nullptr); return true;
    default: return false;
    }
    if (target)
        Select(hwnd, s, target, TVC_BYKEYBOARD);
    return true;
}

void TypeSearch(HWND hwnd, TreeState* s, WPARAM ch)
{
    if (ch <= 0x20)
        return;
    const DWORD now = GetMessageTime();
    if (now - s->lastSearch > 1000)
        s->search.clear();
    s->lastSearch = now;
    s->search.push_back(static_cast<char>(ch));
    const std::vector<Item*> rows = Rows(s);
    const int n = static_cast<int>(rows.size());
    const int from = s->selected ? RowOf(s, s->selected) : -1;
    for (int step = s->search.size() == 1 ? 1 : 0; step <= n; ++step)
    {
        Item* item = rows[static_cast<size_t>(((from + step) % n + n) % n)];
        if (_strnicmp(TextOf(hwnd, item).c_str(), s->search.c_str(), s->search.size()) == 0)
        {
            Select(hwnd, s, item, TVC_BYKEYBOARD);
            return;
        }
    }
}

bool GetItem(HWND hwnd, TreeState* s, TVITEMA* out)
{
    if (!out)
        return false;
    Item* item = Valid(s, out->hItem);
    if (!item)
        return false;
    if (out->mask & TVIF_TEXT)
    {
        if (!item->callbackText || out->pszText != LPSTR_TEXTCALLBACKA)
            CopyOut(TextOf(hwnd, item), out->pszText, out->cchTextMax);
    }
    if (out->mask & TVIF_IMAGE)
        out->iImage = item->image;
    if (out->mask & TVIF_SELECTEDIMAGE)
        out->iSelectedImage = item->selectedImage;
    if (out->mask & TVIF_CHILDREN)
        out->cChildren = item->childrenFlag == -2 ? (item->children.empty() ? 0 : 1) : item->childrenFlag;
    if (out->mask & TVIF_PARAM)
        out->lParam = item->param;
    if (out->mask & TVIF_STATE)
        out->state = item->state & out->stateMask;
    return true;
}
} // namespace treeview_impl

LRESULT TreeViewProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    using namespace treeview_impl;
    TreeState* s = EnsureState<TreeState>(hwnd, msg);
    switch (msg)
    {
    case WM_CREATE: UpdateScrollBars(hwnd, s); return 0;
    case WM_DESTROY: Delete(hwnd, s, TVI_ROOT); return 0;
    case WM_NCDESTROY: ForgetState(hwnd); break;
    case WM_SETFONT:
        s->font = reinterpret_cast<HFONT>(wParam);
        if (s->boldFont)
        {
            DeleteObject(s->boldFont);
            s->boldFont = nullptr;
        }
        Changed(hwnd, s);
        return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(s->font);
    case WM_SIZE: Changed(hwnd, s); return 0;
    case WM_SETREDRAW:
        s->redraw = wParam != 0;
        if (s->redraw)
            Changed(hwnd, s);
        return 0;
    case WM_PAINT: Paint(hwnd, s); return 0;
    case WM_ERASEBKGND: return 1;
    case WM_SETFOCUS:
        Redraw(hwnd, s);
        NotifyParent(hwnd, NM_SETFOCUS, nullptr);
        return 0;
    case WM_KILLFOCUS:
        Redraw(hwnd, s);
        NotifyParent(hwnd, NM_KILLFOCUS, nullptr);
        return 0;
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
        ButtonDown(hwnd, s, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}, msg == WM_RBUTTONDOWN);
        return 0;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
        ButtonUp(hwnd, s, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}, msg == WM_RBUTTONUP);
        return 0;
    case WM_LBUTTONDBLCLK:
    {
        UINT flags = 0;
        Item* item = HitTest(hwnd, s, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}, &flags);
        if (item && (flags & TVHT_ONITEMBUTTON))
        {
            Expand(hwnd, s, item, TVE_TOGGLE, true);
            return 0;
        }
        // Unless the parent takes the double click, it opens or closes the item.
        if (!NotifyParent(hwnd, NM_DBLCLK, nullptr) && IsWindow(hwnd) && item && (flags & TVHT_ONITEM) && Valid(s, item))
            Expand(hwnd, s, item, TVE_TOGGLE, true);
        return 0;
    }
    case WM_MOUSEMOVE: MouseMove(hwnd, s, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}); return 0;
    case WM_CAPTURECHANGED:
        if (reinterpret_cast<HWND>(lParam) != hwnd)
            s->pressed = s->rightPressed = false;
        return 0;
    case WM_MOUSEWHEEL:
    {
        const int notches = static_cast<SHORT>(HIWORD(static_cast<DWORD>(wParam))) / WHEEL_DELTA;
        SetTop(hwnd, s, s->top - notches * 3);
        return 0;
    }
    case WM_KEYDOWN:
        if (KeyDown(hwnd, s, wParam))
            return 0;
        break;
    case WM_CHAR: TypeSearch(hwnd, s, wParam); return 0;
    case WM_VSCROLL:
    {
        int top = 0;
        if (ScrollRequest(hwnd, SB_VERT, wParam, s->top, 1, std::max(1, VisibleCount(hwnd, s)),
                          static_cast<int>(Rows(s).size()), &top))
            SetTop(hwnd, s, top);
        return 0;
    }

    case TVM_INSERTITEMA: return reinterpret_cast<LRESULT>(Insert(hwnd, s, reinterpret_cast<const TVINSERTSTRUCTA*>(lParam)));
    case TVM_DELETEITEM: return Delete(hwnd, s, reinterpret_cast<HTREEITEM>(lParam));
    case TVM_EXPAND:
    {
        Item* item = Valid(s, reinterpret_cast<HTREEITEM>(lParam));
        if (!item)
            return FALSE;
        // Only the first expansion by message is told to the parent.
        const bool notify = !(item->state & TVIS_EXPANDEDONCE) && (wParam & TVE_TOGGLE) != TVE_COLLAPSE;
        return Expand(hwnd, s, item, static_cast<UINT>(wParam), notify);
    }
    case TVM_GETITEMRECT:
    {
        auto* r = reinterpret_cast<RECT*>(lParam);
        if (!r)
            return FALSE;
        Item* item = Valid(s, *reinterpret_cast<HTREEITEM*>(lParam));
        const int row = item ? RowOf(s, item) : -1;
        if (row < 0)
            return FALSE;
        const RowParts p = PartsOf(hwnd, s, item, row);
        *r = wParam ? p.label : p.row;
        return TRUE;
    }
    case TVM_GETCOUNT: return static_cast<LRESULT>(s->items.size());
    case TVM_GETINDENT: return Indent(s);
    case TVM_SETINDENT:
        s->indent = std::max(static_cast<int>(wParam), Scaled(4));
        Redraw(hwnd, s);
        return 0;
    case TVM_GETIMAGELIST: return wParam <= TVSIL_STATE ? reinterpret_cast<LRESULT>(s->images[wParam]) : 0;
    case TVM_SETIMAGELIST:
    {
        if (wParam > TVSIL_STATE)
            return 0;
        HIMAGELIST old = s->images[wParam];
        s->images[wParam] = reinterpret_cast<HIMAGELIST>(lParam);
        Changed(hwnd, s);
        return reinterpret_cast<LRESULT>(old);
    }
    case TVM_GETNEXTITEM:
    {
        Item* from = lParam ? Valid(s, reinterpret_cast<HTREEITEM>(lParam)) : nullptr;
        if (lParam && !from && wParam != TVGN_ROOT && wParam != TVGN_CARET && wParam != TVGN_FIRSTVISIBLE &&
            wParam != TVGN_DROPHILITE && wParam != TVGN_LASTVISIBLE)
            return 0;
        return reinterpret_cast<LRESULT>(NextItem(hwnd, s, from, static_cast<UINT>(wParam)));
    }
    case TVM_SELECTITEM:
    {
        Item* item = lParam ? Valid(s, reinterpret_cast<HTREEITEM>(lParam)) : nullptr;
        if (lParam && !item)
            return FALSE;
        switch (wParam & 0xFF)
        {
        case TVGN_CARET: return Select(hwnd, s, item, TVC_UNKNOWN);
        case TVGN_DROPHILITE:
            if (s->dropTarget && Valid(s, s->dropTarget))
                s->dropTarget->state &= ~TVIS_DROPHILITED;
            s->dropTarget = item;
            if (item)
                item->state |= TVIS_DROPHILITED;
            Redraw(hwnd, s);
            return TRUE;
        case TVGN_FIRSTVISIBLE:
            if (item)
            {
                EnsureVisible(hwnd, s, item);
                SetTop(hwnd, s, RowOf(s, item));
            }
            return TRUE;
        default: return FALSE;
        }
    }
    case TVM_GETITEMA: return GetItem(hwnd, s, reinterpret_cast<TVITEMA*>(lParam));
    case TVM_SETITEMA:
    {
        const auto* in = reinterpret_cast<const TVITEMA*>(lParam);
        Item* item = in ? Valid(s, in->hItem) : nullptr;
        if (!item)
            return FALSE;
        Apply(hwnd, s, item, *in);
        return TRUE;
    }
    case TVM_GETITEMSTATE:
    {
        Item* item = Valid(s, reinterpret_cast<HTREEITEM>(wParam));
        return item ? static_cast<LRESULT>(item->state & static_cast<UINT>(lParam)) : 0;
    }
    case TVM_EDITLABELA:
    case TVM_GETEDITCONTROL: return 0;
    case TVM_ENDEDITLABELNOW: return FALSE;
    case TVM_GETVISIBLECOUNT: return VisibleCount(hwnd, s);
    case TVM_HITTEST:
    {
        auto* info = reinterpret_cast<TVHITTESTINFO*>(lParam);
        if (!info)
            return 0;
        info->hItem = HitTest(hwnd, s, info->pt, &info->flags);
        return reinterpret_cast<LRESULT>(info->hItem);
    }
    case TVM_CREATEDRAGIMAGE: return 0;
    case TVM_SORTCHILDREN:
    {
        Item* parent = (lParam && reinterpret_cast<HTREEITEM>(lParam) != TVI_ROOT) ? Valid(s, reinterpret_cast<HTREEITEM>(lParam)) : nullptr;
        if (lParam && reinterpret_cast<HTREEITEM>(lParam) != TVI_ROOT && !parent)
            return FALSE;
        SortChildren(hwnd, s, parent, nullptr, 0, wParam != 0);
        return TRUE;
    }
    case TVM_SORTCHILDRENCB:
    {
        const auto* sort = reinterpret_cast<const TVSORTCB*>(lParam);
        if (!sort)
            return FALSE;
        Item* parent = (sort->hParent && sort->hParent != TVI_ROOT) ? Valid(s, sort->hParent) : nullptr;
        if (sort->hParent && sort->hParent != TVI_ROOT && !parent)
            return FALSE;
        SortChildren(hwnd, s, parent, sort->lpfnCompare, sort->lParam, wParam != 0);
        return TRUE;
    }
    case TVM_ENSUREVISIBLE:
    {
        Item* item = Valid(s, reinterpret_cast<HTREEITEM>(lParam));
        if (!item)
            return FALSE;
        EnsureVisible(hwnd, s, item);
        return TRUE;
    }
    case TVM_GETISEARCHSTRINGA: return 0;
    case TVM_SETTOOLTIPS:
    {
        HWND old = s->tooltips;
        s->tooltips = reinterpret_cast<HWND>(wParam);
        return reinterpret_cast<LRESULT>(old);
    }
    case TVM_GETTOOLTIPS: return reinterpret_cast<LRESULT>(s->tooltips);
    case TVM_SETINSERTMARK: return TRUE;
    case TVM_SETITEMHEIGHT:
    {
        const int old = ItemHeight(hwnd, s);
        const int h = static_cast<SHORT>(LOWORD(static_cast<DWORD>(wParam)));
        s->itemHeight = h <= 0 ? 0 : h;
        Changed(hwnd, s);
        return old;
    }
    case TVM_GETITEMHEIGHT: return ItemHeight(hwnd, s);
    case TVM_SETBKCOLOR:
    {
        const COLORREF old = s->back;
        s->back = static_cast<COLORREF>(lParam) == CLR_DEFAULT ? CLR_NONE : static_cast<COLORREF>(lParam);
        Redraw(hwnd, s);
        return static_cast<LRESULT>(static_cast<int>(old));
    }
    case TVM_GETBKCOLOR: return static_cast<LRESULT>(static_cast<int>(s->back));
    case TVM_SETTEXTCOLOR:
    {
        const COLORREF old = s->text;
        s->text = static_cast<COLORREF>(lParam) == CLR_DEFAULT ? CLR_NONE : static_cast<COLORREF>(lParam);
        Redraw(hwnd, s);
        return static_cast<LRESULT>(static_cast<int>(old));
    }
    case TVM_GETTEXTCOLOR: return static_cast<LRESULT>(static_cast<int>(s->text));
    case TVM_SETLINECOLOR:
    {
        const COLORREF old = s->line;
        s->line = static_cast<COLORREF>(lParam);
        Redraw(hwnd, s);
        return static_cast<LRESULT>(old);
    }
    case TVM_GETLINECOLOR: return static_cast<LRESULT>(s->line == CLR_DEFAULT ? GetSysColor(COLOR_GRAYTEXT) : s->line);
    default: break;
    }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}
} // namespace halmora::controls::detail
