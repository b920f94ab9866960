#include "osal/PathUtils.h"
#include "osal/SampleConvert.h"
#include "osal/ShellOpen.h"
#include "osal/XmlAttributes.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <cstring>
#include <vector>

namespace
{
TEST(XmlAttributes, RectanglesReadAndFormatWithWidthAndHeight)
{
    RECT r{1, 2, 3, 4};
    XmlReadRect("10,20,30,40", &r, XMLRECT_WIDTH_HEIGHT);
    EXPECT_EQ(r.left, 10);
    EXPECT_EQ(r.top, 20);
    EXPECT_EQ(r.right, 40);
    EXPECT_EQ(r.bottom, 60);
    std::string text;
    XmlFormatRect(text, &r, XMLRECT_WIDTH_HEIGHT);
    EXPECT_EQ(text, "10,20,30,40");
    XmlFormatRect(text, &r, 0);
    EXPECT_EQ(text, "10,20,40,60");

    RECT partial{1, 2, 3, 4};
    XmlReadRect("7,8", &partial, 0); // missing parts keep their fields
    EXPECT_EQ(partial.left, 7);
    EXPECT_EQ(partial.top, 8);
    EXPECT_EQ(partial.right, 3);
    EXPECT_EQ(partial.bottom, 4);
}

TEST(XmlAttributes, TypedReadersAndDefaults)
{
    TiXmlElement e("item");
    e.SetAttribute("hex", "0x1F");
    e.SetAttribute("dec", "17");
    e.SetAttribute("rect", "1,2,3,4");
    XmlSetHexAttribute(&e, "flags", 0xabcu);
    EXPECT_STREQ(e.Attribute("flags"), "0xabc");

    int v = -1;
    EXPECT_TRUE(XmlGetHexAttribute(&e, "hex", &v));
    EXPECT_EQ(v, 31);
    EXPECT_TRUE(XmlGetHexAttribute(&e, "dec", &v));
    EXPECT_EQ(v, 17);
    EXPECT_FALSE(XmlGetHexAttribute(nullptr, "hex", &v));
    XmlGetHexAttributeDefault(&e, "missing", &v, 5);
    EXPECT_EQ(v, 5);

    int i = -1;
    EXPECT_FALSE(XmlGetIntAttribute(&e, "missing", i));
    EXPECT_EQ(i, 0);
    XmlGetIntAttributeDefault(&e, "missing", i, 9);
    EXPECT_EQ(i, 9);

    YqOSAL::YqString s;
    XmlGetStringAttributeDefault(&e, "missing", s, "def");
    EXPECT_STREQ(s, "def");
    EXPECT_TRUE(XmlGetStringAttribute(&e, "dec", s));
    EXPECT_STREQ(s, "17");

    RECT r{};
    EXPECT_TRUE(XmlGetRectAttribute(&e, "rect", &r));
    EXPECT_EQ(r.bottom, 4);
}

TEST(SampleConvert, StereoToMonoModes)
{
    struct Case
    {
        int16_t l, r;
        int32_t mode;
        int16_t expected;
    } cases[] = {
        {-3, 0, STEREOTOMONO_AVERAGE, -1},       {30000, 30000, STEREOTOMONO_SUM, -5536},
        {5, 9, STEREOTOMONO_LEFT, 5},            {5, 9, STEREOTOMONO_RIGHT, 9},
        {-5, 2, STEREOTOMONO_HALF_DIFF, -3},     {3, 0, STEREOTOMONO_HALF_DIFF, 1},
    };
    for (const auto& c : cases)
    {
        const int16_t in[2] = {c.l, c.r};
        int16_t mono = 0x7777;
        StereoToMono16(&mono, in, 1, c.mode);
        EXPECT_EQ(mono, c.expected) << "mode " << c.mode;
        int16_t both[2] = {0, 0};
        StereoToMono16(both, in, 1, c.mode | STEREOTOMONO_TO_BOTH);
        EXPECT_EQ(both[0], c.expected);
        EXPECT_EQ(both[1], c.expected);
    }
    const int16_t in[2] = {1, 2};
    int16_t untouched = 0x7777;
    StereoToMono16(&untouched, in, 1, 4);
    EXPECT_EQ(untouched, 0x7777);
}

TEST(SampleConvert, InPlaceWideningRunsFromTheEnd)
{
    // Int16ToFloat over its own buffer: the floats overlay the shorts.
    std::vector<float> buf(4);
    int16_t src[4] = {-32768, 16384, 0, 32767};
    std::memcpy(buf.data(), src, sizeof src);
    Int16ToFloat(buf.data(), reinterpret_cast<const int16_t*>(buf.data()), 4);
    EXPECT_FLOAT_EQ(buf[0], -1.0f);
    EXPECT_FLOAT_EQ(buf[1], 0.5f);
    EXPECT_FLOAT_EQ(buf[2], 0.0f);
    EXPECT_FLOAT_EQ(buf[3], 32767.0f / 32768.0f);

    int16_t mono[6] = {1, 2, 3, 0, 0, 0};
    DuplicateMonoToStereo16(mono, 3);
    EXPECT_EQ(std::vector<int16_t>(mono, mono + 6), (std::vector<int16_t>{1, 1, 2, 2, 3, 3}));

    uint32_t m32[8] = {0, 7, 8, 0, 0, 0, 0, 0};
    DuplicateMonoToStereo32(m32, 2, 1); // mono at 1..2 goes to 2..5
    EXPECT_EQ(std::vector<uint32_t>(m32 + 2, m32 + 6), (std::vector<uint32_t>{7, 7, 8, 8}));
}

TEST(SampleConvert, IntegerFormatsToFloat)
{
    const uint8_t s24[6] = {0x00, 0x00, 0x80, 0xff, 0xff, 0x7f}; // -2^23, 2^23 - 1
    float f[2];
    Int24ToFloat(f, s24, 6);
    EXPECT_FLOAT_EQ(f[0], -1.0f);
    EXPECT_NEAR(f[1], 1.0f, 1e-6);

    float l[2] = {9, 9}, r[2] = {9, 9};
    SplitStereo24ToFloat(l, r, s24, 6);
    EXPECT_FLOAT_EQ(l[0], -1.0f);
    EXPECT_NEAR(r[0], 1.0f, 1e-6);
    SplitStereo24ToFloat(l + 1, r + 1, s24, 0); // no frame from an empty block
    EXPECT_EQ(l[1], 9.0f);

    const int32_t s32[2] = {INT32_MIN, 1 << 30};
    Int32ToFloat(f, s32, 8);
    EXPECT_FLOAT_EQ(f[0], -1.0f);
    EXPECT_FLOAT_EQ(f[1], 0.5f);
    int16_t hi[2];
    TakeHighWords(hi, s32, 8);
    EXPECT_EQ(hi[0], -32768);
    EXPECT_EQ(hi[1], 16384);
}

TEST(SampleConvert, Peaks)
{
    const int16_t withMin[3] = {100, -32768, 5};
    EXPECT_EQ(PeakOfInt16Block(withMin, 3), 32767);
    const int16_t small[2] = {-7, 3};
    EXPECT_EQ(PeakOfInt16Block(small, 2), 7);
    const float fl[3] = {0.25f, -0.75f, 0.5f};
    EXPECT_FLOAT_EQ(PeakOfFloatBlock(fl, 3), 0.75f);
    EXPECT_FLOAT_EQ(PeakOfFloatBlock(fl, 0), 0.0f);

    int32_t maxL = 0, minL = 0, maxR = 0, minR = 0;
    StereoMinMax16(nullptr, 0, &maxL, &minL, &maxR, &minR);
    EXPECT_EQ(maxL, -32768);
    EXPECT_EQ(minR, 32767);

    int32_t left = 0, right = 0;
    EXPECT_EQ(PeakOfStereo16(nullptr, 0, &left, &right), 32767);
    EXPECT_EQ(left, 32767);
    const int16_t st[4] = {-32768, 10, 200, -300};
    EXPECT_EQ(PeakOfStereo16(st, 4, &left, &right), 300);
    EXPECT_EQ(left, 32767);

    // The first frame holds the largest left sample.
    const uint8_t s24[12] = {0, 0x00, 0x70, 0, 0x10, 0x00, 0, 0x00, 0x10, 0, 0x00, 0xf0};
    PeakOfStereo24(s24, 6, &left, &right);
    EXPECT_EQ(left, 0x7000);
    EXPECT_EQ(right, 0x1000);
    const int32_t s32[4] = {-(0x20 << 16), 0x10 << 16, 0x05 << 16, 0x30 << 16};
    PeakOfStereo32(s32, 8, &left, &right);
    EXPECT_EQ(left, 0x20);
    EXPECT_EQ(right, 0x30);
}

TEST(PathUtils, ParentFolderName)
{
    struct Case
    {
        const char* path;
        int levels;
        int result;
        const char* out;
    } cases[] = {
        {"/a/b/", 1, 1, "/a/"}, {"/a/b/", 2, 1, "/"}, {"/a/b", 1, 1, "/a/"}, {"/", 1, 0, ""},
        {"/a/b/", 0, 0, ""},    {"", 1, 0, ""},       {"abc", 1, 0, ""},    {"/a/b/", 3, 0, ""},
    };
    for (const auto& c : cases)
    {
        char out[MAX_PATH] = "";
        EXPECT_EQ(GetParentFolderName(c.path, out, c.levels), c.result) << c.path << " " << c.levels;
        if (c.result) EXPECT_STREQ(out, c.out) << c.path;
    }
    const std::string tooLong(MAX_PATH, 'a');
    char out[MAX_PATH];
    EXPECT_EQ(GetParentFolderName(("/" + tooLong).c_str(), out, 1), 0);
}

TEST(PathUtils, SeparatorsAndComponents)
{
    char p[8] = "/ab";
    EXPECT_TRUE(AppendBackslashBounded(p, 8));
    EXPECT_STREQ(p, "/ab/");
    EXPECT_TRUE(AppendBackslashBounded(p, 5)); // already there
    char q[8] = "/abcd";
    EXPECT_FALSE(AppendBackslashBounded(q, 6));
    EXPECT_STREQ(q, "/abcd");
    char empty[4] = "";
    EXPECT_FALSE(AppendBackslash(empty));
    EXPECT_FALSE(RemoveTrailingBackslash(empty));
    EXPECT_TRUE(RemoveTrailingBackslash(p));
    EXPECT_STREQ(p, "/ab");

    const struct
    {
        const char* in;
        const char* appended;
        const char* removed;
        const char* yqAppended; // the platform-layer string tests the last character only
    } strings[] = {{"", "", "", ""},
                   {"/", "//", "/", "/"},
                   {"a", "a/", "a", "a/"},
                   {"/a/", "/a/", "/a", "/a/"},
                   {"/a", "/a/", "/a", "/a/"}};
    for (const auto& c : strings)
    {
        CString s(c.in);
        AppendBackslashCString(s);
        EXPECT_STREQ(s, c.appended) << c.in;
        YqOSAL::YqString y(c.in);
        AppendBackslashYqString(y);
        EXPECT_STREQ(y, c.yqAppended) << c.in;
        CString r(c.in);
        RemoveTrailingBackslashCString(r);
        EXPECT_STREQ(r, c.removed) << c.in;
    }

    char path[32] = "/x/folder//";
    EXPECT_STREQ(GetLastPathComponent(path), "folder");
    EXPECT_STREQ(path, "/x/folder");
    char bare[8] = "name";
    EXPECT_EQ(GetLastPathComponent(bare), nullptr);

    char joined[MAX_PATH];
    EXPECT_TRUE(JoinPathBounded(joined, "/a", "b"));
    EXPECT_STREQ(joined, "/a/b");
    EXPECT_FALSE(JoinPathBounded(joined, std::string(250, 'x').c_str(), "0123456789"));
    EXPECT_STREQ(joined, "");
}

TEST(PathUtils, BoundedStrings)
{
    char buf[8];
    EXPECT_STREQ(SafeStrCopy(buf, "abcdef", 4), "abc");
    EXPECT_EQ(SafeStrCopy(nullptr, "a", 4), nullptr);
    EXPECT_STREQ(StrCopyBounded(buf, nullptr, 8), "");
    EXPECT_STREQ(StrCopyBounded(buf, "0123456789", 8), "0123456");
    // A cut never splits a character: "ä" is two bytes.
    EXPECT_STREQ(StrCopyBounded(buf, "abcdef\xc3\xa4", 8), "abcdef");

    char cat[8] = "abc";
    StrCatBounded(cat, "defghij", 8);
    EXPECT_STREQ(cat, "abcdefg");
    StrCatBounded(cat, "x", 8);
    EXPECT_STREQ(cat, "abcdefg");

    const char* text = "Hello World";
    EXPECT_EQ(StrStrNoCase(text, "wORLD"), text + 6);
    EXPECT_EQ(StrStrNoCase(text, "xyz"), nullptr);
    EXPECT_EQ(StrStrNoCase(nullptr, "a"), nullptr);
}

TEST(PathUtils, ExtractQuotedText)
{
    const char* text = "\"first\",\"second\"";
    char out[16];
    const int next = ExtractQuotedText(text, out, sizeof out);
    EXPECT_STREQ(out, "first");
    EXPECT_EQ(next, 8);
    EXPECT_EQ(text[next], '"');
    ExtractQuotedText(text + next, out, sizeof out);
    EXPECT_STREQ(out, "second");

    ExtractQuotedText("\"abcdef\"", out, 4);
    EXPECT_STREQ(out, "abc");
    ExtractQuotedText("\"abc", out, 1);
    EXPECT_STREQ(out, "");
    EXPECT_EQ(ExtractQuotedText("no quote", out, sizeof out), 8);
    EXPECT_STREQ(out, "");
    EXPECT_EQ(ExtractQuotedText("\"open", out, sizeof out), 5); // never past the terminator
    EXPECT_STREQ(out, "open");
}

TEST(ShellOpen, WaitsForTheExitCode)
{
    DWORD code = 99;
    EXPECT_FALSE(ShellExecuteOpenEx("/bin/sh", "-c \"exit 3\"", &code, nullptr, 1, 0));
    EXPECT_EQ(code, 3u);
    EXPECT_TRUE(ShellExecuteOpenEx("/bin/sh", "-c true", &code, nullptr, 1, 0));
    EXPECT_EQ(code, 0u);
    EXPECT_FALSE(ShellExecuteOpen("", nullptr, 1));
    EXPECT_FALSE(ShellExecuteOpenEx(nullptr, nullptr, nullptr, nullptr, 1, 0));
}

TEST(ShellOpen, ParametersNeverReachAShell)
{
    using halmora::osal::SplitCommandLine;
    EXPECT_EQ(SplitCommandLine("a  \"b c\" d\\\"e"), (std::vector<std::string>{"a", "b c", "d\"e"}));
    EXPECT_EQ(SplitCommandLine("x;rm -rf $HOME"), (std::vector<std::string>{"x;rm", "-rf", "$HOME"}));
    EXPECT_TRUE(SplitCommandLine(nullptr).empty());
}
} // namespace
