#include "projectio/ProjectFileUtils.h"

#include "platform/files/Mmio.h"
#include "ZezTestSupport.h"

#include <gtest/gtest.h>

using namespace zeztest;

namespace
{
Bytes VersionRecord(uint32_t line, uint32_t word12, uint32_t word16)
{
    Bytes r(20, 0);
    std::memcpy(r.data(), &line, 4);
    std::memcpy(r.data() + 12, &word12, 4);
    std::memcpy(r.data() + 16, &word16, 4);
    return r;
}

HMMIO OpenRead(const std::string& path)
{
    char name[MAX_PATH + 1];
    std::snprintf(name, sizeof name, "%s", path.c_str());
    return mmioOpenA(name, nullptr, MMIO_READ);
}
} // namespace

TEST(ProjectFileUtils, ComparesVersionsAcrossProductLines)
{
    struct Case
    {
        Bytes record;
        LONG line, minor, sub, build, revision;
        int sign;
    };
    const Case cases[] = {
        {VersionRecord(15, (2u << 16) | 5, 0), 14, 2, 0, 0, 0, 1},     // the equivalent row answers "newer"
        {VersionRecord(15, (3u << 16) | 5, 0), 14, 2, 0, 0, 0, 1},     // later than the equivalent row
        {VersionRecord(15, (1u << 16), 0), 14, 2, 0, 0, 0, -1},        // earlier than it
        {VersionRecord(16, (3u << 16), 7), 16, 3, 0, 0, 5, 1},         // same line: build words
        {VersionRecord(16, (2u << 16), 0), 16, 3, 0, 0, 0, -1},
        {VersionRecord(12, 0, 0), 14, 2, 0, 0, 0, -1},                 // old lines compare by number
        {VersionRecord(14, (2u << 16), 0), 27, 0, 0, 0, 0, -1},        // no line 14 from that row on
        {VersionRecord(15, (2u << 16), 0), 14, 9, 9, 0, 0, 0},         // version not in the table
        {VersionRecord(0, 5, 5), 14, 2, 0, 0, 0, 0},
    };
    for (const Case& c : cases)
    {
        int32_t result = CompareFileVersion(c.record.data(), c.line, c.minor, c.sub, c.build, c.revision);
        EXPECT_EQ((result > 0) - (result < 0), c.sign) << c.line << "." << c.minor << "." << c.sub;
    }
    EXPECT_EQ(CompareFileVersion(nullptr, 14, 2, 0, 0, 0), 0);
}

TEST(ProjectFileUtils, SmallTests)
{
    EXPECT_EQ(IsEdlPath("a.edl"), 1);
    EXPECT_EQ(IsEdlPath(".EDL"), 1);
    EXPECT_EQ(IsEdlPath("edl"), 0);
    EXPECT_EQ(IsEdlPath("a.edlx"), 0);
    EXPECT_EQ(ChooseValue(5, 0), 5);
    EXPECT_EQ(ChooseValue(5, 3), 3);
    EXPECT_EQ(ChooseValue(0, 0), 0);
    Bytes surround = SurroundSetupDefaults();
    EXPECT_EQ(Le32(surround, 3636), 1u);
    EXPECT_EQ(Le32(surround, 3780), 16777216u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(surround.data() + 4272)), "5_1 ITU");
    float angle;
    std::memcpy(&angle, surround.data() + 4024, 4);
    EXPECT_EQ(angle, -110.0f);
    Bytes context = MakeEffectContext(3, 1, 2, 3, 4);
    EXPECT_EQ(Le32(context, 16), 4u);
    EXPECT_EQ(Le32(context, 28), 0xFFFFFFFFu);
    EXPECT_EQ(Le32(context, 48), 1u);
}

TEST(ProjectFileUtils, ReadsHeadersWithoutLoading)
{
    TempDir dir;
    Bytes zez(448, 0);
    zez[8] = 6;
    WriteFile(dir / "a.ZEZ", Form("RIFF", "QOLF", Chunk("SZEZ", zez)));
    Bytes hdp(824, 0);
    hdp[0] = 0x10;
    hdp[8] = 2;
    hdp[28] = 0x2;
    std::memcpy(hdp.data() + 40, "/audio/a.wav", 12);
    WriteFile(dir / "a.HDP", Form("RIFF", "QOLF", Chunk("SHDP", hdp)));
    hdp.resize(600);
    WriteFile(dir / "short.HDP", Form("RIFF", "QOLF", Chunk("SHDP", hdp)));
    Bytes shortZez(8, 0); // the length only
    WriteFile(dir / "old.ZEZ", Form("RIFF", "QOLF", Chunk("SZEZ", shortZez)));

    HMMIO file = OpenRead(dir / "a.ZEZ");
    Bytes header(448, 0xEE);
    EXPECT_EQ(ReadProjectFileHeader(nullptr, file, PFH_TRACKS, header.data()), 6);
    EXPECT_EQ(header[20], 0);
    mmioClose(file, 0);

    file = OpenRead(dir / "old.ZEZ");
    EXPECT_EQ(ReadProjectFileHeader(nullptr, file, PFH_TRACKS, nullptr), 2); // the default count
    mmioClose(file, 0);

    file = OpenRead(dir / "a.HDP");
    EXPECT_EQ(ReadProjectFileHeader(nullptr, file, PFH_TRACKS, nullptr), 2);
    EXPECT_EQ(ReadProjectFileHeader(nullptr, file, PFH_STORAGE, nullptr), 2);
    EXPECT_EQ(ReadProjectFileHeader(nullptr, file, PFH_LENGTH, nullptr), 0x10);
    EXPECT_EQ(GetRememberedSearchPath(), "/audio/a.wav");
    mmioClose(file, 0);

    file = OpenRead(dir / "short.HDP");
    EXPECT_EQ(ReadProjectFileHeader(nullptr, file, PFH_TRACKS, nullptr), 2);
    EXPECT_EQ(GetRememberedSearchPath(), "");
    mmioClose(file, 0);
}

TEST(ProjectFileUtils, FirstObjectAndFileOfAnObjectFile)
{
    TempDir dir;
    Bytes objc(488, 0);
    uint32_t start = 1000, end = 5410;
    std::memcpy(objc.data() + 8, &start, 4);
    std::memcpy(objc.data() + 12, &end, 4);
    Bytes file(520, 0);
    std::memcpy(file.data(), "/media/clips", 12);
    std::memcpy(file.data() + 130, "kick.wav", 8);
    WriteFile(dir / "kick.OBJ", Form("RIFF", "QOLF", Cat({Chunk("SOBJ", Bytes(8, 0)), Form("LIST", "phys", Chunk("file", file)),
                                                            Form("LIST", "objs", Chunk("objc", objc))})));
    HMMIO mm = OpenRead(dir / "kick.OBJ");
    std::string path;
    std::vector<BYTE> record;
    ASSERT_EQ(ReadFirstObjectAndFile(mm, &path, &record), 1);
    mmioClose(mm, 0);
    EXPECT_EQ(path, "/media/clips/kick.wav");
    ASSERT_EQ(record.size(), 488u);
    int64_t length = 0;
    ASSERT_EQ(GetObjectFileLength((dir / "kick.OBJ").c_str(), &length), 1);
    EXPECT_EQ(length, 4410);
    EXPECT_EQ(GetObjectFileLength((dir / "none.OBJ").c_str(), &length), 0);
}
