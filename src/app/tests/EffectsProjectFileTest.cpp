// The effect arrays of a project's master, tracks and objects through the project file, read
// and written by the effect chain code that start-up installs: a load and a save give the same
// bytes, also for an effect whose type this program cannot create.
#include "app/EngineWiring.h"

#include "EffectTestKit.h"
#include "ProgramDataTest.h"
#include "ZezProjectFixture.h"

#include "effects/EffectSettings.h"
#include "effects/EffectSetup.h"
#include "model/base/ExecListOps.h"
#include "model/records/PlayListEntry.h"
#include "model/records/SampleInfo.h"
#include "projectio/ZezFile.h"
#include "projectio/ZezFormat.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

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
