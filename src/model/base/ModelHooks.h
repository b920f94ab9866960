// The services the lowest data-model code reaches in other folders, as one service table: the
// thread slot of the platform layer, its log writer, the message box, the integer settings
// table, direct posting, the folder opener and the clock. The defaults are the real services,
// which lie below the model.
// Tests replace slots with seams::Install or seams::ScopedInstall.
//
// Threads: installed at start-up (or by a test) before other threads run; reading is lock-free.
#pragma once

#include "platform/base/ServiceTable.h"
#include "platform/base/WinTypes.h"

#include <cstdint>

namespace halmora::model
{
struct ModelHooks
{
    // The calling thread's slot: 0 other threads, 1 "Play", 1 + k render workers, 33 the
    // audio buffer-switch thread, 33 + k its workers. Default: 0 for every thread.
    int32_t (*threadSlot)();
    // Appends one entry to the program's log ("Crash.log"), preceded by the log header when
    // header is non-zero. Default: the platform layer's log writer.
    void (*writeLog)(const char* text, int32_t header);
    // Shows a message to the user (silent in batch runs). Default: MessageBoxText with an OK box.
    void (*messageBox)(const char* text);
    // A row of the global integer settings table by identifier. Default: GetFactorSetting
    // (before the table is loaded: 4000 for 119 "CriticalSectionSpinCount", 0 otherwise).
    int32_t (*factorSetting)(int32_t id);
    // Posts a window message at once. Default: the message stand-in's PostMessageA.
    BOOL (*postMessage)(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    // Opens a folder in the desktop's file browser. Default: the platform layer's opener.
    void (*showFolder)(const char* folder);
    // The millisecond clock (the merge test of undo, the touch times of the automation follow).
    // Default: the platform's timeGetTime.
    uint32_t (*clockMs)();
};

} // namespace halmora::model

template <> halmora::seams::ServiceTable<halmora::model::ModelHooks>& halmora::seams::Storage<halmora::model::ModelHooks>();

namespace halmora::model
{
// The hooks in force.
inline const ModelHooks& Hooks()
{
    return seams::Storage<ModelHooks>().Get();
}

// Setting identifiers read by the data model's lowest layer.
constexpr int32_t kSettingIndirectAsioPost = 117;
constexpr int32_t kSettingCriticalSectionSpinCount = 119;
} // namespace halmora::model
