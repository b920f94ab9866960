#include "platform/kernel/Handles.h"
#include "platform/kernel/LastError.h"
#include "platform/kernel/Sync.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <vector>

namespace
{
using halmora::kernel::KernelObject;
using halmora::kernel::ObjectKind;

// A kind from outside the kernel stand-in, as the file stand-in registers its files.
struct ForeignObject final : KernelObject
{
    explicit ForeignObject(bool* destroyed) : destroyed_(destroyed) {}
    ~ForeignObject() override { *destroyed_ = true; }
    ObjectKind Kind() const override { return ObjectKind::File; }
    bool* destroyed_;
};

TEST(Handles, OneCloseHandleForEveryKindAndStaleHandlesStayInvalid)
{
    const size_t openBefore = halmora::kernel::OpenHandleCount();
    bool destroyed = false;
    HANDLE file = halmora::kernel::RegisterObject(std::make_shared<ForeignObject>(&destroyed));
    ASSERT_NE(file, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    EXPECT_NE(halmora::kernel::LookupObjectAs<ForeignObject>(file, ObjectKind::File), nullptr);
    EXPECT_EQ(halmora::kernel::LookupObjectAs<ForeignObject>(file, ObjectKind::Event), nullptr) << "wrong kind";
    EXPECT_EQ(WaitForSingleObject(file, 0), WAIT_FAILED) << "a file is not waitable here";

    EXPECT_TRUE(CloseHandle(file));
    EXPECT_TRUE(destroyed);
    // The slot is reused by the next object, but the old handle must not reach it.
    HANDLE event = CreateEventA(nullptr, TRUE, TRUE, nullptr);
    ASSERT_NE(event, nullptr);
    EXPECT_NE(event, file);
    SetLastError(0);
    EXPECT_FALSE(CloseHandle(file));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_FALSE(SetEvent(file));
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);
    EXPECT_TRUE(CloseHandle(event));
    EXPECT_EQ(halmora::kernel::OpenHandleCount(), openBefore);

    for (HANDLE bad : {HANDLE{nullptr}, reinterpret_cast<HANDLE>(uintptr_t{0x12345678})})
    {
        SetLastError(0);
        EXPECT_FALSE(CloseHandle(bad));
        EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    }
    EXPECT_TRUE(CloseHandle(GetCurrentThread())) << "pseudo-handles close as a no-op";
}

TEST(Handles, ManyHandlesStayDistinctAcrossTheTablesGrowth)
{
    const size_t openBefore = halmora::kernel::OpenHandleCount();
    std::vector<HANDLE> events;
    for (int i = 0; i < 700; ++i) events.push_back(CreateEventA(nullptr, TRUE, i % 2, nullptr));
    std::vector<HANDLE> sorted = events;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(std::unique(sorted.begin(), sorted.end()), sorted.end());
    for (int i = 0; i < 700; ++i)
        ASSERT_EQ(WaitForSingleObject(events[i], 0), i % 2 ? WAIT_OBJECT_0 : WAIT_TIMEOUT) << i;
    for (HANDLE h : events) EXPECT_TRUE(CloseHandle(h));
    EXPECT_EQ(halmora::kernel::OpenHandleCount(), openBefore);
}

TEST(Handles, ObjectOutlivesItsHandleWhileAWaitHoldsIt)
{
    HANDLE event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    HANDLE started = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    DWORD result = 0;
    std::thread waiter([&] {
        SetEvent(started);
        result = WaitForSingleObject(event, 200);
    });
    WaitForSingleObject(started, INFINITE);
    // Closing while the other thread may be waiting: its wait ends by its time-out, safely.
    EXPECT_TRUE(CloseHandle(event));
    waiter.join();
    EXPECT_TRUE(result == WAIT_TIMEOUT || result == WAIT_FAILED);
    CloseHandle(started);
}

TEST(LastError, IsPerThread)
{
    SetLastError(ERROR_ACCESS_DENIED);
    DWORD seenByOther = 1;
    std::thread other([&] {
        seenByOther = GetLastError();
        SetLastError(ERROR_MOD_NOT_FOUND);
    });
    other.join();
    EXPECT_EQ(seenByOther, ERROR_SUCCESS);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
}
} // namespace
