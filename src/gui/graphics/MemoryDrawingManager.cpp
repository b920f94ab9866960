#include "gui/graphics/MemoryDrawingManager.h"

#include <algorithm>

namespace
{
RECT ControlRect(const CYQ_ControlBase& control)
{
    const CYQPoint<int> p = control.GetPosition();
    const CYQSize<int> s = control.GetSize();
    return RECT{p.x, p.y, p.x + s.cx, p.y + s.cy};
}

CYQ_ControlBase* AsControl(IYQMemoryRCDrawer* drawer)
{
    return dynamic_cast<CYQ_ControlBase*>(drawer);
}

CYQMemoryRCDrawerListenerAccu* ListenersOf(IYQMemoryRCDrawer* drawer)
{
    return dynamic_cast<CYQMemoryRCDrawerListenerAccu*>(drawer);
}
} // namespace

CYQMemoryRCDrawingManager::CYQMemoryRCDrawingManager(int topDown) : m_list(new DrawerList())
{
    m_list->topDown = topDown;
}

CYQMemoryRCDrawingManager::~CYQMemoryRCDrawingManager()
{
    if (m_list)
        for (const auto& entry : m_list->entries)
            if (CYQMemoryRCDrawerListenerAccu* listeners = ListenersOf(entry->drawer))
                listeners->RemoveListener(this);
    m_list.Release();
}

CYQMemoryRCDrawingManager::DrawerEntry* CYQMemoryRCDrawingManager::FindEntry(const IYQMemoryRCDrawer* drawer) const
{
    if (!m_list || !drawer)
        return nullptr;
    for (const auto& entry : m_list->entries)
        if (entry->drawer == drawer)
            return entry.Get();
    return nullptr;
}

std::vector<CYQMemoryRCDrawingManager::DrawerEntry*> CYQMemoryRCDrawingManager::PaintOrder() const
{
    std::vector<DrawerEntry*> order;
    if (!m_list)
        return order;
    for (const auto& entry : m_list->entries)
        order.push_back(entry.Get());
    if (m_list->topDown)
        std::reverse(order.begin(), order.end());
    return order;
}

void CYQMemoryRCDrawingManager::SendInvalidate(const RECT& rect)
{
    const CYQ_Sender sender(this, 0);
    Deliver<IYQMemoryRCDrawingManagerListener>(IYQMemoryRCDrawingManagerListener::kInvalidateBit,
                                               [&](IYQMemoryRCDrawingManagerListener* l) {
                                                   l->OnInvalidate(&sender, rect);
                                               });
}

bool CYQMemoryRCDrawingManager::SendQuery(int64_t* value)
{
    const CYQ_Sender sender(this, 0);
    return Deliver<IYQMemoryRCDrawingManagerListener>(
        IYQMemoryRCDrawingManagerListener::kQueryBit,
        [&](IYQMemoryRCDrawingManagerListener* l) { return l->OnDrawerQuery(&sender, value); }, true);
}

bool CYQMemoryRCDrawingManager::OnDrawerManagedQuery(IYQMemoryRCDrawer*, int32_t* record)
{
    int64_t value = record ? record[0] : 0;
    return ForwardDrawerQuery(value);
}

void CYQMemoryRCDrawingManager::OnDrawerRectInvalid(IYQMemoryRCDrawer* drawer, const RECT& rect)
{
    OnDrawerInvalidated(drawer, rect, 0);
}

void CYQMemoryRCDrawingManager::OnDrawerShown(IYQMemoryRCDrawer* drawer, bool)
{
    OnDrawerChanged(drawer);
}

void CYQMemoryRCDrawingManager::OnDrawerDestroyed(IYQMemoryRCDrawer* drawer)
{
    RemoveDrawer(drawer);
}

void CYQMemoryRCDrawingManager::OnDrawerDrawInto(IYQMemoryRCDrawer* drawer, CDC* dc, const RECT& rect)
{
    if (FindEntry(drawer))
        PaintOne(drawer, dc, rect);
}

void CYQMemoryRCDrawingManager::OnDrawerMouseEvent(IYQMemoryRCDrawer* drawer, YQMouseEventRecord* event)
{
    OnDrawerMouse(drawer, event);
}

bool CYQMemoryRCDrawingManager::ForwardDrawerQuery(int64_t value)
{
    return SendQuery(&value);
}

void CYQMemoryRCDrawingManager::SetDrawerRect(IYQMemoryRCDrawer* drawer, const RECT& rect)
{
    if (DrawerEntry* entry = FindEntry(drawer))
        entry->rect = rect;
}

void CYQMemoryRCDrawingManager::OnDrawerInvalidated(IYQMemoryRCDrawer* drawer, const RECT& rect, int64_t)
{
    if (!drawer)
        return;
    drawer->DrawToMemoryRC();
    if (!AsControl(drawer))
        return;
    RECT area{};
    if (DrawerEntry* entry = FindEntry(drawer))
    {
        UnionRect(&area, &entry->rect, &rect);
        entry->rect = rect;
    }
    SendInvalidate(area);
    if (m_list)
        m_list->dirty |= 1;
}

void CYQMemoryRCDrawingManager::OnDrawerChanged(IYQMemoryRCDrawer* drawer)
{
    if (CYQ_ControlBase* control = AsControl(drawer))
        SendInvalidate(ControlRect(*control));
}

int64_t CYQMemoryRCDrawingManager::ForwardDrawerNotification(int64_t a, int64_t b)
{
    const CYQ_Sender sender(this, 0);
    int64_t result = 0;
    Deliver<IYQMemoryRCDrawingManagerListener>(IYQMemoryRCDrawingManagerListener::kNotificationBit,
                                               [&](IYQMemoryRCDrawingManagerListener* l) {
                                                   result = l->OnDrawerNotification(&sender, a, b);
                                               });
    return result;
}

IYQMemoryRCDrawer* CYQMemoryRCDrawingManager::OnDrawerMouse(IYQMemoryRCDrawer*, YQMouseEventRecord* event)
{
    return Route(event, false);
}

bool CYQMemoryRCDrawingManager::AddDrawer(IYQMemoryRCDrawer* drawer)
{
    if (!m_list || !drawer || FindEntry(drawer))
        return false;
    SmartPointer<DrawerEntry> entry(new DrawerEntry());
    entry->drawer = drawer;
    m_list->entries.push_back(entry);
    CYQMemoryRCDrawerListenerAccu* listeners = ListenersOf(drawer);
    if (!listeners)
        return false;
    listeners->AddListenerWithMode(this, 0);
    return true;
}

bool CYQMemoryRCDrawingManager::RemoveDrawer(IYQMemoryRCDrawer* drawer)
{
    if (!m_list || !drawer)
        return false;
    auto& entries = m_list->entries;
    auto it = std::find_if(entries.begin(), entries.end(), [&](const auto& e) { return e->drawer == drawer; });
    if (it == entries.end())
        return false;
    entries.erase(it);
    if (m_list->hover == drawer)
        m_list->hover = nullptr;
    if (m_list->captured == drawer)
        m_list->captured = nullptr;
    return true;
}

IYQMemoryRCDrawer* CYQMemoryRCDrawingManager::HitTest(const POINT* point)
{
    if (!m_list || !point)
        return nullptr;
    int64_t offer = 0;
    SendQuery(&offer);
    IYQMemoryRCDrawer* hit = nullptr;
    for (DrawerEntry* entry : PaintOrder())
    {
        CYQ_ControlBase* control = AsControl(entry->drawer);
        if (control && control->GetVisibility() == YQ_VISIBLE && control->GetEnabled() != 0 &&
            entry->drawer->HitTest(*point))
            hit = entry->drawer;
    }
    return hit;
}

IYQMemoryRCDrawer* CYQMemoryRCDrawingManager::RouteMouse(YQMouseEventRecord* event)
{
    return Route(event, true);
}

IYQMemoryRCDrawer* CYQMemoryRCDrawingManager::Route(YQMouseEventRecord* event, bool withCapture)
{
    if (!event || !m_list)
        return nullptr;
    IYQMemoryRCDrawer* hit = HitTest(&event->parentPoint);
    if (!m_list)
        return hit;
    if (withCapture && event->code == YQMouseEventRecord::ButtonDown)
        m_list->captured = hit;
    if (hit)
    {
        hit->OnManagedMouseEvent(event);
    }
    else if (event->code == YQMouseEventRecord::ButtonUp && m_list->captured)
    {
        IYQMemoryRCDrawer* captured = m_list->captured;
        m_list->captured = nullptr;
        captured->OnManagedMouseEvent(event);
    }
    if (m_list->hover && m_list->hover != hit)
    {
        if (event->code == YQMouseEventRecord::Move)
        {
            event->code = YQMouseEventRecord::Leave;
            m_list->hover->OnManagedMouseEvent(event);
            m_list->hover = hit;
        }
        else if (event->code == YQMouseEventRecord::Leave)
        {
            m_list->hover = hit;
        }
        return hit;
    }
    if (event->code == YQMouseEventRecord::Move || event->code == YQMouseEventRecord::Leave)
        m_list->hover = hit;
    return hit;
}

IYQMemoryRCDrawer* CYQMemoryRCDrawingManager::GetHoverDrawer() const
{
    return m_list ? m_list->hover : nullptr;
}

IYQMemoryRCDrawer* CYQMemoryRCDrawingManager::GetCapturedDrawer() const
{
    return m_list ? m_list->captured : nullptr;
}

size_t CYQMemoryRCDrawingManager::GetDrawerCount() const
{
    return m_list ? m_list->entries.size() : 0;
}

bool CYQMemoryRCDrawingManager::IsDirty() const
{
    return m_list && (m_list->dirty & 1);
}

void CYQMemoryRCDrawingManager::PaintOne(IYQMemoryRCDrawer* drawer, CDC* dc, const RECT& clip)
{
    CYQ_ControlBase* control = AsControl(drawer);
    if (!control || !dc || control->GetVisibility() != YQ_VISIBLE)
        return;
    const RECT rect = ControlRect(*control);
    RECT meet{};
    if (!IntersectRect(&meet, &rect, &clip))
        return;
    IYQMemoryRC* context = drawer->GetMemoryRC();
    if (!context)
        return;
    const int mode = context->IsMaskRebuild() ? 3 : 1;
    context->BlitTo(dc, rect, mode, control->GetRenderByte());
}

bool CYQMemoryRCDrawingManager::Paint(CDC* dc, const RECT& clip, int64_t)
{
    int64_t offer = 0;
    SendQuery(&offer);
    for (DrawerEntry* entry : PaintOrder())
        PaintOne(entry->drawer, dc, clip);
    if (m_list)
        m_list->dirty &= ~1;
    return true;
}
