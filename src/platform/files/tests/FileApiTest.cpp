#include "platform/files/FileApi.h"
#include "platform/files/LastError.h"
#include "platform/testing/DurableSyncRecorder.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
using halmora::files::testing::TempFolder;

void WriteText(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

HANDLE Open(const std::string& path, DWORD access, DWORD share, DWORD disposition = OPEN_EXISTING)
{
    return CreateFileA(path.c_str(), access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

class FileApi : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(dir.ok()); }
    TempFolder dir;
};

TEST_F(FileApi, ShareModesBetweenOurHandles)
{
    const std::string path = dir / "take.wav";
    WriteText(path, "data");
    constexpr DWORD R = GENERIC_READ, W = GENERIC_WRITE, RW = R | W;
    constexpr DWORD SR = FILE_SHARE_READ, SW = FILE_SHARE_WRITE, SRW = SR | SW;
    struct Case
    {
        DWORD access1, share1, access2, share2;
        bool second;
    };
    const Case cases[] = {
        {R, SR, R, SR, true},     {R, SR, W, SRW, false},  {RW, SRW, RW, SRW, true}, {RW, 0, R, SRW, false},
        {R, SRW, R, SR, true},    {W, SRW, R, SR, false},  // the second denies the first's writing
        {0, 0, RW, 0, true},      // a handle without data access takes no part
        {R, SW, W, SR, true},     {R, SRW, RW, SW, false}, {RW, SRW, R, SR, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.access1 << "/" << c.share1 << " then " << c.access2 << "/" << c.share2);
        HANDLE first = Open(path, c.access1, c.share1);
        ASSERT_NE(first, INVALID_HANDLE_VALUE);
        HANDLE second = Open(path, c.access2, c.share2);
        EXPECT_EQ(second != INVALID_HANDLE_VALUE, c.second);
        if (second == INVALID_HANDLE_VALUE)
            EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
        else
            CloseHandle(second);
        CloseHandle(first);
    }
    // An open file without FILE_SHARE_DELETE can be neither deleted nor renamed.
    HANDLE h = Open(path, R, SRW);
    EXPECT_FALSE(DeleteFileA(path.c_str()));
    EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
    EXPECT_FALSE(MoveFileExA(path.c_str(), (dir / "other.wav").c_str(), 0));
    EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
    CloseHandle(h);
    h = Open(path, R, SRW | FILE_SHARE_DELETE);
    EXPECT_TRUE(DeleteFileA(path.c_str()));
    CloseHandle(h);
    EXPECT_FALSE(CloseHandle(h));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST_F(FileApi, CreationDispositions)
{
    const std::string existing = dir / "existing.bin";
    struct Case
    {
        DWORD disposition;
        bool fileExists;
        bool ok;
        DWORD error;
        std::string contentAfter;
    };
    const Case cases[] = {
        {CREATE_NEW, true, false, ERROR_FILE_EXISTS, "old"},
        {CREATE_NEW, false, true, ERROR_SUCCESS, ""},
        {CREATE_ALWAYS, true, true, ERROR_ALREADY_EXISTS, ""},
        {CREATE_ALWAYS, false, true, ERROR_SUCCESS, ""},
        {OPEN_EXISTING, true, true, ERROR_SUCCESS, "old"},
        {OPEN_EXISTING, false, false, ERROR_FILE_NOT_FOUND, ""},
        {OPEN_ALWAYS, true, true, ERROR_ALREADY_EXISTS, "old"},
        {OPEN_ALWAYS, false, true, ERROR_SUCCESS, ""},
        {TRUNCATE_EXISTING, true, true, ERROR_SUCCESS, ""},
        {TRUNCATE_EXISTING, false, false, ERROR_FILE_NOT_FOUND, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "disposition " << c.disposition << " exists " << c.fileExists);
        unlink(existing.c_str());
        if (c.fileExists)
            WriteText(existing, "old");
        SetLastError(12345);
        HANDLE h = Open(existing, GENERIC_READ | GENERIC_WRITE, 0, c.disposition);
        EXPECT_EQ(h != INVALID_HANDLE_VALUE, c.ok);
        EXPECT_EQ(GetLastError(), c.error);
        if (h != INVALID_HANDLE_VALUE)
            CloseHandle(h);
        if (c.ok)
            EXPECT_EQ(ReadText(existing), c.contentAfter);
    }
    EXPECT_EQ(Open(dir / "missing/x.bin", GENERIC_WRITE, 0, CREATE_ALWAYS), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
    EXPECT_EQ(Open(dir.path(), GENERIC_READ, 0), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    HANDLE folder = CreateFileA(dir.path().c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    EXPECT_NE(folder, INVALID_HANDLE_VALUE);
    CloseHandle(folder);
    HANDLE scratch = CreateFileA((dir / "scratch.tmp").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                 FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    ASSERT_NE(scratch, INVALID_HANDLE_VALUE);
    EXPECT_NE(GetFileAttributesA((dir / "scratch.tmp").c_str()), INVALID_FILE_ATTRIBUTES);
    CloseHandle(scratch);
    EXPECT_EQ(GetFileAttributesA((dir / "scratch.tmp").c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST_F(FileApi, PositionsAndSizesAre64Bit)
{
    const std::string path = dir / "big.raw";
    HANDLE h = Open(path, GENERIC_READ | GENERIC_WRITE, 0, CREATE_NEW);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    LARGE_INTEGER at, now;
    at.QuadPart = 4LL << 30; // a sparse file of 4 GiB and 1 byte
    ASSERT_TRUE(SetFilePointerEx(h, at, &now, FILE_BEGIN));
    EXPECT_EQ(now.QuadPart, 4LL << 30);
    DWORD written = 0;
    ASSERT_TRUE(WriteFile(h, "x", 1, &written, nullptr));
    DWORD high = 0;
    EXPECT_EQ(GetFileSize(h, &high), 1u);
    EXPECT_EQ(high, 1u);
    EXPECT_EQ(GetLastError(), NO_ERROR);

    // Without a high part the result must fit in 32 bits.
    EXPECT_EQ(SetFilePointer(h, 0, nullptr, FILE_END), INVALID_SET_FILE_POINTER);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    LONG hi = -1; // with a high part the distance is the 64-bit pair
    EXPECT_EQ(SetFilePointer(h, -1, &hi, FILE_END), 0u);
    EXPECT_EQ(hi, 1);
    char c = 0;
    DWORD got = 0;
    ASSERT_TRUE(ReadFile(h, &c, 1, &got, nullptr));
    EXPECT_EQ(got, 1u);
    EXPECT_EQ(c, 'x');
    ASSERT_TRUE(ReadFile(h, &c, 1, &got, nullptr));
    EXPECT_EQ(got, 0u); // end of file is success with nothing read

    EXPECT_EQ(SetFilePointer(h, -10, nullptr, FILE_BEGIN), INVALID_SET_FILE_POINTER);
    EXPECT_EQ(GetLastError(), ERROR_NEGATIVE_SEEK);

    EXPECT_EQ(SetFilePointer(h, 100, nullptr, FILE_BEGIN), 100u);
    ASSERT_TRUE(SetEndOfFile(h));
    LARGE_INTEGER size;
    ASSERT_TRUE(GetFileSizeEx(h, &size));
    EXPECT_EQ(size.QuadPart, 100);
    CloseHandle(h);

    h = Open(path, GENERIC_READ, FILE_SHARE_READ);
    EXPECT_FALSE(WriteFile(h, "x", 1, &written, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    CloseHandle(h);
    EXPECT_FALSE(ReadFile(nullptr, &c, 1, &got, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

std::vector<std::string> Find(const std::string& pattern)
{
    std::vector<std::string> names;
    WIN32_FIND_DATAA data;
    HANDLE h = FindFirstFileA(pattern.c_str(), &data);
    if (h == INVALID_HANDLE_VALUE)
        return names;
    do
        names.emplace_back(data.cFileName);
    while (FindNextFileA(h, &data));
    EXPECT_EQ(GetLastError(), ERROR_NO_MORE_FILES);
    FindClose(h);
    return names;
}

TEST_F(FileApi, FindPatternsIgnoreCase)
{
    for (const char* name : {"Take1.WAV", "take2.wav", "take10.wav", "notes.txt", "noext", ".hidden"})
        WriteText(dir / name, "x");
    mkdir((dir / "Sub").c_str(), 0777);
    using Names = std::vector<std::string>;
    struct Case
    {
        std::string pattern;
        Names names;
    };
    const Case cases[] = {
        {"*.wav", {"Take1.WAV", "take10.wav", "take2.wav"}},
        {"TAKE?.wav", {"Take1.WAV", "take2.wav"}},
        {"*.*", {".", "..", ".hidden", "noext", "notes.txt", "Sub", "Take1.WAV", "take10.wav", "take2.wav"}},
        {"noext.*", {"noext"}},
        {"*.", {".", "..", "noext", "Sub"}},
        {"NOTES.TXT", {"notes.txt"}},
        {"*x*", {"noext", "notes.txt"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pattern);
        EXPECT_EQ(Find(dir / c.pattern), c.names);
    }
    WIN32_FIND_DATAA data;
    EXPECT_EQ(FindFirstFileA((dir / "*.mp3").c_str(), &data), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(FindFirstFileA((dir / "nowhere/*").c_str(), &data), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
    // The folder part is found ignoring case too, and the record tells what it found.
    HANDLE h = FindFirstFileA((dir / "sub").c_str(), &data);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_STREQ(data.cFileName, "Sub");
    EXPECT_EQ(data.dwFileAttributes, FILE_ATTRIBUTE_DIRECTORY);
    FindClose(h);
    h = FindFirstFileA((dir / ".hidden").c_str(), &data);
    EXPECT_EQ(data.dwFileAttributes, FILE_ATTRIBUTE_HIDDEN);
    EXPECT_EQ(data.nFileSizeLow, 1u);
    FindClose(h);
}

TEST_F(FileApi, PathsAreFoundIgnoringCaseButExactFirst)
{
    mkdir((dir / "Project").c_str(), 0777);
    mkdir((dir / "Project/Audio").c_str(), 0777);
    WriteText(dir / "Project/Audio/Take.WAV", "take");
    WriteText(dir / "Project/a.txt", "lower");
    WriteText(dir / "Project/A.txt", "upper");

    HANDLE h = Open(dir / "project/AUDIO/take.wav", GENERIC_READ, FILE_SHARE_READ);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    char buf[8] = {};
    DWORD got = 0;
    ReadFile(h, buf, sizeof buf, &got, nullptr);
    EXPECT_EQ(std::string(buf, got), "take");
    CloseHandle(h);
    // CREATE_ALWAYS on another spelling replaces the file rather than adding a second one.
    h = Open(dir / "PROJECT/audio/TAKE.wav", GENERIC_WRITE, 0, CREATE_ALWAYS);
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    CloseHandle(h);
    EXPECT_EQ(ReadText(dir / "Project/Audio/Take.WAV"), "");

    h = Open(dir / "Project/A.txt", GENERIC_READ, FILE_SHARE_READ);
    ReadFile(h, buf, sizeof buf, &got, nullptr);
    EXPECT_EQ(std::string(buf, got), "upper");
    CloseHandle(h);
    char longName[MAX_PATH];
    EXPECT_GT(GetLongPathNameA((dir / "PROJECT/AUDIO").c_str(), longName, MAX_PATH), 0u);
    EXPECT_EQ(std::string(longName), dir / "Project/Audio");
}

TEST_F(FileApi, AttributesReadOnlyAndTimes)
{
    const std::string path = dir / "take.wav";
    WriteText(path, "data");
    EXPECT_EQ(GetFileAttributesA(path.c_str()), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(GetFileAttributesA(dir.path().c_str()), FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_EQ(GetFileAttributesA((dir / "none").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(GetFileAttributesA((dir / "none/x").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);

    // Read-only holds against writing and deleting, even for the superuser.
    ASSERT_TRUE(SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY));
    EXPECT_EQ(GetFileAttributesA(path.c_str()), FILE_ATTRIBUTE_READONLY);
    EXPECT_EQ(Open(path, GENERIC_WRITE, 0), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_FALSE(DeleteFileA(path.c_str()));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    HANDLE h = Open(path, GENERIC_READ, FILE_SHARE_READ);
    EXPECT_NE(h, INVALID_HANDLE_VALUE);
    CloseHandle(h);
    ASSERT_TRUE(SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL));
    h = Open(path, GENERIC_READ | GENERIC_WRITE, 0);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);

    // 2001-02-03 04:05:06.1234567 UTC in 100 ns units since 1601.
    const uint64_t when = 126256587061234567ULL;
    const FILETIME ft{static_cast<DWORD>(when), static_cast<DWORD>(when >> 32)};
    ASSERT_TRUE(SetFileTime(h, nullptr, nullptr, &ft));
    FILETIME back{};
    ASSERT_TRUE(GetFileTime(h, nullptr, nullptr, &back));
    EXPECT_EQ(back.dwLowDateTime, ft.dwLowDateTime);
    EXPECT_EQ(back.dwHighDateTime, ft.dwHighDateTime);
    CloseHandle(h);
    WIN32_FILE_ATTRIBUTE_DATA data;
    ASSERT_TRUE(GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data));
    EXPECT_EQ(data.ftLastWriteTime.dwLowDateTime, ft.dwLowDateTime);
    EXPECT_EQ(data.nFileSizeLow, 4u);
}

TEST_F(FileApi, SymbolicLinksAreReparsePoints)
{
    WriteText(dir / "target.wav", "t");
    ASSERT_EQ(symlink((dir / "target.wav").c_str(), (dir / "link.wav").c_str()), 0);
    ASSERT_EQ(symlink((dir / "gone.wav").c_str(), (dir / "dangling.wav").c_str()), 0);
    EXPECT_EQ(GetFileAttributesA((dir / "link.wav").c_str()), FILE_ATTRIBUTE_REPARSE_POINT);
    // Reading through the link reads the target; the flag opens the link itself.
    HANDLE h = Open(dir / "link.wav", GENERIC_READ, FILE_SHARE_READ);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    CloseHandle(h);
    EXPECT_EQ(Open(dir / "dangling.wav", GENERIC_READ, 0), INVALID_HANDLE_VALUE);
    h = CreateFileA((dir / "dangling.wav").c_str(), 0, 0, nullptr, OPEN_EXISTING,
                    FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    char c;
    DWORD got;
    EXPECT_FALSE(ReadFile(h, &c, 1, &got, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    CloseHandle(h);
}

TEST_F(FileApi, FoldersAndDeletion)
{
    const std::string sub = dir / "Sub";
    EXPECT_TRUE(CreateDirectoryA(sub.c_str(), nullptr));
    EXPECT_FALSE(CreateDirectoryA((dir / "SUB").c_str(), nullptr));
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    EXPECT_FALSE(CreateDirectoryA((dir / "a/b").c_str(), nullptr));
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
    WriteText(sub + "/f", "x");
    EXPECT_FALSE(RemoveDirectoryA(sub.c_str()));
    EXPECT_EQ(GetLastError(), ERROR_DIR_NOT_EMPTY);
    EXPECT_FALSE(DeleteFileA(sub.c_str()));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_TRUE(DeleteFileA((dir / "sub/F").c_str()));
    EXPECT_FALSE(DeleteFileA((dir / "sub/F").c_str()));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_TRUE(RemoveDirectoryA(sub.c_str()));
}

TEST_F(FileApi, MoveAndCopy)
{
    const std::string a = dir / "a.wav", b = dir / "b.wav";
    WriteText(a, "first");
    WriteText(b, "second");
    EXPECT_FALSE(MoveFileExA(a.c_str(), b.c_str(), 0));
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    EXPECT_EQ(ReadText(b), "second");
    EXPECT_TRUE(MoveFileExA(a.c_str(), b.c_str(), MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(ReadText(b), "first");
    EXPECT_EQ(GetFileAttributesA(a.c_str()), INVALID_FILE_ATTRIBUTES);
    // A change of case only is a rename, not a clash with itself.
    EXPECT_TRUE(MoveFileExA(b.c_str(), (dir / "B.WAV").c_str(), 0));
    EXPECT_EQ(ReadText(dir / "B.WAV"), "first");
    EXPECT_FALSE(MoveFileExA((dir / "none").c_str(), a.c_str(), 0));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);

    const std::string c = dir / "c.wav";
    ASSERT_TRUE(CopyFileA((dir / "B.WAV").c_str(), c.c_str(), TRUE));
    EXPECT_EQ(ReadText(c), "first");
    EXPECT_FALSE(CopyFileA((dir / "B.WAV").c_str(), c.c_str(), TRUE));
    EXPECT_EQ(GetLastError(), ERROR_FILE_EXISTS);
    HANDLE h = Open(c, GENERIC_READ, 0);
    EXPECT_FALSE(CopyFileA(a.c_str(), c.c_str(), FALSE));
    EXPECT_FALSE(CopyFileA((dir / "B.WAV").c_str(), c.c_str(), FALSE));
    EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
    CloseHandle(h);
}

TEST_F(FileApi, WriteThroughMoveFlushesTheFileBeforeTheRenameAndTheFolderAfter)
{
    const std::string from = dir / "new.zez", to = dir / "song.zez";
    WriteText(to, "old");
    WriteText(from, "new");
    {
        halmora::testing::DurableSyncRecorder recorder(to);
        ASSERT_TRUE(MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH));
        const auto& f = recorder.flushes();
        ASSERT_EQ(f.size(), 2u);
        EXPECT_EQ(f[0].kind, "file");
        EXPECT_EQ(f[0].path, from);
        EXPECT_EQ(f[0].watched, "old"); // not renamed yet
        EXPECT_EQ(f[1].kind, "folder");
        EXPECT_EQ(f[1].path, dir.path());
        EXPECT_EQ(f[1].watched, "new");
        // Without write-through nothing is flushed.
        WriteText(from, "newer");
        ASSERT_TRUE(MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING));
        EXPECT_EQ(recorder.flushes().size(), 2u);
    }
    // A flush that fails stops the move: both files stay as they were.
    WriteText(from, "unflushed");
    halmora::testing::DurableSyncRecorder failing(to, EIO);
    EXPECT_FALSE(MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH));
    EXPECT_EQ(ReadText(to), "newer");
    EXPECT_EQ(ReadText(from), "unflushed");
}

TEST_F(FileApi, MoveAcrossFileSystems)
{
    struct stat here, shm;
    if (stat("/dev/shm", &shm) != 0 || stat(dir.path().c_str(), &here) != 0 || here.st_dev == shm.st_dev)
        GTEST_SKIP() << "no second file system to move to";
    TempFolder other("/dev/shm");
    ASSERT_TRUE(other.ok());
    const std::string from = dir / "take.wav", to = other / "take.wav";
    WriteText(from, std::string(100000, 'z'));
    chmod(from.c_str(), 0640);
    EXPECT_FALSE(MoveFileExA(from.c_str(), to.c_str(), 0));
    EXPECT_EQ(GetLastError(), ERROR_NOT_SAME_DEVICE);
    WriteText(to, "old");
    EXPECT_FALSE(MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_COPY_ALLOWED));
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    EXPECT_TRUE(MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_COPY_ALLOWED | MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(ReadText(to), std::string(100000, 'z'));
    EXPECT_EQ(GetFileAttributesA(from.c_str()), INVALID_FILE_ATTRIBUTES);
    struct stat moved;
    ASSERT_EQ(stat(to.c_str(), &moved), 0);
    EXPECT_EQ(moved.st_mode & 0777, 0640u);
    EXPECT_EQ(Find(other / "*").size(), 3u); // ".", ".." and the file: no temporary left behind
}

TEST_F(FileApi, PathFunctions)
{
    char buf[MAX_PATH];
    LPSTR part = nullptr;
    ASSERT_EQ(chdir(dir.path().c_str()), 0);
    const DWORD n = GetFullPathNameA("a/./b/../c.wav", MAX_PATH, buf, &part);
    EXPECT_EQ(std::string(buf), dir / "a/c.wav");
    EXPECT_EQ(n, (dir / "a/c.wav").size());
    EXPECT_STREQ(part, "c.wav");
    EXPECT_EQ(GetFullPathNameA("/x/../../y/", 3, buf, nullptr), 4u); // "/y/" and its NUL
    EXPECT_EQ(GetFullPathNameA("/x/../../y/", 4, buf, nullptr), 3u);
    EXPECT_STREQ(buf, "/y/");

    const DWORD tn = GetTempPathA(MAX_PATH, buf);
    ASSERT_GT(tn, 0u);
    EXPECT_EQ(buf[tn - 1], '/');
    EXPECT_EQ(GetTempPathA(1, buf), tn + 1);

    std::set<std::string> names;
    for (int i = 0; i < 3; ++i)
    {
        const UINT u = GetTempFileNameA(dir.path().c_str(), "HALMORA", 0, buf);
        ASSERT_NE(u, 0u);
        EXPECT_EQ(std::string(buf).rfind(dir / "HAL", 0), 0u);
        EXPECT_EQ(GetFileAttributesA(buf), FILE_ATTRIBUTE_NORMAL);
        names.insert(buf);
    }
    EXPECT_EQ(names.size(), 3u);
    EXPECT_EQ(GetTempFileNameA(dir.path().c_str(), "ab", 0x1F, buf), 0x1Fu);
    EXPECT_EQ(std::string(buf), dir / "ab1F.TMP");

    const DWORD mn = GetModuleFileNameA(nullptr, buf, MAX_PATH);
    ASSERT_GT(mn, 0u);
    EXPECT_NE(std::string(buf).find("platform_files_tests"), std::string::npos);
    EXPECT_EQ(GetModuleFileNameA(nullptr, buf, 4), 4u);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(std::string(buf).size(), 3u);

    ULARGE_INTEGER freeBytes, total, totalFree;
    ASSERT_TRUE(GetDiskFreeSpaceExA(dir.path().c_str(), &freeBytes, &total, &totalFree));
    EXPECT_GT(total.QuadPart, 0u);
    EXPECT_LE(freeBytes.QuadPart, totalFree.QuadPart);
    EXPECT_FALSE(GetDiskFreeSpaceExA((dir / "none/x").c_str(), &freeBytes, nullptr, nullptr));
    ASSERT_EQ(chdir("/"), 0);
}
TEST_F(FileApi, ClosedHandlesStayInvalidWhenNewOnesAreOpened)
{
    const size_t openBefore = halmora::kernel::OpenHandleCount();
    const std::string newPath = dir / "new.wav";
    WriteText(dir / "old.wav", "old");
    WriteText(newPath, "new");
    WIN32_FIND_DATAA data;
    char buf[8] = {};
    DWORD got = 0;
    HANDLE file = Open(dir / "old.wav", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ);
    HANDLE find = FindFirstFileA((dir / "*.wav").c_str(), &data);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    ASSERT_NE(find, INVALID_HANDLE_VALUE);
    // A call of the other kind refuses the handle and leaves it open.
    EXPECT_FALSE(FindClose(file));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_FALSE(FindNextFileA(file, &data));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_FALSE(ReadFile(find, buf, 1, &got, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_TRUE(CloseHandle(file));
    EXPECT_TRUE(FindClose(find));

    // New files and searches take the places the closed ones left.
    std::vector<HANDLE> fresh;
    for (int i = 0; i < 8; ++i)
    {
        fresh.push_back(Open(newPath, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE));
        fresh.push_back(FindFirstFileA((dir / "*.wav").c_str(), &data));
    }
    for (HANDLE h : fresh)
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
    LARGE_INTEGER size;
    const std::pair<const char*, std::function<BOOL()>> staleCalls[] = {
        {"ReadFile", [&] { return ReadFile(file, buf, 1, &got, nullptr); }},
        {"WriteFile", [&] { return WriteFile(file, "x", 1, &got, nullptr); }},
        {"SetEndOfFile", [&] { return SetEndOfFile(file); }},
        {"GetFileSizeEx", [&] { return GetFileSizeEx(file, &size); }},
        {"FindNextFileA", [&] { return FindNextFileA(find, &data); }},
        {"FindClose", [&] { return FindClose(find); }},
        {"CloseHandle of the file", [&] { return CloseHandle(file); }},
        {"CloseHandle of the search", [&] { return CloseHandle(find); }},
    };
    for (const auto& [name, call] : staleCalls)
    {
        SCOPED_TRACE(name);
        SetLastError(0);
        EXPECT_FALSE(call());
        EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    }
    // Every new handle is still open and the new file was not touched through an old one.
    EXPECT_EQ(ReadText(newPath), "new");
    for (size_t i = 0; i < fresh.size(); i += 2)
    {
        OVERLAPPED at{};
        EXPECT_TRUE(ReadFile(fresh[i], buf, 3, &got, &at));
        EXPECT_EQ(std::string(buf, got), "new");
        EXPECT_TRUE(FindNextFileA(fresh[i + 1], &data));
    }
    for (HANDLE h : fresh)
        EXPECT_TRUE(CloseHandle(h)) << "a search closes with CloseHandle too";
    EXPECT_EQ(halmora::kernel::OpenHandleCount(), openBefore);
}

TEST_F(FileApi, CloseWhileOtherThreadsReadLeavesThemTheirFile)
{
    const std::string content(4096, 'a');
    WriteText(dir / "take.wav", content);
    WriteText(dir / "other.wav", std::string(content.size(), 'b'));
    HANDLE h = Open(dir / "take.wav", GENERIC_READ, FILE_SHARE_READ);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    constexpr int kReaders = 4;
    std::atomic<int> reading{0}, wrongBytes{0}, wrongErrors{0};
    std::vector<std::thread> readers;
    for (int i = 0; i < kReaders; ++i)
        readers.emplace_back([&] {
            std::string buf(content.size(), '\0');
            for (bool first = true;; first = false)
            {
                OVERLAPPED at{};
                DWORD got = 0;
                if (!ReadFile(h, buf.data(), static_cast<DWORD>(buf.size()), &got, &at))
                {
                    wrongErrors += GetLastError() != ERROR_INVALID_HANDLE;
                    return;
                }
                wrongBytes += got != content.size() || buf != content;
                if (first)
                    ++reading;
            }
        });
    while (reading.load() < kReaders)
        std::this_thread::yield();
    EXPECT_TRUE(CloseHandle(h));
    // Descriptors closed too early would be handed to these at once, and read by the readers.
    std::vector<HANDLE> others;
    for (int i = 0; i < 4; ++i)
        others.push_back(Open(dir / "other.wav", GENERIC_READ, FILE_SHARE_READ));
    for (std::thread& t : readers)
        t.join();
    EXPECT_EQ(wrongBytes.load(), 0);
    EXPECT_EQ(wrongErrors.load(), 0);
    for (HANDLE o : others)
        EXPECT_TRUE(CloseHandle(o));
}

TEST_F(FileApi, CloseGivesUpTheShareModeAtOnceWhileACallStillHoldsTheFile)
{
    // A pipe makes the read wait for data, so the reader holds the file across the close.
    const std::string fifo = dir / "pipe";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const int writer = open(fifo.c_str(), O_RDWR | O_CLOEXEC); // opening the reader then does not block
    ASSERT_GE(writer, 0);
    HANDLE h = Open(fifo, GENERIC_READ, 0);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    char got[5] = {};
    DWORD n = 0;
    BOOL readOk = FALSE;
    std::thread reader([&] { readOk = ReadFile(h, got, 4, &n, nullptr); });
    // The table's reference, this lookup's and the reader's.
    while (halmora::kernel::LookupObject(h).use_count() < 3)
        std::this_thread::yield();
    EXPECT_TRUE(CloseHandle(h));
    HANDLE again = Open(fifo, GENERIC_READ, 0);
    EXPECT_NE(again, INVALID_HANDLE_VALUE) << "the closed handle still claims the file, error " << GetLastError();
    ASSERT_EQ(write(writer, "take", 4), 4);
    reader.join();
    EXPECT_TRUE(readOk);
    EXPECT_EQ(n, 4u);
    EXPECT_STREQ(got, "take");
    CloseHandle(again);
    close(writer);
}
} // namespace
