#include "model/base/ModelHooks.h"

#include "model/base/Prompts.h"
#include "model/base/SettingsTable.h"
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

void DefaultMessageBox(const char* text) { MessageBoxText(text, 0); }

int32_t DefaultFactorSetting(int32_t id) { return GetFactorSetting(id); }

BOOL DefaultPostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return PostMessageA(window, message, wParam, lParam);
}

void DefaultShowFolder(const char* folder) { ShellExecuteOpen(folder, nullptr, 1); }

uint32_t DefaultClockMs() { return timeGetTime(); }

constinit seams::ServiceTable<ModelHooks> g_modelHooks{ModelHooks{
    DefaultThreadSlot, DefaultWriteLog, DefaultMessageBox, DefaultFactorSetting,
    DefaultPostMessage, DefaultShowFolder, DefaultClockMs}};
const seams::TableRegistration<ModelHooks> g_modelHooksRegistration{"ModelHooks"};
} // namespace
} // namespace halmora::model

template <> halmora::seams::ServiceTable<halmora::model::ModelHooks>& halmora::seams::Storage<halmora::model::ModelHooks>()
{
    return halmora::model::g_modelHooks;
}
