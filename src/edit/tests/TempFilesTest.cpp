// The temporary-files folder of each instance and the removal of folder trees.
#include "WaveEditTestSupport.h"
#include "model/program/TempFiles.h"
#include "model/projects/WaveUndo.h"

#include "edit/WaveRangeEdits.h"

#include <cstdlib>
#include <fstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace halmora::edit;
using namespace halmora::model;

namespace edittest
{
namespace
{
bool Exists(const std::string& path)
{
    struct stat st{};
    return ::lstat(path.c_str(), &st) == 0;
}

void Touch(const std::string& path) { std::ofstream(path) << "x"; }

class TempFilesTest : public WaveEditFixture
{
};

TEST_F(TempFilesTest, EachInstanceCleansItsOwnFolderAndThoseOfEndedInstances)
{
    const std::string own = GetTempFolder();
    ASSERT_FALSE(own.empty());
    EXPECT_EQ(own, std::string(GetTempFolderParent()) + GetTempFolderInstanceName() + "/");
    EXPECT_EQ(own.rfind(dir_.path() + "/Halmora Temporary Files/", 0), 0u);

    // An undo file of this instance, one of a running instance (the test's parent process), one of an
    // instance that ended.
    ProjektInfo* p = MakeWave({"Temp", 16, 1, false, true}, 1000);
    ASSERT_NE(p, nullptr);
    InsertSilence(p, 0, 10);
    ASSERT_EQ(p->pi_WaveUndoCount, 1);
    const std::string parent = GetTempFolderParent();
    const std::string running = parent + std::to_string(getppid()) + "/";
    ASSERT_EQ(::mkdir(running.c_str(), 0700), 0);
    Touch(running + "Take_undo.HDP");
    const pid_t child = fork();
    if (child == 0)
        _exit(0);
    ASSERT_GT(child, 0);
    waitpid(child, nullptr, 0);
    const std::string ended = parent + std::to_string(child) + "/";
    ASSERT_EQ(::mkdir(ended.c_str(), 0700), 0);
    Touch(ended + "Old.HDP");
    Touch(own + "Stale.rap");

    ClearWaveUndo(p);
    halmora::model::DeleteTempFolderFiles();
    EXPECT_FALSE(Exists(own + "Stale.rap"));
    EXPECT_TRUE(Exists(own));
    EXPECT_TRUE(Exists(running + "Take_undo.HDP"));
    EXPECT_FALSE(Exists(ended));
}

TEST_F(TempFilesTest, FolderTreesGoWithoutFollowingLinks)
{
    const std::string keep = dir_ / "keep";
    ASSERT_EQ(::mkdir(keep.c_str(), 0700), 0);
    Touch(keep + "/precious.wav");
    const std::string tree = dir_ / "tree";
    ASSERT_EQ(::mkdir(tree.c_str(), 0700), 0);
    ASSERT_EQ(::mkdir((tree + "/sub").c_str(), 0700), 0);
    Touch(tree + "/sub/a.wav");
    Touch(tree + "/b.wav");
    ASSERT_EQ(::symlink(keep.c_str(), (tree + "/link").c_str()), 0);
    ASSERT_EQ(::symlink((keep + "/precious.wav").c_str(), (tree + "/sub/file-link").c_str()), 0);
    EXPECT_EQ(halmora::model::DeleteFolderTree(tree.c_str(), 0), 1);
    EXPECT_FALSE(Exists(tree));
    EXPECT_TRUE(Exists(keep + "/precious.wav"));
    EXPECT_EQ(halmora::model::DeleteFolderTree("", 0), 0);

    // Recycling moves the files into the desktop trash.
    const std::string home = dir_ / "data";
    const char* previous = std::getenv("XDG_DATA_HOME");
    const std::string kept = previous ? previous : "";
    setenv("XDG_DATA_HOME", home.c_str(), 1);
    const std::string recycled = dir_ / "recycled";
    ASSERT_EQ(::mkdir(recycled.c_str(), 0700), 0);
    Touch(recycled + "/c.wav");
    EXPECT_EQ(halmora::model::DeleteFolderTree(recycled.c_str(), 1), 1);
    EXPECT_TRUE(Exists(home + "/Trash/files/c.wav"));
    std::ifstream info(home + "/Trash/info/c.wav.trashinfo");
    std::string first;
    std::getline(info, first);
    EXPECT_EQ(first, "[Trash Info]");
    if (previous)
        setenv("XDG_DATA_HOME", kept.c_str(), 1);
    else
        unsetenv("XDG_DATA_HOME");
}
} // namespace
} // namespace edittest
