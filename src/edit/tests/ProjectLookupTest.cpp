// Deleting a wave project's files with their companions, and the hostile project file whose
// stored channel name points out of its folder.
#include "WaveEditTestSupport.h"

#include "model/records/SiExtension.h"
#include "platform/files/Mmio.h"
#include "projectio/ProjectLookup.h"
#include "projectio/WaveProjectFile.h"

#include <fstream>
#include <iterator>
#include <sys/stat.h>

namespace edittest
{
namespace
{
bool LookupTestExists(const std::string& path)
{
    struct stat st{};
    return ::lstat(path.c_str(), &st) == 0;
}

class ProjectLookupTest : public WaveEditFixture
{
};

TEST_F(ProjectLookupTest, AHiddenProjectFileCannotSteerADeletionOutOfItsFolder)
{
    ProjektInfo* p = MakeWave({"Hostile", 16, 1, false, true}, 1000, "Hostile");
    ASSERT_NE(p, nullptr);
    const std::string channel = Tracks(p)[0]->si_Extension->ext_FileName;
    const std::string hdp = dir_ / "Hostile.HDP";
    {
        char name[MAX_PATH + 1];
        std::snprintf(name, sizeof name, "%s", hdp.c_str());
        HMMIO file = mmioOpenA(name, nullptr, MMIO_CREATE | MMIO_READWRITE);
        ASSERT_NE(file, nullptr);
        ASSERT_EQ(WriteHdpFile(p, hdp.c_str(), file, 1), 1);
        mmioClose(file, 0);
    }
    DeleteProjekt(p);
    ASSERT_TRUE(LookupTestExists(channel));

    // The stored channel path is replaced by one into another folder.
    const std::string outside = dir_ / "outside";
    ASSERT_EQ(::mkdir(outside.c_str(), 0700), 0);
    const std::string victim = outside + "/victim.wav";
    std::ofstream(victim) << "keep me";
    std::ifstream in(hdp, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    const size_t at = bytes.find(channel);
    ASSERT_NE(at, std::string::npos);
    std::string hostile = outside + "/../outside/victim.wav";
    hostile.resize(channel.size() < hostile.size() ? hostile.size() : channel.size(), '\0');
    ASSERT_LE(at + hostile.size(), bytes.size());
    bytes.replace(at, hostile.size(), hostile);
    std::ofstream(hdp, std::ios::binary | std::ios::trunc) << bytes;
    // The namesake in the project's own folder is what the name means.
    const std::string inside = dir_ / "victim.wav";
    std::ofstream(inside) << "the project's";

    EXPECT_EQ(DeleteSampleFileWithCompanions(hdp.c_str(), 0, 0), 1);
    EXPECT_TRUE(LookupTestExists(victim));
    EXPECT_FALSE(LookupTestExists(inside));
    EXPECT_FALSE(LookupTestExists(hdp));
    EXPECT_EQ(DeleteSampleFileWithCompanions(hdp.c_str(), 0, 0), 0);
}

TEST_F(ProjectLookupTest, AFileAnOpenProjectUsesStaysAndTheOthersGoWithTheirParts)
{
    ProjektInfo* p = MakeWave({"Used", 16, 1, false, true}, 1000, "Used");
    ASSERT_NE(p, nullptr);
    const std::string channel = Tracks(p)[0]->si_Extension->ext_FileName;
    EXPECT_EQ(DeleteSampleFileWithCompanions(channel.c_str(), 0, 0), 0);
    EXPECT_TRUE(LookupTestExists(channel));

    const std::string wave = dir_ / "Loose.wav";
    for (const char* name : {"Loose.wav", "Loose.W01", "Loose.W02", "Loose.W04", "Loose.HDP"})
        std::ofstream(dir_ / name) << "x";
    EXPECT_EQ(DeleteSampleFileWithCompanions(wave.c_str(), 0, 0), 1);
    EXPECT_FALSE(LookupTestExists(wave));
    EXPECT_FALSE(LookupTestExists(dir_ / "Loose.W01"));
    EXPECT_FALSE(LookupTestExists(dir_ / "Loose.W02"));
    EXPECT_TRUE(LookupTestExists(dir_ / "Loose.W04")) << "the parts end at the first missing one";
    EXPECT_FALSE(LookupTestExists(dir_ / "Loose.HDP"));
}
} // namespace
} // namespace edittest
