// A control drawn without a window of its own: it renders into a memory rendering context
// (`IYQMemoryRC`) and is composed into its dialog by a memory drawing manager, which hit-tests
// it and routes the mouse to it. The drawer tells its listeners (normally that manager) about
// its needs through `CYQMemoryRCDrawerListenerAccu`. User-interface thread.
#pragma once

#include "gui/core/Listeners.h"

#include "platform/base/WinTypes.h"
#include "platform/gdi/Gdi.h"

#include <cstdint>

class CDC;
class IYQMemoryRCDrawer;

// A mouse event travelling between drawers and the manager.
struct YQMouseEventRecord
{
    enum : int32_t
    {
        Move = 0,
        Leave = 1,
        ButtonDown = 3,
        ButtonUp = 4,
        DoubleClick = 5,
    };
    int32_t code = Move;
    POINT point{};       // control coordinates
    POINT parentPoint{}; // parent (dialog) coordinates: what the manager hit-tests
    int32_t keyFlags = 0;
    int32_t button = 1; // 1 left, 2 right
};

// The off-screen picture of one control.
class IYQMemoryRC
{
public:
    virtual ~IYQMemoryRC() = default;
    virtual void BeginDraw(CDC* target) = 0;
    virtual void EndDraw() = 0;
    // Copies the picture into the destination rectangle: mode 1 copy, 3 blend with the alpha.
    virtual bool BlitTo(CDC* destination, const RECT& rect, int mode, int alpha) = 0;
    virtual CDC* GetDC() = 0;
    virtual bool UsesOwnBitmap() const = 0;
    virtual void SetMaskRebuild(bool rebuild) = 0;
    // Set for controls with transparent parts: their picture is blended, not copied.
    virtual bool IsMaskRebuild() const = 0;
    virtual void Clear() = 0;
};

// What a drawer asks of its manager; each notification has its listener-mode bit.
class IYQMemoryRCDrawerListener : public virtual CYQ_Listener
{
public:
    static constexpr uint32_t kManagedQueryBit = 0x20;
    static constexpr uint32_t kRectInvalidBit = 0x02;
    static constexpr uint32_t kShownBit = 0x04;
    static constexpr uint32_t kDestroyedBit = 0x10;
    static constexpr uint32_t kDrawIntoBit = 0x40;
    static constexpr uint32_t kMouseEventBit = 0x08;

    // Whether the drawer is composed by this listener; `record` (two ints, zeroed by the
    // caller) may be filled, a first value of 1 marking the drawer as composed.
    virtual bool OnDrawerManagedQuery(IYQMemoryRCDrawer* drawer, int32_t* record) = 0;
    // The drawer's rectangle (parent coordinates) must be drawn again.
    virtual void OnDrawerRectInvalid(IYQMemoryRCDrawer* drawer, const RECT& rect) = 0;
    virtual void OnDrawerShown(IYQMemoryRCDrawer* drawer, bool shown) = 0;
    virtual void OnDrawerDestroyed(IYQMemoryRCDrawer* drawer) = 0;
    virtual void OnDrawerDrawInto(IYQMemoryRCDrawer* drawer, CDC* dc, const RECT& rect) = 0;
    virtual void OnDrawerMouseEvent(IYQMemoryRCDrawer* drawer, YQMouseEventRecord* event) = 0;
};

class CYQMemoryRCDrawerListenerAccu : public CYQ_ListenerAccu
{
public:
    // The first listener answering true ends the walk; whether one did.
    bool SendManagedQuery(IYQMemoryRCDrawer* drawer, int32_t* record);
    void SendRectInvalid(IYQMemoryRCDrawer* drawer, const RECT& rect);
    void SendShown(IYQMemoryRCDrawer* drawer, bool shown);
    void SendDestroyed(IYQMemoryRCDrawer* drawer);
    void SendDrawInto(IYQMemoryRCDrawer* drawer, CDC* dc, const RECT& rect);
    void SendMouseEvent(IYQMemoryRCDrawer* drawer, YQMouseEventRecord* event);
};

// The window-less side of a control.
class IYQMemoryRCDrawer
{
public:
    virtual ~IYQMemoryRCDrawer() = default;
    // Draws the whole control into its memory picture.
    virtual void DrawToMemoryRC() = 0;
    virtual bool IsManaged(int32_t* record) = 0;
    virtual void RequestRedraw(bool redraw) = 0;
    virtual bool IsRedrawPending() const = 0;
    // A mouse event routed by the manager (parent coordinates in the record).
    virtual void OnManagedMouseEvent(YQMouseEventRecord* event) = 0;
    // Whether the point (parent coordinates) hits the control's visible pixels.
    virtual bool HitTest(POINT point) = 0;
    virtual IYQMemoryRC* GetMemoryRC() = 0;
    virtual void ForwardMouseEvent(YQMouseEventRecord* event) = 0;
    virtual void DrawThroughManager(CDC* dc) = 0;
};
