// Copying files into the project folder: numbered names for different files of one name, the
// same file recognised by identity or content (not by size and time alone), and a folder whose
// numbered names are all taken is refused instead of written over.
#include "ZezTestSupport.h"
#include "model/base/ModelHooks.h"
#include "model/projects/ProjektClose.h"
#include "projectio/CollectFiles.h"
#include "projectio/ProjectFileServicesInstall.h"
#include "projectio/ZezProjektRecords.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>
#include <utime.h>

using namespace zeztest;

namespace
{
class CollectFiles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::filesystem::create_directories(dir_ / "project");
        std::filesystem::create_directories(dir_ / "a");
        std::filesystem::create_directories(dir_ / "b");
        projekt_ = NewZezProjekt(1000, 48000);
        std::snprintf(projekt_->pi_Folder, sizeof projekt_->pi_Folder, "%s/", (dir_ / "project").c_str());
    }
    void TearDown() override { DeleteProjekt(projekt_); }

    ProjektInfo* projekt_ = nullptr;
    TempDir dir_;
};

TEST_F(CollectFiles, DifferentFilesOfOneNameGetNumbersAndTheSameFileIsNotCopiedAgain)
{
    WriteFile(dir_ / "a/kick.wav", Bytes(100, 1));
    WriteFile(dir_ / "b/kick.wav", Bytes(100, 2));
    std::string first = dir_ / "a/kick.wav";
    std::string second = dir_ / "b/kick.wav";
    ASSERT_EQ(CopyFileIntoProjectFolder(projekt_, first, 0), 1);
    ASSERT_EQ(CopyFileIntoProjectFolder(projekt_, second, 0), 1);
    EXPECT_EQ(first, dir_ / "project/kick.wav");
    EXPECT_EQ(second, dir_ / "project/kick_00.wav");
    EXPECT_EQ(ReadFile(second), Bytes(100, 2));

    // The same file again is found, not copied a third time.
    std::string again = dir_ / "b/kick.wav";
    ASSERT_EQ(CopyFileIntoProjectFolder(projekt_, again, 0), 1);
    EXPECT_EQ(again, dir_ / "project/kick_00.wav");
    EXPECT_FALSE(std::filesystem::exists(dir_ / "project/kick_01.wav"));

    // A file already inside the folder stays where it is.
    std::string inside = dir_ / "project/kick.wav";
    EXPECT_EQ(CopyFileIntoProjectFolder(projekt_, inside, 0), 0);
}

TEST_F(CollectFiles, EqualSizeAndTimeDoNotMakeTwoFilesOne)
{
    WriteFile(dir_ / "a/take.wav", Bytes(64, 7));
    WriteFile(dir_ / "project/take.wav", Bytes(64, 8));
    struct utimbuf t{1700000000, 1700000000};
    ::utime((dir_ / "a/take.wav").c_str(), &t);
    ::utime((dir_ / "project/take.wav").c_str(), &t);
    EXPECT_EQ(IsSameFile((dir_ / "a/take.wav").c_str(), (dir_ / "project/take.wav").c_str()), 0);
    std::string path = dir_ / "a/take.wav";
    ASSERT_EQ(CopyFileIntoProjectFolder(projekt_, path, 0), 1);
    EXPECT_EQ(path, dir_ / "project/take_00.wav");
    EXPECT_EQ(ReadFile(dir_ / "project/take.wav"), Bytes(64, 8));
    // The same bytes under another name count as the same file.
    WriteFile(dir_ / "b/copy.wav", Bytes(64, 7));
    EXPECT_EQ(IsSameFile((dir_ / "a/take.wav").c_str(), (dir_ / "b/copy.wav").c_str()), 1);
}

TEST_F(CollectFiles, AFolderWhoseNumberedNamesAreAllTakenIsRefused)
{
    WriteFile(dir_ / "project/loop.wav", Bytes(8, 0));
    for (int n = 0; n < kMaxNumberedNames; ++n)
        WriteFile(NumberedFileName(dir_ / "project/loop.wav", n), Bytes(8, 0));
    WriteFile(dir_ / "a/loop.wav", Bytes(8, 9));
    std::string path = dir_ / "a/loop.wav";
    EXPECT_EQ(CopyFileIntoProjectFolder(projekt_, path, 0), 0);
    EXPECT_EQ(path, dir_ / "a/loop.wav");
    EXPECT_EQ(ReadFile(NumberedFileName(dir_ / "project/loop.wav", 999)), Bytes(8, 0));
}

TEST(NumberedNames, ATitleEndingInTwoDigitsIsNumberedAfresh)
{
    EXPECT_EQ(NumberedFileName("/x/kick_07.wav", 0), "/x/kick_00.wav");
    EXPECT_EQ(NumberedFileName("/x/kick_07.wav", 1), "/x/kick_01.wav");
    EXPECT_EQ(NumberedFileName("/x/kick.wav", 12), "/x/kick_12.wav");
}
} // namespace
