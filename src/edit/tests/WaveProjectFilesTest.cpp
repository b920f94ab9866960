// Moving a wave project's files with the objects that play it, and saving a range as a project.
#include "WaveModel.h"
#include "platform/msg/WindowTable.h"

#include "edit/WaveProjectFiles.h"
#include "edit/WaveProjectRelink.h"
#include "edit/WaveRangeEdits.h"
#include "model/base/ExecListOps.h"
#include "model/projects/ProjektLists.h"
#include "model/projects/UndoProjekt.h"
#include "model/records/MarkerListEntry.h"
#include "model/records/PlayListEntry.h"
#include "model/records/SiExtension.h"
#include "model/seams/DocumentServices.h"
#include "model/store/FileLayer.h"
#include "model/store/FileNames.h"
#include "model/tracks/ObjectRecords.h"
#include "model/waveviews/WaveView.h"
#include "platform/testing/ToolRunner.h"
#include "projectio/ZezSourceFiles.h"

#include <cstring>
#include <filesystem>
#include <fstream>

using namespace halmora::edit;

namespace edittest
{
namespace
{
namespace fs = std::filesystem;

// Escape held all the time, as the window layer reports it.
SHORT WaveFilesEscapeAlways(int vk) { return vk == 0x1B ? static_cast<SHORT>(0x8000) : 0; }

class WaveProjectFilesTest : public WaveEditFixture
{
protected:
    ProjektInfo* MakeZez() { return WaveEditFixture::MakeZez(1); }

    static PlayListEntry* AddObject(ProjektInfo* zez, ProjektInfo* wave)
    {
        SampleInfo* source = Tracks(wave)[0];
        PlayListEntry* o = CreatePlayListEntry(__FILE__, __LINE__, 0);
        o->ple_EndZeit = 100;
        o->ple_SourceStart = 10;
        o->ple_SourceEnd = 110;
        o->ple_SourceProjekt = wave;
        o->ple_SI = source;
        IncrementUseCount(source);
        SampleInfo* track = Tracks(zez)[0];
        AddTailLocked(&track->si_Objects, o, &track->si_ObjectCount, 0);
        return o;
    }

    // A 16-bit stereo wave file of frames frames, as another program writes it.
    std::vector<int16_t> WriteWave(const fs::path& path, int32_t frames)
    {
        std::vector<int16_t> values(static_cast<size_t>(frames) * 2);
        for (size_t i = 0; i < values.size(); ++i)
            values[i] = static_cast<int16_t>(i * 37 - 15000);
        const uint32_t data = static_cast<uint32_t>(values.size() * 2);
        std::ofstream out(path, std::ios::binary);
        auto u32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
        auto u16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
        out.write("RIFF", 4);
        u32(36 + data);
        out.write("WAVEfmt ", 8);
        u32(16);
        u16(1);
        u16(2);
        u32(48000);
        u32(48000 * 4);
        u16(4);
        u16(16);
        out.write("data", 4);
        u32(data);
        out.write(reinterpret_cast<const char*>(values.data()), data);
        return values;
    }

    static std::string Overview(const fs::path& path, bool first)
    {
        char name[MAX_PATH];
        std::snprintf(name, sizeof name, "%s", path.c_str());
        SetOverviewFileExtensionFamily(name, GetFormatFlagsByExtension(name), first);
        return name;
    }

    fs::path Dir() const { return fs::path(dir_.path()); }

    static PromptAnswer Answer(int32_t result)
    {
        PromptAnswer answer;
        answer.result = result;
        return answer;
    }

    static void Touch(const std::string& path) { std::ofstream(path) << "x"; }
};

TEST_F(WaveProjectFilesTest, MovingAFileTakesItsPartsOverviewsAndObjectsAlong)
{
    const fs::path old = Dir() / "take.wav";
    const std::vector<int16_t> values = WriteWave(old, 1000);
    ProjektInfo* wave = OpenWaveFileAsProjekt(old.c_str(), nullptr);
    ASSERT_NE(wave, nullptr);
    // Split parts and overview files lie next to the main file.
    Touch((Dir() / "take.W01").string());
    Touch((Dir() / "take.W02").string());
    Touch(Overview(old, true));
    Touch(Overview(old, false));
    ProjektInfo* zez = MakeZez();
    ASSERT_NE(zez, nullptr);
    PlayListEntry* object = AddObject(zez, wave);
    // A snapshot of the virtual project holds a copy of the object.
    ASSERT_NE(CreateUndoProjekt(zez, 0, 0, 0, nullptr), nullptr);
    auto snapshotObject = [&]() -> PlayListEntry* {
        for (int32_t list = 0; list < 2; ++list)
            for (ListNode* n = GetHead(&zez->pi_Undo[list]); n; n = GetSucc(n))
                for (SampleInfo* t : Tracks(static_cast<ProjektInfo*>(n)))
                    if (ListNode* o = GetHead(&t->si_Objects))
                        return static_cast<PlayListEntry*>(o);
        return nullptr;
    };
    ASSERT_NE(snapshotObject(), nullptr);
    ASSERT_EQ(snapshotObject()->ple_SourceProjekt, wave);

    fs::create_directory(Dir() / "moved");
    const fs::path target = Dir() / "moved" / "kept.wav";
    ProjektInfo* slot = wave;
    MoveWaveProjectFiles(&slot, target.c_str());
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(std::string(Tracks(slot)[0]->si_Extension->ext_FileName), target.string());
    EXPECT_FALSE(fs::exists(old));
    EXPECT_TRUE(fs::exists(target));
    for (const char* part : {"kept.W01", "kept.W02"})
        EXPECT_TRUE(fs::exists(Dir() / "moved" / part)) << part;
    EXPECT_FALSE(fs::exists(Dir() / "take.W01"));
    EXPECT_TRUE(fs::exists(Overview(target, true)));
    EXPECT_TRUE(fs::exists(Overview(target, false)));
    EXPECT_FALSE(fs::exists(Overview(old, true)));

    EXPECT_EQ(object->ple_SourceProjekt, slot);
    EXPECT_EQ(object->ple_SI, Tracks(slot)[0]);
    EXPECT_EQ(Tracks(slot)[0]->si_Users, 1);
    EXPECT_EQ(snapshotObject()->ple_SourceProjekt, slot) << "an undo finds the moved project";
    const std::vector<float> read = ReadTrack(Tracks(slot)[0]);
    ASSERT_EQ(read.size(), values.size());
    for (size_t i = 0; i < values.size(); ++i)
        ASSERT_EQ(read[i], values[i]) << i;

    // A file already at the target is never replaced: the project stays where it is.
    const fs::path taken = Dir() / "taken.wav";
    std::ofstream(taken) << "someone else's";
    ProjektInfo* before = slot;
    script_.Expect(PromptKind::MessageBox, "The file already exists!", {});
    MoveWaveProjectFiles(&slot, taken.c_str());
    ASSERT_EQ(slot, before);
    EXPECT_TRUE(fs::exists(target));
    EXPECT_EQ(fs::file_size(taken), 14u);
    EXPECT_EQ(std::string(Tracks(slot)[0]->si_Extension->ext_FileName), target.string());
    EXPECT_EQ(object->ple_SourceProjekt, slot);
}

TEST_F(WaveProjectFilesTest, AProjectWithoutAFileOfItsOwnIsCopiedAndTheObjectsFollow)
{
    ProjektInfo* wave = MakeWave({"Ram", 16, 1, false, false}, 500, "Ram");
    ASSERT_NE(wave, nullptr);
    FillPattern(wave, 3);
    const ModelProject audio = Snapshot(wave);
    ProjektInfo* zez = MakeZez();
    PlayListEntry* object = AddObject(zez, wave);

    ProjektInfo* slot = wave;
    MoveWaveProjectFiles(&slot, (Dir() / "Copied.wav").c_str());
    ASSERT_NE(slot, nullptr);
    EXPECT_NE(slot, wave);
    EXPECT_FALSE(IsProjekt(wave));
    EXPECT_TRUE(SameAudio(audio, Snapshot(slot)));
    EXPECT_EQ(object->ple_SourceProjekt, slot);
    EXPECT_EQ(Tracks(slot)[0]->si_Users, 1);
}

TEST_F(WaveProjectFilesTest, SavingARangeMakesAProjectOfItsAudioAndMarkers)
{
    for (const WaveShape& shape : {WaveShape{"Disk", 16, 1, true, true}, WaveShape{"Ram", 8, 1, false, false}})
    {
        SCOPED_TRACE(shape.name);
        ProjektInfo* p = MakeWave(shape, 1000, shape.name);
        ASSERT_NE(p, nullptr);
        FillPattern(p, 11);
        const ModelProject all = Snapshot(p);
        p->pi_RangeInfo.ri_Left = 100;
        p->pi_RangeInfo.ri_Right = 600;
        for (int64_t position : {50, 150, 600, 700})
        {
            MarkerListEntry* m = CreateMarkerListEntry();
            m->mle_Position = position;
            m->mle_End = position;
            AddTailLocked(&p->pi_Markers[0], m, &p->pi_MarkerCount[0], 0);
        }

        const std::string path = (Dir() / (std::string(shape.name) + "Part.wav")).string();
        ProjektInfo* copy = SaveRangeAsWaveProject(p, path.c_str(), 0);
        ASSERT_NE(copy, nullptr);
        EXPECT_STREQ(copy->pi_Name, shape.disk ? "DiskPart.HDP" : "RamPart.rap");
        EXPECT_EQ(copy->pi_Length, 500);
        EXPECT_EQ(copy->pi_RangeInfo.ri_Left, 0);
        EXPECT_EQ(copy->pi_RangeInfo.ri_Right, 0);
        ModelProject expected = all;
        expected.length = 500;
        for (ModelTrack& t : expected.tracks)
            t.values = std::vector<float>(t.values.begin() + 100 * t.channels, t.values.begin() + 600 * t.channels);
        EXPECT_TRUE(SameAudio(expected, Snapshot(copy)));
        ASSERT_EQ(copy->pi_MarkerCount[0], 1);
        EXPECT_EQ(static_cast<MarkerListEntry*>(GetHead(&copy->pi_Markers[0]))->mle_Position, 50);
        if (!shape.disk)
        {
            EXPECT_EQ(copy->pi_Changes, 1);
            continue;
        }
        SampleInfo* track = Tracks(copy)[0];
        ASSERT_NE(track->si_Extension, nullptr);
        if (!halmora::testing::ToolExists("sox"))
            continue;
        // Another program reads the range from the new file.
        const auto raw = halmora::testing::RunTool(
            {"sox", track->si_Extension->ext_FileName, "-t", "raw", "-e", "signed-integer", "-b", "16", "-"});
        ASSERT_TRUE(raw.has_value());
        const std::vector<float>& want = expected.tracks[0].values;
        ASSERT_EQ(raw->size(), want.size() * 2);
        for (size_t i = 0; i < want.size(); ++i)
        {
            int16_t v;
            std::memcpy(&v, raw->data() + 2 * i, 2);
            ASSERT_EQ(v, static_cast<int16_t>(want[i])) << i;
        }
    }
}

TEST_F(WaveProjectFilesTest, SavingARangeRefusesAnEmptyRangeAndLeavesNothingWhenCancelled)
{
    ProjektInfo* p = MakeWave({"Disk", 16, 1, false, true}, 700000, "Long");
    ASSERT_NE(p, nullptr);
    script_.Expect(PromptKind::MessageBox, "No range marked!", {});
    EXPECT_EQ(SaveRangeAsWaveProject(p, (Dir() / "Empty.wav").c_str(), 0), nullptr);

    p->pi_RangeInfo.ri_Left = 0;
    p->pi_RangeInfo.ri_Right = 700000;
    const auto before = std::distance(fs::directory_iterator(Dir()), fs::directory_iterator{});
    const halmora::msg::WindowLayerHooks previousKeys = halmora::msg::WindowLayer();
    halmora::msg::WindowLayerHooks keys = previousKeys;
    keys.asyncKeyState = WaveFilesEscapeAlways;
    halmora::msg::SetWindowLayerHooks(keys);
    EXPECT_EQ(SaveRangeAsWaveProject(p, (Dir() / "Gone.wav").c_str(), 0), nullptr);
    halmora::msg::SetWindowLayerHooks(previousKeys);
    EXPECT_EQ(std::distance(fs::directory_iterator(Dir()), fs::directory_iterator{}), before);
    EXPECT_FALSE(FindOpenWaveProjektByName("Gone.HDP", (dir_.path() + "/").c_str()));
}

TEST_F(WaveProjectFilesTest, ExchangingTheFileOfOneObjectOrOfTheSelectedOnes)
{
    const fs::path file = Dir() / "new.wav";
    WriteWave(file, 1000);
    ProjektInfo* old = MakeWave({"Old", 16, 1, false, false}, 2000, "Old");
    ProjektInfo* zez = MakeZez();
    ASSERT_TRUE(old && zez);
    PlayListEntry* a = AddObject(zez, old);
    PlayListEntry* b = AddObject(zez, old);
    PlayListEntry* c = AddObject(zez, old);

    // Mode 2 answers "nothing"; a file that cannot be found changes nothing either.
    EXPECT_EQ(ExchangeWaveFile(old, 0, file.c_str(), zez, a, 2, 0), 0);
    EXPECT_EQ(ExchangeWaveFile(old, 0, (Dir() / "missing.wav").c_str(), zez, a, 1, 0), 0);
    EXPECT_EQ(a->ple_SourceProjekt, old);

    // Mode 1: only the given object, without questions.
    ASSERT_EQ(ExchangeWaveFile(old, 0, file.c_str(), zez, a, 1, 0), 1);
    ProjektInfo* wave = a->ple_SourceProjekt;
    ASSERT_NE(wave, old);
    EXPECT_EQ(a->ple_SI, Tracks(wave)[0]);
    EXPECT_EQ(b->ple_SourceProjekt, old);
    EXPECT_EQ(Tracks(old)[0]->si_Users, 2);

    // Asked, with two objects left on the old file: the four answers; "Selected objects" takes b only,
    // after the shorter-file warning, which a cancel answers before anything changes.
    b->ple_Flags |= PLE_F_SELECTED;
    b->ple_SourceEnd = 1500;
    script_.Expect(PromptKind::FourButton, "for all objects pointing to to this file", Answer(2));
    script_.Expect(PromptKind::TwoButton, "The new wave project is shorter", Answer(0));
    EXPECT_EQ(ExchangeWaveFile(old, 0, file.c_str(), zez, c, -1, 0), 0);
    EXPECT_EQ(b->ple_SourceProjekt, old);
    script_.Expect(PromptKind::FourButton, "for all objects pointing to to this file", Answer(2));
    script_.Expect(PromptKind::TwoButton, "The new wave project is shorter", Answer(1));
    EXPECT_EQ(ExchangeWaveFile(old, 0, file.c_str(), zez, c, -1, 0), 1);
    EXPECT_EQ(b->ple_SourceProjekt, wave);
    EXPECT_EQ(c->ple_SourceProjekt, old);

    // One object left: no four answers, a confirmation.
    script_.Expect(PromptKind::TwoButton, "Do you want to change the object reference", Answer(1));
    EXPECT_EQ(ExchangeWaveFile(old, 0, file.c_str(), zez, c, -1, 0), 1);
    EXPECT_EQ(c->ple_SourceProjekt, wave);
    EXPECT_EQ(Tracks(old)[0]->si_Users, 0);
    EXPECT_EQ(Tracks(wave)[0]->si_Users, 3);
}

TEST_F(WaveProjectFilesTest, ExchangingTheFileOfAllObjects)
{
    const fs::path file = Dir() / "short.wav";
    WriteWave(file, 1000);
    ProjektInfo* old = MakeWave({"Old", 16, 1, false, false}, 2000, "Old");
    ProjektInfo* zez = MakeZez();
    ASSERT_TRUE(old && zez);
    PlayListEntry* a = AddObject(zez, old);
    PlayListEntry* b = AddObject(zez, old);
    b->ple_SourceEnd = 1800;

    // One warning for the data behind the new end; cancelled, nothing changes.
    script_.Expect(PromptKind::TwoButton, "The new wave project is shorter", Answer(0));
    EXPECT_EQ(ExchangeWaveFile(old, 0, file.c_str(), nullptr, nullptr, -1, 0), 0);
    EXPECT_EQ(a->ple_SourceProjekt, old);
    script_.Expect(PromptKind::TwoButton, "The new wave project is shorter", Answer(1));
    ASSERT_EQ(ExchangeWaveFile(old, 0, file.c_str(), nullptr, nullptr, -1, 0), 1);
    ProjektInfo* wave = a->ple_SourceProjekt;
    EXPECT_NE(wave, old);
    EXPECT_EQ(b->ple_SourceProjekt, wave);
    EXPECT_FALSE(IsProjekt(old)) << "the old project closes";

    // Objects left without source find the file by the number they carry.
    const int32_t id = DetachObjectsFromWaveProject(wave);
    ASSERT_NE(id, 0);
    EXPECT_EQ(a->ple_SourceProjekt, nullptr);
    const fs::path other = Dir() / "other.wav";
    WriteWave(other, 2000);
    ASSERT_EQ(ExchangeWaveFile(nullptr, id, other.c_str(), nullptr, nullptr, 3, 0), 1);
    EXPECT_NE(a->ple_SourceProjekt, nullptr);
    EXPECT_EQ(a->ple_SourceProjekt, b->ple_SourceProjekt);
    EXPECT_EQ(std::string(a->ple_SI->si_Extension->ext_FileName), other.string());

    // A name without extension takes the old file's.
    WriteWave(Dir() / "third.wav", 2000);
    ASSERT_EQ(ExchangeWaveFile(a->ple_SourceProjekt, 0, (Dir() / "third").c_str(), nullptr, nullptr, 3, 0), 1);
    EXPECT_EQ(std::string(b->ple_SI->si_Extension->ext_FileName), (Dir() / "third.wav").string());
}
} // namespace
} // namespace edittest
