#include "gui/core/ValueTable.h"

#include <gtest/gtest.h>

namespace
{
CYQValueTable NoteTable()
{
    CYQValueTable table;
    const CYQValueTable::Entry c4{60, "C4"};
    const CYQValueTable::Entry empty{0, ""};
    table.AddEntry(&c4);
    table.AddEntry(&empty);
    return table;
}

std::vector<std::pair<uint32_t, float>> PointsOf(const CYQValueBuffer& buffer)
{
    std::vector<std::pair<uint32_t, float>> out;
    for (const auto& p : buffer.m_points)
        out.emplace_back(p.index, p.value);
    return out;
}
} // namespace

TEST(ValueTable, TextsAndValues)
{
    CYQValueTable table = NoteTable();
    struct Case
    {
        const char* text;
        bool toText;
        bool ok;
        const char* expected;
    };
    const Case cases[] = {
        {"60.0", true, true, "60 C4"},
        {"61", true, false, "61"},
        {"C4", true, false, "C4"},
        {"c4", false, true, "60"},
        {"C4 and more", false, true, "60"},
        {"61.4", false, true, "61"},
        {"D5", false, false, "D5"},
        {"", false, true, "0"}, // an entry with an empty text
    };
    for (const Case& c : cases)
    {
        CString text(c.text);
        EXPECT_EQ(c.toText ? table.ValueToText(text) : table.TextToValue(text), c.ok) << c.text;
        EXPECT_STREQ(text.GetString(), c.expected) << c.text;
    }
    EXPECT_FALSE(table.AddEntry(nullptr));

    CYQValueTable decimals;
    decimals.SetPatterns(nullptr, "%.1f");
    CString seven("7");
    EXPECT_TRUE(decimals.TextToValue(seven));
    EXPECT_STREQ(seven.GetString(), "7.0");
    // A format that is not one number conversion is refused.
    decimals.SetPatterns("[<STR>]", "%s%n");
    CString eight("8");
    EXPECT_TRUE(decimals.TextToValue(eight));
    EXPECT_STREQ(eight.GetString(), "8.0");
    CString empty("");
    EXPECT_FALSE(decimals.TextToValue(empty));
}

TEST(ValueBuffer, InterpolatesBetweenPoints)
{
    CYQValueBuffer ramp;
    ramp.AddPoint(0, 0.0f);
    ramp.AddPoint(4, 8.0f);
    ASSERT_TRUE(ramp.Interpolate());
    EXPECT_EQ(PointsOf(ramp), (std::vector<std::pair<uint32_t, float>>{{0, 0}, {1, 2}, {2, 4}, {3, 6}}));
    EXPECT_EQ(ramp.m_count, 4);

    CYQValueBuffer neighbours;
    neighbours.AddPoint(5, 1.0f);
    neighbours.AddPoint(6, 3.0f);
    ASSERT_TRUE(neighbours.Interpolate());
    EXPECT_EQ(PointsOf(neighbours), (std::vector<std::pair<uint32_t, float>>{{5, 1}}));

    CYQValueBuffer unsorted;
    unsorted.AddPoint(3, 1.0f);
    unsorted.AddPoint(1, 0.0f);
    unsorted.AddPoint(2, 5.0f);
    EXPECT_FALSE(unsorted.m_sorted);
    ASSERT_TRUE(unsorted.Interpolate());
    EXPECT_EQ(PointsOf(unsorted), (std::vector<std::pair<uint32_t, float>>{{1, 0}, {2, 5}}));

    CYQValueBuffer clamped;
    clamped.m_clamp = true;
    clamped.m_maxIndex = 100;
    clamped.m_minValue = -1.0f;
    clamped.m_maxValue = 1.0f;
    clamped.AddPoint(150, 5.0f);
    EXPECT_EQ(clamped.m_points[0].index, 100u);
    EXPECT_EQ(clamped.m_points[0].value, 1.0f);
    EXPECT_FALSE(clamped.Interpolate()); // one point
}
