#include "FormatsTestSupport.h"

#include "formats/AcmExport.h"
#include "formats/Broadcast.h"
#include "formats/MarkerChunk.h"
#include "formats/MarkerRecords.h"
#include "formats/WriterDispatch.h"
#include "model/records/MarkerListEntry.h"
#include "model/store/FileLayer.h"
#include "model/store/FileNames.h"
#include "model/store/RiffAccess.h"
#include "model/store/VPointer.h"
#include "osal/ProgramText.h"
#include "platform/files/FileApi.h"
#include "platform/files/WriteFaults.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <ctime>

using namespace halmora::formats::test;

namespace
{
class Broadcast : public ModelFixture
{
protected:
    static BYTE* Image(SampleInfo* s) { return reinterpret_cast<BYTE*>(&s->si_Extension->ext_Broadcast); }
    static std::string History(SampleInfo* s)
    {
        const SiExtension* e = s->si_Extension;
        return e->ext_CodingHistory ? std::string(e->ext_CodingHistory) : std::string();
    }
    static void SetHistory(SampleInfo* s, const std::string& text)
    {
        SiExtension* e = s->si_Extension;
        e->ext_CodingHistorySize = static_cast<DWORD>(text.size() + 1);
        e->ext_CodingHistory = static_cast<char*>(MyGlobalAllocMemPtr(static_cast<int32_t>(e->ext_CodingHistorySize), 9));
        std::memcpy(e->ext_CodingHistory, text.c_str(), text.size() + 1);
    }
    static void SetText(BYTE* image, int32_t offset, const char* text) { std::memcpy(image + offset, text, std::strlen(text)); }
    static void SetTimeReference(BYTE* image, uint64_t v) { std::memcpy(image + kBextTimeReference, &v, 8); }
    static uint64_t TimeReference(const BYTE* image)
    {
        uint64_t v;
        std::memcpy(&v, image + kBextTimeReference, 8);
        return v;
    }
};

std::string U32(uint32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); }
std::string BcChunk(const char* id, const std::string& body, int64_t length = -1)
{
    std::string c = std::string(id, 4) + U32(static_cast<uint32_t>(length < 0 ? body.size() : length)) + body;
    if (body.size() & 1)
        c += '\0';
    return c;
}
std::string BcWave(const std::string& chunks)
{
    const std::string fmt = BcChunk("fmt ", std::string("\x01\x00\x01\x00\x80\xBB\x00\x00\x00\x77\x01\x00\x02\x00\x10\x00", 16));
    const std::string body = "WAVE" + fmt + chunks;
    return "RIFF" + U32(static_cast<uint32_t>(body.size())) + body;
}
} // namespace

TEST_F(Broadcast, CodingHistoryLinesAreAppendedOnce)
{
    ProjektInfo* p = MakeProjekt(PI_KIND_WAVE);
    SampleInfo* t = AddTrack(p, 100);
    const std::string line = std::string("A=PCM,F=48000,W=16,M=mono,T=") + GetProductShortName() + " software\r\n";
    BuildBextCodingHistory(p, nullptr);
    BuildBextCodingHistory(p, nullptr);
    EXPECT_EQ(History(t), line);
    EXPECT_TRUE(t->si_ProcFlags & kSampleHasBext);
    struct Case
    {
        const char* before;
        const char* after;
    } cases[] = {{"abc", "abc\r\nX\r\n"}, {"ab", "abX\r\n"}, {"a", "aX\r\n"}, {"abc\r\n", "abc\r\nX\r\n"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.before);
        ProjektInfo* q = MakeProjekt(PI_KIND_WAVE);
        SampleInfo* s = AddTrack(q, 10);
        SetHistory(s, c.before);
        BuildBextCodingHistory(q, "X\r\n");
        EXPECT_EQ(History(s), c.after);
    }
}

TEST_F(Broadcast, CopyToADerivedProjectScalesTheTimeReference)
{
    ProjektInfo* source = MakeProjekt(PI_KIND_WAVE, 1000, 44100);
    ProjektInfo* target = MakeProjekt(PI_KIND_WAVE, 1000, 48000);
    SampleInfo* from = AddTrack(source, 10);
    SampleInfo* to = AddTrack(target, 10);
    SetText(Image(from), kBextDescription, "Interview");
    SetTimeReference(Image(from), 441000);
    const SHORT loudness[5] = {-230, 50, -10, -200, -210};
    std::memcpy(Image(to) + kBextLoudness, loudness, sizeof loudness);
    std::snprintf(from->si_Extension->ext_Isrc, 13, "DEA123456789");
    SetHistory(from, "A=PCM,F=44100\r\n");
    FillBextChunk(source, target);
    EXPECT_STREQ(reinterpret_cast<const char*>(Image(to)), "Interview");
    EXPECT_EQ(TimeReference(Image(to)), 480000u);
    EXPECT_EQ(std::memcmp(Image(to) + kBextLoudness, loudness, sizeof loudness), 0);
    EXPECT_STREQ(to->si_Extension->ext_Isrc, "DEA123456789");
    EXPECT_EQ(History(to).rfind("A=PCM,F=44100\r\nA=PCM,F=48000", 0), 0u);
    EXPECT_TRUE(to->si_ProcFlags & kSampleHasBext);

    // A virtual project gets its own copy of the image.
    ProjektInfo* zez = MakeProjekt(PI_KIND_ZEZ);
    from->si_ProcFlags |= kSampleHasBext;
    FillBextChunk(source, zez);
    ASSERT_NE(zez->pi_BroadcastExtension, nullptr);
    EXPECT_STREQ(static_cast<const char*>(zez->pi_BroadcastExtension), "Interview");
}

TEST_F(Broadcast, NewSamplesTakeTheDefaultsAndTheProjectsDate)
{
    ProjektInfo* p = MakeProjekt(PI_KIND_WAVE);
    std::tm created{};
    created.tm_year = 105;
    created.tm_mon = 5;
    created.tm_mday = 15;
    created.tm_hour = 12;
    created.tm_isdst = -1;
    p->pi_Created = static_cast<int64_t>(std::mktime(&created));
    SampleInfo* t = AddTrack(p, 10);
    std::memset(BroadcastDefaults(), 0, kBextImageBytes);
    SetText(BroadcastDefaults(), kBextOriginator, "Studio 2");
    halmora::model::test::SeamCapture seams;
    seams.settings = {{"Flags5", 0x100}};
    InitBextDefaults(p, t);
    const char* image = reinterpret_cast<const char*>(Image(t));
    EXPECT_EQ(std::string(image + kBextDate, 10), "2005-06-15");
    EXPECT_STREQ(image + kBextOriginator, "Studio 2");
    EXPECT_TRUE(t->si_ProcFlags & kSampleHasBext);
    EXPECT_EQ(std::string(image + kBextOriginatorReference + 5, 3), "SEQ");
    EXPECT_EQ(std::string(image + kBextOriginatorReference + 17, 6), "120000");
    for (int i = 23; i < 32; ++i)
        EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(image[kBextOriginatorReference + i])));
    std::memset(BroadcastDefaults(), 0, kBextImageBytes);
}

// An existing bext chunk exactly long enough is written over; one byte short becomes "JUNK".
TEST_F(Broadcast, ExistingChunksAreOverwrittenOnlyWhenLongEnough)
{
    SampleTempDir dir;
    ProjektInfo* p = MakeProjekt(PI_KIND_WAVE);
    SampleInfo* t = AddTrack(p, 10);
    SetText(Image(t), kBextDescription, "New text");
    SetHistory(t, "H1\r\n");
    const int64_t needed = kBextImageBytes + 5; // history text and its terminator
    for (const bool plain : {false, true})
        for (const int64_t length : {needed, needed - 1})
        {
            SCOPED_TRACE(std::to_string(plain) + " " + std::to_string(length));
            const std::string path = dir / "b.wav";
            WriteWholeFile(path, BcWave(BcChunk("bext", std::string(static_cast<size_t>(length), 'o')) + BcChunk("data", "abcd")));
            int32_t result = 0;
            if (plain)
            {
                HANDLE h = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
                result = WriteBextChunkFile(p, t->si_Extension, h);
                CloseHandle(h);
            }
            else
            {
                HMMIO m = MyOpen(path.c_str(), kMyOpenReadWrite, 0, 0);
                result = WriteBextChunkMmio(p, t->si_Extension, m);
                MyClose(m);
            }
            const std::string file = ReadWholeFile(path);
            EXPECT_EQ(result, length == needed ? 1 : 0);
            EXPECT_EQ(file.substr(36, 4), length == needed ? "bext" : "JUNK");
            if (length == needed)
            {
                EXPECT_EQ(file.substr(44, 8), std::string("New text"));
                EXPECT_EQ(file[44 + kBextVersion], 2);
                EXPECT_EQ(file.substr(44 + kBextImageBytes, 5), std::string("H1\r\n\0", 5));
            }
        }
}

// Written through the wave writer of a project whose first track carries the metadata: outside
// tools show the fields, and the reader gives them back with the ISRC of the axml chunk.
TEST_F(Broadcast, ExportedFileCarriesTheChunksOutsideToolsShow)
{
    if (!HaveTools({"ffprobe"}))
        GTEST_SKIP() << "ffprobe missing";
    SampleTempDir dir;
    ProjektInfo* p = MakeProjekt(PI_KIND_WAVE, 1000, 48000);
    SampleInfo* t = AddTrack(p, 1000, 1, dir / "source.wav");
    t->si_ProcFlags |= kSampleHasBext;
    BYTE* image = Image(t);
    SetText(image, kBextDescription, "Morning news");
    SetText(image, kBextOriginator, "Studio 2");
    SetText(image, kBextDate, "2021-03-04");
    SetText(image, kBextTime, "05:06:07");
    SetTimeReference(image, 172800000);
    const SHORT loudness[5] = {-2300, 450, -100, -1900, -2000};
    std::memcpy(image + kBextLoudness, loudness, sizeof loudness);
    SetHistory(t, "A=PCM,F=48000,W=24,M=mono,T=Test\r\n");
    std::snprintf(t->si_Extension->ext_Isrc, 13, "DEA123456789");
    SampleInfo* overview = AddOverview(t, 8);
    {
        VPointer* vp = CreateVPointer(overview, 0, VP_WRITE, overview->si_ValueSize, __FILE__, __LINE__, 1, nullptr);
        for (int i = 0; i < 8; ++i)
            WriteSampleScaled(vp, 1000.0f * (i + 1));
        FreeVPointer(vp, __FILE__, __LINE__);
    }
    halmora::model::test::SeamCapture seams;
    seams.settings = {{"Flags6", 0x3}};

    const std::string path = dir / "out.wav";
    WAVEFORMATEX input{WAVE_FORMAT_PCM, 1, 48000, 96000, 2, 16, 0};
    WAVEFORMATEX target{WAVE_FORMAT_PCM, 1, 48000, 144000, 3, 24, 0};
    CACMExport writer;
    ASSERT_EQ(writer.ShowSetupDialog(&target, 0, 0), S_OK);
    ASSERT_EQ(InitFormatWriter(&writer, path.c_str(), &input, kExportWave, false), S_OK);
    std::vector<int16_t> samples(1000, 1234);
    int32_t consumed = 0;
    ASSERT_EQ(writer.WriteSamples(kWriterStreamAudio, 0, samples.data(), 1000, &consumed, nullptr), S_OK);
    ASSERT_EQ(writer.Close(p), S_OK);

    const std::string tags = RunTool({"ffprobe", "-v", "error", "-show_entries", "format_tags", "-of", "default=nw=1", path});
    // ffprobe's names: comment (Description), encoded_by (Originator), date and creation_time.
    EXPECT_NE(tags.find("TAG:comment=Morning news"), std::string::npos) << tags;
    EXPECT_NE(tags.find("TAG:encoded_by=Studio 2"), std::string::npos);
    EXPECT_NE(tags.find("TAG:date=2021-03-04"), std::string::npos);
    EXPECT_NE(tags.find("TAG:creation_time=05:06:07"), std::string::npos);
    EXPECT_NE(tags.find("TAG:time_reference=172800000"), std::string::npos);
    EXPECT_NE(tags.find("TAG:coding_history=A=PCM,F=48000,W=24,M=mono,T=Test"), std::string::npos);
    if (SampleToolExists("mediainfo"))
    {
        const std::string info = RunTool({"mediainfo", "--Inform=General;%Description%|%Producer%|%Encoded_Date%", path});
        EXPECT_NE(info.find("Morning news|Studio 2|"), std::string::npos) << info;
        // The loudness fields as mediainfo reads them (hundredths).
        const std::string full = RunTool({"mediainfo", "--Full", path});
        for (const char* field : {"LoudnessValue", "LoudnessRange", "MaxTruePeakLevel", "MaxMomentaryLoudness",
                                  "MaxShortTermLoudness"})
            EXPECT_NE(full.find(field), std::string::npos) << field;
        for (const char* value : {": -23.00", ": 4.50", ": -1.00", ": -19.00", ": -20.00"})
            EXPECT_NE(full.find(value), std::string::npos) << value;
    }

    // Read back into a fresh sample of the file: every field, the ISRC and the levl envelope.
    ProjektInfo* q = MakeProjekt(PI_KIND_WAVE, 1000, 48000);
    SampleInfo* back = AddTrack(q, 1000, 1, path);
    back->si_Flags |= SI_PLAIN_HANDLE;
    ASSERT_EQ(ReadBroadcastChunks(q, back, nullptr), 1);
    EXPECT_EQ(std::memcmp(Image(back), image, kBextVersion), 0);
    EXPECT_EQ(std::memcmp(Image(back) + kBextUmid, image + kBextUmid, 64 + 10), 0);
    EXPECT_EQ(History(back), History(t));
    EXPECT_STREQ(back->si_Extension->ext_Isrc, "DEA123456789");
    int64_t size = 0;
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_TRUE(FindRiffChunk(h, mmioFOURCC('l', 'e', 'v', 'l'), &size, 0, nullptr));
    std::vector<BYTE> levl(static_cast<size_t>(size));
    DWORD got = 0;
    ReadFile(h, levl.data(), static_cast<DWORD>(size), &got, nullptr);
    CloseHandle(h);
    uint32_t n = 0, frames = 0, offset = 0;
    std::memcpy(&frames, levl.data() + 20, 4);
    std::memcpy(&offset, levl.data() + 28, 4);
    n = static_cast<uint32_t>((size - 120) / 2);
    EXPECT_EQ(n, 4u); // (1000 + 255) / 256
    EXPECT_EQ(frames, 4u);
    EXPECT_EQ(offset, 128u);
    uint16_t peaks[4];
    std::memcpy(peaks, levl.data() + 120, 8);
    EXPECT_EQ(peaks[0], 4000); // the larger of two overview values, doubled
    EXPECT_EQ(peaks[3], 16000);
}

namespace
{
int g_closeWrites = 0;
int g_closeFailAt = 0;
// Counts the writes; the g_closeFailAt-th fails as on a full disk.
int FailNthCloseWrite(const char*, size_t)
{
    return ++g_closeWrites == g_closeFailAt ? ENOSPC : 0;
}
} // namespace

// Closing an export writes the codec's last data, the pad byte, the chunks behind the audio and
// the sizes: whichever of these writes fails, the close says so (it once answered success, and
// the bounce kept the broken file). Direct 24-bit files, buffered ones and converted 16-bit
// ones, each with an odd data size and a broadcast track.
TEST_F(Broadcast, EveryFailedWriteOfTheCloseIsReported)
{
    SampleTempDir dir;
    ProjektInfo* p = MakeProjekt(PI_KIND_WAVE, 1001, 48000);
    SampleInfo* t = AddTrack(p, 1001, 1, dir / "source.wav");
    t->si_ProcFlags |= kSampleHasBext;
    SetText(Image(t), kBextDescription, "Close test");
    SetHistory(t, "A=PCM,F=48000,W=24,M=mono,T=Test\r\n");
    halmora::model::test::SeamCapture seams;
    seams.settings = {{"Flags6", 0x3}};
    struct Case
    {
        const char* name;
        WORD bits;
        bool buffered;
    } const cases[] = {{"direct 24-bit", 24, false}, {"buffered 24-bit", 24, true}, {"converted 16-bit", 16, false}};
    const WAVEFORMATEX input{WAVE_FORMAT_PCM, 1, 48000, 96000, 2, 16, 0};
    const std::vector<int16_t> samples(1001, 1234);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const WAVEFORMATEX target{WAVE_FORMAT_PCM, 1, 48000, 48000u * (c.bits / 8), static_cast<WORD>(c.bits / 8), c.bits, 0};
        const std::string path = dir / "out.wav";
        // Closes with the n-th write of the close failing (0: none); the writes counted.
        const auto closeFailingAt = [&](int n, HRESULT* result) {
            CACMExport writer;
            EXPECT_EQ(writer.ShowSetupDialog(&target, 0, 0), S_OK);
            EXPECT_EQ(InitFormatWriter(&writer, path.c_str(), &input, kExportWave, c.buffered), S_OK);
            int32_t consumed = 0;
            EXPECT_EQ(writer.WriteSamples(kWriterStreamAudio, 0, samples.data(), 1001, &consumed, nullptr), S_OK);
            g_closeWrites = 0;
            g_closeFailAt = n;
            const auto previous = halmora::files::InstallWriteFaultHook(FailNthCloseWrite);
            *result = writer.Close(p);
            halmora::files::InstallWriteFaultHook(previous);
            return g_closeWrites;
        };
        HRESULT clean = E_FAIL;
        const int writes = closeFailingAt(0, &clean);
        ASSERT_EQ(clean, S_OK);
        ASSERT_GE(writes, 2) << "the chunks and the sizes at least";
        for (int n = 1; n <= writes; ++n)
        {
            HRESULT failed = S_OK;
            closeFailingAt(n, &failed);
            EXPECT_NE(failed, S_OK) << "write " << n << " of " << writes << " failed unreported";
        }
    }
}

TEST_F(Broadcast, ReadingCasesOfTheChunks)
{
    SampleTempDir dir;
    const std::string image(kBextImageBytes, 'i');
    struct Case
    {
        const char* what;
        std::string chunks;
        std::string history;
        const char* isrc;
    } cases[] = {
        {"602 bytes: no history", BcChunk("bext", image), "", ""},
        {"padded history", BcChunk("bext", image + std::string("H\r\n") + std::string(40, '\0')), "H\r\n", ""},
        {"isrc after text", BcChunk("axml", "<x><dc:identifier>ISRC:DEA123456789</dc:identifier></x>"), "", "DEA123456789"},
        {"isrc at the start is none", BcChunk("axml", "<dc:identifier>ISRC:DEA123456789</dc:identifier>"), "", ""},
        {"short isrc takes what follows", BcChunk("axml", " <dc:identifier>ISRC:AB12</dc:identifier>"), "", "AB12</dc:iden"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ProjektInfo* p = MakeProjekt(PI_KIND_WAVE);
        const std::string path = dir / "r.wav";
        WriteWholeFile(path, BcWave(BcChunk("data", "abcd") + c.chunks));
        SampleInfo* s = AddTrack(p, 2, 1, path);
        ReadBroadcastChunks(p, s, nullptr);
        EXPECT_EQ(History(s), c.history);
        if (!c.history.empty())
            EXPECT_EQ(s->si_Extension->ext_CodingHistorySize, c.history.size() + 1);
        EXPECT_EQ(std::string(s->si_Extension->ext_Isrc), std::string(c.isrc).substr(0, 12));
    }
    EXPECT_EQ(SplitSetBaseName("/a/take_ch003.wav"), "/a/take.wav");
    EXPECT_EQ(SplitSetBaseName("/a/take3.wav"), "/a/take.wav");
    EXPECT_EQ(SplitSetBaseName("/a/x_ch3.wav"), "/a/x_ch.wav");
}

// A levl of 100 peak frames read into an overview of 400 entries repeats each four times;
// peaks that would start inside the header are refused.
TEST_F(Broadcast, PeakEnvelopeFillsTheOverview)
{
    SampleTempDir dir;
    halmora::model::test::SeamCapture seams;
    seams.settings = {{"Flags6", 0x2}};
    auto levl = [](uint32_t offset) {
        std::string h(120, '\0');
        const uint32_t fields[8] = {0, 2, 1, 256, 1, 100, 0xFFFFFFFF, offset};
        std::memcpy(h.data(), fields, sizeof fields);
        for (uint16_t i = 0; i < 100; ++i)
        {
            const uint16_t v = static_cast<uint16_t>(i * 100);
            h.append(reinterpret_cast<const char*>(&v), 2);
        }
        return h;
    };
    for (const uint32_t offset : {128u, 120u})
    {
        SCOPED_TRACE(offset);
        ProjektInfo* p = MakeProjekt(PI_KIND_WAVE);
        const std::string path = dir / "l.wav";
        WriteWholeFile(path, BcWave(BcChunk("data", "abcd") + BcChunk("levl", levl(offset))));
        SampleInfo* s = AddTrack(p, 2, 1, path);
        SampleInfo* overview = AddOverview(s, 400);
        {
            VPointer* vp = CreateVPointer(overview, 0, VP_WRITE, overview->si_ValueSize, __FILE__, __LINE__, 1, nullptr);
            for (int i = 0; i < 400; ++i)
                WriteSampleScaled(vp, 7.0f); // what a refused chunk leaves
            FreeVPointer(vp, __FILE__, __LINE__);
        }
        ReadBroadcastChunks(p, s, nullptr);
        VPointer* vp = CreateVPointer(overview, 0, VP_READ, overview->si_ValueSize, __FILE__, __LINE__, 1, nullptr);
        std::vector<float> values(400);
        for (float& v : values)
            v = ReadSampleAsFloat(vp);
        FreeVPointer(vp, __FILE__, __LINE__);
        for (size_t k = 0; k < values.size(); ++k)
            EXPECT_FLOAT_EQ(values[k], offset == 128 ? static_cast<float>(k / 4 * 100) * 0.5f : 7.0f) << k;
    }
}

TEST_F(Broadcast, ChunksBehindTheDataAreKeptWhateverTheirSize)
{
    SampleTempDir dir;
    ProjektInfo* p = MakeProjekt(PI_KIND_WAVE);
    const std::string big(1536 * 1024, 'x');
    const std::string path = dir / "t.wav";
    WriteWholeFile(path, BcWave(BcChunk("data", "abcd") + BcChunk("iXML", big) + BcChunk("afsp", "ok")));
    SampleInfo* s = AddTrack(p, 2, 1, path);
    s->si_Flags |= SI_PLAIN_HANDLE;
    ASSERT_EQ(ReadTrailingChunks(s, nullptr), 1);
    const SiExtension* e = s->si_Extension;
    ASSERT_EQ(e->ext_KeptChunksSize, 8 + big.size() + 8 + 2);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(e->ext_KeptChunks), 4), "iXML");
}

// The cont chunk of a part of a split set names every part.
TEST_F(Broadcast, SplitFilePartsGetAContChunk)
{
    SampleTempDir dir;
    ProjektInfo* p = MakeProjekt(PI_KIND_WAVE);
    const std::string path = dir / "rec.wav";
    WriteWholeFile(path, BcWave(BcChunk("data", "abcd")));
    SampleInfo* s = AddTrack(p, 2, 1, path);
    s->si_Extension->ext_PartCount = 2;
    HMMIO m = MyOpen(path.c_str(), kMyOpenReadWrite, 0, 0);
    ASSERT_NE(m, nullptr);
    mmioSeek(m, 0, SEEK_END);
    EXPECT_EQ(WriteEbuCoreXml(p, s, m, 0, 1, nullptr), 1);
    MyClose(m);
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    int64_t size = 0;
    ASSERT_TRUE(FindRiffChunk(h, mmioFOURCC('c', 'o', 'n', 't'), &size, 0, nullptr));
    std::string cont(static_cast<size_t>(size), '\0');
    DWORD got = 0;
    ReadFile(h, cont.data(), static_cast<DWORD>(size), &got, nullptr);
    CloseHandle(h);
    EXPECT_EQ(size, 760 + 256 * 2);
    EXPECT_EQ(std::string(cont.c_str() + 248), "rec.wav");  // the previous part
    EXPECT_EQ(std::string(cont.c_str() + 504), "");         // no next part
    EXPECT_EQ(std::string(cont.c_str() + 760 + 256), "rec.W01");
    EXPECT_NE(BuildIsrcXml("de-a12-34-56789").find("<dc:identifier>ISRC:DEA123456789</dc:identifier>"), std::string::npos);
    EXPECT_EQ(BuildIsrcXml("DE<A12345678"), "");
}

TEST_F(Broadcast, MarkerChunkKeepsSixtyFourBitPositions)
{
    SampleTempDir dir;
    ProjektInfo* p = MakeProjekt(PI_KIND_WAVE);
    const std::string path = dir / "m.bin";
    {
        HANDLE h = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        EXPECT_EQ(WriteR64mChunk(p, h, false), 0); // no markers: no chunk
        MarkerListEntry* far = halmora::formats::AddImportedMarker(p, 0x123456789ll, "far away");
        far->mle_Flags |= MLE_FLAG_CD_TRACK;
        halmora::formats::AddImportedMarker(p, 44100, "near");
        EXPECT_EQ(WriteR64mChunk(p, h, false), 1);
        CloseHandle(h);
    }
    ProjektInfo* q = MakeProjekt(PI_KIND_WAVE);
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    BYTE header[8];
    DWORD got = 0;
    ReadFile(h, header, 8, &got, nullptr);
    uint32_t length;
    std::memcpy(&length, header + 4, 4);
    EXPECT_EQ(length, 640u);
    EXPECT_EQ(ReadR64mChunk(q, h, length), 1);
    CloseHandle(h);
    ASSERT_EQ(q->pi_MarkerCount[0], 2);
    auto* first = static_cast<MarkerListEntry*>(GetHead(&q->pi_Markers[0]));
    auto* second = static_cast<MarkerListEntry*>(GetSucc(first));
    EXPECT_EQ(first->mle_Position, 44100);
    EXPECT_STREQ(first->mle_Name, "near");
    EXPECT_EQ(second->mle_Position, 0x123456789ll);
    EXPECT_STREQ(second->mle_Name, "far away");
    EXPECT_TRUE(second->mle_Flags & MLE_FLAG_CD_TRACK); // our own writer: CD flags come along
    EXPECT_TRUE(second->mle_Flags2 & MLE_F2_IMPORTED);
    EXPECT_EQ(second->mle_Number, -1);
}
