#include "DeviceTestSupport.h"

#include "devices/AsioPairs.h"
#include "devices/DeviceServices.h"
#include "model/seams/PluginsServices.h"
#include "osal/ProgramPaths.h"
#include "platform/kernel/Threads.h"
#include "platform/kernel/Time.h"
#include "platform/msg/WinMessages.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

namespace
{
using namespace halmora;
using devicetest::Post;

constexpr const char* kMakerKey = "software\\onyra\\asio";
constexpr const char* kStandardKey = "software\\asio";

class AsioHostTest : public devicetest::DeviceFixture
{
protected:
    std::string LogText()
    {
        // The log folder is the folder of path 58.
        char reference[MAX_PATH] = {};
        GetProgramPath(58, reference, MAX_PATH);
        const std::string path(reference);
        return ReadFile(path.substr(0, path.rfind('/') + 1) + "Crash.log");
    }
    static int32_t CountMessage(const std::vector<Post>& posts, UINT message, WPARAM wParam)
    {
        int32_t n = 0;
        for (const Post& p : posts) n += p.message == message && p.wParam == wParam;
        return n;
    }
};

TEST_F(AsioHostTest, TheDriverListFollowsTheRegistryAndSkipsWhatIsNotOurs)
{
    const std::string simulated = FormatGuid(CLSID_HalmoraSimulatedAsio);
    const std::string longName(70, 'L');
    // Listed twice: once under the maker's key (first) and once under the standard key.
    WriteDriverEntry(kStandardKey, "Twice", simulated, "Twice Listed");
    WriteDriverEntry(kMakerKey, "Long", simulated, longName.c_str());
    WriteDriverEntry(kMakerKey, "NoClass", "", "Without class");
    WriteDriverEntry(kMakerKey, "BadClass", "{not-a-class-id}", "Bad class");
    const std::string stranger = "{11111111-2222-3333-4444-555555555555}";
    const std::string copy = root + "/halmora_asio.so";
    std::filesystem::copy_file(audio::AsioDriverModulePath(), copy);
    RegisterClassPath(stranger, copy);
    WriteDriverEntry(kMakerKey, "Stranger", stranger, "Outside the program");

    // Three drivers of ours are registered by the fixture under the maker's key.
    ASSERT_EQ(GetAsioDriverCount(), 5);
    char name[128];
    std::vector<std::string> names;
    for (int32_t i = 0; i < GetAsioDriverCount(); ++i)
    {
        GetAsioDriverName(i, name, sizeof name);
        names.push_back(name);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"Halmora ALSA", "Halmora JACK", "Halmora Simulated", longName,
                                               "Twice Listed"}));
    GetAsioDriverName(9, name, sizeof name);
    EXPECT_STREQ(name, "");
    EXPECT_EQ(GetAsioDriverEntryName(0, nullptr, 10), -5001);
    EXPECT_EQ(GetAsioDriverEntryName(9, name, 10), -5003);
    char cut[64];
    ASSERT_EQ(GetAsioDriverEntryName(3, cut, sizeof cut), 0);
    EXPECT_EQ(std::string(cut), std::string(60, 'L') + "...");
    const std::string log = LogText();
    for (const char* skipped : {"NoClass", "BadClass", "Stranger"})
        EXPECT_NE(log.find(std::string("\"") + skipped + "\" skipped"), std::string::npos) << skipped;

    // A long name loads only in its cut form.
    EXPECT_FALSE(LoadAsioDriverByName(longName.c_str()));
    EXPECT_TRUE(LoadAsioDriverByName(cut));
    EXPECT_EQ(GetCurrentAsioDriverEntry()->id, 3);
    IAsioDriver* again = nullptr;
    EXPECT_EQ(OpenAsioDriver(3, &again), -5002);
    RemoveCurrentAsioDriver();
    EXPECT_EQ(GetCurrentAsioDriverEntry(), nullptr);
}

TEST_F(AsioHostTest, AFailedLoadReopensThePreviousDriver)
{
    // A class the driver library does not serve: opening it fails.
    const std::string unserved = "{11111111-2222-3333-4444-666666666666}";
    RegisterClassPath(unserved, audio::AsioDriverModulePath());
    WriteDriverEntry(kMakerKey, "Unserved", unserved, "Unserved");
    ASSERT_TRUE(LoadAsioDriverByName("Halmora Simulated"));
    EXPECT_FALSE(LoadAsioDriverByName("Unserved"));
    ASSERT_NE(GetCurrentAsioDriverEntry(), nullptr);
    EXPECT_STREQ(GetCurrentAsioDriverEntry()->name, "Halmora Simulated");
    EXPECT_FALSE(LoadAsioDriverByName("No Such Driver"));
}

TEST_F(AsioHostTest, StartsRunsAThousandBlocksAndStops)
{
    SetAsioDriverName("");
    EXPECT_EQ(StartAsioDriver(), 0); // no driver named: no message
    EXPECT_EQ(ShowAsioControlPanel(), 0);
    SetAsioDriverName("Halmora Simulated");
    control->SetSetting("inputs", "4");
    control->SetSetting("outputs", "6");
    control->SetSetting("inputLatency", "100");
    control->SetSetting("outputLatency", "300");
    ASSERT_EQ(StartAsioDriver(), 1);
    const AsioEngine& e = GetAsioEngine();
    EXPECT_TRUE(IsAsioRunning());
    EXPECT_STREQ(e.driverName, "Halmora Simulated");
    EXPECT_EQ(e.inputBuffers, 4);
    EXPECT_EQ(e.outputBuffers, 6);
    EXPECT_EQ(e.bufferSize, 64);
    EXPECT_EQ(GetAsioSampleRate(), 48000);
    EXPECT_EQ(GetAsioBufferSize(1), 100);
    EXPECT_EQ(GetAsioBufferSize(2), 300);
    EXPECT_EQ(GetAsioBufferSize(3), 400);
    EXPECT_EQ(GetAsioBufferSize(4), 64);
    EXPECT_EQ(GetAsioBufferSize(9), 0);
    EXPECT_EQ(GetAsioOutputBits(), 16);
    EXPECT_EQ(AsioOutputChannelMap[5], 5);
    char pair[64];
    GetAsioChannelPairName(1, pair, sizeof pair, false);
    EXPECT_STREQ(pair, "Out 3+Out 4 (Halmora Simulated Out)");

    ASSERT_EQ(control->RunPeriods(1000), 1000);
    EXPECT_EQ(GetAsioFlags().processedSamples.load(), 64000 + 64); // and the dry pass
    EXPECT_EQ(GetAsioSamplePosition64(), 999 * 64);
    EXPECT_NE(GetAsioLastCallbackTime(), 0u);
    EXPECT_NE(e.driverThread.load(), 0u);
    EXPECT_NE(e.driverThread.load(), GetCurrentThreadId());
    EXPECT_EQ(e.lostBufferCount.load(), 0);
    EXPECT_EQ(CheckAsioLoop(), 1);

    EXPECT_EQ(StopAsioDriver(0), 1);
    EXPECT_FALSE(IsAsioRunning());
    EXPECT_EQ(e.driverThread.load(), 0u);
    EXPECT_EQ(StopAsioDriver(1), 0);
}

TEST_F(AsioHostTest, BuffersForTheSelectedPairsAndAtMost256Channels)
{
    control->SetSetting("inputs", "300");
    control->SetSetting("outputs", "8");
    const int32_t outputs[] = {0, 3};
    SetAsioPairSelection(false, outputs, 2);
    ASSERT_EQ(StartAsioDriver(), 1);
    EXPECT_EQ(GetAsioEngine().inputBuffers, 256);
    EXPECT_EQ(GetAsioEngine().outputBuffers, 4);
    EXPECT_EQ(AsioOutputChannelMap[1], 1);
    EXPECT_EQ(AsioOutputChannelMap[2], -1);
    EXPECT_EQ(AsioOutputChannelMap[6], 2);
    EXPECT_EQ(AsioInputChannelMap[255], 255);
    SetAsioPairSelection(false, nullptr, kAllAsioPairs);
}

TEST_F(AsioHostTest, AStalledLoopAndARateChangeRestartWithTheirLogTexts)
{
    ASSERT_EQ(StartAsioDriver(), 1);
    EXPECT_EQ(CheckAsioLoop(), 1); // no callback yet: a stall is not judged
    ASSERT_EQ(control->RunPeriods(3), 3);
    // The clock jumps 2.5 seconds past the last callback. The text gives the time since that
    // callback as the check read it: between what the clock said before and after the check
    // (a loaded machine may take a while between the callback and the check).
    const DWORD last = GetAsioLastCallbackTime();
    kernel::SetClockOffsetForTesting(2500);
    const DWORD before = timeGetTime() - last;
    EXPECT_EQ(CheckAsioLoop(), 0);
    const DWORD after = timeGetTime() - last;
    kernel::SetClockOffsetForTesting(0);
    EXPECT_TRUE(IsAsioRunning());
    const std::string log = LogText();
    constexpr const char* kStall = "Restart ASIO Loop - Last ASIO Call since ";
    const size_t at = log.rfind(kStall);
    ASSERT_NE(at, std::string::npos) << log;
    unsigned int since = 0;
    char unit[8] = "";
    ASSERT_EQ(std::sscanf(log.c_str() + at + std::strlen(kStall), "%u %7s", &since, unit), 2);
    EXPECT_STREQ(unit, "ms");
    EXPECT_GE(since, before);
    EXPECT_LE(since, after);
    EXPECT_GE(since, 2500u);

    control->SetSetting("rate.now", "96000");
    EXPECT_EQ(CheckAsioLoop(), 0);
    EXPECT_NE(LogText().find("Restart ASIO Loop -Sample Rate/Buffersize Change 48000 Hz 64 smpl -> 96000 Hz 64 smpl "),
              std::string::npos);
    EXPECT_EQ(GetAsioSampleRate(), 96000);
    EXPECT_EQ(CheckAsioLoop(), 1);
    control->SetSetting("rate.now", "1000"); // a rate of 1000 or less is not a change
    EXPECT_EQ(CheckAsioLoop(), 1);
}

TEST_F(AsioHostTest, TheResetRequestPostsTheCommandThatRestartsTheDriver)
{
    ASSERT_EQ(StartAsioDriver(), 1);
    TakePosts();
    EXPECT_EQ(control->SendHostMessage(kAsioResetRequest, 0), 1);
    const std::vector<Post> posts = TakePosts();
    ASSERT_EQ(CountMessage(posts, WM_COMMAND, kAsioResetCommand), 1);
    ResetAsioDriver();
    EXPECT_TRUE(IsAsioRunning());
    ASSERT_EQ(control->RunPeriods(2), 2);

    // With the short reset the same driver object is started again.
    SetFactorSetting(95, 1);
    const int32_t before = control->LiveInstances();
    ResetAsioDriver();
    EXPECT_TRUE(IsAsioRunning());
    EXPECT_EQ(control->LiveInstances(), before);
    ASSERT_EQ(control->RunPeriods(2), 2);

    // The driver's other messages.
    EXPECT_EQ(AsioMessage(kAsioSelectorSupported, kAsioBufferSizeChange, nullptr, nullptr), 0);
    EXPECT_EQ(AsioMessage(kAsioSelectorSupported, kAsioSupportsInputMonitor, nullptr, nullptr), 1);
    EXPECT_EQ(AsioMessage(kAsioEngineVersion, 0, nullptr, nullptr), 2);
    EXPECT_EQ(AsioMessage(kAsioSupportsTimeCode, 0, nullptr, nullptr), 1);
    EXPECT_TRUE(GetAsioFlags().supportsTimeCode.load());
    EXPECT_EQ(AsioMessage(77, 0, nullptr, nullptr), 0);
}

TEST_F(AsioHostTest, AFailedLoadSaysSoAndTheCrashGuardCanRefuseTheDriver)
{
    control->SetSetting("throw.start", "1");
    prompts.Expect(model::PromptKind::MessageBox, "Halmora Simulated loading failed.\n\nUnknown Error", {});
    EXPECT_EQ(StartAsioDriver(), 0);
    EXPECT_FALSE(IsAsioRunning());
    EXPECT_EQ(GetCurrentAsioDriverEntry(), nullptr);
    control->ClearSettings();
    control->SetSetting("buffer", "64");

    SetAsioDriverNameBeforeCrash("halmora simulated");
    SetOptionBits(4, kFlags4AsioDevice, true);
    prompts.Expect(model::PromptKind::TwoButton, "crash the last time while using this ASIO driver", {});
    EXPECT_EQ(EnsureAsioRunning(1), 0); // "&No": the driver is not used
    EXPECT_FALSE(IsAsioDeviceMode());
    EXPECT_FALSE(OptionBit(4, kFlags4LowLatencyMonitor));
    SetOptionBits(4, kFlags4AsioDevice, true);
    EXPECT_EQ(EnsureAsioRunning(0), 0); // asked once per run: the answer stands
    model::PromptAnswer yes;
    yes.result = 1;
    prompts.Expect(model::PromptKind::TwoButton, "Continue using this driver?", yes);
    EXPECT_EQ(AsioCrashGuard(1), 0);
    EXPECT_EQ(EnsureAsioRunning(0), 1);
    EXPECT_EQ(prompts.Remaining(), 0u);
}

TEST_F(AsioHostTest, TheForcedSecondStartResetsTheDriverOnce)
{
    SetFactorSetting(90, 1);
    GetAsioFlags().forcedSecondStartPending.store(true);
    ASSERT_EQ(EnsureAsioRunning(0), 1);
    EXPECT_EQ(CountMessage(TakePosts(), WM_COMMAND, kAsioResetCommand), 1);
    StopAsioDriver(0);
    ASSERT_EQ(EnsureAsioRunning(0), 1);
    EXPECT_EQ(CountMessage(TakePosts(), WM_COMMAND, kAsioResetCommand), 0);
}

// A plug-in host that makes the callback sleep: the stop must come back only after it.
std::atomic<bool> g_sleepingInside{false};
std::atomic<bool> g_sleepArmed{false};
void SleepingBlockStarts(int64_t, int32_t, int32_t slot, bool)
{
    if (slot != -1 || !g_sleepArmed.exchange(false))
        return;
    g_sleepingInside = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    g_sleepingInside = false;
}

TEST_F(AsioHostTest, StopDuringASleepingCallbackWaitsForItsEnd)
{
    control->SetSetting("clock", "paced");
    const auto previous = seams::ReplaceSlot(&seams::PluginsServices::blockStarts, &SleepingBlockStarts);
    ASSERT_EQ(StartAsioDriver(), 1);
    g_sleepArmed = true;
    for (int i = 0; i < 400 && !g_sleepingInside.load(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(g_sleepingInside.load());
    EXPECT_EQ(StopAsioDriver(1), 1);
    EXPECT_FALSE(g_sleepingInside.load());
    EXPECT_FALSE(GetAsioFlags().callbackBusy.load());
    EXPECT_EQ(GetAsioMixBuffer(), nullptr);
    seams::ReplaceSlot(&seams::PluginsServices::blockStarts, previous);
}

// The recording engine's answers for the lost-block tests: a recording takes input every block.
bool TakesInput(const AsioInputBlock&) { return true; }
bool Runs() { return true; }

TEST_F(AsioHostTest, LostBlocksByTheIntervalTestOrByTheDriversOwnReport)
{
    DeviceRecordClient recording{};
    recording.recordAsioInputs = &TakesInput;
    recording.recordingRuns = &Runs;
    OverrideRecordClient(recording);
    SetOptionBits(4, kFlags4AsioDevice, true);
    ASSERT_EQ(StartAsioDriver(), 1);
    ASSERT_EQ(control->RunPeriods(10), 10);
    EXPECT_EQ(GetAsioEngine().lostBufferCount.load(), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_EQ(control->RunPeriods(1), 1);
    EXPECT_EQ(GetAsioEngine().lostBufferCount.load(), 1);
    const std::vector<Post> posts = TakePosts();
    bool reported = false;
    for (const Post& p : posts)
        reported |= p.message == kDeviceStatusValueMessage && p.wParam == kStatusLostAsioBuffer && p.lParam == 1;
    EXPECT_TRUE(reported);
    char text[64];
    FormatDeviceStatusValue(kStatusLostAsioBuffer, 1, text, sizeof text);
    EXPECT_STREQ(text, "Lost ASIO Buffer: 1");

    // The driver reports its own dropped blocks: the interval test is not used.
    StopAsioDriver(0);
    SetAsioDroppedBufferAnswer(0x1234567);
    control->SetSetting("droppedBufferAnswer", std::to_string(0x1234567).c_str());
    SetFactorSetting(56, 0);
    ASSERT_EQ(StartAsioDriver(), 1);
    EXPECT_TRUE(GetAsioFlags().reportsDroppedBuffers.load());
    ASSERT_EQ(control->RunPeriods(10), 10);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_EQ(control->RunPeriods(1), 1);
    EXPECT_EQ(GetAsioEngine().lostBufferCount.load(), 0);
}
} // namespace
