// A hook into the modal loops of the dialog manager and the menus, for tests that answer
// dialogs, message boxes and menus without a person (platform/testing/ModalScript.h builds on it).
// Thread: the user-interface thread.
#pragma once

#include "platform/base/WinTypes.h"

#include <functional>
#include <string>

namespace halmora::controls
{
// Called whenever a modal loop has nothing left to do: with the dialog (or the menu's
// window) that runs the loop. The hook may post input, send messages or end the dialog.
// Null removes it. Returns the previous hook.
using ModalIdleHook = std::function<void(HWND window)>;
ModalIdleHook SetModalIdleHook(ModalIdleHook hook);
// Runs the hook for `window` (the loops of other stand-ins call it).
void NotifyModalIdle(HWND window);
// The name of the template a dialog was made from ("IDD_OPTIONS", or "#123" for a number);
// empty for anything else.
std::string DialogTemplateName(HWND dialog);
} // namespace halmora::controls
