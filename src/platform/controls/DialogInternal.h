// Inside the dialog manager, shared by its files.
#pragma once

#include "platform/controls/ControlInternal.h"
#include "platform/controls/Dialogs.h"

#include <string>

namespace halmora::controls::detail
{
struct DialogState final : ControlState
{
    bool ownsFont = false;
    int defId = IDOK;
    HWND lastFocus = nullptr;
    bool modal = false;
    bool ended = false;
    INT_PTR result = 0;
    LONG baseX = 0; // average character width of the dialog's font (device pixels)
    LONG baseY = 0; // its height
    std::string templateName; // the template's name or "#id", for test scripts
};

DialogState* DialogOf(HWND hwnd);
// A template of the program's scripts by name or id; reported on stderr when there is none.
const halmora::res::DialogTemplate* ProgramTemplate(LPCSTR name);
// Moves the focus to a control of the dialog the way keyboard navigation does: an edit
// selects its text, and the default push button follows (the focused push button is the
// default, else the dialog's default id, which DM_GETDEFID gives).
void DlgSetFocus(HWND dialog, HWND control);
// A push button took or gave up the focus by itself (a click): the default look follows.
void UpdateDefaultButton(HWND dialog, HWND oldFocus, HWND newFocus);
// The dialog that owns a control: the nearest ancestor that is a dialog (not a nested
// WS_EX_CONTROLPARENT child dialog).
HWND DialogOfControl(HWND control);
// The modal loop's idle hook (platform/controls/ModalHook.h).
void RunModalIdleHook(HWND dialog);
} // namespace halmora::controls::detail
