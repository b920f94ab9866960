// The AAC writer against ffprobe, ffmpeg and AtomicParsley, and the MP4 tag item list's entries.
#include "FormatsTestSupport.h"

#include "formats/AacExport.h"
#include "formats/Id3v2Tags.h"
#include "formats/Mp4TagItems.h"
#include "formats/WriterDispatch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

namespace halmora::formats::test
{
namespace
{
// The entries of a list in the order it hands them out, as type and content.
std::vector<std::pair<std::string, std::vector<uint8_t>>> Entries(Mp4TagItemList* list)
{
    std::vector<std::pair<std::string, std::vector<uint8_t>>> out;
    uint32_t largest = 0;
    EXPECT_EQ(Mp4TagItemListMaxUnitSize(list, &largest), 0);
    std::vector<uint8_t> buffer(largest + 1);
    while (Mp4TagItemListPending(list) > 0)
    {
        char type[4];
        uint32_t size = 0;
        if (Mp4TagItemListNextUnit(list, type, buffer.data(), &size) != 0)
            break;
        EXPECT_LE(size, largest);
        if (size)
            out.emplace_back(std::string(type, 4), std::vector<uint8_t>(buffer.begin(), buffer.begin() + size));
    }
    return out;
}

int32_t Add(Mp4TagItemList* list, int32_t kind, int32_t index, const std::string& text)
{
    return Mp4TagItemListAdd(list, kind, index, nullptr, text.data(), static_cast<uint32_t>(text.size()));
}

// The payload of a one-item "meta" entry.
std::vector<uint8_t> ListPayload(int32_t index, const std::string& text, int32_t* result = nullptr)
{
    Mp4TagItemList* list = nullptr;
    Mp4TagItemListCreate(&list);
    Add(list, kMp4ItemList, index, text);
    uint32_t largest = 0;
    Mp4TagItemListMaxUnitSize(list, &largest);
    std::vector<uint8_t> buffer(largest);
    char type[4];
    uint32_t size = 0;
    const int32_t rc = Mp4TagItemListNextUnit(list, type, buffer.data(), &size);
    if (result)
        *result = rc;
    Mp4TagItemListFree(&list);
    if (rc != 0 || size < 45 + 24)
        return {};
    return std::vector<uint8_t>(buffer.begin() + 45 + 24, buffer.begin() + size);
}
} // namespace

TEST(Mp4TagItems, MetaEntryLayoutAndPayloads)
{
    Mp4TagItemList* list = nullptr;
    ASSERT_EQ(Mp4TagItemListCreate(&list), 0);
    EXPECT_EQ(Add(list, kMp4ItemList, 0, "Song"), 0);
    EXPECT_EQ(Add(list, kMp4ItemList, 2, "3/12"), 0);
    EXPECT_EQ(Add(list, kMp4ItemList, 0, "Again"), 4);
    auto entries = Entries(list);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].first, "meta");
    const auto& meta = entries[0].second;
    ASSERT_EQ(meta.size(), 105u);
    EXPECT_EQ(std::string(meta.begin() + 8, meta.begin() + 12), "hdlr");
    EXPECT_EQ(std::string(meta.begin() + 20, meta.begin() + 28), "mdirappl");
    EXPECT_EQ(std::string(meta.begin() + 41, meta.begin() + 45), "ilst");
    EXPECT_EQ(std::string(meta.begin() + 49, meta.begin() + 53), "\xA9nam");
    EXPECT_EQ(std::string(meta.begin() + 69, meta.begin() + 73), "Song");
    EXPECT_EQ(std::string(meta.begin() + 77, meta.begin() + 81), "trkn");
    EXPECT_EQ(std::vector<uint8_t>(meta.begin() + 97, meta.end()), (std::vector<uint8_t>{0, 0, 0, 3, 0, 12, 0, 0}));
    // After the iteration ended adding starts a new one; during one it is refused.
    EXPECT_EQ(Add(list, kMp4Item3gpp, 0, "Title"), 0);
    EXPECT_EQ(Add(list, kMp4Item3gpp, 1, "Artist"), 0);
    char type[4];
    std::vector<uint8_t> buffer(256);
    uint32_t size = 0;
    ASSERT_EQ(Mp4TagItemListNextUnit(list, type, buffer.data(), &size), 0);
    EXPECT_EQ(std::string(type, 4), "titl");
    EXPECT_EQ(std::vector<uint8_t>(buffer.begin(), buffer.begin() + size),
              (std::vector<uint8_t>{0, 0, 0, 0, 0x15, 0xC7, 'T', 'i', 't', 'l', 'e'}));
    EXPECT_EQ(Add(list, kMp4Item3gpp, 3, "Album"), 6);
    Mp4TagItemListFree(&list);
    EXPECT_EQ(list, nullptr);

    // Covers may repeat; index 16 of the list is accepted and writes nothing.
    Mp4TagItemListCreate(&list);
    EXPECT_EQ(Add(list, kMp4ItemList, 10, "jpeg1"), 0);
    EXPECT_EQ(Add(list, kMp4ItemList, 10, "jpeg2"), 0);
    EXPECT_EQ(Add(list, kMp4ItemList, 16, "place"), 0);
    entries = Entries(list);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].second.size(), 45u + 2 * (5 + 24));
    EXPECT_EQ(Mp4TagItemListPending(list), 0);
    Mp4TagItemListFree(&list);

    struct Case
    {
        int32_t index;
        std::string text;
        std::vector<uint8_t> payload;
    };
    const std::vector<Case> cases = {
        {13, "Clean", {2}}, {13, "PG-13", {2}},  {13, "R", {1}},           {13, "2", {2}},
        {13, "Other", {0}}, {8, "70000", {0x11, 0x71}}, {4, "2", {0, 0, 0, 2, 0, 0}}, {2, "x/4", {0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ListPayload(c.index, c.text), c.payload) << c.index << " " << c.text;
    int32_t rc = 0;
    ListPayload(13, "-", &rc);
    EXPECT_EQ(rc, 1);
}

TEST(AacExport, FilesHaveTheInputsLengthAndTheirTags)
{
    if (!HaveTools({"ffprobe", "ffmpeg", "AtomicParsley"}))
        GTEST_SKIP() << "ffprobe, ffmpeg or AtomicParsley missing";
    SampleTempDir dir;
    constexpr int32_t kFrames = 44100 + 777;
    std::vector<float> pcm(2 * kFrames);
    for (int32_t i = 0; i < kFrames; ++i)
        pcm[2 * i] = static_cast<float>(0.4 * std::sin(i * 0.03)), pcm[2 * i + 1] = static_cast<float>(0.3 * std::sin(i * 0.05));
    std::unique_ptr<VideoExport2> writer(CreateVideoExport(kExportAac, 0));
    ASSERT_TRUE(writer);
    const std::string path = dir / "out.m4a";
    writer->SetTag("TITLE", "Morning");
    writer->SetTag("ARTIST", "Band");
    writer->SetTag("GENRE", "17");
    writer->SetTag("title", "Evening"); // replaces the value, keeps the name
    writer->SetTag("Comment", "Someone"); // no 3GPP box for other tags: left out
    const auto format = TestWaveFormat(WAVE_FORMAT_IEEE_FLOAT, 32, 2, 44100);
    ASSERT_EQ(InitFormatWriter(writer.get(), path.c_str(), &format, kExportAac, false), S_OK);
    for (int32_t at = 0; at < kFrames; at += 3000)
    {
        const int32_t n = std::min(3000, kFrames - at);
        int32_t consumed = 0;
        ASSERT_EQ(writer->WriteSamples(kWriterStreamAudio, at, pcm.data() + 2 * at, n, &consumed, nullptr), S_OK);
        EXPECT_EQ(consumed, n * 8);
    }
    ASSERT_EQ(writer->Close(nullptr), S_OK);
    // The edit list hides the encoder's delay and padding: the file lasts as long as the input.
    const std::string probe =
        RunTool({"ffprobe", "-v", "error", "-show_entries", "stream=codec_name,profile,sample_rate,channels,duration_ts",
                 "-of", "default=nw=1", path});
    EXPECT_EQ(probe, "codec_name=aac\nprofile=LC\nsample_rate=44100\nchannels=2\nduration_ts=" + std::to_string(kFrames)
                         + "\n");
    // Decoded, it is the input (within the codec's loss), shifted by nothing.
    const auto decoded = As<float>(RunTool({"ffmpeg", "-v", "error", "-i", path, "-f", "f32le", "-"}));
    ASSERT_GE(decoded.size(), pcm.size());
    double error = 0, signal = 0;
    for (size_t i = 2000; i < pcm.size() - 2000; ++i)
        error += std::pow(decoded[i] - pcm[i], 2), signal += std::pow(pcm[i], 2);
    EXPECT_GT(10 * std::log10(signal / error), 20.0);
    const std::string tree = RunTool({"AtomicParsley", path, "-T"});
    EXPECT_NE(tree.find("Atom titl"), std::string::npos) << tree;
    EXPECT_NE(tree.find("Atom perf"), std::string::npos);
    EXPECT_NE(tree.find("Atom gnre"), std::string::npos);
    EXPECT_NE(tree.find("Atom elst"), std::string::npos);
    const std::string file = ReadWholeFile(path);
    EXPECT_NE(file.find(std::string("titl\0\0\0\0\x15\xC7" "Evening", 17)), std::string::npos);
    EXPECT_NE(file.find(std::string("perf\0\0\0\0\x15\xC7" "Band", 14)), std::string::npos);
    EXPECT_NE(file.find(GetGenreName(17)), std::string::npos);
    EXPECT_EQ(file.find("Someone"), std::string::npos);
}

TEST(AacExport, SettingsAndRefusals)
{
    CHEAACExport writer;
    SampleTempDir dir;
    const std::string path = dir / "x.m4a";
    auto pcm16 = TestWaveFormat(WAVE_FORMAT_PCM, 16, 2, 44100);
    EXPECT_EQ(writer.Open(path.c_str(), 0, 0, &pcm16, 0), E_INVALIDARG);
    EXPECT_EQ(writer.Open(path.c_str(), 0, 0, nullptr, 0), E_FAIL);
    auto f32 = TestWaveFormat(WAVE_FORMAT_IEEE_FLOAT, 32, 2, 44100);
    for (const int32_t type : {5, 29, 17, 20}) // no encoder for these here
    {
        writer.SetType(type);
        EXPECT_EQ(writer.Open(path.c_str(), 0, 0, &f32, 0), E_FAIL) << type;
    }
    writer.SetType(2);
    ExportFormatDescription d{};
    writer.GetFormatDescription(&d, nullptr);
    EXPECT_STREQ(d.description, "AAC 128 kBit/s ");
    EXPECT_EQ(d.validMask, 0x61u);
    writer.SetBitrate(100);
    EXPECT_EQ(writer.bitrateMode(), 0);
    writer.SetBitrateMode(2);
    writer.SetBitrate(100);
    EXPECT_EQ(writer.bitrate(), 100000);
    EXPECT_EQ(writer.bitrateMode(), 4);
    writer.GetFormatDescription(&d, nullptr);
    EXPECT_STREQ(d.description, "AAC 128 kBit/s VBR");
    writer.SetTag("Title", "a");
    writer.SetTag("TITLE", "b");
    ASSERT_EQ(writer.tags().size(), 1u);
    EXPECT_EQ(writer.tags()[0], (std::pair<std::string, std::string>{"Title", "b"}));
    writer.SetTag(nullptr, nullptr);
    EXPECT_TRUE(writer.tags().empty());
    EXPECT_EQ(AacBitrateList(29).size(), 7u);
    EXPECT_EQ(AacBitrateList(2).back(), 480);
}
} // namespace halmora::formats::test
