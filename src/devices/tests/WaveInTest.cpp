// Wave-in devices and the record fill buffers: a WAV through a simulated input reaches the
// record engine's buffers in fill order and bit for bit, through the MME worker and through ASIO
// input pair 0, also when the engine is slow (overflow, nothing lost); a full worker queue;
// multichannel inputs split into pairs (a pair stopped while a block is split keeps it whole);
// flushes; the memory rule of the overflow.
#include "RecordTestSupport.h"

#include "devices/AsioEngine.h"
#include "devices/DeviceServices.h"
#include "devices/RecordFillBuffers.h"
#include "devices/WaveIn.h"
#include "devices/WaveOut.h"
#include "model/base/EngineLocks.h"
#include "model/records/ProjectStore.h"
#include "model/store/SampleStoreSeams.h"
#include "osal/LogWriter.h"
#include "platform/msg/WindowTable.h"
#include "recording/DeviceRecordClient.h"
#include "recording/RecordInputs.h"
#include "osal/seams/AppServices.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

namespace
{
using namespace halmora;
using namespace recordtest;

constexpr int32_t kPeriod = 256;                       // frames of one simulated period
constexpr int32_t kPeriodsPerDeviceBuffer = 4096 / kPeriod;
HWND TestWindow() { return reinterpret_cast<HWND>(static_cast<intptr_t>(0x7E57)); }

// Units 0..n by device index: the recording code's input map in small.
RecordUnit* UnitOfDevice(int32_t device) { return device >= 0 && device < 16 ? GetRecordUnit(device) : nullptr; }

// Holds the worker in the middle of splitting a block between pairs: armed with a unit, the
// peak update of that unit's copy (the worker is inside the block, under the device lock) says
// so and waits until it is let go.
std::atomic<RecordUnit*> g_splitHoldUnit{nullptr};
std::atomic<bool> g_splitHeld{false};
std::atomic<bool> g_splitGo{false};
void HoldSplitAtPeaks(RecordUnit* unit, const uint8_t*, int32_t)
{
    if (unit != g_splitHoldUnit.load())
        return;
    g_splitHoldUnit.store(nullptr);
    g_splitHeld.store(true);
    WaitFor([] { return g_splitGo.load(); });
}

class WaveInTest : public devicetest::DeviceFixture
{
protected:
    void SetUp() override
    {
        DeviceFixture::SetUp();
        g_ProjectStore = &store;
        SetOptionBits(4, kFlags4AsioDevice, false);
        SetOptionBits(4, kFlags4ExtensibleWave, true);
        ClearRecordUnits();
        ResetRecordSession();
        DeviceRecordClient r{};
        r.findUnitByDevice = &UnitOfDevice;
        r.updateRecordPeaks = &HoldSplitAtPeaks;
        OverrideRecordClient(r);
        SetRecordOverflowSpares(0);
    }
    void TearDown() override
    {
        g_splitHoldUnit.store(nullptr);
        g_splitGo.store(true);
        // The tests' record buffers are gone: the devices close without handing anything over.
        for (int32_t i = 0; i < 16; ++i)
            if (RecordUnit* u = GetRecordUnit(i); u->ru_hWaveIn && u->ru_hWaveIn != AsioWaveInHandle())
                CloseWaveInDevice(u);
        ExitWaveInLayer();
        ClearRecordUnits();
        audio::ResetWaveDevices();
        g_ProjectStore = nullptr;
        DeviceFixture::TearDown();
    }
    // Simulated input devices, each fed by its own WAV file.
    void InputDevices(const std::vector<std::pair<std::string, int32_t>>& files)
    {
        std::vector<audio::WaveDeviceSpec> specs;
        for (size_t i = 0; i < files.size(); ++i)
        {
            audio::WaveDeviceSpec spec{"In " + std::to_string(i), "simulated", files[i].second, true, {}};
            spec.settings.Set("buffer", std::to_string(kPeriod));
            spec.settings.Set("inputs", std::to_string(files[i].second));
            spec.settings.Set("inputFile", files[i].first);
            specs.push_back(spec);
        }
        audio::SetWaveInDevices(specs);
        store.sb_WaveInDevCount = static_cast<LONG>(specs.size());
    }
    static WAVEFORMATEX Stereo16()
    {
        return WAVEFORMATEX{WAVE_FORMAT_PCM, 2, 48000, 192000, 4, 16, 0};
    }
    RecordUnit* OpenUnit(int32_t index, int32_t device)
    {
        RecordUnit* u = GetRecordUnit(index);
        u->ru_Device.store(device);
        WAVEFORMATEX f = Stereo16();
        HWAVEIN h = nullptr;
        EXPECT_EQ(OpenWaveInDevice(u, &h, device, &f, CALLBACK_FUNCTION, 0), MMSYSERR_NOERROR);
        u->ru_State.store(RU_STATE_STARTED);
        return u;
    }
    // Runs whole device buffers on the device of a unit (the one that opened it), waiting for
    // the worker to give each batch back (a device without a queued buffer would lose its
    // input). The worker's queue is empty as soon as it takes the last buffer: it is done with
    // them once it holds none of the unit's.
    void RunDeviceBuffers(RecordUnit* u, int32_t buffers, const std::vector<TestRecordEngine*>& engines)
    {
        for (int32_t b = 0; b < buffers; ++b)
        {
            ASSERT_EQ(audio::RunWaveInPeriods(u->ru_hWaveIn, kPeriodsPerDeviceBuffer), kPeriodsPerDeviceBuffer);
            ASSERT_TRUE(WaitFor([u] { return u->ru_QueuedHeaders.load() == 0; }));
            DeliverPosts(TakePosts(), engines);
            // Faster than real time: the keeper gets the moment it would have had.
            ASSERT_TRUE(WaitFor([u] { return RecordOverflowSparesReady(u); }));
        }
    }
    // The unit's device stops: what it holds is handed over as the engine gives buffers back.
    void Finish(RecordUnit* u, const std::vector<TestRecordEngine*>& engines)
    {
        ASSERT_EQ(ResetWaveIn(u), MMSYSERR_NOERROR);
        while (DeliverPosts(TakePosts(), engines) > 0)
        {
        }
    }
    ProjectStore store{};
};

TEST_F(WaveInTest, AWavThroughTheWorkerReachesTheBuffersInOrderAlsoWhenTheEngineIsSlow)
{
    constexpr int64_t kFrames = 24 * 4096;
    ASSERT_TRUE(WritePatternWav(root + "/in.wav", kFrames, 2));
    InputDevices({{root + "/in.wav", 2}});
    // Two buffers of 3000 bytes (not a divisor of the device's blocks). For the first half the
    // engine holds on to what it gets, so nearly everything goes into overflow nodes.
    RecordUnit* u = GetRecordUnit(0);
    TestRecordEngine engine(u, 2, 3000, 2, 2, TestWindow());
    u = OpenUnit(0, 0);
    engine.GiveAllBuffers();
    ASSERT_EQ(StartWaveIn(u, 0), 0);
    EXPECT_EQ(GetOutstandingDeviceBuffers(), kDeviceBuffersPerUnit);
    engine.Hold(true);
    RunDeviceBuffers(u, 12, {&engine});
    EXPECT_GT(GetRecordOverflowMemSize(), 12 * 16384);
    EXPECT_EQ(engine.Handed(), 2u) << "only the two buffers went out; the rest waits in nodes";
    // The engine catches up while the device goes on: the nodes come in turn as buffers come back.
    engine.Hold(false);
    engine.Release();
    RunDeviceBuffers(u, 12, {&engine});
    Finish(u, {&engine});
    const std::vector<uint8_t> recorded = engine.Recorded();
    ASSERT_EQ(recorded.size(), static_cast<size_t>(kFrames * 4));
    EXPECT_TRUE(recorded == PatternBytes(kFrames, 2)) << "the bytes arrive as the device delivered them";
    EXPECT_EQ(u->ru_Drops.load(), 0);
}

TEST_F(WaveInTest, TheWorkerQueueHoldsEveryDeviceBufferThatCanBeOut)
{
    // Six stereo devices, six buffers each: with the worker held at the device lock, 33 and more
    // finished buffers wait in its queue and none is lost.
    std::vector<std::pair<std::string, int32_t>> files;
    for (int32_t d = 0; d < 6; ++d)
    {
        files.emplace_back(root + "/in" + std::to_string(d) + ".wav", 2);
        ASSERT_TRUE(WritePatternWav(files.back().first, 6 * 4096, 2));
    }
    InputDevices(files);
    std::vector<std::unique_ptr<TestRecordEngine>> engines;
    std::vector<TestRecordEngine*> all;
    for (int32_t d = 0; d < 6; ++d)
    {
        engines.push_back(std::make_unique<TestRecordEngine>(GetRecordUnit(d), 4, 16384, 2, 2, TestWindow()));
        all.push_back(engines.back().get());
        OpenUnit(d, d);
        engines.back()->GiveAllBuffers();
        StartWaveIn(GetRecordUnit(d), 0);
    }
    {
        LockListAccess deviceLock(true, kDeviceLock);
        for (int32_t d = 0; d < 6; ++d)
            ASSERT_EQ(audio::RunWaveInPeriods(GetRecordUnit(d)->ru_hWaveIn, 6 * kPeriodsPerDeviceBuffer),
                      6 * kPeriodsPerDeviceBuffer);
        EXPECT_GE(GetQueuedDeviceBuffers(), 33);
    }
    ASSERT_TRUE(WaitFor([] { return GetQueuedDeviceBuffers() == 0; }));
    for (int32_t d = 0; d < 6; ++d)
        Finish(GetRecordUnit(d), all);
    for (int32_t d = 0; d < 6; ++d)
    {
        EXPECT_EQ(GetRecordUnit(d)->ru_Drops.load(), 0);
        EXPECT_TRUE(engines[d]->Recorded() == PatternBytes(6 * 4096, 2)) << "device " << d;
    }
}

std::mutex g_statusMutex;
std::vector<std::string> g_runningStatus;
std::vector<LostBufferMark> g_placedMarks;
void CaptureRunningStatus(int32_t pane, const char* text, uint32_t)
{
    std::lock_guard<std::mutex> lock(g_statusMutex);
    if (pane == 1)
        g_runningStatus.emplace_back(text);
}
void CaptureLostMark(const LostBufferMark& mark)
{
    std::lock_guard<std::mutex> lock(g_statusMutex);
    g_placedMarks.push_back(mark);
}

TEST_F(WaveInTest, BuffersWaitingForTheWorkerAreShownAndAllSixWaitingMarkALoss)
{
    // While a recording runs and the worker is held at the device lock, every finished device
    // buffer from the second on shows how many wait; with all six waiting the device has none
    // left, which marks a loss. The worker then takes them all: nothing recorded is missing.
    ASSERT_TRUE(WritePatternWav(root + "/in.wav", 6 * 4096, 2));
    InputDevices({{root + "/in.wav", 2}});
    RecordUnit* u = GetRecordUnit(0);
    TestRecordEngine engine(u, 4, 16384, 2, 2, TestWindow());
    u = OpenUnit(0, 0);
    engine.GiveAllBuffers();
    StartWaveIn(u, 0);
    {
        std::lock_guard<std::mutex> lock(g_statusMutex);
        g_runningStatus.clear();
        g_placedMarks.clear();
    }
    seams::ReplaceSlot(&seams::AppServices::statusPaneText, &CaptureRunningStatus);
    DeviceRecordClient marks{};
    marks.placeLostBufferMarkers = &CaptureLostMark;
    OverrideRecordClient(marks);
    GetRecordSession().recordRunning.store(true);
    {
        LockListAccess deviceLock(true, kDeviceLock);
        ASSERT_EQ(audio::RunWaveInPeriods(u->ru_hWaveIn, 6 * kPeriodsPerDeviceBuffer), 6 * kPeriodsPerDeviceBuffer);
    }
    ASSERT_TRUE(WaitFor([u] { return u->ru_QueuedHeaders.load() == 0; }));
    GetRecordSession().recordRunning.store(false);
    EXPECT_EQ(PlaceQueuedLostBufferMarks(), 1);
    {
        std::lock_guard<std::mutex> lock(g_statusMutex);
        EXPECT_EQ(g_runningStatus, (std::vector<std::string>{"Record Buf: 2/6   Err: 0", "Record Buf: 3/6   Err: 0",
                                                             "Record Buf: 4/6   Err: 0", "Record Buf: 5/6   Err: 0",
                                                             "Record Buf: 6/6   Err: 1"}));
        ASSERT_EQ(g_placedMarks.size(), 1u);
        EXPECT_EQ(g_placedMarks[0].unit, 0);
        EXPECT_EQ(g_placedMarks[0].errorNumber, 0);
    }
    EXPECT_EQ(u->ru_Drops.load(), 1);
    DeliverPosts(TakePosts(), {&engine});
    Finish(u, {&engine});
    EXPECT_TRUE(engine.Recorded() == PatternBytes(6 * 4096, 2));
}

TEST_F(WaveInTest, AFourChannelDeviceIsSplitIntoItsPairs)
{
    constexpr int64_t kFrames = 4 * 4096;
    ASSERT_TRUE(WritePatternWav(root + "/quad.wav", kFrames, 4));
    InputDevices({{root + "/quad.wav", 4}});
    InitMultiChannelMMERecord();
    ASSERT_EQ(store.sb_WaveInPairCount, 1);
    ASSERT_TRUE(GetInputPortEntry(1)->dp_MultiFlags & kPortIsPair);
    char name[64];
    ASSERT_EQ(GetWaveInDeviceName(1, nullptr, name), MMSYSERR_NOERROR);
    EXPECT_STREQ(name, "In 0 (3+4)");

    // Both units record through the shared device; the device's own unit is the master.
    TestRecordEngine first(GetRecordUnit(0), 4, 16384, 2, 2, TestWindow());
    TestRecordEngine second(GetRecordUnit(1), 4, 16384, 2, 2, TestWindow());
    GetRecordUnit(0)->ru_Flags.store(0x1000);
    ChooseMultiChannelRecordMasters();
    EXPECT_TRUE(GetRecordUnit(0)->ru_Flags.load() & 0x800);
    RecordUnit* a = OpenUnit(0, 0);
    RecordUnit* b = OpenUnit(1, 1);
    EXPECT_EQ(a->ru_hWaveIn, b->ru_hWaveIn) << "one open of the device for both pairs";
    first.GiveAllBuffers();
    second.GiveAllBuffers();
    StartWaveIn(a, 0);
    StartWaveIn(b, 0);
    RunDeviceBuffers(a, 3, {&first, &second});
    // The second pair is reset while the worker splits the last block (held after the first
    // pair's copy): the reset waits for the block, which reaches both pairs whole.
    g_splitGo.store(false);
    g_splitHeld.store(false);
    g_splitHoldUnit.store(a);
    ASSERT_EQ(audio::RunWaveInPeriods(a->ru_hWaveIn, kPeriodsPerDeviceBuffer), kPeriodsPerDeviceBuffer);
    ASSERT_TRUE(WaitFor([] { return g_splitHeld.load(); }));
    std::thread reset([b] { ResetWaveIn(b); });
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
    while (!(b->ru_Flags.load() & RU_F_DEVICE_RESET) && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_FALSE(b->ru_Flags.load() & RU_F_DEVICE_RESET) << "stopped while the worker is inside a block";
    g_splitGo.store(true);
    reset.join();
    Finish(a, {&first, &second});
    const std::vector<uint8_t> quad = PatternBytes(kFrames, 4);
    std::vector<uint8_t> pair0, pair1;
    for (int64_t f = 0; f < kFrames; ++f)
    {
        pair0.insert(pair0.end(), quad.begin() + f * 8, quad.begin() + f * 8 + 4);
        pair1.insert(pair1.end(), quad.begin() + f * 8 + 4, quad.begin() + f * 8 + 8);
    }
    EXPECT_TRUE(first.Recorded() == pair0) << "pair 1 is channels 0 and 1";
    EXPECT_TRUE(second.Recorded() == pair1) << "pair 2 is channels 2 and 3";
    CloseWaveInDevice(b);
    EXPECT_EQ(CloseWaveInDevice(a), MMSYSERR_NOERROR);
    EXPECT_EQ(a->ru_hWaveIn, nullptr);
}

TEST_F(WaveInTest, AsioInputPairZeroFillsItsUnitBitForBit)
{
    constexpr int32_t kBlocks = 40; // periods of 64 frames
    audio::WavData wav{2, 48000, kAsioInt16Lsb, PatternBytes(kBlocks * 64, 2)};
    ASSERT_TRUE(audio::WriteWavFile(root + "/asio.wav", wav));
    control->SetSetting("inputs", "2");
    control->SetSetting("inputFile", (root + "/asio.wav").c_str());
    SetOptionBits(4, kFlags4AsioDevice, true);
    halmora::RegisterRecordingWithDevices();
    ASSERT_EQ(StartAsioDriver(), 1);
    RecordUnit* u = GetRecordUnit(0);
    TestRecordEngine engine(u, 3, 1000, 2, 2, TestWindow());
    u->ru_Device.store(0);
    WAVEFORMATEX f = Stereo16();
    ASSERT_EQ(OpenWaveInDevice(u, nullptr, 0, &f, CALLBACK_FUNCTION, 0), MMSYSERR_NOERROR);
    EXPECT_EQ(u->ru_hWaveIn, AsioWaveInHandle());
    engine.GiveAllBuffers();
    u->ru_State.store(RU_STATE_STARTED);
    GetRecordSession().recordRunning.store(true);
    for (int32_t b = 0; b < kBlocks; ++b)
    {
        ASSERT_EQ(control->RunPeriods(1), 1);
        DeliverPosts(TakePosts(), {&engine});
    }
    StopWaveIn(u);
    DeliverPosts(TakePosts(), {&engine});
    GetRecordSession().recordRunning.store(false);
    const std::vector<uint8_t> recorded = engine.Recorded();
    ASSERT_GE(recorded.size(), static_cast<size_t>(kBlocks * 64 * 4 - 64 * 4));
    // The driver's first block may come before the unit started: the recorded bytes are the
    // input from some block on, to its end.
    const std::vector<uint8_t> input = PatternBytes(kBlocks * 64, 2);
    EXPECT_TRUE(std::equal(recorded.begin(), recorded.end(), input.end() - static_cast<ptrdiff_t>(recorded.size())));
    CloseWaveInDevice(u);
    SetOptionBits(4, kFlags4AsioDevice, false);
}

TEST_F(WaveInTest, AFlushHandsPartlyFilledAndEmptyBuffersWithTheirByteCounts)
{
    RecordUnit* u = GetRecordUnit(3);
    TestRecordEngine engine(u, 3, 1000, 2, 2, TestWindow());
    ClearRecordOverflow(u);
    engine.GiveAllBuffers();
    int32_t space = 0;
    uint8_t* p = IO_GetRecordFillBuffer(u, &space);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(space, 1000);
    std::memset(p, 7, 600);
    IO_ReturnRecordFillBuffer(u, p, 600);
    // A pointer of another buffer changes nothing.
    uint8_t foreign[8];
    p = IO_GetRecordFillBuffer(u, &space);
    EXPECT_EQ(space, 400);
    IO_ReturnRecordFillBuffer(u, foreign, 8);
    FlushRecordFillBuffers(u);
    std::vector<uint32_t> counts;
    for (const devicetest::Post& post : TakePosts())
        if (post.message == MM_WIM_DATA)
            counts.push_back(reinterpret_cast<WAVEHDR*>(post.lParam)->dwBytesRecorded);
    std::sort(counts.begin(), counts.end());
    EXPECT_EQ(counts, (std::vector<uint32_t>{0, 0, 600}));
}

TEST_F(WaveInTest, EscapeBeyondThirtyTwoMegabytesEndsTheRecordingAndKeepsWhatIsHeld)
{
    // 40 MiB of spare nodes of 64 KiB, Escape held while this program is in front: the keeper
    // makes no more nodes once the spares run low, logs the abort and asks the engine to stop;
    // the unit still takes its input into the spares and nothing it took is dropped.
    // The key and foreground tables are set before the keeper starts and put back after it
    // ended (they are start-up tables, read by the keeper without a lock); Escape goes down
    // through the test's own flag.
    static std::atomic<bool> escapeDown{false};
    escapeDown.store(false);
    StopRecordOverflowKeeper();
    msg::WindowLayerHooks keys{};
    keys.asyncKeyState = [](int vk) -> SHORT {
        return vk == 0x1B && escapeDown.load() ? static_cast<SHORT>(0x8000) : 0;
    };
    msg::SetWindowLayerHooks(keys);
    const auto foreground = seams::ReplaceSlot(&seams::AppServices::isForegroundProcess, +[] { return true; });
    RecordUnit* u = GetRecordUnit(2);
    TestRecordEngine engine(u, 2, 65536, 2, 2, TestWindow());
    SetRecordOverflowSpares(640);
    ClearRecordOverflow(u);
    engine.GiveAllBuffers();
    engine.Hold(true);
    ASSERT_GT(GetRecordOverflowMemSize(), 40ll << 20);
    escapeDown.store(true);
    const std::vector<uint8_t> block = PatternBytes(16384, 2);
    int64_t taken = 0;
    while (!GetRecordSession().forcedStop.load() && taken < (int64_t{60} << 20))
    {
        int32_t space = 0;
        uint8_t* p = IO_GetRecordFillBuffer(u, &space);
        ASSERT_NE(p, nullptr) << "the spares take the input while the recording ends";
        const int32_t n = std::min<int32_t>(space, static_cast<int32_t>(block.size()));
        std::memcpy(p, block.data(), static_cast<size_t>(n));
        IO_ReturnRecordFillBuffer(u, p, n);
        taken += n;
        if (taken % (4 << 20) == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(10)); // the keeper's turn
    }
    StopRecordOverflowKeeper();
    seams::ReplaceSlot(&seams::AppServices::isForegroundProcess, foreground);
    msg::SetWindowLayerHooks(msg::WindowLayerHooks{});
    EXPECT_TRUE(GetRecordSession().forcedStop.load());
    EXPECT_TRUE(GetRecordSession().overload.load());
    EXPECT_EQ(u->ru_Drops.load(), 0);
    // The stop: everything taken reaches the engine.
    u->ru_Flags.fetch_or(RU_F_DEVICE_STOPPED);
    FlushRecordFillBuffers(u);
    engine.Hold(false);
    engine.Release();
    while (DeliverPosts(TakePosts(), {&engine}) > 0)
    {
    }
    EXPECT_EQ(static_cast<int64_t>(engine.Recorded().size()), taken);
    ClearRecordOverflow(u);
    SetRecordOverflowSpares(0);
}

TEST_F(WaveInTest, TheOverflowMemoryRule)
{
    constexpr int64_t MiB = 1048576;
    struct Case
    {
        int64_t inUse;
        int64_t physical;
        int64_t pageFile;
        int32_t drops;
        bool stopKey;
        bool allowed;
    } cases[] = {
        {32 * MiB, 0, 0, 9, true, true},             // within 32 MiB nothing is asked
        {40 * MiB, 4096 * MiB, 4096 * MiB, 0, false, true},
        {40 * MiB, 4096 * MiB, 4096 * MiB, 0, true, false}, // Escape held: the recording ends
        {40 * MiB, 4096 * MiB, 4096 * MiB, 3, false, false},
        {40 * MiB, 4096 * MiB, 200 * MiB, 0, false, false},
        {40 * MiB, 100000, 4096 * MiB, 0, false, false},
        {256 * MiB, 4096 * MiB, 4096 * MiB, 0, false, false},
    };
    for (const Case& c : cases)
    {
        OverflowMemoryState s;
        s.inUse = c.inUse;
        s.freePhysical = c.physical;
        s.freePageFile = c.pageFile;
        s.drops = c.drops;
        s.stopKeyHeld = c.stopKey;
        EXPECT_EQ(MayMakeOverflowNode(s, 65536), c.allowed) << c.inUse / MiB << " MiB, drops " << c.drops;
    }
}
} // namespace
