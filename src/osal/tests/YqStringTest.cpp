#include "osal/YqString.h"

#include "platform/mfc/CString.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

using YqOSAL::YqString;
using YqOSAL::YqStringList;

namespace
{
std::vector<std::string> YqStrListToVector(const YqStringList& list)
{
    std::vector<std::string> out;
    for (const YqString& s : list)
        out.emplace_back(s.c_str());
    return out;
}

const char* YqStrRes(unsigned id)
{
    return reinterpret_cast<const char*>(static_cast<uintptr_t>(id));
}
} // namespace

TEST(YqString, EmptyStringsShareOneRepresentationThatNeverOwnsABuffer)
{
    YqString a;
    YqString b(a);
    YqString c(static_cast<const char*>(nullptr));
    YqString d("");
    YqString e('x', 0);
    YqString f("abc");
    f.Empty();
    YqString g("abc");
    g = "";
    for (const YqString* s : {&b, &c, &d, &e, &f, &g})
    {
        EXPECT_TRUE(s->SharesBufferWith(a));
        EXPECT_EQ(s->GetCapacity(), 0);
    }
    EXPECT_STREQ(a.c_str(), "");
}

TEST(YqString, CopiesShareUntilOneChanges)
{
    YqString a("hello");
    YqString b(a);
    EXPECT_TRUE(b.SharesBufferWith(a));
    b.MakeUpper();
    EXPECT_FALSE(b.SharesBufferWith(a));
    EXPECT_STREQ(a, "hello");
    EXPECT_STREQ(b, "HELLO");
    YqString c;
    c = a;
    c += "!";
    EXPECT_STREQ(a, "hello");
    EXPECT_STREQ(c, "hello!");
}

TEST(YqString, CapacityClassesAndExactGrowthAbove512)
{
    YqString s(std::string(64, 'a').c_str());
    EXPECT_EQ(s.GetCapacity(), 64);
    s += "b";
    EXPECT_EQ(s.GetCapacity(), 128);
    EXPECT_EQ(s.GetLength(), 65);
    YqString big('x', 513);
    EXPECT_EQ(big.GetCapacity(), 513);
    big += 'y';
    EXPECT_EQ(big.GetCapacity(), 514);
    YqString one;
    one = 'q';
    EXPECT_EQ(one.GetCapacity(), 64);
    EXPECT_STREQ(one, "q");
}

TEST(YqString, PoolBlocksAreReusedAfterRelease)
{
    {
        YqString warm('w', 200); // makes sure the 256 pool has a chunk
    }
    auto before = YqOSAL::GetStringPoolStats(256);
    {
        std::vector<YqString> many;
        for (int i = 0; i < 100; ++i)
            many.emplace_back('z', 200);
        auto during = YqOSAL::GetStringPoolStats(256);
        EXPECT_EQ(during.freeBlocks + 100, before.freeBlocks + (during.chunks - before.chunks) * 64);
    }
    auto after = YqOSAL::GetStringPoolStats(256);
    EXPECT_EQ(after.freeBlocks, before.freeBlocks + (after.chunks - before.chunks) * 64);
}

TEST(YqString, Pieces)
{
    const YqString s("abcdef");
    struct Case
    {
        const char* what;
        YqString got;
        const char* want;
    };
    const Case cases[] = {
        {"Mid(-3,2)", s.Mid(-3, 2), "ab"},
        {"Mid(4,10)", s.Mid(4, 10), "ef"},
        {"Mid(7,1)", s.Mid(7, 1), ""},
        {"Mid(6,1)", s.Mid(6, 1), ""},
        {"Mid(2)", s.Mid(2), "cdef"},
        {"Mid(1,-5)", s.Mid(1, -5), ""},
        {"Left(-1)", s.Left(-1), ""},
        {"Left(2)", s.Left(2), "ab"},
        {"Left(6)", s.Left(6), "abcdef"},
        {"Right(2)", s.Right(2), "ef"},
        {"Right(10)", s.Right(10), "abcdef"},
        {"Right(-4)", s.Right(-4), ""},
        {"SpanExcluding(dc)", s.SpanExcluding("dc"), "ab"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(c.got, c.want) << c.what;
    EXPECT_TRUE(s.Right(10).SharesBufferWith(s));
    EXPECT_TRUE(s.Mid(0).SharesBufferWith(s));
    EXPECT_FALSE(s.Left(2).SharesBufferWith(s));
}

TEST(YqString, Searches)
{
    const YqString s("abcab");
    EXPECT_EQ(s.Find('b'), 1);
    EXPECT_EQ(s.Find('b', 2), 4);
    EXPECT_EQ(s.Find('b', -9), 1);
    EXPECT_EQ(s.Find('b', 20), -1);
    EXPECT_EQ(YqString().Find('a'), -1);
    EXPECT_EQ(s.Find("ab", 1), 3);
    EXPECT_EQ(s.Find("", 5), 5);
    EXPECT_EQ(s.Find("", 6), -1);
    EXPECT_EQ(s.Find("zz"), -1);
    EXPECT_EQ(s.ReverseFind('a'), 3);
    EXPECT_EQ(s.ReverseFindOneOf("ca"), 3);
    EXPECT_EQ(s.ReverseFindOneOf("x"), -1);
    EXPECT_EQ(YqString("Hello World").FindNoCase(YqString("WORLD")), 6);
    EXPECT_TRUE(s.StartsWith("abc"));
    EXPECT_FALSE(s.StartsWith(""));
    EXPECT_FALSE(s.StartsWith("abcabc"));
    EXPECT_TRUE(s.EndsWith("cab"));
    EXPECT_FALSE(s.EndsWith(""));
    EXPECT_FALSE(s.EndsWith("xab"));
}

TEST(YqString, MultibyteCharactersAreNeverSplit)
{
    // "é" is C3 A9 in the ANSI code page; A9 must not be seen on its own.
    YqString s("x\xC3\xA9y\xA9");
    EXPECT_EQ(s.Find('\xA9'), 4); // only the stray byte at the end
    EXPECT_EQ(s.GetCharCount(), 4);
    YqString r(s);
    EXPECT_EQ(r.Replace('\xA9', '!'), 1);
    EXPECT_STREQ(r, "x\xC3\xA9y!");
    YqString m(s);
    EXPECT_EQ(m.Remove('\xA9'), 1);
    EXPECT_STREQ(m, "x\xC3\xA9y");
    YqString t("\xC3\xA9\xC3\xA9 ab");
    t.TrimLeft("\xC3\xA9");
    EXPECT_STREQ(t, " ab");
    YqString u("abc\xC3\xA9");
    u.MakeUpper();
    EXPECT_STREQ(u, "ABC\xC3\xA9");
}

TEST(YqString, Changes)
{
    YqString d("abcdef");
    EXPECT_EQ(d.Delete(2, 100), 6);
    EXPECT_STREQ(d, "ab");
    EXPECT_EQ(d.Delete(5, 1), 2);
    EXPECT_EQ(d.Delete(-1, 1), 2);
    EXPECT_STREQ(d, "b");

    YqString i("ace");
    EXPECT_EQ(i.Insert(1, "b"), 4);
    EXPECT_EQ(i.Insert(99, "f"), 5);
    EXPECT_EQ(i.Insert(-3, ">"), 6);
    EXPECT_STREQ(i, ">abcef");
    EXPECT_EQ(i.Insert(2, ""), 6);

    YqString t("  \t x y \n");
    YqString t2(t);
    t.Trim();
    EXPECT_STREQ(t, "x y");
    t2.TrimRight();
    EXPECT_STREQ(t2, "  \t x y");
    YqString c("--a--");
    c.TrimLeft('-');
    EXPECT_STREQ(c, "a--");
    c.TrimRight("-");
    EXPECT_STREQ(c, "a");
    c.TrimRight(static_cast<const char*>(nullptr));
    EXPECT_STREQ(c, "a");

    YqString rem("a.b.c");
    EXPECT_EQ(rem.Remove('.'), 2);
    EXPECT_STREQ(rem, "abc");
    EXPECT_EQ(rem.Replace('a', 'a'), 0);
}

TEST(YqString, ReplaceTextGrowsToTheExactLength)
{
    // 60 bytes with 10 'a's; the tail behind the last 'a' stays as it was.
    std::string text;
    for (int k = 0; k < 10; ++k)
        text += "a12345";
    YqString s(text.c_str());
    YqString shared(s);
    ASSERT_EQ(s.GetLength(), 60);
    EXPECT_EQ(s.Replace("a", "xyz"), 10);
    EXPECT_EQ(s.GetLength(), 80);
    EXPECT_EQ(s.GetCapacity(), 128);
    EXPECT_STREQ(s.Right(8), "xyz12345");
    EXPECT_STREQ(shared, text.c_str());

    YqString o("aaaa");
    EXPECT_EQ(o.Replace("aa", "a"), 2); // occurrences never overlap
    EXPECT_STREQ(o, "aa");
    YqString n("abab");
    EXPECT_EQ(n.Replace("b", "bb"), 2); // a new text is never searched again
    EXPECT_STREQ(n, "abbabb");
    EXPECT_EQ(n.Replace("", "x"), 0);
    EXPECT_EQ(n.Replace(static_cast<const char*>(nullptr), "x"), 0);
    YqString del("a,b,c");
    EXPECT_EQ(del.Replace(",", ""), 2);
    EXPECT_STREQ(del, "abc");
}

TEST(YqString, Split)
{
    struct Case
    {
        const char* text;
        const char* separator;
        std::vector<std::string> parts;
    };
    const Case cases[] = {
        {"a,,b", ",", {"a", "", "b"}},
        {",a", ",", {"a"}},
        {"a,", ",", {"a"}},
        {"", ",", {}},
        {"x, y", ", ", {"x", " y"}},
        {"one two", " ", {"one", "two"}},
        {"a|b|c", "|", {"a", "b", "c"}},
        {"abc", ",", {"abc"}},
    };
    YqStringList list;
    list.push_back(YqString("stale"));
    for (const Case& c : cases)
    {
        EXPECT_TRUE(YqString(c.text).Split(c.separator, list));
        EXPECT_EQ(YqStrListToVector(list), c.parts) << c.text;
    }
}

TEST(YqString, FormatAndNumbers)
{
    YqString s;
    EXPECT_STREQ(s.Format("%ld.%03ld", static_cast<int32_t>(1234), static_cast<int32_t>(5)), "1234.005");
    EXPECT_STREQ(s.FromInt64(INT64_MIN), "-9223372036854775808");
    EXPECT_EQ(s.GetLength(), 20);
    EXPECT_STREQ(s.FromInt(-7), "-7");
    EXPECT_STREQ(s.FromUInt(4000000000u), "4000000000");
    EXPECT_STREQ(s.FromDouble(1.5), "1.500000");
    YqString big('x', 700);
    EXPECT_EQ(s.Format("%s|%s", big.c_str(), big.c_str()),
              std::string(700, 'x') + "|" + std::string(700, 'x'));
    // An argument that is this string's own text.
    s = "abc";
    s.Format("%s-%s", s.c_str(), s.c_str());
    EXPECT_STREQ(s, "abc-abc");
    EXPECT_STREQ(s.Format("%E", 1.0), "1.000000E+00");

    EXPECT_EQ(YqString("12345678901").ToInt(), 12345678901LL);
    EXPECT_EQ(YqString("  -42x").ToLong(), -42);
    EXPECT_EQ(YqString("ff").ToLong(16), 255);
    EXPECT_EQ(YqString("99999999999").ToLong(), INT32_MAX);
    EXPECT_EQ(YqString("-1").ToULong(), 0xFFFFFFFFu);
    EXPECT_DOUBLE_EQ(YqString("2.5e3").ToDouble(), 2500.0);
}

TEST(YqString, StringResourceNumbers)
{
    // Text 1 of the program's table is the program's name.
    YqString name(YqStrRes(1));
    EXPECT_STREQ(name, "Halmora");
    EXPECT_TRUE(YqString("Halmora Studio").StartsWith(YqStrRes(1)));
    EXPECT_TRUE(YqString("Hello Halmora").EndsWith(YqStrRes(1)));
    EXPECT_FALSE(YqString("Halmora").StartsWith(YqStrRes(65000))); // no such text: empty
    YqString missing;
    EXPECT_FALSE(missing.LoadString(65000));
    EXPECT_TRUE(missing.IsEmpty());
    YqString f("old");
    EXPECT_STREQ(f.FormatResource(65000, 5), "");
    YqString assigned;
    assigned = YqStrRes(1); // not a resource here: the empty text
    EXPECT_TRUE(assigned.IsEmpty());
}

TEST(YqString, CompareAndOrder)
{
    YqString a("abc"), b("abd");
    EXPECT_TRUE(a < b);
    EXPECT_TRUE(b > a);
    EXPECT_TRUE(a == "abc");
    EXPECT_TRUE(a != b);
    EXPECT_EQ(a.CompareNoCase("ABC"), 0);
    EXPECT_LT(a.CompareNoCase("ABD"), 0);
    EXPECT_GT(a.Compare(static_cast<const char*>(nullptr)), 0);
}

TEST(YqString, Utf16AndClassLibraryStrings)
{
    YqString fromClass("old");
    fromClass = CString("class text");
    EXPECT_STREQ(fromClass, "class text");

    const char16_t text[] = u"Gr\u00FC\u00DFe";
    YqString s(text);
    EXPECT_STREQ(s, "Gr\xC3\xBC\xC3\x9F"
                    "e");
    s = static_cast<const char16_t*>(nullptr);
    EXPECT_TRUE(s.IsEmpty());
}

TEST(YqString, BufferAccess)
{
    YqString s("abc");
    YqString shared(s);
    char* p = s.GetBuffer(10);
    EXPECT_GE(s.GetCapacity(), 10);
    EXPECT_STREQ(p, "abc");
    std::strcpy(p, "abcdefgh");
    s.ReleaseBuffer(-1);
    EXPECT_EQ(s.GetLength(), 8);
    EXPECT_STREQ(shared, "abc");
    char* q = s.GetBufferSetLength(3);
    EXPECT_EQ(q[3], '\0');
    EXPECT_STREQ(s, "abc");
}

// Run under ThreadSanitizer: copies of one string made, changed and dropped on many threads.
TEST(YqString, CopiesAcrossThreads)
{
    const YqString shared(std::string(100, 's').c_str());
    const YqString big('b', 1000);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
    {
        threads.emplace_back(
            [&, t]
            {
                for (int i = 0; i < 2000; ++i)
                {
                    YqString a(shared);
                    YqString b = big;
                    if ((i + t) % 3 == 0) a += "x";
                    if ((i + t) % 5 == 0) b.MakeUpper();
                    YqString c('c', 1 + (i % 600));
                    c = a;
                    ASSERT_EQ(a.GetAt(0), 's');
                    ASSERT_EQ(c.GetLength(), a.GetLength());
                }
            });
    }
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(shared.GetLength(), 100);
}
