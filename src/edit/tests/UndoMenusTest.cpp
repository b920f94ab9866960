// The undo and redo menus of a wave project and the undo options.
#include "WaveModel.h"

#include "edit/UndoMenus.h"
#include "edit/WaveRangeEdits.h"

using namespace halmora::edit;
using namespace halmora::model;

namespace edittest
{
namespace
{
class UndoMenusTest : public WaveEditFixture
{
};

TEST_F(UndoMenusTest, WaveMenusListTheStepsWithTheirIdsAndChoosingTheSecondTakesTwo)
{
    ProjektInfo* p = MakeWave({"Menus", 16, 1, false, false}, 100);
    ASSERT_NE(p, nullptr);
    for (int i = 0; i < 3; ++i)
        InsertSilence(p, 0, 10);
    std::vector<UndoMenuItem> undo = BuildUndoStepMenu(p, false);
    ASSERT_EQ(undo.size(), 3u);
    EXPECT_EQ(undo[0].id, 34600);
    EXPECT_EQ(undo[2].id, 34602);
    EXPECT_EQ(undo[0].label.rfind("Paste\t", 0), 0u) << undo[0].label;
    EXPECT_TRUE(BuildUndoStepMenu(p, true).empty());

    ASSERT_EQ(UndoLastStep(p, 1), 1);
    ASSERT_EQ(UndoLastStep(p, 1), 1);
    EXPECT_EQ(p->pi_Length, 110);
    std::vector<UndoMenuItem> redo = BuildUndoStepMenu(p, true);
    ASSERT_EQ(redo.size(), 2u);
    EXPECT_EQ(redo[0].id, 34600);
    EXPECT_EQ(redo[1].id, 34601);
    EXPECT_EQ(BuildUndoStepMenu(p, false).size(), 1u);
    EXPECT_EQ(ChooseUndoStepMenuItem(p, true, 34601), 1);
    EXPECT_EQ(p->pi_Length, 130);
    EXPECT_EQ(ChooseUndoStepMenuItem(p, false, 34602), 1);
    EXPECT_EQ(p->pi_Length, 100);
}

TEST_F(UndoMenusTest, OptionsRoundTripAndOutOfRangeCountsWriteNothing)
{
    const UndoOptions options{999, 1, false, true, true, false};
    ASSERT_TRUE(WriteUndoOptions(options));
    const UndoOptions back = ReadUndoOptions();
    EXPECT_EQ(back.virtualLevels, 999);
    EXPECT_EQ(back.waveLevels, 1);
    EXPECT_FALSE(back.virtualUndo);
    EXPECT_TRUE(back.waveUndo);
    EXPECT_TRUE(back.ramUndoAsDisk);
    EXPECT_FALSE(back.pluginUndo);
    EXPECT_EQ(UndoFlags(), 0x2 | 0x10 | 0x20);
    EXPECT_FALSE(WriteUndoOptions({1000, 1, true, true, false, true}));
    EXPECT_FALSE(WriteUndoOptions({20, 101, true, true, false, true}));
    EXPECT_EQ(ReadUndoOptions().virtualLevels, 999);
}
} // namespace
} // namespace edittest
