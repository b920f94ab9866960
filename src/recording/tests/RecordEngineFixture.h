// What the record engine's tests share: the device fixture with a model store, simulated
// inputs fed from WAV files, one record unit opened, bound to a take, preloaded and started
// through the engine's own calls, the device run block by block with every MM_WIM_DATA handed to
// OnRecordBufferDone, and the take read back through sox.
#pragma once

#include "ModelProjectFixture.h"
#include "RecordTestSupport.h"

#include "devices/DiskCache.h"
#include "devices/OverviewBuilder.h"
#include "devices/RecordCache.h"
#include "devices/WaveIn.h"
#include "model/records/SiExtension.h"
#include "model/records/StorePools.h"
#include "model/store/SampleRecords.h"
#include "model/store/VPointer.h"
#include "osal/ProgramPaths.h"
#include "osal/seams/AppServices.h"
#include "platform/testing/ToolRunner.h"
#include "recording/RecordEngine.h"
#include "recording/DeviceRecordClient.h"
#include "recording/RecordInputs.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace recordenginetest
{
using namespace halmora;

constexpr int32_t kInPeriod = 256;
constexpr int32_t kInPeriodsPerDeviceBuffer = 4096 / kInPeriod;

// The folder the takes of the running test go into (the "Paths" folder settings answer it).
inline std::string& TakeFolder()
{
    static std::string folder;
    return folder;
}

class RecordEngineFixture : public devicetest::DeviceFixture
{
protected:
    void SetUp() override
    {
        DeviceFixture::SetUp();
        // Pool blocks are never given back (they live as long as the program): the pools stay
        // reachable after the test.
        static auto* keptPools = new std::vector<std::unique_ptr<StorePools>>;
        keptPools->push_back(std::make_unique<StorePools>());
        modelproject::StartModelStore(store, *keptPools->back());
        SetOptionBits(4, kFlags4AsioDevice, false);
        SetOptionBits(4, kFlags4ExtensibleWave, true);
        ClearRecordUnits();
        ResetRecordSession();
        SetRecordFormatFlags(0);
        halmora::seams::Install(halmora::ProvidedRecordingServices());
        halmora::RegisterRecordingWithDevices();
        SetRecordOverflowSpares(0);
        // Takes go into the test's folder.
        TakeFolder() = root + "/takes/";
        seams::AppServices app = seams::App(); // the device fixture's main frame stays
        app.folderSetting = [](const char*) { return TakeFolder(); };
        seams::Install(app);
    }
    void TearDown() override
    {
        for (int32_t i = 0; i < 8; ++i)
            if (RecordUnit* u = GetRecordUnit(i); u->ru_BufCount || u->ru_hWaveIn)
                CloseAudioInUnit(u);
        // The cache forgets the takes before their samples go (start-up chains this into the
        // model's track release; the fixture does not run start-up).
        for (ProjektInfo* p : takes)
        {
            for (ListNode* n = GetHead(&p->pi_Tracks); n; n = GetSucc(n))
                ReleaseSampleCache(static_cast<SampleInfo*>(n));
            DeleteProjekt(p);
        }
        ExitWaveInLayer();
        ClearRecordUnits();
        audio::ResetWaveDevices();
        g_ProjectStore = nullptr;
        seams::Reset<seams::AppServices>();
        DeviceFixture::TearDown();
    }
    // Simulated wave-in devices, each fed by its own WAV file.
    void InputDevices(const std::vector<std::pair<std::string, int32_t>>& files)
    {
        std::vector<audio::WaveDeviceSpec> specs;
        for (size_t i = 0; i < files.size(); ++i)
        {
            audio::WaveDeviceSpec spec{"In " + std::to_string(i), "simulated", files[i].second, true, {}};
            spec.settings.Set("buffer", std::to_string(kInPeriod));
            spec.settings.Set("inputs", std::to_string(files[i].second));
            spec.settings.Set("inputFile", files[i].first);
            specs.push_back(spec);
        }
        audio::SetWaveInDevices(specs);
        store.sb_WaveInDevCount = static_cast<LONG>(specs.size());
        RebuildRecordInputMaps();
    }
    // Opens, binds, preloads and starts unit `index` on input `input` the way a recording does.
    RecordUnit* StartUnit(int32_t index, int32_t input, int32_t rate, int32_t bits, uint32_t mode, int32_t sides,
                          bool side0 = true, bool side1 = false)
    {
        RecordUnit* u = GetRecordUnit(index);
        u->ru_SideOn[0] = side0 ? 1 : 0;
        u->ru_SideOn[1] = side1 ? 1 : 0;
        u->ru_Lead = index == 0 ? 1 : 0;
        EXPECT_EQ(OpenAudioInUnit(u, rate, bits, mode | RU_MODE_OPENED, sides, input, devicetest::TestMainFrame(), 4096, 4,
                                  0, 0),
                  1);
        EXPECT_EQ(OpenAudioInProject(u, 0, nullptr, -1, 0), 1);
        for (ProjektInfo* p : u->ru_PI)
            if (p && std::find(takes.begin(), takes.end(), p) == takes.end())
                takes.push_back(p);
        EXPECT_EQ(PreLoadAudioInUnit(u, 2), 1);
        GetRecordSession().recordRunning.store(true);
        EXPECT_EQ(StartAIU(u, 0), 1);
        return u;
    }
    // Hands the MM_WIM_DATA posts to the engine as the main frame does; how many there were.
    int32_t Deliver()
    {
        int32_t n = 0;
        for (const devicetest::Post& p : TakePosts())
            if (p.message == MM_WIM_DATA)
            {
                ++n;
                OnRecordBufferDone(reinterpret_cast<HWAVEIN>(p.wParam), reinterpret_cast<WAVEHDR*>(p.lParam));
            }
            else
                others.push_back(p);
        return n;
    }
    // Every device buffer is back at its device: the worker has copied all it was given (a
    // buffer still on its way would be dropped by the reset of the stop).
    static bool DeviceBuffersBack()
    {
        return GetQueuedDeviceBuffers() == 0 && GetOutstandingDeviceBuffers() % kDeviceBuffersPerUnit == 0;
    }
    // Device buffers on the unit's wave-in device, each handed on to the engine.
    void RunDeviceBuffers(RecordUnit* u, int32_t buffers)
    {
        for (int32_t b = 0; b < buffers; ++b)
        {
            ASSERT_EQ(audio::RunWaveInPeriods(u->ru_hWaveIn, kInPeriodsPerDeviceBuffer), kInPeriodsPerDeviceBuffer);
            ASSERT_TRUE(recordtest::WaitFor(DeviceBuffersBack));
            Deliver();
            ASSERT_TRUE(recordtest::WaitFor([u] { return RecordOverflowSparesReady(u); }));
        }
        ASSERT_TRUE(recordtest::WaitFor(DeviceBuffersBack));
        Deliver();
    }
    // The stop of a recording: the units stop, what they hold is processed, the takes are written.
    void StopUnits(const std::vector<RecordUnit*>& units)
    {
        for (RecordUnit* u : units)
            StopAudioInUnit(u);
        while (Deliver() > 0)
        {
        }
        GetRecordSession().recordRunning.store(false);
        FlushRecordCache();
    }
    // The values of the take's first overview level.
    static std::vector<float> OverviewValues(SampleInfo* take)
    {
        std::vector<float> values;
        SampleInfo* level = take->si_Linked;
        if (!level || level->si_Length <= 0)
            return values;
        VPointer* r = CreateVPointer(level, 0, VP_READ, level->si_ValueSize, __FILE__, __LINE__, 1, nullptr);
        if (!r)
            return values;
        for (int64_t i = 0; i < level->si_Length; ++i)
            values.push_back(ReadSampleRaw(r));
        FreeVPointer(r, __FILE__, __LINE__);
        return values;
    }
    // The overview grown while recording equals the one rebuilt from the take's file, once the
    // take has its final size.
    static void ExpectOverviewAsRebuilt(RecordUnit* u, int32_t side, const std::string& what)
    {
        SampleInfo* take = u->ru_SI[side];
        ASSERT_TRUE(take && take->si_Linked) << what;
        SetSampleSize(take, u->ru_Written[side], 0, 0, 0);
        const std::vector<float> recorded = OverviewValues(take);
        const int64_t pairs = (take->si_ProcFlags & SIP_MINMAX_PAIRS) ? 2 : 1;
        EXPECT_EQ(static_cast<int64_t>(recorded.size()), u->ru_Written[side] / 128 * pairs) << what;
        EXPECT_TRUE(std::any_of(recorded.begin(), recorded.end(), [](float v) { return v != 0.0f; })) << what;
        BuildSampleOverview(u->ru_PI[side], take, take->si_Length);
        const std::vector<float> rebuilt = OverviewValues(take);
        ASSERT_EQ(rebuilt.size(), recorded.size()) << what;
        const auto diff = std::mismatch(rebuilt.begin(), rebuilt.end(), recorded.begin());
        EXPECT_TRUE(diff.first == rebuilt.end())
            << what << " side " << side << ": value " << (diff.first - rebuilt.begin()) << " of " << rebuilt.size()
            << " is " << (diff.first == rebuilt.end() ? 0.0f : *diff.second) << ", rebuilt "
            << (diff.first == rebuilt.end() ? 0.0f : *diff.first);
    }
    static std::string TakePath(const RecordUnit* u, int32_t side)
    {
        return u->ru_SI[side] && u->ru_SI[side]->si_Extension ? u->ru_SI[side]->si_Extension->ext_FileName : "";
    }
    // The take's samples as sox reads them, as raw little-endian values of `bits` (32: floats).
    static std::optional<std::vector<uint8_t>> SoxRaw(const std::string& path, int32_t bits)
    {
        std::vector<std::string> args{"sox", "-D", path, "-t", "raw", "-e",
                                      bits == 32 ? "floating-point" : "signed-integer", "-b", std::to_string(bits),
                                      "-"};
        auto out = halmora::testing::RunTool(args);
        if (!out)
            return std::nullopt;
        return std::vector<uint8_t>(out->begin(), out->end());
    }

    ProjectStore store{};
    std::vector<ProjektInfo*> takes;
    std::vector<devicetest::Post> others;
};
} // namespace recordenginetest
