#include "model/ui/WindowKeys.h"

#include "model/support/SupportServices.h"
#include "platform/msg/WindowTable.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <thread>

namespace halmora::model::test
{
namespace
{
std::array<std::atomic<SHORT>, 256> g_windowKeys{};
SHORT WindowKeyState(int vk) { return vk > 0 && vk < 256 ? g_windowKeys[static_cast<size_t>(vk)].load() : SHORT{0}; }

class WindowKeysTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        previousLayer_ = msg::WindowLayer();
        msg::WindowLayerHooks hooks = previousLayer_;
        hooks.asyncKeyState = &WindowKeyState;
        msg::SetWindowLayerHooks(hooks);
        for (auto& key : g_windowKeys)
            key = 0;
    }
    void TearDown() override
    {
        msg::SetWindowLayerHooks(previousLayer_);
        InstallSupportServices(DefaultSupportServices());
    }

    msg::WindowLayerHooks previousLayer_{};
};

TEST_F(WindowKeysTest, DeclickerShortcutIsAltDWhileItsWindowIsShown)
{
    g_windowKeys[0x12] = static_cast<SHORT>(0x8000);
    g_windowKeys['D'] = static_cast<SHORT>(0x8000);
    EXPECT_FALSE(IsDeclickerShortcutDown()); // the declicker window is not shown
    SupportServices visible{};
    visible.isDeclickerVisible = [] { return true; };
    InstallSupportServices(visible);
    EXPECT_TRUE(IsDeclickerShortcutDown());
    g_windowKeys[0x12] = 0;
    EXPECT_FALSE(IsDeclickerShortcutDown());
}

TEST_F(WindowKeysTest, EscapeOnlyInTheForeground)
{
    g_windowKeys[0x1B] = static_cast<SHORT>(0x8000);
    EXPECT_EQ(EscapePressedAndReleased(), 0); // not the foreground program
    SupportServices foreground{};
    foreground.isForegroundProcess = [] { return true; };
    InstallSupportServices(foreground);
    g_windowKeys[0x1B] = 0;
    EXPECT_EQ(EscapePressedAndReleased(), 0);
    g_windowKeys[0x1B] = 1; // any state bit
    std::thread release([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        g_windowKeys[0x1B] = 0;
    });
    EXPECT_EQ(EscapePressedAndReleased(), 1);
    release.join();
}
} // namespace
} // namespace halmora::model::test
