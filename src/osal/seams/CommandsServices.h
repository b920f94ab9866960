// What the platform layer and the data model ask of the commands, menus and user administration:
// write permissions, the user's writable folder, menu texts and the hidden-command list. Their owner
// installs its functions at start-up (app/EngineWiring); until then each slot is a pending stand-in.
// Main thread.
#pragma once

#include "platform/base/ServiceTable.h"
#include "platform/base/WinTypes.h"

#include <cstdint>
#include <string>

namespace halmora::seams
{
struct CommandsServices
{
    // Whether the current user may write into a folder. Stand-in: the file system answers.
    bool (*checkWriteAccess)(const char* folder);
    // A folder the current user may write to in place of `folder`. Stand-in: the user's home folder.
    std::string (*defaultWritableFolder)(const char* folder);
    // The user name for the per-user folders when user administration is active; false: the common folder.
    bool (*userFolderName)(int32_t user, int32_t remote, std::string& name);
    // The menu text of a command (before the tab, first "&" removed); empty when not in the menu.
    void (*commandMenuText)(int32_t command, char* buffer, int32_t size);
    // Rebuilds the list of commands that switches and settings hide.
    void (*rebuildHiddenCommandList)();
    // Frees the workspace item table (exit).
    void (*freeWorkspaceTable)();
    // The system options dialog's window while it is open; null otherwise.
    HWND (*systemOptionsWindow)();
    // The parameter text of the running macro step, or null.
    const char* (*macroParameter)();
};

template <> ServiceTable<CommandsServices>& Storage<CommandsServices>();
inline const CommandsServices& Commands()
{
    return Storage<CommandsServices>().Get();
}
} // namespace halmora::seams
