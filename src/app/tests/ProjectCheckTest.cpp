// The consistency check of project records: each condition out of range is named with the
// project, a sound project gives nothing.
#include "app/ProjectCheck.h"

#include "model/base/ModelHooks.h"
#include "model/records/ProjektInfo.h"
#include "platform/base/ServiceTable.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{
std::unique_ptr<ProjektInfo> SoundProject()
{
    auto p = std::make_unique<ProjektInfo>();
    std::memset(static_cast<void*>(p.get()), 0, sizeof(ProjektInfo));
    std::strcpy(p->pi_Name, "Song.ZEZ");
    p->pi_Mode = 4;
    p->pi_Displays = 1;
    p->pi_RangeInfo.ri_StartChannel = -1;
    p->pi_RangeInfo.ri_EndChannel = -1;
    p->pi_VisibleEndChannels[0] = 3;
    return p;
}

TEST(ProjectCheck, NamesEveryConditionOutOfRange)
{
    EXPECT_TRUE(halmora::app::CheckProjectConsistency(SoundProject().get()).empty());
    struct Case
    {
        void (*spoil)(ProjektInfo*);
        const char* condition;
    };
    const Case cases[] = {
        {[](ProjektInfo* p) { p->pi_Mode = 0; }, "pi_Mode<=0"},
        {[](ProjektInfo* p) { p->pi_Mode = 1000; }, "pi_Mode>999"},
        {[](ProjektInfo* p) { p->pi_RangeInfo.ri_Left = -1; }, "pi_RangeInfo.ri_Left<0"},
        {[](ProjektInfo* p) { p->pi_RangeInfo.ri_StartChannel = 2; p->pi_RangeInfo.ri_EndChannel = 1; },
         "pi_RangeInfo.ri_StartChannel>pi_RangeInfo.ri_EndChannel"},
        {[](ProjektInfo* p) { p->pi_RangeInfo.ri_StartChannel = -2; }, "pi_RangeInfo.ri_StartChannel<-1"},
        {[](ProjektInfo* p) { p->pi_RangeInfo.ri_EndChannel = 4; }, "pi_RangeInfo.ri_EndChannel>pi_Mode-1"},
        {[](ProjektInfo* p) { p->pi_Displays = 0; }, "pi_Displays<1"},
        {[](ProjektInfo* p) { p->pi_Displays = 4; }, "pi_Displays>3"},
        {[](ProjektInfo* p) { p->pi_Displays = 2; p->pi_VisibleStartChannels[1] = 2; },
         "pi_VisibleStartChannels>pi_VisibleEndChannels"},
    };
    for (const Case& c : cases)
    {
        auto p = SoundProject();
        c.spoil(p.get());
        const auto reports = halmora::app::CheckProjectConsistency(p.get());
        ASSERT_FALSE(reports.empty()) << c.condition;
        EXPECT_EQ(reports.front(), std::string("PIError in Song.ZEZ\n") + c.condition);
    }
}

// After a load the check runs whatever the time of the last one (flags 7 hold the force bit);
// an unforced check within a second of the last is skipped. Reports go to the program log.
TEST(ProjectCheck, RunsAfterEveryLoadAndAtMostOnceASecondOtherwise)
{
    static std::vector<std::string> logged;
    logged.clear();
    halmora::model::ModelHooks hooks{};
    hooks.writeLog = [](const char* text, int32_t) { logged.emplace_back(text); };
    halmora::seams::ScopedInstall<halmora::model::ModelHooks> installed(hooks);
    auto spoiled = SoundProject();
    spoiled->pi_Displays = 0;
    EXPECT_TRUE(halmora::app::ShowProjectStructureCheck(spoiled.get(), 7));
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged.front(), "PIError in Song.ZEZ\npi_Displays<1");
    EXPECT_FALSE(halmora::app::ShowProjectStructureCheck(spoiled.get(), 0));
    EXPECT_EQ(logged.size(), 1u);
    EXPECT_TRUE(halmora::app::ShowProjectStructureCheck(spoiled.get(), 7));
    EXPECT_EQ(logged.size(), 2u);
    EXPECT_FALSE(halmora::app::ShowProjectStructureCheck(SoundProject().get(), 7));
    EXPECT_EQ(logged.size(), 2u);
}
} // namespace
