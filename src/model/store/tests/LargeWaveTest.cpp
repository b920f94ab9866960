#include "SampleStoreTestSupport.h"

#include "model/store/FileLayer.h"
#include "model/store/WaveHeader.h"
#include "platform/files/Mmio.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace halmora::model::test;

TEST(LargeWave, DataPastTheSplitSizeContinuesInAPartFile)
{
    SampleTempDir dir;
    SeamCapture seams;
    const std::string path = dir / "long.wav";
    auto s = MakeWaveSample(path, 16, 1, 48000);
    SampleInfo* si = &s->si;
    const int64_t dataSize = 3000000000;
    si->si_Length = dataSize / 2;
    ASSERT_EQ(MySetFileSize(&s->ext.ext_Handle, 44 + WAVE_SPLIT_SIZE, path.c_str(), 0), 44 + WAVE_SPLIT_SIZE);
    ASSERT_EQ(LargeWave_Init(si, dataSize, 1, 1), 1);
    EXPECT_EQ(s->ext.ext_PartCount, 2);
    EXPECT_TRUE(si->si_Flags & SI_SPLIT_WAVE);
    EXPECT_STREQ(s->ext.ext_Parts[1].wp_Extension, ".W01");
    EXPECT_EQ(FileSizeOf(dir / "long.W01"), 44 + dataSize - WAVE_SPLIT_SIZE);
    EXPECT_EQ(GetSplitWaveLength(path.c_str()), 44 + WAVE_SPLIT_SIZE + 44 + dataSize - WAVE_SPLIT_SIZE);

    // Eight bytes across the border: four at the end of the main file, four in the part.
    int64_t available = 0;
    int64_t offset = 0;
    HMMIO h = LargeWave_GetHandle(si, WAVE_SPLIT_SIZE - 4, &available, 0, nullptr, &offset);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(available, 4);
    EXPECT_EQ(offset, 44 + WAVE_SPLIT_SIZE - 4);
    ASSERT_EQ(mmioWrite(h, "abcd", 4), 4);
    h = LargeWave_GetHandle(si, WAVE_SPLIT_SIZE, &available, 0, nullptr, &offset);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(offset, 44);
    ASSERT_EQ(mmioWrite(h, "efgh", 4), 4);
    mmioFlush(h, 0);
    mmioFlush(s->ext.ext_Handle, 0);
    char buf[8] = {};
    EXPECT_EQ(ReadSampleFileData(si, buf, WAVE_SPLIT_SIZE - 4, 8, 0, nullptr), 8);
    EXPECT_EQ(std::string(buf, 8), "abcdefgh");

    int64_t position = WAVE_SPLIT_SIZE + 10;
    int64_t count = 1LL << 40;
    EXPECT_EQ(LargeWave_FindPart(si, &position, &count), 1);
    EXPECT_EQ(position, 10);
    EXPECT_EQ(count, WAVE_SPLIT_SIZE - 10) << "clipped to the end of the part";

    // The part's own header carries its own data length.
    EXPECT_EQ(LargeWave_WriteHeaders(si, nullptr), 1);
    if (SampleToolExists("ffprobe"))
    {
        auto out = SampleRunTool({"ffprobe", "-v", "error", "-show_entries", "stream=duration_ts", "-of",
                                  "default=nw=1", dir / "long.W01"});
        ASSERT_TRUE(out);
        EXPECT_EQ(*out, "duration_ts=" + std::to_string((dataSize - WAVE_SPLIT_SIZE) / 2) + "\n");
    }

    // Shortened below the part's start: the part file goes, the split mark with it.
    EXPECT_EQ(LargeWave_SetLength(si, 1000), 1);
    EXPECT_EQ(s->ext.ext_PartCount, 1);
    EXPECT_FALSE(si->si_Flags & SI_SPLIT_WAVE);
    EXPECT_EQ(FileSizeOf(dir / "long.W01"), -1);
    EXPECT_EQ(FileSizeOf(path), 1044);
}

TEST(LargeWave, NoPartsForSmallOrDecodedSamples)
{
    SampleTempDir dir;
    auto s = MakeWaveSample(dir / "small.wav", 16, 1, 48000);
    EXPECT_EQ(LargeWave_Init(&s->si, 1000, 1, 1), 1);
    EXPECT_EQ(s->ext.ext_PartCount, 1);
    EXPECT_EQ(s->ext.ext_Parts[0].wp_End, WAVE_SPLIT_SIZE);
    EXPECT_EQ(LargeWave_GetHandle(&s->si, WAVE_SPLIT_SIZE, nullptr, 0, nullptr, nullptr), nullptr);
    EXPECT_EQ(LargeWave_Init(nullptr, 0, 0, 0), 0);

    auto plain = MakeWaveSample(dir / "plain.wav", 16, 1, 48000, true);
    EXPECT_EQ(plain->ext.ext_Parts[0].wp_End, kPlainHandlePartEnd);
    EXPECT_EQ(LargeWave_GetHandle(&plain->si, 0, nullptr, 0, nullptr, nullptr), nullptr);

    // Reading past the data clears what lies behind it.
    s->si.si_Length = 2;
    mmioSeek(s->ext.ext_Handle, 44, SEEK_SET);
    mmioWrite(s->ext.ext_Handle, "wxyz", 4);
    mmioFlush(s->ext.ext_Handle, 0);
    char buf[8];
    std::memset(buf, 'q', sizeof buf);
    EXPECT_EQ(ReadSampleFileData(&s->si, buf, 2, 8, 0, nullptr), 2);
    EXPECT_EQ(std::string(buf, 8), std::string("yz\0\0\0\0\0\0", 8));
    EXPECT_EQ(ReadSampleFileData(&s->si, buf, 4, 8, 0, nullptr), 0);
}
