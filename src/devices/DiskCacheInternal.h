// What the files of the disk cache share: the locks of the segment lists and the questions
// about projects, tracks and samples.
#pragma once

#include "devices/DiskCache.h"

#include <atomic>
#include <cstdint>
#include <mutex>

struct ProjektInfo;
struct SampleInfo;
struct PlayListEntry;

namespace halmora::diskcache
{
// The segment lists, the free list and the need computation: the list-access lock 3 between
// the cache thread and the main thread. The render thread does not take it: it passes the
// render gate, which a thread that links or unlinks segments shuts for the moment it does so.
constexpr int32_t kCacheListLock = 3;
// Play-mode masks of the project's play flags that the cache tests.
constexpr uint32_t kPlayModeSpecial = 0x23FFF80;
constexpr uint32_t kPlayModeWrap = 0x61FF788;
constexpr uint32_t kPlayModeSkip = 0x60000;
constexpr uint32_t kPlayModeSource = 0x180000;

// A render thread inside the segment lists; false when a list is being changed (count a miss).
bool EnterRenderGate();
void LeaveRenderGate();
// Shuts the render gate (waiting for render threads to leave); under the list lock.
class RenderGateShut
{
public:
    RenderGateShut();
    ~RenderGateShut();
    RenderGateShut(const RenderGateShut&) = delete;
    RenderGateShut& operator=(const RenderGateShut&) = delete;
};

// Bytes of one frame as the sample's file stores it (3 per value for packed 24-bit data).
int32_t SampleFrameBytes(const SampleInfo* sample);
int64_t SampleFrames(const SampleInfo* sample);
bool IsTrackCached(ProjektInfo* project, SampleInfo* track);
bool IsTrackMutedOffline(const SampleInfo* track);
// Play-mode masks of the project's play flags.
bool PlayModeAny(const ProjektInfo* project, uint32_t mask);
// The project's edit range: left edge, right edge (the project length when empty).
void EditRange(const ProjektInfo* project, int64_t* left, int64_t* right);
int32_t ProjectRate(const ProjektInfo* project);
bool IsListedPlayProject(const ProjektInfo* project);
// Every segment of a sample back to the free list (list lock held).
void FreeSampleSegments(SampleInfo* sample);
// The pool's memory freed (every sample's list lets go of its segments first).
void FreeCachePool();
// The thread's priority for the state it goes into.
void SetCacheThreadPriority(int32_t priority);
bool AsioBackgroundIdle();
} // namespace halmora::diskcache
