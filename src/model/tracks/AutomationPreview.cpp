#include "model/tracks/AutomationPreview.h"

#include "model/records/AutomationCurve.h"

#include <atomic>

namespace halmora::model
{
namespace
{
std::atomic<bool> g_automationPreview{false};
} // namespace

bool IsAutomationPreviewOn() { return g_automationPreview.load(std::memory_order_acquire); }

void SetAutomationPreview(bool on) { g_automationPreview.store(on, std::memory_order_release); }

bool IsEntryEditFlagged(const SampleInfo*, const AutomationCurve* curve)
{
    return curve && (curve->ac_Flags & kCurveEditFlagged) && IsAutomationPreviewOn();
}
} // namespace halmora::model
