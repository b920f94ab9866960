#include "tempo/CorviArrays.h"

#include <gtest/gtest.h>

#include <vector>

namespace halmora
{
namespace
{
TEST(CorviArrays, CapacityGrowsByFourThenAnEighth)
{
    CCorviposArray a;
    std::vector<int32_t> capacities;
    for (int32_t i = 0; i < 1000; ++i)
    {
        if (capacities.empty() || capacities.back() != a.GetCapacity())
            capacities.push_back(a.GetCapacity());
        ASSERT_EQ(a.Add(int64_t{i} * 10), i);
    }
    const std::vector<int32_t> start(capacities.begin(), capacities.begin() + 5);
    EXPECT_EQ(start, (std::vector<int32_t>{0, 1, 5, 9, 13}));
    EXPECT_EQ(a.GetAt(999), 9990);
    a.RemoveAll();
    EXPECT_EQ(a.GetSize(), 0);
    EXPECT_EQ(a.GetCapacity(), 0);
    a.FreeExtra();
    EXPECT_EQ(a.GetCapacity(), 0);
}

TEST(CorviArrays, InsertAtMovesAndFills)
{
    CCorviDoubleArray a;
    a.Add(1.0);
    a.Add(2.0);
    ASSERT_TRUE(a.InsertAt(0, 7.5, 3));
    ASSERT_EQ(a.GetSize(), 5);
    const double expected[5] = {7.5, 7.5, 7.5, 1.0, 2.0};
    for (int32_t i = 0; i < 5; ++i)
        EXPECT_EQ(a.GetAt(i), expected[i]);
    ASSERT_TRUE(a.InsertAt(7, 3.0, 1)); // beyond the end: grows with zeros between
    EXPECT_EQ(a.GetSize(), 8);
    EXPECT_EQ(a.GetAt(5), 0.0);
    EXPECT_EQ(a.GetAt(7), 3.0);
    a.FreeExtra();
    EXPECT_EQ(a.GetCapacity(), 8);
}

TEST(CorviArrays, SerialisedFormRoundTripsWithBothCountForms)
{
    for (const int32_t count : {0, 5, 0xFFFE, 70000})
    {
        CCorviposArray a;
        for (int32_t i = 0; i < count; ++i)
            a.Add(int64_t{i} * 1000003 - 7);
        std::vector<uint8_t> bytes;
        a.StoreTo(bytes);
        const size_t header = count < 0xFFFF ? 2 : 6;
        ASSERT_EQ(bytes.size(), header + 8 * static_cast<size_t>(count));
        if (count >= 0xFFFF)
        {
            EXPECT_EQ(bytes[0], 0xFF);
            EXPECT_EQ(bytes[1], 0xFF);
        }
        CCorviposArray b;
        size_t offset = 0;
        ASSERT_TRUE(b.LoadFrom(bytes.data(), bytes.size(), &offset));
        EXPECT_EQ(offset, bytes.size());
        ASSERT_EQ(b.GetSize(), count);
        for (int32_t i = 0; i < count; ++i)
            ASSERT_EQ(b.GetAt(i), a.GetAt(i));
    }
}

// The count comes from outside: one that the bytes cannot hold is refused before anything
// is allocated.
TEST(CorviArrays, CountsBeyondTheBytesAreRefused)
{
    CCorviposArray a;
    a.Add(42);
    const std::vector<uint8_t> cases[] = {
        {},
        {0x05},
        {0x02, 0x00, 1, 2, 3, 4, 5, 6, 7, 8},
        {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F},
        {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
    };
    for (const auto& bytes : cases)
    {
        size_t offset = 0;
        EXPECT_FALSE(a.LoadFrom(bytes.data(), bytes.size(), &offset)) << bytes.size();
        EXPECT_EQ(a.GetSize(), 1);
        EXPECT_EQ(a.GetAt(0), 42);
    }
}
} // namespace
} // namespace halmora
