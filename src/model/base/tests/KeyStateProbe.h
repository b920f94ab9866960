// A fake physical key state for the tests of key queries: for its life it answers the window
// layer's key-state hook from a table the test sets, then puts the previous hooks back.
#pragma once

#include "platform/msg/WindowTable.h"

#include <array>
#include <atomic>
#include <cstddef>

namespace halmora::model::test
{
class KeyStateProbe
{
public:
    KeyStateProbe() : previous_(msg::WindowLayer())
    {
        msg::WindowLayerHooks hooks = previous_;
        hooks.asyncKeyState = &State;
        msg::SetWindowLayerHooks(hooks);
        for (auto& key : Keys())
            key = 0;
    }
    ~KeyStateProbe() { msg::SetWindowLayerHooks(previous_); }
    KeyStateProbe(const KeyStateProbe&) = delete;
    KeyStateProbe& operator=(const KeyStateProbe&) = delete;

    // The state GetAsyncKeyState reports for a virtual key (bit 15: down). Any thread.
    static void Set(int vk, SHORT state) { Keys()[static_cast<size_t>(vk & 0xFF)] = state; }
    static void Press(int vk) { Set(vk, static_cast<SHORT>(0x8000)); }

private:
    static std::array<std::atomic<SHORT>, 256>& Keys()
    {
        static std::array<std::atomic<SHORT>, 256> keys{};
        return keys;
    }
    static SHORT State(int vk) { return vk > 0 && vk < 256 ? Keys()[static_cast<size_t>(vk)].load() : SHORT{0}; }

    msg::WindowLayerHooks previous_;
};
} // namespace halmora::model::test
