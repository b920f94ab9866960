// What the companion process `Quillon32_V200` and its client (formats/Quillon32.h) share: the
// header of a channel's shared area, the request codes of the protocol, the version and the
// names of the kernel objects. A shared area is a POSIX shared-memory object, created by one
// side with 0600 and O_EXCL and unlinked by the client once both sides mapped it. Each channel's
// two events are one socket pair: the client's byte sets the companion's event, the companion's
// byte sets the client's; a hang-up means the other side is gone. The companion's ends are the
// file descriptors kCompanionFirstFd + channel.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

namespace halmora::companion
{
constexpr uint32_t kVersion = 0x20000;
constexpr int32_t kChannels = 4;
constexpr int32_t kCompanionFirstFd = 3;
constexpr int32_t kHeaderBytes = 28;
constexpr int32_t kFirstAreaBytes = 4096;
constexpr int32_t kAreaLimit = 0x4000000; // areas stay below 64 MiB
constexpr const char* kExecutableName = "Quillon32_V200";

// Header offsets.
constexpr int32_t kState = 0;
constexpr int32_t kNotify = 2;
constexpr int32_t kRequest = 4;
constexpr int32_t kAnswer = 8;
constexpr int32_t kSize = 12;
constexpr int32_t kConnection = 16;
constexpr int32_t kModule = 20;
constexpr int32_t kResult = 24;

// States.
constexpr uint8_t kStateReady = 128;
constexpr uint8_t kStateWaiting = 130;
constexpr uint8_t kStateCallback = 132;
constexpr uint8_t kStateTimedOut = 0x10;

// Protocol requests and answers.
constexpr uint32_t kHandshake = 1;
constexpr uint32_t kOpenConnection = 2;
constexpr uint32_t kCloseConnection = 3;
constexpr uint32_t kSwitchArea = 4;
constexpr uint32_t kCallback = 5;
constexpr uint32_t kQuit = 6;
constexpr uint32_t kCompress = 13;
constexpr uint32_t kExpand = 14;

// The module of the protocol tests: only when the companion runs with
// HALMORA_COMPANION_TEST_MODULE=1 in its environment.
constexpr uint32_t kTestModule = 99;
constexpr uint32_t kTestCrash = 90;     // the companion aborts
constexpr uint32_t kTestCallbacks = 91; // three call-backs; result: the sum of their answers
constexpr uint32_t kTestNewArea = 92;   // the companion moves the channel to an area of payload word 0 bytes
constexpr uint32_t kTestSilence = 93;   // no answer for payload word 0 milliseconds

inline uint32_t Get32(const uint8_t* area, int32_t offset)
{
    return uint32_t{area[offset]} | uint32_t{area[offset + 1]} << 8 | uint32_t{area[offset + 2]} << 16
           | uint32_t{area[offset + 3]} << 24;
}
inline void Put32(uint8_t* area, int32_t offset, uint32_t v)
{
    area[offset] = static_cast<uint8_t>(v), area[offset + 1] = static_cast<uint8_t>(v >> 8),
    area[offset + 2] = static_cast<uint8_t>(v >> 16), area[offset + 3] = static_cast<uint8_t>(v >> 24);
}

// "TavBridge<pid>-<channel id>": the base of a channel's object names.
inline std::string ChannelBase(int32_t programPid, uint32_t channelId)
{
    char text[64];
    std::snprintf(text, sizeof text, "TavBridge%d-%u", programPid, channelId);
    return text;
}
// The shared-memory name of an area: a per-user prefix, the base, "Memory" and for grown areas
// their size in KiB.
inline std::string AreaName(const std::string& base, int32_t kib = 0)
{
    char text[128];
    if (kib > 0)
        std::snprintf(text, sizeof text, "/halmora-%u-%sMemory%d", static_cast<unsigned>(getuid()), base.c_str(), kib);
    else
        std::snprintf(text, sizeof text, "/halmora-%u-%sMemory", static_cast<unsigned>(getuid()), base.c_str());
    return text;
}
} // namespace halmora::companion
