// The status-bar progress of long offline runs (resampling, offline effects). The main frame
// owns the status bar and installs these at start-up (a null member keeps the one in force);
// the defaults are pending stand-ins. Main thread.
#pragma once

#include <cstdint>

namespace halmora
{
struct StatusProgressServices
{
    // Starts a progress over from .. to with the text of string id textId.
    void (*begin)(int64_t from, int64_t to, int32_t textId);
    void (*step)(int64_t position);
    void (*close)();
};
StatusProgressServices InstallStatusProgressServices(const StatusProgressServices& services);

// The string id of "Resampling".
constexpr int32_t kResamplingTextId = 21302;

void BeginStatusProgress(int64_t from, int64_t to, int32_t textId);
void StepStatusProgress(int64_t position);
void CloseStatusProgress();
} // namespace halmora
