#include "model/base/Prompts.h"
#include "model/support/FourButtonRequest.h"
#include "osal/seams/AppServices.h"

#include <gtest/gtest.h>

namespace halmora::model::test
{
namespace
{
int g_fourSplashHidden = 0;

class FourButtonRequestTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        previous_ = InstallPromptBackend(&script_);
        seams::AppServices probes{};
        probes.hideSplashWindow = [] { ++g_fourSplashHidden; };
        seams::Install(probes);
        g_fourSplashHidden = 0;
    }
    void TearDown() override
    {
        EXPECT_EQ(script_.Remaining(), 0u);
        InstallPromptBackend(previous_ == InteractivePromptBackend() ? nullptr : previous_);
        seams::Reset<seams::AppServices>();
        ChangeProgramState(0, kStateSilent);
    }
    static PromptAnswer Button(int32_t result)
    {
        PromptAnswer answer;
        answer.result = result;
        return answer;
    }

    ScriptedPromptBackend script_{[](const std::string& what) { ADD_FAILURE() << what; }};
    PromptBackend* previous_ = nullptr;
};

TEST_F(FourButtonRequestTest, ButtonsAnswerOneTwoFiveSix)
{
    const int32_t answers[] = {1, 2, 5, 6};
    for (int32_t answer : answers)
        script_.Expect(PromptKind::FourButton, "apply to", Button(answer));
    for (int32_t answer : answers)
        EXPECT_EQ(ShowFourButtonRequest("Which objects should this apply to?", 416, 433, 417, 21368, 0), answer);
    EXPECT_EQ(g_fourSplashHidden, 4);
    EXPECT_EQ(GetProgramState() & kStateThreeButtonDialog, 0u); // the set-up bit is cleared again
}

TEST_F(FourButtonRequestTest, ClosedWithoutAButtonIsTheFourth)
{
    script_.Expect(PromptKind::FourButton, "folder", Button(0));
    EXPECT_EQ(ShowFourButtonRequest("The export folder cannot be used", 120, 302, 403, 21368, 0), 6);
}

TEST_F(FourButtonRequestTest, SilentRunTakesTheFirstButton)
{
    ChangeProgramState(kStateSilent, 0);
    EXPECT_EQ(ShowFourButtonRequest("anything", 1, 2, 3, 4, 0), 1);
    EXPECT_TRUE(script_.Asked().empty());
}
} // namespace
} // namespace halmora::model::test
