// The effect data-file managers: index allocation, the file an effect writes into, reads and
// size checks, saving into permanent files (same name, a backup, a new name), loading records,
// sharing temporary files with undo copies, and the host access of the effect modules.
#include "EffectTestKit.h"
#include "effects/AudioHost.h"
#include "effects/EffectFileAccess.h"
#include "model/records/ProjektInfo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace fxtest;
namespace fs = std::filesystem;

namespace
{
struct DataFilesTest : ::testing::Test
{
    fs::path dir = fs::temp_directory_path() / ("halmora-fx-datafiles-" + std::to_string(getpid()));
    ProjektInfo project{};
    IAudioEffect* master = nullptr;
    IAudioEffect* masterArray[1] = {};

    void SetUp() override
    {
        fs::remove_all(dir);
        fs::create_directories(dir);
        project.pi_Kind = PI_KIND_ZEZ;
        SetName("Song.ZEZ");
        EffectRecipe recipe = PlainRecipe(0);
        recipe.parameters = {{kSpectrumIndexParameter, "Index", -1.0f, 1000.0f, -1.0f, 0x20}};
        RegisterTestEffect(kRoomSimulationType, recipe);
        recipe.parameters = {{kNoisePrintIndexParameter, "Index", -1.0f, 1000.0f, -1.0f, 0x20}};
        RegisterTestEffect(kDenoiserType, recipe);
        const int32_t types[] = {kRoomSimulationType, kRoomSimulationType, kDenoiserType};
        master = CreateEffectChainFromTypes(types, 3, nullptr, nullptr);
        masterArray[0] = master;
        project.pi_MasterEffects = masterArray;
        project.pi_MasterEffectCount = 1;
        CreateEffectFileManagers(&project);
        UpdateStoredProjectNames(&project);
    }
    void TearDown() override
    {
        FreeEffectFileManagers(&project);
        master->Release();
        UnregisterTestEffect(kRoomSimulationType);
        UnregisterTestEffect(kDenoiserType);
        fs::remove_all(dir);
    }
    void SetName(const char* name)
    {
        std::snprintf(project.pi_Folder, sizeof project.pi_Folder, "%s/", dir.c_str());
        std::snprintf(project.pi_Name, sizeof project.pi_Name, "%s", name);
    }
    CDspEffectFileManager& Spectra() { return *project.pi_SpectrumManager; }
    CDspEffectFileManager& Prints() { return *project.pi_NoiseSampleManager; }
    void Use(int32_t member, int32_t index, int32_t parameter = kSpectrumIndexParameter)
    {
        master->GetEffectAt(member)->SetParameterValueById(parameter, static_cast<float>(index), false);
    }
    // Acquires a file and writes count values of value into it (two parts when twoParts).
    int32_t Write(int32_t index, float value, int32_t count, bool twoParts = false)
    {
        EXPECT_TRUE(Spectra().AcquireEffectFile(&index));
        std::vector<float> data(static_cast<size_t>(count), value);
        std::vector<float> second(static_cast<size_t>(count), -value);
        const int32_t bytes = count * 4;
        EXPECT_TRUE(Spectra().WriteSpectrumFile(index, data.data(), twoParts ? second.data() : nullptr, bytes,
                                                twoParts ? bytes : 0));
        return index;
    }
    std::vector<std::string> Files()
    {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    static std::string Name(const std::string& path) { return fs::path(path).filename().string(); }
    std::vector<EffectFileRecord> Records(CDspEffectFileManager& manager)
    {
        std::vector<EffectFileRecord> out;
        EffectFileRecord r{};
        for (bool first = true; manager.EnumerateForSave(&r, first); first = false)
        {
            if (r.path[0] != '\0')
                out.push_back(r);
            r = EffectFileRecord{}; // an unused entry leaves the record as it is
        }
        return out;
    }
};

std::vector<int32_t> Indices(CDspEffectFileManager& m, std::initializer_list<int32_t> load)
{
    for (int32_t index : load)
    {
        auto entry = std::make_unique<EffectFileEntry>();
        entry->index = index;
        EXPECT_TRUE(m.InsertEntry(entry));
    }
    std::vector<int32_t> out;
    for (int32_t i = 0; i < 16; ++i)
        if (m.FindEntry(i))
            out.push_back(i);
    return out;
}
} // namespace

TEST_F(DataFilesTest, IndicesFillTheFirstGapAndStayUnique)
{
    Indices(Spectra(), {0, 1, 3});
    EXPECT_EQ(Spectra().NewEntry()->index, 2);
    EXPECT_EQ(Spectra().NewEntry()->index, 4);

    Indices(Prints(), {0, 1, 3, 4, 7});
    auto six = std::make_unique<EffectFileEntry>();
    six->index = 6;
    EXPECT_TRUE(Prints().InsertEntry(six));
    auto four = std::make_unique<EffectFileEntry>();
    four->index = 4;
    EXPECT_FALSE(Prints().InsertEntry(four));
    EXPECT_NE(four, nullptr); // refused: the caller still owns it
    EXPECT_EQ(Indices(Prints(), {}), (std::vector<int32_t>{0, 1, 3, 4, 6, 7}));
    EXPECT_EQ(Prints().FindEntry(-1), nullptr);
}

TEST_F(DataFilesTest, ASharedIndexIsNeverWrittenOver)
{
    int32_t index = Write(-1, 1.0f, 8);
    ASSERT_TRUE(Spectra().AddRef(index)); // a second effect (or an undo step) uses it
    int32_t again = index;
    ASSERT_TRUE(Spectra().AcquireEffectFile(&again));
    EXPECT_NE(again, index);
    EXPECT_EQ(Spectra().FindEntry(index)->refCount, 1);
    // Kept entries are not reused either, even by their only user.
    int32_t kept = Write(-1, 2.0f, 8);
    Spectra().SetEffectFileKeep(kept, 1);
    int32_t next = kept;
    ASSERT_TRUE(Spectra().AcquireEffectFile(&next));
    EXPECT_NE(next, kept);
    EXPECT_EQ(Spectra().FindEntry(kept)->keep, 0);
}

TEST_F(DataFilesTest, TwoPartSpectrumChecksAndReadsByPart)
{
    const int32_t index = Write(-1, 0.25f, 1024, true);
    EXPECT_TRUE(Spectra().CheckEffectFileSize(index, 1024, true));
    EXPECT_FALSE(Spectra().CheckEffectFileSize(index, 1023, true));
    EXPECT_TRUE(Spectra().CheckEffectFileSize(index, 1000, false));
    std::vector<float> buffer(2048, 0.0f);
    EXPECT_EQ(Spectra().ReadEffectFileData(index, buffer.data(), 2048, 0, 2048, 2), 1024);
    EXPECT_EQ(buffer[0], -0.25f);
    EXPECT_EQ(buffer[1023], -0.25f);
    EXPECT_EQ(buffer[1024], 0.0f);
    EXPECT_EQ(Spectra().ReadEffectFileData(index, buffer.data(), 2048, 1000, 10, 1), 10);
    EXPECT_EQ(buffer[1000], 0.25f);
    // Refusals: a bad part, a negative start, no count, an unknown index, a write pending.
    EXPECT_EQ(Spectra().ReadEffectFileData(index, buffer.data(), 2048, 0, 10, 3), 0);
    EXPECT_EQ(Spectra().ReadEffectFileData(index, buffer.data(), 2048, -1, 10, 1), 0);
    EXPECT_EQ(Spectra().ReadEffectFileData(index, buffer.data(), 2048, 0, 0, 1), 0);
    EXPECT_EQ(Spectra().ReadEffectFileData(99, buffer.data(), 2048, 0, 10, 1), 0);
    int32_t same = index;
    ASSERT_TRUE(Spectra().AcquireEffectFile(&same));
    EXPECT_EQ(same, index);
    EXPECT_EQ(Spectra().ReadEffectFileData(index, buffer.data(), 2048, 0, 10, 1), 0);
    EXPECT_FALSE(Spectra().CheckEffectFileSize(index, 1024, true));
}

TEST_F(DataFilesTest, NoiseSampleWithoutAcquisitionCopiesNothing)
{
    const std::string source = (dir / "print.raw").string();
    std::ofstream(source, std::ios::binary) << "noise";
    auto entry = std::make_unique<EffectFileEntry>();
    entry->index = 3;
    ASSERT_TRUE(Prints().InsertEntry(entry));
    EXPECT_TRUE(Prints().StoreNoiseSampleFile(3, source.c_str()));
    EXPECT_TRUE(Prints().FindEntry(3)->tempPath.empty());
    EXPECT_FALSE(Prints().StoreNoiseSampleFile(3, nullptr));
    int32_t index = 3;
    ASSERT_TRUE(Prints().AcquireEffectFile(&index));
    EXPECT_TRUE(Prints().StoreNoiseSampleFile(index, source.c_str()));
    char path[260];
    ASSERT_TRUE(Prints().GetEntryFilePath(index, path, sizeof path));
    EXPECT_EQ(Name(path), "Song_I03_000.NRWTMP");
}

TEST_F(DataFilesTest, ASaveMakesPermanentFilesAndRecordsTheUsedOnes)
{
    const int32_t used = Write(-1, 1.0f, 4);
    const int32_t unused = Write(-1, 2.0f, 4);
    Use(0, used);
    EXPECT_EQ(Files(), (std::vector<std::string>{"Song_I00_000.SCPTMP", "Song_I01_000.SCPTMP"}));

    EXPECT_EQ(Spectra().EnsureEffectFilesOnDisk(), 1);
    // The used data is permanent now; the unused one stays a temporary file for undo.
    EXPECT_EQ(Files(), (std::vector<std::string>{"Song_I00_000.SCP", "Song_I01_000.SCPTMP"}));
    const std::vector<EffectFileRecord> records = Records(Spectra());
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(Name(records[0].path), "Song_I00_000.SCP");
    EXPECT_EQ(records[0].index, used);
    EXPECT_EQ(records[0].useCount, 1);
    EXPECT_EQ(records[0].partCount, 1);
    struct stat st{};
    ASSERT_EQ(::stat((dir / "Song_I00_000.SCP").c_str(), &st), 0);
    EXPECT_EQ(records[0].fileTime, static_cast<int32_t>(st.st_mtime));

    // The effect drops it: the next save turns the permanent file back into a temporary one.
    Use(0, -1);
    EXPECT_EQ(Spectra().EnsureEffectFilesOnDisk(), 0);
    EXPECT_EQ(Files(), (std::vector<std::string>{"Song_I00_000.SCPTMP", "Song_I01_000.SCPTMP"}));
    EXPECT_TRUE(Records(Spectra()).empty());
    (void)unused;
    // Closing the project deletes the temporary files.
    FreeEffectFileManagers(&project);
    EXPECT_TRUE(Files().empty());
    CreateEffectFileManagers(&project);
}

TEST_F(DataFilesTest, ABackupSaveDeletesItsTitlesFilesFirst)
{
    for (const char* name : {"Song_BAK2_I00_000.SCP", "Song_BAK2_I05_001.SCPTMP", "Song_I00_000.SCP"})
        std::ofstream(dir / name) << "old";
    const int32_t index = Write(-1, 1.0f, 4);
    Use(0, index);
    SetName("Song_BAK2.ZEZ");
    EXPECT_EQ(Spectra().EnsureEffectFilesOnDisk(), 1);
    // The backup's old files went; the new copy took the first free serial; the project's own
    // file and the working temporary file stay.
    EXPECT_EQ(Files(), (std::vector<std::string>{"Song_BAK2_I00_000.SCP", "Song_I00_000.SCP", "Song_I00_000.SCPTMP"}));
}

TEST_F(DataFilesTest, ASaveUnderANewNameCopiesAndKeepsTheOldFiles)
{
    const int32_t index = Write(-1, 1.0f, 4);
    Use(0, index);
    Spectra().EnsureEffectFilesOnDisk();
    Records(Spectra());
    ASSERT_EQ(Files(), (std::vector<std::string>{"Song_I00_000.SCP"}));

    SetName("Other.ZEZ");
    EXPECT_EQ(Spectra().EnsureEffectFilesOnDisk(), 1);
    const std::vector<EffectFileRecord> records = Records(Spectra());
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(Name(records[0].path), "Other_I00_000.SCP");
    EXPECT_EQ(Files(), (std::vector<std::string>{"Other_I00_000.SCP", "Song_I00_000.SCP"}));
    // The entry points at the file it had, so the project's own file still finds its data.
    EXPECT_EQ(Name(Spectra().FindEntry(index)->permanentPath), "Song_I00_000.SCP");
    EXPECT_TRUE(Spectra().FindEntry(index)->tempPath.empty());
}

TEST_F(DataFilesTest, UnsavedDataSurvivesASaveUnderANewName)
{
    const int32_t index = Write(-1, 3.0f, 4);
    Use(0, index);
    SetName("Copy.ZEZ");
    EXPECT_EQ(Spectra().EnsureEffectFilesOnDisk(), 1);
    ASSERT_EQ(Records(Spectra()).size(), 1u);
    // The copy names its own file; the working data stays readable for the project.
    float value = 0.0f;
    EXPECT_EQ(Spectra().ReadEffectFileData(index, &value, 1, 0, 1, 1), 1);
    EXPECT_EQ(value, 3.0f);
}

TEST_F(DataFilesTest, LoadedRecordsAreCheckedAndValidated)
{
    const int32_t index = Write(-1, 1.0f, 4);
    Use(0, index);
    Spectra().EnsureEffectFilesOnDisk();
    std::vector<EffectFileRecord> records = Records(Spectra());
    ASSERT_EQ(records.size(), 1u);
    std::ofstream(dir / "Song_I07_000.SCPTMP") << "leftover";
    std::ofstream(dir / "Other_I07_000.SCPTMP") << "another project's";

    FreeEffectFileManagers(&project);
    CreateEffectFileManagers(&project);
    // A record whose file changed more than 5 s since is refused; a moved file is found in the
    // project's folder.
    EffectFileRecord stale = records[0];
    stale.fileTime -= 6;
    EXPECT_FALSE(Spectra().LoadEntryFromRecord(stale, true));
    EXPECT_EQ(Files(), (std::vector<std::string>{"Other_I07_000.SCPTMP", "Song_I00_000.SCP"}));
    EffectFileRecord moved = records[0];
    std::snprintf(moved.path, sizeof moved.path, "/nowhere/Song_I00_000.SCP");
    EXPECT_TRUE(Spectra().LoadEntryFromRecord(moved, false));
    EXPECT_EQ(Spectra().FindEntry(index)->permanentPath, (dir / "Song_I00_000.SCP").string());
    EXPECT_EQ(Spectra().FindEntry(index)->refCount, 1);
    EffectFileRecord unused = records[0];
    unused.useCount = 0;
    unused.index = 9;
    EXPECT_FALSE(Spectra().LoadEntryFromRecord(unused, false));

    ValidateEffectFileRefs(&project);
    EXPECT_EQ(master->GetEffectAt(0)->GetParameterValueById(kSpectrumIndexParameter), static_cast<float>(index));
    Use(0, 5); // names an index nothing loaded
    ValidateEffectFileRefs(&project);
    EXPECT_EQ(master->GetEffectAt(0)->GetParameterValueById(kSpectrumIndexParameter), -1.0f);
}

TEST_F(DataFilesTest, UndoCopiesShareTemporaryFilesUntilTheLastHolderGoes)
{
    const int32_t index = Write(-1, 1.0f, 4);
    ProjektInfo step{};
    CopyEffectFileManagers(&step, &project);
    ASSERT_NE(step.pi_SpectrumManager, nullptr);
    // The project writes again: a new file, since the step holds the old one.
    int32_t again = index;
    ASSERT_TRUE(Spectra().AcquireEffectFile(&again));
    EXPECT_EQ(again, index);
    float data[4] = {5, 5, 5, 5};
    ASSERT_TRUE(Spectra().WriteSpectrumFile(index, data, nullptr, 16, 0));
    EXPECT_EQ(Files(), (std::vector<std::string>{"Song_I00_000.SCPTMP", "Song_I00_001.SCPTMP"}));
    float value = 0.0f;
    EXPECT_EQ(step.pi_SpectrumManager->ReadEffectFileData(index, &value, 1, 0, 1, 1), 1);
    EXPECT_EQ(value, 1.0f);
    FreeEffectFileManagers(&project);
    EXPECT_EQ(Files().size(), 1u);
    FreeEffectFileManagers(&step);
    EXPECT_TRUE(Files().empty());
    CreateEffectFileManagers(&project);
}

TEST_F(DataFilesTest, ReferencesFollowInsertedAndRemovedEffects)
{
    const int32_t index = Write(-1, 1.0f, 4);
    Use(0, index);
    Use(2, 0, kNoisePrintIndexParameter);
    auto print = std::make_unique<EffectFileEntry>();
    ASSERT_TRUE(Prints().InsertEntry(print));
    EXPECT_TRUE(AddEffectFileRefs(&project, nullptr, nullptr, master->GetEffectAt(0)));
    EXPECT_EQ(Spectra().FindEntry(index)->refCount, 2);
    EXPECT_TRUE(ReleaseEffectFileRefs(&project, nullptr, nullptr, master->GetEffectAt(0)));
    EXPECT_EQ(Spectra().FindEntry(index)->refCount, 1);
    EXPECT_EQ(master->GetEffectAt(0)->GetParameterValueById(kSpectrumIndexParameter), -1.0f);
    EXPECT_TRUE(ReleaseEffectFileRefs(&project, nullptr, nullptr, master->GetEffectAt(2)));
    EXPECT_EQ(Prints().FindEntry(0)->refCount, 0);
}

TEST_F(DataFilesTest, ModulesReachTheManagersThroughTheHost)
{
    auto* access = static_cast<IEffectFileManagerAccess*>(CAudioHost::Instance().GetAccess(25));
    ASSERT_NE(access, nullptr);
    ProjectHandle handle{};
    handle.project = &project;
    int32_t index = -1;
    ASSERT_TRUE(access->AcquireEffectFile(&handle, 0, &index));
    float data[2] = {0.5f, 0.75f};
    ASSERT_TRUE(access->WriteEffectFile(&handle, 0, index, data, nullptr, 8, 0));
    float back[2] = {};
    EXPECT_EQ(access->ReadEffectFileData(&handle, 0, index, back, 2, 0, 2, 1), 2);
    EXPECT_EQ(back[1], 0.75f);
    EXPECT_FALSE(access->AcquireEffectFile(&handle, 2, &index));
    ProjectHandle empty{};
    EXPECT_FALSE(access->AcquireEffectFile(&empty, 0, &index));
    char extension[8];
    EXPECT_TRUE(access->GetEffectFileExtension(nullptr, 1, extension, sizeof extension, true));
    EXPECT_STREQ(extension, "NRWTMP");
    EXPECT_FALSE(access->GetEffectFileExtension(nullptr, 1, extension, 0, true));

    auto* prints = static_cast<IDspNoiseSampleManager*>(CAudioHost::Instance().CreateNoiseSampleManager());
    ASSERT_NE(prints, nullptr);
    EXPECT_EQ(prints->GetSampleRate(), 44100);
    EXPECT_FALSE(prints->AcquireNoiseSample(&index));
    project.pi_SampleRate = 48000;
    ASSERT_TRUE(prints->Init(&project));
    EXPECT_EQ(prints->GetSampleRate(), 48000);
    EXPECT_STREQ(prints->GetNoiseSampleSourceName(1 | 8), "NoiseSampleExtern");
    EXPECT_STREQ(prints->GetNoiseSampleSourceName(8), "NoiseSampleWizard");
    EXPECT_STREQ(prints->GetNoiseSampleSourceName(0), "NoiseSampleIntern");
    const int32_t changes = project.pi_Changes;
    prints->MarkProjectChanged();
    EXPECT_EQ(project.pi_Changes, changes + 1);
    delete prints;
}
