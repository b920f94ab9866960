// The effect arrays of a project's master, tracks and objects through the project file, read
// and written by the effect chain code that start-up installs: a load and a save give the same
// bytes, also for an effect whose type this program cannot create.
#include "app/EngineWiring.h"

#include "EffectTestKit.h"
#include "ProgramDataTest.h"
#include "ZezProjectFixture.h"

#include "edit/ObjectOps.h"
#include "effects/EffectSettings.h"
#include "effects/EffectSetup.h"
#include "effects/ObjectEffectSettings.h"
#include "model/base/ExecListOps.h"
#include "model/effectchains/EffectDataFiles.h"
#include "model/records/PlayListEntry.h"
#include "model/records/SampleInfo.h"
#include "projectio/ZezFile.h"
#include "projectio/ZezFormat.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace
{
constexpr int32_t kRich = 600;
constexpr int32_t kPlain = 601;
constexpr int32_t kGone = 602;

class EffectsProjectFile : public apptest::ProgramDataTest
{
protected:
    void SetUp() override
    {
        apptest::ProgramDataTest::SetUp();
        halmora::app::InstallEngineServices();
        fxtest::EffectRecipe rich = fxtest::PlainRecipe(3);
        rich.buffers = {{10, "Curve", 0, 16, 4, 0, {}}, {12, "Path", 8, 32, 1, 0, {}}};
        rich.extraChunks = 1;
        fxtest::RegisterTestEffect(kRich, rich);
        fxtest::RegisterTestEffect(kPlain, fxtest::PlainRecipe(2));
        fxtest::RegisterTestEffect(kGone, fxtest::PlainRecipe(1));
    }
    void TearDown() override
    {
        apptest::ProgramDataTest::TearDown();
        for (int32_t type : {kRich, kPlain, kGone})
            fxtest::UnregisterTestEffect(type);
    }

    std::vector<char> Bytes(const std::string& name)
    {
        std::ifstream in(dir_ / name, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // Where the data of the top-level settings chunk starts, 0 when there is none.
    static constexpr size_t kSavedTime = 484;
    static size_t SettingsData(const std::vector<char>& bytes)
    {
        for (size_t at = 12; at + 8 <= bytes.size();)
        {
            uint32_t size = 0;
            std::memcpy(&size, bytes.data() + at + 4, 4);
            if (std::memcmp(bytes.data() + at, "PROI", 4) == 0)
                return at + 8 + kSavedTime + 4 <= bytes.size() ? at + 8 : 0;
            at += 8 + size + (size & 1);
        }
        return 0;
    }
    static SampleInfo* Track(ProjektInfo* p, int32_t index)
    {
        ListNode* n = GetHead(&p->pi_Tracks);
        for (; n != nullptr && index > 0; --index)
            n = GetSucc(n);
        return static_cast<SampleInfo*>(n);
    }
    static IAudioEffect* Last(IAudioEffect* chain)
    {
        return chain != nullptr && chain->GetEffectCount() > 0 ? chain->GetEffectAt(chain->GetEffectCount() - 1)
                                                               : nullptr;
    }
};
} // namespace

TEST_F(EffectsProjectFile, MasterTrackAndObjectEffectsComeBackByteForByte)
{
    std::vector<zeztest::FixtureSource> files;
    if (!zeztest::WriteFixtureSources(dir_.string(), 44100, &files))
        GTEST_SKIP() << "sox cannot write the fixture's sources";
    ProjektInfo* built = zeztest::BuildFixtureProject(dir_.string(), 44100, files);
    ASSERT_NE(built, nullptr);

    InitProjectMasterChain(built);
    IAudioEffect* masterEffect = CreateAudioEffect(kRich, nullptr, 0);
    masterEffect->SetParameterValueById(1, 12.5f, false);
    ASSERT_EQ(built->pi_MasterEffects[0]->AddEffect(masterEffect), 0);
    const int32_t trackIds[] = {kRich};
    InitTrackChannelChains(built, Track(built, 0), trackIds, 1);
    Last(Track(built, 0)->si_EffectChains[0])->SetParameterValueById(2, -7.0f, false);
    auto* object = static_cast<PlayListEntry*>(GetHead(&Track(built, 1)->si_Objects));
    const int32_t objectIds[] = {kPlain, kGone};
    InitObjectAudioFX(built, object, objectIds, 2, false);
    object->ple_EffectChain[0]->GetEffectAt(0)->SetParameterValueById(0, 3.0f, false);

    ASSERT_EQ(SaveZezFile(built, (dir_ / "First.ZEZ").c_str(), 0), 1);
    zeztest::DeleteAllProjects();
    fxtest::UnregisterTestEffect(kGone); // a type this program cannot create

    ZezLoadResult result{};
    ProjektInfo* loaded = LoadZez((dir_ / "First.ZEZ").c_str(), 0, &result);
    ASSERT_NE(loaded, nullptr) << result.failure;
    IAudioEffect* master = loaded->pi_MasterEffects != nullptr ? loaded->pi_MasterEffects[0] : nullptr;
    ASSERT_NE(Last(master), nullptr);
    EXPECT_EQ(Last(master)->GetEffectType(), kRich);
    EXPECT_FLOAT_EQ(Last(master)->GetParameterValueById(1), 12.5f);
    SampleInfo* track = Track(loaded, 0);
    ASSERT_NE(track->si_EffectChains, nullptr);
    EXPECT_FLOAT_EQ(Last(track->si_EffectChains[0])->GetParameterValueById(2), -7.0f);
    auto* readObject = static_cast<PlayListEntry*>(GetHead(&Track(loaded, 1)->si_Objects));
    ASSERT_NE(readObject->ple_EffectChain, nullptr);
    IAudioEffect* objectChain = readObject->ple_EffectChain[0];
    ASSERT_EQ(objectChain->GetEffectCount(), 2);
    EXPECT_FLOAT_EQ(objectChain->GetEffectAt(0)->GetParameterValueById(0), 3.0f);
    EXPECT_NE(GetKeptSettings(objectChain->GetEffectAt(1)), nullptr);

    ASSERT_EQ(SaveZezFile(loaded, (dir_ / "Second.ZEZ").c_str(), 0), 1);
    // The same bytes, but for the path the header names (the file's own) and the time of
    // saving in the settings record.
    std::vector<char> first = Bytes("First.ZEZ");
    std::vector<char> second = Bytes("Second.ZEZ");
    constexpr size_t kPath = 20 + offsetof(ZezHeader, zh_Path);
    ASSERT_GT(first.size(), kPath + sizeof(ZezHeader::zh_Path));
    for (std::vector<char>* bytes : {&first, &second})
    {
        std::fill_n(bytes->begin() + kPath, sizeof(ZezHeader::zh_Path), '\0');
        const size_t settings = SettingsData(*bytes);
        ASSERT_NE(settings, 0u);
        std::fill_n(bytes->begin() + static_cast<std::ptrdiff_t>(settings + kSavedTime), 4, '\0');
    }
    EXPECT_TRUE(first == second);
}

// A room simulation's spectrum goes into a data file beside the project at the save, the file
// lists it, and a load hands it back to the effect.
TEST_F(EffectsProjectFile, EffectDataFilesTravelWithTheProject)
{
    constexpr int32_t kRoom = 240;
    fxtest::EffectRecipe room = fxtest::PlainRecipe(0);
    room.parameters = {{1021, "Index", -1.0f, 1000.0f, -1.0f, 0x20}};
    fxtest::RegisterTestEffect(kRoom, room);
    std::vector<zeztest::FixtureSource> files;
    if (!zeztest::WriteFixtureSources(dir_.string(), 44100, &files))
        GTEST_SKIP() << "sox cannot write the fixture's sources";
    ProjektInfo* built = zeztest::BuildFixtureProject(dir_.string(), 44100, files);
    ASSERT_NE(built, nullptr);
    ASSERT_NE(built->pi_SpectrumManager, nullptr);
    UpdateStoredProjectNames(built);
    InitProjectMasterChain(built);
    IAudioEffect* effect = CreateAudioEffect(kRoom, nullptr, 0);
    ASSERT_EQ(built->pi_MasterEffects[0]->AddEffect(effect), 0);
    int32_t index = -1;
    ASSERT_TRUE(built->pi_SpectrumManager->AcquireEffectFile(&index));
    const float spectrum[4] = {0.5f, -0.25f, 1.0f, 2.0f};
    ASSERT_TRUE(built->pi_SpectrumManager->WriteSpectrumFile(index, spectrum, spectrum, 16, 16));
    effect->SetParameterValueById(1021, static_cast<float>(index), false);

    const std::string path = std::string(built->pi_Folder) + built->pi_Name;
    ASSERT_EQ(SaveZezFile(built, path.c_str(), 0), 1);
    const std::string title = std::string(built->pi_Name).substr(0, std::string(built->pi_Name).rfind('.'));
    const fs::path data = dir_ / (title + "_I00_000.SCP");
    ASSERT_TRUE(fs::exists(data));
    EXPECT_EQ(fs::file_size(data), 32u);
    EXPECT_FALSE(fs::exists(dir_ / (title + "_I00_000.SCPTMP")));

    // The list as another reader sees it: LIST "spnl" holding one 276-byte "spne".
    std::vector<char> bytes = Bytes(built->pi_Name);
    const std::string needle = "spnl";
    const auto at = std::search(bytes.begin(), bytes.end(), needle.begin(), needle.end());
    ASSERT_NE(at, bytes.end());
    const size_t list = static_cast<size_t>(at - bytes.begin()) - 8;
    ASSERT_EQ(std::string(&bytes[list], 4), "LIST");
    ASSERT_EQ(std::string(&bytes[list + 12], 4), "spne");
    uint32_t size = 0;
    std::memcpy(&size, &bytes[list + 16], 4);
    ASSERT_EQ(size, 276u);
    const char* record = &bytes[list + 20];
    EXPECT_EQ(std::string(record), data.string());
    int32_t fields[4];
    std::memcpy(fields, record + 260, sizeof fields);
    EXPECT_EQ(fields[0], 2);     // parts
    EXPECT_EQ(fields[1], index); // index
    EXPECT_EQ(fields[2], 1);     // use count

    zeztest::DeleteAllProjects();
    EXPECT_TRUE(fs::exists(data)); // closing keeps what the saved project names
    ZezLoadResult result{};
    ProjektInfo* loaded = LoadZez(path.c_str(), 0, &result);
    ASSERT_NE(loaded, nullptr) << result.failure;
    ASSERT_NE(loaded->pi_SpectrumManager, nullptr);
    float back[4] = {};
    EXPECT_EQ(loaded->pi_SpectrumManager->ReadEffectFileData(index, back, 4, 0, 4, 2), 4);
    EXPECT_EQ(std::vector<float>(back, back + 4), std::vector<float>(spectrum, spectrum + 4));
    IAudioEffect* master = loaded->pi_MasterEffects != nullptr ? loaded->pi_MasterEffects[0] : nullptr;
    ASSERT_NE(Last(master), nullptr);
    EXPECT_EQ(Last(master)->GetParameterValueById(1021), static_cast<float>(index));
    // A second save under the same name changes no data file.
    ASSERT_EQ(SaveZezFile(loaded, path.c_str(), 0), 1);
    EXPECT_TRUE(fs::exists(data));
    EXPECT_FALSE(fs::exists(dir_ / (title + "_I00_001.SCP")));
    fxtest::UnregisterTestEffect(kRoom);
}

// A duplicate of an object shares its effects' data files: the copy counts as another user of
// each file, so that freeing either object keeps the file for the other.
TEST_F(EffectsProjectFile, ADuplicatedObjectCountsItsEffectDataFilesAgain)
{
    constexpr int32_t kRoom = 240;
    fxtest::EffectRecipe room = fxtest::PlainRecipe(0);
    room.parameters = {{1021, "Index", -1.0f, 1000.0f, -1.0f, 0x20}};
    fxtest::RegisterTestEffect(kRoom, room);
    std::vector<zeztest::FixtureSource> files;
    if (!zeztest::WriteFixtureSources(dir_.string(), 44100, &files))
        GTEST_SKIP() << "sox cannot write the fixture's sources";
    ProjektInfo* built = zeztest::BuildFixtureProject(dir_.string(), 44100, files);
    ASSERT_NE(built, nullptr);
    ASSERT_NE(built->pi_SpectrumManager, nullptr);
    SampleInfo* track = nullptr;
    PlayListEntry* object = nullptr;
    for (ListNode* t = GetHead(&built->pi_Tracks); t != nullptr && object == nullptr; t = GetSucc(t))
    {
        track = static_cast<SampleInfo*>(t);
        object = static_cast<PlayListEntry*>(GetHead(&track->si_Objects));
    }
    ASSERT_NE(object, nullptr);
    IAudioEffect* effect = FindOrCreateObjectChainEffect(object, kRoom, true, built);
    ASSERT_NE(effect, nullptr);
    int32_t index = -1;
    ASSERT_TRUE(built->pi_SpectrumManager->AcquireEffectFile(&index));
    effect->SetParameterValueById(1021, static_cast<float>(index), false);
    ASSERT_TRUE(AddEffectFileRefs(built, nullptr, object, nullptr));
    const int32_t users = built->pi_SpectrumManager->FindEntry(index)->refCount;

    for (ListNode* o = GetHead(&track->si_Objects); o != nullptr; o = GetSucc(o))
        static_cast<PlayListEntry*>(o)->ple_Flags &= ~halmora::edit::kObjSelected;
    object->ple_Flags |= halmora::edit::kObjSelected;
    const int32_t before = track->si_ObjectCount;
    halmora::edit::ApplyObjectOperationToTrack(built, track, 0, object->ple_EndZeit - object->ple_StartZeit,
                                               halmora::edit::kOpDuplicate);
    ASSERT_EQ(track->si_ObjectCount, before + 1);
    EXPECT_EQ(built->pi_SpectrumManager->FindEntry(index)->refCount, users + 1);
    zeztest::DeleteAllProjects();
    fxtest::UnregisterTestEffect(kRoom);
}
