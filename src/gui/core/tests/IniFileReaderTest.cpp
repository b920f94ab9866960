#include "gui/core/IniFileReader.h"

#include "osal/tests/TempFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace
{
std::string Value(CYQIniFileReader& r, const char* section, const char* key, const char* def = "<none>")
{
    char buffer[256];
    r.GetProfileString(section, key, def, buffer, sizeof buffer);
    return buffer;
}

// Opens a file of `text` and writes it back at once (force): the text a save produces.
std::string RoundTrip(OsalTempFolder& folder, const std::string& name, const std::string& text)
{
    const std::string path = folder.Write(name, text);
    CYQIniFileReader reader;
    EXPECT_TRUE(reader.Open(path.c_str()));
    EXPECT_TRUE(reader.Save(nullptr, 0, "_out", true));
    return OsalTempFolder::Read(folder.Path() + name.substr(0, name.find('.')) + "_out.ini");
}
} // namespace

TEST(IniFileReader, ParsesKeysValuesAndKeptLines)
{
    CYQIniFileReader r;
    ASSERT_TRUE(r.LoadFromText("before=header\r\n"
                               "[ Main ]\r\n"
                               "  spaced key  =   spaced value  \r\n"
                               "formula=a=b\r\n"
                               "=starts with equals\r\n"
                               "no equals here\n"
                               "empty=\r"
                               "quoted=\"\"\n"
                               "single=\"\n"
                               "twice=\"\"x\"\"\n"
                               "dup=1\n"
                               "DUP=2\n"
                               "[]\n"
                               "[main]\n"
                               "late=3\n",
                               -1));
    struct Case
    {
        const char* section;
        const char* key;
        const char* expected;
    };
    const Case cases[] = {
        {"main", "spaced key", "spaced value"},
        {"MAIN", "Formula", "a=b"},
        {"main", "empty", ""},
        {"main", "quoted", ""},
        {"main", "single", "\""},
        {"main", "twice", "x"}, // one level on parsing, the second on reading
        {"main", "dup", "2"},
        {"main", "late", "3"}, // a repeated header merges into the first section
        {"main", "before", "<none>"},
        {"main", "no equals here", "<none>"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Value(r, c.section, c.key), c.expected) << c.key;

    char buffer[64];
    EXPECT_EQ(r.GetProfileString("main", "empty", "dflt", buffer, sizeof buffer), 0u);
    EXPECT_EQ(r.GetProfileInt("main", "empty", 7), 0);
    EXPECT_EQ(r.GetProfileInt("main", "missing", 7), 7);
    EXPECT_EQ(r.GetProfileInt("main", "dup", 7), 2);
    YqOSAL::YqString s;
    r.GetString("main", "twice", "", s);
    EXPECT_STREQ(s.c_str(), "x");
    // Through GetSection the second quote level stays.
    std::vector<char> section(512);
    r.GetSection("main", section.data(), static_cast<DWORD>(section.size()));
    bool sawTwice = false;
    for (const char* p = section.data(); *p; p += std::strlen(p) + 1)
        sawTwice |= std::string(p) == "twice=\"x\"";
    EXPECT_TRUE(sawTwice);
    EXPECT_FALSE(r.HasSection("before"));
}

TEST(IniFileReader, NameListsFollowTheProfileRules)
{
    CYQIniFileReader r;
    ASSERT_TRUE(r.LoadFromText("[a]\nx=1\n;note\n[b]\n", -1));
    char buffer[64];
    EXPECT_EQ(r.GetProfileString(nullptr, nullptr, "", buffer, sizeof buffer), 5u);
    EXPECT_EQ(std::string(buffer, 5), std::string("a\0b\0\0", 5));
    EXPECT_EQ(r.GetSectionNames(nullptr, 0), 5u);

    char small[4] = {'?', '?', '?', '?'};
    EXPECT_EQ(r.GetSectionNames(small, sizeof small), 2u);
    EXPECT_EQ(std::string(small, 4), std::string("a\0\0\0", 4));

    // Keys of a section include the kept lines.
    const DWORD n = r.GetProfileString("a", nullptr, "", buffer, sizeof buffer);
    EXPECT_EQ(std::string(buffer, n), std::string("x\0#1\0\0", 6));

    char key[16], value[16];
    ASSERT_TRUE(r.GetFirstKey("a", key, value, sizeof key));
    EXPECT_STREQ(key, "x");
    EXPECT_FALSE(r.GetNextKey("a", key, value, sizeof key)); // the comment is skipped

    // A value cut by a small buffer.
    char three[3];
    EXPECT_EQ(r.GetProfileString("a", "x", "", three, sizeof three), 1u);
    ASSERT_TRUE(r.WriteProfileString("a", "long", "abcdef"));
    EXPECT_EQ(r.GetProfileString("a", "long", "", three, sizeof three), 2u);
    EXPECT_STREQ(three, "ab");
}

TEST(IniFileReader, WriteBackKeepsCommentsAndDuplicatesInPlace)
{
    OsalTempFolder folder;
    const std::string text = "; top comment\r\n"
                             "\r\n"
                             "[one]\r\n"
                             "a=1\r\n"
                             "\r\n"
                             "# inside\r\n"
                             "a=2\r\n"
                             "[two]\r\n"
                             "b=\r\n"
                             "[one]\r\n"
                             "c=3\r\n";
    // The second [one] reopens the first: its new key c is kept, with the header, where the
    // lines stood (after [two]'s entries); the duplicate a=2 stays as a line too.
    EXPECT_EQ(RoundTrip(folder, "f.ini", text), "; top comment\r\n"
                                                "\r\n"
                                                "[one]\r\n"
                                                "a=2\r\n"
                                                "# inside\r\n"
                                                "a=2\r\n"
                                                "\r\n"
                                                "[two]\r\n"
                                                "b=\r\n"
                                                "[one]\r\n"
                                                "c=3\r\n"
                                                "\r\n");
}

TEST(IniFileReader, IncludesReadAndWriteBackAsDirectives)
{
    OsalTempFolder folder;
    folder.Write("parts/colours.ini", "red=255 0 0\r\n[more]\r\nz=26\r\n");
    folder.Write("empty.ini", "");
    const std::string main = folder.Write("main.ini", "[s]\r\n"
                                                      "a=1\r\n"
                                                      "$include <parts/colours.ini>\r\n"
                                                      "c=3\r\n"
                                                      "$include <missing.ini>\r\n"
                                                      "$include <empty.ini>\r\n");
    CYQIniFileReader r;
    ASSERT_TRUE(r.Open(main.c_str()));
    EXPECT_EQ(Value(r, "s", "red"), "255 0 0");
    EXPECT_EQ(Value(r, "s", "a"), "1");
    EXPECT_EQ(Value(r, "more", "z"), "26");
    // The included file left [more] current: c belongs to it.
    EXPECT_EQ(Value(r, "more", "c"), "3");
    ASSERT_EQ(r.GetWarnings().size(), 1u) << "the missing include";
    EXPECT_NE(r.GetWarnings()[0].find("missing.ini"), std::string::npos);

    ASSERT_TRUE(r.Save(nullptr, 0, "_out", true));
    EXPECT_EQ(OsalTempFolder::Read((folder.Path() + "main_out.ini")), "[s]\r\n"
                                                              "a=1\r\n"
                                                              "$include <parts/colours.ini>\r\n"
                                                              "c=3\r\n"
                                                              "$include <missing.ini>\r\n"
                                                              "$include <empty.ini>\r\n"
                                                              "\r\n");
}

TEST(IniFileReader, RefusesCyclesEscapesAndDeepNesting)
{
    OsalTempFolder folder;
    folder.Write("skin/self.ini", "[s]\nk=1\n$include <self.ini>\n");
    folder.Write("skin/a.ini", "[s]\n$include <b.ini>\na=1\n");
    folder.Write("skin/b.ini", "$include <a.ini>\nb=1\n");
    folder.Write("outside.ini", "[s]\nsecret=1\n");
    folder.Write("skin/escape.ini", "[s]\n$include <../outside.ini>\n$include <" + (folder.Path() + "outside.ini") + ">\n");
    std::string chain;
    for (int i = 0; i <= CYQIniFileReader::kMaxIncludeDepth + 1; ++i)
        folder.Write("skin/d" + std::to_string(i) + ".ini",
                     "k" + std::to_string(i) + "=1\n$include <d" + std::to_string(i + 1) + ".ini>\n");

    struct Case
    {
        const char* file;
        const char* reason;
        size_t warnings;
    };
    const Case cases[] = {
        {"skin/self.ini", "cycle", 1},
        {"skin/a.ini", "cycle", 1},
        {"skin/escape.ini", "outside", 2},
        {"skin/d0.ini", "deeper", 1},
    };
    for (const Case& c : cases)
    {
        CYQIniFileReader r;
        ASSERT_TRUE(r.Open((folder.Path() + c.file).c_str())) << c.file;
        ASSERT_EQ(r.GetWarnings().size(), c.warnings) << c.file;
        for (const std::string& w : r.GetWarnings())
            EXPECT_NE(w.find(c.reason), std::string::npos) << w;
    }
    CYQIniFileReader a;
    ASSERT_TRUE(a.Open((folder.Path() + "skin/a.ini").c_str()));
    EXPECT_EQ(Value(a, "s", "a"), "1");
    EXPECT_EQ(Value(a, "s", "b"), "1");
    CYQIniFileReader escape;
    ASSERT_TRUE(escape.Open((folder.Path() + "skin/escape.ini").c_str()));
    EXPECT_EQ(Value(escape, "s", "secret"), "<none>");

    // Text from memory has no folder: it includes nothing.
    CYQIniFileReader memory;
    ASSERT_TRUE(memory.LoadFromText("[s]\n$include <a.ini>\n", -1));
    EXPECT_EQ(memory.GetWarnings().size(), 1u);
}

TEST(IniFileReader, OverlongLinesAreKeptButNotRead)
{
    OsalTempFolder folder;
    const std::string longValue(CYQIniFileReader::kMaxLineLength, 'v');
    const std::string text = "[s]\r\nlong=" + longValue + "\r\nshort=1\r\n";
    const std::string path = folder.Write("long.ini", text);
    CYQIniFileReader r;
    ASSERT_TRUE(r.Open(path.c_str()));
    EXPECT_EQ(Value(r, "s", "long"), "<none>");
    EXPECT_EQ(Value(r, "s", "short"), "1");
    EXPECT_EQ(r.GetWarnings().size(), 1u);
    ASSERT_TRUE(r.Save(nullptr, 0, "_out", true));
    EXPECT_EQ(OsalTempFolder::Read((folder.Path() + "long_out.ini")), text + "\r\n");
}

TEST(IniFileReader, Utf16FilesAreReadAndSavedOnlyAsAnsiOnRequest)
{
    OsalTempFolder folder;
    const std::u16string wide = u"[s]\r\nname=Gr\u00FC\u00DFe\r\n";
    std::string bytes = "\xFF\xFE";
    for (char16_t c : wide)
    {
        bytes += static_cast<char>(c & 0xFF);
        bytes += static_cast<char>(c >> 8);
    }
    const std::string path = folder.Write("wide.ini", bytes);
    {
        CYQIniFileReader r;
        ASSERT_TRUE(r.Open(path.c_str()));
        EXPECT_EQ(r.GetEncoding(), IniEncodingUtf16LE);
        EXPECT_EQ(Value(r, "s", "name"), "Gr\xC3\xBC\xC3\x9F" "e");
        ASSERT_TRUE(r.WriteProfileString("s", "added", "1"));
        EXPECT_FALSE(r.Save(nullptr, 0, nullptr, false)); // would be UTF-16: refused
    } // the automatic save writes nothing either
    EXPECT_EQ(OsalTempFolder::Read(path), bytes);
    {
        CYQIniFileReader r;
        ASSERT_TRUE(r.Open(path.c_str()));
        ASSERT_TRUE(r.WriteProfileString("s", "added", "1"));
        ASSERT_TRUE(r.Save(nullptr, IniEncodingAnsi, nullptr, false));
    }
    EXPECT_EQ(OsalTempFolder::Read(path), "[s]\r\nname=Gr\xC3\xBC\xC3\x9F" "e\r\nadded=1\r\n\r\n");

    // A reader saves UTF-16 big-endian when asked, mark first.
    CYQIniFileReader big;
    ASSERT_TRUE(big.Open((folder.Path() + "big.ini").c_str()));
    ASSERT_TRUE(big.WriteProfileString("s", "k", "v"));
    ASSERT_TRUE(big.Save(nullptr, IniEncodingUtf16BE, nullptr, false));
    EXPECT_EQ(OsalTempFolder::Read((folder.Path() + "big.ini")).substr(0, 6), std::string("\xFE\xFF\0[\0s", 6));
}

TEST(IniFileReader, SavesCreateFilesAndRefreshTheCache)
{
    OsalTempFolder folder;
    const std::string path = (folder.Path() + "new.ini");
    {
        CYQIniFileReader r;
        ASSERT_TRUE(r.Open(path.c_str()));
        EXPECT_TRUE(r.IsOpen());
        ASSERT_TRUE(r.WriteProfileString("s", "k", "v"));
    } // written by the destructor
    EXPECT_EQ(OsalTempFolder::Read(path), "[s]\r\nk=v\r\n\r\n");
    {
        CYQIniFileReader r;
        ASSERT_TRUE(r.Open(path.c_str()));
        ASSERT_TRUE(r.WriteProfileString("s", "k", "changed"));
        ASSERT_TRUE(r.Save(nullptr, 0, nullptr, false));
    }
    // Another reader of the same path sees the saved text, from the cache.
    folder.Write("new.ini", "[s]\r\nk=edited outside\r\n");
    CYQIniFileReader again;
    ASSERT_TRUE(again.Open(path.c_str()));
    EXPECT_EQ(Value(again, "s", "k"), "changed");
    IniFileCache::Remove(path.c_str());
    ASSERT_TRUE(again.Open(path.c_str()));
    EXPECT_EQ(Value(again, "s", "k"), "edited outside");

    CYQIniFileReader closed;
    EXPECT_FALSE(closed.Save(nullptr, 0, nullptr, true));
    EXPECT_EQ(closed.GetFilePath(), nullptr);
}

TEST(IniFileReader, EditsMergesAndIncludedValuesStayInMemory)
{
    OsalTempFolder folder;
    folder.Write("inc.ini", "[shared]\r\nx=1\r\ny=2\r\n");
    const std::string path = folder.Write("edit.ini", "[own]\r\na=1\r\nb=2\r\n$include <inc.ini>\r\n");
    CYQIniFileReader r;
    ASSERT_TRUE(r.Open(path.c_str()));
    ASSERT_TRUE(r.WriteProfileString("own", "a", "10"));
    ASSERT_TRUE(r.WriteProfileString("own", "b", nullptr));
    ASSERT_TRUE(r.WriteProfileString("own", "missing", nullptr));
    ASSERT_TRUE(r.WriteProfileString("shared", "x", "changed")); // from the include: memory only
    ASSERT_TRUE(r.WriteProfileString("gone", nullptr, nullptr));
    ASSERT_TRUE(r.WriteSection("block", "p=1\0q=2\0"));
    EXPECT_FALSE(r.WriteSection("block", "p=1\0broken\0"));
    EXPECT_EQ(Value(r, "block", "p"), "1");

    CYQIniFileReader other;
    ASSERT_TRUE(other.LoadFromText("[block]\nq=20\nr=30\n[fresh]\nf=1\n", -1));
    ASSERT_TRUE(r.Merge(other));
    EXPECT_EQ(Value(r, "block", "q"), "20");
    EXPECT_EQ(Value(r, "fresh", "f"), "1");
    EXPECT_EQ(Value(r, "shared", "x"), "changed");

    ASSERT_TRUE(r.Save(nullptr, 0, "_out", false));
    EXPECT_EQ(OsalTempFolder::Read((folder.Path() + "edit_out.ini")), "[own]\r\n"
                                                              "a=10\r\n"
                                                              "\r\n"
                                                              "$include <inc.ini>\r\n"
                                                              "\r\n"
                                                              "[block]\r\n"
                                                              "p=1\r\n"
                                                              "q=20\r\n"
                                                              "r=30\r\n"
                                                              "\r\n"
                                                              "[fresh]\r\n"
                                                              "f=1\r\n"
                                                              "\r\n");
    EXPECT_EQ(OsalTempFolder::Read((folder.Path() + "inc.ini")), "[shared]\r\nx=1\r\ny=2\r\n");

    // Deleting the included section's first key moves nothing into the main file.
    ASSERT_TRUE(r.WriteProfileString("shared", nullptr, nullptr));
    ASSERT_TRUE(r.Save(nullptr, 0, "_out2", false));
    EXPECT_EQ(OsalTempFolder::Read((folder.Path() + "edit_out2.ini")).find("$include"), std::string::npos);
}

TEST(IniFileReader, QueriesOnAClosedReaderAnswerNothing)
{
    CYQIniFileReader r;
    char buffer[8] = "x";
    EXPECT_EQ(r.GetProfileString("s", "k", "dflt", buffer, sizeof buffer), 4u);
    EXPECT_STREQ(buffer, "dflt");
    EXPECT_EQ(r.GetProfileInt("s", "k", 5), 5);
    EXPECT_EQ(r.GetSectionNames(buffer, sizeof buffer), 0u);
    EXPECT_FALSE(r.WriteProfileString("s", "k", "v"));
    EXPECT_FALSE(r.Merge(r));
    EXPECT_EQ(r.GetMemoryUsage(false), 0u);
    ASSERT_TRUE(r.LoadFromText("[s]\nk=v\n", -1));
    EXPECT_TRUE(r.LoadFromText("[t]\nk=v\n", -1)); // an open reader stays as it is
    EXPECT_FALSE(r.HasSection("t"));
    EXPECT_GT(r.GetMemoryUsage(false), 0u);
}

TEST(IniFileReader, LookupObserverSeesEveryKeyQuery)
{
    std::vector<std::string> missed;
    CYQIniFileReader::SetLookupObserver([&](const char*, const char* section, const char* key, bool found) {
        if (!found)
            missed.push_back(std::string(section) + "/" + key);
    });
    CYQIniFileReader r;
    ASSERT_TRUE(r.LoadFromText("[s]\nk=v\n", -1));
    Value(r, "s", "k");
    Value(r, "s", "absent");
    r.GetProfileInt("t", "n", 0);
    CYQIniFileReader::SetLookupObserver(nullptr);
    EXPECT_EQ(missed, (std::vector<std::string>{"s/absent", "t/n"}));
}

TEST(IniFileReader, ReadersOnSeveralThreadsShareTheCacheWhileOneSaves)
{
    OsalTempFolder folder;
    const std::string shared = folder.Write("shared.ini", "[s]\r\nv=0\r\n");
    folder.Write("inc.ini", "w=inc\r\n");
    const std::string other = folder.Write("other.ini", "[s]\r\n$include <inc.ini>\r\n");
    std::atomic<bool> stop{false};
    std::atomic<int> bad{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < 3; ++t)
        readers.emplace_back([&] {
            while (!stop)
            {
                CYQIniFileReader a, b;
                a.Open(shared.c_str());
                b.Open(other.c_str());
                if (Value(a, "s", "v").find_first_not_of("0123456789") != std::string::npos ||
                    Value(b, "s", "w") != "inc")
                    ++bad;
            }
        });
    CYQIniFileReader writer;
    ASSERT_TRUE(writer.Open(shared.c_str()));
    for (int i = 1; i <= 200; ++i)
    {
        writer.WriteProfileString("s", "v", std::to_string(i).c_str());
        ASSERT_TRUE(writer.Save(nullptr, 0, nullptr, false));
    }
    stop = true;
    for (std::thread& t : readers)
        t.join();
    EXPECT_EQ(bad, 0);
    EXPECT_EQ(Value(writer, "s", "v"), "200");
}
