#include "bounce/BounceSettings.h"

#include "formats/VideoExport.h"
#include "formats/WriterDispatch.h"
#include "platform/files/DurableSync.h"
#include "platform/profile/PrivateProfile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace halmora::bounce
{
namespace
{
class BounceSettingsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        dir_ = std::filesystem::temp_directory_path() / ("halmora-bounce-settings-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
        // The presets here are the test's own: no flushes to the disk.
        previousSync_ = files::InstallDurableSyncLayer({[](int, const char*) { return 0; }, [](int, const char*) { return 0; }});
    }
    void TearDown() override
    {
        files::InstallDurableSyncLayer(previousSync_);
        std::filesystem::remove_all(dir_);
    }
    files::DurableSyncLayer previousSync_{};
    std::string Path(const char* name) const { return (dir_ / name).string(); }
    std::filesystem::path dir_;
};

// Every field a preset stores, set to a value other than its default.
void FillAll(BouncingHandler& h)
{
    h.Range = 2;
    h.Generate = 3;
    h.CloseWaveAfterBouncing = 1;
    h.RealtimeBouncing = 1;
    h.Stereo = 6;
    h.CalcDB = 1;
    h.ExcludeMasterEffects = 1;
    h.ExcludeTrackEffects = 1;
    h.OnlySelectedTracks = 1;
    h.MultiTrackBounce = 1;
    BounceFormatOptions() = 4;
    h.SurroundTracks = 2;
    h.AC3Encoder = 1;
    h.SurroundMode = 1;
    h.Routing = 3;
    h.SurroundMasterIdx = -2;
    h.SampleRateBox = "96000";
    h.ObjectAddSamplesBox = "123";
    h.DitherAlgo = 3;
    h.Bits24 = 1;
}

void ExpectSameStored(const BouncingHandler& a, const BouncingHandler& b)
{
    EXPECT_EQ(a.Range, b.Range);
    EXPECT_EQ(a.Generate, b.Generate);
    EXPECT_EQ(a.CloseWaveAfterBouncing, b.CloseWaveAfterBouncing);
    EXPECT_EQ(a.RealtimeBouncing, b.RealtimeBouncing);
    EXPECT_EQ(a.Stereo, b.Stereo);
    EXPECT_EQ(a.CalcDB, b.CalcDB);
    EXPECT_EQ(a.ExcludeMasterEffects, b.ExcludeMasterEffects);
    EXPECT_EQ(a.ExcludeTrackEffects, b.ExcludeTrackEffects);
    EXPECT_EQ(a.OnlySelectedTracks, b.OnlySelectedTracks);
    EXPECT_EQ(a.MultiTrackBounce, b.MultiTrackBounce);
    EXPECT_EQ(a.SurroundTracks, b.SurroundTracks);
    EXPECT_EQ(a.AC3Encoder, b.AC3Encoder);
    EXPECT_EQ(a.Routing, b.Routing);
    EXPECT_EQ(a.SurroundMasterIdx, b.SurroundMasterIdx);
    EXPECT_EQ(a.ObjectAddSamples, b.ObjectAddSamples);
    EXPECT_EQ(a.DitherAlgo, b.DitherAlgo);
    EXPECT_EQ(a.Bits8, b.Bits8);
    EXPECT_EQ(a.Bits24, b.Bits24);
    EXPECT_EQ(a.Bits32Float, b.Bits32Float);
    EXPECT_EQ(a.FormatType, b.FormatType);
    EXPECT_EQ(a.WriterKind, b.WriterKind);
}

TEST_F(BounceSettingsTest, PresetRoundTripWithTheWriterBlock)
{
    BouncingHandler a;
    FillAll(a);
    a.FormatType = kExportWave;
    a.WriterKind = kExportWave;
    a.Writer.reset(CreateVideoExport(kExportWave, 0));
    ASSERT_TRUE(a.Writer);
    WAVEFORMATEX f{};
    f.wFormatTag = WAVE_FORMAT_PCM;
    f.nChannels = 2;
    f.nSamplesPerSec = 96000;
    f.wBitsPerSample = 24;
    f.nBlockAlign = 6;
    f.nAvgBytesPerSec = 96000 * 6;
    ASSERT_EQ(a.Writer->ShowSetupDialog(&f, 0, 0), S_OK);
    const std::string path = Path("p.bou");
    ASSERT_TRUE(SaveBounceSettings(a, path.c_str(), -1, nullptr));
    EXPECT_TRUE(std::filesystem::exists(Path("p.bof")));
    EXPECT_EQ(GetPrivateProfileIntA("Bounce", "Version", 0, path.c_str()), 15681u);
    EXPECT_EQ(GetPrivateProfileIntA("Bounce", "Bitresolution", 0, path.c_str()), 24u);

    BounceFormatOptions() = 0;
    BouncingHandler b;
    ASSERT_TRUE(LoadBounceSettings(b, path.c_str(), -1, nullptr));
    ExpectSameStored(a, b);
    EXPECT_EQ(b.SampleRate, 96000);
    EXPECT_EQ(BounceFormatOptions(), 4);
    EXPECT_EQ(b.SurroundMode, 0); // no multitrack project: surround is not read
    ASSERT_TRUE(b.Writer);
    const void* blobA = nullptr;
    const void* blobB = nullptr;
    int32_t lengthA = 0, lengthB = 0;
    ASSERT_EQ(a.Writer->GetSettingsBlob(&blobA, &lengthA), S_OK);
    ASSERT_EQ(b.Writer->GetSettingsBlob(&blobB, &lengthB), S_OK);
    ASSERT_EQ(lengthA, lengthB);
    EXPECT_EQ(std::memcmp(blobA, blobB, static_cast<size_t>(lengthA)), 0);
}

TEST_F(BounceSettingsTest, PresetRules)
{
    const std::string path = Path("r.bou");
    {
        // 24-bit and 32-bit float both set: stored as 32, loaded as float only.
        BouncingHandler a;
        a.Bits24 = a.Bits32Float = 1;
        ASSERT_TRUE(SaveBounceSettings(a, path.c_str(), -1, nullptr));
        BouncingHandler b;
        ASSERT_TRUE(LoadBounceSettings(b, path.c_str(), -1, nullptr));
        EXPECT_EQ(b.Bits32Float, 1);
        EXPECT_EQ(b.Bits24, 0);
    }
    {
        // An old preset with range 4 loads with Generate 2; a sample rate of 0 keeps the current one.
        WritePrivateProfileStringA("Bounce", "Version", "10011", path.c_str());
        WritePrivateProfileStringA("Bounce", "Range", "4", path.c_str());
        WritePrivateProfileStringA("Bounce", "SampleRate", "0", path.c_str());
        BouncingHandler b;
        b.SampleRate = 48000;
        ASSERT_TRUE(LoadBounceSettings(b, path.c_str(), -1, nullptr));
        EXPECT_EQ(b.Generate, 2);
        EXPECT_EQ(b.SampleRate, 48000);
    }
    {
        // Without a version nothing loads.
        WritePrivateProfileStringA("Bounce", "Version", "0", path.c_str());
        BouncingHandler b;
        b.Range = 1;
        EXPECT_FALSE(LoadBounceSettings(b, path.c_str(), -1, nullptr));
        EXPECT_EQ(b.Range, 1);
    }
    {
        // A block length no writer has is refused before anything is read; a short ".bof" gives
        // no block; both still load the rest.
        WritePrivateProfileStringA("Bounce", "Version", "15681", path.c_str());
        WritePrivateProfileStringA("FormatPersist", "FormatType", "0", path.c_str());
        WritePrivateProfileStringA("FormatPersist", "FormatPersistLen", "2000000000", path.c_str());
        BouncingHandler b;
        EXPECT_TRUE(LoadBounceSettings(b, path.c_str(), -1, nullptr));
        EXPECT_FALSE(b.Writer);
        WritePrivateProfileStringA("FormatPersist", "FormatPersistLen", "100", path.c_str());
        std::ofstream(Path("r.bof"), std::ios::binary) << "short";
        EXPECT_TRUE(LoadBounceSettings(b, path.c_str(), -1, nullptr));
        EXPECT_FALSE(b.Writer);
    }
}

// A ".bof" that cannot be written is reported, not skipped silently.
TEST_F(BounceSettingsTest, UnwritableCompanionFailsTheSave)
{
    BouncingHandler a;
    a.WriterKind = a.FormatType = kExportWave;
    a.Writer.reset(CreateVideoExport(kExportWave, 0));
    const std::string path = Path("w.bou");
    std::filesystem::create_directories(Path("w.bof")); // a folder where the companion goes
    EXPECT_FALSE(SaveBounceSettings(a, path.c_str(), -1, nullptr));
}

TEST_F(BounceSettingsTest, JobListsNamesDeletionAndHexBlocks)
{
    const std::string path = Path("last.mfb");
    BouncingHandler a;
    FillAll(a);
    a.WriterKind = a.FormatType = kExportWave;
    a.Writer.reset(CreateVideoExport(kExportWave, 0));
    for (int32_t job = 1; job <= 3; ++job)
    {
        a.LastBounceIndex = job;
        a.Range = job;
        ASSERT_TRUE(SaveBounceSettings(a, path.c_str(), job, ("job " + std::to_string(job)).c_str()));
    }
    ASSERT_TRUE(DeleteBounceJob(path.c_str(), 2));
    EXPECT_EQ(GetPrivateProfileIntA("Bounce", "lastBounceIndex", 0, path.c_str()), 3u);
    char name[128] = "";
    BouncingHandler b;
    ASSERT_TRUE(LoadBounceSettings(b, path.c_str(), 3, name));
    EXPECT_STREQ(name, "job 3");
    ExpectSameStored(a, b);
    ASSERT_TRUE(b.Writer);
    BouncingHandler c;
    EXPECT_TRUE(LoadBounceSettings(c, path.c_str(), 1, name));
    EXPECT_EQ(c.Range, 1);
    EXPECT_FALSE(LoadBounceSettings(c, path.c_str(), 2, name));

    // 10 hex digits hold 5 bytes: a length of 6 restores nothing, a length of 4 the first 4.
    WritePrivateProfileStringA("Bounce4", "deleted", "0", path.c_str());
    WritePrivateProfileStringA("Bounce4", "FormatType", "0", path.c_str());
    WritePrivateProfileStringA("Bounce4", "FormatBinary", "0102030405", path.c_str());
    WritePrivateProfileStringA("Bounce4", "FormatPersistLen", "6", path.c_str());
    BouncingHandler d;
    ASSERT_TRUE(LoadBounceSettings(d, path.c_str(), 4, nullptr));
    EXPECT_FALSE(d.Writer);
    WritePrivateProfileStringA("Bounce4", "FormatPersistLen", "4", path.c_str());
    ASSERT_TRUE(LoadBounceSettings(d, path.c_str(), 4, nullptr));
    EXPECT_TRUE(d.Writer);

    uint8_t bytes[4] = {0x00, 0xAB, 0x7F, 0xFF};
    char text[10];
    HexEncode(bytes, text, 4);
    EXPECT_STREQ(text, "00AB7FFF");
    uint8_t back[4] = {};
    EXPECT_EQ(HexDecode(text, back, 4), 4);
    EXPECT_EQ(std::memcmp(bytes, back, 4), 0);
    EXPECT_EQ(HexDecode("0A1", back, 4), 1);
}

TEST(BounceSettingsHelpers, FormatKindsAndShortNames)
{
    EXPECT_EQ(FormatKindOfOption(0, false), kExportWave);
    EXPECT_EQ(FormatKindOfOption(1, false), kExportMp3);
    EXPECT_EQ(FormatKindOfOption(2, false), kExportAiff);
    EXPECT_EQ(FormatKindOfOption(3, false), kExportOgg);
    EXPECT_EQ(FormatKindOfOption(4, false), kExportFlac);
    EXPECT_EQ(FormatKindOfOption(5, false), kExportWave);
    EXPECT_EQ(FormatKindOfOption(5, true), kExportMxf);
    EXPECT_EQ(GetFolderAndFileName("/a/b/c.wav"), "b/c.wav");
    EXPECT_EQ(GetFolderAndFileName("c.wav"), "c.wav");
}
} // namespace
} // namespace halmora::bounce
