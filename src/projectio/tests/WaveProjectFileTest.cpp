#include "projectio/WaveProjectFile.h"
#include "model/projects/ProjektClose.h"

#include "ZezTestSupport.h"
#include "model/base/ExecListOps.h"
#include "model/records/SampleInfo.h"
#include "model/records/SiExtension.h"
#include "platform/files/Mmio.h"
#include "platform/files/WriteFaults.h"
#include "projectio/ProjectSave.h"
#include "projectio/FileTypeCheck.h"
#include "projectio/ZezFormat.h"
#include "projectio/ZezKeptChunks.h"
#include "projectio/ZezProjektRecords.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <memory>

using namespace zeztest;

namespace
{
// A wave project whose tracks hold their audio in memory blocks.
struct WaveFixture
{
    ProjektInfo* projekt;
    std::vector<std::unique_ptr<SampleInfo>> tracks;
    std::vector<std::unique_ptr<BlockEntry>> blocks;
    std::vector<std::vector<BYTE>> audio;
    std::unique_ptr<SiExtension> ext;

    WaveFixture(int64_t length, int channels, LONG bits, LONG valueSize)
    {
        projekt = NewZezProjekt(length, 48000, PI_KIND_WAVE);
        projekt->pi_SampleFlags = SI_MEM_RAM;
        for (int t = 0; t < channels; ++t)
        {
            auto si = std::make_unique<SampleInfo>();
            InitList(&si->si_BlockList, &si->si_Blocks);
            si->si_Bits = bits;
            si->si_ValueSize = valueSize;
            si->si_Channels = 1;
            audio.emplace_back(static_cast<size_t>(length * valueSize));
            for (size_t i = 0; i < audio.back().size(); ++i)
                audio.back()[i] = static_cast<BYTE>(i * 3 + t * 101);
            // Two blocks, so that the writer follows the block list.
            size_t half = audio.back().size() / 2;
            for (int b = 0; b < 2; ++b)
            {
                auto block = std::make_unique<BlockEntry>();
                block->be_Memory = audio.back().data() + (b ? half : 0);
                block->be_Size = static_cast<LONG>(b ? audio.back().size() - half : half);
                AddTailLocked(&si->si_BlockList, block.get(), &si->si_Blocks, -2);
                blocks.push_back(std::move(block));
            }
            AddTailLocked(&projekt->pi_Tracks, si.get(), &projekt->pi_Mode, -2);
            tracks.push_back(std::move(si));
        }
    }
    ~WaveFixture()
    {
        while (RemHead_NoProtection(&projekt->pi_Tracks, &projekt->pi_Mode, -2))
        {
        }
        DeleteProjekt(projekt);
    }
};

bool WriteWith(int (*writer)(ProjektInfo*, const char*, HMMIO), ProjektInfo* p, const std::string& path)
{
    char name[MAX_PATH + 1];
    std::snprintf(name, sizeof name, "%s", path.c_str());
    HMMIO file = mmioOpenA(name, nullptr, MMIO_CREATE | MMIO_READWRITE);
    int ok = writer(p, path.c_str(), file);
    return mmioClose(file, 0) == MMSYSERR_NOERROR && ok == 1;
}

std::vector<std::string> WaveFileIds(const std::vector<Found>& chunks)
{
    std::vector<std::string> ids;
    for (const Found& f : chunks)
        ids.push_back(f.id);
    return ids;
}

int WriteHdpForced(ProjektInfo* p, const char* path, HMMIO file) { return WriteHdpFile(p, path, file, 1); }
} // namespace

TEST(WaveProjectFile, RamProjectCarriesItsAudioTrackByTrack)
{
    TempDir dir;
    WaveFixture wave(1000, 2, 16, 2);
    AddZezMarker(wave.projekt, 0, 500, "Cue");
    const std::string path = dir / "take.rap";
    ASSERT_TRUE(WriteWith(WriteRapFile, wave.projekt, path));

    Bytes file = ReadFile(path);
    auto top = TopLevel(file);
    ASSERT_GE(top.size(), 3u);
    EXPECT_EQ(top[0].id, "SRAP");
    EXPECT_EQ(top[0].size, 824u);
    EXPECT_EQ(Le32(file, top[0].data + 8), 2u);
    EXPECT_EQ(Le32(file, top[0].data + 820), 4u);
    EXPECT_EQ(WaveFileIds(top), (std::vector<std::string>{"SRAP", "data", "LIST:rngs", "LIST:crss", "LIST:crsd", "LIST:stvl", "PROI"}));
    EXPECT_EQ(top[1].id, "data");
    ASSERT_EQ(top[1].size, 4000u);
    EXPECT_EQ(Bytes(file.begin() + static_cast<ptrdiff_t>(top[1].data), file.begin() + static_cast<ptrdiff_t>(top[1].data) + 2000),
              wave.audio[0]);

    char name[MAX_PATH + 1];
    std::snprintf(name, sizeof name, "%s", path.c_str());
    HMMIO check = mmioOpenA(name, nullptr, MMIO_READ);
    EXPECT_EQ(CheckFile(check, path.c_str(), 0, 0, 0), FT_RAM_WAVE_PROJECT);
    mmioClose(check, 0);

    WaveProjectFileContent content;
    ProjektInfo* loaded = LoadWaveProjectFile(path.c_str(), &content);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->pi_Kind, PI_KIND_WAVE);
    EXPECT_EQ(loaded->pi_Length, 1000);
    EXPECT_EQ(loaded->pi_MarkerCount[0], 1);
    ASSERT_EQ(content.audio.size(), 2u);
    EXPECT_EQ(content.audio[0], wave.audio[0]);
    EXPECT_EQ(content.audio[1], wave.audio[1]);
    DeleteProjekt(loaded);
}

TEST(WaveProjectFile, DiskProjectHeaderAndPartFiles)
{
    TempDir dir;
    WaveFixture wave(100, 1, 32, 4);
    wave.projekt->pi_SampleFlags = SI_FILE;
    wave.ext = std::make_unique<SiExtension>();
    std::strcpy(wave.ext->ext_FileName, "/audio/long.wav");
    wave.ext->ext_PartCount = 3;
    const int64_t sizes[3] = {0x7FFF0000, 0x7FFF0000, 1234};
    int64_t at = 0;
    for (int i = 0; i < 3; ++i)
    {
        wave.ext->ext_Parts[i].wp_Start = at;
        at += sizes[i];
        wave.ext->ext_Parts[i].wp_End = at;
    }
    wave.tracks[0]->si_Extension = wave.ext.get();
    const std::string path = dir / "long.HDP";
    ASSERT_TRUE(WriteWith(WriteHdpForced, wave.projekt, path));

    Bytes file = ReadFile(path);
    auto top = TopLevel(file);
    EXPECT_EQ(top[0].id, "SHDP");
    EXPECT_EQ(Le32(file, top[0].data + 12), 24u); // 32-bit float written as 24
    EXPECT_EQ(Le32(file, top[0].data + 32), 32u);
    EXPECT_EQ(Le32(file, top[0].data + 28), SI_FILE | WH_SPLIT_FILE);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(file.data() + top[0].data + 40)), "/audio/long.wav");
    // Ranges, markers, the stored views and the settings follow the header in every file.
    const std::vector<std::string> order = {"SHDP", "LIST:rngs", "LIST:crss", "LIST:crsd", "LIST:stvl", "PROI", "lwav"};
    EXPECT_EQ(WaveFileIds(top), order);
    EXPECT_EQ(top[5].size, 2352u);

    WaveProjectFileContent content;
    ProjektInfo* loaded = LoadWaveProjectFile(path.c_str(), &content);
    ASSERT_NE(loaded, nullptr);
    ASSERT_EQ(content.partLengths.size(), 1u);
    EXPECT_EQ(content.partLengths[0], (std::vector<int64_t>{0x7FFF0000, 0x7FFF0000, 1234}));
    DeleteProjekt(loaded);

    // A settings record read with the project is written in its place, once, keeping the fields
    // the project does not own.
    ZezKeptChunk read{ZEZ_ID_SETTINGS, 0, std::vector<BYTE>(2352, 0)};
    read.data[2000] = 0x5A;
    ZezKeptChunksFor(wave.projekt).chunks.push_back(read);
    const std::string again = dir / "again.HDP";
    ASSERT_TRUE(WriteWith(WriteHdpForced, wave.projekt, again));
    Bytes second = ReadFile(again);
    auto top2 = TopLevel(second);
    EXPECT_EQ(WaveFileIds(top2), order);
    ASSERT_EQ(top2.size(), order.size());
    EXPECT_EQ(second[top2[5].data + 2000], 0x5A);
    EXPECT_EQ(Le32(second, top2[5].data + 1084), 15681u); // the project's own fields are filled in
    EXPECT_EQ(Le32(second, top2[5].data + 20), 48000u);
    EXPECT_EQ(Le32(second, top2[5].data + 1564), 119u); // the structure revision of this version
    wave.tracks[0]->si_Extension = nullptr;

    // An unchanged read-only disk project is not written at all.
    wave.projekt->pi_Flags |= PI_F_READ_ONLY;
    EXPECT_EQ(WriteHdpFile(wave.projekt, path.c_str(), nullptr, 0), 1);
}

namespace
{
int FailMemoWrites(const char* path, size_t) { return std::string(path).find("Memo~") != std::string::npos ? ENOSPC : 0; }
} // namespace

// A RAM wave project saved as a new name writes its ".rap" with its audio and takes the name; a
// save that cannot write leaves neither the file nor its "~" file and keeps the old name.
TEST(WaveProjectFile, ARamProjectSavedAsANewNameWritesItsAudio)
{
    TempDir dir;
    WaveFixture wave(1000, 2, 16, 2);
    std::snprintf(wave.projekt->pi_Folder, sizeof wave.projekt->pi_Folder, "%s", (dir / "").c_str());
    std::snprintf(wave.projekt->pi_Name, sizeof wave.projekt->pi_Name, "Take.rap");
    wave.projekt->pi_Changes = 1;
    const std::string path = dir / "Memo.rap";

    auto previous = halmora::files::InstallWriteFaultHook(FailMemoWrites);
    EXPECT_EQ(SaveProjektUnder(wave.projekt, path.c_str(), 0, 0, nullptr), 0);
    halmora::files::InstallWriteFaultHook(previous);
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_FALSE(std::filesystem::exists(dir / "Memo~.rap"));
    EXPECT_STREQ(wave.projekt->pi_Name, "Take.rap");
    EXPECT_EQ(wave.projekt->pi_Changes, 1);

    char written[MAX_PATH] = {};
    ASSERT_EQ(SaveProjektUnder(wave.projekt, path.c_str(), 0, 0, written), 1);
    EXPECT_EQ(std::string(written), path);
    EXPECT_STREQ(wave.projekt->pi_Name, "Memo.rap");
    EXPECT_EQ(wave.projekt->pi_Named, 1);
    EXPECT_EQ(wave.projekt->pi_Changes, 0);
    WaveProjectFileContent content;
    ProjektInfo* loaded = LoadWaveProjectFile(path.c_str(), &content);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->pi_Length, 1000);
    ASSERT_EQ(content.audio.size(), 2u);
    EXPECT_EQ(content.audio[0], wave.audio[0]);
    EXPECT_EQ(content.audio[1], wave.audio[1]);
    DeleteProjekt(loaded);
}
