// The ini writer's crash safety: the new file is flushed before its rename and the folder
// after it, and temporary files left by writers that were killed are cleared away.
#include "platform/profile/PrivateProfile.h"
#include "platform/testing/DurableSyncRecorder.h"

#include "TempConfig.h"

#include <sys/wait.h>
#include <unistd.h>

namespace
{
using profiletest::TempConfig;

class DurableWrite : public TempConfig
{
};

TEST_F(DurableWrite, FlushesTheFileBeforeTheRenameAndTheFolderAfterIt)
{
    const std::string file = root + "/settings.ini";
    WriteFile(file, "[S]\r\nk=old\r\n");
    halmora::testing::DurableSyncRecorder recorder(file);
    ASSERT_TRUE(WritePrivateProfileStringA("S", "k", "new", file.c_str()));
    const auto& f = recorder.flushes();
    ASSERT_EQ(f.size(), 2u);
    EXPECT_EQ(f[0].kind, "file");
    EXPECT_EQ(f[0].watched, "[S]\r\nk=old\r\n");
    EXPECT_EQ(f[1].kind, "folder");
    EXPECT_EQ(f[1].path, root);
    EXPECT_EQ(f[1].watched, "[S]\r\nk=new\r\n");
}

TEST_F(DurableWrite, TemporaryFilesOfDeadWritersGoWhenTheFolderIsNextWritten)
{
    // A process that has ended, and one that lives (the test's parent).
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    ASSERT_GT(child, 0);
    ::waitpid(child, nullptr, 0);
    const std::string dead = root + "/.halmora-" + std::to_string(child) + "-7.tmp";
    const std::string live = root + "/.halmora-" + std::to_string(::getppid()) + "-1.tmp";
    const std::string other = root + "/.halmora-notes.tmp";
    for (const std::string& p : {dead, live, other})
        WriteFile(p, "half a file");

    ASSERT_TRUE(WritePrivateProfileStringA("S", "k", "v", (root + "/settings.ini").c_str()));
    EXPECT_FALSE(std::filesystem::exists(dead));
    EXPECT_TRUE(std::filesystem::exists(live));
    EXPECT_TRUE(std::filesystem::exists(other));
}
} // namespace
