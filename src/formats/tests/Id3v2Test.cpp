// ID3v2 tags against id3v2, eyeD3 and exiftool: writing into files with and without a tag,
// foreign frames and the audio kept byte for byte, the encodings read and written, pictures.
#include "FormatsTestSupport.h"

#include "formats/Id3v2Tags.h"

#include <gtest/gtest.h>

namespace halmora::formats::test
{
namespace
{
// A short MP3 without a tag, made by ffmpeg.
std::string Mp3Audio(const SampleTempDir& dir, const std::string& name)
{
    const std::string path = dir / name;
    RunTool({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "sine=d=0.5:r=44100", "-c:a", "libmp3lame", "-b:a",
             "64k", "-id3v2_version", "0", "-write_xing", "0", path});
    return path;
}

std::string Frame(const char* id, const std::string& content, bool v4 = false, uint16_t flags = 0)
{
    std::string f(id, 4);
    const auto n = static_cast<uint32_t>(content.size());
    for (int i = 0; i < 4; ++i)
        f.push_back(static_cast<char>(v4 ? (n >> (21 - 7 * i)) & 0x7F : n >> (24 - 8 * i)));
    f.push_back(static_cast<char>(flags >> 8));
    f.push_back(static_cast<char>(flags));
    return f + content;
}

std::string TagBytes(uint8_t version, const std::string& frames, uint32_t padding)
{
    const auto size = static_cast<uint32_t>(frames.size() + padding);
    std::string t = {'I', 'D', '3', static_cast<char>(version), 0, 0};
    for (int i = 0; i < 4; ++i)
        t.push_back(static_cast<char>((size >> (21 - 7 * i)) & 0x7F));
    return t + frames + std::string(padding, '\0');
}

uint32_t TagLength(const std::string& file)
{
    const auto* p = reinterpret_cast<const uint8_t*>(file.data());
    return 10 + (uint32_t{p[6]} << 21 | uint32_t{p[7]} << 14 | uint32_t{p[8]} << 7 | p[9]);
}
} // namespace

TEST(Id3v2, ANewTagIsReadByTheOutsideToolsAndAudioStaysAsItWas)
{
    if (!HaveTools({"ffmpeg", "id3v2", "eyeD3", "exiftool"}))
        GTEST_SKIP() << "ffmpeg, id3v2, eyeD3 or exiftool missing";
    SampleTempDir dir;
    const std::string path = Mp3Audio(dir, "new.mp3");
    const std::string audio = ReadWholeFile(path);
    const std::string png = dir / "Cover.PNG";
    WriteWholeFile(png, std::string("\x89PNG\r\n\x1a\n", 8) + std::string(300, '\x42'));
    {
        ID3V2Tags tags(path.c_str());
        EXPECT_FALSE(tags.HasTag());
        tags.SetTitle("Grüße aus Köln");
        tags.SetArtist("Plain Artist");
        tags.SetAlbum("Album");
        tags.SetTrack("3/12");
        tags.SetGenre("Jazz");
        tags.SetComment("a comment");
        EXPECT_FALSE(tags.SetYear("98"));
        EXPECT_TRUE(tags.SetYear("1998"));
        tags.SetUpc("0123456789012");
        ASSERT_TRUE(tags.SetPicture(png));
        ASSERT_EQ(tags.Write(), ID3V2Tags::kWritten);
        EXPECT_TRUE(tags.HasTag());
    }
    const std::string file = ReadWholeFile(path);
    const uint32_t length = TagLength(file);
    EXPECT_EQ(file.substr(length), audio);
    ID3V2Tags back(path.c_str());
    EXPECT_EQ(length - 10, 2 * back.Tag().GetFramesSize() + 512);
    EXPECT_EQ(back.GetTitle(), "Grüße aus Köln");
    EXPECT_EQ(back.GetArtist(), "Plain Artist");
    EXPECT_EQ(back.GetComment(), "a comment");
    EXPECT_EQ(back.GetYear(), "1998");
    int32_t genre = -2;
    EXPECT_EQ(back.GetGenre(&genre), "Jazz");
    EXPECT_EQ(genre, 8);
    std::string saved = dir / "folder.jpg";
    ASSERT_TRUE(back.SavePicture(saved));
    EXPECT_EQ(saved, dir / "folder.png");
    EXPECT_EQ(ReadWholeFile(saved), ReadWholeFile(png));

    const std::string listing = RunTool({"id3v2", "-l", path});
    EXPECT_NE(listing.find("TIT2"), std::string::npos);
    EXPECT_NE(listing.find("Plain Artist"), std::string::npos);
    const std::string eyed3 = RunTool({"eyeD3", "--no-color", path});
    EXPECT_NE(eyed3.find("Grüße aus Köln"), std::string::npos) << eyed3;
    EXPECT_NE(eyed3.find("Plain Artist"), std::string::npos);
    const std::string exif = RunTool({"exiftool", "-s", "-Title", "-Artist", "-Year", "-Comment", path});
    EXPECT_NE(exif.find("Grüße aus Köln"), std::string::npos) << exif;
    EXPECT_NE(exif.find("1998"), std::string::npos);
    EXPECT_NE(exif.find("a comment"), std::string::npos);
}

// A rewrite keeps frames it does not know and every other frame byte for byte, and the audio.
TEST(Id3v2, ForeignFramesAndAudioSurviveARewrite)
{
    if (!HaveTools({"ffmpeg", "id3v2"}))
        GTEST_SKIP() << "ffmpeg or id3v2 missing";
    SampleTempDir dir;
    const std::string audio = ReadWholeFile(Mp3Audio(dir, "a.mp3"));
    for (const uint8_t version : {3, 4})
    {
        SCOPED_TRACE(version);
        const bool v4 = version == 4;
        const std::string foreign = Frame("TCMP", std::string("\0" "1", 2), v4, 0x0040);
        const std::string priv = Frame("PRIV", std::string("owner\0\x01\x02\x03", 9), v4);
        const std::string latin = Frame("TPE1", std::string("\0Gr\xFC\xDF" "e", 6), v4);
        const std::string utf16 = Frame("TALB", std::string("\x01\xFF\xFE" "A\0\xE9\0", 7), v4);
        const std::string shortUtf16 = Frame("TIT3", std::string("\x01\xFF", 2), v4);
        const std::string path = dir / ("f" + std::to_string(version) + ".mp3");
        WriteWholeFile(path, TagBytes(version, foreign + priv + latin + utf16 + shortUtf16, 20) + audio);

        ID3V2Tags tags(path.c_str());
        EXPECT_EQ(tags.GetArtist(), "Grüße");
        EXPECT_EQ(tags.GetAlbum(), "Aé");
        tags.SetTitle(std::string(200, 't')); // no longer fits: the tag grows
        ASSERT_EQ(tags.Write(), ID3V2Tags::kWritten);
        std::string file = ReadWholeFile(path);
        uint32_t length = TagLength(file);
        EXPECT_EQ(file.substr(length), audio);
        const std::string tag = file.substr(0, length);
        for (const std::string& kept : {foreign, priv, latin, utf16, shortUtf16})
            EXPECT_NE(tag.find(kept), std::string::npos);
        EXPECT_EQ(static_cast<uint8_t>(file[3]), version);
        if (!v4)
            EXPECT_NE(RunTool({"id3v2", "-l", path}).find(std::string(200, 't')), std::string::npos);

        // A change that fits keeps the tag's length: the audio stays where it was.
        ID3V2Tags again(path.c_str());
        EXPECT_EQ(again.GetTitle(), std::string(200, 't'));
        again.SetTitle("short");
        ASSERT_EQ(again.Write(), ID3V2Tags::kWritten);
        file = ReadWholeFile(path);
        EXPECT_EQ(TagLength(file), length);
        EXPECT_EQ(file.substr(length), audio);
        EXPECT_EQ(ID3V2Tags(path.c_str()).GetTitle(), "short");
    }
}

TEST(Id3v2, OldTagsPicturesOfOtherToolsAndSmallRules)
{
    if (!HaveTools({"ffmpeg", "eyeD3"}))
        GTEST_SKIP() << "ffmpeg or eyeD3 missing";
    SampleTempDir dir;
    const std::string audio = ReadWholeFile(Mp3Audio(dir, "b.mp3"));
    // A version 2.2 tag reads as empty and is replaced by a 2.3 tag.
    const std::string old = dir / "old.mp3";
    WriteWholeFile(old, TagBytes(2, std::string("TT2\0\0\x04\0abc", 10), 10) + audio);
    ID3V2Tags tags(old.c_str());
    EXPECT_TRUE(tags.HasTag());
    EXPECT_TRUE(tags.Tag().frames.empty());
    EXPECT_EQ(tags.Write(), ID3V2Tags::kNoFrames);
    tags.SetTitle("new");
    EXPECT_TRUE(tags.SetYear("2001"));
    ASSERT_EQ(tags.Write(), ID3V2Tags::kWritten);
    const std::string file = ReadWholeFile(old);
    EXPECT_EQ(file[3], 3);
    EXPECT_EQ(file.substr(TagLength(file)), audio);
    EXPECT_TRUE(ID3V2Tags(old.c_str()).Tag().FindFrame("TYER"));

    // A JPEG picture added by eyeD3 ("image/jpeg", a description) is found and saved whole.
    const std::string jpg = dir / "c.jpg";
    RunTool({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "color=c=red:s=16x16", "-frames:v", "1", jpg});
    const std::string pic = dir / "pic.mp3";
    WriteWholeFile(pic, audio);
    RunTool({"eyeD3", "--no-color", "-Q", "--add-image", jpg + ":FRONT_COVER:a description", pic});
    std::string saved = dir / "folder.jpg";
    ASSERT_TRUE(ID3V2Tags(pic.c_str()).SavePicture(saved));
    EXPECT_EQ(ReadWholeFile(saved), ReadWholeFile(jpg));

    EXPECT_EQ(GetGenreName(126), "");
    EXPECT_EQ(GetGenreName(-1), "");
    EXPECT_EQ(GetGenreName(125), "Dance Hall");
    EXPECT_EQ(FindGenreIndex("jazz"), -1);
    EXPECT_FALSE(IsValidFrameId("TCMP"));
    EXPECT_TRUE(IsValidFrameId("XABC"));
    EXPECT_FALSE(IsValidFrameId(std::string("TI\0T", 4).c_str()));
}
} // namespace halmora::formats::test

// A tag whose size claims more than the file holds (here 256 MB in a file of a few bytes) is not
// rewritten: its room would have become that much padding written around audio that is not there.
TEST(Id3v2, ATagClaimingMoreThanTheFileHoldsIsNotRewritten)
{
    SampleTempDir dir;
    const std::string path = dir / "claims.mp3";
    const std::string frame = std::string("TIT2\0\0\0\x04\0\0\0abc", 14);
    std::string file = TagBytes(3, frame, 0);
    for (int i = 6; i < 10; ++i)
        file[static_cast<size_t>(i)] = 0x7F;
    file += std::string(64, '\x55');
    WriteWholeFile(path, file);
    ID3V2Tags tags(path.c_str());
    tags.SetTitle("new");
    EXPECT_EQ(tags.Write(), ID3V2Tags::kFailed);
    EXPECT_EQ(ReadWholeFile(path), file);
}
