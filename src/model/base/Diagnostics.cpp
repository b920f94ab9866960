#include "model/base/Diagnostics.h"

#include <algorithm>
#include <array>
#include <atomic>

namespace halmora::model
{
namespace
{
std::atomic<int64_t> g_count{0};
// The slot of message n is n modulo the ring's size; a reader that races a writer may see the
// newer text in a slot, which is harmless for what it is used for.
std::array<std::atomic<const char*>, kRecentDiagnostics> g_recent{};
} // namespace

void CountDiagnosticMessage(const char* text)
{
    const int64_t n = g_count.fetch_add(1, std::memory_order_acq_rel);
    g_recent[static_cast<size_t>(n % kRecentDiagnostics)].store(text, std::memory_order_release);
}

int64_t DiagnosticMessageCount()
{
    return g_count.load(std::memory_order_acquire);
}

std::vector<std::string> DiagnosticMessagesSince(int64_t count)
{
    const int64_t now = DiagnosticMessageCount();
    std::vector<std::string> texts;
    for (int64_t n = std::max({count, now - kRecentDiagnostics, int64_t{0}}); n < now; ++n)
    {
        const auto& slot = g_recent[static_cast<size_t>(n % kRecentDiagnostics)];
        const char* text = slot.load(std::memory_order_acquire);
        texts.emplace_back(text ? text : "");
    }
    return texts;
}
} // namespace halmora::model
