#include "osal/MemIniInterface.h"

#include "TempFolder.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// A fixture file with two sections of the same name, blanks around keys and values, a
// comment behind a header, a header with blanks inside, "#" and ";" lines, an empty value,
// numbers with trailing letters, and a zero byte with a key behind it.
const std::string kMemIniFixture = std::string(
    "; comment\r\n"
    "[Main]\r\n"
    "first=1\r\n"
    "  indented=2\r\n"
    "spaced \t=  value with = sign \t\r\n"
    "#hash=3\r\n"
    ";semi=4\r\n"
    "empty=\r\n"
    "digits=42abc\r\n"
    "letters=abc42\r\n"
    "pi=3.25\r\n"
    "both=from first\r\n"
    "\r\n\r\n"
    "[Other] trailing comment\r\n"
    "key=other\r\n"
    "[ Blank ]\r\n"
    "key=blank\r\n"
    "[main]\r\n"
    "both=from second\r\n"
    "onlysecond=2nd\r\n"
    "last=end\r\n") + std::string(1, '\0') + "hidden=yes\r\n";

class MemIniTest : public ::testing::Test
{
protected:
    OsalTempFolder tmp;
    std::string path = tmp.Write("fixture.ini", kMemIniFixture);

    static std::string Get(MemIniInterface& ini, const char* section, const char* key, const char* def = nullptr)
    {
        char out[256];
        ini.GetString(section, key, def, out, sizeof out);
        return out;
    }
};

TEST_F(MemIniTest, LineRules)
{
    for (int remember : {0, 1})
    {
        MemIniInterface ini(path.c_str(), 0, remember);
        EXPECT_EQ(Get(ini, "MAIN", "FIRST"), "1");
        EXPECT_EQ(Get(ini, "Main", "indented", "none"), "none"); // leading blanks stay in the key
        EXPECT_EQ(Get(ini, "Main", "  indented"), "2");
        EXPECT_EQ(Get(ini, "Main", "spaced  "), "value with = sign");
        EXPECT_EQ(Get(ini, "Main", "#hash"), "3");
        EXPECT_EQ(Get(ini, "Main", ";semi", "none"), "none");
        EXPECT_EQ(Get(ini, "Other", "key"), "other");
        EXPECT_EQ(Get(ini, "Blank", "key", "none"), "none");
        EXPECT_EQ(Get(ini, " Blank ", "key"), "blank");
        EXPECT_EQ(Get(ini, "Main", "hidden", "none"), "none"); // behind the zero byte
        EXPECT_EQ(Get(ini, "Missing", "key"), "");

        char out[8] = "x";
        EXPECT_EQ(ini.GetString("Main", "empty", nullptr, out, sizeof out), 0);
        EXPECT_STREQ(out, "");
        EXPECT_EQ(ini.GetString("Main", "spaced", nullptr, out, 6), 5); // cut to the buffer
        EXPECT_STREQ(out, "value");

        EXPECT_EQ(ini.GetInt("Main", "empty", 7), 7);
        EXPECT_EQ(ini.GetInt("Main", "digits", 7), 42);
        EXPECT_EQ(ini.GetInt("Main", "letters", 7), 7);
        EXPECT_DOUBLE_EQ(ini.GetDouble("Main", "pi", 0.0), 3.25);
        EXPECT_DOUBLE_EQ(ini.GetDouble("Main", "letters", 1.5), 1.5);
    }
}

TEST_F(MemIniTest, RememberModeWrapsAroundAndFollowsDuplicateSections)
{
    MemIniInterface ini(path.c_str(), 0, 1);
    // A key of the second [main] moves the remembered place behind it...
    EXPECT_EQ(Get(ini, "Main", "last"), "end");
    // ...a key before that place is still found by wrapping around...
    EXPECT_EQ(Get(ini, "Main", "first"), "1");
    EXPECT_EQ(Get(ini, "Main", "onlysecond"), "2nd");
    // A key of both sections standing before the remembered place is met first in the first
    // section when the scan wraps around.
    EXPECT_EQ(Get(ini, "Main", "both"), "from first");

    // Without remember mode the scan starts at the section header matched last: after a
    // lookup that matched the second section, a key of both comes from the second one.
    MemIniInterface plain(path.c_str(), 0, 0);
    EXPECT_EQ(Get(plain, "Main", "both"), "from first");
    EXPECT_EQ(Get(plain, "Main", "onlysecond"), "2nd");
    EXPECT_EQ(Get(plain, "Main", "both"), "from second");
    EXPECT_EQ(Get(plain, "Main", "first"), "1");
}

TEST_F(MemIniTest, LoadLimitsAndFailures)
{
    MemIniInterface cut(path.c_str(), 10, 0); // "; comment\r" only
    EXPECT_TRUE(cut.IsLoaded());
    EXPECT_EQ(Get(cut, "Main", "first", "none"), "none");
    MemIniInterface longer(path.c_str(), 30, 0); // up to "first=1"
    EXPECT_EQ(Get(longer, "Main", "first"), "1");

    MemIniInterface missing((tmp.Path() + "nope.ini").c_str(), 0, 0);
    EXPECT_FALSE(missing.IsLoaded());
    EXPECT_EQ(missing.GetInt("Main", "first", -5), -5);

    MemIniInterface empty(tmp.Write("empty.ini", "").c_str(), 0, 0);
    EXPECT_STREQ(empty.GetPath(), (tmp.Path() + "empty.ini").c_str());
    EXPECT_EQ(Get(empty, "a", "b", "d"), "d");

    MemIniInterface freed(path.c_str(), 0, 0);
    freed.Free();
    EXPECT_EQ(Get(freed, "Main", "first", "gone"), "gone");

    // A line longer than 1023 characters is cut for parsing: its value ends there.
    const std::string longValue(1100, 'v');
    MemIniInterface longLine(tmp.Write("long.ini", "[S]\nk=" + longValue + "\nnext=1\n").c_str(), 0, 0);
    char out[2048];
    EXPECT_EQ(longLine.GetString("S", "k", nullptr, out, sizeof out), 1021);
    EXPECT_EQ(longLine.GetInt("S", "next", 0), 1);
}
} // namespace
