#include "model/ui/WindowTextCounted.h"

#include "platform/win/WinWindows.h"

#include <climits>

void GetWindowTextCounted(HWND window, CountedText** slot)
{
    if (!slot)
        return;
    FreeCountedText(slot);
    const int32_t length = window ? GetWindowTextLengthA(window) : 0;
    if (length <= 0 || length == INT32_MAX)
        return;
    AllocCountedText(slot, length + 1);
    if (*slot)
        GetWindowTextA(window, CountedTextChars(*slot), length + 1);
}
