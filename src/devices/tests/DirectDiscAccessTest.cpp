// Direct disc access: the aligned read of a few bytes, writes at any positions land where they
// belong, sector sizes per device, and the block moves (a backward move inside one file that
// overlaps itself, a forward move into another file).
#include "RecordTestSupport.h"

#include "devices/DirectDiscAccess.h"
#include "model/store/SampleCancel.h"

#include <fstream>
#include <iterator>

namespace
{
using namespace halmora;

std::vector<uint8_t> ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

class DirectDiscAccessTest : public devicetest::DeviceFixture
{
protected:
    void SetUp() override
    {
        DeviceFixture::SetUp();
        ResetSampleCancelState();
    }
};

TEST_F(DirectDiscAccessTest, TenBytesAtThousandAreReadFromTheAlignedRunAroundThem)
{
    const std::string path = root + "/bytes.bin";
    std::vector<uint8_t> data(70000);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<uint8_t>(i * 7 + i / 256);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(data.data()), 70000);

    CDirectDiscAccess access(0x10000);
    ASSERT_EQ(access.OpenForRead(path.c_str()), 1) << "the file system takes O_DIRECT";
    const int32_t sector = access.ReadSector();
    uint8_t out[10] = {};
    ASSERT_EQ(access.Read(out, 10, 1000, nullptr), 10);
    EXPECT_EQ(access.LastDirectReadPosition(), 1000 / sector * sector);
    EXPECT_TRUE(std::equal(out, out + 10, data.begin() + 1000));
    // A read across the end of the buffer and one that runs past the file's end.
    std::vector<uint8_t> big(70000);
    ASSERT_EQ(access.Read(big.data(), 69990, 10, nullptr), 69990);
    EXPECT_TRUE(std::equal(big.begin(), big.begin() + 69990, data.begin() + 10));
    EXPECT_EQ(access.Read(big.data(), 100, 69950, nullptr), 50);
}

TEST_F(DirectDiscAccessTest, WritesAtAnyPositionsLandWhereTheyBelong)
{
    const std::string path = root + "/written.bin";
    std::vector<uint8_t> expected(400000, 0);
    {
        CDirectDiscAccess access(0x10000);
        ASSERT_EQ(access.OpenForWrite(path.c_str()), 1);
        const int64_t sector = access.WriteSector();
        // Runs that follow each other, a jump back, a start on a sector boundary after other
        // data, pieces smaller than a sector and longer than the buffer.
        const std::pair<int64_t, int64_t> writes[] = {{0, 100},          {100, 3000},         {3100, 70000},
                                                      {73100, 1},        {10 * sector, 2 * sector},
                                                      {5, 17},           {100000, 200000},    {300000, 77},
                                                      {300077, sector}};
        uint8_t value = 1;
        for (const auto& [pos, len] : writes)
        {
            std::vector<uint8_t> bytes(static_cast<size_t>(len));
            for (auto& b : bytes)
                b = value++;
            ASSERT_EQ(access.WriteFile(bytes.data(), len, pos, nullptr), 1);
            std::copy(bytes.begin(), bytes.end(), expected.begin() + pos);
        }
    }
    const std::vector<uint8_t> file = ReadAll(path);
    ASSERT_GE(file.size(), 300077u + 512);
    expected.resize(file.size());
    EXPECT_TRUE(file == expected);
}

TEST_F(DirectDiscAccessTest, SectorSizesAreAskedOncePerDeviceAndUnbufferedHandlesOpen)
{
    ResetSectorSizeCache();
    const int32_t here = GetSectorSize((root + "/missing.wav").c_str());
    EXPECT_GE(here, 512);
    EXPECT_EQ(here % 512, 0);
    EXPECT_EQ(GetSectorSize(root.c_str()), here) << "the same file system";
    EXPECT_EQ(GetSectorSize(""), 512);

    const std::string path = root + "/handle.bin";
    std::ofstream(path, std::ios::binary) << std::string(8192, 'x');
    UnbufferedFile* h = OpenTrackSpeedHandle(path.c_str(), true);
    ASSERT_NE(h, nullptr);
    EXPECT_TRUE(h->IsDirect());
    EXPECT_TRUE(h->IsWritable());
    void* buffer = AllocateAlignedBuffer(8192);
    EXPECT_EQ(h->ReadAt(buffer, 8192, 0), 8192);
    FreeAlignedBuffer(buffer);
    CloseTrackSpeedHandle(h);
    EXPECT_EQ(OpenTrackSpeedHandle((root + "/none.bin").c_str(), false), nullptr);
}

TEST_F(DirectDiscAccessTest, BlockMovesBackwardInsideOneFileAndForwardIntoAnother)
{
    constexpr int64_t kFrames = 3 * 1048576 / 4 + 333; // longer than one 4 MiB step with the move
    ASSERT_TRUE(recordtest::WritePatternWav(root + "/a.wav", kFrames, 2));
    recordtest::TestTake file(root + "/a.wav", 2, 16, false);
    SampleInfo* s = file.Sample();
    s->si_Length = kFrames * 2;
    const std::vector<uint8_t> pattern = recordtest::PatternBytes(kFrames, 2);

    // A later place inside the same file, overlapping the data it still has to read.
    constexpr int64_t kMoved = kFrames - 150000;
    ASSERT_EQ(CopySampleBlockBackward(s, s, 0, 150000, kMoved, "Moving", 0), 1);
    const LONG offset = recordtest::TestTake::DataOffset(root + "/a.wav");
    std::vector<uint8_t> now = ReadAll(root + "/a.wav");
    ASSERT_EQ(now.size(), static_cast<size_t>(offset + kFrames * 4));
    EXPECT_TRUE(std::equal(now.begin() + offset, now.begin() + offset + 150000 * 4, pattern.begin()))
        << "what lies before the destination stays";
    EXPECT_TRUE(std::equal(now.begin() + offset + 150000 * 4, now.end(), pattern.begin()))
        << "the moved block is the block as it was";

    // Forward into another file of the same frame size.
    ASSERT_TRUE(recordtest::WritePatternWav(root + "/b.wav", 200000, 2));
    recordtest::TestTake target(root + "/b.wav", 2, 16, false);
    target.Sample()->si_Length = 200000 * 2;
    ASSERT_EQ(CopySampleBlockForward(s, target.Sample(), 150000 + 1000, 50000, 100000, "Copying", 0), 1);
    const std::vector<uint8_t> b = ReadAll(root + "/b.wav");
    const LONG bOffset = recordtest::TestTake::DataOffset(root + "/b.wav");
    EXPECT_TRUE(std::equal(b.begin() + bOffset + 50000 * 4, b.begin() + bOffset + 150000 * 4, pattern.begin() + 1000 * 4));
    EXPECT_TRUE(std::equal(b.begin() + bOffset, b.begin() + bOffset + 50000 * 4, pattern.begin()));

    // Samples of another frame size are refused.
    recordtest::TestTake mono(root + "/m.wav", 1, 16);
    EXPECT_EQ(CopySampleBlockForward(s, mono.Sample(), 0, 0, 10, "x", 0), 0);
}
} // namespace
