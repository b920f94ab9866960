#include "osal/YqFile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

using YqOSAL::YqFile;
using YqOSAL::YqFileFind;
using YqOSAL::YqFileSystemItem;
using YqOSAL::YqPath;

namespace
{
class YqFileFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string tmpl = (std::filesystem::temp_directory_path() / "yqfile-XXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        m_root = tmpl + "/";
    }
    void TearDown() override { std::filesystem::remove_all(m_root); }

    void Write(const std::string& name, const std::string& content)
    {
        std::filesystem::create_directories(std::filesystem::path(m_root + name).parent_path());
        std::ofstream(m_root + name, std::ios::binary) << content;
    }
    std::string P(const std::string& name) const { return m_root + name; }

    // The names found, with "/" behind folders.
    static std::set<std::string> Collect(YqFileFind& find)
    {
        std::set<std::string> names;
        for (bool more = find.IsValid(); more; more = find.FindNext())
        {
            const YqFileSystemItem& item = find.GetItem();
            names.insert(item.IsDirectory() ? std::string(item.GetPath().GetPathText())
                                            : std::string(item.GetPath().GetFileName().c_str()));
        }
        return names;
    }

    std::string m_root;
};
} // namespace

TEST_F(YqFileFixture, ItemsOfFilesAndFolders)
{
    Write("sub/a.wav", "12345");
    YqFileSystemItem file(YqPath(P("sub/a.wav").c_str()));
    EXPECT_TRUE(file.Exists());
    EXPECT_FALSE(file.IsDirectory());
    EXPECT_EQ(file.GetSize(), 5);
    EXPECT_STREQ(file.GetFindData().cFileName, "a.wav");
    YqFileSystemItem folder(YqPath(P("sub/").c_str())); // the trailing "/" is removed for the lookup
    EXPECT_TRUE(folder.Exists());
    EXPECT_TRUE(folder.IsDirectory());
    YqFileSystemItem upper(YqPath(P("sub/A.WAV").c_str())); // ignoring case within the folder
    EXPECT_TRUE(upper.Exists());
    YqFileSystemItem missing(YqPath(P("nothing.wav").c_str()));
    EXPECT_FALSE(missing.Exists());
    EXPECT_EQ(missing.GetFindData().dwFileAttributes, 0u);
    YqFileSystemItem copy(file);
    EXPECT_TRUE(copy.Exists());
    EXPECT_EQ(copy.GetSize(), 5);
}

TEST_F(YqFileFixture, RemoveDeletesFoldersWholeAndRefusesRoots)
{
    Write("gone/deep/x.txt", "x");
    Write("keep.txt", "k");
    EXPECT_EQ(YqFileSystemItem::RemoveIfExists(YqPath(P("gone/").c_str())), 0);
    EXPECT_FALSE(std::filesystem::exists(P("gone")));
    EXPECT_TRUE(std::filesystem::exists(P("keep.txt")));
    EXPECT_EQ(YqFileSystemItem::RemoveIfExists(YqPath(P("gone/").c_str())), 0); // missing: nothing to do
    YqFileSystemItem root(YqPath("/"));
    EXPECT_EQ(root.Remove(), 1);
    YqFileSystemItem file(YqPath(P("keep.txt").c_str()));
    EXPECT_EQ(file.Remove(), 0);
    EXPECT_FALSE(std::filesystem::exists(P("keep.txt")));
    EXPECT_EQ(file.Remove(), 1);
}

TEST_F(YqFileFixture, SearchesWithPatterns)
{
    Write("a.wav", "");
    Write("B.WAV", "");
    Write("c.txt", "");
    Write("d/e.wav", "");
    Write("bad ", ""); // a name the program would not write: skipped
    YqFileFind wavs(YqPath(m_root.c_str()), "*.wav");
    EXPECT_EQ(Collect(wavs), (std::set<std::string>{"a.wav", "B.WAV"}));
    EXPECT_FALSE(wavs.FindNext());

    YqFileFind all(YqPath(m_root.c_str()), "*.*");
    std::set<std::string> names = Collect(all);
    EXPECT_EQ(names, (std::set<std::string>{
                         m_root, std::filesystem::path(m_root).parent_path().parent_path().string() + "/",
                         "a.wav", "B.WAV", "c.txt", m_root + "d/"}));

    YqFileFind pattern(YqPath((m_root + "*.txt").c_str()), nullptr);
    EXPECT_EQ(Collect(pattern), (std::set<std::string>{"c.txt"}));

    YqFileFind none(YqPath(m_root.c_str()), "*.mp3");
    EXPECT_FALSE(none.IsValid());
    EXPECT_FALSE(none.FindNext());
    EXPECT_EQ(none.GetLastError(), 2u);
    YqFileFind noPattern(YqPath(m_root.c_str()), nullptr); // the folder text with its "/" finds nothing
    EXPECT_FALSE(noPattern.IsValid());
}

TEST_F(YqFileFixture, OpenModesAndResults)
{
    YqFile missing(YqPath(P("new.bin").c_str()));
    EXPECT_EQ(missing.Open(YqFile::ModeRead), YqFile::NotFound);
    EXPECT_EQ(missing.Open(0), YqFile::Failure);
    EXPECT_EQ(missing.Seek(0, 0), YqFile::NotOpen);
    EXPECT_EQ(missing.Close(), YqFile::NotOpen);
    EXPECT_EQ(missing.Open(YqFile::ModeWrite), YqFile::Success);
    EXPECT_TRUE(std::filesystem::exists(P("new.bin")));
    EXPECT_EQ(missing.Close(), YqFile::Success);
    EXPECT_EQ(missing.Open(YqFile::ModeWrite | YqFile::ModeExistingOnly), YqFile::Success);
    EXPECT_EQ(missing.Close(), YqFile::Success);

    Write("data.bin", "0123456789");
    YqFile f(YqPath(P("data.bin").c_str()));
    ASSERT_EQ(f.Open(YqFile::ModeRead), YqFile::Success);
    char buf[16] = {};
    uint32_t got = 0;
    EXPECT_EQ(f.Seek(-4, 2), YqFile::Success);
    EXPECT_EQ(f.Read(buf, 8, &got), YqFile::Success);
    EXPECT_EQ(got, 4u);
    EXPECT_STREQ(buf, "6789");
    EXPECT_EQ(f.Seek(2, 0), YqFile::Success);
    EXPECT_EQ(f.Seek(1, 1), YqFile::Success);
    EXPECT_EQ(f.Read(buf, 2, &got), YqFile::Success);
    EXPECT_EQ(std::string(buf, 2), "34");
    EXPECT_EQ(f.Seek(-100, 0), YqFile::Failure);
    EXPECT_EQ(f.Close(), YqFile::Success);
    EXPECT_EQ(f.Read(buf, 2, &got), YqFile::Failure);

    YqFile upper(YqPath(P("DATA.BIN").c_str())); // found ignoring case
    EXPECT_EQ(upper.Open(YqFile::ModeRead), YqFile::Success);
    YqFile pattern(YqPath(P("*.bin").c_str())); // never a pattern
    EXPECT_EQ(pattern.Open(YqFile::ModeRead), YqFile::NotFound);

    YqFile trunc(YqPath(P("data.bin").c_str()));
    EXPECT_EQ(trunc.Open(YqFile::ModeWrite | YqFile::ModeCreateAnew), YqFile::Success);
    EXPECT_EQ(std::filesystem::file_size(P("data.bin")), 0u);
}
