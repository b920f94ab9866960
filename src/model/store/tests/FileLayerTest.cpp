#include "SampleStoreTestSupport.h"

#include "model/store/FileLayer.h"
#include "platform/files/FileApi.h"
#include "platform/files/Mmio.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

using namespace halmora::model::test;

TEST(FileLayer, ExistenceTestNeverCountsHandles)
{
    SampleTempDir dir;
    SeamCapture seams;
    WriteWholeFile(dir / "a.wav", "x");
    const int32_t before = g_MyOpenHandleCount.load();
    EXPECT_NE(MyOpen((dir / "a.wav").c_str(), kMyOpenExist, 0, 0), nullptr);
    EXPECT_EQ(MyOpen((dir / "missing.wav").c_str(), kMyOpenExist, 0, 0), nullptr);
    EXPECT_EQ(g_MyOpenHandleCount.load(), before);

    HMMIO h = MyOpen((dir / "a.wav").c_str(), kMyOpenRead, 0, 0);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(g_MyOpenHandleCount.load(), before + 1);
    MyClose(h);
    EXPECT_EQ(g_MyOpenHandleCount.load(), before);
    EXPECT_EQ(MyOpen(nullptr, kMyOpenRead, 1, 0), nullptr);
}

TEST(FileLayer, MissingFileIsReportedOnceWithItsText)
{
    SampleTempDir dir;
    SeamCapture seams;
    EXPECT_EQ(MyOpen((dir / "none.wav").c_str(), kMyOpenRead, 1, 0), nullptr);
    ASSERT_EQ(seams.messages.size(), 1u);
    EXPECT_EQ(seams.messages[0], "The file:\n" + (dir / "none.wav") + "\ndoesn't exist.");
    EXPECT_EQ(MyOpen((dir / "none/x.wav").c_str(), kMyOpenCreate | kMyOpenReadWrite, 1, 0), nullptr);
    EXPECT_EQ(seams.messages.back(), "Error writing data!");
}

// A write-protected file keeps its permissions, whatever the profile says: it opens for
// reading when the caller allows that, else the open fails; nothing is written.
TEST(FileLayer, WriteProtectedFileOpensForReadingAndKeepsItsPermissions)
{
    SampleTempDir dir;
    SeamCapture seams;
    const std::string path = dir / "ro.wav";
    WriteWholeFile(path, "abcd");
    ASSERT_TRUE(SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY));
    for (const int32_t flags6 : {0, 0x4000000})
    {
        SCOPED_TRACE(flags6);
        seams.settings = {{"Flags6", flags6}};
        HMMIO h = MyOpen(path.c_str(), kMyOpenReadWrite, 0, 0);
        ASSERT_NE(h, nullptr) << "opened for reading instead";
        EXPECT_LT(MyWrite(h, "zz", 2, path.c_str(), 0), 2);
        MyClose(h);
        EXPECT_EQ(MyOpen(path.c_str(), kMyOpenReadWrite, 0, 1), nullptr) << "no read-only fallback asked";
        EXPECT_EQ(ReadWholeFile(path), "abcd");
        EXPECT_NE(GetFileAttributesA(path.c_str()) & FILE_ATTRIBUTE_READONLY, 0u);
    }
    EXPECT_TRUE(seams.messages.empty());
}

TEST(FileLayer, LockedFileIsRetriedAndReportedWithTheError)
{
    SampleTempDir dir;
    SeamCapture seams;
    const std::string path = dir / "locked.wav";
    WriteWholeFile(path, "abcd");
    HANDLE holder = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    EXPECT_EQ(MyOpen(path.c_str(), kMyOpenRead, 1, 0), nullptr);
    CloseHandle(holder);
    ASSERT_EQ(seams.messages.size(), 1u);
    EXPECT_EQ(seams.messages[0].rfind("Can't open File\n " + path + "\n\nError ", 0), 0u) << seams.messages[0];
}

TEST(FileLayer, ReadsAndSeeks)
{
    SampleTempDir dir;
    SeamCapture seams;
    const std::string path = dir / "r.bin";
    WriteWholeFile(path, "0123456789");
    for (int32_t buffered : {0, 1})
    {
        seams.settings = {{"BufferedIO", buffered}};
        HMMIO h = MyOpen(path.c_str(), kMyOpenRead, 0, 0);
        ASSERT_NE(h, nullptr);
        char buf[16] = {};
        EXPECT_EQ(MySeek(h, 2, kMySeekStart), 2);
        EXPECT_EQ(MyRead(h, buf, 4), 4);
        EXPECT_EQ(std::string(buf, 4), "2345");
        EXPECT_EQ(MySeek(h, 1, kMySeekCurrent), 7);
        EXPECT_EQ(MySeek(h, -2, kMySeekEnd), 8);
        EXPECT_EQ(MyRead(h, buf, 4), -1) << "a short read at the end";
        EXPECT_EQ(MySeek(h, 0, 0), 0);
        MyClose(h);
    }
    EXPECT_EQ(MyRead(nullptr, nullptr, 4), 0);
    EXPECT_EQ(MyWrite(nullptr, "x", 1, nullptr, 1), 0);
}

TEST(FileLayer, SetFileSizeGrowsInStepsShrinksAndReopens)
{
    SampleTempDir dir;
    SeamCapture seams;
    const std::string path = dir / "s.bin";
    WriteWholeFile(path, "abc");
    HMMIO h = MyOpen(path.c_str(), kMyOpenReadWrite, 0, 0);
    ASSERT_NE(h, nullptr);
    const int64_t big = 40 * 1024 * 1024 + 5; // more than one growth step
    EXPECT_EQ(MySetFileSize(&h, big, path.c_str(), 1), big);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(FileSizeOf(path), big);
    EXPECT_EQ(MySeek(h, 0, kMySeekCurrent), big) << "left at the end";
    EXPECT_EQ(MySetFileSize(&h, 2, path.c_str(), 1), 2);
    MyClose(h);
    EXPECT_EQ(ReadWholeFile(path), "ab");
    EXPECT_EQ(MySetFileSize(nullptr, -1, path.c_str(), 1), -1);
    EXPECT_EQ(MySetFileSize(nullptr, 5, (dir / "none").c_str(), 1), 0);
    EXPECT_EQ(seams.messages.size(), 1u);
}

TEST(FileLayer, RenameAsksBeforeReplacing)
{
    SampleTempDir dir;
    SeamCapture seams;
    const std::string a = dir / "a.wav";
    const std::string b = dir / "b.wav";
    WriteWholeFile(a, "A");
    WriteWholeFile(b, "B");
    EXPECT_EQ(MyRenameFile(a.c_str(), (dir / "A.WAV").c_str(), 1, 0), -1);
    EXPECT_EQ(ReadWholeFile(a), "A") << "a change of case alone does nothing";

    EXPECT_EQ(MyRenameFile(a.c_str(), b.c_str(), 1, 0), 0);
    EXPECT_EQ(seams.questions.size(), 1u);
    EXPECT_EQ(ReadWholeFile(b), "B");

    seams.answer = halmora::model::kButtonOverwrite;
    EXPECT_EQ(MyRenameFile(a.c_str(), b.c_str(), 1, 0), -1);
    EXPECT_EQ(ReadWholeFile(b), "A");
    EXPECT_EQ(FileSizeOf(a), -1);
    EXPECT_EQ(MyRenameFile(a.c_str(), b.c_str(), 1, 0), -1) << "nothing to rename";
}

TEST(FileLayer, DeleteIntoTheTrashKeepsTheOriginalPath)
{
    SampleTempDir dir;
    SeamCapture seams;
    const std::string data = dir / "xdg";
    const char* old = std::getenv("XDG_DATA_HOME");
    const std::string saved = old ? old : "";
    setenv("XDG_DATA_HOME", data.c_str(), 1);
    const std::string path = dir / "gone 1.wav";
    WriteWholeFile(path, "A");
    EXPECT_EQ(DeleteFileChecked(path.c_str(), 1, 1), 1);
    EXPECT_EQ(FileSizeOf(path), -1);
    EXPECT_EQ(ReadWholeFile(data + "/Trash/files/gone 1.wav"), "A");
    const std::string info = ReadWholeFile(data + "/Trash/info/gone 1.wav.trashinfo");
    EXPECT_NE(info.find("Path=" + dir.path() + "/gone%201.wav\n"), std::string::npos) << info;
    EXPECT_EQ(DeleteFileChecked(path.c_str(), 1, 0), 0) << "no such file";
    if (old)
        setenv("XDG_DATA_HOME", saved.c_str(), 1);
    else
        unsetenv("XDG_DATA_HOME");
}

TEST(FileLayer, SplitWaveLengthCountsTheContinuationFiles)
{
    SampleTempDir dir;
    WriteWholeFile(dir / "a.wav", std::string(100, 'a'));
    WriteWholeFile(dir / "a.W01", std::string(30, 'b'));
    WriteWholeFile(dir / "a.W02", std::string(7, 'c'));
    WriteWholeFile(dir / "a.W04", std::string(7, 'c')); // behind a gap: not a part
    EXPECT_EQ(GetSplitWaveLength((dir / "a.wav").c_str()), 137);
    WriteWholeFile(dir / "b.HDP", std::string(10, 'a'));
    WriteWholeFile(dir / "b.W01", std::string(10, 'a'));
    EXPECT_EQ(GetSplitWaveLength((dir / "b.HDP").c_str()), 10);
    EXPECT_EQ(GetSplitWaveLength(nullptr), 0);

    DWORD attributes = 99;
    EXPECT_EQ(GetFileAttributesChecked((dir / "none").c_str(), &attributes), -1);
    EXPECT_EQ(attributes, 0u);
    EXPECT_EQ(GetFileAttributesChecked((dir / "a.wav").c_str(), &attributes), 0);
}
