#include "mixer/MixerUpdate.h"

#include "model/records/ProjektInfo.h"

#include <gtest/gtest.h>

#include <vector>

using namespace halmora::mixer;

namespace
{
// Sequences of calls as (project, mode), with the teardowns and rebuilds they make and the
// bracket's owner afterwards (0 none, 1 project A, 2 project B).
TEST(MixerUpdate, DeferralBracketSequences)
{
    ProjektInfo a{}, b{};
    struct Call
    {
        ProjektInfo* p;
        int32_t mode;
    };
    struct Case
    {
        const char* what;
        std::vector<Call> calls;
        int64_t teardowns, rebuilds;
        int32_t owner;
    } const cases[] = {
        {"rebuilds inside a bracket run once at its close",
         {{&a, MixerDeferOpen}, {&a, MixerRebuildAll}, {&a, MixerRebuildAll}, {&a, MixerDeferClose}}, 1, 1, 0},
        {"an inner forced close makes the outer close rebuild",
         {{&a, MixerDeferOpen}, {&a, MixerDeferOpen}, {&a, MixerDeferCloseForce}, {&a, MixerDeferClose}}, 1, 1, 0},
        {"nothing pending: no rebuild", {{&a, MixerDeferOpen}, {&a, MixerDeferClose}}, 0, 0, 0},
        {"another project rebuilds at once",
         {{&a, MixerDeferOpen}, {&b, MixerRebuildAll}, {&b, MixerDeferClose}, {&b, MixerDeferOpen}}, 1, 1, 1},
        {"a rebuild now needs no teardown", {{&a, MixerRebuildNow}, {&a, 9}}, 0, 2, 0},
        {"a close without a bracket does nothing", {{&a, MixerDeferCloseForce}}, 0, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ForgetMixerProject(MixerBracket().owner);
        const int64_t teardowns = MixerBracket().teardowns, rebuilds = MixerBracket().rebuilds;
        for (const Call& call : c.calls)
            UpdateMixerState(call.p, false, call.mode);
        EXPECT_EQ(MixerBracket().teardowns - teardowns, c.teardowns);
        EXPECT_EQ(MixerBracket().rebuilds - rebuilds, c.rebuilds);
        EXPECT_EQ(MixerBracket().owner, c.owner == 0 ? nullptr : c.owner == 1 ? &a : &b);
    }
    // A fit asked for inside the bracket applies at its close; a project that goes closes its
    // bracket.
    ForgetMixerProject(MixerBracket().owner);
    UpdateMixerState(&a, false, MixerDeferOpen);
    UpdateMixerState(&a, true, MixerRebuildAll);
    UpdateMixerState(&a, false, MixerDeferClose);
    EXPECT_TRUE(MixerBracket().lastFit);
    UpdateMixerState(&a, false, MixerDeferOpen);
    ForgetMixerProject(&a);
    EXPECT_EQ(MixerBracket().owner, nullptr);
    EXPECT_EQ(MixerBracket().depth, 0);
}
} // namespace
