#include "gui/controls/MemoryRC.h"

bool CYQMemoryRCDrawerListenerAccu::SendManagedQuery(IYQMemoryRCDrawer* drawer, int32_t* record)
{
    return Deliver<IYQMemoryRCDrawerListener>(
        IYQMemoryRCDrawerListener::kManagedQueryBit,
        [&](IYQMemoryRCDrawerListener* l) { return l->OnDrawerManagedQuery(drawer, record); }, true);
}

void CYQMemoryRCDrawerListenerAccu::SendRectInvalid(IYQMemoryRCDrawer* drawer, const RECT& rect)
{
    Deliver<IYQMemoryRCDrawerListener>(IYQMemoryRCDrawerListener::kRectInvalidBit,
                                       [&](IYQMemoryRCDrawerListener* l) { l->OnDrawerRectInvalid(drawer, rect); });
}

void CYQMemoryRCDrawerListenerAccu::SendShown(IYQMemoryRCDrawer* drawer, bool shown)
{
    Deliver<IYQMemoryRCDrawerListener>(IYQMemoryRCDrawerListener::kShownBit,
                                       [&](IYQMemoryRCDrawerListener* l) { l->OnDrawerShown(drawer, shown); });
}

void CYQMemoryRCDrawerListenerAccu::SendDestroyed(IYQMemoryRCDrawer* drawer)
{
    Deliver<IYQMemoryRCDrawerListener>(IYQMemoryRCDrawerListener::kDestroyedBit,
                                       [&](IYQMemoryRCDrawerListener* l) { l->OnDrawerDestroyed(drawer); });
}

void CYQMemoryRCDrawerListenerAccu::SendDrawInto(IYQMemoryRCDrawer* drawer, CDC* dc, const RECT& rect)
{
    Deliver<IYQMemoryRCDrawerListener>(IYQMemoryRCDrawerListener::kDrawIntoBit,
                                       [&](IYQMemoryRCDrawerListener* l) { l->OnDrawerDrawInto(drawer, dc, rect); });
}

void CYQMemoryRCDrawerListenerAccu::SendMouseEvent(IYQMemoryRCDrawer* drawer, YQMouseEventRecord* event)
{
    Deliver<IYQMemoryRCDrawerListener>(IYQMemoryRCDrawerListener::kMouseEventBit,
                                       [&](IYQMemoryRCDrawerListener* l) { l->OnDrawerMouseEvent(drawer, event); });
}
