#include "FormatsTestSupport.h"

#include "formats/MarkerRecords.h"
#include "formats/RiffMetadata.h"
#include "model/records/MarkerListEntry.h"
#include "model/store/FileLayer.h"
#include "model/store/RiffAccess.h"
#include "platform/files/FileApi.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace halmora::formats::test;

namespace
{
class RiffMetadata : public ModelFixture
{
protected:
    // A project of markers, ranges, a take, texts, a musical record, chrp and a range selection.
    ProjektInfo* RichProject()
    {
        ProjektInfo* p = MakeProjekt(PI_KIND_WAVE, 100000, 48000);
        AddTrack(p, 100000);
        halmora::formats::AddImportedMarker(p, 1500, "Intro");
        halmora::formats::AddImportedMarker(p, 70000, "Outro");
        halmora::formats::AddImportedRange(p, 1000, 2000, "Verse");
        MarkerListEntry* take = halmora::formats::AddImportedRange(p, 0, 100000, "Take1");
        take->mle_TakeValue = 0x1122334455ll;
        take->mle_TakeText = static_cast<char*>(MyGlobalAllocMemPtr(MLE_TAKE_TEXT_SIZE, 1));
        std::memset(take->mle_TakeText, 0, MLE_TAKE_TEXT_SIZE);
        std::strcpy(take->mle_TakeText, "best take");
        const char* texts[kInfoTextCount] = {"Title", "Comment", "Subject", "Keys", "Halmora", "Engineer", "Tech", "(c) me", "Artist"};
        for (int i = 0; i < kInfoTextCount; ++i)
            NewStringFromText(&p->pi_InfoTexts[i], texts[i]);
        SetMusicalTempo(p->pi_MusicalRecord, 121.25, false);
        std::memcpy(p->pi_MusicalRecord + 34, "Groove", 6);
        p->pi_Numerator = 7;
        p->pi_Denominator = 8;
        std::memcpy(p->pi_ChrpRecord, "0123456789ab", 12);
        p->pi_RangeInfo.ri_Left = 1000;
        p->pi_RangeInfo.ri_Right = 2000;
        return p;
    }

    // A wave file of `frames` 16-bit stereo frames with the project's chunks behind the data,
    // written through the multimedia layer.
    static void WriteWaveWithChunks(ProjektInfo* p, const std::string& path, int32_t frames)
    {
        HMMIO file = MyOpen(path.c_str(), kMyOpenCreate | kMyOpenReadWrite, 0, 0);
        ASSERT_NE(file, nullptr);
        MMCKINFO riff{};
        riff.fccType = mmioFOURCC('W', 'A', 'V', 'E');
        ASSERT_EQ(mmioCreateChunk(file, &riff, MMIO_CREATERIFF), MMSYSERR_NOERROR);
        MMCKINFO fmt{};
        fmt.ckid = mmioFOURCC('f', 'm', 't', ' ');
        mmioCreateChunk(file, &fmt, 0);
        const WAVEFORMATEX f{WAVE_FORMAT_PCM, 2, 48000, 192000, 4, 16, 0};
        mmioWrite(file, reinterpret_cast<const char*>(&f), 16);
        mmioAscend(file, &fmt, 0);
        MMCKINFO data{};
        data.ckid = mmioFOURCC('d', 'a', 't', 'a');
        mmioCreateChunk(file, &data, 0);
        const std::vector<char> zeros(static_cast<size_t>(frames) * 4, 0);
        mmioWrite(file, zeros.data(), static_cast<LONG>(zeros.size()));
        mmioAscend(file, &data, 0);
        EXPECT_EQ(ExportRiffChunks(p, file, path.c_str(), 1), 1);
        mmioAscend(file, &riff, 0);
        MyClose(file);
    }

    static std::vector<std::pair<int64_t, std::string>> Markers(ProjektInfo* p)
    {
        std::vector<std::pair<int64_t, std::string>> out;
        for (ListNode* n = GetHead(&p->pi_Markers[0]); n; n = GetSucc(n))
            out.emplace_back(static_cast<MarkerListEntry*>(n)->mle_Position, static_cast<MarkerListEntry*>(n)->mle_Name);
        return out;
    }
    static std::vector<std::tuple<int64_t, int64_t, std::string>> Ranges(ProjektInfo* p)
    {
        std::vector<std::tuple<int64_t, int64_t, std::string>> out;
        for (ListNode* n = GetHead(&p->pi_RangeList); n; n = GetSucc(n))
        {
            auto* r = static_cast<MarkerListEntry*>(n);
            out.emplace_back(r->mle_Position, r->mle_End, r->mle_Name);
        }
        return out;
    }
    static MarkerListEntry* Take(ProjektInfo* p)
    {
        for (ListNode* n = GetHead(&p->pi_RangeList); n; n = GetSucc(n))
            if (std::strncmp(static_cast<MarkerListEntry*>(n)->mle_Name, "Take", 4) == 0)
                return static_cast<MarkerListEntry*>(n);
        return nullptr;
    }

    void ExpectSameMetadata(ProjektInfo* written, ProjektInfo* read)
    {
        EXPECT_EQ(Markers(read), Markers(written));
        EXPECT_EQ(Ranges(read), Ranges(written));
        MarkerListEntry* take = Take(read);
        ASSERT_NE(take, nullptr);
        EXPECT_EQ(take->mle_TakeValue, 0x1122334455ll);
        EXPECT_STREQ(take->mle_TakeText, "best take");
        for (int i = 0; i < kInfoTextCount; ++i)
            EXPECT_STREQ(read->pi_InfoTexts[i], written->pi_InfoTexts[i]) << i;
        BYTE expected[kMusicalRecordBytes];
        std::memcpy(expected, written->pi_MusicalRecord, sizeof expected);
        const uint32_t signature[2] = {7, 8};
        std::memcpy(expected + 24, signature, 8);
        EXPECT_EQ(std::memcmp(read->pi_MusicalRecord, expected, sizeof expected), 0);
        EXPECT_DOUBLE_EQ(read->pi_Tempo, 121.25);
        EXPECT_EQ(std::memcmp(read->pi_ChrpRecord, written->pi_ChrpRecord, 12), 0);
        EXPECT_EQ(read->pi_RangeInfo.ri_Left, 1000);
        EXPECT_EQ(read->pi_RangeInfo.ri_Right, 2000);
        ASSERT_EQ(read->pi_SamplerRecordSize, 60u);
    }

    static std::string ChunkOf(const std::string& path, const char* id)
    {
        HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        int64_t size = 0;
        std::string bytes;
        if (FindRiffChunk(h, mmioFOURCC(id[0], id[1], id[2], id[3]), &size, 0, nullptr))
        {
            bytes.resize(static_cast<size_t>(size));
            DWORD got = 0;
            ReadFile(h, bytes.data(), static_cast<DWORD>(size), &got, nullptr);
        }
        CloseHandle(h);
        return bytes;
    }
};

std::string Le(uint32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); }
} // namespace

TEST_F(RiffMetadata, ChunksWrittenAreReadBackField_by_field)
{
    SampleTempDir dir;
    ProjektInfo* written = RichProject();
    const std::string path = dir / "meta.wav";
    WriteWaveWithChunks(written, path, 100000);
    // The sampler chunk of the range selection: 60 bytes, the loop 1000..1999.
    const std::string smpl = ChunkOf(path, "smpl");
    ASSERT_EQ(smpl.size(), 60u);
    uint32_t loop[2];
    std::memcpy(loop, smpl.data() + 36 + 8, 8);
    EXPECT_EQ(loop[0], 1000u);
    EXPECT_EQ(loop[1], 1999u);
    // The take text of 9 characters: 9 + 21 bytes.
    EXPECT_EQ(ChunkOf(path, "YQrt").size(), 30u);
    // Two markers, then the other range; a label for each marker and the range's name.
    const std::string cue = ChunkOf(path, "cue ");
    ASSERT_GE(cue.size(), 4u);
    uint32_t points = 0;
    std::memcpy(&points, cue.data(), 4);
    EXPECT_EQ(points, 3u);
    if (SampleToolExists("exiftool"))
    {
        const std::string info = RunTool({"exiftool", "-s", "-s", "-RIFF:Title", "-RIFF:Artist", "-RIFF:Comment", path});
        EXPECT_NE(info.find("Title: Title"), std::string::npos) << info;
        EXPECT_NE(info.find("Artist: Artist"), std::string::npos);
        EXPECT_NE(info.find("Comment: Comment"), std::string::npos);
    }
    if (SampleToolExists("ffprobe"))
        EXPECT_NE(RunTool({"ffprobe", "-v", "error", "-show_entries", "format_tags=title", "-of", "default=nw=1", path})
                      .find("TAG:title=Title"),
                  std::string::npos);

    ProjektInfo* read = MakeProjekt(PI_KIND_WAVE, 100000, 48000);
    AddTrack(read, 100000);
    ASSERT_EQ(ImportRiffChunks(read, nullptr, path.c_str()), 1);
    ExpectSameMetadata(written, read);
}

// The 64-bit pair: the markers come from "r64m", the cue points' markers do not double them.
TEST_F(RiffMetadata, SixtyFourBitFormRoundTripsWithoutDuplicates)
{
    SampleTempDir dir;
    ProjektInfo* written = RichProject();
    const std::string path = dir / "meta64.wav";
    {
        HANDLE h = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        ASSERT_EQ(WriteWaveFileHeader(h), 1);
        std::string rest = "fmt " + Le(16);
        const WAVEFORMATEX f{WAVE_FORMAT_PCM, 2, 48000, 192000, 4, 16, 0};
        rest.append(reinterpret_cast<const char*>(&f), 16);
        rest += "data" + Le(400) + std::string(400, '\0');
        ASSERT_TRUE(WriteAt64(h, 48, rest.data(), static_cast<DWORD>(rest.size())));
        ASSERT_EQ(ExportRiffChunks64(written, h, path.c_str(), kRiffChunksAll), 1);
        ASSERT_NE(UpdateRf64Header(h, 100, 400, 0), 0);
        CloseHandle(h);
    }
    EXPECT_EQ(ChunkOf(path, "r64m").size(), 640u);
    ProjektInfo* read = MakeProjekt(PI_KIND_WAVE, 100000, 48000);
    SampleInfo* track = AddTrack(read, 100000);
    ASSERT_EQ(ImportRiffChunks64(read, track, path.c_str()), 1);
    ExpectSameMetadata(written, read);
}

TEST_F(RiffMetadata, CuePointsBecomeMarkersAtTheirPositions)
{
    SampleTempDir dir;
    auto cuePoint = [](uint32_t id, uint32_t position, uint32_t blockStart, uint32_t offset) {
        return Le(id) + Le(position) + "data" + Le(0) + Le(blockStart) + Le(offset);
    };
    auto chunk = [](const char* id, const std::string& body) {
        std::string c = std::string(id, 4) + Le(static_cast<uint32_t>(body.size())) + body;
        return body.size() & 1 ? c + '\0' : c;
    };
    struct Case
    {
        const char* what;
        std::string chunks;
        std::vector<std::pair<int64_t, std::string>> markers;
        std::vector<std::tuple<int64_t, int64_t, std::string>> ranges;
    } cases[] = {
        {"a position below 100 gives way to the sample offset", chunk("cue ", Le(1) + cuePoint(1, 0, 0, 44100)), {{44100, "1"}}, {}},
        {"a larger position stays", chunk("cue ", Le(1) + cuePoint(2, 5000, 0, 44100)), {{5000, "2"}}, {}},
        {"the block start in frames", chunk("cue ", Le(1) + cuePoint(3, 0, 176400, 0)), {{44100, "3"}}, {}},
        {"a label names its cue point and ltxt turns one into a range",
         chunk("cue ", Le(2) + cuePoint(3, 300, 0, 300) + cuePoint(4, 400, 0, 400))
             + chunk("LIST", "adtl" + chunk("labl", Le(3) + std::string("Chorus\0", 7)) + chunk("ltxt", Le(4) + Le(1000) + "rgn " + std::string(8, '\0'))),
         {{300, "Chorus"}},
         {{400, 1400, "F2"}}},
        {"a count beyond the chunk reads what is there", chunk("cue ", Le(1000) + cuePoint(5, 500, 0, 500)), {{500, "5"}}, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::string path = dir / "cue.wav";
        const WAVEFORMATEX f{WAVE_FORMAT_PCM, 2, 44100, 176400, 4, 16, 0};
        const std::string body = "WAVE" + chunk("fmt ", std::string(reinterpret_cast<const char*>(&f), 16))
                                 + chunk("data", std::string(400, '\0')) + c.chunks;
        WriteWholeFile(path, "RIFF" + Le(static_cast<uint32_t>(body.size())) + body);
        ProjektInfo* p = MakeProjekt(PI_KIND_WAVE, 200000, 44100);
        AddTrack(p, 400000, 2);
        ASSERT_EQ(ImportRiffChunks(p, nullptr, path.c_str()), 1);
        EXPECT_EQ(Markers(p), c.markers);
        EXPECT_EQ(Ranges(p), c.ranges);
    }
}

TEST_F(RiffMetadata, TakeRecordsSamplerLoopsAndTempos)
{
    ProjektInfo* p = MakeProjekt(PI_KIND_WAVE, 5000, 48000);
    AddTrack(p, 5000);
    BYTE record[280] = {};
    const uint32_t wrong = 21;
    std::memcpy(record, &wrong, 4);
    ApplyTakeRecord(p, record, sizeof record);
    EXPECT_EQ(p->pi_RangeCount, 0);
    const uint32_t right = 20;
    std::memcpy(record, &right, 4);
    std::strcpy(reinterpret_cast<char*>(record + 16), "take text");
    ApplyTakeRecord(p, record, sizeof record);
    ASSERT_EQ(Ranges(p), (std::vector<std::tuple<int64_t, int64_t, std::string>>{{0, 5000, "Take1"}}));
    EXPECT_EQ(Take(p)->mle_RangeKind, MLE_RANGE_TAKE);
    EXPECT_STREQ(Take(p)->mle_TakeText, "take text");

    // A musical record whose tempo A is no tempo leaves the project's tempo alone.
    p->pi_Tempo = 99.0;
    BYTE musical[kMusicalRecordBytes] = {};
    SetMusicalTempo(musical, 0.0, false);
    EXPECT_FALSE(IsMusicalTempoValid(musical, 0));
    ApplyMusicalRecord(p, musical);
    EXPECT_DOUBLE_EQ(p->pi_Tempo, 99.0);
    SetMusicalTempo(musical, 140.5, false);
    EXPECT_DOUBLE_EQ(GetMusicalTempo(musical, 0), 140.5);
    // With the keep-B flag tempo A changes only while tempo B is no tempo.
    EXPECT_TRUE(SetMusicalTempo(musical, 100.5, true));
    EXPECT_DOUBLE_EQ(GetMusicalTempo(musical, 0), 100.5);
    std::memcpy(p->pi_MusicalRecord, musical, sizeof musical);
    ScaleProjectTempo(p, 2.0);
    EXPECT_DOUBLE_EQ(p->pi_Tempo, 198.0);
    EXPECT_DOUBLE_EQ(GetMusicalTempo(p->pi_MusicalRecord, 0), 201.0);

    EXPECT_TRUE(AssignStringIfChanged(&p->pi_InfoTexts[0], "a"));
    EXPECT_FALSE(AssignStringIfChanged(&p->pi_InfoTexts[0], "a"));
    EXPECT_TRUE(AssignStringIfChanged(&p->pi_InfoTexts[0], ""));
    EXPECT_EQ(p->pi_InfoTexts[0], nullptr);
    EXPECT_FALSE(AssignStringIfChanged(&p->pi_InfoTexts[0], ""));
}

TEST_F(RiffMetadata, NothingBehindTheDataWhenSwitchedOff)
{
    SampleTempDir dir;
    ProjektInfo* p = RichProject();
    halmora::model::test::SeamCapture seams;
    seams.settings = {{"NoChunksAtWaveEnd", 1}};
    const std::string path = dir / "plain.wav";
    WriteWaveWithChunks(p, path, 10);
    EXPECT_EQ(halmora::model::test::FileSizeOf(path), 44 + 40);
}
