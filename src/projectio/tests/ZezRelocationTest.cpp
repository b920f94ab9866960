#include "projectio/ZezRelocation.h"

#include "ZezTestSupport.h"

#include <gtest/gtest.h>

using namespace zeztest;

namespace
{
Bytes FileRecord(const std::string& folder, const std::string& name, const std::string& full)
{
    Bytes r;
    PutText(r, folder, 130);
    PutText(r, name, 128);
    Put16(r, 1);
    PutText(r, full, 260);
    return r;
}

std::string Field(const Bytes& file, size_t at)
{
    return std::string(reinterpret_cast<const char*>(file.data() + at));
}

std::vector<Found> ListOf(const Bytes& file, const std::string& id)
{
    for (const Found& f : TopLevel(file))
        if (f.id == id)
            return Children(file, f.data + 4, f.data + f.size);
    return {};
}
} // namespace

TEST(ZezRelocation, PrefixesChangeOnlyAtFolderBoundariesAndWhenTheyFit)
{
    const RelocationPairs pairs = {"/media/old", "/mnt/new", "/Volumes/A/", "/srv/b/"};
    struct Case
    {
        std::string path;
        size_t size;
        bool changed;
        std::string result;
    };
    const std::string longTail(240, 'x');
    const Case cases[] = {
        {"/media/old/audio/a.wav", 260, true, "/mnt/new/audio/a.wav"},
        {"/MEDIA/OLD/a.wav", 260, true, "/mnt/new/a.wav"},
        {"/media/old", 260, true, "/mnt/new"},
        {"/media/older/a.wav", 260, false, "/media/older/a.wav"},
        {"/Volumes/A/b.wav", 260, true, "/srv/b/b.wav"},
        {"/media/old/" + longTail, 260, true, "/mnt/new/" + longTail},
        {"", 260, false, ""},
    };
    for (const Case& c : cases)
    {
        std::vector<char> buffer(c.size, 0);
        std::memcpy(buffer.data(), c.path.data(), c.path.size());
        EXPECT_EQ(ReplacePathPrefix(buffer.data(), pairs, c.size, false), c.changed) << c.path;
        EXPECT_EQ(std::string(buffer.data()), c.result);
    }
    // A replacement that would reach 260 characters leaves the path alone.
    const RelocationPairs longer = {"/a", "/a-much-longer-prefix"};
    std::vector<char> buffer(260, 0);
    const std::string path = "/a/" + std::string(250, 'y');
    std::memcpy(buffer.data(), path.data(), path.size());
    EXPECT_FALSE(ReplacePathPrefix(buffer.data(), longer, 260, false));
    EXPECT_EQ(std::string(buffer.data()), path);
}

TEST(ZezRelocation, RewritesHeaderSettingsAndFileTableThroughANewFile)
{
    TempDir dir;
    Bytes header(448, 0);
    std::memcpy(header.data() + 76, "/media/old/Song.ZEZ", 19);
    Bytes settings(2352, 0);
    std::memcpy(settings.data() + 200, "/media/old/video.mp4", 20);
    std::memcpy(settings.data() + 780, "/media/old/rec", 14);
    Bytes wide;
    for (char c : std::string("/media/old/audio/a.wav"))
        Put16(wide, static_cast<uint16_t>(c));
    Put16(wide, 0);
    Bytes phys = Form("LIST", "phys",
                      Cat({Chunk("ufil", wide), Chunk("file", FileRecord("/media/old/audio", "a.wav", "/media/old/audio/a.wav")),
                           Chunk("file", FileRecord("/media/older", "b.wav", "/media/older/b.wav"))}));
    Bytes original = Form("RIFF", "QOLF", Cat({Chunk("SZEZ", header), phys, Chunk("PROI", settings),
                                               Chunk("take", Bytes(10, 't'))}));
    const std::string path = dir / "Song.ZEZ";
    WriteFile(path, original);

    std::FILE* sink = std::tmpfile();
    ASSERT_EQ(RunProjectRelocation("/media/old", "/mnt/new", path.c_str(), nullptr, sink).relocated, 1);
    std::fclose(sink);
    Bytes file = ReadFile(path);
    ASSERT_EQ(file.size(), original.size());
    EXPECT_FALSE(std::filesystem::exists(path + ".relocate~"));

    auto top = TopLevel(file);
    EXPECT_EQ(Field(file, top[0].data + 76), "/mnt/new/Song.ZEZ");
    EXPECT_EQ(Field(file, top[2].data + 200), "/mnt/new/video.mp4");
    EXPECT_EQ(Field(file, top[2].data + 780), "/mnt/new/rec");
    auto entries = ListOf(file, "LIST:phys");
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(Slice(file, entries[0]), Bytes(wide.size(), 0));
    EXPECT_EQ(Field(file, entries[1].data), "/mnt/new/audio");
    EXPECT_EQ(Field(file, entries[1].data + 260), "/mnt/new/audio/a.wav");
    EXPECT_EQ(Field(file, entries[2].data + 260), "/media/older/b.wav");
    EXPECT_EQ(Slice(file, top[3]), Bytes(10, 't')); // the take owner's chunk is untouched
}

TEST(ZezRelocation, ScanFindsProjectFilesAndSkipsTheUnwritable)
{
    TempDir dir;
    Bytes header(448, 0);
    std::memcpy(header.data() + 76, "/old/x.ZEZ", 10);
    std::filesystem::create_directories(dir / "sub");
    WriteFile(dir / "sub/one.ZEZ", Form("RIFF", "QOLF", Chunk("SZEZ", header)));
    WriteFile(dir / "two.zez", Form("RIFF", "QOLF", Chunk("SZEZ", header)));
    WriteFile(dir / "notes.txt", Bytes(4, 'n'));
    std::FILE* sink = std::tmpfile();
    const RelocationRun scan = RunProjectRelocation("/old", "/new", nullptr, (dir / "").c_str(), sink);
    EXPECT_EQ(scan.relocated, 2);
    EXPECT_EQ(scan.failed, 0);
    EXPECT_EQ(RunProjectRelocation("/old", "/new", (dir / "missing.ZEZ").c_str(), nullptr, sink).failed, 1);
    std::fclose(sink);
    EXPECT_EQ(Field(ReadFile(dir / "two.zez"), 20 + 76), "/new/x.ZEZ");
}

TEST(ZezRelocation, NamesAndExamples)
{
    EXPECT_EQ(GetSnapshotMixPath("/mix", 7), "/mix/snapshot07.mix");
    EXPECT_EQ(GetSnapshotMixPath("/mix/", -4), "/mix/snapshotCP.mix");
    EXPECT_EQ(GetSnapshotMixPath("/mix", -3), "/mix/snapshot1.mix");
    EXPECT_EQ(GetSnapshotMixPath("/mix", 0), "/mix/snapshot.mix");
    EXPECT_TRUE(IsShortFileTitle("/a/PROJEC~1.WAV"));
    EXPECT_FALSE(IsShortFileTitle("/a/PROJECT1.WAV"));
    EXPECT_FALSE(IsShortFileTitle("/a/PR~JECT1.WAV"));
    std::string moved;
    ASSERT_TRUE(TranslatePathByExample("/home/a/layouts/main.ini", "/data/b/layouts/main.ini", "/home/a/x/y.ini", &moved));
    EXPECT_EQ(moved, "/data/b/x/y.ini");
    EXPECT_FALSE(TranslatePathByExample("/home/a/layouts/main.ini", "/data/b/layouts/main.ini", "/elsewhere/y.ini", &moved));
}
