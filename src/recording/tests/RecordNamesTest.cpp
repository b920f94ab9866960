// Record names and take numbers, take file names of multitrack recordings, and the record
// units of a multitrack recording: which track opens which unit and side.
#include "RecordEngineFixture.h"

#include "model/program/CurrentProject.h"
#include "model/projects/ProjektCreate.h"
#include "recording/RecordMultiUnits.h"
#include "recording/RecordBlockInternal.h"
#include "recording/RecordNames.h"
#include "platform/profile/PrivateProfile.h"
#include "model/base/SettingsTable.h"

#include <fstream>

namespace
{
using namespace recordenginetest;


class RecordNamesTest : public RecordEngineFixture
{
protected:
    ProjektInfo* Zez(int32_t tracks)
    {
        ProjektInfo* p = modelproject::NewChannelProject(tracks, 48000, 0, root + "/", channels);
        zez.push_back(p);
        return p;
    }
    ProjektInfo* Wave(const char* name, DWORD flags)
    {
        char file[MAX_PATH];
        char dir[MAX_PATH];
        std::snprintf(file, sizeof file, "%s", name);
        std::snprintf(dir, sizeof dir, "%s/", root.c_str());
        NewProjekt r{};
        r.np_Kind = PI_KIND_WAVE;
        r.np_Tracks = 1;
        r.np_SampleRate = 48000;
        r.np_Bits = 16;
        r.np_SampleFlags = NPS_HARD_DISK | NPS_WAVE_FILES | flags;
        r.np_Options = NPO_NEVER_REUSE;
        r.np_Name = file;
        r.np_ProjektDir = dir;
        ProjektInfo* p = CreateProjekt(&r);
        takes.push_back(p);
        return p;
    }
    void TearDown() override
    {
        for (ProjektInfo* p : zez)
            modelproject::DeleteChannelProject(p);
        RecordEngineFixture::TearDown();
    }
    std::vector<std::unique_ptr<MixerChannel>> channels;
    std::vector<ProjektInfo*> zez;
};

TEST_F(RecordNamesTest, NumbersInNames)
{
    struct Case
    {
        const char* text;
        int32_t number, format, where;
        const char* after;
        int32_t result;
    };
    const Case cases[] = {
        {"Take7", -2, 2, 1, "Take08", 8},   {"Take 12b", -1, 0, 0, "Take 12b", 12}, {"Vocal", -2, 2, 1, "Vocal", -1},
        {"Vocal", -1, 2, 2, "Vocal", -1},   {"A12B3", 5, 3, 0, "A005B3", 5},        {"A12B3", -1, 0, 2, "A", -1},
        {"A12B3", -1, 0, 4, "A12", -1},     {"Mix_09", 10, 0, 1, "Mix_10", 10},
    };
    for (const Case& c : cases)
    {
        char text[64];
        std::snprintf(text, sizeof text, "%s", c.text);
        EXPECT_EQ(ReplaceNumberInName(text, sizeof text, c.number, c.format, c.where), c.result) << c.text;
        EXPECT_STREQ(text, c.after) << c.text;
    }
    EXPECT_EQ(GetTakeNumberOfName("take12"), 12);
    EXPECT_EQ(GetTakeNumberOfName("Take"), 0);
    EXPECT_EQ(GetTakeNumberOfName("MyTake3"), 0);
    char text[16] = "Take";
    AppendTakeNumber(text, sizeof text, 7);
    EXPECT_STREQ(text, "Take07");
    SetOptionBits(7, 1u << 22, true);
    AppendTakeNumber(text, sizeof text, 7);
    EXPECT_STREQ(text, "Take07007");
}

TEST_F(RecordNamesTest, HdpNamesAndTheUniqueRecordName)
{
    ProjektInfo* mono = Wave("Song.wav", 0);
    char out[MAX_PATH] = "";
    BuildHdpFileName(mono, "/rec/Song.zez", out, 3, 2, 0, nullptr);
    EXPECT_STREQ(out, "/rec/Song_03M.HDP");
    BuildHdpFileName(mono, "/rec/Song.zez", out, 3, 0, 0, nullptr);
    EXPECT_STREQ(out, "/rec/Song_03M.RAP");
    ProjektInfo* stereo = Wave("Duo.wav", SI_STEREO);
    BuildHdpFileName(stereo, "/rec/Song.zez", out, 0, 2, 0, nullptr);
    EXPECT_STREQ(out, "/rec/Song_00.HDP");

    SetRecordFileName("Vocal07.wav");
    MakeUniqueRecordName(0);
    EXPECT_STREQ(GetRecordFileName(), "Vocal07.wav") << "nothing open has the name";
    Wave("Vocal07.wav", 0);
    MakeUniqueRecordName(0);
    EXPECT_STREQ(GetRecordFileName(), "Vocal00.wav");
    Wave("Vocal00.wav", 0);
    SetRecordFileName("Vocal07.wav");
    MakeUniqueRecordName(0);
    EXPECT_STREQ(GetRecordFileName(), "Vocal01.wav");
}

TEST_F(RecordNamesTest, TakeFileNamesOfAMultitrackRecording)
{
    ProjektInfo* p = Zez(3);
    SampleInfo* first = GetTrackByIndex(p, 0);
    SetTrackName(first, "Ti.tle");
    SetRecordFormatFlags(kRecordFormat24);
    char name[MAX_PATH] = "";
    MakeTakeFileName(p, name, 0, RU_MODE_DISK, 0, 0);
    EXPECT_STREQ(name, "Title_M24.HDP");
    EXPECT_STREQ(first->si_Name, "Title") << "the track loses its dots too";
    SetRecordFormatFlags(kRecordFormat32);
    MakeTakeFileName(p, name, 0, RU_MODE_DISK, 1, 0);
    EXPECT_STREQ(name, "Title_32.HDP");
    MakeTakeFileName(p, name, 0, RU_MODE_RAM, 1, 0);
    EXPECT_STREQ(name, "Title_32.rap");

    // Each take in a new file: numbered by the take, counted on while a file is there.
    SetRecordFormatFlags(0);
    SetOptionBits(4, kRecordFlags4EachTakeNewFile, true);
    p->pi_TakeNumber = 3;
    MakeTakeFileName(p, name, 0, RU_MODE_DISK, 0, 1);
    EXPECT_STREQ(name, "Title_M_T003.HDP");
    char folder[MAX_PATH];
    GetRecordFolder(p, folder);
    std::filesystem::create_directories(folder);
    std::ofstream(std::string(folder) + "Title_M_T003.wav") << "x";
    MakeTakeFileName(p, name, 0, RU_MODE_DISK, 0, 1);
    EXPECT_STREQ(name, "Title_M_01_T003.HDP");
    std::ofstream(std::string(folder) + "Title_M_01_T003.wav") << "x";
    MakeTakeFileName(p, name, 0, RU_MODE_DISK, 0, 1);
    EXPECT_STREQ(name, "Title_M_02_T003.HDP");

    // Without numbering and nothing open of the name, a file that is there does not count.
    SetOptionBits(4, kRecordFlags4EachTakeNewFile, false);
    std::ofstream(std::string(folder) + "Title_M.wav") << "x";
    MakeTakeFileName(p, name, 0, RU_MODE_DISK, 0, 0);
    EXPECT_STREQ(name, "Title_M.HDP");
}

TEST_F(RecordNamesTest, AShortFileThatIsNoWaveFileIsDeletedAShortWaveFileIsKept)
{
    ProjektInfo* p = Zez(1);
    SetTrackName(GetTrackByIndex(p, 0), "Gtr");
    char folder[MAX_PATH];
    GetRecordFolder(p, folder);
    std::filesystem::create_directories(folder);
    const std::string path = std::string(folder) + "Gtr_M.HDP";
    std::ofstream(path) << "not audio";
    EXPECT_EQ(FindPhysicalProjectForThisMultiTrack(p, 1, 0, nullptr, RU_MODE_DISK, 0, 1), nullptr);
    EXPECT_FALSE(std::filesystem::exists(path));
    std::ofstream(path) << "RIFF\x10";
    EXPECT_EQ(FindPhysicalProjectForThisMultiTrack(p, 1, 0, nullptr, RU_MODE_DISK, 0, 1), nullptr);
    EXPECT_TRUE(std::filesystem::exists(path)) << "a RIFF file is someone's audio";
}

TEST_F(RecordNamesTest, FrameBytesOfTheArmedTracks)
{
    ProjektInfo* p = Zez(4);
    for (int32_t i = 0; i < 3; ++i)
    {
        SampleInfo* t = GetTrackByIndex(p, i);
        t->si_TrackFlags |= SIT_RECORD_ARMED;
        t->si_RecChannelMode = SI_REC_LEFT;
    }
    SetRecordFormatFlags(kRecordFormat24);
    int32_t disk = -1, ram = -1, track = -1;
    GetRecordFrameBytes(p, &disk, &ram, &track);
    EXPECT_EQ(disk, 9);
    EXPECT_EQ(ram, 0);
    EXPECT_EQ(track, 3);
    SampleInfo* first = nullptr;
    EXPECT_EQ(FirstRecordTrack(p, &first), 0);
    EXPECT_EQ(first, GetTrackByIndex(p, 0));
}

TEST_F(RecordNamesTest, TracksShareUnitsByInputAndSide)
{
    ProjektInfo* p = Zez(5);
    store.sb_WaveInDevCount = 4;
    RebuildRecordInputMaps();
    struct Track
    {
        int32_t input;
        LONG mode;
    };
    const Track setup[] = {{0, SI_REC_LEFT}, {0, SI_REC_RIGHT}, {0, SI_REC_LEFT}, {1, SI_REC_STEREO}, {1, SI_REC_LEFT}};
    for (int32_t i = 0; i < 5; ++i)
    {
        SampleInfo* t = GetTrackByIndex(p, i);
        t->si_TrackFlags |= SIT_RECORD_ARMED;
        t->si_RecInput = setup[i].input;
        t->si_RecChannelMode = setup[i].mode;
    }
    int32_t channels = 0;
    ASSERT_EQ(AssignRecordInputs(p, 0, &channels), 1);
    EXPECT_EQ(channels, 6) << "a disarmed track still counts its channels";
    const bool armed[] = {true, true, false, true, false};
    for (int32_t i = 0; i < 5; ++i)
        EXPECT_EQ((GetTrackByIndex(p, i)->si_TrackFlags & SIT_RECORD_ARMED) != 0, armed[i]) << "track " << i;
    SampleInfo* left = GetTrackByIndex(p, 0);
    SampleInfo* right = GetTrackByIndex(p, 1);
    EXPECT_EQ(GetTrackRecordUnit(p, left), GetTrackRecordUnit(p, right)) << "one unit for both sides";
    EXPECT_EQ(OwnsRecordUnit(p, left), 1);
    EXPECT_EQ(OwnsRecordUnit(p, right), 0);
    EXPECT_EQ(IsLastTrackOnInput(p, left), 0);
    EXPECT_EQ(IsLastTrackOnInput(p, right), 1);
    int32_t audio = 0, midi = 0, mono = 0;
    EXPECT_EQ(CountRecordTracks(p, 0, &audio, &midi, &mono, &channels), 1);
    EXPECT_EQ(audio, 3);
    EXPECT_EQ(mono, 2);
    EXPECT_EQ(channels, 4);

    // A bus-recording track records through a unit beyond the inputs.
    // Low-latency monitoring through the driver path (device type, monitoring and path bits).
    SetOptionBits(4, 0x20000 | 0x40000 | 0x100000, true);
    SampleInfo* bus = GetTrackByIndex(p, 4);
    bus->si_TypeFlags |= SITY_OUTPUT_TO_BUS;
    EXPECT_TRUE(IsBusRecordingTrack(p, bus));
    EXPECT_EQ(GetRecordUnitIndex(GetTrackRecordUnit(p, bus)), GetRecordInputCount() + bus->si_Number);
    EXPECT_EQ(IsFirstTrackOnInput(p, bus), 1);
    SetOptionBits(4, 0x20000 | 0x40000 | 0x100000, false);
}

TEST_F(RecordNamesTest, BufferCountsAndTransferSizes)
{
    const char* profile = model::SettingsProgramProfile();
    WritePrivateProfileStringA("Factors", "RecordBufferNumber", "12", profile);
    EXPECT_EQ(GetRecordBufferCount(), 10);
    WritePrivateProfileStringA("Factors", "RecordTransferBuffer", "8192", profile);
    EXPECT_EQ(GetRecordTransferSize(nullptr), 8192);
    SetOptionBits(1, 0x8, true);
    EXPECT_EQ(GetRecordTransferSize(nullptr), 4096) << "live input uses the play buffer";
}
} // namespace

namespace
{
TEST_F(RecordNamesTest, AUnitFollowsTheObjectThatReplacesItsTakeObject)
{
    ProjektInfo* p = Zez(2);
    store.sb_WaveInDevCount = 1;
    RebuildRecordInputMaps();
    RecordUnit* u = GetRecordUnit(0);
    u->ru_SideOn[0] = 1;
    u->ru_ObjNo[0] = 5;
    PlayListEntry oldObject{};
    PlayListEntry newObject{};
    oldObject.ple_Number = 5;
    oldObject.ple_Flags = 0x44 | 0x1;
    newObject.ple_Number = 9;
    GetRecordSession().takeChanged.store(true);
    ReplaceRecordingObject(p, &newObject, &oldObject);
    EXPECT_EQ(u->ru_ObjNo[0], 9);
    EXPECT_EQ(newObject.ple_Flags & 0xC0, 0xC0u);
    EXPECT_EQ(oldObject.ple_Flags, 0x1u);
    EXPECT_FALSE(GetRecordSession().takeChanged.load());
}
} // namespace
