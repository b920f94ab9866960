#include "projectio/FileTypeCheck.h"

#include "platform/files/Mmio.h"
#include "ZezTestSupport.h"

#include <gtest/gtest.h>

using namespace zeztest;

namespace
{
Bytes Wave(uint16_t tag, uint16_t channels, uint16_t bits, uint16_t align, uint32_t dataBytes,
           bool zeroDataSize = false, const std::string& riff = "RIFF")
{
    Bytes fmt;
    Put16(fmt, tag);
    Put16(fmt, channels);
    Put32(fmt, 48000);
    Put32(fmt, 48000u * align);
    Put16(fmt, align);
    Put16(fmt, bits);
    Bytes data(dataBytes, 0x11);
    Bytes dataChunk = Chunk("data", data);
    if (zeroDataSize)
        dataChunk[4] = dataChunk[5] = dataChunk[6] = dataChunk[7] = 0;
    Bytes body = Cat({Chunk("fmt ", fmt), dataChunk});
    Bytes file = Form("RIFF", "WAVE", body);
    std::memcpy(file.data(), riff.data(), 4);
    if (zeroDataSize)
    {
        // The RIFF size must still cover the data that follows.
        uint32_t size = static_cast<uint32_t>(file.size() - 8);
        std::memcpy(file.data() + 4, &size, 4);
    }
    return file;
}

Bytes QolfFirst(const std::string& id)
{
    return Form("RIFF", "QOLF", Chunk(id, Bytes(16, 0)));
}

Bytes Legacy(const std::string& id, size_t extra)
{
    Bytes b;
    Put(b, "QOLF");
    Put(b, id);
    for (uint32_t v : {7u, 16u, 2u, 2u, 1234u, 44100u, 0xA0u})
        Put32(b, v);
    b.resize(b.size() + extra, 0);
    return b;
}

int Check(const std::string& path, uint64_t flags = 0, int refuseHeaderless = 0)
{
    char name[MAX_PATH + 1];
    std::snprintf(name, sizeof name, "%s", path.c_str());
    HMMIO file = mmioOpenA(name, nullptr, MMIO_READ);
    int type = CheckFile(file, path.c_str(), refuseHeaderless, 0, flags);
    if (file)
        mmioClose(file, 0);
    return type;
}
} // namespace

TEST(FileTypeCheck, ClassifiesFixtureTable)
{
    TempDir dir;
    struct Case
    {
        const char* name;
        Bytes bytes;
        uint64_t flags;
        int expected;
    };
    const Case cases[] = {
        {"list.cue", Wave(1, 2, 16, 4, 8), 0, FT_CUE},
        {"tool.exe", Wave(1, 2, 16, 4, 8), 0, FT_NOT_LOADABLE},
        {"plain16.wav", Wave(1, 2, 16, 4, 64), 0, FT_WAVE},
        {"float.wav", Wave(3, 2, 32, 8, 64), 0, FT_WAVE},
        {"s24.wav", Wave(1, 2, 24, 6, 60), 0, FT_PCM24_STEREO},
        {"m24.wav", Wave(1, 1, 24, 3, 60), 0, FT_PCM24_MONO},
        {"m20.wav", Wave(1, 1, 20, 3, 60), 0, FT_PCM20_MONO},
        {"s24.rf64", Wave(1, 2, 24, 6, 60, false, "RF64"), 0, FT_READER},
        {"three.wav", Wave(1, 3, 16, 6, 60), 0, FT_MULTICHANNEL_WAVE},
        {"mpeg.wav", Wave(0x50, 2, 16, 4, 8), 0, FT_RAW}, // the MPEG wave goes on; nothing else answers
        {"clip.mp4", Bytes(32, 0), 0, FT_VIDEO},
        {"clip2.mp4", Bytes(32, 0), LOAD_MEDIA_CONTROLLER_FIRST, FT_RAW},
        {"any.wav", Wave(1, 2, 16, 4, 8), LOAD_ALWAYS_READER, FT_READER},
        {"left.L", Bytes(16, 1), 0, FT_RAW},
        {"noext", Bytes(16, 1), 0, FT_RAW},
        {"rang.bin", Legacy("RANG", 0), 0, FT_NOT_LOADABLE},
        {"old.zez", Legacy("ZEZ2", 0), 0, FT_ZEZ2},
        {"old3.zez", Legacy("ZEZ3", 0), 0, FT_ZEZ3},
        {"oldplay.bin", Legacy("PLAY", 0), 0, FT_LEGACY_PROJECT},
        {"song.ZEZ", QolfFirst("SZEZ"), 0, FT_PROJECT},
        {"wave.HDP", QolfFirst("SHDP"), 0, FT_HIDDEN_WAVE_PROJECT},
        {"ram.rap", QolfFirst("SRAP"), 0, FT_RAM_WAVE_PROJECT},
        {"objects.obj", QolfFirst("SOBJ"), 0, FT_OBJECTS},
        {"mixer.MIX", QolfFirst("SMIX"), 0, FT_MIXER_SNAPSHOT},
        {"preset.TRK", QolfFirst("TMIX"), 0, FT_TRACK_PRESET},
        {"tune.mid", Cat({Bytes{'M', 'T', 'h', 'd'}, Bytes(10, 0)}), 0, FT_MIDI},
        {"cut.EDL", Bytes(8, 'x'), 0, FT_EDL},
        {"toc.tcd", Cat({Bytes{'C', 'D', 'i', 'f'}, Bytes(4, 0)}), 0, FT_CD_TOC},
        {"desk.TAV", Cat({Bytes{'M', 'a', 'i', 'n', 'W', 'i', 'n', 'd', 'o', 'w'}, Bytes(4, 0)}), 0, FT_WORKSPACE},
        {"media.mxf", Bytes(8, 0), 0, FT_MXF_NOT_AUDIO},
        {"exchange.aaf", Bytes(8, 0), 0, FT_AAF},
    };
    for (const Case& c : cases)
    {
        WriteFile(dir / c.name, c.bytes);
        EXPECT_EQ(Check(dir / c.name, c.flags), c.expected) << c.name;
    }
}

TEST(FileTypeCheck, FillsImportInfoForWavesAndLegacyHeaders)
{
    TempDir dir;
    WriteFile(dir / "s24.wav", Wave(1, 2, 24, 6, 60));
    ASSERT_EQ(Check(dir / "s24.wav"), FT_PCM24_STEREO);
    EXPECT_EQ(GetImportFileInfo().ifi_Bits, 24);
    EXPECT_EQ(GetImportFileInfo().ifi_Channels, 2);
    EXPECT_EQ(GetImportFileInfo().ifi_SampleRate, 48000);
    EXPECT_EQ(GetImportFileInfo().ifi_LayoutFlags, 0xA0u);
    EXPECT_EQ(GetImportFileLength(), 60);

    WriteFile(dir / "m20.wav", Wave(1, 1, 20, 3, 30));
    ASSERT_EQ(Check(dir / "m20.wav"), FT_PCM20_MONO);
    EXPECT_EQ(GetImportFileInfo().ifi_Bits, 24);
    EXPECT_EQ(GetImportFileInfo().ifi_LayoutFlags, 0x60u);

    // A "data" chunk that declares 0 bytes runs to the end of the file.
    Bytes open = Wave(1, 2, 16, 4, 40, true);
    WriteFile(dir / "open.wav", open);
    ASSERT_EQ(Check(dir / "open.wav"), FT_WAVE);
    EXPECT_EQ(GetImportFileLength(), 40);

    WriteFile(dir / "legacy.smp", Legacy("TAVH", 0));
    ASSERT_EQ(Check(dir / "legacy.smp"), FT_LEGACY_SAMPLE);
    EXPECT_EQ(GetImportFileInfo().ifi_Type, 7);
    EXPECT_EQ(GetImportFileInfo().ifi_SampleRate, 44100);
    EXPECT_EQ(GetImportFileLength(), 1234);

    // A header cut short is not loadable.
    Bytes cut = Legacy("TAVR", 0);
    cut.resize(20);
    WriteFile(dir / "cut.smp", cut);
    EXPECT_EQ(Check(dir / "cut.smp"), FT_NOT_LOADABLE);
}

TEST(FileTypeCheck, IntegerWaveOf32BitsGoesToTheReaderProbe)
{
    TempDir dir;
    WriteFile(dir / "int32.wav", Wave(1, 2, 32, 8, 64));
    EXPECT_EQ(Check(dir / "int32.wav"), FT_READER);
    // The reader's findings are the import file information.
    EXPECT_EQ(GetImportFileInfo().ifi_Type, 52);
    EXPECT_EQ(GetImportFileInfo().ifi_Channels, 2);
    EXPECT_EQ(GetImportFileInfo().ifi_SampleRate, 48000);
    EXPECT_EQ(GetImportFileLength(), 0); // the reader's length is taken when the file loads
}

TEST(FileTypeCheck, RefusingHeaderlessDataGivesZero)
{
    TempDir dir;
    WriteFile(dir / "blob.dat", Bytes(64, 0x55));
    EXPECT_EQ(Check(dir / "blob.dat"), FT_RAW);
    EXPECT_EQ(Check(dir / "blob.dat", 0, 1), FT_NOT_LOADABLE);
}

TEST(FileTypeCheck, WaveFrameCount)
{
    TempDir dir;
    WriteFile(dir / "s16.wav", Wave(1, 2, 16, 4, 400));
    LONG rate = 0;
    EXPECT_EQ(GetWaveFileFrameCount((dir / "s16.wav").c_str(), &rate), 100);
    EXPECT_EQ(rate, 48000);
    WriteFile(dir / "other.bin", Bytes(40, 0));
    EXPECT_EQ(GetWaveFileFrameCount((dir / "other.bin").c_str(), &rate), -1);
}
