// A minimal push button class for tests and the demo, registered as "TestButton" when asked
// (the real controls are in platform/controls): it captures the mouse on a press and tells its
// parent WM_COMMAND/BN_CLICKED when the button is released inside it.
#pragma once

#include "platform/base/WinTypes.h"

namespace halmora::testing
{
// Registers the class once; returns its atom (also when it was registered before).
ATOM RegisterTestButtonClass();
} // namespace halmora::testing
