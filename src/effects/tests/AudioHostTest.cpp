#include "effects/AudioEffect.h"
#include "effects/AudioHost.h"
#include "effects/NotifyAccess.h"
#include "effects/ThreadSlot.h"
#include "platform/kernel/Threads.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

TEST(AudioHost, AccessObjectsExistFromTheStart)
{
    CAudioHost& host = CAudioHost::Instance();
    for (int32_t id : {12, 23, 32, 39, -1})
        EXPECT_EQ(host.GetAccess(id), nullptr) << id;
    void* notify = host.GetAccess(15);
    ASSERT_NE(notify, nullptr);
    // An audio thread gets the same object and makes nothing.
    void* fromAudio = nullptr;
    std::thread audio([&] {
        SetAsioBufferSwitchThreadId(GetCurrentThreadId());
        EXPECT_EQ(host.GetThreadSlot(), 33);
        EXPECT_TRUE(host.IsAsioThread());
        fromAudio = host.GetAccess(15);
        SetAsioBufferSwitchThreadId(0);
    });
    audio.join();
    EXPECT_EQ(fromAudio, notify);
}

TEST(AudioHost, ThreadQueries)
{
    CAudioHost& host = CAudioHost::Instance();
    EXPECT_TRUE(host.IsAsioThread(33));
    EXPECT_TRUE(host.IsPlaybackThread(32));
    EXPECT_FALSE(host.IsPlaybackThread(33));
    EXPECT_TRUE(host.IsNonAudioThread(0));
    EXPECT_TRUE(host.IsNonAudioThread()); // the test thread
    EXPECT_TRUE(host.IsAudioThread(1));
    uint32_t word = 0x10;
    EXPECT_EQ(SetOrClearBits(&word, 0x3, 1), 0x13u);
    EXPECT_EQ(SetOrClearBits(&word, 0x10, 0), 0x3u);
    void* object = ::operator new(8);
    host.FreeHostObject(&object);
    EXPECT_EQ(object, nullptr);
}

TEST(AudioHost, PathChecksAndFirstChar)
{
    CAudioHost& host = CAudioHost::Instance();
    EXPECT_FALSE(host.ResolveShortcutPath(nullptr));
    std::string longPath(300, 'a');
    EXPECT_FALSE(host.ResolveShortcutPath(longPath.data()));
    char path[260] = "/tmp/some/folder";
    EXPECT_TRUE(host.ResolveShortcutPath(path));
    EXPECT_STREQ(path, "/tmp/some/folder");
    char untouched[8] = "keep";
    host.GetHostPath(untouched, 0, 5); // other values leave the buffer alone
    EXPECT_STREQ(untouched, "keep");
    CAudioEffect effect(0, 0);
    EXPECT_EQ(host.CallEffectFirstChar(&effect, 0, 0), 1);
    EXPECT_EQ(host.CallEffectFirstChar(nullptr, 0, 0), 1);
}
