#include "model/ModelNeighbours.h"
#include "model/PlayListEntry.h"
#include "playback/ChannelRecords.h"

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

    // The data model copies and frees the records through the installed hooks.
    halmora::model::ModelNeighbours n{};
    InstallObjectSectionHooks(n);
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
