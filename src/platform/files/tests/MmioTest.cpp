#include "platform/files/FileApi.h"
#include "platform/files/LastError.h"
#include "platform/files/Mmio.h"
#include "platform/kernel/Handles.h"
#include "TempFolder.h"
#include "platform/testing/ToolRunner.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace
{
using halmora::testing::RunTool;
using halmora::files::testing::TempFolder;
using halmora::testing::ToolExists;
using Bytes = std::vector<unsigned char>;

constexpr FOURCC kWave = mmioFOURCC('W', 'A', 'V', 'E');
constexpr FOURCC kFmt = mmioFOURCC('f', 'm', 't', ' ');
constexpr FOURCC kData = mmioFOURCC('d', 'a', 't', 'a');
constexpr FOURCC kInfo = mmioFOURCC('I', 'N', 'F', 'O');
constexpr FOURCC kInam = mmioFOURCC('I', 'N', 'A', 'M');
constexpr FOURCC kOuter = mmioFOURCC('h', 'l', 'm', 'r');
constexpr FOURCC kInner = mmioFOURCC('s', 'u', 'b', ' ');
constexpr FOURCC kOdd = mmioFOURCC('o', 'd', 'd', '1');
constexpr int kFrames = 1001; // 8-bit mono: an odd data chunk

HMMIO Open(const std::string& path, DWORD flags, LONG bufferSize = 0)
{
    MMIOINFO info{};
    info.cchBuffer = bufferSize;
    std::string name = path;
    return mmioOpenA(name.data(), &info, flags | (bufferSize > 0 ? MMIO_ALLOCBUF : 0));
}

Bytes ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

void WriteAll(const std::string& path, const Bytes& bytes)
{
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
}

DWORD DwordAt(const Bytes& b, size_t at)
{
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<DWORD>(b[at + 3]) << 24);
}

// A WAVE file as the sample file writer makes it, with the sizes announced as 0 so that
// every size in the file comes from ascending out of a dirty chunk.
void WriteTestWave(const std::string& path, LONG bufferSize)
{
    HMMIO h = Open(path, MMIO_CREATE | MMIO_READWRITE, bufferSize);
    ASSERT_NE(h, nullptr);
    MMCKINFO riff{}, fmt{}, info{}, name{}, outer{}, inner{}, odd{}, data{};
    riff.fccType = kWave;
    ASSERT_EQ(mmioCreateChunk(h, &riff, MMIO_CREATERIFF), MMSYSERR_NOERROR);
    fmt.ckid = kFmt;
    ASSERT_EQ(mmioCreateChunk(h, &fmt, 0), MMSYSERR_NOERROR);
    const WORD channels = 1, bits = 8, align = 1;
    const DWORD rate = 8000;
    PCMWAVEFORMAT pcm{{WAVE_FORMAT_PCM, channels, rate, rate * align, align}, bits};
    ASSERT_EQ(mmioWrite(h, reinterpret_cast<const char*>(&pcm), sizeof pcm), 16);
    ASSERT_EQ(mmioAscend(h, &fmt, 0), MMSYSERR_NOERROR);

    info.fccType = kInfo;
    ASSERT_EQ(mmioCreateChunk(h, &info, MMIO_CREATELIST), MMSYSERR_NOERROR);
    name.ckid = kInam;
    ASSERT_EQ(mmioCreateChunk(h, &name, 0), MMSYSERR_NOERROR);
    ASSERT_EQ(mmioWrite(h, "Take 1", 7), 7); // odd, with its NUL
    ASSERT_EQ(mmioAscend(h, &name, 0), MMSYSERR_NOERROR);
    ASSERT_EQ(mmioAscend(h, &info, 0), MMSYSERR_NOERROR);

    outer.fccType = kOuter;
    ASSERT_EQ(mmioCreateChunk(h, &outer, MMIO_CREATELIST), MMSYSERR_NOERROR);
    inner.fccType = kInner;
    ASSERT_EQ(mmioCreateChunk(h, &inner, MMIO_CREATELIST), MMSYSERR_NOERROR);
    odd.ckid = kOdd;
    ASSERT_EQ(mmioCreateChunk(h, &odd, 0), MMSYSERR_NOERROR);
    ASSERT_EQ(mmioWrite(h, "abc", 3), 3);
    ASSERT_EQ(mmioAscend(h, &odd, 0), MMSYSERR_NOERROR);
    ASSERT_EQ(mmioAscend(h, &inner, 0), MMSYSERR_NOERROR);
    ASSERT_EQ(mmioAscend(h, &outer, 0), MMSYSERR_NOERROR);

    data.ckid = kData;
    ASSERT_EQ(mmioCreateChunk(h, &data, 0), MMSYSERR_NOERROR);
    std::string samples;
    for (int i = 0; i < kFrames; ++i)
        samples.push_back(static_cast<char>(128 + (i % 64) - 32));
    ASSERT_EQ(mmioWrite(h, samples.data(), kFrames), kFrames);
    ASSERT_EQ(mmioAscend(h, &data, 0), MMSYSERR_NOERROR);
    EXPECT_EQ(data.cksize, static_cast<DWORD>(kFrames));
    ASSERT_EQ(mmioAscend(h, &riff, 0), MMSYSERR_NOERROR);
    ASSERT_EQ(mmioClose(h, 0), MMSYSERR_NOERROR);
}

class Mmio : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(dir.ok()); }
    TempFolder dir;
};

TEST_F(Mmio, WrittenWaveHasExactSizesAndPadsForEveryBufferSize)
{
    Bytes reference;
    for (LONG bufferSize : {0, 5, 13, 65536})
    {
        SCOPED_TRACE(bufferSize);
        const std::string path = dir / ("take" + std::to_string(bufferSize) + ".wav");
        WriteTestWave(path, bufferSize);
        const Bytes b = ReadAll(path);
        // 12 RIFF + 24 fmt + (12 + 8 + 7 + 1) INFO + (12 + 12 + 8 + 3 + 1) nested + 8 + 1001 + 1 data
        ASSERT_EQ(b.size(), 12u + 24 + 28 + 36 + 8 + 1001 + 1);
        EXPECT_EQ(DwordAt(b, 4), b.size() - 8);
        EXPECT_EQ(DwordAt(b, 16), 16u);
        EXPECT_EQ(DwordAt(b, 36 + 4), 20u); // LIST INFO: form type + INAM chunk + pad
        EXPECT_EQ(DwordAt(b, 36 + 16), 7u);
        EXPECT_EQ(b[36 + 20 + 7], 0); // pad
        EXPECT_EQ(DwordAt(b, 64 + 4), 28u);
        EXPECT_EQ(DwordAt(b, 64 + 12 + 4), 16u);
        EXPECT_EQ(DwordAt(b, 100), kData);
        EXPECT_EQ(DwordAt(b, 104), 1001u);
        EXPECT_EQ(b.back(), 0);
        if (reference.empty())
            reference = b;
        EXPECT_EQ(b, reference);
    }
}

TEST_F(Mmio, WrittenWaveIsReadBySoxAndFfprobe)
{
    const std::string path = dir / "take.wav";
    WriteTestWave(path, 13);
    if (!ToolExists("sox") && !ToolExists("ffprobe"))
        GTEST_SKIP() << "neither sox nor ffprobe installed";
    if (ToolExists("sox"))
    {
        const auto samples = RunTool({"sox", "--i", "-s", path});
        ASSERT_TRUE(samples);
        EXPECT_EQ(std::stoi(*samples), kFrames);
        // Decoding the whole file must give every sample back.
        const auto raw = RunTool({"sox", path, "-t", "raw", "-"});
        ASSERT_TRUE(raw);
        ASSERT_EQ(raw->size(), static_cast<size_t>(kFrames));
        EXPECT_EQ(static_cast<unsigned char>((*raw)[1000]), 128 + (1000 % 64) - 32);
    }
    if (ToolExists("ffprobe"))
    {
        const auto text = RunTool({"ffprobe", "-v", "error", "-show_entries",
                                   "stream=codec_name,sample_rate,channels,duration_ts:format_tags=title", "-of",
                                   "default=noprint_wrappers=1", path});
        ASSERT_TRUE(text);
        EXPECT_NE(text->find("codec_name=pcm_u8"), std::string::npos) << *text;
        EXPECT_NE(text->find("sample_rate=8000"), std::string::npos) << *text;
        EXPECT_NE(text->find("channels=1"), std::string::npos) << *text;
        EXPECT_NE(text->find("duration_ts=1001"), std::string::npos) << *text;
        EXPECT_NE(text->find("TAG:title=Take 1"), std::string::npos) << *text;
    }
}

TEST_F(Mmio, DescendFindsChunksWithinTheirParents)
{
    const std::string path = dir / "take.wav";
    WriteTestWave(path, 0);
    HMMIO h = Open(path, MMIO_READ | MMIO_DENYWRITE, 64);
    ASSERT_NE(h, nullptr);
    MMCKINFO riff{}, ck{}, outer{}, inner{}, odd{};
    riff.fccType = kWave;
    ASSERT_EQ(mmioDescend(h, &riff, nullptr, MMIO_FINDRIFF), MMSYSERR_NOERROR);
    EXPECT_EQ(riff.dwDataOffset, 8u);
    EXPECT_EQ(mmioSeek(h, 0, SEEK_CUR), 12);

    outer.fccType = kOuter;
    ASSERT_EQ(mmioDescend(h, &outer, &riff, MMIO_FINDLIST), MMSYSERR_NOERROR);
    inner.fccType = kInner;
    ASSERT_EQ(mmioDescend(h, &inner, &outer, MMIO_FINDLIST), MMSYSERR_NOERROR);
    odd.ckid = kOdd;
    ASSERT_EQ(mmioDescend(h, &odd, &inner, MMIO_FINDCHUNK), MMSYSERR_NOERROR);
    char buf[8] = {};
    EXPECT_EQ(mmioRead(h, buf, 8), 8); // the read is not bounded by the chunk
    EXPECT_EQ(std::string(buf, 3), "abc");
    ASSERT_EQ(mmioAscend(h, &odd, 0), MMSYSERR_NOERROR);
    EXPECT_EQ(mmioSeek(h, 0, SEEK_CUR), static_cast<LONG>(odd.dwDataOffset + 4)); // behind the pad
    // Not in the inner list, and the search does not leave it.
    MMCKINFO missing{};
    missing.ckid = kData;
    EXPECT_EQ(mmioDescend(h, &missing, &inner, MMIO_FINDCHUNK), MMIOERR_CHUNKNOTFOUND);
    ASSERT_EQ(mmioAscend(h, &inner, 0), MMSYSERR_NOERROR);
    ASSERT_EQ(mmioAscend(h, &outer, 0), MMSYSERR_NOERROR);

    ck.ckid = kData;
    ASSERT_EQ(mmioDescend(h, &ck, &riff, MMIO_FINDCHUNK), MMSYSERR_NOERROR);
    EXPECT_EQ(ck.cksize, static_cast<DWORD>(kFrames));
    EXPECT_EQ(ck.dwDataOffset, 108u);
    ASSERT_EQ(mmioAscend(h, &ck, 0), MMSYSERR_NOERROR);
    EXPECT_EQ(mmioDescend(h, &ck, &riff, 0), MMIOERR_CHUNKNOTFOUND);
    EXPECT_EQ(mmioAscend(h, &riff, 0), MMSYSERR_NOERROR);

    // Walking the children without flags sees each one in order.
    mmioSeek(h, 12, SEEK_SET);
    std::vector<FOURCC> ids;
    while (mmioDescend(h, &ck, &riff, 0) == MMSYSERR_NOERROR)
    {
        ids.push_back(ck.ckid == FOURCC_LIST ? ck.fccType : ck.ckid);
        ASSERT_EQ(mmioAscend(h, &ck, 0), MMSYSERR_NOERROR);
    }
    EXPECT_EQ(ids, (std::vector<FOURCC>{kFmt, kInfo, kOuter, kData}));
    EXPECT_EQ(mmioClose(h, 0), MMSYSERR_NOERROR);
}

Bytes Chunk(const char* id, DWORD size, const Bytes& body = {})
{
    Bytes b(id, id + 4);
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<unsigned char>(size >> (8 * i)));
    b.insert(b.end(), body.begin(), body.end());
    return b;
}

Bytes Cat(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

const Bytes kWaveTag{'W', 'A', 'V', 'E'};

TEST_F(Mmio, TruncatedAndLyingFilesGiveErrorCodes)
{
    struct Case
    {
        const char* what;
        Bytes file;
        MMRESULT riff;   // descending into RIFF WAVE
        MMRESULT data;   // then finding "data"
        MMRESULT ascend; // then ascending out of it
        LONG read;       // bytes mmioRead gives of 16 asked
    };
    const Case cases[] = {
        {"header cut", Bytes{'R', 'I', 'F', 'F', 4, 0}, MMIOERR_CHUNKNOTFOUND, 0, 0, 0},
        {"form type cut", Cat({Chunk("RIFF", 4), Bytes{'W', 'A'}}), MMIOERR_CHUNKNOTFOUND, 0, 0, 0},
        {"other form", Cat({Chunk("RIFF", 4), Bytes{'A', 'V', 'I', ' '}}), MMIOERR_CHUNKNOTFOUND, 0, 0, 0},
        {"data size past the end", Cat({Chunk("RIFF", 1000, kWaveTag), Chunk("data", 900, Bytes(10, 7))}),
         MMSYSERR_NOERROR, MMSYSERR_NOERROR, MMIOERR_CANNOTSEEK, 10},
        {"zero-length chunks", Cat({Chunk("RIFF", 36, kWaveTag), Chunk("JUNK", 0), Chunk("LIST", 0), Chunk("data", 4, Bytes(4, 1))}),
         MMSYSERR_NOERROR, MMSYSERR_NOERROR, MMSYSERR_NOERROR, 4},
        {"chunk jumps past its parent", Cat({Chunk("RIFF", 20, kWaveTag), Chunk("JUNK", 100), Chunk("data", 2, Bytes(2, 1))}),
         MMSYSERR_NOERROR, MMIOERR_CHUNKNOTFOUND, 0, 0},
        {"size 0xFFFFFFFF", Cat({Chunk("RIFF", 0xFFFFFFFFu, kWaveTag), Chunk("JUNK", 0xFFFFFFFFu), Chunk("data", 2)}),
         MMSYSERR_NOERROR, MMIOERR_CHUNKNOTFOUND, 0, 0},
        {"odd last chunk without pad", Cat({Chunk("RIFF", 17, kWaveTag), Chunk("data", 5, Bytes(5, 9))}),
         MMSYSERR_NOERROR, MMSYSERR_NOERROR, MMSYSERR_NOERROR, 5},
        {"list cut inside its form type", Cat({Chunk("RIFF", 14, kWaveTag), Chunk("LIST", 2, Bytes{'I', 'N'})}),
         MMSYSERR_NOERROR, MMIOERR_CHUNKNOTFOUND, 0, 0},
        {"empty file", Bytes{}, MMIOERR_CHUNKNOTFOUND, 0, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        for (LONG bufferSize : {0, 8})
        {
            const std::string path = dir / "lying.wav";
            WriteAll(path, c.file);
            HMMIO h = Open(path, MMIO_READ, bufferSize);
            ASSERT_NE(h, nullptr);
            MMCKINFO riff{}, data{};
            riff.fccType = kWave;
            EXPECT_EQ(mmioDescend(h, &riff, nullptr, MMIO_FINDRIFF), c.riff);
            if (c.riff == MMSYSERR_NOERROR)
            {
                data.ckid = kData;
                EXPECT_EQ(mmioDescend(h, &data, &riff, MMIO_FINDCHUNK), c.data);
                if (c.data == MMSYSERR_NOERROR)
                {
                    char buf[16];
                    EXPECT_EQ(mmioRead(h, buf, 16), c.read);
                    mmioSeek(h, static_cast<LONG>(data.dwDataOffset), SEEK_SET);
                    EXPECT_EQ(mmioAscend(h, &data, 0), c.ascend);
                }
            }
            EXPECT_EQ(mmioClose(h, 0), MMSYSERR_NOERROR);
        }
    }
}

TEST_F(Mmio, BufferedReadWriteSeekAndFlush)
{
    const std::string path = dir / "buffered.bin";
    HMMIO h = Open(path, MMIO_CREATE | MMIO_READWRITE | MMIO_DENYNONE, 16);
    ASSERT_NE(h, nullptr);
    std::string text;
    for (int i = 0; i < 100; ++i)
        text += static_cast<char>('a' + i % 26);
    ASSERT_EQ(mmioWrite(h, text.data(), 100), 100);
    EXPECT_EQ(mmioSeek(h, 0, SEEK_END), 100); // the buffered bytes count
    EXPECT_EQ(mmioSeek(h, -60, SEEK_CUR), 40);
    ASSERT_EQ(mmioWrite(h, "XYZ", 3), 3);
    EXPECT_EQ(mmioSeek(h, 38, SEEK_SET), 38);
    char buf[8] = {};
    ASSERT_EQ(mmioRead(h, buf, 7), 7);
    EXPECT_EQ(std::string(buf, 7), text.substr(38, 2) + "XYZ" + text.substr(43, 2));
    EXPECT_EQ(mmioSeek(h, 0, 7), -1);
    EXPECT_EQ(mmioSeek(h, -1, SEEK_SET), -1);
    EXPECT_EQ(mmioSeek(h, 0, SEEK_CUR), 45); // a refused seek leaves the position
    EXPECT_EQ(mmioSeek(h, INT32_MAX, SEEK_CUR), -1);
    ASSERT_EQ(mmioFlush(h, 0), MMSYSERR_NOERROR);
    EXPECT_EQ(ReadAll(path).size(), 100u);

    // Another writer changes the file; an emptied buffer reads the new bytes.
    HMMIO other = Open(path, MMIO_READWRITE | MMIO_DENYNONE);
    ASSERT_NE(other, nullptr);
    mmioSeek(other, 50, SEEK_SET);
    mmioWrite(other, "!!", 2);
    mmioClose(other, 0);
    mmioSeek(h, 50, SEEK_SET);
    mmioRead(h, buf, 2);
    EXPECT_NE(std::string(buf, 2), "!!"); // still the buffered bytes
    ASSERT_EQ(mmioFlush(h, MMIO_EMPTYBUF), MMSYSERR_NOERROR);
    mmioSeek(h, 50, SEEK_SET);
    mmioRead(h, buf, 2);
    EXPECT_EQ(std::string(buf, 2), "!!");
    EXPECT_EQ(mmioRead(h, buf, -1), -1);
    EXPECT_EQ(mmioClose(h, 0), MMSYSERR_NOERROR);
    EXPECT_EQ(mmioClose(h, 0), MMSYSERR_INVALHANDLE);
    EXPECT_EQ(mmioRead(nullptr, buf, 1), -1);
}

TEST_F(Mmio, OpenModesAndErrors)
{
    const std::string path = dir / "take.wav";
    std::string name = path;
    MMIOINFO info{};
    EXPECT_EQ(mmioOpenA(name.data(), &info, MMIO_EXIST), nullptr);
    EXPECT_EQ(info.wErrorRet, MMIOERR_FILENOTFOUND);
    EXPECT_EQ(mmioOpenA(name.data(), &info, MMIO_READ), nullptr);
    EXPECT_EQ(info.wErrorRet, MMIOERR_FILENOTFOUND);
    std::string deep = dir / "no/such/take.wav";
    EXPECT_EQ(mmioOpenA(deep.data(), &info, MMIO_READ), nullptr);
    EXPECT_EQ(info.wErrorRet, MMIOERR_PATHNOTFOUND);

    HMMIO h = mmioOpenA(name.data(), nullptr, MMIO_CREATE | MMIO_WRITE | MMIO_EXCLUSIVE);
    ASSERT_NE(h, nullptr);
    EXPECT_NE(mmioOpenA(name.data(), nullptr, MMIO_EXIST), nullptr);
    EXPECT_EQ(mmioOpenA(name.data(), &info, MMIO_READ | MMIO_DENYNONE), nullptr);
    EXPECT_EQ(info.wErrorRet, MMIOERR_SHARINGVIOLATION);
    char c;
    EXPECT_EQ(mmioRead(h, &c, 1), -1); // opened for writing only
    EXPECT_EQ(mmioWrite(h, "ab", 2), 2);
    EXPECT_EQ(mmioClose(h, 0), MMSYSERR_NOERROR);

    ASSERT_TRUE(SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY));
    EXPECT_EQ(mmioOpenA(name.data(), &info, MMIO_READWRITE), nullptr);
    EXPECT_EQ(info.wErrorRet, MMIOERR_ACCESSDENIED);
    h = mmioOpenA(name.data(), nullptr, MMIO_READ);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(mmioWrite(h, "x", 1), -1);
    EXPECT_EQ(mmioRead(h, &c, 1), 1);
    mmioClose(h, 0);
    ASSERT_TRUE(SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL));
    EXPECT_NE(mmioOpenA(name.data(), nullptr, MMIO_DELETE), nullptr);
    EXPECT_EQ(GetFileAttributesA(path.c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST_F(Mmio, ClosedHandlesStayInvalid)
{
    const std::string path = dir / "stale.bin";
    HMMIO stale = Open(path, MMIO_CREATE | MMIO_READWRITE | MMIO_DENYNONE, 16);
    ASSERT_NE(stale, nullptr);
    ASSERT_EQ(mmioClose(stale, 0), MMSYSERR_NOERROR);
    // New handles take the freed memory and table slots; none may answer to the old value.
    std::vector<HMMIO> fresh;
    for (int i = 0; i < 8; ++i)
    {
        fresh.push_back(Open(path, MMIO_READWRITE | MMIO_DENYNONE, 16));
        ASSERT_NE(fresh.back(), nullptr);
        EXPECT_NE(fresh.back(), stale);
    }
    char buf[4] = {};
    MMCKINFO ck{};
    ck.ckid = kData;
    EXPECT_EQ(mmioRead(stale, buf, 1), -1);
    EXPECT_EQ(mmioWrite(stale, "x", 1), -1);
    EXPECT_EQ(mmioSeek(stale, 0, SEEK_SET), -1);
    EXPECT_EQ(mmioFlush(stale, 0), MMSYSERR_INVALHANDLE);
    EXPECT_EQ(mmioCreateChunk(stale, &ck, 0), MMSYSERR_INVALHANDLE);
    EXPECT_EQ(mmioDescend(stale, &ck, nullptr, 0), MMSYSERR_INVALHANDLE);
    EXPECT_EQ(mmioAscend(stale, &ck, 0), MMSYSERR_INVALHANDLE);
    EXPECT_EQ(mmioClose(stale, 0), MMSYSERR_INVALHANDLE);
    EXPECT_FALSE(CloseHandle(reinterpret_cast<HANDLE>(stale)));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));

    // The stale value touched none of the new handles.
    for (HMMIO h : fresh)
        EXPECT_EQ(mmioWrite(h, "ab", 2), 2);
    // CloseHandle closes an HMMIO like mmioClose: the buffer reaches the file.
    ASSERT_TRUE(CloseHandle(reinterpret_cast<HANDLE>(fresh[0])));
    EXPECT_EQ(ReadAll(path), (Bytes{'a', 'b'}));
    EXPECT_EQ(mmioClose(fresh[0], 0), MMSYSERR_INVALHANDLE);
    // Nor is a file handle an HMMIO.
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    EXPECT_EQ(mmioRead(reinterpret_cast<HMMIO>(file), buf, 1), -1);
    EXPECT_EQ(mmioClose(reinterpret_cast<HMMIO>(file), 0), MMSYSERR_INVALHANDLE);
    EXPECT_TRUE(CloseHandle(file));
    for (size_t i = 1; i < fresh.size(); ++i)
        EXPECT_EQ(mmioClose(fresh[i], 0), MMSYSERR_NOERROR);
}
} // namespace
