#include "platform/mfc/Afx.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <thread>

namespace
{
class MfcFiles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        dir_ = std::filesystem::temp_directory_path() / ("halmora-mfc-" + std::to_string(getpid()));
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    CString Path(const char* name) const { return CString((dir_ / name).string().c_str()); }
    std::filesystem::path dir_;
};

template <class E, class F>
bool ThrowsAfx(F f)
{
    try
    {
        f();
    }
    catch (E* e)
    {
        e->Delete();
        return true;
    }
    return false;
}

int CauseOf(const std::function<void()>& f)
{
    try
    {
        f();
    }
    catch (CFileException* e)
    {
        int cause = e->m_cause;
        e->Delete();
        return cause;
    }
    return CFileException::none;
}

TEST_F(MfcFiles, FileReadsWritesSeeksAndReportsCauses)
{
    {
        CFile file(Path("a.bin"), CFile::modeCreate | CFile::modeWrite);
        file.Write("hello world", 11);
        EXPECT_EQ(file.GetLength(), 11u);
        file.SetLength(5);
        EXPECT_EQ(file.GetPosition(), 5u);
        EXPECT_STREQ(file.GetFileName(), "a.bin");
        EXPECT_STREQ(file.GetFileTitle(), "a");
    }
    CFile file;
    ASSERT_TRUE(file.Open(Path("A.BIN"), CFile::modeRead)); // found without case, as the file layer does
    char buffer[16] = {};
    EXPECT_EQ(file.Read(buffer, sizeof buffer), 5u);
    EXPECT_STREQ(buffer, "hello");
    EXPECT_EQ(file.Seek(-2, CFile::end), 3u);
    EXPECT_EQ(file.Read(buffer, 2), 2u);
    EXPECT_EQ(file.Read(buffer, 2), 0u);
    EXPECT_EQ(CauseOf([&] { file.Write("x", 1); }), CFileException::accessDenied);
    EXPECT_EQ(CauseOf([&] { file.Seek(-100, CFile::begin); }), CFileException::badSeek);
    file.Close();
    file.Close(); // twice is harmless

    CFileException error;
    EXPECT_FALSE(file.Open(Path("missing.bin"), CFile::modeRead, &error));
    EXPECT_EQ(error.m_cause, CFileException::fileNotFound);
    char text[256];
    EXPECT_TRUE(error.GetErrorMessage(text, sizeof text));
    EXPECT_NE(std::string(text).find("missing.bin was not found"), std::string::npos);
    EXPECT_EQ(CauseOf([&] { CFile f(Path("none/x"), CFile::modeRead); }), CFileException::badPath);
    EXPECT_EQ(CauseOf([&] { CFile::Remove(Path("missing.bin")); }), CFileException::fileNotFound);
    CFile::Rename(Path("a.bin"), Path("b.bin"));
    EXPECT_TRUE(std::filesystem::exists(dir_ / "b.bin"));
}

TEST_F(MfcFiles, StdioFileReadsLinesWithEitherEndAndKeepsPositions)
{
    {
        CStdioFile out(Path("t.txt"), CFile::modeCreate | CFile::modeWrite | CFile::typeText);
        out.WriteString("first\r\nsecond\n\nlast without end");
    }
    CStdioFile in;
    ASSERT_TRUE(in.Open(Path("t.txt"), CFile::modeRead | CFile::typeText));
    CString line;
    EXPECT_TRUE(in.ReadString(line));
    EXPECT_STREQ(line, "first");
    EXPECT_EQ(in.GetPosition(), 7u); // past the line end, not past the read-ahead
    EXPECT_TRUE(in.ReadString(line));
    EXPECT_STREQ(line, "second");
    EXPECT_TRUE(in.ReadString(line));
    EXPECT_STREQ(line, "");
    EXPECT_TRUE(in.ReadString(line));
    EXPECT_STREQ(line, "last without end");
    EXPECT_FALSE(in.ReadString(line));
    EXPECT_STREQ(line, "");

    in.SeekToBegin();
    char raw[8];
    EXPECT_STREQ(in.ReadString(raw, sizeof raw), "first\r\n");
    EXPECT_STREQ(in.ReadString(raw, 4), "sec");
    char rest[4] = {};
    EXPECT_EQ(in.Read(rest, 3), 3u); // Read continues where the line reading stopped
    EXPECT_STREQ(rest, "ond");
}

TEST_F(MfcFiles, FileFindListsMatchesAndTellsTheLast)
{
    for (const char* name : {"x.wav", "y.WAV", "z.txt"})
        CFile(Path(name), CFile::modeCreate | CFile::modeWrite).Write("abc", 3);
    std::filesystem::create_directory(dir_ / "sub.wav");

    CFileFind finder;
    ASSERT_TRUE(finder.FindFile(Path("*.wav")));
    std::set<std::string> files;
    BOOL more = TRUE;
    while (more)
    {
        more = finder.FindNextFile();
        if (finder.IsDots())
            continue;
        files.insert(std::string(finder.GetFileName()) + (finder.IsDirectory() ? "/" : ""));
        EXPECT_STREQ(finder.GetFilePath(), Path(finder.GetFileName()));
        if (!finder.IsDirectory())
            EXPECT_EQ(finder.GetLength(), 3u);
        CTime written;
        EXPECT_TRUE(finder.GetLastWriteTime(written));
        EXPECT_LE(std::llabs(static_cast<long long>((CTime::GetCurrentTime() - written).GetTotalSeconds())), 60);
    }
    EXPECT_EQ(files, (std::set<std::string>{"x.wav", "y.WAV", "sub.wav/"}));
    EXPECT_FALSE(finder.FindNextFile());
    EXPECT_FALSE(finder.FindFile(Path("*.mp3")));
}

TEST_F(MfcFiles, ArchiveRoundTripsEveryTypeAndStopsAtATruncatedFile)
{
    const CString longText(CString('L', 300) + "\xC3\xA4");
    const CString hugeText('H', 70000);
    {
        CFile file(Path("a.dat"), CFile::modeCreate | CFile::modeWrite);
        CArchive ar(&file, CArchive::store);
        ar << BYTE(0xAB) << WORD(0xBEEF) << LONG(-5) << DWORD(0xDEADBEEF) << 1.5f << -2.25
           << LONGLONG(-1) << ULONGLONG(1) << short(-3) << 'c' << true;
        ar << CString("short") << longText << hugeText << CString();
        ar.Close();
    }
    CFile file(Path("a.dat"), CFile::modeRead);
    EXPECT_EQ(file.GetLength(), 1u + 2 + 4 + 4 + 4 + 8 + 8 + 8 + 2 + 1 + 1 + (1 + 5) + (3 + 302) + (7 + 70000) + 1);
    CArchive ar(&file, CArchive::load);
    BYTE by; WORD w; LONG l; DWORD dw; float f; double d; LONGLONG ll; ULONGLONG ull; short s; char c; bool b;
    ar >> by >> w >> l >> dw >> f >> d >> ll >> ull >> s >> c >> b;
    EXPECT_EQ(by, 0xAB); EXPECT_EQ(w, 0xBEEF); EXPECT_EQ(l, -5); EXPECT_EQ(dw, 0xDEADBEEFu);
    EXPECT_EQ(f, 1.5f); EXPECT_EQ(d, -2.25); EXPECT_EQ(ll, -1); EXPECT_EQ(ull, 1u);
    EXPECT_EQ(s, -3); EXPECT_EQ(c, 'c'); EXPECT_TRUE(b);
    CString s1, s2, s3, s4;
    ar >> s1 >> s2 >> s3 >> s4;
    EXPECT_STREQ(s1, "short");
    EXPECT_EQ(s2, longText);
    EXPECT_EQ(s3, hugeText);
    EXPECT_TRUE(s4.IsEmpty());
    EXPECT_TRUE(ThrowsAfx<CArchiveException>([&] { ar << BYTE(1); })) << "a loading archive refuses writes";

    // UTF-16 text (the 0xFFFE mark) reads as UTF-8; a length past the end throws endOfFile.
    {
        CFile out(Path("w.dat"), CFile::modeCreate | CFile::modeWrite);
        const unsigned char wide[] = {0xFF, 0xFE, 0xFF, 2, 'h', 0, 0xE4, 0, 0x10, 'x'};
        out.Write(wide, sizeof wide);
    }
    CFile in(Path("w.dat"), CFile::modeRead);
    CArchive war(&in, CArchive::load);
    war >> s1;
    EXPECT_STREQ(s1, "h\xC3\xA4");
    try
    {
        war >> s1;
        ADD_FAILURE() << "no exception";
    }
    catch (CArchiveException* e)
    {
        EXPECT_EQ(e->m_cause, CArchiveException::endOfFile);
        e->Delete();
    }
}

TEST(MfcTime, CalendarFieldsFormatsAndSpans)
{
    setenv("TZ", "UTC", 1);
    tzset();
    CTime t(2024, 2, 29, 13, 5, 9);
    EXPECT_EQ(t.GetTime(), 1709211909);
    EXPECT_EQ(t.GetYear(), 2024);
    EXPECT_EQ(t.GetMonth(), 2);
    EXPECT_EQ(t.GetDay(), 29);
    EXPECT_EQ(t.GetDayOfWeek(), 5); // a Thursday, counted from Sunday = 1
    EXPECT_STREQ(t.Format("%Y-%m-%d %H:%M:%S"), "2024-02-29 13:05:09");
    SYSTEMTIME st{};
    ASSERT_TRUE(t.GetAsSystemTime(st));
    EXPECT_EQ(CTime(st), t);
    FILETIME ft{};
    const uint64_t ticks = (1709211909ULL * 10000000ULL) + 116444736000000000ULL;
    ft.dwLowDateTime = static_cast<DWORD>(ticks);
    ft.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
    EXPECT_EQ(CTime(ft), t);

    CTimeSpan span(1, 2, 3, 4);
    EXPECT_EQ(span.GetTotalSeconds(), 93784);
    EXPECT_STREQ(span.Format("%D days %H:%M:%S %%"), "1 days 02:03:04 %");
    EXPECT_EQ((t + span) - t, span);
    EXPECT_LT(t, t + span);

    EXPECT_TRUE(ThrowsAfx<CInvalidArgException>([] { CTime(2024, 13, 1, 0, 0, 0); }));
    EXPECT_TRUE(ThrowsAfx<CInvalidArgException>([] { CTime(1800, 1, 1, 0, 0, 0); }));
    unsetenv("TZ");
    tzset();
}

TEST(MfcSync, SingleLockHoldsForItsScopeAndTriesWithoutWaiting)
{
    CCriticalSection section;
    {
        CSingleLock lock(&section, TRUE);
        EXPECT_TRUE(lock.IsLocked());
        bool other = true;
        std::thread([&] { other = section.Lock(0); }).join();
        EXPECT_FALSE(other);
    }
    bool free = false;
    std::thread([&] {
        free = section.Lock(0);
        section.Unlock();
    }).join();
    EXPECT_TRUE(free);
}
} // namespace
