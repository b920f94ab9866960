#include "model/base/Diagnostics.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace halmora::model
{
namespace
{
// Counted from several threads, every message is counted once; only the last ones keep their
// text, oldest first.
TEST(Diagnostics, CountsFromAnyThreadAndKeepsTheLastTexts)
{
    const int64_t start = DiagnosticMessageCount();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([] {
            for (int i = 0; i < 100; ++i)
                CountDiagnosticMessage("threaded");
        });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(DiagnosticMessageCount(), start + 400);

    static const char* const kTexts[] = {"a", "b", "c"};
    const int64_t before = DiagnosticMessageCount();
    for (int i = 0; i < kRecentDiagnostics + 2; ++i)
        CountDiagnosticMessage(kTexts[i % 3]);
    const std::vector<std::string> recent = DiagnosticMessagesSince(before);
    ASSERT_EQ(recent.size(), static_cast<size_t>(kRecentDiagnostics));
    EXPECT_EQ(recent.front(), "c"); // messages 0 and 1 ("a", "b") fell out of the ring
    EXPECT_EQ(recent.back(), kTexts[(kRecentDiagnostics + 1) % 3]);
    EXPECT_TRUE(DiagnosticMessagesSince(DiagnosticMessageCount()).empty());
}
} // namespace
} // namespace halmora::model
