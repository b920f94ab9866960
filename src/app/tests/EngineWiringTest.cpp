// The engine wiring of start-up: after it, deleting a project frees its mixer channels through
// the data model's seams, and the object-section hooks are the playback engine's.
#include "app/EngineWiring.h"
#include "app/AppServicesInstall.h"
#include "gui/core/GuiUtils.h"

#include "ProgramDataTest.h"
#include "ZezProjectFixture.h"

#include "arranger/ArrangerInstall.h"
#include "edit/EditServicesInstall.h"
#include "devices/DeviceInstall.h"
#include "devices/EngineClient.h"
#include "devices/RecordUnit.h"
#include "effects/EffectServicesInstall.h"
#include "formats/FormatsInstall.h"
#include "metering/MeteringInstall.h"
#include "mixer/MixerInstall.h"
#include "model/base/Memory.h"
#include "model/base/Prompts.h"
#include "model/base/SettingsTable.h"
#include "model/base/seams/PlaybackServices.h"
#include "model/program/ModelProvides.h"
#include "model/program/ProgramStart.h"
#include "model/projects/ProjektClose.h"
#include "model/projects/ProjektCreate.h"
#include "model/projects/ProjektNames.h"
#include "model/projects/UndoProjekt.h"
#include "model/seams/ArrangerServices.h"
#include "model/seams/EditServices.h"
#include "model/tracks/ObjectRecords.h"
#include "model/base/ExecListOps.h"
#include "model/records/LeakCheck.h"
#include "model/records/NewProjekt.h"
#include "model/records/PlayListEntry.h"
#include "model/records/ProjectStore.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "model/records/StorePools.h"
#include "model/store/PagedMemory.h"
#include "model/tracks/TrackRouteTable.h"
#include "platform/profile/PrivateProfile.h"
#include "playback/ChannelRecords.h"
#include "playback/MixerChannel.h"
#include "playback/PlaybackProvides.h"
#include "platform/base/ServiceTable.h"
#include "projectio/ProjectFileServicesInstall.h"
#include "projectio/ZezFile.h"
#include "recording/RecordInputs.h"
#include "routing/TrackChannels.h"
#include "tempo/ResampleProjekt.h"
#include "tracks/TracksInstall.h"
#include "arranger/model/Crossfades.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
namespace fs = std::filesystem;
using namespace halmora;
using namespace halmora::model;

// The slots of `provided` (an owner's table) that are not the functions in force: empty when
// start-up installed all of them. Also counts the slots the owner fills.
template <typename Table> std::vector<std::size_t> NotInstalled(const Table& provided, std::size_t* filled)
{
    using Slot = void (*)();
    constexpr std::size_t kSlots = seams::ServiceTable<Table>::kSlots;
    Slot want[kSlots];
    Slot have[kSlots];
    std::memcpy(want, &provided, sizeof want);
    std::memcpy(have, &seams::Storage<Table>().Get(), sizeof have);
    std::vector<std::size_t> missing;
    for (std::size_t i = 0; i < kSlots; ++i)
    {
        if (!want[i])
            continue;
        ++*filled;
        if (want[i] != have[i])
            missing.push_back(i);
    }
    return missing;
}

class EngineWiringTest : public apptest::ProgramDataTest
{
protected:
    ProjektInfo* NewZez(LONG tracks)
    {
        NewProjekt request{};
        request.np_Kind = PI_KIND_ZEZ;
        request.np_Tracks = tracks;
        request.np_Options = NPO_NO_MASTER_TRACK;
        request.np_Bits = 16;
        request.np_SampleRate = 44100;
        request.np_Tempo = 120.0;
        std::snprintf(name_, sizeof name_, "Song.ZEZ");
        std::snprintf(folder_, sizeof folder_, "%s", dir_.c_str());
        request.np_Name = name_;
        request.np_ProjektDir = folder_;
        return CreateProjekt(&request);
    }

    static int32_t TableReferences(const int16_t* table)
    {
        int32_t count = 0;
        std::memcpy(&count, table + kDistortionTableValues, sizeof count);
        return count;
    }

    char name_[MAX_PATH] = "";
    char folder_[MAX_PATH] = "";
};

// Start-up installs every slot that a built owner provides, once or twice, and no table has a
// slot without a function (a pending stand-in at least).
TEST_F(EngineWiringTest, StartUpInstallsEveryOwnerThatExists)
{
    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE(round);
        app::InstallEngineServices();
        for (const seams::TableInfo& table : seams::RegisteredTables())
            for (std::size_t i = 0; i < table.slotCount; ++i)
                EXPECT_TRUE(table.hasPendingStandIn(i)) << table.name << " slot " << i << " has no function";
        struct Owner
        {
            const char* name;
            std::vector<std::size_t> missing;
            std::size_t filled;
        };
        std::vector<Owner> owners;
        auto check = [&owners](const char* name, const auto& provided)
        {
            std::size_t filled = 0;
            owners.push_back({name, NotInstalled(provided, &filled), filled});
        };
        check("playback", ProvidedPlaybackServices());
        check("routing", routing::ProvidedServices());
        check("projectio", ProvidedProjectioServices());
        check("recording", ProvidedRecordingServices());
        check("tempo", ProvidedTempoServices());
        check("devices", ProvidedDevicesServices());
        check("arranger", arranger::ProvidedArrangerServices());
        check("formats", formats::ProvidedFormatsServices());
        check("effects", effects::ProvidedEffectsServices());
        check("app", app::ProvidedAppServices());
        check("app (window layer)", app::ProvidedSupportServices());
        check("edit", ProvidedEditServices());
        check("edit (the model's lower table)", ProvidedEditModelServices());
        check("model", model::ProvidedModelServices());
        check("metering", metering::ProvidedMeteringServices());
        check("tracks", tracks::ProvidedTracksServices());
        check("mixer", mixer::ProvidedMixerServices());
        for (const Owner& owner : owners)
        {
            EXPECT_GT(owner.filled, 0u) << owner.name << " provides nothing";
            EXPECT_TRUE(owner.missing.empty()) << owner.name << ": " << owner.missing.size() << " slot(s) not installed, first "
                                               << owner.missing.front();
        }
    }
}

// The control library's utility object gets its picture cache from the graphics library.
TEST_F(EngineWiringTest, StartUpGivesTheControlLibraryItsPictureCache)
{
    app::InstallEngineServices();
    ShutdownGUILibrary();
    GUIUtils();
    EXPECT_NE(GetDIBList(), nullptr);
    ShutdownGUILibrary();
}

// Start-up registers the record engine with the device layer: a recording device reads the
// record state through the record part of the client (the stand-ins answer "nothing records").
TEST_F(EngineWiringTest, StartUpRegistersTheRecordEngineWithTheDevices)
{
    app::InstallEngineServices();
    ResetRecordSession();
    EXPECT_FALSE(RecordClient().recordingRuns());
    RecordSessionState& session = GetRecordSession();
    session.recordRunning.store(true);
    session.recordingOpen.store(true);
    EXPECT_TRUE(RecordClient().recordingRuns());
    EXPECT_TRUE(RecordClient().recordingActive());
    session.recordPaused.store(true);
    EXPECT_FALSE(RecordClient().recordingActive());
    ResetRecordSession();
}

// A project with channel engine data on its tracks and its master, created and deleted after
// the wiring, gives every engine allocation back.
TEST_F(EngineWiringTest, DeletingAProjectFreesItsChannels)
{
    app::InstallEngineServices();
    app::InstallEngineServices(); // a second call must not make the release call itself

    const auto before = ModelLeakSnapshot::Take();
    ProjektInfo* pi = NewZez(2);
    ASSERT_NE(pi, nullptr);
    MixerChannel* master = pi->pi_MasterChannel;
    ASSERT_NE(master, nullptr) << "a virtual project without master track gets its own master record";
    ASSERT_EQ(PrepareChannelEngine(master, 256), 1);
    master->mc_Dyn.distortionTable = AllocDistortionTable();
    ASSERT_NE(master->mc_Dyn.distortionTable, nullptr);
    int16_t* masterTable = master->mc_Dyn.distortionTable;
    RetainDistortionTable(masterTable); // held here as well, to see the master let go of it

    // The track's channel record is its own, made with the project; its engine data and the
    // record go with the track (the sanitizers see what would stay behind).
    auto* track = static_cast<SampleInfo*>(pi->pi_Tracks.lh_Head);
    ASSERT_NE(track, nullptr);
    MixerChannel* channel = track->si_MixerChannel;
    ASSERT_NE(channel, nullptr);
    ASSERT_EQ(PrepareChannelEngine(channel, 256), 1);
    ASSERT_EQ(PrepareChannelRenderBuffer(channel, 0, 256), 1);
    channel->mc_Dyn.distortionTable = AllocDistortionTable();
    int32_t slot = -1;
    ASSERT_NE(FindTrackRouteSlot(reinterpret_cast<TrackRouteTable**>(&channel->mc_Routes), 1, true, &slot, 0, -1),
              nullptr);

    DeleteProjekt(pi);

    EXPECT_EQ(DescribeModelLeaks(before, ModelLeakSnapshot::Take()), "");
    EXPECT_EQ(TableReferences(masterTable), 1) << "the master record was released with the project";
    DynamicsRecord holder{};
    holder.distortionTable = masterTable;
    ReleaseDistortionTable(&holder);
}

// The object-section hooks and the undo step's engine-data release are the playback engine's.
TEST_F(EngineWiringTest, ObjectHooksAndTrackEngineData)
{
    PlayListEntry object{};
    ASSERT_NE(EnsureObjectEq(&object), nullptr);
    seams::Playback().freeEqBlock(&object);
    EXPECT_NE(object.ple_EqBlock, nullptr) << "before the wiring the model's default keeps it";

    app::InstallEngineServices();
    seams::Playback().freeEqBlock(&object);
    EXPECT_EQ(object.ple_EqBlock, nullptr);

    auto channel = std::make_unique<MixerChannel>();
    InitMixerChannel(channel.get());
    ASSERT_EQ(PrepareChannelEngine(channel.get(), 64), 1);
    channel->mc_Dyn.distortionTable = AllocDistortionTable();
    SampleInfo track{};
    track.si_MixerChannel = channel.get();
    seams::Playback().freeChannelEngineData(&track, 0x2000);
    EXPECT_EQ(channel->mc_Dyn.distortionTable, nullptr);
    EXPECT_NE(channel->mc_SettingsBlock, nullptr) << "without the record flag the record stays";
    seams::Playback().freeChannelEngineData(&track, 0x10001000);
    EXPECT_EQ(channel->mc_SettingsBlock, nullptr);
    seams::Playback().freeChannelEngineData(nullptr, 0x10001000);
}
// Start-up wired, the model's object calls run the object edits, which place objects through the
// arranger's geometry, and an undo step shares the objects the edit left alone.
TEST_F(EngineWiringTest, ObjectEditsRunThroughTheArrangerAndShareUndoSteps)
{
    app::InstallEngineServices();
    ProjektInfo* zez = NewZez(2);
    ASSERT_NE(zez, nullptr);
    zez->pi_Length = 100000;
    auto* track = static_cast<SampleInfo*>(GetHead(&zez->pi_Tracks));
    std::vector<PlayListEntry*> objects;
    for (int64_t i = 0; i < 3; ++i)
    {
        PlayListEntry* o = CreatePlayListEntry(__FILE__, __LINE__, PLE_KIND_OBJECT);
        o->ple_StartZeit = i * 2000;
        o->ple_EndZeit = o->ple_SavedEnd = i * 2000 + 1000;
        o->ple_SourceStart = o->ple_StretchedSourceStart = 500;
        o->ple_SourceEnd = o->ple_StretchedSourceEnd = 1500;
        o->ple_FadeOutLen = 100;
        AddTailLocked(&track->si_Objects, o, &track->si_ObjectCount, 0);
        objects.push_back(o);
    }
    // As after every edit: the working fade lengths are laid before the first step.
    UpdateTrackCrossfades(zez, track);
    ASSERT_NE(CreateUndoProjekt(zez, 0, 0, 0, nullptr), nullptr);
    PlayListEntry* right = seams::Edit().splitObjectAtPosition(zez, track, objects[0], 400);
    ASSERT_NE(right, nullptr);
    EXPECT_EQ(objects[0]->ple_EndZeit, 400);
    EXPECT_EQ(objects[0]->ple_SourceEnd, 900) << "the arranger moved the source window with the end";
    EXPECT_EQ(right->ple_StartZeit, 400);
    EXPECT_EQ(right->ple_SourceStart, 900);
    EXPECT_EQ(right->ple_FadeOutLen, 100);
    EXPECT_EQ(GetSucc(objects[0]), right) << "inserted in start order";

    ProjektInfo* step = CreateUndoProjekt(zez, 0, 0, 0, nullptr);
    ASSERT_NE(step, nullptr);
    int32_t copies = 0;
    int32_t references = 0;
    for (ListNode* n = GetHead(&static_cast<SampleInfo*>(GetHead(&step->pi_Tracks))->si_Objects); n; n = GetSucc(n))
        (static_cast<PlayListEntry*>(n)->ple_Kind == PLE_KIND_PROXY ? references : copies)++;
    EXPECT_EQ(copies, 2) << "the two pieces";
    EXPECT_EQ(references, 2) << "the objects the split left alone";

    seams::Edit().deleteObject(zez, track, right);
    EXPECT_EQ(track->si_ObjectCount, 3);
    CloseProjekt(zez, 0);
}

// Start-up wired, a project saved over real wave files and loaded from its file alone plays from
// those files through mixer channels that carry what was stored; a changed channel is saved.
TEST_F(EngineWiringTest, ALoadedProjectHasItsSourcesAndChannels)
{
    std::vector<zeztest::FixtureSource> sources;
    if (!zeztest::WriteFixtureSources(dir_.string(), 48000, &sources))
        GTEST_SKIP() << "sox or ffmpeg missing";
    app::InstallEngineServices();
    ProjektInfo* built = zeztest::BuildFixtureProject(dir_.string(), 48000, sources);
    ASSERT_NE(built, nullptr);
    ProjektInfo* loaded = SaveAndLoad(built, "First.ZEZ", true);
    ASSERT_NE(loaded, nullptr);
    std::vector<SampleInfo*> tracks;
    for (ListNode* n = loaded->pi_Tracks.lh_Head; n && n->ln_Succ; n = n->ln_Succ)
        tracks.push_back(static_cast<SampleInfo*>(n));
    ASSERT_EQ(tracks.size(), static_cast<size_t>(zeztest::kFixtureAudioTracks + 2));
    for (size_t i = 0; i < tracks.size(); ++i)
    {
        SCOPED_TRACE(i);
        const MixerChannel* channel = tracks[i]->si_MixerChannel;
        ASSERT_NE(channel, nullptr);
        EXPECT_EQ(channel->mc_Volume, 32767.0f - 2000.0f * static_cast<float>(i % 4));
        EXPECT_EQ(channel->mc_Number, static_cast<int32_t>(i) + 1);
        EXPECT_EQ((channel->mc_Flags & MC_F_MASTER_TRACK) != 0, i + 1 == tracks.size());
        if (i < static_cast<size_t>(zeztest::kFixtureAudioTracks))
        {
            const auto* object = static_cast<PlayListEntry*>(tracks[i]->si_Objects.lh_Head);
            ASSERT_NE(object->ple_SI, nullptr);
            EXPECT_STREQ(GetProjektFileName(object->ple_SI->si_Projekt, 0, 0), sources[i].path.c_str());
        }
    }
    EXPECT_EQ(loaded->pi_MasterChannel, tracks.back()->si_MixerChannel);
    const auto* sends = reinterpret_cast<const TrackRouteTable*>(tracks[0]->si_MixerChannel->mc_Routes);
    ASSERT_NE(sends, nullptr);
    EXPECT_EQ(sends->Entries()[0].tr_Target, zeztest::kFixtureBusTrack);
    EXPECT_EQ(sends->Entries()[0].tr_Flags & ROUTE_KIND_MASK, 0u) << "a send is a route of kind 0";
    EXPECT_EQ(sends->Entries()[0].tr_Gain, 0.5f);

    // Saved and loaded again: every stored field of every track and object is the same.
    ProjektInfo* again = SaveAndLoad(loaded, "Second.ZEZ", false);
    ASSERT_NE(again, nullptr);
    zeztest::ExpectSameZezProject(loaded, again);

    // A changed channel volume and a new send are what the next save stores.
    MixerChannel* changed = static_cast<SampleInfo*>(again->pi_Tracks.lh_Head)->si_MixerChannel;
    changed->mc_Volume = 1000.0f;
    int32_t slot = -1;
    FindTrackRouteSlot(reinterpret_cast<TrackRouteTable**>(&changed->mc_Routes), zeztest::kFixtureBusTrack - 1, true,
                       &slot, 0, -1)
        ->tr_Gain = 0.75f;
    ProjektInfo* last = SaveAndLoad(again, "Third.ZEZ", false);
    ASSERT_NE(last, nullptr);
    const MixerChannel* stored = static_cast<SampleInfo*>(last->pi_Tracks.lh_Head)->si_MixerChannel;
    EXPECT_EQ(stored->mc_Volume, 1000.0f);
    const auto* storedSends = reinterpret_cast<const TrackRouteTable*>(stored->mc_Routes);
    ASSERT_NE(storedSends, nullptr);
    EXPECT_EQ(storedSends->Entries()[slot].tr_Target, zeztest::kFixtureBusTrack - 1);
    EXPECT_EQ(storedSends->Entries()[slot].tr_Gain, 0.75f);
    zeztest::DeleteAllProjects();
}
} // namespace
