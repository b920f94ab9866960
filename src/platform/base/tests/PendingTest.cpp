#include "platform/base/Pending.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <vector>

// Through an alias, so that this test is not listed as a pending neighbour.
#define MARKER_UNDER_TEST HALMORA_PENDING

namespace
{
int PendingNeighbour()
{
    MARKER_UNDER_TEST("PendingNeighbour");
    return 0;
}

TEST(Pending, LogsOncePerNameFromAnyThread)
{
    testing::internal::CaptureStderr();
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([] {
            for (int k = 0; k < 100; ++k) PendingNeighbour();
        });
    for (auto& t : threads) t.join();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("pending: PendingNeighbour"), std::string::npos);
    EXPECT_EQ(err.find("PendingNeighbour"), err.rfind("PendingNeighbour")) << "logged once";
    const auto names = halmora::pending::ReachedNames();
    EXPECT_EQ(std::count(names.begin(), names.end(), "PendingNeighbour"), 1);
}
} // namespace

#define RT_MARKER_UNDER_TEST HALMORA_PENDING_RT

namespace
{
int RealTimeNeighbour()
{
    RT_MARKER_UNDER_TEST("RealTimeNeighbour");
    return 0;
}

TEST(Pending, RealTimeStandInsWriteNothingUntilTheMainThreadReports)
{
    testing::internal::CaptureStderr();
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([] {
            for (int k = 0; k < 100; ++k) RealTimeNeighbour();
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "nothing written on the calling threads";

    testing::internal::CaptureStderr();
    halmora::pending::ReportRealTimeReached();
    halmora::pending::ReportRealTimeReached();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("pending: RealTimeNeighbour"), std::string::npos);
    EXPECT_EQ(err.find("RealTimeNeighbour"), err.rfind("RealTimeNeighbour")) << "reported once";
    const auto names = halmora::pending::ReachedNames();
    EXPECT_EQ(std::count(names.begin(), names.end(), "RealTimeNeighbour"), 1);
}
} // namespace
