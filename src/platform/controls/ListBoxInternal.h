// Inside the list box: shared with the combo box, whose drop-down list is a list box.
#pragma once

#include "platform/controls/ControlInternal.h"

namespace halmora::controls::detail
{
// A list box that serves a combo box: owner drawing and measuring go to the combo box's
// parent in the combo box's name (ODT_COMBOBOX), and notifications to the combo box.
void SetListOwnerCombo(HWND list, HWND combo);
// The item under a point of the list's client area, -1 for none.
int ListItemAt(HWND list, POINT client);
// The list box procedure for a combo box's pop-up list ("ComboLBox").
LRESULT ComboListProc(HWND, UINT, WPARAM, LPARAM);
} // namespace halmora::controls::detail
