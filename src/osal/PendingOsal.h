// Functions of the platform layer whose bodies wait for a platform stand-in (clipboard,
// windows); they return the documented failure value until then.
#pragma once

#include "platform/base/WinTypes.h"

#include <cstdint>

// Places a copy of text on the clipboard as plain text. 1 on success, 0 when the clipboard
// cannot be opened or the memory not allocated. Main thread.
int32_t CopyTextToClipboard(HWND window, const char* text);

// Opens the performance monitor (dialog 1801, modeless, owned by the main frame), replacing an
// open one. Main thread.
void OpenPerformanceMonitor();
