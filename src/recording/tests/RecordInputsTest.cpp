#include "recording/AsioRecordInputs.h"
#include "osal/PathUtils.h"
#include "recording/RecordInputs.h"
#include "recording/RecordEngine.h"

#include "devices/AsioEngine.h"
#include "devices/DeviceOptions.h"
#include "devices/DeviceServices.h"
#include "devices/EngineClient.h"
#include "recording/RecordTrackSwitches.h"
#include "playback/DeviceClient.h"
#include "model/records/ProjectStore.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "model/base/SettingsTable.h"
#include "platform/audio/AsioDriver.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace
{
using namespace halmora;

int64_t g_freeBytes = 0;
bool FreeBytes(const char*, int64_t* bytes)
{
    *bytes = g_freeBytes;
    return true;
}

class RecordInputsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/halmora-recording-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        root = pattern;
        ::setenv("XDG_CONFIG_HOME", root.c_str(), 1);
        ::setenv("XDG_DATA_HOME", root.c_str(), 1);
        model::ResetSettingsTable();
        model::SetSettingsProgramProfile((root + "/program.ini").c_str());
        LoadSettingsTable("", 0);
        ResetDeviceOptions();
        RegisterPlaybackWithDevices();
        ResetRecordSession();
        ClearRecordUnits();
        g_ProjectStore = &store;
        SetOptionBits(4, kFlags4AsioDevice, false);
    }
    void TearDown() override
    {
        g_ProjectStore = nullptr;
        GetAsioEngine().inputChannels = 0;
        ResetEngineClient();
        model::SetSettingsProgramProfile(nullptr);
        model::ResetSettingsTable();
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
    std::string root;
    ProjectStore store{};
};

TEST_F(RecordInputsTest, LogicalInputsMapToDevicesWithTheirFallBacks)
{
    store.sb_WaveInDevCount = 3;
    RebuildRecordInputMaps();
    EXPECT_EQ(MapRecordInput(5), 2); // past the last input: the last one
    EXPECT_EQ(MapRecordInput(1), 1);
    EXPECT_EQ(MapRecordInput(-1), -1);
    EXPECT_EQ(GetRecordInputCount(), 3);
    EXPECT_EQ(GetRecordInputRecord(-1), nullptr);
    EXPECT_EQ(GetRecordInputRecord(200), nullptr);
    EXPECT_NE(GetRecordInputRecord(2), nullptr);

    // ASIO without a driver name: nothing visible, every look-up falls back to entry 0.
    SetOptionBits(4, kFlags4AsioDevice, true);
    GetAsioEngine().inputChannels = 8;
    SetAsioDriverName("");
    RebuildRecordInputMaps();
    EXPECT_EQ(GetRecordInputCount(), 0);
    EXPECT_EQ(MapRecordInput(6), 6);
    EXPECT_EQ(GetRecordInputRecord(3)->rd_Flags, 1u); // beyond the visible count
    SetAsioDriverName("Halmora Simulated");
    RebuildRecordInputMaps();
    EXPECT_EQ(GetRecordInputCount(), 8);
    RefreshUnitDevices();
    EXPECT_EQ(GetRecordUnit(7)->ru_Device.load(), 7);
    GetAsioEngine().inputChannels = 0;
    RebuildRecordInputMaps();
    EXPECT_EQ(MapRecordInput(3), 0);
}

TEST_F(RecordInputsTest, ATracksUnitAndTheSmallQueries)
{
    SampleInfo track{};
    track.si_RecInput = 255;
    EXPECT_EQ(GetTrackRecordUnit(nullptr, &track), GetRecordUnit(255));
    track.si_RecInput = 300;
    EXPECT_EQ(GetTrackRecordUnit(nullptr, &track), nullptr);
    track.si_RecInput = -1;
    EXPECT_EQ(GetTrackRecordUnit(nullptr, &track), GetRecordUnit(0));
    // A bus track in low-latency monitoring records through its own unit.
    store.sb_WaveInDevCount = 4;
    RebuildRecordInputMaps();
    SetFactorSetting(320, 1);
    // Low-latency monitoring through the driver path (device type, monitoring and path bits).
    SetOptionBits(4, 0x20000 | 0x40000 | 0x100000, true);
    ProjektInfo project{};
    project.pi_Kind = PI_KIND_ZEZ;
    track.si_TypeFlags = SITY_SUBMIX_BUS;
    track.si_Number = 3;
    EXPECT_EQ(GetTrackRecordUnit(&project, &track), GetRecordUnit(GetRecordInputCount() + 3));
    SetOptionBits(4, 0x20000 | 0x40000 | 0x100000, false);

    const int32_t modes[][2] = {{0, SI_REC_MONO_MIX}, {3, SI_REC_LEFT}, {4, SI_REC_RIGHT}, {2, SI_REC_STEREO}, {1, SI_REC_STEREO}};
    for (const auto& m : modes)
        EXPECT_EQ(ChannelModeToInputSelection(m[0]), m[1]) << m[0];
    track.si_RecChannelMode = SI_REC_RIGHT;
    EXPECT_EQ(IsRightInputTrack(&track), 1);

    EXPECT_EQ(GetRecordMode(), 0);
    GetRecordSession().selectedRecordMode.store(3);
    EXPECT_EQ(GetRecordMode(), 0);
    SetOptionBits(1, 0x4, true);
    EXPECT_EQ(GetRecordMode(), 3);

    SetFreeBytesProbeForTesting(&FreeBytes);
    // Stereo 16-bit takes (the record dialog's channel mode while no track is armed): 4 bytes a frame.
    SetRecordFormatFlags(0);
    WritePrivateProfileStringA("Record", "Mono", "1", model::SettingsProgramProfile());
    int64_t total = 0;
    g_freeBytes = 4LL * 1000000;
    EXPECT_EQ(GetFreeRecordSamples(nullptr, &total), 0);
    EXPECT_EQ(total, g_freeBytes);
    g_freeBytes = 4LL * 2097152;
    EXPECT_EQ(GetFreeRecordSamples(nullptr, &total), 1048576);
    SetFreeBytesProbeForTesting(nullptr);

    model::WriteSettingsInt(nullptr, "Record", "RecordWhilePlayOffset", 123);
    EXPECT_EQ(GetRecordLatency(nullptr, nullptr), 123); // outside ASIO: the offset alone
}

TEST_F(RecordInputsTest, PunchAndRecordStateQueries)
{
    SampleInfo track{};
    track.si_RecInput = 0;
    track.si_TrackFlags = SIT_RECORD_ARMED;
    RecordUnit* unit = GetRecordUnit(0);
    EXPECT_EQ(IsTrackRecording(&track), 0); // nothing records
    GetRecordSession().recordRunning.store(true);
    EXPECT_EQ(IsTrackRecording(&track), 1);
    SetOptionBits(1, 0x4, true);
    GetRecordSession().selectedRecordMode.store(2);
    EXPECT_EQ(IsTrackRecording(&track), 0); // with a record mode only while punched in
    unit->ru_Punch[0].rp_State = RU_PUNCH_RECORDING;
    EXPECT_EQ(IsTrackRecording(&track), 1);

    EXPECT_EQ(IsPunchRecording(nullptr, &track, 0), 1);
    unit->ru_Punch[0].rp_Flags = RU_PUNCH_HIDE_INSIDE;
    EXPECT_EQ(IsPunchRecording(nullptr, &track, 1), 0);
    unit->ru_Punch[0].rp_State = 0;
    unit->ru_Punch[0].rp_Flags = RU_PUNCH_SHOW_OUTSIDE;
    EXPECT_EQ(IsPunchRecording(nullptr, &track, 1), 1);
    EXPECT_EQ(IsPunchRecording(nullptr, &track, 0), 0);
    GetRecordSession().recordStateWord.store(0x80);
    EXPECT_EQ(IsPunchRecording(nullptr, nullptr, 0), 0);
    EXPECT_EQ(GetRecordSession().recordStateWord.load() & 0x80, 0u);

    // Input monitoring: the option words and the monitoring lock decide first.
    SetOptionWord(1, 0);
    SetOptionBits(3, 0x2, true);
    GetRecordSession().recordRunning.store(false);
    EXPECT_EQ(IsTrackInputMonitored(&track, 2), 1);
    EXPECT_EQ(IsTrackInputMonitored(&track, 0), 0); // session bit 28 clear
    GetRecordSession().sessionFlags.store(0x10000000u);
    EXPECT_EQ(IsTrackInputMonitored(&track, 0), 1);
    GetRecordSession().monitoringLock.store(true);
    EXPECT_EQ(IsTrackInputMonitored(&track, 0), 0);
    EXPECT_EQ(IsTrackInputMonitored(nullptr, 0), 1);
    EXPECT_EQ(NeedsSoftwareMonitoring(), 1);
    GetRecordSession().monitoringLock.store(false);
    EXPECT_EQ(NeedsSoftwareMonitoring(), 0);
    SetOptionBits(3, 0x2, false);
    EXPECT_EQ(IsTrackInputMonitored(&track, 2), 0);
}

// A block of two 16-bit input pairs (driver channels 6..9), the pairs 3 and 4.
struct InputBlock
{
    int16_t data[4][8] = {};
    AsioBufferInfo buffers[4] = {};
    AsioChannelInfo channels[4] = {};
    float mix[16] = {}, worker[16] = {};
    AsioInputBlock Block(bool preRecord)
    {
        for (int32_t c = 0; c < 4; ++c)
        {
            for (int32_t f = 0; f < 8; ++f) data[c][f] = static_cast<int16_t>(100 * (c + 1) + f);
            buffers[c] = AsioBufferInfo{kAsioTrue, 6 + c, {data[c], data[c]}};
            channels[c].type = kAsioInt16Lsb;
        }
        return AsioInputBlock{8, 0, 4, buffers, channels, mix, worker, 0, false, preRecord};
    }
};

TEST_F(RecordInputsTest, InputPairsGoToTheFirstUnitOfTheirPairIntoItsPreRecordRing)
{
    InputBlock input;
    // Units 3 and 4 hold pre-recorded data for pairs 3 and 4; unit 2 is a track's own unit.
    std::vector<uint8_t> ring3(40), ring4(40), ring2(40);
    auto arm = [](RecordUnit* u, int32_t device, std::vector<uint8_t>& ring, int32_t channels) {
        u->ru_Device.store(device);
        u->ru_PreBuf = ring.data();
        u->ru_PreSize = static_cast<int32_t>(ring.size());
        u->ru_PreFill.store(1);
        u->ru_Channels = channels;
        u->ru_BytesPerSample = 2;
        u->ru_PreStart[0] = u->ru_PreStart[1] = -1;
    };
    arm(GetRecordUnit(2), 4, ring2, 2);
    GetRecordUnit(2)->ru_Flags.store(RU_F_TRACK_OWN);
    arm(GetRecordUnit(3), 3, ring3, 2);
    arm(GetRecordUnit(4), 4, ring4, 1);
    EXPECT_FALSE(RecordAsioInputs(input.Block(true)));
    // Pair 3 (stereo unit): interleaved, 8 frames of 4 bytes wrap the 40-byte ring after 10 frames.
    int16_t stereo[20];
    std::memcpy(stereo, ring3.data(), 40);
    for (int32_t f = 0; f < 8; ++f)
    {
        EXPECT_EQ(stereo[2 * f], 100 + f);
        EXPECT_EQ(stereo[2 * f + 1], 200 + f);
    }
    EXPECT_EQ(GetRecordUnit(3)->ru_PreFill.load(), 33);
    EXPECT_EQ(GetRecordUnit(3)->ru_PreWrite.load(), 32);
    // Pair 4 (mono unit, not the track's own unit 2): the left, with the right averaged in.
    int16_t mono[8];
    std::memcpy(mono, ring4.data(), 16);
    for (int32_t f = 0; f < 8; ++f)
        EXPECT_EQ(mono[f], (300 + f) / 2 + (400 + f) / 2);
    EXPECT_EQ(ring2[0], 0);
    // A second block wraps the stereo ring.
    RecordAsioInputs(input.Block(true));
    EXPECT_EQ(GetRecordUnit(3)->ru_PreWrite.load(), 24);
    EXPECT_EQ(GetRecordUnit(3)->ru_PreFill.load(), 40);
    std::memcpy(stereo, ring3.data(), 40);
    EXPECT_EQ(stereo[0], 102);
}

TEST_F(RecordInputsTest, ALostBlockMarksTheLeadUnit)
{
    RecordUnit* lead = GetRecordUnit(5);
    lead->ru_Lead = 1;
    lead->ru_State.store(RU_STATE_STARTED);
    lead->ru_RecLen[0] = 48000;
    lead->ru_Recorded = 1000;
    lead->ru_StartPos = 96000;
    ProjektInfo multitrack{};
    multitrack.pi_Kind = 2;
    lead->ru_Proj = &multitrack;
    LostBufferMark mark;
    ASSERT_TRUE(RecordLostBufferMark(&mark));
    EXPECT_EQ(mark.unit, 5);
    EXPECT_EQ(mark.errorNumber, 0);
    EXPECT_EQ(mark.takeLength, 48000);
    EXPECT_EQ(mark.projectPosition, 97000);
    ASSERT_TRUE(RecordLostBufferMark(&mark));
    EXPECT_EQ(mark.errorNumber, 1);
    SetOptionBits(1, 0x10, true); // only while the record state has bits 0x6
    EXPECT_FALSE(RecordLostBufferMark(&mark));
}
} // namespace

// The punch toggle asks the record-stop question only while that question is switched on;
// otherwise the track punches out (-1).
TEST_F(RecordInputsTest, PunchStopAsksOnlyWithTheRecordStopQuestionOn)
{
    const uint32_t flags7 = GetOptionWord(7), flags11 = GetOptionWord(11);
    const struct
    {
        bool question;   // "Flags11" bit 1
        bool noDialog;   // "Flags7" bit 2
        bool asks;
    } cases[] = {{false, false, false}, {true, false, true}, {true, true, false}};
    for (const auto& c : cases)
    {
        SetOptionBits(11, 0x2, c.question);
        SetOptionBits(7, 0x4, c.noDialog);
        EXPECT_EQ(ConfirmPunchStop(nullptr) >= 0, c.asks);
    }
    SetOptionWord(7, flags7);
    SetOptionWord(11, flags11);
}
