// Composes the window-less controls (drawers) of one host window: keeps them in z-order, paints
// them into the host's device context, reports the areas to repaint to the host, hit-tests the
// mouse and routes it to the drawer under it, with hover and capture tracking.
//
// Z-order: normally the last drawer added is on top; with top-down the first one is. Painting
// and hit-testing walk the same order, so the hit is the topmost drawer. A drawer that is not a
// control (CYQ_ControlBase) stays listed but is never painted, hit or invalidated by rectangle.
// User-interface thread.
#pragma once

#include "gui/controls/MemoryRC.h"
#include "gui/core/ControlBase.h"
#include "gui/graphics/SmartPointer.h"

#include <cstdint>
#include <vector>

class CYQMemoryRCDrawingManager;

// What the host hears from its manager.
class IYQMemoryRCDrawingManagerListener : public virtual CYQ_Listener
{
public:
    static constexpr uint32_t kInvalidateBit = 1;
    static constexpr uint32_t kQueryBit = 2;
    static constexpr uint32_t kNotificationBit = 4;

    // The rectangle of the host window must be repainted.
    virtual void OnInvalidate(const CYQ_Sender* sender, const RECT& rect) = 0;
    // A drawer's notification passed through; the last listener's answer is returned.
    virtual int64_t OnDrawerNotification(const CYQ_Sender* sender, int64_t a, int64_t b) = 0;
    // A drawer's query passed through; asked in order until one answers true.
    virtual bool OnDrawerQuery(const CYQ_Sender* sender, int64_t* value) = 0;
};

class CYQMemoryRCDrawingManagerListenerAccu : public CYQ_ListenerAccu
{
};

class CYQMemoryRCDrawingManager : public IYQMemoryRCDrawerListener, public CYQMemoryRCDrawingManagerListenerAccu
{
public:
    explicit CYQMemoryRCDrawingManager(int topDown = 0);
    ~CYQMemoryRCDrawingManager() override;
    CYQMemoryRCDrawingManager(const CYQMemoryRCDrawingManager&) = delete;
    CYQMemoryRCDrawingManager& operator=(const CYQMemoryRCDrawingManager&) = delete;

    // ---- what drawers tell the manager ----------------------------------------------------
    bool OnDrawerManagedQuery(IYQMemoryRCDrawer* drawer, int32_t* record) override;
    void OnDrawerRectInvalid(IYQMemoryRCDrawer* drawer, const RECT& rect) override;
    void OnDrawerShown(IYQMemoryRCDrawer* drawer, bool shown) override;
    void OnDrawerDestroyed(IYQMemoryRCDrawer* drawer) override;
    void OnDrawerDrawInto(IYQMemoryRCDrawer* drawer, CDC* dc, const RECT& rect) override;
    void OnDrawerMouseEvent(IYQMemoryRCDrawer* drawer, YQMouseEventRecord* event) override;

    // ---- the manager's own operations -----------------------------------------------------
    // Asks the hosts' query, stopping at the first true; whether one answered true.
    virtual bool ForwardDrawerQuery(int64_t value);
    virtual void SetDrawerRect(IYQMemoryRCDrawer* drawer, const RECT& rect);
    // The drawer renders itself; the host repaints the union of its previous and new rectangle.
    virtual void OnDrawerInvalidated(IYQMemoryRCDrawer* drawer, const RECT& rect, int64_t value);
    // The host repaints the drawer's current rectangle.
    virtual void OnDrawerChanged(IYQMemoryRCDrawer* drawer);
    virtual int64_t ForwardDrawerNotification(int64_t a, int64_t b);
    // Routes without capture.
    virtual IYQMemoryRCDrawer* OnDrawerMouse(IYQMemoryRCDrawer* drawer, YQMouseEventRecord* event);
    // False for none or a drawer listed already; a drawer without a listener list stays listed
    // but the answer is false.
    virtual bool AddDrawer(IYQMemoryRCDrawer* drawer);
    virtual bool RemoveDrawer(IYQMemoryRCDrawer* drawer);
    virtual IYQMemoryRCDrawer* HitTest(const POINT* point);
    // Routes with capture: a press captures the drawer hit, a release outside every drawer goes
    // to the captured one and ends the capture; a move to another drawer sends the previous one
    // the same record as a leave (the record keeps that code).
    virtual IYQMemoryRCDrawer* RouteMouse(YQMouseEventRecord* event);
    virtual IYQMemoryRCDrawer* GetHoverDrawer() const;
    // Paints every visible drawer meeting the clip rectangle at its control rectangle.
    virtual bool Paint(CDC* dc, const RECT& clip, int64_t value);

    IYQMemoryRCDrawer* GetCapturedDrawer() const;
    size_t GetDrawerCount() const;
    bool IsDirty() const;

private:
    struct DrawerEntry
    {
        IYQMemoryRCDrawer* drawer = nullptr;
        int32_t unused = 0;
        RECT rect{};
    };
    struct DrawerList
    {
        std::vector<SmartPointer<DrawerEntry>> entries;
        IYQMemoryRCDrawer* hover = nullptr;
        IYQMemoryRCDrawer* captured = nullptr;
        int32_t dirty = 0;
        int32_t topDown = 0;
    };

    IYQMemoryRCDrawer* Route(YQMouseEventRecord* event, bool withCapture);
    DrawerEntry* FindEntry(const IYQMemoryRCDrawer* drawer) const;
    // Entries in paint order (bottom first).
    std::vector<DrawerEntry*> PaintOrder() const;
    void SendInvalidate(const RECT& rect);
    bool SendQuery(int64_t* value);
    void PaintOne(IYQMemoryRCDrawer* drawer, CDC* dc, const RECT& clip);

    SmartPointer<DrawerList> m_list;
};
