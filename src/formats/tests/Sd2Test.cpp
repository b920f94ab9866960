// Sound Designer II data: the format from the resource fork the companion finds in an
// AppleDouble file, from the hidden header, pairs of mono files, the sample conversions.
#include "FormatsTestSupport.h"

#include "formats/ReaderDispatch.h"
#include "formats/Sd2Reader.h"

#include <gtest/gtest.h>

namespace halmora::formats::test
{
namespace
{
void PutBe(std::string& s, uint32_t v, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i)
        s.push_back(static_cast<char>(v >> (8 * i)));
}

// An AppleDouble file whose resource fork holds the three 'STR ' resources of the format.
std::string AppleDouble(int32_t channels, int32_t rate, int32_t size)
{
    const std::vector<std::pair<std::string, std::string>> strings = {
        {"sample-size", std::to_string(size)}, {"sample-rate", std::to_string(rate) + ".000000"},
        {"channels", std::to_string(channels)}};
    std::string data, names, refs;
    for (size_t i = 0; i < strings.size(); ++i)
    {
        PutBe(refs, 1000 + static_cast<uint32_t>(i), 2);
        PutBe(refs, static_cast<uint32_t>(names.size()), 2);
        PutBe(refs, static_cast<uint32_t>(data.size()), 4); // attributes 0, then the 24-bit offset
        PutBe(refs, 0, 4);
        names.push_back(static_cast<char>(strings[i].first.size()));
        names += strings[i].first;
        PutBe(data, static_cast<uint32_t>(strings[i].second.size() + 1), 4);
        data.push_back(static_cast<char>(strings[i].second.size()));
        data += strings[i].second;
    }
    std::string typeList;
    PutBe(typeList, 0, 2); // one type
    typeList += "STR ";
    PutBe(typeList, static_cast<uint32_t>(strings.size() - 1), 2);
    PutBe(typeList, 10, 2); // the references follow the type list's 10 bytes
    std::string map(16 + 4 + 2 + 2, '\0');
    PutBe(map, 28, 2);
    PutBe(map, static_cast<uint32_t>(28 + typeList.size() + refs.size()), 2);
    map += typeList + refs + names;
    std::string fork;
    PutBe(fork, 256, 4);
    PutBe(fork, static_cast<uint32_t>(256 + data.size()), 4);
    PutBe(fork, static_cast<uint32_t>(data.size()), 4);
    PutBe(fork, static_cast<uint32_t>(map.size()), 4);
    fork.resize(256, '\0');
    fork += data + map;
    std::string file;
    PutBe(file, 0x00051607, 4);
    PutBe(file, 0x00020000, 4);
    file += std::string(16, '\0');
    PutBe(file, 1, 2);
    PutBe(file, 2, 4);
    PutBe(file, 38, 4);
    PutBe(file, static_cast<uint32_t>(fork.size()), 4);
    return file + fork;
}
} // namespace

TEST(Sd2Reader, PairsFromTheResourceForkAndTheirSamples)
{
    SampleTempDir dir;
    std::string left, right;
    for (int i = 0; i < 100; ++i)
    {
        PutBe(left, static_cast<uint32_t>(i * 100), 2);
        PutBe(right, static_cast<uint32_t>(-i * 100), 2);
    }
    WriteWholeFile(dir / "take.L", left);
    WriteWholeFile(dir / "take.R", right);
    WriteWholeFile(dir / "._take.L", AppleDouble(1, 48000, 2));
    WriteWholeFile(dir / "._take.R", AppleDouble(1, 48000, 2));
    const std::string path = dir / "take.L";
    int32_t kind = -1;
    std::unique_ptr<AudioReader2> reader(CreateAudioReader(path.c_str(), &kind, false, false));
    ASSERT_TRUE(reader);
    EXPECT_EQ(kind, kReaderSd2);
    ASSERT_EQ(InitAudioReader(reader.get(), path.c_str(), nullptr, 0, nullptr), S_OK);
    EXPECT_TRUE(static_cast<CSD2Reader*>(reader.get())->paired());
    AudioFormatInfo info{};
    ASSERT_EQ(reader->GetFormat(&info, 1), S_OK);
    EXPECT_STREQ(info.description, "48000 Hz, 16 Bit, Stereo, 1536 kBit/s");
    EXPECT_EQ(info.length, 100);
    int16_t piece[4];
    int32_t bytes = 8;
    ASSERT_EQ(reader->ReadSamples(10, piece, &bytes, 0), S_OK);
    EXPECT_EQ(bytes, 8);
    EXPECT_EQ(std::vector<int16_t>(piece, piece + 4), (std::vector<int16_t>{1000, -1000, 1100, -1100}));

    // A 24-bit big-endian file: floats; 7F FF FF is 8388607 / 2^23.
    WriteWholeFile(dir / "deep.sd2", std::string("\x7F\xFF\xFF\x80\x00\x00", 6));
    WriteWholeFile(dir / "._deep.sd2", AppleDouble(1, 44100, 3));
    CSD2Reader deep;
    ASSERT_EQ(deep.Open((dir / "deep.sd2").c_str(), nullptr, 0, nullptr), S_OK);
    float values[2];
    bytes = sizeof values;
    ASSERT_EQ(deep.ReadSamples(0, values, &bytes, 0), S_OK);
    EXPECT_EQ(values[0], 8388607.0f / 8388608.0f);
    EXPECT_EQ(values[1], -1.0f);
}

TEST(Sd2Reader, TheHiddenHeaderAndRefusals)
{
    SampleTempDir dir;
    const std::string data = dir / "song";
    WriteWholeFile(data, std::string("\x80\x81\x7F\x00", 4));
    CSD2Reader reader;
    EXPECT_EQ(reader.Probe(data.c_str()), S_FALSE); // no source knows the format
    ASSERT_TRUE(CSD2Reader::WriteHeader(data + ".HDP", data, 2, 22050, 1, true, 4));
    ASSERT_EQ(reader.Open(data.c_str(), nullptr, 0, nullptr), S_OK);
    AudioFormatInfo info{};
    ASSERT_EQ(reader.GetFormat(&info, 0), S_OK);
    EXPECT_STREQ(info.description, "Sound Designer 8Bit");
    EXPECT_EQ(info.format.nChannels, 2);
    EXPECT_EQ(info.length, 2);
    uint8_t bytes8[4];
    int32_t bytes = 4;
    ASSERT_EQ(reader.ReadSamples(0, bytes8, &bytes, 0), S_OK);
    EXPECT_EQ(std::vector<uint8_t>(bytes8, bytes8 + 4), (std::vector<uint8_t>{0x00, 0x01, 0xFF, 0x80}));
    reader.Close();
    // A rate below 1000 Hz is refused from any source.
    ASSERT_TRUE(CSD2Reader::WriteHeader(data + ".HDP", data, 1, 999, 2, true, 4));
    EXPECT_EQ(reader.Probe(data.c_str()), S_FALSE);
    EXPECT_TRUE(IsSd2FileName("/a/b/take.r"));
    EXPECT_TRUE(IsSd2FileName("/a/b.c/take"));
    EXPECT_FALSE(IsSd2FileName("/a/take.wav"));
}
} // namespace halmora::formats::test
