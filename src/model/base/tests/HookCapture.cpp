#include "HookCapture.h"

#include <atomic>
#include <map>

namespace halmora::model::test
{
namespace
{
std::mutex g_captureMutex;
std::vector<std::string> g_logEntries;
std::vector<std::string> g_messageBoxes;
std::vector<PostedMessage> g_posted;
std::map<int32_t, int32_t> g_settings;
thread_local int32_t t_threadSlot = 0;

int32_t CaptureThreadSlot() { return t_threadSlot; }

void CaptureWriteLog(const char* text, int32_t header)
{
    std::lock_guard lock(g_captureMutex);
    g_logEntries.push_back(std::string(header ? "[header]" : "") + (text ? text : ""));
}

void CaptureMessageBox(const char* text)
{
    std::lock_guard lock(g_captureMutex);
    g_messageBoxes.emplace_back(text ? text : "");
}

int32_t CaptureSetting(int32_t id)
{
    {
        std::lock_guard lock(g_captureMutex);
        if (auto it = g_settings.find(id); it != g_settings.end())
            return it->second;
    }
    // The tests run without a loaded settings table: the rows the lowest layer reads keep
    // their built-in values.
    if (id == kSettingIndirectAsioPost)
        return 2;
    return halmora::seams::Storage<halmora::model::ModelHooks>().Pending().factorSetting(id);
}

BOOL CapturePost(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    std::lock_guard lock(g_captureMutex);
    g_posted.push_back({window, message, wParam, lParam});
    return TRUE;
}
} // namespace

HookCapture::HookCapture()
{
    {
        std::lock_guard lock(g_captureMutex);
        g_logEntries.clear();
        g_messageBoxes.clear();
        g_posted.clear();
        g_settings.clear();
    }
    ModelHooks hooks{};
    hooks.threadSlot = CaptureThreadSlot;
    hooks.writeLog = CaptureWriteLog;
    hooks.messageBox = CaptureMessageBox;
    hooks.factorSetting = CaptureSetting;
    hooks.postMessage = CapturePost;
    previous_ = halmora::seams::Install(hooks);
    diagnosticsAtStart_ = DiagnosticMessageCount();
}

HookCapture::~HookCapture()
{
    halmora::seams::Install(previous_);
    t_threadSlot = 0;
}

std::vector<std::string> HookCapture::LogEntries() const
{
    std::lock_guard lock(g_captureMutex);
    return g_logEntries;
}
std::vector<std::string> HookCapture::Diagnostics() const
{
    return DiagnosticMessagesSince(diagnosticsAtStart_);
}
std::vector<std::string> HookCapture::MessageBoxes() const
{
    std::lock_guard lock(g_captureMutex);
    return g_messageBoxes;
}
std::vector<PostedMessage> HookCapture::Posted() const
{
    std::lock_guard lock(g_captureMutex);
    return g_posted;
}

bool HookCapture::Logged(const std::string& text) const
{
    for (const std::string& entry : LogEntries())
        if (entry.find(text) != std::string::npos)
            return true;
    return false;
}

void HookCapture::SetThreadSlot(int32_t slot) { t_threadSlot = slot; }

void HookCapture::SetSetting(int32_t id, int32_t value)
{
    std::lock_guard lock(g_captureMutex);
    g_settings[id] = value;
}
} // namespace halmora::model::test
