#include "platform/mfc/CString.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
TEST(CString, ConstructionAndConversion)
{
    EXPECT_STREQ(CString(static_cast<LPCSTR>(nullptr)), "");
    EXPECT_STREQ(CString("abc", 2), "ab");
    EXPECT_STREQ(CString('x', 3), "xxx");
    EXPECT_STREQ(CString(u"Gr\u00fc\u00dfe \U0001F600"), "Gr\xC3\xBC\xC3\x9F" "e \xF0\x9F\x98\x80");
    // A pointer value below 65536 is a string resource id; id 1 is the program's name.
    EXPECT_STREQ(CString(reinterpret_cast<LPCSTR>(1)), "Halmora");
    EXPECT_STREQ(CString(reinterpret_cast<LPCSTR>(65535)), "");
    CString s;
    EXPECT_TRUE(s.LoadString(1));
    EXPECT_FALSE(s.LoadString(65535));
    EXPECT_STREQ(s, "Halmora");

    CString a = "one";
    CString b = a; // an independent copy
    b.SetAt(0, 'O');
    b.SetAt(99, '!');
    EXPECT_STREQ(a, "one");
    EXPECT_STREQ(b, "One");
    EXPECT_EQ(b[1], 'n');
    EXPECT_EQ(b.GetAt(3), '\0');
    EXPECT_STREQ(a + "-" + b + '!' + CString(u"\u00e9"), "one-One!\xC3\xA9");
    a += a;
    EXPECT_STREQ(a, "oneone");
    a.Empty();
    EXPECT_TRUE(a.IsEmpty());
}

TEST(CString, Comparisons)
{
    const CString s = "Beta";
    EXPECT_TRUE(s == "Beta");
    EXPECT_TRUE("Beta" == s);
    EXPECT_TRUE(s != "beta");
    EXPECT_TRUE(s < "Gamma");
    EXPECT_TRUE(CString("Alpha") < s);
    EXPECT_EQ(s.Compare("Beta"), 0);
    EXPECT_LT(s.Compare("Betb"), 0);
    EXPECT_GT(s.Compare(nullptr), 0);
    EXPECT_EQ(s.CompareNoCase("bETA"), 0);
    EXPECT_LT(s.CompareNoCase("BETAMAX"), 0);
    // Bytes above 0x7F sort after ASCII, as with strcmp.
    EXPECT_GT(CString("\xC3\xA9").Compare("z"), 0);
}

TEST(CString, MidLeftRightClamp)
{
    struct Case
    {
        const char* op;
        int a;
        int b;
        const char* expected;
    };
    const Case cases[] = {
        {"Mid", 2, 3, "cde"}, {"Mid", -5, 2, "ab"}, {"Mid", 4, 99, "efg"}, {"Mid", 7, 1, ""},
        {"Mid", 99, 1, ""},   {"Mid", 2, -1, ""},   {"Mid", 1, 0x7FFFFFFF, "bcdefg"},
        {"Mid1", 5, 0, "fg"}, {"Mid1", -1, 0, "abcdefg"}, {"Mid1", 8, 0, ""},
        {"Left", 3, 0, "abc"}, {"Left", -1, 0, ""}, {"Left", 99, 0, "abcdefg"},
        {"Right", 3, 0, "efg"}, {"Right", -1, 0, ""}, {"Right", 99, 0, "abcdefg"},
    };
    const CString s = "abcdefg";
    for (const Case& c : cases)
    {
        const std::string op = c.op;
        const CString r = op == "Mid"    ? s.Mid(c.a, c.b)
                          : op == "Mid1" ? s.Mid(c.a)
                          : op == "Left" ? s.Left(c.a)
                                         : s.Right(c.a);
        EXPECT_STREQ(r, c.expected) << c.op << "(" << c.a << ", " << c.b << ")";
    }
}

TEST(CString, FindFamily)
{
    const CString s = "a,b;c,,d";
    struct Case
    {
        int found;
        int expected;
    };
    const Case cases[] = {
        {s.Find(','), 1},         {s.Find(',', 2), 5},        {s.Find(',', -3), 1},
        {s.Find('x'), -1},        {s.Find(',', 8), -1},       {s.Find(",,"), 5},
        {s.Find(",", 6), 6},      {s.Find("d", 99), -1},      {s.Find(""), 0},
        {s.ReverseFind(','), 6},  {s.ReverseFind('x'), -1},   {s.FindOneOf(";d"), 3},
        {s.FindOneOf("xyz"), -1}, {s.FindOneOf(""), -1},
    };
    for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(cases[i].found, cases[i].expected) << "case " << i;
}

TEST(CString, EditingOperations)
{
    CString s = "one two one";
    EXPECT_EQ(s.Replace("one", "three"), 2);
    EXPECT_STREQ(s, "three two three");
    EXPECT_EQ(s.Replace("", "x"), 0);
    EXPECT_EQ(s.Replace("three", nullptr), 2);
    EXPECT_STREQ(s, " two ");
    EXPECT_EQ(s.Replace(' ', '_'), 2);
    EXPECT_EQ(s.Remove('_'), 2);
    EXPECT_STREQ(s, "two");
    EXPECT_EQ(s.Insert(0, '['), 4);
    EXPECT_EQ(s.Insert(99, "]"), 5);
    EXPECT_EQ(s.Insert(-3, s.GetString() + 1), 9); // its own text as the argument
    EXPECT_STREQ(s, "two][two]");
    EXPECT_EQ(s.Delete(3, 2), 7);
    EXPECT_EQ(s.Delete(-1), 6);
    EXPECT_EQ(s.Delete(4, 99), 4);
    EXPECT_EQ(s.Delete(9, 1), 4);
    EXPECT_STREQ(s, "wotw");
    CString u = "MiXed \xC3\x89t\xC3\xA9";
    EXPECT_STREQ(u.MakeUpper(), "MIXED \xC3\x89T\xC3\xA9");
    EXPECT_STREQ(u.MakeLower(), "mixed \xC3\x89t\xC3\xA9");
}

TEST(CString, TrimAndSpan)
{
    struct Case
    {
        const char* op;
        const char* arg;
        const char* input;
        const char* expected;
    };
    const Case cases[] = {
        {"Trim", nullptr, " \t\r\n x y \v\f", "x y"},
        {"TrimLeft", nullptr, "  x  ", "x  "},
        {"TrimRight", nullptr, "  x  ", "  x"},
        {"Trim", "x", "xxaxbxx", "axb"},
        {"TrimLeft", "x", "xxaxx", "axx"},
        {"TrimRight", "x", "xxaxx", "xxa"},
        {"Trim", "-+", "+-a+b-+", "a+b"},
        {"TrimLeft", "-+", "+-a+", "a+"},
        {"TrimRight", "-+", "+a-+", "+a"},
        {"Trim", "", "  a  ", "  a  "},
        {"SpanIncluding", "0123456789", "2024-01", "2024"},
        {"SpanIncluding", "abc", "xabc", ""},
        {"SpanExcluding", ";,", "key;rest", "key"},
        {"SpanExcluding", ";,", "nothing", "nothing"},
    };
    for (const Case& c : cases)
    {
        CString s = c.input;
        const std::string op = c.op;
        const bool single = c.arg && std::strlen(c.arg) == 1;
        if (op == "Trim") !c.arg ? s.Trim() : single ? s.Trim(c.arg[0]) : s.Trim(c.arg);
        else if (op == "TrimLeft") !c.arg ? s.TrimLeft() : single ? s.TrimLeft(c.arg[0]) : s.TrimLeft(c.arg);
        else if (op == "TrimRight") !c.arg ? s.TrimRight() : single ? s.TrimRight(c.arg[0]) : s.TrimRight(c.arg);
        else if (op == "SpanIncluding") s = s.SpanIncluding(c.arg);
        else s = s.SpanExcluding(c.arg);
        EXPECT_STREQ(s, c.expected) << c.op << " on \"" << c.input << "\"";
    }
}

TEST(CString, Tokenize)
{
    struct Case
    {
        const char* input;
        const char* delimiters;
        int start;
        std::vector<std::string> tokens;
    };
    const Case cases[] = {
        {"a,b;;c", ",;", 0, {"a", "b", "c"}},
        {";;lead and trail;;", ";", 0, {"lead and trail"}},
        {"a,b,c", ",", 2, {"b", "c"}},
        {",,,", ",", 0, {}},
        {"", ",", 0, {}},
        {"whole, string", "", 0, {"whole, string"}},
        {"abc", ",", 9, {}},
        {"abc", ",", -1, {}},
    };
    for (const Case& c : cases)
    {
        const CString s = c.input;
        std::vector<std::string> got;
        int pos = c.start;
        for (int guard = 0; guard < 10; ++guard)
        {
            const CString token = s.Tokenize(c.delimiters, pos);
            if (pos == -1)
            {
                EXPECT_TRUE(token.IsEmpty());
                break;
            }
            got.emplace_back(token.GetString());
        }
        EXPECT_EQ(got, c.tokens) << "\"" << c.input << "\" from " << c.start;
    }
}

TEST(CString, FormatUsesThePlatformRules)
{
    struct Case
    {
        CString text;
        const char* expected;
    };
    CString appended = "n=";
    appended.AppendFormat("%ld/%s", static_cast<LONG>(-2), "x");
    CString fromId;
    fromId.Format(1u);
    const std::string longText(1000, 'z');
    CString longOne;
    longOne.Format("[%s]", longText.c_str());
    CString fresh = "old text";
    fresh.Format("%d", 7);
    CString wide;
    wide.Format("%S|%5.2f|%I64d|%lu", u"\u00e9", 3.14159, static_cast<int64_t>(1) << 40, 0xFFFFFFFFu);
    const Case cases[] = {
        {appended, "n=-2/x"},
        {fromId, "Halmora"},
        {fresh, "7"},
        {wide, "\xC3\xA9| 3.14|1099511627776|4294967295"},
    };
    for (const Case& c : cases) EXPECT_STREQ(c.text, c.expected);
    EXPECT_EQ(longOne.GetLength(), 1002);
    EXPECT_EQ(longOne.Right(2), CString("z]"));
}

TEST(CString, GetBufferAndReleaseBuffer)
{
    struct Case
    {
        const char* initial;
        int bufferLength;
        const char* written; // copied with its NUL to the start of the buffer, or nullptr
        int release;
        const char* expected;
        int length;
    };
    const Case cases[] = {
        {"abc", 10, "hello", -1, "hello", 5},       // -1 measures to the NUL
        {"abc", 10, nullptr, -1, "abc", 3},         // growing keeps the text
        {"abcdef", 2, "xy", -1, "xy", 2},           // a smaller request keeps the whole buffer
        {"abc", 10, "hello", 2, "he", 2},           // an explicit length
        {"abc", 4, "wxyz", 99, "wxyz", 4},          // never past the buffer
        {"", 0, nullptr, -1, "", 0},
    };
    for (const Case& c : cases)
    {
        CString s = c.initial;
        LPSTR p = s.GetBuffer(c.bufferLength);
        if (c.written) std::memcpy(p, c.written, std::strlen(c.written) + 1);
        s.ReleaseBuffer(c.release);
        EXPECT_STREQ(s, c.expected) << c.initial << " / " << (c.written ? c.written : "(nothing)");
        EXPECT_EQ(s.GetLength(), c.length);
    }
    CString s;
    LPSTR p = s.GetBufferSetLength(3);
    std::memcpy(p, "a\0c", 3);
    EXPECT_EQ(s.GetLength(), 3);
    s.ReleaseBuffer();
    EXPECT_EQ(s.GetLength(), 1);
}
} // namespace
