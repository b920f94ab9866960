#include "platform/profile/PrivateProfile.h"

#include "TempConfig.h"

#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace
{
using profiletest::TempConfig;

const char* const kSample = "; comment line\r\n"
                            "stray=before any section\r\n"
                            "[General]\r\n"
                            "  Name  =  Halmora  \r\n"
                            "Quoted=\"  spaced  \"\r\n"
                            "Single='x'\r\n"
                            "Unbalanced=\"abc\r\n"
                            "Empty=\r\n"
                            "NoEquals\r\n"
                            "Num=42abc\r\n"
                            "Neg=-17\r\n"
                            "Plus=+5\r\n"
                            "Big=4294967295\r\n"
                            "Text=abc\r\n"
                            "QuotedNum=\"12\"\r\n"
                            "name=duplicate\r\n"
                            "[ second ]\r\n"
                            "k = v\r\n"
                            "[general]\r\n"
                            "Name=later section\r\n"
                            "[Utf]\r\n"
                            "Wort=Gr\xC3\xBC\xC3\x9F" "e\r\n";

class PrivateProfile : public TempConfig
{
protected:
    void SetUp() override
    {
        TempConfig::SetUp();
        file = root + "/sample.ini";
        WriteFile(file, kSample);
    }
    std::string file;
};

// A list result as a vector of its strings, checking the double NUL.
std::vector<std::string> SplitList(const char* buf, DWORD returned)
{
    std::vector<std::string> out;
    for (DWORD i = 0; i < returned; i += static_cast<DWORD>(std::strlen(buf + i)) + 1) out.emplace_back(buf + i);
    EXPECT_EQ(buf[returned], '\0');
    return out;
}

TEST_F(PrivateProfile, StringLookupRules)
{
    struct Case
    {
        const char* section;
        const char* key;
        const char* def;
        DWORD size;
        const char* text;
        DWORD result;
    };
    const Case cases[] = {
        {"general", "NAME", "d", 64, "Halmora", 7},          // case, blanks, first duplicate wins
        {"General", "Quoted", "d", 64, "  spaced  ", 10},     // quotes removed, inner blanks kept
        {"General", "Single", "d", 64, "x", 1},
        {"General", "Unbalanced", "d", 64, "\"abc", 4},       // one quote is text
        {"General", "Empty", "dflt", 64, "", 0},              // present but empty: not the default
        {"General", "NoEquals", "dflt", 64, "", 0},
        {"General", "Missing", "  dflt  \t", 64, "  dflt", 6}, // default loses trailing blanks only
        {"General", "Missing", nullptr, 64, "", 0},
        {"Nowhere", "Name", "d", 64, "d", 1},
        {"second", "K", "d", 64, "v", 1},                      // blanks around the section name
        {"", "stray", "d", 64, "d", 1},                        // lines before any section
        {"General", "Name", "d", 4, "Hal", 3},                 // cut value: nSize-1
        {"General", "Missing", "abcdef", 3, "ab", 2},          // cut default
        {"Utf", "Wort", "d", 4, "Gr", 2},                      // never half a character
        {"Utf", "Wort", "d", 64, "Gr\xC3\xBC\xC3\x9F" "e", 7},
    };
    for (const Case& c : cases)
    {
        char buf[64];
        std::memset(buf, 'X', sizeof buf);
        EXPECT_EQ(GetPrivateProfileStringA(c.section, c.key, c.def, buf, c.size, file.c_str()), c.result)
            << c.section << "/" << c.key;
        EXPECT_STREQ(buf, c.text) << c.section << "/" << c.key;
    }
    char buf[4] = "abc";
    EXPECT_EQ(GetPrivateProfileStringA("General", "Name", "d", buf, 0, file.c_str()), 0u);
    EXPECT_STREQ(buf, "abc");
}

TEST_F(PrivateProfile, IntegerRules)
{
    struct Case
    {
        const char* key;
        UINT expected;
    };
    const Case cases[] = {{"Num", 42u},   {"Neg", static_cast<UINT>(-17)}, {"Plus", 5u},
                          {"Big", 0xFFFFFFFFu}, {"Text", 99u},         {"Empty", 99u},
                          {"QuotedNum", 12u},   {"Missing", 99u}};
    for (const Case& c : cases) EXPECT_EQ(GetPrivateProfileIntA("General", c.key, 99, file.c_str()), c.expected) << c.key;
}

TEST_F(PrivateProfile, ListsEndInTwoNulsAndCutToSizeMinusTwo)
{
    char buf[256];
    DWORD n = GetPrivateProfileStringA(nullptr, "ignored", "d", buf, sizeof buf, file.c_str());
    EXPECT_EQ(SplitList(buf, n), (std::vector<std::string>{"General", "second", "Utf"}));
    EXPECT_EQ(GetPrivateProfileSectionNamesA(buf, sizeof buf, file.c_str()), n);

    n = GetPrivateProfileStringA("GENERAL", nullptr, "d", buf, sizeof buf, file.c_str());
    EXPECT_EQ(SplitList(buf, n), (std::vector<std::string>{"Name", "Quoted", "Single", "Unbalanced", "Empty",
                                                           "NoEquals", "Num", "Neg", "Plus", "Big", "Text",
                                                           "QuotedNum"}));

    n = GetPrivateProfileSectionA("second", buf, sizeof buf, file.c_str());
    EXPECT_EQ(n, 4u);
    EXPECT_EQ(std::memcmp(buf, "k=v\0", 5), 0);

    // "General\0" fits in 10 with the closing NUL; "second" does not.
    std::memset(buf, 'X', sizeof buf);
    EXPECT_EQ(GetPrivateProfileSectionNamesA(buf, 10, file.c_str()), 8u);
    EXPECT_EQ(std::memcmp(buf, "General\0\0\0", 10), 0);
    std::memset(buf, 'X', sizeof buf);
    EXPECT_EQ(GetPrivateProfileStringA(nullptr, nullptr, nullptr, buf, 5, file.c_str()), 3u);
    EXPECT_EQ(std::memcmp(buf, "Gen\0\0", 5), 0);

    // Missing file or section: an empty list.
    std::memset(buf, 'X', sizeof buf);
    EXPECT_EQ(GetPrivateProfileSectionNamesA(buf, sizeof buf, (root + "/none.ini").c_str()), 0u);
    EXPECT_EQ(std::memcmp(buf, "\0\0", 2), 0);
    EXPECT_EQ(GetPrivateProfileStringA("Nowhere", nullptr, "d", buf, sizeof buf, file.c_str()), 0u);
    EXPECT_EQ(buf[0], '\0');
}

TEST_F(PrivateProfile, WritesChangeOnlyWhatTheyMust)
{
    // A plain name goes to the user's folder, which is created on the first write.
    const std::string path = UserFolder() + "/new.ini";
    struct Step
    {
        const char* section;
        const char* key;
        const char* value;
        const char* file;
    };
    const Step steps[] = {
        {"Sec", "Key", "Value", "[Sec]\r\nKey=Value\r\n"},
        {"Sec", "Second", " two ", "[Sec]\r\nKey=Value\r\nSecond= two \r\n"},
        {"Other", "a", "1", "[Sec]\r\nKey=Value\r\nSecond= two \r\n[Other]\r\na=1\r\n"},
        {"SEC", "KEY", "new", "[Sec]\r\nKey=new\r\nSecond= two \r\n[Other]\r\na=1\r\n"},
        {"sec", "second", nullptr, "[Sec]\r\nKey=new\r\n[Other]\r\na=1\r\n"},
        {"Sec", "Gone", nullptr, "[Sec]\r\nKey=new\r\n[Other]\r\na=1\r\n"},
        {"sec", nullptr, "ignored", "[Other]\r\na=1\r\n"},
        {"Missing", nullptr, nullptr, "[Other]\r\na=1\r\n"},
    };
    for (const Step& s : steps)
    {
        EXPECT_TRUE(WritePrivateProfileStringA(s.section, s.key, s.value, "new.ini"));
        EXPECT_EQ(ReadFile(path), s.file) << s.section << "/" << (s.key ? s.key : "(null)");
    }
    char buf[16];
    GetPrivateProfileStringA("Other", "a", "", buf, sizeof buf, "NEW.INI"); // case-insensitive file name
    EXPECT_STREQ(buf, "1");
}

TEST_F(PrivateProfile, KeepsLayoutLineBreaksAndUntouchedBytes)
{
    const std::string path = root + "/layout.ini";
    WriteFile(path, "; settings\n[A]\nx = 1 ; not a comment\n\n[B]\ny=\x8D\x8A\n\n[C]\nz=3");
    ASSERT_TRUE(WritePrivateProfileStringA("A", "added", "2", path.c_str()));
    ASSERT_TRUE(WritePrivateProfileStringA("c", "w", "4", path.c_str()));
    EXPECT_EQ(ReadFile(path), "; settings\n[A]\nx = 1 ; not a comment\nadded=2\n\n[B]\ny=\x8D\x8A\n\n[C]\nz=3\nw=4\n");
    char buf[16];
    GetPrivateProfileStringA("B", "y", "", buf, sizeof buf, path.c_str());
    EXPECT_STREQ(buf, "\x8D\x8A");
}

TEST_F(PrivateProfile, SectionWriteReplacesEntries)
{
    ASSERT_TRUE(WritePrivateProfileSectionA("second", "a = 1\0b=2\0\0", file.c_str()));
    char buf[64];
    const DWORD n = GetPrivateProfileSectionA("Second", buf, sizeof buf, file.c_str());
    EXPECT_EQ(SplitList(buf, n), (std::vector<std::string>{"a=1", "b=2"}));
    ASSERT_TRUE(WritePrivateProfileSectionA("Fresh", "k=v\0\0", file.c_str()));
    EXPECT_EQ(GetPrivateProfileIntA("fresh", "k", 0, file.c_str()), 0u);
    GetPrivateProfileStringA("fresh", "k", "", buf, sizeof buf, file.c_str());
    EXPECT_STREQ(buf, "v");
    ASSERT_TRUE(WritePrivateProfileSectionA("fresh", nullptr, file.c_str()));
    EXPECT_EQ(GetPrivateProfileStringA("fresh", "k", "", buf, sizeof buf, file.c_str()), 0u);
}

TEST_F(PrivateProfile, RefusesWritesThatWouldCorruptOrCannotLand)
{
    const std::string before = ReadFile(file);
    EXPECT_FALSE(WritePrivateProfileStringA("General", "Name", "two\r\n[Injected]", file.c_str()));
    EXPECT_FALSE(WritePrivateProfileStringA("General", "Na\nme", "x", file.c_str()));
    EXPECT_FALSE(WritePrivateProfileStringA(nullptr, "k", "v", file.c_str()));
    EXPECT_EQ(ReadFile(file), before);
    EXPECT_FALSE(WritePrivateProfileStringA("S", "k", "v", (root + "/no/such/folder/x.ini").c_str()));
}

TEST_F(PrivateProfile, CacheFollowsChangesMadeOutside)
{
    char buf[32];
    GetPrivateProfileStringA("General", "Text", "", buf, sizeof buf, file.c_str());
    ASSERT_STREQ(buf, "abc");

    // Edited in place with a new size, then replaced by rename with the same size.
    WriteFile(file, "[General]\nText=changed\n");
    GetPrivateProfileStringA("General", "Text", "", buf, sizeof buf, file.c_str());
    EXPECT_STREQ(buf, "changed");
    WriteFile(file + ".new", "[General]\nText=CHANGED\n");
    std::filesystem::rename(file + ".new", file);
    GetPrivateProfileStringA("General", "Text", "", buf, sizeof buf, file.c_str());
    EXPECT_STREQ(buf, "CHANGED");
    std::filesystem::remove(file);
    EXPECT_EQ(GetPrivateProfileStringA("General", "Text", "gone", buf, sizeof buf, file.c_str()), 4u);
}

TEST_F(PrivateProfile, ReadsAndKeepsUtf16WithBom)
{
    const std::string path = root + "/wide.ini";
    // "[S]\r\nk=\u00e9\r\n" in UTF-16 LE with its BOM.
    const std::string utf16("\xFF\xFE[\0S\0]\0\r\0\n\0k\0=\0\xE9\0\r\0\n\0", 22);
    WriteFile(path, utf16);
    char buf[16];
    EXPECT_EQ(GetPrivateProfileStringA("s", "K", "", buf, sizeof buf, path.c_str()), 2u);
    EXPECT_STREQ(buf, "\xC3\xA9");
    ASSERT_TRUE(WritePrivateProfileStringA("S", "n", "1", path.c_str()));
    EXPECT_EQ(ReadFile(path), utf16 + std::string("n\0=\0" "1\0\r\0\n\0", 10));
}

TEST_F(PrivateProfile, ConcurrentWritersLoseNothing)
{
    const std::string path = root + "/shared.ini";
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 10; ++i)
            {
                const std::string key = "k" + std::to_string(t) + "_" + std::to_string(i);
                WritePrivateProfileStringA("S", key.c_str(), key.c_str(), path.c_str());
                char buf[16];
                GetPrivateProfileStringA("S", key.c_str(), "", buf, sizeof buf, path.c_str());
                EXPECT_EQ(buf, key);
            }
        });
    for (auto& th : threads) th.join();
    halmora::profile::DropProfileCache();
    char buf[1024];
    const DWORD n = GetPrivateProfileStringA("S", nullptr, "", buf, sizeof buf, path.c_str());
    EXPECT_EQ(SplitList(buf, n).size(), 40u);
}
} // namespace

namespace
{
TEST_F(PrivateProfile, TheUserProfileIsWinIniInTheUsersFolder)
{
    ASSERT_TRUE(WriteProfileStringA("Devices", "Port", "7"));
    EXPECT_EQ(ReadFile(UserFolder() + "/win.ini"), "[Devices]\r\nPort=7\r\n");
    char buf[16];
    EXPECT_EQ(GetProfileStringA("devices", "port", "x", buf, sizeof buf), 1u);
    EXPECT_STREQ(buf, "7");
    EXPECT_EQ(GetProfileIntA("Devices", "Port", 0), 7u);
    EXPECT_EQ(GetProfileIntA("Devices", "Missing", -3), static_cast<UINT>(-3));
}
} // namespace
