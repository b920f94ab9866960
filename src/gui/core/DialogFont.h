// The library's dialog font put into a dialog's template before the dialog is made: on
// East-Asian systems (or always, as the settings file's "forcefont" says) the dialog is created
// from a copy of its template carrying the dialog font (SetDialogFont, "Tahoma" 8 by default).
// User-interface thread.
#pragma once

#include "platform/base/WinTypes.h"
#include "platform/res/ResourceScript.h"

#include <memory>

// On success `templateCopy` holds the copy with the dialog font, `initData` and
// `initResource` the dialog's initialisation data (none for our scripts: null), and the
// caller's resource name is cleared so that the dialog is made from the copy. False (nothing
// changed) without a name, for a dialog the resources do not hold, or when the dialog font
// mode does not apply to this system.
bool SubstituteDialogFont(LPCSTR* resourceName, std::unique_ptr<halmora::res::DialogTemplate>* templateCopy,
                          const void** initData, const void** initResource);
// The same with the dialogs of the given scripts in place of the program's.
bool SubstituteDialogFont(LPCSTR* resourceName, std::unique_ptr<halmora::res::DialogTemplate>* templateCopy,
                          const void** initData, const void** initResource,
                          const halmora::res::ResourceScripts& scripts);
