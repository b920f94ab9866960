// The console relocation given what a careful user may type: every case ends with its own
// message and exit status, and a file that is not a project keeps its inode and its bytes.
#include "StartupTestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace
{
struct Seen
{
    bool exists = false;
    dev_t dev = 0;
    ino_t ino = 0;
    mode_t mode = 0;
    std::string bytes; // regular files only
};

Seen Look(const std::string& path)
{
    Seen s;
    struct stat st{};
    if (::lstat(path.c_str(), &st) != 0)
        return s;
    s = {true, st.st_dev, st.st_ino, st.st_mode, {}};
    if (S_ISREG(st.st_mode))
    {
        std::ifstream in(path, std::ios::binary);
        s.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return s;
}

void WriteBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

TEST(StartupRelocation, EveryCaseHasItsMessageAndStatusAndLeavesForeignFilesAlone)
{
    apptest::TempFolder dir;
    const std::string& d = dir.path();
    ASSERT_FALSE(d.empty());

    // What the test makes for itself: never a node of the system.
    ASSERT_TRUE(apptest::WriteTinyProject(dir / "real.ZEZ", "/media/old/real.ZEZ"));
    ASSERT_EQ(::symlink((dir / "real.ZEZ").c_str(), (dir / "link.ZEZ").c_str()), 0);
    ASSERT_EQ(::mkfifo((dir / "pipe.ZEZ").c_str(), 0600), 0);
    const bool device = ::mknod((dir / "zero.ZEZ").c_str(), S_IFCHR | 0600, makedev(1, 5)) == 0;
    if (!device)
        std::cout << "device-node case skipped: this test may not create a device node (" << std::strerror(errno)
                  << ")\n";
    WriteBytes(dir / "notes.txt", "relocate me? no, I am text\n");
    std::string noise(4096, '\0');
    for (size_t i = 0; i < noise.size(); ++i)
        noise[i] = static_cast<char>((i * 2654435761u) >> 13);
    WriteBytes(dir / "noise.ZEZ", noise);
    WriteBytes(dir / "fake.ZEZ", "RIFF\x04\0\0\0WAVE");
    ASSERT_TRUE(apptest::WriteTinyProject(dir / "locked.ZEZ", "/media/old/locked.ZEZ"));
    ::chmod((dir / "locked.ZEZ").c_str(), 0444);
    ASSERT_TRUE(apptest::WriteTinyProject(dir / "elsewhere.ZEZ", "/somewhere/else.ZEZ"));
    std::filesystem::create_directories(dir / "empty");
    // A project whose path is longer than the other system's limit of 260.
    std::string deep = d;
    while (deep.size() < 300)
        deep += "/a-rather-long-folder-name";
    std::filesystem::create_directories(deep);
    const std::string longProject = deep + "/long.ZEZ";
    ASSERT_TRUE(apptest::WriteTinyProject(longProject, "/media/old/long.ZEZ"));
    const std::string tooLong = d + "/" + std::string(5000, 'x') + ".ZEZ";

    struct Case
    {
        std::string option;
        std::string path;
        int code;
        std::string message;           // in the error output; empty: none expected
        bool untouched;                // the named path keeps its inode and bytes
    };
    const int failed = halmora::app::kExitFailed;
    std::vector<Case> cases = {
        {"-zezfile", dir / "pipe.ZEZ", failed, ">> Not a regular file, left unchanged", true},
        {"-zezfile", dir / "link.ZEZ", failed, ">> Symbolic link, left unchanged", true},
        {"-zezfile", dir / "missing.ZEZ", failed, ">> File not found", false},
        {"-zezfile", dir / "notes.txt/x.ZEZ", failed, "a part of the path is a file", false},
        {"-zezfile", dir / "notes.txt", failed, ">> Not a project file, left unchanged", true},
        {"-zezfile", dir / "noise.ZEZ", failed, ">> Not a project file, left unchanged", true},
        {"-zezfile", dir / "fake.ZEZ", failed, ">> Not a project file, left unchanged", true},
        {"-zezfile", dir / "locked.ZEZ", failed, ">> No write access for file", true},
        {"-zezfile", dir / "empty", failed, ">> A folder, not a project file", true},
        {"-zezfile", tooLong, failed, ">> Path too long", false},
        {"-zezfile", dir / "elsewhere.ZEZ", halmora::app::kExitOk, "", true},
        {"-zezfile", longProject, halmora::app::kExitOk, "", false},
        {"-scan", dir / "missing", failed, ">> Folder not found", false},
        {"-scan", dir / "notes.txt", failed, ">> Not a folder", true},
        {"-scan", dir / "notes.txt/sub", failed, "a part of the path is a file", false},
        {"-scan", dir / "empty", halmora::app::kExitOk, "no project files in", true},
    };
    if (device)
        cases.push_back({"-zezfile", dir / "zero.ZEZ", failed, ">> Not a regular file, left unchanged", true});

    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.option + " " + c.path.substr(0, 120));
        const Seen before = Look(c.path);
        const Seen target = Look(dir / "real.ZEZ");
        const apptest::Outcome run = apptest::RunStartupCaptured({"-relocate", "/media/old", "/mnt/new", c.option, c.path});
        EXPECT_EQ(run.code, c.code) << run.err;
        if (!c.message.empty())
            EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        if (c.code != halmora::app::kExitOk)
            EXPECT_NE(run.out.find("not relocated"), std::string::npos) << run.out;
        if (c.untouched)
        {
            const Seen after = Look(c.path);
            EXPECT_TRUE(after.exists);
            EXPECT_EQ(after.dev, before.dev);
            EXPECT_EQ(after.ino, before.ino);
            EXPECT_EQ(after.mode, before.mode);
            EXPECT_EQ(after.bytes, before.bytes);
        }
        // Whatever was named, the file behind the link is never touched through it.
        EXPECT_EQ(Look(dir / "real.ZEZ").ino, target.ino);
        std::error_code ec;
        EXPECT_FALSE(std::filesystem::exists(c.path + ".relocate~", ec));
    }
    EXPECT_EQ(apptest::StoredProjectPath(longProject), "/mnt/new/long.ZEZ");
    EXPECT_EQ(apptest::StoredProjectPath(dir / "real.ZEZ"), "/media/old/real.ZEZ");

    // A scan relocates what it can and reports the rest, with a failed status.
    const apptest::Outcome scan = apptest::RunStartupCaptured({"-relocate", "/media/old", "/mnt/new", "-scan", d});
    EXPECT_EQ(scan.code, failed) << scan.err;
    EXPECT_EQ(apptest::StoredProjectPath(dir / "real.ZEZ"), "/mnt/new/real.ZEZ");
    EXPECT_NE(scan.err.find(">> Symbolic link, left unchanged (name the file it points to):\r\n" + (dir / "link.ZEZ")),
              std::string::npos) << scan.err;
    EXPECT_NE(scan.err.find(">> Not a regular file, left unchanged:\r\n" + (dir / "pipe.ZEZ")), std::string::npos);
    EXPECT_NE(scan.err.find(">> Not a project file, left unchanged:\r\n" + (dir / "noise.ZEZ")), std::string::npos);
    ::chmod((dir / "locked.ZEZ").c_str(), 0644);
}
} // namespace
