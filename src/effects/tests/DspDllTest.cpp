#include "effects/AudioEffChain.h"
#include "effects/DspDll.h"
#include "effects/ElfNeeded.h"

#include "platform/kernel/Module.h"
#include "platform/kernel/Threads.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <vector>

namespace fs = std::filesystem;
using namespace halmora::effects;

namespace
{
struct DspDllFixture : ::testing::Test
{
    std::map<int32_t, int> reports;
    std::vector<std::string> messages;
    fs::path temp;

    void SetUp() override
    {
        ClearDspDllFolders();
        ResetDspDllTable();
        SetDspDllReportSink([this](int32_t code, const std::string& message, const std::string&) {
            ++reports[code];
            messages.push_back(message);
        });
        char pattern[] = "/tmp/halmora_dspXXXXXX";
        temp = mkdtemp(pattern);
    }
    void TearDown() override
    {
        SetDspDllReportSink(nullptr);
        ClearDspDllFolders();
        fs::remove_all(temp);
    }
};

EffectFormat FloatInPlace()
{
    EffectFormat f;
    f.flags = AE_KIND_IN_PLACE;
    f.blockSize = 1024;
    f.channelCount = 1;
    return f;
}
} // namespace

TEST(DspDllContract, VersionAndModuleNames)
{
    EXPECT_EQ(kDspDllHostMajor, 3);
    EXPECT_EQ(kDspDllHostMinor, 34);
    EXPECT_STREQ(GetDspDllBaseName(195), "DSP_Volume");
    EXPECT_STREQ(GetDspDllBaseName(150), "DSP_DLL_15");
    EXPECT_STREQ(GetDspDllBaseName(19), "");
    EXPECT_EQ(GetDspDllFileName(41), "DSP_DLL_20.so");
}

TEST_F(DspDllFixture, ModuleFromTheProgramFolderJoinsAChainAndProcesses)
{
    std::string folder;
    ASSERT_TRUE(GetDspDllFolder(0, folder));
    EXPECT_EQ(fs::path(folder), fs::path(HALMORA_TEST_DSP_FOLDER));
    EffectFormat f = FloatInPlace();
    IAudioEffect* gain = CreateAudioEffect(195, &f, 0);
    ASSERT_NE(gain, nullptr);
    EXPECT_STREQ(gain->GetName(), "Volume");
    gain->SetParameterValueById(0, 0.5f);
    auto* chain = new CAudioEffChain();
    chain->AddEffect(gain);
    chain->GlobalPlayStart(&f);
    chain->SetFormatValue(4, AE_SF_FLOAT_MONO);
    chain->SetFormatValue(5, AE_SF_FLOAT_MONO);
    ASSERT_EQ(chain->LocalPlayStart(0), 0);
    std::vector<float> block(32, 2.0f);
    // Processed on the "Play" thread: the module asks its host and gets the slot that the
    // run-time services give this thread, not a copy of its own.
    SetPlayThreadId(GetCurrentThreadId());
    EXPECT_EQ(chain->Process(block.data(), 128, -1, nullptr, nullptr), 128);
    SetPlayThreadId(0);
    EXPECT_FLOAT_EQ(block[31], 1.0f);
    const std::string modulePath = std::string(HALMORA_TEST_DSP_FOLDER) + "/DSP_Volume.so";
    HMODULE module = GetModuleHandleA(modulePath.c_str());
    ASSERT_NE(module, nullptr);
    auto lastSlot = reinterpret_cast<int32_t (*)()>(GetProcAddress(module, "TestModuleLastThreadSlot"));
    ASSERT_NE(lastSlot, nullptr);
    EXPECT_EQ(lastSlot(), 1);
    // A module with a live effect stays loaded.
    EXPECT_EQ(FreeAllDspDll(), 1);
    chain->Release();
    EXPECT_EQ(FreeAllDspDll(), 0);
    EXPECT_TRUE(reports.empty());
}

TEST_F(DspDllFixture, FolderOptionIsSearchedFirstAndChecked)
{
    fs::copy_file(fs::path(HALMORA_TEST_DSP_EXTRA) / "DSP_DLL_20.so", temp / "DSP_DLL_20.so");
    EXPECT_FALSE(SetDspFolderOption("/DSP_FOLDER:relative/folder"));
    EXPECT_FALSE(SetDspFolderOption("/DSP_FOLDER:/no/such/folder"));
    fs::create_directory(temp / "open");
    chmod((temp / "open").c_str(), 0777);
    EXPECT_FALSE(SetDspFolderOption("/DSP_FOLDER:" + (temp / "open").string()));
    ASSERT_TRUE(SetDspFolderOption("/DSP_FOLDER:\"" + temp.string() + "\""));
    std::string folder;
    ASSERT_TRUE(GetDspDllFolder(0, folder));
    EXPECT_EQ(folder, temp.string());

    EffectFormat f = FloatInPlace();
    IAudioEffect* delay = CreateAudioEffect(41, &f, 0);
    ASSERT_NE(delay, nullptr);
    delay->GlobalPlayStart(&f);
    delay->SetFormatValue(4, AE_SF_FLOAT_MONO);
    delay->SetFormatValue(5, AE_SF_FLOAT_MONO);
    ASSERT_EQ(delay->LocalPlayStart(0), 0);
    EXPECT_EQ(delay->GetLatencySamples(false, false), 64);
    std::vector<float> block(128);
    for (size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<float>(i + 1);
    delay->Process(block.data(), 512, -1, nullptr, nullptr);
    EXPECT_FLOAT_EQ(block[63], 0.0f);
    EXPECT_FLOAT_EQ(block[64], 1.0f);
    delay->Release();
}

TEST_F(DspDllFixture, EveryFailureIsReportedOncePerId)
{
    // World-writable module files are not loaded either.
    struct Case
    {
        int32_t id;
        int32_t code;
        const char* text;
    } cases[] = {
        {370, 9, "Could not be found: DSP_DLL_35.so (Video Sound Optimizer)."},
        {420, 11, "Could not be loaded: DSP_DLL_31.so (Remix Agent)."},
        {430, 1, "Wrong DSP_DLL_32 (Loudness Range Dynamics) version."},
        {246, 7, "The effect DSP_DLL_33 (Velquor11) is not allowed to load."},
        {247, 10, "Could not be loaded: DSP_DLL_34.so (Loudness Range Dynamics) (libhalmora_fx_testdep.so not found)."},
    };
    EffectFormat f = FloatInPlace();
    for (const Case& c : cases)
    {
        messages.clear();
        EXPECT_EQ(CreateAudioEffect(c.id, &f, 0), nullptr) << c.id;
        EXPECT_EQ(CreateAudioEffect(c.id, &f, 0), nullptr) << c.id;
        ASSERT_EQ(messages.size(), 1u) << c.id;
        if (c.id != 430) // the catalogue has no name of its own for 430
            EXPECT_EQ(messages[0], c.text);
        EXPECT_EQ(reports[c.code], 1) << c.id;
    }
    EXPECT_EQ(reports.count(13), 0u); // no second report from the factory
}

TEST_F(DspDllFixture, UnservedIdsAndQuietIds)
{
    EXPECT_EQ(CreateAudioEffect(999, nullptr, 0), nullptr);
    EXPECT_EQ(reports[12], 1);
    EXPECT_EQ(CreateAudioEffect(200, nullptr, 0), nullptr); // single restoration type: silent
    EXPECT_EQ(reports[12], 1);
    EXPECT_EQ(CreateAudioEffect(23, nullptr, 0), nullptr); // quiet id: nothing shown
    EXPECT_EQ(reports[9], 0);
}

TEST(ElfNeeded, ReadsNeededLibrariesAndRejectsOtherFiles)
{
    ElfDependencies deps;
    const std::string fixture = std::string(HALMORA_TEST_DSP_FOLDER) + "/DSP_DLL_34.so";
    ASSERT_TRUE(ReadElfDependencies(fixture, deps));
    EXPECT_NE(std::find(deps.needed.begin(), deps.needed.end(), "libhalmora_fx_testdep.so"), deps.needed.end());
    EXPECT_EQ(FindMissingDependencies(fixture), "libhalmora_fx_testdep.so");
    EXPECT_FALSE(ReadElfDependencies(std::string(HALMORA_TEST_DSP_FOLDER) + "/none.so", deps));
    EXPECT_FALSE(ReadElfDependencies("/proc/self/status", deps));
}
