#include "SampleStoreTestSupport.h"

#include "model/store/RiffAccess.h"
#include "platform/files/FileApi.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace halmora::model::test;

namespace
{
std::string RaU32(uint32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); }
std::string RaU64(uint64_t v) { return std::string(reinterpret_cast<const char*>(&v), 8); }
std::string RaChunk(const char* id, const std::string& body, int64_t length = -1)
{
    std::string c = std::string(id, 4) + RaU32(static_cast<uint32_t>(length < 0 ? body.size() : length)) + body;
    if (length < 0 && (body.size() & 1))
        c += '\0';
    return c;
}
std::string RaForm(const char* form, const std::string& chunks, int64_t size = -1)
{
    return std::string(form, 4) + RaU32(static_cast<uint32_t>(size < 0 ? chunks.size() + 4 : size)) + "WAVE" + chunks;
}
std::string RaFmt16(uint16_t channels, uint32_t rate, uint16_t bits)
{
    const uint16_t align = static_cast<uint16_t>(channels * bits / 8);
    return RaChunk("fmt ", std::string("\x01\x00", 2) + std::string(reinterpret_cast<const char*>(&channels), 2) + RaU32(rate)
                             + RaU32(rate * align) + std::string(reinterpret_cast<const char*>(&align), 2)
                             + std::string(reinterpret_cast<const char*>(&bits), 2));
}
uint32_t RaLe32(const std::string& s, size_t at)
{
    uint32_t v = 0;
    std::memcpy(&v, s.data() + at, 4);
    return v;
}
uint64_t RaLe64(const std::string& s, size_t at)
{
    uint64_t v = 0;
    std::memcpy(&v, s.data() + at, 8);
    return v;
}

struct RaOpenFile
{
    HANDLE h;
    explicit RaOpenFile(const std::string& path, bool write = false)
        : h(CreateFileA(path.c_str(), GENERIC_READ | (write ? GENERIC_WRITE : 0), FILE_SHARE_READ | FILE_SHARE_WRITE,
                        nullptr, OPEN_EXISTING, 0, nullptr))
    {
    }
    ~RaOpenFile() { CloseHandle(h); }
};

// Restores the RF64 limit a test lowered.
struct RaLimitOverride
{
    explicit RaLimitOverride(int64_t limit) { SetRf64SizeLimitOverride(limit); }
    ~RaLimitOverride() { SetRf64SizeLimitOverride(0); }
};
} // namespace

TEST(RiffAccess, FindRiffChunkSkipsPadsAndReadsDs64Sizes)
{
    SampleTempDir dir;
    struct Case
    {
        const char* what;
        std::string file;
        const char* id;
        int32_t stopAtData;
        int32_t found;
        int64_t size;
        int64_t pos;
    } cases[] = {
        {"odd chunk padded", RaForm("RIFF", RaChunk("odd ", "abc") + RaChunk("bext", "xy")), "bext", 0, 1, 2, 32},
        {"other chunks report the padded length", RaForm("RIFF", RaChunk("odd ", "abc")), "odd ", 0, 1, 4, 20},
        {"data after ds64 takes the 64-bit size",
         RaForm("RF64", RaChunk("ds64", RaU64(100) + RaU64(0x123456789) + RaU64(7) + RaU32(0)) + RaChunk("data", "", 0xFFFFFFFF), 0xFFFFFFFF),
         "data", 0, 1, 0x123456789, 56},
        {"ds64 data size 0 keeps the 32-bit length",
         RaForm("RF64", RaChunk("ds64", RaU64(100) + RaU64(0) + RaU64(7) + RaU32(0)) + RaChunk("data", "abcd")), "data", 0, 1, 4, 56},
        {"0xFFFFFFFF data without ds64 ends the search", RaForm("RF64", RaChunk("data", "", 0xFFFFFFFF) + RaChunk("bext", "x")),
         "bext", 0, 0, 0, 0},
        {"stop at data", RaForm("RIFF", RaChunk("data", "ab") + RaChunk("bext", "x")), "bext", 1, 0, 0, 0},
        {"past data without stop", RaForm("RIFF", RaChunk("data", "ab") + RaChunk("bext", "x")), "bext", 0, 1, 2, 30},
        {"foreign form", std::string("RIFX") + RaU32(8) + "WAVE" + RaChunk("bext", "x"), "bext", 0, 0, 0, 0},
        {"truncated header", std::string("RIFF\0\0", 6), "bext", 0, 0, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::string path = dir / "f.wav";
        WriteWholeFile(path, c.file);
        RaOpenFile f(path);
        int64_t size = -1, pos = -1;
        EXPECT_EQ(FindRiffChunk(f.h, mmioFOURCC(c.id[0], c.id[1], c.id[2], c.id[3]), &size, c.stopAtData, &pos), c.found);
        if (c.found)
        {
            EXPECT_EQ(size, c.size);
            EXPECT_EQ(pos, c.pos);
            EXPECT_EQ(GetFilePosition64(f.h), c.pos);
        }
    }
    EXPECT_EQ(FindRiffChunk(nullptr, mmioFOURCC('d', 'a', 't', 'a'), nullptr, 0, nullptr), 0);
}

TEST(RiffAccess, WalkerStaysInsideListsAndStopsAtImplausibleIds)
{
    SampleTempDir dir;
    // The list's length (odd) stops before the pad byte of its last sub-chunk, and its second
    // sub-chunk claims more than the list holds: neither may lead the walk into the parent.
    const std::string list = std::string("LIST") + RaU32(4 + 10 + 9) + "INFO" + RaChunk("INAM", "ab") + RaChunk("ICMT", "x");
    const std::string file = RaForm("RIFF", list + RaChunk("after", "12") + std::string("\x01xyz", 4) + RaU32(0));
    const std::string path = dir / "w.wav";
    WriteWholeFile(path, file);
    RiffChunkWalker w;
    w.Init();
    ASSERT_EQ(w.OpenFile(path.c_str()), 1);
    ASSERT_TRUE(w.valid);
    std::string seen;
    for (int guard = 0; guard < 20; ++guard)
    {
        if (!w.NextChunk())
        {
            if (!w.listOpen)
                break;
            seen += "]";
            ASSERT_EQ(w.CloseChunk(0), 1); // leaves the list
            continue;
        }
        seen += std::string(reinterpret_cast<const char*>(&w.chunkId), 4) + (w.chunkId == mmioFOURCC('L', 'I', 'S', 'T') ? "[" : ",");
        if (w.chunkOpen)
            w.CloseChunk(0);
    }
    w.Close();
    EXPECT_EQ(seen, "LIST[INAM,ICMT,]afte,");
}

TEST(RiffAccess, WalkerWritesSizesPadsAndRf64DataLength)
{
    SampleTempDir dir;
    const std::string path = dir / "c.wav";
    WriteWholeFile(path, RaForm("RF64", RaChunk("ds64", RaU64(0) + RaU64(0) + RaU64(0) + RaU32(0)) + RaChunk("data", "", 0xFFFFFFFF),
                              0xFFFFFFFF));
    {
        RaOpenFile f(path, true);
        RiffChunkWalker w;
        w.Init();
        ASSERT_EQ(w.Attach(f.h), 1);
        ASSERT_TRUE(w.valid && w.isRf64);
        // "data" of an RF64 file, written and closed with finish, gets its size in ds64.
        ASSERT_EQ(w.NextChunk(), 1);
        ASSERT_EQ(w.CloseChunk(0), 1);
        ASSERT_EQ(w.NextChunk(), 1);
        ASSERT_EQ(w.chunkId, mmioFOURCC('d', 'a', 't', 'a'));
        ASSERT_EQ(GetFilePosition64(f.h), 56);
        DWORD written = 0;
        ASSERT_TRUE(WriteFile(f.h, "12345678", 8, &written, nullptr));
        EXPECT_EQ(w.CloseChunk(1), 1);
        // A created chunk with an odd length gets its size and a pad byte.
        ASSERT_EQ(w.CreateChunk(mmioFOURCC('x', 'y', 'z', ' ')), 1);
        ASSERT_TRUE(WriteFile(f.h, "abc", 3, &written, nullptr));
        EXPECT_EQ(w.CloseChunk(1), 1);
        ASSERT_EQ(w.CreateList(mmioFOURCC('a', 'd', 't', 'l')), 1);
        EXPECT_EQ(w.CloseList(1), 1);
    }
    const std::string out = ReadWholeFile(path);
    EXPECT_EQ(RaLe64(out, 28), 8u);          // ds64 data size
    EXPECT_EQ(RaLe32(out, 52), 0xFFFFFFFFu); // the 32-bit field stays
    EXPECT_EQ(out.substr(64, 12), std::string("xyz ") + RaU32(3) + std::string("abc\0", 4));
    EXPECT_EQ(out.substr(76, 12), std::string("LIST") + RaU32(4) + "adtl");
}

TEST(RiffAccess, ProbesOfWaveFiles)
{
    SampleTempDir dir;
    const std::string plain = dir / "p.wav";
    WriteWholeFile(plain, RaForm("RIFF", RaChunk("JUNK", std::string(28, '\0')) + RaFmt16(6, 48000, 24) + RaChunk("data", "")));
    int32_t rate = 0;
    EXPECT_EQ(ReadWaveChannelsAndRate(plain.c_str(), &rate), 6);
    EXPECT_EQ(rate, 48000);
    BYTE fmt[16];
    int64_t dataPos = 0;
    EXPECT_EQ(ReadFmtAndDataPos(plain.c_str(), fmt, &dataPos), 1);
    EXPECT_EQ(dataPos, 80);
    EXPECT_EQ(HasRf64Reserve(plain.c_str(), 0), 1);
    EXPECT_EQ(IsRf64File(plain.c_str()), 0);
    EXPECT_EQ(HasAdmChunks(plain.c_str()), 0);

    const std::string shortJunk = dir / "s.wav";
    WriteWholeFile(shortJunk, RaForm("RIFF", RaChunk("junk", std::string(27, '\0')) + RaFmt16(1, 8000, 16) + RaChunk("data", "")));
    EXPECT_EQ(HasRf64Reserve(shortJunk.c_str(), 1), 0); // rounding must not make 27 bytes a reserve
    const std::string negative = dir / "n.wav";
    WriteWholeFile(negative, RaForm("RIFF", RaFmt16(1, 8000, 16) + RaChunk("data", ""), 0x80000010));
    EXPECT_EQ(HasRf64Reserve(negative.c_str(), 0), 1);

    const std::string adm = dir / "a.wav";
    WriteWholeFile(adm, RaForm("RIFF", RaFmt16(2, 8000, 16) + RaChunk("data", "abcd") + RaChunk("chna", "1234") + RaChunk("axml", "<x/>")));
    EXPECT_EQ(HasAdmChunks(adm.c_str()), 1);

    EXPECT_EQ(IsBroadcastWaveExtension("/a/b.WAV"), 1);
    EXPECT_EQ(IsBroadcastWaveExtension("/a/b.Rf64"), 1);
    EXPECT_EQ(IsBroadcastWaveExtension("/a.wav/b"), 0);
    EXPECT_EQ(FileExists(plain.c_str()), 1);
    EXPECT_EQ(FileExists((dir / "none").c_str()), 0);
    EXPECT_EQ(IsRf64CapableVolume(plain.c_str()), 1);
    {
        SeamCapture seams;
        seams.settings = {{"NoRF64", 1}};
        EXPECT_EQ(IsRf64CapableVolume(plain.c_str()), 0);
    }
}

TEST(RiffAccess, HeaderTurnsRf64AboveTheLimitAndBack)
{
    SampleTempDir dir;
    RaLimitOverride limit(100);
    for (const char* reserveId : {"JUNK", "junk"})
    {
        SCOPED_TRACE(reserveId);
        const std::string path = dir / "h.wav";
        std::string file = RaForm("RIFF", RaChunk(reserveId, std::string(28, '\0')) + RaFmt16(1, 8000, 16) + RaChunk("data", std::string(200, 'x')));
        WriteWholeFile(path, file);
        {
            RaOpenFile f(path, true);
            EXPECT_NE(UpdateRf64Header(f.h, 100, 200, 0), 0);
        }
        std::string out = ReadWholeFile(path);
        EXPECT_EQ(out.substr(0, 4), "RF64");
        EXPECT_EQ(RaLe32(out, 4), 0xFFFFFFFFu);
        EXPECT_EQ(out.substr(12, 4), "ds64");
        EXPECT_EQ(RaLe32(out, 16), 28u);
        EXPECT_EQ(RaLe64(out, 20), out.size() - 8);
        EXPECT_EQ(RaLe64(out, 28), 200u);
        EXPECT_EQ(RaLe64(out, 36), 100u);
        EXPECT_EQ(RaLe32(out, 76), 0xFFFFFFFFu);
        if (SampleToolExists("ffprobe"))
        {
            auto probe = SampleRunTool({"ffprobe", "-v", "error", "-show_entries", "stream=duration_ts", "-of",
                                        "default=nw=1", path});
            EXPECT_EQ(probe.value_or("ffprobe failed"), "duration_ts=100\n");
        }
        {
            RaOpenFile f(path, true);
            EXPECT_NE(UpdateRf64Header(f.h, 20, 40, 88), 0); // shrunk below the limit
        }
        out = ReadWholeFile(path);
        EXPECT_EQ(out.substr(0, 4), "RIFF");
        EXPECT_EQ(RaLe32(out, 4), 80u);
        EXPECT_EQ(out.substr(12, 4), "JUNK");
        EXPECT_EQ(RaLe32(out, 76), 40u);
    }

    // Without a reserve the file stays RIFF, its sizes held at 0xFFFFFFFF rather than wrapped.
    const std::string bare = dir / "b.wav";
    WriteWholeFile(bare, RaForm("RIFF", RaFmt16(1, 8000, 16) + RaChunk("data", "ab")));
    SeamCapture seams;
    {
        RaOpenFile f(bare, true);
        EXPECT_NE(UpdateRf64Header(f.h, 3000000000, 6000000000, 6000000044), 0);
    }
    const std::string out = ReadWholeFile(bare);
    EXPECT_EQ(out.substr(0, 4), "RIFF");
    EXPECT_EQ(RaLe32(out, 4), 0xFFFFFFFFu);
    EXPECT_EQ(RaLe32(out, 40), 0xFFFFFFFFu);
}

TEST(RiffAccess, AppendChunkPadsAndUpdatesTheHeader)
{
    SampleTempDir dir;
    const std::string path = dir / "a.wav";
    {
        HANDLE h = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        ASSERT_EQ(WriteWaveFileHeader(h), 1);
        EXPECT_EQ(GetFilePosition64(h), 48);
        const std::string rest = RaFmt16(1, 8000, 8) + RaChunk("data", "", 3) + "abc";
        DWORD written = 0;
        ASSERT_TRUE(WriteFile(h, rest.data(), static_cast<DWORD>(rest.size()), &written, nullptr));
        ChunkAppender appender{h, 3, 3};
        EXPECT_EQ(AppendChunk(&appender, mmioFOURCC('b', 'e', 'x', 't'), "12345", 5), 1);
        CloseHandle(h);
    }
    const std::string out = ReadWholeFile(path);
    ASSERT_EQ(out.size(), 48u + 24 + 8 + 3 + 1 + 8 + 6);
    EXPECT_EQ(out[83], '\0'); // pad of the odd data
    EXPECT_EQ(out.substr(84, 8), std::string("bext") + RaU32(6));
    EXPECT_EQ(out.substr(92, 6), std::string("12345\0", 6));
    EXPECT_EQ(RaLe32(out, 4), out.size() - 8);
    if (SampleToolExists("sox"))
    {
        auto raw = SampleRunTool({"sox", path, "-t", "raw", "-"});
        EXPECT_EQ(raw.value_or("sox failed"), "abc");
    }
}
