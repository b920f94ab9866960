#include "playback/PlayState.h"

#include "model/base/SettingsTable.h"
#include "model/program/CurrentProject.h"
#include "model/projects/ProjektLists.h"
#include "model/records/ProjektInfo.h"
#include "playback/AudioOutUnit.h"
#include "dsp/BounceState.h"
#include "playback/BounceUnits.h"
#include "playback/PortTables.h"
#include "devices/DeviceOptions.h"
#include "devices/LowLatencyMonitor.h"

#include "osal/TimeUnits.h"
#include "platform/base/Realtime.h"
#include "platform/kernel/Time.h"
#include "platform/msg/WindowTable.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>
#include <utility>

namespace halmora
{
namespace
{
struct PlayStateStore
{
    std::atomic<int32_t> playing{0}, preparing{0}, firstBuffers{0}, stopPending{0}, stopInProgress{0},
        recordClockUnit{0}, multiUnit{0}, displaySuppressed{0};
    std::atomic<ProjektInfo*> playProject{nullptr};
    std::atomic<int32_t> waveOutDevices{0}, extraDevices{0};
    int32_t portMap[kAudioOutUnitCount] = {};
    std::atomic<bool> mapsBuilt{false};
    std::mutex mapLock;
};

PlayStateStore& PlayStore()
{
    static PlayStateStore store;
    return store;
}

struct UnitSpeedEntry
{
    AudioOutUnit* unit = nullptr; // null: the slot is empty
    int64_t position = 0;         // frames played since registration
    double factor = 1.0;
    int32_t direction = 1;
    bool directionChanged = false;
    bool factorChanged = false;
};
struct SpeedChange
{
    int64_t position = 0;
    double factor = 1.0;
};
constexpr int32_t kKeptSpeedChanges = 10;

struct SpeedRecord
{
    std::mutex lock;
    std::atomic<double> current{1.0}, target{1.0}, rampStart{1.0}; // rampStart: the base factor
    bool rampPending = false;
    UnitSpeedEntry entries[kAudioOutUnitCount];
    int32_t used = 0;
    SpeedChange changes[kKeptSpeedChanges + 1];
    int32_t changeCount = 0;
    std::atomic<double> lowLatencyFraction{1.0};
};

SpeedRecord& Speed()
{
    static SpeedRecord record;
    return record;
}

constexpr int32_t kClockEvents = 64;
constexpr int64_t kNoClockEvent = -1000001;

// One clock event, published under a sequence count so a reader never pairs the clock position
// of one event with the play position of another.
struct PlayClockEvent
{
    std::atomic<uint32_t> sequence{0};
    std::atomic<int64_t> clock{kNoClockEvent}, play{0};
};

struct PlayStateClock
{
    std::atomic<uint32_t> timeBase{0};
    std::atomic<double> offsetMs{0.0};
    std::atomic<int32_t> rate{0};
    // Odd while the block thread re-anchors the clock: time base, offset and rate belong
    // together.
    std::atomic<uint32_t> anchorSequence{0};
    int64_t lastOutput = 0; // the device position of the last anchoring (block thread)
    std::atomic<int64_t> stopPosition{-1};
    PlayClockEvent events[kClockEvents];
    std::atomic<uint32_t> next{0};
    std::atomic<PlayRangeStartRule> rangeRule{nullptr};
};

PlayStateClock& PlayClock()
{
    static PlayStateClock clock;
    return clock;
}

bool PlayProjectStillOpen(const ProjektInfo* p)
{
    return p && IsProjektOrPLProjekt(p);
}

// Whether the device layer monitors the project through the low-latency path (its option words
// and the driver decide).
int32_t PlayStateLowLatencyMode(const ProjektInfo* project)
{
    return project ? GetLowLatencyMonitorMode(project) : 0;
}
} // namespace

PlayStateWords GetPlayStateWords()
{
    PlayStateStore& s = PlayStore();
    PlayStateWords w;
    w.playing = s.playing.load(std::memory_order_acquire);
    w.preparing = s.preparing.load(std::memory_order_acquire);
    w.firstBuffers = s.firstBuffers.load(std::memory_order_acquire);
    w.stopPending = s.stopPending.load(std::memory_order_acquire);
    w.stopInProgress = s.stopInProgress.load(std::memory_order_acquire);
    w.recordClockUnit = s.recordClockUnit.load(std::memory_order_acquire);
    w.multiUnit = s.multiUnit.load(std::memory_order_acquire);
    w.displaySuppressed = s.displaySuppressed.load(std::memory_order_acquire);
    return w;
}
void SetPlaying(int32_t value) { PlayStore().playing.store(value, std::memory_order_release); }
void SetPreparing(int32_t value) { PlayStore().preparing.store(value, std::memory_order_release); }
void SetFirstBuffersState(int32_t value) { PlayStore().firstBuffers.store(value, std::memory_order_release); }
void SetPlaybackStopPending(int32_t value) { PlayStore().stopPending.store(value, std::memory_order_release); }
void SetMultiUnitWord(int32_t value) { PlayStore().multiUnit.store(value, std::memory_order_release); }
void SetDisplaySuppressed(int32_t value) { PlayStore().displaySuppressed.store(value, std::memory_order_release); }

ProjektInfo* SetPlayProjekt(ProjektInfo* project)
{
    return PlayStore().playProject.exchange(project, std::memory_order_acq_rel);
}

ProjektInfo* GetPlayProjekt(uint32_t flags)
{
    PlayStateStore& s = PlayStore();
    ProjektInfo* stored = s.playProject.load(std::memory_order_acquire);
    const bool busy = s.preparing.load(std::memory_order_acquire) || s.playing.load(std::memory_order_acquire) ||
                      GetBounceStateWord() != 0;
    if (busy || ((flags & 1) && stored))
        return PlayProjectStillOpen(stored) ? stored : nullptr;
    return GetCurrentProject();
}

void SetOutputDeviceCounts(int32_t waveOut, int32_t extra)
{
    PlayStore().waveOutDevices.store(std::max(waveOut, 0), std::memory_order_release);
    PlayStore().extraDevices.store(std::max(extra, 0), std::memory_order_release);
    PlayStore().mapsBuilt.store(false, std::memory_order_release);
}

int32_t GetAudioOutUnitCount(uint32_t /*flags*/)
{
    const PlayStateStore& s = PlayStore();
    int32_t n = std::min(s.waveOutDevices.load(std::memory_order_acquire) + s.extraDevices.load(std::memory_order_acquire),
                         kAudioOutUnitCount);
    if (GetBounceStateWord() & BounceMultiUnit)
        n = std::max(n, GetBounceUnitCount());
    return n;
}

AudioOutUnit* GetActiveAudioOutUnit(const ProjektInfo* project, uint32_t countFlags)
{
    if (!project)
        return nullptr;
    if (PlayStore().multiUnit.load(std::memory_order_acquire) == 0)
        return GetAudioOutUnit(0);
    const int32_t n = GetAudioOutUnitCount(countFlags);
    for (int32_t i = 0; i < n; ++i)
        if (GetAudioOutUnit(i)->aou_Master)
            return GetAudioOutUnit(i);
    return nullptr;
}

int64_t GetPlayPosition(const ProjektInfo* project, uint32_t flags)
{
    if (!project)
        return 0;
    const AudioOutUnit* unit = GetActiveAudioOutUnit(project, 32);
    if (unit && (unit->aou_PlayPosition >= 0 || (flags & 1)))
        return unit->aou_PlayPosition;
    if (!unit && (flags & 1))
        return 0;
    return project->pi_RangeInfo.ri_Left;
}

void BuildOutputPortMaps()
{
    PlayStateStore& s = PlayStore();
    std::lock_guard<std::mutex> guard(s.mapLock);
    const int32_t ports = GetAudioOutUnitCount(0);
    // The user's order and hidden ports (PortTables.h): port i plays on device map[i].
    int32_t map[kMaxPorts];
    const int32_t mapped = BuildPortMap(map, IsAsioDeviceMode() ? AsioOutPortTable() : WaveOutPortTable(),
                                        ports, false);
    for (int32_t i = 0; i < kAudioOutUnitCount; ++i)
        s.portMap[i] = i < mapped ? map[i] : -1;
    s.mapsBuilt.store(true, std::memory_order_release);
}

int32_t GetPortDeviceIndex(int32_t port)
{
    if (port < 0)
        return port;
    PlayStateStore& s = PlayStore();
    if (!s.mapsBuilt.load(std::memory_order_acquire))
        BuildOutputPortMaps();
    const int32_t entry = port < kAudioOutUnitCount ? s.portMap[port] : -1;
    if (entry >= 0)
        return entry;
    return std::max(s.portMap[0], 0);
}

AudioOutUnit* FindUnitForPort(int32_t device)
{
    if (PlayStore().multiUnit.load(std::memory_order_acquire) == 0)
        return GetAudioOutUnit(0);
    PlayStateStore& s = PlayStore();
    if (!s.mapsBuilt.load(std::memory_order_acquire))
        BuildOutputPortMaps();
    for (int32_t i = 0; i < kAudioOutUnitCount; ++i)
        if (s.portMap[i] == device)
            return GetAudioOutUnit(i);
    return nullptr;
}

AudioOutUnit* FindRunningUnitForPort(int32_t port)
{
    if (port < 0 || !PlayStore().playing.load(std::memory_order_acquire))
        return nullptr;
    const int32_t n = GetAudioOutUnitCount(0);
    for (int32_t i = 0; i < n; ++i)
    {
        AudioOutUnit* u = GetAudioOutUnit(i);
        if (u->aou_Port == port && u->aou_State != UnitClosed)
            return u;
    }
    return nullptr;
}

int32_t IsPortUnitRunning(int32_t port) { return FindRunningUnitForPort(port) ? 1 : 0; }

int32_t FindIntInArray(int32_t value, const int32_t* array, int32_t count)
{
    for (int32_t i = 0; array && i < count; ++i)
        if (array[i] == value)
            return i;
    return -1;
}
int32_t IsIntInArray(int32_t value, const int32_t* array, int32_t count)
{
    return FindIntInArray(value, array, count) >= 0 ? 1 : 0;
}

int32_t GetProjektSampleRate(const ProjektInfo* project) { return project ? project->pi_SampleRate : 1; }

int32_t SetSpeedTarget(double factor)
{
    SpeedRecord& r = Speed();
    std::lock_guard<std::mutex> guard(r.lock);
    r.target.store(factor, std::memory_order_release);
    if (!r.rampPending && r.used == 0)
    {
        r.rampStart.store(factor, std::memory_order_release);
        r.current.store(factor, std::memory_order_release);
    }
    return 1;
}

void SetSpeedRampPending(bool pending)
{
    SpeedRecord& r = Speed();
    std::lock_guard<std::mutex> guard(r.lock);
    r.rampPending = pending;
}

void SetPlayFactor(double factor, int32_t /*source*/)
{
    SpeedRecord& r = Speed();
    ProjektInfo* play = PlayStore().playProject.load(std::memory_order_acquire);
    if (play && PlayStateLowLatencyMode(play) != 0)
    {
        // Low-latency monitoring runs the engine only forwards, backwards or not at all; the
        // fraction is kept for the position display and the scrub logic.
        r.lowLatencyFraction.store(factor, std::memory_order_release);
        factor = factor > 0.001 ? 1.0 : factor < -0.001 ? -1.0 : 0.0;
    }
    else
        r.lowLatencyFraction.store(1.0, std::memory_order_release);
    SetSpeedTarget(factor);
}

double GetPlayFactor(int32_t kind)
{
    SpeedRecord& r = Speed();
    if (kind == 4)
        return 1.0;
    if (kind == 1)
        return r.lowLatencyFraction.load(std::memory_order_acquire);
    if (kind == 2)
    {
        ProjektInfo* play = GetPlayProjekt(0);
        if (play && PlayStateLowLatencyMode(play) != 0)
            return r.lowLatencyFraction.load(std::memory_order_acquire);
    }
    return r.current.load(std::memory_order_acquire);
}

void ReversePlayDirection() { SetSpeedTarget(-Speed().current.load(std::memory_order_acquire)); }

void UpdateMultiUnitMode(const ProjektInfo* project)
{
    if (!project)
        return;
    SetMultiUnitWord(project->pi_Kind != PI_KIND_WAVE && project->pi_OutputMode != 1 ? 1 : 0);
}

int32_t IsVarispeedSlaved(const ProjektInfo* /*project*/) { return 0; }

void SetPlayRangeStartRule(PlayRangeStartRule rule) { PlayClock().rangeRule.store(rule, std::memory_order_release); }

int64_t GetPlayRangeStart(const ProjektInfo* project, uint32_t playFlags)
{
    if (!project)
        return 0;
    if (playFlags & kPlayUseComputedRange)
        if (const PlayRangeStartRule rule = PlayClock().rangeRule.load(std::memory_order_acquire))
            return rule(project, playFlags & ~0x10u);
    return std::min(project->pi_RangeInfo.ri_Left, project->pi_RangeInfo.ri_Right);
}

int32_t GetTrackOutputPort(const UnitUseTrack& track) { return track.routedToBus ? -1 : track.outputPort; }

int32_t IsTrackOnPort(const UnitUseProject& project, const UnitUseTrack& track, int32_t port)
{
    return project.outputMode == 1 || GetTrackOutputPort(track) == port ? 1 : 0;
}

int32_t IsUnitUsedByProject(const UnitUseProject* project, int32_t unit, bool onlyActive, bool pairs)
{
    if (!project)
        return 1;
    const int32_t d = pairs ? unit * 2 : unit;
    if (project->outputMode <= 1)
    {
        if (unit == 0)
            return 1;
    }
    else if (onlyActive)
    {
        const AudioOutUnit* u = GetAudioOutUnit(d);
        return u && u->aou_State != UnitClosed ? 1 : 0;
    }
    else
    {
        for (const UnitUseTrack& t : project->tracks)
        {
            if (!t.routedToBus && !t.masterBus)
            {
                if (t.extraChannels > 0)
                {
                    if (project->multiUnitBounce)
                        continue;
                    for (int32_t port : t.speakerPorts)
                        if (port >= 0 && (pairs ? port == unit : port / 2 == d))
                            return 1;
                    if (t.panFollowsMaster && project->masterOutput == d)
                        return 1;
                }
                else if (GetTrackOutputPort(t) == d && t.rendersObjects)
                    return 1;
            }
            if (t.rendersObjects && std::find(t.routeUnits.begin(), t.routeUnits.end(), d) != t.routeUnits.end())
                return 1;
        }
    }
    if (project->clickActive && project->clickDevice == d)
        return 1;
    if (project->sendsTimeCode && project->timeCodeDevice >= 0 && project->timeCodeDevice / 2 == d)
        return 1;
    return 0;
}

void StartEngineClock(const AudioOutUnit* unit)
{
    if (!unit)
        return;
    PlayStateClock& c = PlayClock();
    c.anchorSequence.fetch_add(1, std::memory_order_acq_rel);
    c.rate.store(unit->aou_SampleRate, std::memory_order_relaxed);
    c.timeBase.store(timeGetTime(), std::memory_order_relaxed);
    c.lastOutput = 0;
    c.anchorSequence.fetch_add(1, std::memory_order_release);
}

int64_t AnchorEngineClock(int64_t devicePosition, int32_t rate, int32_t blockFrames, bool fromBlocks)
{
    PlayStateClock& c = PlayClock();
    if (rate <= 0)
        return c.lastOutput;
    const int64_t last = c.lastOutput;
    int64_t position = fromBlocks ? last + blockFrames : devicePosition;
    // A device position that went back (a device reset) continues from the last one.
    if (last > 120 && position < last)
        position = last + blockFrames;
    c.anchorSequence.fetch_add(1, std::memory_order_acq_rel);
    c.rate.store(rate, std::memory_order_relaxed);
    c.offsetMs.store(static_cast<double>(position) * 1000.0 / rate, std::memory_order_relaxed);
    c.timeBase.store(timeGetTime(), std::memory_order_relaxed);
    c.anchorSequence.fetch_add(1, std::memory_order_release);
    c.lastOutput = position;
    return position;
}

void SetEngineClockOffsetMs(double ms)
{
    PlayStateClock& c = PlayClock();
    c.anchorSequence.fetch_add(1, std::memory_order_acq_rel);
    c.offsetMs.store(ms, std::memory_order_relaxed);
    c.anchorSequence.fetch_add(1, std::memory_order_release);
}

int64_t GetEngineClockPosition()
{
    PlayStateClock& c = PlayClock();
    for (;;)
    {
        const uint32_t before = c.anchorSequence.load(std::memory_order_acquire);
        const int32_t rate = c.rate.load(std::memory_order_relaxed);
        const uint32_t base = c.timeBase.load(std::memory_order_relaxed);
        const double offset = c.offsetMs.load(std::memory_order_relaxed);
        std::atomic_thread_fence(std::memory_order_acquire);
        if ((before & 1) || c.anchorSequence.load(std::memory_order_relaxed) != before)
            continue; // being re-anchored: a few instructions
        if (rate <= 0)
            return 0;
        // The millisecond counter wraps; the unsigned difference does not mind.
        const uint32_t elapsed = timeGetTime() - base;
        return MsToSamplesAtRate(rate, static_cast<double>(elapsed) + offset);
    }
}

void QueueClockEvent(int64_t clockPosition, int64_t playPosition)
{
    PlayStateClock& c = PlayClock();
    PlayClockEvent& e = c.events[c.next.fetch_add(1, std::memory_order_relaxed) % kClockEvents];
    e.sequence.fetch_add(1, std::memory_order_acq_rel); // odd: being written
    e.clock.store(clockPosition, std::memory_order_relaxed);
    e.play.store(playPosition, std::memory_order_relaxed);
    e.sequence.fetch_add(1, std::memory_order_release);
}

void ClearClockEvents()
{
    for (PlayClockEvent& e : PlayClock().events)
    {
        e.sequence.fetch_add(1, std::memory_order_acq_rel);
        e.clock.store(kNoClockEvent, std::memory_order_relaxed);
        e.play.store(0, std::memory_order_relaxed);
        e.sequence.fetch_add(1, std::memory_order_release);
    }
}

void SetClockStopPosition(int64_t clockPosition) { PlayClock().stopPosition.store(clockPosition, std::memory_order_release); }
int64_t GetClockStopPosition() { return PlayClock().stopPosition.load(std::memory_order_acquire); }

int64_t GetClockEventValueAt(int64_t t)
{
    PlayStateClock& c = PlayClock();
    const int64_t stop = c.stopPosition.load(std::memory_order_acquire);
    if (stop != -1 && t > stop)
        return 0;
    int64_t bestClock = 0, bestPlay = 0;
    bool found = false;
    for (PlayClockEvent& e : c.events)
    {
        int64_t clock = kNoClockEvent, play = 0;
        for (int32_t tries = 0; tries < 8; ++tries)
        {
            const uint32_t before = e.sequence.load(std::memory_order_acquire);
            if (before & 1)
                continue;
            clock = e.clock.load(std::memory_order_relaxed);
            play = e.play.load(std::memory_order_relaxed);
            std::atomic_thread_fence(std::memory_order_acquire);
            if (e.sequence.load(std::memory_order_relaxed) == before)
                break;
            clock = kNoClockEvent; // kept changing: skip it this time
        }
        if (clock == kNoClockEvent || clock >= t)
            continue;
        if (!found || clock > bestClock)
        {
            bestClock = clock;
            bestPlay = play;
            found = true;
        }
    }
    return found ? bestPlay : 0;
}

int64_t GetClockEventValue() { return GetClockEventValueAt(GetEngineClockPosition()); }

int32_t IsPlayToggleKey(int32_t key)
{
    if (key != 32)
        return 0;
    constexpr int32_t kOptimizeForVisuallyImpaired = 222;
    constexpr int kShiftKey = 0x10;
    if ((GetFactorSetting(kOptimizeForVisuallyImpaired) & 16) && !(msg::AsyncKeyState(kShiftKey) & 0x8000))
        return 0;
    return 1;
}

int32_t ScrollBarStep(int32_t code, int32_t thumb, void* scrollBar, ScrollThumbSetter setThumb, int32_t max,
                      int32_t value, int32_t step)
{
    if (!scrollBar || !setThumb)
        return 0;
    int32_t v = value;
    switch (code)
    {
    case 0: if (v < max) ++v; break;
    case 1: if (v > 0) --v; break;
    case 2: if (v <= max - step) v += step; break;
    case 3: if (v >= step) v -= step; break;
    case 4:
    case 5:
        setThumb(scrollBar, thumb);
        return max - thumb;
    case 6: v = max; break;
    case 7: v = 0; break;
    default: return value;
    }
    setThumb(scrollBar, max - v);
    return v;
}

namespace
{
// The "Play" thread and the render threads only try the record's lock: its other holders keep
// it for a few instructions but can lose their processor meanwhile. When the try fails they use
// what the unit adopted last, and a unit's advance is owed to its next block.
std::unique_lock<std::mutex> SpeedGuard(SpeedRecord& r)
{
    if (rt::InRealtimeSection())
        return std::unique_lock<std::mutex>(r.lock, std::try_to_lock);
    return std::unique_lock<std::mutex>(r.lock);
}

// Callers hold the record's lock.
UnitSpeedEntry* FindUnitSpeedLocked(SpeedRecord& r, const AudioOutUnit* unit)
{
    for (UnitSpeedEntry& e : r.entries)
        if (unit && e.unit == unit)
            return &e;
    return nullptr;
}

void DropAllSpeedEntriesLocked(SpeedRecord& r)
{
    for (UnitSpeedEntry& e : r.entries)
        e = UnitSpeedEntry{};
    r.used = 0;
    r.changeCount = 0;
    const double t = r.target.load(std::memory_order_acquire);
    r.rampStart.store(t, std::memory_order_release);
    r.current.store(t, std::memory_order_release);
}

void RemoveSpeedChangeLocked(SpeedRecord& r, int32_t i)
{
    r.rampStart.store(r.changes[i].factor, std::memory_order_release);
    for (int32_t k = i + 1; k < r.changeCount; ++k)
        r.changes[k - 1] = r.changes[k];
    --r.changeCount;
}

void QueueSpeedChangeLocked(SpeedRecord& r, double factor, int64_t position)
{
    while (r.changeCount > kKeptSpeedChanges)
        RemoveSpeedChangeLocked(r, 0);
    r.changes[r.changeCount++] = SpeedChange{position, factor};
}

double SpeedAtPositionLocked(SpeedRecord& r, int64_t p, int64_t oldest)
{
    double f = r.rampStart.load(std::memory_order_acquire);
    for (int32_t i = 0; i < r.changeCount;)
    {
        const SpeedChange c = r.changes[i];
        if (c.position > p)
            break;
        f = c.factor;
        if (oldest >= 0 && c.position < oldest)
            RemoveSpeedChangeLocked(r, i);
        else
            ++i;
    }
    return f;
}
} // namespace

bool RegisterUnitSpeed(AudioOutUnit* unit)
{
    if (!unit)
        return false;
    SpeedRecord& r = Speed();
    std::lock_guard<std::mutex> guard(r.lock);
    UnitSpeedEntry* slot = FindUnitSpeedLocked(r, unit);
    if (!slot)
    {
        for (UnitSpeedEntry& e : r.entries)
            if (!e.unit)
            {
                slot = &e;
                break;
            }
        if (!slot)
            return false; // one slot per unit: cannot happen
        const double c = r.current.load(std::memory_order_acquire);
        *slot = UnitSpeedEntry{};
        slot->unit = unit;
        slot->factor = c;
        slot->direction = c >= 0 ? 1 : -1;
        ++r.used;
    }
    return true;
}

bool UnregisterUnitSpeed(AudioOutUnit* unit)
{
    if (!unit)
        return false;
    SpeedRecord& r = Speed();
    std::lock_guard<std::mutex> guard(r.lock);
    if (r.used == 0)
        return false;
    UnitSpeedEntry* e = FindUnitSpeedLocked(r, unit);
    if (e)
    {
        *e = UnitSpeedEntry{};
        --r.used;
    }
    if (r.used == 0)
        DropAllSpeedEntriesLocked(r);
    return e != nullptr;
}

bool ClearSpeedEntries()
{
    SpeedRecord& r = Speed();
    std::lock_guard<std::mutex> guard(r.lock);
    const bool had = r.used > 0;
    if (had)
        DropAllSpeedEntriesLocked(r);
    return had;
}

double GetUnitSpeed(const AudioOutUnit* unit)
{
    if (!unit)
        return 1.0;
    SpeedRecord& r = Speed();
    const auto guard = SpeedGuard(r);
    if (!guard.owns_lock())
        return unit->aou_Speed;
    const UnitSpeedEntry* e = FindUnitSpeedLocked(r, unit);
    return e ? e->factor : r.current.load(std::memory_order_acquire);
}

double GetSpeedCurrent() { return Speed().current.load(std::memory_order_acquire); }

int32_t UnitDirectionChanged(const AudioOutUnit* unit)
{
    SpeedRecord& r = Speed();
    const auto guard = SpeedGuard(r);
    const UnitSpeedEntry* e = guard.owns_lock() ? FindUnitSpeedLocked(r, unit) : nullptr;
    return e && e->directionChanged ? 1 : 0;
}

int32_t UnitSpeedChanged(const AudioOutUnit* unit)
{
    SpeedRecord& r = Speed();
    const auto guard = SpeedGuard(r);
    const UnitSpeedEntry* e = guard.owns_lock() ? FindUnitSpeedLocked(r, unit) : nullptr;
    return e && e->factorChanged ? 1 : 0;
}

int32_t QueueSpeedChange(double factor, int64_t position)
{
    SpeedRecord& r = Speed();
    std::lock_guard<std::mutex> guard(r.lock);
    QueueSpeedChangeLocked(r, factor, position);
    return 1;
}

double SpeedAtPosition(int64_t p, int64_t oldest)
{
    SpeedRecord& r = Speed();
    std::lock_guard<std::mutex> guard(r.lock);
    return SpeedAtPositionLocked(r, p, oldest);
}

int32_t GetQueuedSpeedChanges()
{
    SpeedRecord& r = Speed();
    std::lock_guard<std::mutex> guard(r.lock);
    return r.changeCount;
}

void HoldSpeedRecordForTesting(bool hold)
{
    if (hold)
        Speed().lock.lock();
    else
        Speed().lock.unlock();
}

bool AdvanceUnitSpeed(AudioOutUnit* unit)
{
    SpeedRecord& r = Speed();
    const auto guard = SpeedGuard(r);
    if (!guard.owns_lock())
    {
        // The unit keeps its factor for this block; its played frames count at the next one.
        if (unit)
            unit->aou_SpeedOwedFrames += unit->aou_CurrentBlockFrames;
        return false;
    }
    if (r.used == 0)
    {
        r.current.store(r.target.load(std::memory_order_acquire), std::memory_order_release);
        return false;
    }
    int64_t lo = 0, hi = 0;
    bool any = false;
    for (const UnitSpeedEntry& x : r.entries)
        if (x.unit)
        {
            lo = any ? std::min(lo, x.position) : x.position;
            hi = any ? std::max(hi, x.position) : x.position;
            any = true;
        }
    UnitSpeedEntry* e = FindUnitSpeedLocked(r, unit);
    if (!e)
        return false;
    const double target = r.target.load(std::memory_order_acquire);
    if (e->position == hi && r.current.load(std::memory_order_acquire) != target)
    {
        r.current.store(target, std::memory_order_release);
        if (r.used > 1)
            QueueSpeedChangeLocked(r, target, hi);
        else
            r.rampStart.store(target, std::memory_order_release);
    }
    const double f = SpeedAtPositionLocked(r, e->position, lo);
    const double old = e->factor;
    e->factorChanged = f != old;
    e->directionChanged = false;
    if (f < 0 && e->direction >= 0)
    {
        e->direction = -1;
        e->directionChanged = true;
    }
    else if (f > 0 && e->direction < 0)
    {
        e->direction = 1;
        e->directionChanged = true;
    }
    if (e->directionChanged || (e->factorChanged && std::fabs(f) < 0.001))
        unit->aou_FadeFlags |= 0x10;
    if (e->factorChanged && std::fabs(old) < 0.001)
        unit->aou_FadeFlags |= 0x4;
    e->factor = f;
    e->position += unit->aou_CurrentBlockFrames + std::exchange(unit->aou_SpeedOwedFrames, 0);
    unit->aou_Speed = f;
    return true;
}
} // namespace halmora
