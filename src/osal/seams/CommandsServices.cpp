// The pending stand-ins of CommandsServices, the table of the commands, menus and user administration: each
// logs its name once and answers what its callers rely on until the owner installs its function.
#include "osal/seams/CommandsServices.h"

#include "platform/base/Pending.h"

#include <cstdlib>
#include <unistd.h>

namespace halmora::seams
{
namespace
{
constinit ServiceTable<CommandsServices> g_commandsServices{CommandsServices{
    .checkWriteAccess = [](const char* folder) -> bool
    {
        HALMORA_PENDING("CheckWriteAccess");
        return folder && access(folder, W_OK) == 0;
    },
    .defaultWritableFolder = [](const char* folder) -> std::string
    {
        HALMORA_PENDING("GetDefaultWritableDirectory");
        const char* home = std::getenv("HOME");
        return home && *home ? std::string(home) : std::string(folder ? folder : "");
    },
    .userFolderName = [](int32_t, int32_t, std::string&) -> bool
    {
        HALMORA_PENDING("UserAdministration");
        return false;
    },
    .commandMenuText =
        [](int32_t, char* buffer, int32_t size)
    {
        HALMORA_PENDING("GetCommandMenuText");
        if (buffer && size > 0) buffer[0] = '\0';
    },
    .rebuildHiddenCommandList = []() { HALMORA_PENDING("RebuildHiddenCommandList"); },
    .freeWorkspaceTable = []() { HALMORA_PENDING("FreeWorkspaceTable"); },
    .systemOptionsWindow = []() -> HWND
    {
        HALMORA_PENDING("SystemOptionsWindow");
        return nullptr;
    },
    .macroParameter = []() -> const char*
    {
        HALMORA_PENDING("GetMacroCommandParameter");
        return nullptr;
    },
}};
const TableRegistration<CommandsServices> g_commandsRegistration{"CommandsServices"};
} // namespace

template <> ServiceTable<CommandsServices>& Storage<CommandsServices>()
{
    return g_commandsServices;
}
} // namespace halmora::seams
