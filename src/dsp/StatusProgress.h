// The status-bar progress of long offline runs (resampling, offline effects), by string id: the
// main frame's status bar through the program's table (osal/seams/AppServices.h). Main thread.
#pragma once

#include <cstdint>

namespace halmora
{
// The string id of "Resampling".
constexpr int32_t kResamplingTextId = 21302;

// Starts a progress over from .. to with the text of string id textId.
void BeginStatusProgress(int64_t from, int64_t to, int32_t textId);
void StepStatusProgress(int64_t position);
void CloseStatusProgress();
} // namespace halmora
