#include "platform/res/ResourceDir.h"
#include "platform/res/StringTable.h"

#include <gtest/gtest.h>

#include <cstring>

using halmora::res::StringTable;

namespace
{
TEST(StringTable, ParsesEscapesAndReportsBadLines)
{
    StringTable t;
    t.LoadText("# comment\n"
               "\n"
               "100\tFile not found\\nTry again\r\n"
               "101\tTab\\there, backslash \\\\ and \\q\n"
               "100\tsecond definition\n"
               "abc\tnot a number\n"
               "70000\ttoo large\n"
               "102 missing tab\n"
               "103\t\n",
               "test.tsv");
    ASSERT_NE(t.Find(100), nullptr);
    EXPECT_EQ(*t.Find(100), "File not found\nTry again");
    EXPECT_EQ(*t.Find(101), "Tab\there, backslash \\ and \\q");
    EXPECT_EQ(*t.Find(103), "");
    EXPECT_EQ(t.Find(102), nullptr);
    ASSERT_EQ(t.errors().size(), 4u);
    EXPECT_NE(t.errors()[0].find("test.tsv:5: id 100 is already defined at test.tsv:3"), std::string::npos);
}

TEST(StringTable, ProgramTablesLoadWithoutErrors)
{
    StringTable t;
    ASSERT_TRUE(t.LoadFolder(halmora::res::ResourceDir() + "/strings"));
    for (const auto& e : t.errors()) ADD_FAILURE() << e;
}

TEST(StringTable, LoadStringCopiesWithinTheBuffer)
{
    // Id 1 is the program's name in every build.
    char buf[64];
    const int n = LoadStringA(nullptr, 1, buf, sizeof buf);
    EXPECT_EQ(n, static_cast<int>(std::strlen(buf)));
    EXPECT_STREQ(buf, "Halmora");

    char small[4];
    std::memset(small, 'X', sizeof small);
    EXPECT_EQ(LoadStringA(nullptr, 1, small, sizeof small), 3);
    EXPECT_STREQ(small, "Hal");
    EXPECT_EQ(LoadStringA(nullptr, 1, small, 0), 0);
    EXPECT_EQ(LoadStringA(nullptr, 65535, buf, sizeof buf), 0);
    EXPECT_STREQ(buf, "");
}
} // namespace
