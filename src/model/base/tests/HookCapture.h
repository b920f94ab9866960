// Captures what the data model writes through its hooks (log entries, diagnostic messages,
// message boxes, posted messages) and lets a test choose the thread slot and settings.
// Installed for the life of one object; restores the previous hooks.
#pragma once

#include "model/base/ModelHooks.h"
#include "model/base/Diagnostics.h"

#include <mutex>
#include <string>
#include <vector>

namespace halmora::model::test
{
struct PostedMessage
{
    HWND window;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

class HookCapture
{
public:
    HookCapture();
    ~HookCapture();
    HookCapture(const HookCapture&) = delete;
    HookCapture& operator=(const HookCapture&) = delete;

    std::vector<std::string> LogEntries() const;
    std::vector<std::string> Diagnostics() const;
    std::vector<std::string> MessageBoxes() const;
    std::vector<PostedMessage> Posted() const;
    // True when some log entry contains the text.
    bool Logged(const std::string& text) const;

    // Slot of the calling thread from now on (thread-local; default 0).
    static void SetThreadSlot(int32_t slot);
    // Value of one setting (others keep the defaults).
    void SetSetting(int32_t id, int32_t value);

private:
    ModelHooks previous_;
    int64_t diagnosticsAtStart_ = 0;
};
} // namespace halmora::model::test
