// Cancelling long sample operations: the program-wide state that long operations test, and
// the check that sample pointers run at block crossings (main thread; it may ask the user).
#pragma once

#include "platform/base/WinTypes.h"

#include <atomic>
#include <cstdint>

struct VPointer;

struct SampleCancelState
{
    std::atomic<int32_t> enabled{0};
    std::atomic<int32_t> queryOpen{0};
    std::atomic<int32_t> continueFlag{1};
    std::atomic<int32_t> overviewContinueFlag{1};
    std::atomic<int32_t> overviewMode{0};
    std::atomic<int32_t> damageKind{0}; // 0 partly changed, 1 timing, 2 rates, 3 bits, 4 float formats
    std::atomic<int32_t> noWarning{0};
    std::atomic<int32_t> suppressed{0};
};
SampleCancelState& GetSampleCancelState();
// Back to the start values (tests, and the end of an operation).
void ResetSampleCancelState();

// True when a pointer's block crossing should run the check.
bool SampleCancelCheckWanted();
inline bool SampleContinueFlag() { return GetSampleCancelState().continueFlag.load(std::memory_order_relaxed) != 0; }
void CheckCancelOperation(VPointer* vp);
