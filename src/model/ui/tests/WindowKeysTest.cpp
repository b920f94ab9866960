#include "model/ui/WindowKeys.h"

#include "model/seams/OfflineFxServices.h"
#include "model/support/SupportServices.h"

#include "KeyStateProbe.h"
#include "osal/seams/AppServices.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace halmora::model::test
{
namespace
{
class WindowKeysTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        seams::Reset<SupportServices>();
        seams::Reset<seams::AppServices>();
        seams::Reset<seams::OfflineFxServices>();
    }

    KeyStateProbe keys_;
};

TEST_F(WindowKeysTest, DeclickerShortcutIsAltDWhileItsWindowIsShown)
{
    KeyStateProbe::Press(0x12);
    KeyStateProbe::Press('D');
    EXPECT_FALSE(IsDeclickerShortcutDown()); // the declicker window is not shown
    seams::OfflineFxServices visible{};
    visible.isDeclickerVisible = [] { return true; };
    seams::Install(visible);
    EXPECT_TRUE(IsDeclickerShortcutDown());
    KeyStateProbe::Set(0x12, 0);
    EXPECT_FALSE(IsDeclickerShortcutDown());
}

TEST_F(WindowKeysTest, EscapeOnlyInTheForeground)
{
    KeyStateProbe::Press(0x1B);
    EXPECT_EQ(EscapePressedAndReleased(), 0); // not the foreground program
    halmora::seams::ReplaceSlot(&halmora::seams::AppServices::isForegroundProcess, +[] { return true; });
    KeyStateProbe::Set(0x1B, 0);
    EXPECT_EQ(EscapePressedAndReleased(), 0);
    KeyStateProbe::Set(0x1B, 1); // any state bit
    std::thread release([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        KeyStateProbe::Set(0x1B, 0);
    });
    EXPECT_EQ(EscapePressedAndReleased(), 1);
    release.join();
}
} // namespace
} // namespace halmora::model::test
