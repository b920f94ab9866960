#include "SampleStoreTestSupport.h"

#include "model/base/Memory.h"
#include "model/records/ProjektInfo.h"
#include "model/store/FileLayer.h"
#include "model/store/WaveHeader.h"
#include "platform/files/FileApi.h"
#include "platform/files/Mmio.h"
#include "platform/testing/ToolRunner.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

using namespace halmora::model::test;

namespace
{
uint32_t Le32(const std::string& bytes, size_t at)
{
    uint32_t v = 0;
    std::memcpy(&v, bytes.data() + at, 4);
    return v;
}
uint64_t Le64(const std::string& bytes, size_t at)
{
    uint64_t v = 0;
    std::memcpy(&v, bytes.data() + at, 8);
    return v;
}

// Writes audio bytes behind the header the way pages are written back.
void WriteData(TestSample& s, const std::string& data)
{
    ASSERT_EQ(mmioSeek(s.ext.ext_Handle, s.ext.ext_DataOffset, SEEK_SET), s.ext.ext_DataOffset);
    ASSERT_EQ(mmioWrite(s.ext.ext_Handle, data.data(), static_cast<LONG>(data.size())), static_cast<LONG>(data.size()));
}

std::string Pattern(size_t n)
{
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i)
        s[i] = static_cast<char>((i * 37 + 11) & 0xFF);
    return s;
}

// Values that every tool reads back unchanged: 8/16-bit patterns, floats inside -1..1.
std::string Values(int32_t bits, size_t bytes)
{
    if (bits <= 16)
        return Pattern(bytes);
    std::string s(bytes, '\0');
    for (size_t i = 0; i < bytes / 4; ++i)
    {
        const float v = static_cast<float>(static_cast<int>(i % 200) - 100) / 128.0f;
        std::memcpy(s.data() + 4 * i, &v, 4);
    }
    return s;
}

std::string ReadFileHead(const std::string& path, size_t n)
{
    std::string s(n, '\0');
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return {};
    s.resize(std::fread(s.data(), 1, n, f));
    std::fclose(f);
    return s;
}

std::string Probe(const std::string& path)
{
    auto out = SampleRunTool({"ffprobe", "-v", "error", "-show_entries",
                              "stream=codec_name,channels,sample_rate,duration_ts", "-of", "default=nw=1", path});
    return out ? *out : std::string("ffprobe failed");
}

// What the three outside tools make of a wave file: ffprobe's stream, soxi's warnings (none
// may appear) and mediainfo's reading, with the form of the format block ("PcmWaveformat" is
// the 16-byte form, "WaveFormatEx" the 18-byte one). False when a tool is missing.
bool ExpectOutsideToolsRead(const std::string& path, const std::string& codec, int32_t channels, int64_t frames,
                            bool isFloat)
{
    if (!SampleToolExists("ffprobe") || !SampleToolExists("soxi") || !SampleToolExists("mediainfo"))
        return false;
    EXPECT_EQ(Probe(path), "codec_name=" + codec + "\nsample_rate=48000\nchannels=" + std::to_string(channels) +
                               "\nduration_ts=" + std::to_string(frames) + "\n");
    const auto soxi = halmora::testing::RunTool({"soxi", path}, true);
    EXPECT_TRUE(soxi);
    if (soxi)
    {
        EXPECT_EQ(soxi->find("WARN"), std::string::npos) << *soxi;
        EXPECT_NE(soxi->find("Channels       : " + std::to_string(channels)), std::string::npos) << *soxi;
    }
    const auto general = SampleRunTool({"mediainfo", "--Inform=General;%Format_Settings%", path});
    const auto audio = SampleRunTool({"mediainfo", "--Inform=Audio;%Format%|%Format_Profile%|%Channel(s)%|%SamplingRate%", path});
    EXPECT_EQ(general.value_or("mediainfo failed"), std::string(isFloat ? "WaveFormatEx" : "PcmWaveformat") + "\n");
    EXPECT_EQ(audio.value_or("mediainfo failed"),
              std::string("PCM|") + (isFloat ? "Float" : "") + "|" + std::to_string(channels) + "|48000\n");
    return true;
}
} // namespace

TEST(WaveHeader, SizesAndPadByteReadBackByOutsideTools)
{
    struct Case
    {
        int32_t bits;
        int32_t channels;
        int64_t frames;
        uint32_t dataSize;
        const char* codec;
        uint16_t tag;
    } cases[] = {
        {16, 2, 1001, 4004, "pcm_s16le", 1},
        {8, 1, 1001, 1001, "pcm_u8", 1},
        {32, 2, 10, 80, "pcm_f32le", 3},
        {24, 1, 10, 40, "pcm_f32le", 3}, // 24-bit material is kept as float values
    };
    SampleTempDir dir;
    for (const bool plain : {false, true})
        for (const Case& c : cases)
        {
            SCOPED_TRACE(std::to_string(c.bits) + (plain ? " bits, plain handle" : " bits"));
            const std::string path = dir / ("t" + std::to_string(c.bits) + (plain ? "p" : "") + ".wav");
            // A float format has the 18-byte "fmt " chunk: its data starts 2 bytes later.
            const int64_t extra = c.tag == 1 ? 0 : 2;
            const int64_t dataOffset = (plain ? kLargeWaveDataOffset : 44) + extra;
            {
                auto s = MakeWaveSample(path, c.bits, c.channels, 48000, plain);
                ASSERT_EQ(s->ext.ext_DataOffset, dataOffset);
                const std::string data = Values(c.bits, c.dataSize);
                if (plain)
                {
                    LARGE_INTEGER at{};
                    at.QuadPart = dataOffset;
                    DWORD written = 0;
                    ASSERT_TRUE(SetFilePointerEx(s->ext.ext_FileHandle, at, nullptr, FILE_BEGIN));
                    ASSERT_TRUE(WriteFile(s->ext.ext_FileHandle, data.data(), c.dataSize, &written, nullptr));
                }
                else
                    WriteData(*s, data);
                s->si.si_Length = c.frames * c.channels;
                EXPECT_EQ(SaveWaveHeader(&s->si, nullptr, -1, 0), 1);
                if (plain)
                    CloseHandle(s->ext.ext_FileHandle);
            }
            const std::string file = ReadWholeFile(path);
            const size_t padded = c.dataSize + (c.dataSize & 1);
            ASSERT_EQ(file.size(), static_cast<size_t>(dataOffset) + padded);
            EXPECT_EQ(file.substr(0, 4), "RIFF");
            EXPECT_EQ(Le32(file, 4), file.size() - 8);
            EXPECT_EQ(Le32(file, static_cast<size_t>(dataOffset) - 4), c.dataSize);
            const size_t fmt = plain ? 48 : 12;
            EXPECT_EQ(file.substr(fmt, 4), "fmt ");
            EXPECT_EQ(Le32(file, fmt + 4), 16 + extra);
            uint16_t tag = 0, align = 0;
            std::memcpy(&tag, file.data() + fmt + 8, 2);
            std::memcpy(&align, file.data() + fmt + 20, 2);
            EXPECT_EQ(tag, c.tag);
            EXPECT_EQ(align, c.dataSize / c.frames);
            if (extra)
                EXPECT_EQ(file.substr(fmt + 24, 2), std::string(2, '\0')) << "no extension bytes follow";

            if (!ExpectOutsideToolsRead(path, c.codec, c.channels, c.frames, extra != 0))
                GTEST_SKIP() << "ffprobe, soxi or mediainfo missing";
            auto raw = SampleRunTool({"sox", path, "-t", "raw", "-"});
            ASSERT_TRUE(raw);
            EXPECT_EQ(*raw, file.substr(static_cast<size_t>(dataOffset), c.dataSize)) << "sox reads the values exactly";
        }
}

TEST(WaveHeader, KeptChunksAreWrittenAndTheFileCutOnlyWhenClosing)
{
    SampleTempDir dir;
    const std::string path = dir / "k.wav";
    auto pi = std::make_unique<ProjektInfo>();
    pi->pi_Kind = PI_KIND_WAVE;
    auto s = MakeWaveSample(path, 16, 1, 44100);
    WriteData(*s, Pattern(400) + std::string(1000, 'T')); // a stale tail behind the data
    s->si.si_Length = 200;

    // Kept chunks as loaded: "JUNK", an INFO list, and two chunks of our own to keep.
    const std::string kept = std::string("JUNK\x04\0\0\0jjjj", 12) + std::string("LIST\x0C\0\0\0INFOINAM\0\0\0\0", 20)
                             + std::string("abcd\x04\0\0\0ABCD", 12) + std::string("wxyz\x03\0\0\0XYZ", 11);
    s->ext.ext_KeptChunks = static_cast<BYTE*>(MyGlobalAllocMemPtr(static_cast<int32_t>(kept.size()), 9));
    std::memcpy(s->ext.ext_KeptChunks, kept.data(), kept.size());
    s->ext.ext_KeptChunksSize = static_cast<DWORD>(kept.size());

    EXPECT_EQ(SaveWaveHeader(&s->si, pi.get(), -1, 0), 1);
    EXPECT_EQ(FileSizeOf(path), 44 + 1400) << "not cut while the project stays open";
    EXPECT_EQ(s->ext.ext_KeptChunksSize, kept.size());

    pi->pi_DrawLock |= PI_DL_WRITE_CHUNKS;
    pi->pi_Changes = 1; // the shortened project counted its change: its close writes the chunks
    EXPECT_EQ(SaveWaveHeader(&s->si, pi.get(), -1, 0), 1);
    const std::string file = ReadWholeFile(path);
    const std::string tail = std::string("abcd\x04\0\0\0ABCD", 12) + std::string("wxyz\x03\0\0\0XYZ\0", 12);
    ASSERT_EQ(file.size(), 44 + 400 + tail.size());
    EXPECT_EQ(file.substr(444), tail);
    EXPECT_EQ(Le32(file, 4), file.size() - 8);
    if (SampleToolExists("ffprobe"))
        EXPECT_EQ(Probe(path), "codec_name=pcm_s16le\nsample_rate=44100\nchannels=1\nduration_ts=200\n");

    // Chunk records that do not describe the file: nothing is written.
    s->ext.ext_Data.dwDataOffset = 30;
    EXPECT_EQ(SaveWaveHeader(&s->si, pi.get(), -1, 0), 0);
    EXPECT_EQ(ReadWholeFile(path), file);

    pi->pi_Kind = PI_KIND_ZEZ;
    EXPECT_EQ(SaveWaveHeader(&s->si, pi.get(), -1, 0), 0);
    s->si.si_State |= SIS_READ_ONLY;
    EXPECT_EQ(SaveWaveHeader(&s->si, nullptr, -1, 0), 1);
    EXPECT_EQ(ReadWholeFile(path), file);
}

TEST(WaveHeader, PurgeKeptChunksByMask)
{
    struct Case
    {
        DWORD mask;
        std::string in;
        std::string out; // empty: buffer released
    } cases[] = {
        {0, std::string("JUNK\x01\0\0\0j", 9) + std::string("\0\0\0\0\0\0\0\0", 8) + std::string("bext\0\0\0\0", 8),
         std::string("bext\0\0\0\0", 8)},
        {KEPT_BROADCAST, std::string("bext\0\0\0\0", 8) + std::string("LIST\x04\0\0\0adtl", 12),
         std::string("LIST\x04\0\0\0adtl", 12)},
        {KEPT_MARKERS, std::string("LIST\x04\0\0\0adtl", 12) + std::string("LIST\x04\0\0\0abcd", 12),
         std::string("LIST\x04\0\0\0abcd", 12)},
        {KEPT_LEVELS | KEPT_XML, std::string("levl\0\0\0\0", 8) + std::string("axml\0\0\0\0", 8), ""},
        // A chunk that claims more than the buffer holds ends the buffer there.
        {0, std::string("abcd\0\0\0\0", 8) + std::string("efgh\xFF\0\0\0xx", 10), std::string("abcd\0\0\0\0", 8)},
    };
    for (const Case& c : cases)
    {
        TestSample s;
        s.ext.ext_KeptChunks = static_cast<BYTE*>(MyGlobalAllocMemPtr(static_cast<int32_t>(c.in.size()), 9));
        std::memcpy(s.ext.ext_KeptChunks, c.in.data(), c.in.size());
        s.ext.ext_KeptChunksSize = static_cast<DWORD>(c.in.size());
        PurgeKeptChunks(&s.si, c.mask);
        if (c.out.empty())
        {
            EXPECT_EQ(s.ext.ext_KeptChunks, nullptr);
            EXPECT_EQ(s.ext.ext_KeptChunksSize, 0u);
            continue;
        }
        ASSERT_NE(s.ext.ext_KeptChunks, nullptr);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(s.ext.ext_KeptChunks), s.ext.ext_KeptChunksSize), c.out);
    }
}

TEST(WaveHeader, FormatTests)
{
    SampleTempDir dir;
    const std::string good = dir / "g.wav";
    {
        auto s = MakeWaveSample(good, 16, 1, 8000);
        EXPECT_EQ(SaveWaveHeader(&s->si, nullptr, -1, 0), 1);
    }
    EXPECT_EQ(IsUncompressedWaveFile(good.c_str()), 1);

    std::string lying = ReadWholeFile(good);
    lying[16] = '\x7F'; // "fmt " claims more than the file holds
    WriteWholeFile(dir / "l.wav", lying);
    EXPECT_EQ(IsUncompressedWaveFile((dir / "l.wav").c_str()), 0);
    WriteWholeFile(dir / "s.wav", lying.substr(0, 10));
    EXPECT_EQ(IsUncompressedWaveFile((dir / "s.wav").c_str()), 0);
    EXPECT_EQ(IsUncompressedWaveFile((dir / "none.wav").c_str()), 0);

    HMMIO h = MyOpen(good.c_str(), kMyOpenRead, 0, 0);
    MySeek(h, 5, kMySeekStart);
    EXPECT_EQ(IsRiffFile(h), 1);
    EXPECT_EQ(MySeek(h, 0, kMySeekCurrent), 0);
    MyClose(h);

    WAVEFORMATEXTENSIBLE x{};
    x.Format.wFormatTag = WAVE_FORMAT_EXTENSIBLE;
    x.Format.wBitsPerSample = 32;
    x.Format.cbSize = 22;
    x.SubFormat = KSDATAFORMAT_SUBTYPE_IEEE_FLOAT;
    EXPECT_TRUE(IsFloatWaveFormat(&x.Format));
    EXPECT_TRUE(IsFloatWaveFormatChecked(&x.Format));
    x.SubFormat = KSDATAFORMAT_SUBTYPE_PCM;
    EXPECT_FALSE(IsFloatWaveFormat(&x.Format));
    x.SubFormat = GUID{0x00000001, 0x0721, 0x11d3, {0x86, 0x44, 0xC8, 0xC1, 0xCA, 0x00, 0x00, 0x00}};
    EXPECT_FALSE(IsFloatWaveFormat(&x.Format)) << "ambisonic PCM";
    x.SubFormat = KSDATAFORMAT_SUBTYPE_IEEE_FLOAT;
    x.Format.cbSize = 0;
    EXPECT_FALSE(IsFloatWaveFormatChecked(&x.Format)) << "an extension too short to hold the sub-format";
    x.Format.wBitsPerSample = 24;
    EXPECT_FALSE(IsFloatWaveFormat(&x.Format));
    x.Format.wFormatTag = WAVE_FORMAT_IEEE_FLOAT;
    EXPECT_TRUE(IsFloatWaveFormatChecked(&x.Format));
}

TEST(WaveHeader, SinglePartFileKeepsTheSplitSizeInItsHeader)
{
    SampleTempDir dir;
    const std::string path = dir / "big.wav";
    auto s = MakeWaveSample(path, 16, 1, 48000);
    const int64_t dataSize = WAVE_SPLIT_SIZE + 1000;
    ASSERT_EQ(MySetFileSize(&s->ext.ext_Handle, 44 + dataSize, path.c_str(), 0), 44 + dataSize); // sparse
    s->si.si_Length = dataSize / 2;
    EXPECT_EQ(SaveWaveHeader(&s->si, nullptr, -1, 0), 1);
    const std::string head = ReadFileHead(path, 44);
    EXPECT_EQ(Le32(head, 40), static_cast<uint32_t>(WAVE_SPLIT_SIZE));
    EXPECT_EQ(Le32(head, 4), static_cast<uint32_t>(WAVE_SPLIT_SIZE + 36));
}

TEST(WaveHeader, PlainHandleFilePastFourGiBBecomesRf64AndBack)
{
    SampleTempDir dir;
    const std::string path = dir / "huge.wav";
    auto s = MakeWaveSample(path, 16, 2, 48000, true);
    ASSERT_EQ(s->ext.ext_DataOffset, kLargeWaveDataOffset);
    const int64_t dataSize = 4400000000; // 1,100,000,000 stereo frames
    const std::string first = Pattern(16);
    DWORD written = 0;
    LARGE_INTEGER at{};
    at.QuadPart = kLargeWaveDataOffset;
    ASSERT_TRUE(SetFilePointerEx(s->ext.ext_FileHandle, at, nullptr, FILE_BEGIN));
    ASSERT_TRUE(WriteFile(s->ext.ext_FileHandle, first.data(), 16, &written, nullptr));
    at.QuadPart = kLargeWaveDataOffset + dataSize;
    ASSERT_TRUE(SetFilePointerEx(s->ext.ext_FileHandle, at, nullptr, FILE_BEGIN));
    ASSERT_TRUE(SetEndOfFile(s->ext.ext_FileHandle)); // sparse
    s->si.si_Length = dataSize / 2;
    EXPECT_EQ(SaveWaveHeader(&s->si, nullptr, -1, 0), 1);

    std::string head(80, '\0');
    {
        HANDLE h = s->ext.ext_FileHandle;
        at.QuadPart = 0;
        DWORD got = 0;
        SetFilePointerEx(h, at, nullptr, FILE_BEGIN);
        ASSERT_TRUE(ReadFile(h, head.data(), 80, &got, nullptr));
    }
    EXPECT_EQ(head.substr(0, 4), "RF64");
    EXPECT_EQ(Le32(head, 4), 0xFFFFFFFFu);
    EXPECT_EQ(head.substr(12, 4), "ds64");
    EXPECT_EQ(Le32(head, 16), 28u);
    EXPECT_EQ(Le64(head, 20), static_cast<uint64_t>(kLargeWaveDataOffset + dataSize - 8));
    EXPECT_EQ(Le64(head, 28), static_cast<uint64_t>(dataSize));
    EXPECT_EQ(Le64(head, 36), 1100000000u);
    EXPECT_EQ(head.substr(72, 4), "data");
    EXPECT_EQ(Le32(head, 76), 0xFFFFFFFFu);

    // sox walks the whole 4 GiB even for a trim; ffmpeg reads only what it needs.
    if (SampleToolExists("ffprobe") && SampleToolExists("ffmpeg"))
    {
        EXPECT_EQ(Probe(path), "codec_name=pcm_s16le\nsample_rate=48000\nchannels=2\nduration_ts=1100000000\n");
        auto raw = SampleRunTool({"ffmpeg", "-v", "error", "-i", path, "-af", "atrim=end_sample=4", "-f", "s16le", "-"});
        ASSERT_TRUE(raw);
        EXPECT_EQ(*raw, first);
    }
    if (SampleToolExists("mediainfo"))
    {
        const auto info = SampleRunTool({"mediainfo", "--Inform=General;%Format%|%Format_Profile%", path});
        EXPECT_EQ(info.value_or("mediainfo failed"), "Wave|RF64\n");
    }

    // Shortened and closed: cut behind the data and written as a plain RIFF file again.
    auto pi = std::make_unique<ProjektInfo>();
    pi->pi_Kind = PI_KIND_WAVE;
    pi->pi_DrawLock = PI_DL_WRITE_CHUNKS;
    pi->pi_Changes = 1; // shortening is a change: only a changed project's header save writes
    s->si.si_Length = 8;
    EXPECT_EQ(SaveWaveHeader(&s->si, pi.get(), -1, 0), 1);
    ASSERT_EQ(FileSizeOf(path), 96);
    const std::string file = ReadWholeFile(path);
    EXPECT_EQ(file.substr(0, 4), "RIFF");
    EXPECT_EQ(Le32(file, 4), 88u);
    EXPECT_EQ(file.substr(12, 4), "JUNK");
    EXPECT_EQ(Le32(file, 76), 16u);
    if (SampleToolExists("ffprobe"))
        EXPECT_EQ(Probe(path), "codec_name=pcm_s16le\nsample_rate=48000\nchannels=2\nduration_ts=4\n");
}

TEST(WaveHeader, PlainHandleHeadersThatLieAreLeftAlone)
{
    auto chunk = [](const char* id, const std::string& body, uint32_t size) {
        std::string c(id, 4);
        c.append(reinterpret_cast<const char*>(&size), 4);
        return c + body;
    };
    std::string fmt(16, '\0');
    const uint16_t fields[] = {1, 1};
    std::memcpy(fmt.data(), fields, 4);
    const std::string data4(4, '\x01');
    struct Case
    {
        const char* what;
        std::string chunks;
        int32_t result;
    } cases[] = {
        {"odd chunk with its pad byte", chunk("abcd", std::string("xyz\0", 4), 3) + chunk("fmt ", fmt, 16) + chunk("data", data4, 4), 1},
        {"zero-length fmt", chunk("fmt ", "", 0) + chunk("data", data4, 4), 0},
        {"chunk past the end", chunk("abcd", "", 0x7FFFFFF0) + chunk("fmt ", fmt, 16) + chunk("data", data4, 4), 0},
        {"no data chunk", chunk("fmt ", fmt, 16), 0},
        {"no fmt chunk", chunk("data", data4, 4), 0},
    };
    SampleTempDir dir;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::string path = dir / "h.wav";
        std::string file = std::string("RIFF\0\0\0\0WAVE", 12) + c.chunks;
        const uint32_t riff = static_cast<uint32_t>(file.size() - 8);
        std::memcpy(file.data() + 4, &riff, 4);
        WriteWholeFile(path, file);
        TestSample s;
        s.si.si_Flags = SI_FILE | SI_WAVE_FILE | SI_PLAIN_HANDLE;
        s.si.si_Channels = 1;
        s.si.si_ValueSize = s.si.si_FileValueSize = 2;
        s.si.si_Bits = 16;
        s.si.si_SampleRate = 8000;
        s.si.si_Length = 2;
        std::snprintf(s.ext.ext_FileName, MAX_PATH, "%s", path.c_str());
        EXPECT_EQ(SaveWaveHeader(&s.si, nullptr, -1, 0), c.result);
        if (c.result == 0)
            EXPECT_EQ(ReadWholeFile(path), file);
        else if (SampleToolExists("sox"))
        {
            auto raw = SampleRunTool({"sox", path, "-t", "raw", "-"});
            ASSERT_TRUE(raw);
            EXPECT_EQ(*raw, data4);
        }
    }
}

TEST(WaveHeader, PlainHandleFileWithALyingDataChunkIsLeftAlone)
{
    SampleTempDir dir;
    const std::string path = dir / "lie.wav";
    {
        auto s = MakeWaveSample(path, 16, 1, 48000, true);
    }
    std::string file = ReadWholeFile(path);
    file[52] = '\x10'; // "fmt " now claims 16 bytes more than the file holds before "data"
    file[53] = '\x7F';
    WriteWholeFile(path, file);
    TestSample s;
    s.si.si_Flags = SI_FILE | SI_WAVE_FILE | SI_PLAIN_HANDLE;
    s.si.si_Channels = 1;
    s.si.si_ValueSize = s.si.si_FileValueSize = 2;
    s.si.si_Bits = 16;
    s.si.si_Length = 4;
    std::snprintf(s.ext.ext_FileName, MAX_PATH, "%s", path.c_str());
    EXPECT_EQ(SaveWaveHeader(&s.si, nullptr, -1, 0), 0);
    EXPECT_EQ(ReadWholeFile(path), file);
}
