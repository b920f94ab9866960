// A window's text as a counted text block (the descriptions of objects and tracks typed into
// an edit field).
//
// Threads: main thread.
#pragma once

#include "model/base/CountedText.h"
#include "platform/base/WinTypes.h"

// Frees the slot's text and stores the window's text in a new block (nothing for an empty
// text or no window).
void GetWindowTextCounted(HWND window, CountedText** slot);
