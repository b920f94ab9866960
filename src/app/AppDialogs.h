// The main frame's choosers: the colour dialog and the folder browser, over the class library's
// common dialogs. Cancelled, each leaves the caller's value as it was.
// Thread: the user-interface thread.
#pragma once

#include "platform/base/WinTypes.h"

#include <string>

namespace halmora::app
{
// Runs the colour dialog from colour (-1: no start colour); true and the chosen colour on OK.
bool ChooseColorDialog(COLORREF& colour);
// Lets the user pick a folder (title by text id, a caption line, the start folder); true and the
// folder on OK.
bool BrowseForFolderDialog(UINT titleId, const char* caption, const char* startFolder, std::string& chosen);
} // namespace halmora::app
