#include "gui/core/CoreServices.h"
#include "gui/core/GuiUtils.h"

#include "osal/tests/TempFolder.h"

#include "platform/kernel/Time.h"

#include <gtest/gtest.h>

namespace
{
// Each test gets a fresh library: the utility object is made here and destroyed afterwards.
class GuiUtilsTest : public ::testing::Test
{
protected:
    void SetUp() override { GUIUtils(); }
    void TearDown() override
    {
        halmora::gui::SetTemplateEntryFactory(nullptr);
        halmora::seams::ResetAllTables();
        halmora::kernel::SetClockOffsetForTesting(0);
        ShutdownGUILibrary();
    }
};

CYQIniFileReader* SkinReader(const char* text)
{
    static CYQIniFileReader* reader = nullptr;
    delete reader;
    reader = new CYQIniFileReader();
    reader->LoadFromText(text, -1);
    return reader;
}

// A file of about `bytes` bytes of ini text with one value "v" to tell versions apart.
std::string BigIni(size_t bytes, const char* version)
{
    std::string text = std::string("[s]\r\nv=") + version + "\r\n";
    for (int i = 0; text.size() < bytes; ++i)
        text += "key" + std::to_string(i) + "=" + std::string(40, 'x') + "\r\n";
    return text;
}

std::string VersionOf(CYQIniFileReader* reader)
{
    char buffer[16] = {};
    reader->GetProfileString("s", "v", "", buffer, sizeof buffer);
    return buffer;
}

struct FakeTemplate : CYQControlTemplateCacheEntry
{
    bool Load(const char*, const char* fileName) override { return std::string(fileName) != "broken.ini"; }
};
} // namespace

TEST_F(GuiUtilsTest, ValueReadersOnATableOfCases)
{
    CYQIniFileReader* r = SkinReader("[v]\n"
                                     "int=42\nintJunk=12abc\nintWord=x\nempty=\n"
                                     "names=WS_CHILD | WS_VISIBLE\nunknown=NotAName\n"
                                     "options=YQB_OPT_SUBCLASS|YQB_OPT_CREATE\nadd=YQB_OPT_STYLEEX\nremove=YQB_OPT_SUBCLASS\n"
                                     "commas=255,128,0\nblanks=255 128 0\nwide=300 0 0\nshort=10 20\n"
                                     "rect=1, 2, 3\npoint=5 6 7 8\n");
    struct IntCase
    {
        const char* key;
        int32_t expected;
    };
    for (const IntCase& c : {IntCase{"int", 42}, {"intJunk", 12}, {"intWord", 0}, {"empty", -1}, {"missing", -1}})
        EXPECT_EQ(ReadIntValue(r, "v", c.key, -1), c.expected) << c.key;
    EXPECT_EQ(ReadIntValue(nullptr, "v", "int", -1), -1);

    EXPECT_EQ(ReadNamesValue(r, "v", "names", 7), 0x50000000u);
    EXPECT_EQ(ReadNamesValue(r, "v", "unknown", 7), 0u); // a value replaces the default
    EXPECT_EQ(ReadNamesValue(r, "v", "missing", 7), 7u);

    EXPECT_EQ(ReadOptionsValue(r, "v", "options", "add", "remove", 0x100), 0x6u);
    EXPECT_EQ(ReadOptionsValue(r, "v", "none1", "none2", "none3", 0x100), 0x100u);
    EXPECT_EQ(ReadOptionsValue(r, "v", "none1", "add", "none3", 0x100), 0x104u);

    EXPECT_EQ(ReadColorValue(r, "v", "commas", 0), 0x000080FFu);
    EXPECT_EQ(ReadColorValue(r, "v", "blanks", 0), 0x000080FFu);
    EXPECT_EQ(ReadColorValue(r, "v", "wide", 0), 44u); // 300 cut to 8 bits
    EXPECT_EQ(ReadColorValue(r, "v", "short", 0), RGB(10, 20, 0));
    EXPECT_EQ(ReadColorValue(r, "v", "missing", 0x123456), 0x123456u);

    RECT rect{};
    EXPECT_TRUE(ReadRectValue(r, "v", "rect", &rect, RECT{9, 9, 9, 9}));
    EXPECT_EQ(rect.left + rect.top * 10 + rect.right * 100 + rect.bottom * 1000, 321);
    EXPECT_FALSE(ReadRectValue(r, "v", "missing", &rect, RECT{9, 8, 7, 6}));
    EXPECT_EQ(rect.right, 7);
    POINT point{};
    EXPECT_TRUE(ReadPointValue(r, "v", "point", &point, POINT{0, 0}));
    EXPECT_EQ(point.x * 10 + point.y, 56);
    EXPECT_FALSE(ReadPointValue(r, "v", "empty", &point, POINT{3, 4}));
    EXPECT_EQ(point.x * 10 + point.y, 34);

    std::vector<PointListRecord> list;
    EXPECT_EQ(ParsePointList("(1,2,3,4);(5,6,7,8)", list), 2);
    EXPECT_EQ(list[1].values[0] * 1000 + list[1].values[3], 5008);
    EXPECT_EQ(ParsePointList("1 2 3 4 5", list), 1);
    EXPECT_EQ(ParsePointList("1 2 3 4", list), 1);
    EXPECT_EQ(list[0].values[3], 4);
    EXPECT_EQ(ParsePointList("", list), 0);

    ShutdownGUILibrary(); // without the option-name table names give the default
    EXPECT_EQ(ParseNames("WS_CHILD", 5), 5u);
    EXPECT_EQ(ReadOptionsValue(r, "v", "options", "add", "remove", 0x100), 0x100u);
}

TEST_F(GuiUtilsTest, ReaderCacheSharesReadersAndReloads)
{
    OsalTempFolder folder;
    const std::string path = folder.Write("Skin.ini", "[s]\r\nv=1\r\n");
    CYQIniFileReader* first = GetIniReader(path.c_str());
    ASSERT_NE(first, nullptr);
    std::string upper = path;
    upper.replace(upper.size() - 8, 8, "SKIN.INI");
    EXPECT_EQ(GetIniReader(upper.c_str()), first);

    folder.Write("Skin.ini", "[s]\r\nv=2\r\n");
    CYQIniFileReader* reloaded = GetIniReader(path.c_str(), true);
    ASSERT_NE(reloaded, nullptr);
    EXPECT_EQ(VersionOf(reloaded), "2");
    EXPECT_EQ(GetIniReader((folder.Path() + "missing.ini").c_str()), nullptr);
    EXPECT_TRUE(SetReaderPinned(reloaded, true));
    EXPECT_FALSE(SetReaderPinned(nullptr, true));
    EXPECT_FALSE(SetReaderCacheLimit(0x7FFFF));
    EXPECT_EQ(GetReaderCacheLimit(), 0x80000u);
    EXPECT_TRUE(SetReaderCacheLimit(0x100000));
    EXPECT_EQ(GetReaderCacheLimit(), 0x100000u);

    ShutdownGUILibrary();
    EXPECT_EQ(GetIniReader(path.c_str()), nullptr);
    EXPECT_EQ(GetReaderCacheSize(), 0xFFFFFFFFu);
}

TEST_F(GuiUtilsTest, ReaderCacheEvictsTheLeastRecentlyUsedByTheFullStamp)
{
    OsalTempFolder folder;
    const std::string a = folder.Write("a.ini", BigIni(300000, "a1"));
    const std::string b = folder.Write("b.ini", BigIni(300000, "b1"));
    const std::string c = folder.Write("c.ini", BigIni(300000, "c1"));
    const std::string d = folder.Write("d.ini", BigIni(300000, "d1"));

    // Stamps: a's low 32 bits near 2^31; b one wrap later with lower low bits.
    LARGE_INTEGER now{};
    QueryPerformanceCounter(&now);
    const int64_t low = now.QuadPart & 0xFFFFFFFF;
    const int64_t toHalf = ((int64_t{1} << 31) - low) & 0xFFFFFFFF;
    halmora::kernel::SetClockOffsetForTesting(toHalf / 10000);
    ASSERT_NE(GetIniReader(a.c_str()), nullptr);
    halmora::kernel::SetClockOffsetForTesting((toHalf + 3 * (int64_t{1} << 30)) / 10000);
    ASSERT_NE(GetIniReader(b.c_str()), nullptr);
    EXPECT_GT(GetReaderCacheSize(), GetReaderCacheLimit());

    // The third file trims first: a (the older by the full stamp) goes, b stays.
    folder.Write("a.ini", BigIni(300000, "a2"));
    folder.Write("b.ini", BigIni(300000, "b2"));
    IniFileCache::Remove(a.c_str());
    IniFileCache::Remove(b.c_str());
    ASSERT_NE(GetIniReader(c.c_str()), nullptr);
    EXPECT_EQ(VersionOf(GetIniReader(b.c_str())), "b1"); // still the cached reader
    EXPECT_EQ(VersionOf(GetIniReader(a.c_str())), "a2"); // read anew: it had gone (c goes now)

    // Pinned, the oldest (b) stays and the next oldest (a) goes instead.
    ASSERT_TRUE(SetReaderPinned(GetIniReader(b.c_str()), true));
    ASSERT_NE(GetIniReader(a.c_str()), nullptr);
    folder.Write("a.ini", BigIni(300000, "a3"));
    IniFileCache::Remove(a.c_str());
    ASSERT_NE(GetIniReader(d.c_str()), nullptr);
    EXPECT_EQ(VersionOf(GetIniReader(b.c_str())), "b1");
    EXPECT_EQ(VersionOf(GetIniReader(a.c_str())), "a3");
}

TEST_F(GuiUtilsTest, TemplateRegistryCountsItsHolders)
{
    halmora::gui::SetTemplateEntryFactory([] { return std::make_unique<FakeTemplate>(); });
    const std::vector<std::string> search{"/search/one"};
    auto held = GetTemplateFile("/skin", "buttons.ini", true, search);
    ASSERT_TRUE(held);
    EXPECT_EQ(held->m_searchFolders, search);
    EXPECT_EQ(GetTemplateFile("/SKIN", "Buttons.ini", false, {}), held);
    EXPECT_FALSE(GetTemplateFile("/skin", "broken.ini", true, {}));
    EXPECT_FALSE(GetTemplateFile("/skin", "other.ini", false, {}));
    {
        auto released = GetTemplateFile("/skin", "statics.ini", true, {});
        ASSERT_TRUE(released);
    }
    EXPECT_EQ(GetTemplateFileCount(), 2u);
    EXPECT_TRUE(PurgeTemplateFiles());
    EXPECT_EQ(GetTemplateFileCount(), 1u); // the one a dialog still holds stays
    EXPECT_EQ(GetTemplateFile("/skin", "buttons.ini", false, {}), held);
    ShutdownGUILibrary();
    EXPECT_FALSE(PurgeTemplateFiles());
    EXPECT_EQ(held.use_count(), 1); // the holder keeps its entry past the registry
}

TEST_F(GuiUtilsTest, InitReadsTheLibrarySection)
{
    static BYTE charSetSeen = 0;
    static BYTE switchSeen = 0;
    halmora::gui::ControlClassServices controls{};
    controls.getDefaultLogFont = [](LOGFONTA* f) { *f = LOGFONTA{}; };
    controls.setDefaultLogFont = [](const LOGFONTA* f) { charSetSeen = f->lfCharSet; };
    controls.setOldSystemSwitch = [](BYTE on) -> BYTE { return std::exchange(switchSeen, on); };
    halmora::seams::Install(controls);

    OsalTempFolder folder;
    folder.Write("lib.ini", "[library]\r\nforcefont=1\r\nasianfont=Noto Sans CJK JP\r\nasianfontsize=9\r\n"
                            "useJoystick=1\r\n");
    EXPECT_TRUE(InitGUILibrary(folder.Path().c_str(), "lib.ini", 0x2 | 0x8, 128));
    EXPECT_EQ(charSetSeen, 128);
    EXPECT_EQ(switchSeen, 0); // the running system is not an old one
    EXPECT_EQ(GetLibraryFlags(), 0x2u | 0x8u | YQGUI_LIBFLAG_JOYSTICK);
    EXPECT_EQ(GetLibraryDefaultCharSet(), 128);
    EXPECT_EQ(GetDialogFontMode(), 1);
    EXPECT_EQ(GetDialogFontName(), "Noto Sans CJK JP");
    EXPECT_EQ(GetDialogFontSize(), 9);
    EXPECT_TRUE(SetJoystickUse(false));
    EXPECT_EQ(GetLibraryFlags() & YQGUI_LIBFLAG_JOYSTICK, 0u);

    EXPECT_TRUE(InitGUILibrary("", nullptr, 0, 0));
    EXPECT_FALSE(InitGUILibrary(folder.Path().c_str(), "missing.ini", 0, 0));
    EXPECT_NE(GetTimerObject(), nullptr);
    EXPECT_NE(GetStringAndIntTable(), nullptr);
}

TEST_F(GuiUtilsTest, SkinFilesResolveAgainstTheSearchFolders)
{
    OsalTempFolder folder;
    folder.Write("main/a.ini", "x");
    folder.Write("extra/b.ini", "x");
    const std::vector<std::string> search{(folder.Path() + "none"), (folder.Path() + "extra")};
    EXPECT_EQ(ResolveSkinFile((folder.Path() + "main").c_str(), "a.ini", search), (folder.Path() + "main/a.ini"));
    EXPECT_EQ(ResolveSkinFile((folder.Path() + "main/sub/..").c_str(), "b.ini", search), (folder.Path() + "extra/b.ini"));
    EXPECT_EQ(ResolveSkinFile((folder.Path() + "main").c_str(), "c.ini", search), (folder.Path() + "extra/c.ini"));
    EXPECT_EQ(ResolveSkinFile((folder.Path() + "main").c_str(), "c.ini", {}), (folder.Path() + "main/c.ini"));
}

TEST_F(GuiUtilsTest, FontFacesAndDialogFontMode)
{
    EXPECT_TRUE(IsFontFaceUsable("DejaVu Sans"));
    halmora::gui::FontLibraryServices fonts{};
    fonts.isCorporateFont = [](const char* face) { return std::string(face) == "House Font"; };
    fonts.isCorporateFontAvailable = [] { return false; };
    halmora::seams::Install(fonts);
    EXPECT_FALSE(IsFontFaceUsable("House Font"));
    EXPECT_TRUE(IsFontFaceUsable("DejaVu Sans"));
    fonts.isCorporateFontAvailable = [] { return true; };
    halmora::seams::Install(fonts);
    EXPECT_TRUE(IsFontFaceUsable("House Font"));

    SetDialogFontMode(0);
    EXPECT_EQ(SetDialogFontMode(-1), 0);
    EXPECT_EQ(SetDialogFontMode(0), -1);
    const char* saved = std::getenv("LC_ALL");
    const std::string keep = saved ? saved : "";
    setenv("LC_ALL", "ja_JP.UTF-8", 1);
    EXPECT_EQ(GetSystemLanguageKind(), 2);
    setenv("LC_ALL", "de_DE.UTF-8", 1);
    EXPECT_EQ(GetSystemLanguageKind(), 1);
    if (saved)
        setenv("LC_ALL", keep.c_str(), 1);
    else
        unsetenv("LC_ALL");
}
