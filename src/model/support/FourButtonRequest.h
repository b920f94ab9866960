// The four-button request of the support routines: a question whose four buttons carry texts of
// the string table. It first hides the splash window and gives up the mouse capture (through
// SupportServices) and then asks the prompt back-end of model/base/Prompts.h.
//
// Threads: main thread.
#pragma once

#include "platform/base/WinTypes.h"

#include <cstdint>

// Four buttons whose captions are string ids; the button that ended the requester: 1, 2, 5
// or 6 for the first to the fourth (closing without a button counts as the fourth). The first
// button answers 1, so a caller testing for OK reacts to it. Silent: 1.
int16_t ShowFourButtonRequest(const char* text, UINT captionId1, UINT captionId2, UINT captionId3, UINT captionId4,
                              DWORD flag);
