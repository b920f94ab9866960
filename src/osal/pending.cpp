// Functions of the platform layer that wait for a stand-in not built yet.
#include "osal/PendingOsal.h"

#include "platform/base/Pending.h"

int32_t CopyTextToClipboard(HWND window, const char* text)
{
    (void)window;
    (void)text;
    HALMORA_PENDING("CopyTextToClipboard");
    return 0;
}

// The monitor dialog (dialog 1801) draws PerformanceGraphState; it needs the skinned dialog and
// the curve-graph control.
void OpenPerformanceMonitor()
{
    HALMORA_PENDING("OpenPerformanceMonitor");
}
