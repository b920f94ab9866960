#include "model/base/ModelHooks.h"

#include "model/base/Prompts.h"
#include "model/base/SettingsTable.h"
#include "model/base/WindowsQueries.h"
#include "osal/LogWriter.h"
#include "osal/ShellOpen.h"
#include "osal/ThreadSlots.h"
#include "platform/kernel/Time.h"
#include "platform/msg/MessageQueue.h"

#include <atomic>

namespace halmora::model
{
namespace
{
int32_t DefaultThreadSlot() { return GetCurrentThreadSlot(); }

void DefaultWriteLog(const char* text, int32_t header) { WriteLogFile(text, header); }

// Diagnostics are counted by whoever installs the hook: one counter for the whole data model.
void DefaultCountDiagnostic(const char*) {}

void DefaultMessageBox(const char* text) { MessageBoxText(text, 0); }

int32_t DefaultFactorSetting(int32_t id) { return GetFactorSetting(id); }

// The version tests decide the name, first match in this order.
OsDescription DefaultOsDescription()
{
    const OsVersionRecord& r = GetOsVersionRecord();
    const char* name = IsWindows10OrLater()      ? "10 "
                       : IsWindows81()           ? "8.1 "
                       : IsWindows8()            ? "8 "
                       : IsWindows7()            ? "7 "
                       : IsWindowsVistaOrLater() ? "Vista"
                       : r.dwMinorVersion > 0    ? "XP"
                                                 : "NT";
    return {name, static_cast<int32_t>(r.dwMajorVersion), static_cast<int32_t>(r.dwMinorVersion),
            static_cast<int32_t>(r.dwBuildNumber)};
}

int32_t DefaultWindowTextLength(HWND) { return 0; }
int32_t DefaultWindowText(HWND, char* buffer, int32_t capacity)
{
    if (buffer && capacity > 0)
        *buffer = '\0';
    return 0;
}

BOOL DefaultPostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return PostMessageA(window, message, wParam, lParam);
}

void DefaultShowFolder(const char* folder) { ShellExecuteOpen(folder, nullptr, 1); }

uint32_t DefaultClockMs() { return timeGetTime(); }

ModelHooks& HookStorage()
{
    static ModelHooks hooks = DefaultHooks();
    return hooks;
}
} // namespace

ModelHooks DefaultHooks()
{
    return {DefaultThreadSlot, DefaultWriteLog,      DefaultCountDiagnostic, DefaultMessageBox,
            DefaultFactorSetting, DefaultOsDescription, DefaultWindowTextLength, DefaultWindowText,
            DefaultPostMessage, DefaultShowFolder, DefaultClockMs};
}

const ModelHooks& Hooks() { return HookStorage(); }

ModelHooks InstallHooks(const ModelHooks& hooks)
{
    ModelHooks& current = HookStorage();
    const ModelHooks previous = current;
    const ModelHooks defaults = DefaultHooks();
    current.threadSlot = hooks.threadSlot ? hooks.threadSlot : defaults.threadSlot;
    current.writeLog = hooks.writeLog ? hooks.writeLog : defaults.writeLog;
    current.countDiagnostic = hooks.countDiagnostic ? hooks.countDiagnostic : defaults.countDiagnostic;
    current.messageBox = hooks.messageBox ? hooks.messageBox : defaults.messageBox;
    current.factorSetting = hooks.factorSetting ? hooks.factorSetting : defaults.factorSetting;
    current.osDescription = hooks.osDescription ? hooks.osDescription : defaults.osDescription;
    current.windowTextLength = hooks.windowTextLength ? hooks.windowTextLength : defaults.windowTextLength;
    current.windowText = hooks.windowText ? hooks.windowText : defaults.windowText;
    current.postMessage = hooks.postMessage ? hooks.postMessage : defaults.postMessage;
    current.showFolder = hooks.showFolder ? hooks.showFolder : defaults.showFolder;
    current.clockMs = hooks.clockMs ? hooks.clockMs : defaults.clockMs;
    std::atomic_thread_fence(std::memory_order_seq_cst);
    return previous;
}
} // namespace halmora::model
