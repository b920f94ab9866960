#include "model/base/ExecListOps.h"
#include "model/base/seams/PlaybackServices.h"
#include "model/records/PlayListEntry.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "playback/ChannelRecords.h"
#include "dsp/EngineFormat.h"
#include "playback/PlaybackProvides.h"

#include <gtest/gtest.h>

using namespace halmora;

TEST(ChannelRecords, ResetSectionsOfTracksAndMaster)
{
    MixerChannel channel;
    InitMixerChannel(&channel);
    channel.mc_Dyn.params.threshold = -30.0f;
    channel.mc_Dyn.params.mode = 3;
    channel.mc_Dyn.distortionAmount = 40;
    channel.mc_Dyn.distortionTable = AllocDistortionTable();
    channel.mc_Dyn.flags = DYN_F_DYN_ON | DYN_F_DIST_ON | DYN_F_DISPLAY;
    channel.mc_Eq.bands[1].gain = 6.0f;
    channel.mc_Eq.outputGain = 3.0f;
    channel.mc_Flags = (channel.mc_Flags | MC_F_INSERTS_ON | MC_F_MONO) & ~MC_F_EQ_OFF;
    channel.mc_Volume = 100.0f;
    MixerChannel master = channel;
    master.mc_Flags |= MC_F_MASTER_TRACK;
    RetainDistortionTable(master.mc_Dyn.distortionTable); // the copy shares the table

    ResetChannelSections(&channel);
    EXPECT_EQ(channel.mc_Dyn.params.threshold, -10.0f);
    EXPECT_EQ(channel.mc_Dyn.params.mode, 1);
    EXPECT_EQ(channel.mc_Dyn.distortionAmount, 0);
    EXPECT_EQ(channel.mc_Dyn.distortionShape, -20);
    EXPECT_EQ(channel.mc_Dyn.distortionTable, nullptr);
    EXPECT_EQ(channel.mc_Dyn.flags, uint32_t{DYN_F_DISPLAY});
    EXPECT_EQ(channel.mc_Eq.bands[1].gain, 0.0f);
    EXPECT_EQ(channel.mc_Eq.outputGain, 0.0f);
    EXPECT_EQ(channel.mc_Flags & (MC_F_INSERTS_ON | MC_F_EQ_OFF | MC_F_MONO), uint32_t{MC_F_EQ_OFF | MC_F_MONO});
    EXPECT_EQ(channel.mc_Volume, 100.0f) << "the fader is not a section";

    // The master track's channel resets as the master: its threshold stays, mono goes.
    ResetChannelSections(&master);
    EXPECT_EQ(master.mc_Dyn.params.threshold, -30.0f);
    EXPECT_EQ(master.mc_Dyn.distortionAmount, 0);
    EXPECT_EQ(master.mc_Dyn.distortionTable, nullptr); // the last reference freed the table
    EXPECT_EQ(master.mc_Flags & (MC_F_INSERTS_ON | MC_F_MONO | MC_F_EQ_OFF | MC_F_MASTER_TRACK),
              uint32_t{MC_F_EQ_OFF | MC_F_MASTER_TRACK});
}

TEST(ChannelRecords, FreeEngineDataLeavesTheMasterTrackAloneUnlessForced)
{
    MixerChannel master;
    InitMixerChannel(&master);
    master.mc_Flags |= MC_F_MASTER_TRACK;
    master.mc_Dyn.distortionTable = AllocDistortionTable();
    ASSERT_EQ(PrepareChannelEngine(&master, 256), 1);
    ASSERT_EQ(RenderBufferEnsure(&master.mc_RenderBuffers[3], 1024), 2);
    FreeChannelEngineData(&master, 0, false);
    EXPECT_NE(master.mc_Dyn.distortionTable, nullptr);
    FreeChannelEngineData(&master, 0, true);
    EXPECT_EQ(master.mc_Dyn.distortionTable, nullptr);
    EXPECT_NE(master.mc_SettingsBlock, nullptr);
    FreeChannelEngineData(&master, FreeEngineRecord | FreeEngineRenderBuffers, false);
    EXPECT_EQ(master.mc_SettingsBlock, nullptr);
    EXPECT_EQ(master.mc_Scratch.buffer, nullptr);
    EXPECT_EQ(master.mc_RenderBuffers[3].rb_Memory, nullptr);
    EXPECT_TRUE(master.mc_Flags & MC_F_FREEING);
}

TEST(ChannelRecords, ObjectDynamicsModesAndSharedTables)
{
    PlayListEntry object{};
    EXPECT_EQ(GetObjectDynamics(&object, 0, nullptr, 48000), nullptr);
    const DynamicsRecord* shared = GetObjectDynamics(&object, -1, nullptr, 48000);
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(object.ple_DynamicsBlock, nullptr) << "the shared default is never stored";
    EXPECT_EQ(shared->params.attack, 50.0f);

    DynamicsRecord source;
    source.params.threshold = -20.0f;
    source.distortionAmount = 10;
    source.distortionTable = AllocDistortionTable();
    PlayListEntry a{}, b{};
    DynamicsRecord* own = GetObjectDynamics(&a, 1, &source, 48000);
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->distortionTable, nullptr);
    EXPECT_EQ(own->params.threshold, -20.0f);
    EXPECT_GT(own->params.attackSamples, 0.0f) << "prepared for the rate";
    EXPECT_EQ(GetObjectDynamics(&a, 1, nullptr, 48000), own) << "an existing record is returned";
    DynamicsRecord* sharing = GetObjectDynamics(&b, 2, &source, 48000);
    ASSERT_NE(sharing, nullptr);
    EXPECT_EQ(sharing->distortionTable, source.distortionTable);
    ReleaseDistortionTable(&source); // the object's reference keeps the table
    EXPECT_EQ(sharing->distortionTable[kDistortionTableValues - 1], 0);

    // Distortion off with amount 0: the table goes; the record stays while it differs.
    sharing->distortionAmount = 0;
    ReleaseObjectDynamicsIfDefault(&b);
    ASSERT_NE(b.ple_DynamicsBlock, nullptr);
    EXPECT_EQ(b.ple_DynamicsBlock->dyn.distortionTable, nullptr);
    b.ple_DynamicsBlock->dyn.params.threshold = -10.0f;
    ReleaseObjectDynamicsIfDefault(&b);
    EXPECT_EQ(b.ple_DynamicsBlock, nullptr);
    a.ple_DynamicsBlock->dyn.flags |= DYN_F_DYN_ON;
    a.ple_DynamicsBlock->dyn.params.threshold = -10.0f;
    ReleaseObjectDynamicsIfDefault(&a);
    EXPECT_NE(a.ple_DynamicsBlock, nullptr) << "a section that is on keeps its record";
    delete a.ple_DynamicsBlock;
}

TEST(ChannelRecords, ObjectEqualiserLifecycleAndModelHooks)
{
    PlayListEntry object{};
    const EqRecord* defaults = GetObjectEqOrDefault(&object);
    EXPECT_EQ(defaults->bands[2].frequency, 10000.0f);
    ObjectEqBlock* block = EnsureObjectEq(&object);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->last.outputGain, kUnsetValue);
    EXPECT_EQ(GetObjectEqOrDefault(&object), &block->eq);
    block->eq.bands[0].gain = 3.0f;
    ReleaseObjectEqIfNeutral(&object, false);
    ASSERT_EQ(object.ple_EqBlock, block) << "an active band keeps it";
    block->eq.bands[0].gain = 0.0f;
    ReleaseObjectEqIfNeutral(&object, true);
    ASSERT_EQ(object.ple_EqBlock, block) << "an open editor keeps it";

    // The data model copies and frees the records through the engine's table.
    const halmora::seams::PlaybackServices n = ProvidedPlaybackServices();
    PlayListEntry copy{};
    ASSERT_TRUE(n.copyEqBlock(&copy, &object));
    ASSERT_NE(copy.ple_EqBlock, nullptr);
    EXPECT_NE(copy.ple_EqBlock, object.ple_EqBlock);
    GetObjectDynamics(&object, 1, nullptr, 44100)->distortionTable = AllocDistortionTable();
    ASSERT_TRUE(n.copyDynamicsBlock(&copy, &object, 2));
    EXPECT_EQ(copy.ple_DynamicsBlock->dyn.distortionTable, object.ple_DynamicsBlock->dyn.distortionTable);
    n.releaseDynamics(&object);
    EXPECT_EQ(object.ple_DynamicsBlock, nullptr);
    EXPECT_NE(copy.ple_DynamicsBlock->dyn.distortionTable, nullptr);
    n.releaseDynamics(&copy);
    n.freeEqBlock(&copy);
    EXPECT_EQ(copy.ple_EqBlock, nullptr);
    ReleaseObjectEqIfNeutral(&object, false);
    EXPECT_EQ(object.ple_EqBlock, nullptr);
}

TEST(ChannelRecords, MasterChannelOfAProjectAndItsRelease)
{
    ProjektInfo wave{}, project{};
    wave.pi_Kind = PI_KIND_WAVE;
    project.pi_Kind = PI_KIND_ZEZ;
    project.pi_SampleRate = 48000;
    InitList(&project.pi_Tracks, nullptr);
    EXPECT_EQ(GetMasterChannel(nullptr, 0, false), nullptr);
    EXPECT_EQ(GetMasterChannel(&wave, 0, false), nullptr);
    EXPECT_EQ(GetMasterChannel(&project, 1, false), nullptr);
    MixerChannel* master = GetMasterChannel(&project, 0, false);
    ASSERT_NE(master, nullptr);
    EXPECT_EQ(GetMasterChannel(&project, 65535, false), master) << "the same record on every call";
    EXPECT_EQ(master->mc_Volume, 32767.0f);
    master->mc_Output = 3;
    EXPECT_EQ(GetMasterChannelForOutput(&project, 3), master);
    EXPECT_EQ(GetMasterChannelForOutput(&project, 2), nullptr);

    // A track channel and the master are prepared for the project's rate.
    SampleInfo track{};
    MixerChannel channel;
    InitMixerChannel(&channel);
    channel.mc_Dyn.distortionTable = AllocDistortionTable();
    track.si_MixerChannel = &channel;
    AddTailLocked(&project.pi_Tracks, &track, nullptr, -2);
    PrepareProjectDynamics(&project, false);
    EXPECT_EQ(channel.mc_Dyn.distortionTable, nullptr);
    DynamicsParams reference;
    reference.Prepare(48000, 2, GetEngineSampleFormat(), true);
    EXPECT_EQ(channel.mc_Dyn.params.attackSamples, reference.attackSamples);
    ASSERT_EQ(PrepareChannelEngine(&channel, 64), 1);
    FreeProjectChannels(&project);
    EXPECT_EQ(project.pi_MasterChannel, nullptr);
    EXPECT_EQ(channel.mc_SettingsBlock, nullptr);
    EXPECT_TRUE(channel.mc_Flags & MC_F_FREEING);
    GetMasterChannel(&wave, 0, true);
    ASSERT_NE(wave.pi_MasterChannel, nullptr) << "forced on a wave project";
    FreeProjectChannels(&wave);
}

// A master that is the master track's own record is left to its track: only its engine data goes.
TEST(ChannelRecords, ProjectReleaseKeepsTheMasterTracksRecord)
{
    ProjektInfo project{};
    project.pi_Kind = PI_KIND_ZEZ;
    InitList(&project.pi_Tracks, nullptr);
    SampleInfo track{};
    MixerChannel channel;
    InitMixerChannel(&channel);
    channel.mc_Flags |= MC_F_MASTER_TRACK;
    ASSERT_EQ(PrepareChannelEngine(&channel, 64), 1);
    track.si_MixerChannel = &channel;
    AddTailLocked(&project.pi_Tracks, &track, nullptr, -2);
    project.pi_MasterChannel = &channel;
    FreeProjectChannels(&project);
    EXPECT_EQ(project.pi_MasterChannel, nullptr);
    EXPECT_EQ(channel.mc_SettingsBlock, nullptr);
    EXPECT_EQ(track.si_MixerChannel, &channel);
}

TEST(ChannelRecords, TrackAndMasterDefaults)
{
    MixerChannel channel;
    InitMixerChannel(&channel);
    channel.mc_Flags |= MC_F_MASTER_TRACK | MC_F_MONO;
    channel.mc_Output = 4;
    channel.mc_Volume = -100.0f;
    channel.mc_Eq.bands[0].gain = 5.0f;
    ASSERT_EQ(PrepareChannelEngine(&channel, 64), 1);
    ASSERT_EQ(PrepareChannelRenderBuffer(&channel, 0, 64), 1);
    InitTrackChannelDefaults(&channel, 0, -3.0f);
    EXPECT_EQ(channel.mc_Output, 4);
    EXPECT_EQ(channel.mc_Flags, uint32_t{MC_F_MASTER_TRACK | MC_F_TRACK | MC_F_EQ_OFF});
    EXPECT_EQ(channel.mc_Volume, 32767.0f);
    EXPECT_EQ(channel.mc_Eq.bands[0].gain, 0.0f);
    EXPECT_EQ(channel.mc_SettingsBlock, nullptr);
    EXPECT_EQ(channel.mc_RenderBuffers[0].rb_Memory, nullptr);
    EXPECT_EQ(channel.mc_CenterReduction, 9570); // -3 dB
    channel.mc_CenterReduction = 5;
    InitTrackChannelDefaults(&channel, kKeepCenterReduction, -6.0f);
    EXPECT_EQ(channel.mc_CenterReduction, 0) << "the default record's value; the setting is not read";
    InitTrackChannelDefaults(&channel, 0, -6.0f);
    EXPECT_EQ(channel.mc_CenterReduction, 16384);

    MixerChannel master;
    InitMixerChannel(&master);
    master.mc_Volume = 1000.0f;
    InitMasterChannelDefaults(&master, 2, true);
    EXPECT_EQ(master.mc_Volume, 32767.0f);
    EXPECT_EQ(master.mc_Volume2, 32767.0f);
    EXPECT_EQ(master.mc_Output, 2);
    EXPECT_TRUE(master.mc_Flags & MC_F_FIRST_TRACK_KIND2);
}

TEST(ChannelRecords, ChannelAppliedToTheMaster)
{
    MixerChannel master, source;
    InitMixerChannel(&master);
    InitMixerChannel(&source);
    master.mc_Flags |= MC_F_MASTER_TRACK;
    master.mc_Output = 1;
    source.mc_Flags = MC_F_INSERTS_ON | MC_F_MONO;
    source.mc_Eq.outputGain = 2.0f;
    source.mc_Volume = 100.0f;
    source.mc_Volume2 = 200.0f;
    source.mc_Output = 5;
    ChannelInsert* effects[1] = {nullptr};
    source.mc_Effects = effects;
    source.mc_EffectCount = 1;
    ApplyChannelToMaster(&master, &source, ApplyKeepMasterOutput);
    EXPECT_EQ(master.mc_Flags, uint32_t{MC_F_INSERTS_ON | MC_F_MONO | MC_F_MASTER_TRACK});
    EXPECT_EQ(master.mc_Eq.outputGain, 2.0f);
    EXPECT_EQ(master.mc_Volume2, 200.0f);
    EXPECT_EQ(master.mc_Output, 1);
    EXPECT_EQ(master.mc_Effects, nullptr) << "no move: the master keeps its own chains";
    ApplyChannelToMaster(&master, &source, ApplyMoveChains);
    EXPECT_EQ(master.mc_Output, 5);
    EXPECT_EQ(master.mc_Effects, effects);
    EXPECT_EQ(master.mc_EffectCount, 1);
    EXPECT_EQ(source.mc_Effects, nullptr);
    EXPECT_EQ(source.mc_EffectCount, 0);
}
