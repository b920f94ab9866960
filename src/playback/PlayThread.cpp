#include "playback/PlayThread.h"

#include "model/base/EngineLocks.h"
#include "model/base/ModelHooks.h"
#include "model/base/SettingsTable.h"
#include "model/records/MidiEngineState.h"
#include "model/records/ProjektInfo.h"
#include "model/seams/MidiServices.h"
#include "playback/AudioOutUnit.h"
#include "playback/FileSource.h"
#include "playback/SpecialSource.h"
#include "playback/EngineProject.h"
#include "playback/PlayState.h"
#include "devices/DeviceOptions.h"
#include "devices/LowLatencyMonitor.h"
#include "playback/UnitDevice.h"
#include "platform/base/Realtime.h"
#include "platform/kernel/Threads.h"

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <semaphore>
#include <thread>

namespace halmora
{
namespace
{
constexpr int32_t kSettingNoStartStopFades = 8;

struct PlayRingEntry
{
    UINT message = 0;
    WAVEHDR* header = nullptr;
    int32_t kind = 0;
};

struct PlayThreadState
{
    // One writer (the device callbacks, serialised per device; several devices may call at
    // once, so the write index is claimed atomically) and one reader (the thread).
    PlayRingEntry ring[kPlayRingEntries];
    std::atomic<bool> filled[kPlayRingEntries] = {};
    std::atomic<int32_t> read{0};
    std::atomic<int32_t> write{0};
    std::atomic<bool> overloadLogged{false};
    std::counting_semaphore<1 << 24> work{0};
    std::atomic<bool> idle{true};
    std::atomic<bool> running{false};
    std::atomic<bool> quit{false};
    std::atomic<bool> paused{false};
    std::atomic<std::thread::id> id{};
    std::thread thread;
    std::mutex startLock;
    std::atomic<int32_t> unitsClosed{0};
    std::atomic<PlayStatusPoster> statusPoster{nullptr};
    std::atomic<PlayStopPoster> stopPoster{nullptr};
    std::atomic<EscapeKeyQuery> escape{nullptr};
    // Diagnostics: written by the thread, copied out by readers; the thread never waits for it.
    std::mutex diagLock;
    PlayDiagnostics diag;
    int32_t lastShownErrors = 0;
    double lastShownSpeed = 1.0;

    // Program end: the thread is stopped and joined before its record goes.
    ~PlayThreadState()
    {
        if (thread.joinable())
        {
            quit.store(true, std::memory_order_release);
            work.release();
            thread.join();
        }
    }
};

PlayThreadState& Play()
{
    static PlayThreadState state;
    return state;
}

// Lines of real-time sections (the device's callback, the block cycle) are not written there
// (the log writes a file): their texts, all literals, wait in a fixed table until the main
// thread writes them (ReportPlayThreadLogs). A line already waiting is not noted twice.
constexpr int32_t kDeferredPlayLogs = 16;
std::atomic<const char*> g_deferredPlayLogs[kDeferredPlayLogs];

void PlayLog(const char* text)
{
    if (rt::InRealtimeSection())
    {
        for (std::atomic<const char*>& slot : g_deferredPlayLogs)
        {
            const char* empty = nullptr;
            if (slot.compare_exchange_strong(empty, text, std::memory_order_acq_rel) || empty == text)
                return;
        }
        return;
    }
    if (const auto log = model::Hooks().writeLog)
        log(text, 1);
}

// A device refusal met in a real-time section is not shown there: a box would hold the block
// cycle and wait for the main thread, which may itself wait for the play-buffer lock. The first
// text waits here and playback is asked to stop (a unit whose blocks the device refuses plays
// nothing more); the stop shows the text on the main thread (ReportPlayThreadLogs). Later texts
// until then are dropped: they repeat the same failure.
enum : int32_t
{
    DeferredBoxEmpty = 0,
    DeferredBoxWriting = 1,
    DeferredBoxReady = 2,
};
char g_deferredBoxText[256];
std::atomic<int32_t> g_deferredBoxState{DeferredBoxEmpty};

void PlayMessageBox(const char* text)
{
    if (rt::InRealtimeSection())
    {
        int32_t empty = DeferredBoxEmpty;
        if (g_deferredBoxState.compare_exchange_strong(empty, DeferredBoxWriting, std::memory_order_acquire))
        {
            std::strncpy(g_deferredBoxText, text, sizeof g_deferredBoxText - 1);
            g_deferredBoxText[sizeof g_deferredBoxText - 1] = '\0';
            g_deferredBoxState.store(DeferredBoxReady, std::memory_order_release);
            if (const PlayStopPoster post = Play().stopPoster.load(std::memory_order_acquire))
                post();
        }
        return;
    }
    if (const auto box = model::Hooks().messageBox)
        box(text);
}

bool IsUnitOfArray(const AudioOutUnit* u)
{
    for (int32_t i = 0; u && i < kAudioOutUnitCount; ++i)
        if (GetAudioOutUnit(i) == u)
            return true;
    return false;
}

// The block record of a header that belongs to one of the units, or null.
PlayBlock* BlockOfHeader(WAVEHDR* header)
{
    if (!header)
        return nullptr;
    auto* pb = reinterpret_cast<PlayBlock*>(header->dwUser);
    if (!pb)
        return nullptr;
    AudioOutUnit* u = pb->pb_Unit;
    if (!IsUnitOfArray(u) || pb->pb_Index < 0 || pb->pb_Index >= kMaxUnitBlocks ||
        u->aou_Headers[pb->pb_Index].get() != header || u->aou_Blocks[pb->pb_Index].get() != pb)
        return nullptr;
    return pb;
}

// Copies a line into the diagnostics (skipped while a reader copies them out) and posts a copy.
void PostLine(uint32_t kind, char* to, size_t size, const char* text)
{
    PlayThreadState& s = Play();
    if (s.diagLock.try_lock())
    {
        std::snprintf(to, size, "%s", text);
        s.diagLock.unlock();
    }
    PostPlayStatus(kind, text);
}

void PlayThreadPriority()
{
    // Real-time where the system allows it, but below the device's callback thread: the
    // callback wakes this thread, and a waker that loses its processor to the thread it woke
    // finishes its period late (a JACK client's process thread runs at level 5 under a server
    // at its default 10). A refusal is written once.
    if (!rt::SetCallingThreadRealtime(rt::kPlayThreadPriority))
    {
        static std::atomic<bool> logged{false};
        if (!logged.exchange(true))
            PlayLog("Play thread: real-time priority refused; it runs at normal priority");
    }
}

void PlayThreadProc()
{
    PlayThreadState& s = Play();
    kernel::SetThreadName(GetCurrentThreadId(), "Play");
    PlayThreadPriority();
    for (;;)
    {
        s.idle.store(true, std::memory_order_release);
        s.work.acquire();
        s.idle.store(false, std::memory_order_release);
        if (s.quit.load(std::memory_order_acquire))
            break;
        while (!s.paused.load(std::memory_order_acquire))
        {
            const int32_t r = s.read.load(std::memory_order_relaxed);
            if (!s.filled[r].load(std::memory_order_acquire))
                break;
            const PlayRingEntry e = s.ring[r];
            s.filled[r].store(false, std::memory_order_release);
            s.read.store((r + 1) % kPlayRingEntries, std::memory_order_release);
            if (e.header)
            {
                const rt::RealtimeSection section;
                WomDoneKernel(e.message, e.header);
            }
        }
    }
    s.idle.store(true, std::memory_order_release);
}

int32_t ChannelsOf(const AudioOutUnit& u) { return std::max(u.aou_Channels, 1); }

// The diagnostics line of the load (the master unit, every ~300 ms of audio).
void PostLoadLine(AudioOutUnit& u)
{
    const ProjektInfo* project = u.aou_Projekt;
    float sum = 0;
    if (GetPlayStateWords().multiUnit)
    {
        const int32_t n = std::max(GetAudioOutUnitCount(32), 1);
        for (int32_t i = 0; i < n; ++i)
            if (const AudioOutUnit* o = GetAudioOutUnit(i); o->aou_State != UnitClosed && o->aou_Projekt == project)
                sum += o->aou_Load.load(std::memory_order_relaxed);
    }
    else
        sum = u.aou_Load.load(std::memory_order_relaxed);
    const int32_t v = static_cast<int32_t>(100.0f * sum);
    char line[512];
    int32_t at = std::snprintf(line, sizeof line, GetPlayStateWords().multiUnit ? "MDSP: %d %%%s" : "DSP: %d %%%s", v,
                               v < 10 ? "  " : "");
    if (u.aou_Load.load(std::memory_order_relaxed) > 1.0f && u.aou_Underruns > 0 && at > 0 &&
        at < static_cast<int32_t>(sizeof line))
        std::snprintf(line + at, sizeof line - static_cast<size_t>(at), "  %s",
                      "Computer is overloaded - Please increase buffers or reduce realtime effects or track number!");
    PostLine(0, Play().diag.load, sizeof Play().diag.load, line);
}

// The other ports of a linked device group whose driver is `driver` (they share its handle).
template <typename Fn> void ForEachGroupPort(AudioOutUnit& driver, Fn fn)
{
    if (!(driver.aou_Options & UnitOptionGroupDriver) || !driver.aou_Handle)
        return;
    for (int32_t i = 0; i < kAudioOutUnitCount; ++i)
        if (AudioOutUnit* o = GetAudioOutUnit(i); o != &driver && (o->aou_Options & UnitOptionGroupMember) &&
                                                  o->aou_Handle == driver.aou_Handle && o->aou_State != UnitClosed)
            fn(*o);
}

bool GroupHoldsMaster(AudioOutUnit& u)
{
    bool master = false;
    ForEachGroupPort(u, [&master](AudioOutUnit& port) { master = master || port.aou_Master != 0; });
    return master;
}

// Other units of a multi-unit playback take what the master rendered for them.
void HandOffRenderedBlocks(AudioOutUnit& master)
{
    for (int32_t i = 0; i < kAudioOutUnitCount; ++i)
    {
        AudioOutUnit* o = GetAudioOutUnit(i);
        if (o == &master || o->aou_Engine != master.aou_Engine || o->aou_State == UnitClosed || !o->aou_Handoff)
            continue;
        PushUnitHandoff(o, o->aou_WorkBuffer.get(), master.aou_BlockPosition,
                        master.aou_EndState == UnitEndPlayed ? 1 : 0);
    }
}

// A block of the metronome's count-in before the project plays: silence with the click (unless
// low-latency monitoring plays the input), the project does not move; the count-in loses a block.
void PlayCountInBlock(AudioOutUnit& u, int32_t frames, int32_t countIn)
{
    u.aou_CurrentBlockFrames = u.aou_BlockFrames;
    float* work = u.aou_WorkBuffer.get();
    std::memset(work, 0, sizeof(float) * 2 * static_cast<size_t>(frames));
    if (GetLowLatencyMonitorMode(u.aou_Projekt) == 0)
        seams::Midi().mixMetronomeClick(u.aou_Projekt, &u, work, frames, u.aou_RenderPosition - countIn, 0);
    model::ConsumeMidiCountIn(frames);
    const int32_t count = std::max(u.aou_BufferCount, 1);
    BufferPositionEntry& e = u.aou_PositionRing[u.aou_PositionRingIndex % count];
    e.start = e.end = -1;
    e.flags = 2;
    e.outputPosition = u.aou_RenderPosition - frames - countIn;
    e.recordPosition1 = e.recordPosition2 = -1;
    u.aou_PositionRingIndex = (u.aou_PositionRingIndex + 1) % count;
    u.aou_FramesSent += frames;
}

// The master keeps the MIDI output in step with the played audio, every 16000 frames or so.
void SyncMidiToPlayedTime(AudioOutUnit& u, int64_t position)
{
    PlayThreadState& s = Play();
    u.aou_MidiSyncFrames += u.aou_BlockFrames;
    if (!u.aou_WaveMidiSync || u.aou_MidiSyncFrames < 16000 || u.aou_SampleRate <= 0 || !model::MidiSyncRunning())
        return;
    int32_t us = 0;
    const double ms = static_cast<double>(position) * 1000.0 / u.aou_SampleRate;
    const int32_t r = seams::Midi().synchMidiEngine(ms, u.aou_WaveMidiSyncVelocity, &us);
    char line[64];
    if (r == -1)
        std::snprintf(line, sizeof line, "Lost Synch");
    else
        std::snprintf(line, sizeof line, "MidiSynch %s%d%% / %d us", r < 0 ? "-" : (r > 0 ? "+" : " "),
                      r < 0 ? -r : r, us);
    PostLine(0x20002, s.diag.speed, sizeof s.diag.speed, line);
    u.aou_MidiSyncFrames = 0;
}

int64_t ClipBlockPosition(const AudioOutUnit& u, int64_t position)
{
    const EngineProject* e = u.aou_Engine;
    if (!e)
        return position;
    const ProjektInfo* p = u.aou_Projekt;
    const int64_t left = p ? p->pi_RangeInfo.ri_Left : e->rangeStart;
    const int64_t right = p ? p->pi_RangeInfo.ri_Right : e->rangeEnd;
    if (left == right)
        return std::min(position, e->length);
    if (!(u.aou_PlayMode & 0x2000900u))
        return std::min(position, std::max(left, right));
    return position;
}
} // namespace

// ---- handing blocks between units ---------------------------------------------------------
bool PrepareUnitHandoff(AudioOutUnit* unit)
{
    const int32_t slots = unit->aou_BufferCount + 2;
    const size_t floats = 2 * static_cast<size_t>(unit->aou_BlockFrames);
    if (!unit->aou_Handoff || unit->aou_HandoffSlots != slots || unit->aou_HandoffFloats != floats)
    {
        unit->aou_Handoff.reset(new (std::nothrow) float[floats * static_cast<size_t>(slots)]());
        unit->aou_HandoffPositions.reset(new (std::nothrow) UnitHandoffEntry[static_cast<size_t>(slots)]());
        if (!unit->aou_Handoff || !unit->aou_HandoffPositions)
        {
            FreeUnitHandoff(unit);
            return false;
        }
        unit->aou_HandoffSlots = slots;
        unit->aou_HandoffFloats = floats;
    }
    ResetUnitHandoff(unit);
    return true;
}
void ResetUnitHandoff(AudioOutUnit* unit)
{
    unit->aou_HandoffRead.store(0, std::memory_order_relaxed);
    unit->aou_HandoffWrite.store(0, std::memory_order_relaxed);
}
void FreeUnitHandoff(AudioOutUnit* unit)
{
    unit->aou_Handoff.reset();
    unit->aou_HandoffPositions.reset();
    unit->aou_HandoffSlots = 0;
    unit->aou_HandoffFloats = 0;
    ResetUnitHandoff(unit);
}
bool PushUnitHandoff(AudioOutUnit* unit, const float* block, int64_t position, int32_t ends)
{
    const int32_t w = unit->aou_HandoffWrite.load(std::memory_order_relaxed);
    const int32_t r = unit->aou_HandoffRead.load(std::memory_order_acquire);
    if (!unit->aou_Handoff || !block || w - r >= unit->aou_HandoffSlots)
        return false;
    const int32_t slot = w % unit->aou_HandoffSlots;
    std::memcpy(unit->aou_Handoff.get() + unit->aou_HandoffFloats * static_cast<size_t>(slot), block,
                unit->aou_HandoffFloats * sizeof(float));
    unit->aou_HandoffPositions[static_cast<size_t>(slot)] = UnitHandoffEntry{position, ends};
    unit->aou_HandoffWrite.store(w + 1, std::memory_order_release);
    return true;
}
bool PopUnitHandoff(AudioOutUnit* unit, float* block, int64_t* position, int32_t* ends)
{
    const int32_t r = unit->aou_HandoffRead.load(std::memory_order_relaxed);
    const int32_t w = unit->aou_HandoffWrite.load(std::memory_order_acquire);
    if (!unit->aou_Handoff || r == w)
        return false;
    const int32_t slot = r % unit->aou_HandoffSlots;
    std::memcpy(block, unit->aou_Handoff.get() + unit->aou_HandoffFloats * static_cast<size_t>(slot),
                unit->aou_HandoffFloats * sizeof(float));
    *position = unit->aou_HandoffPositions[static_cast<size_t>(slot)].position;
    *ends = unit->aou_HandoffPositions[static_cast<size_t>(slot)].ends;
    unit->aou_HandoffRead.store(r + 1, std::memory_order_release);
    return true;
}

// ---- the thread ---------------------------------------------------------------------------
int32_t StartPlayThread()
{
    PlayThreadState& s = Play();
    std::lock_guard<std::mutex> guard(s.startLock);
    if (s.running.load(std::memory_order_acquire))
        return 1;
    s.quit.store(false, std::memory_order_release);
    s.idle.store(false, std::memory_order_release);
    try
    {
        s.thread = std::thread([] {
            Play().id.store(std::this_thread::get_id(), std::memory_order_release);
            PlayThreadProc();
        });
    }
    catch (...)
    {
        s.idle.store(true, std::memory_order_release);
        return 0;
    }
    // Bound to the first processor on machines with two or more (unless "Flags8" bit 9).
    SYSTEM_INFO info{};
    GetSystemInfo(&info);
    DWORD_PTR process = 0, system = 0;
    GetProcessAffinityMask(GetCurrentProcess(), &process, &system);
    const int32_t flags8 = model::ReadSettingsInt(nullptr, "Factors", "Flags8", 0);
    if (info.dwNumberOfProcessors > 1 && process >= 3 && !(flags8 & 0x200))
    {
        cpu_set_t set;
        CPU_ZERO(&set);
        CPU_SET(0, &set);
        pthread_setaffinity_np(s.thread.native_handle(), sizeof set, &set);
    }
    s.running.store(true, std::memory_order_release);
    // Up before the first block can come back.
    for (int32_t i = 0; i < 2000 && !s.idle.load(std::memory_order_acquire); ++i)
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    return 1;
}

void StopPlayThread()
{
    PlayThreadState& s = Play();
    std::lock_guard<std::mutex> guard(s.startLock);
    if (!s.running.load(std::memory_order_acquire))
        return;
    s.quit.store(true, std::memory_order_release);
    s.work.release();
    s.thread.join();
    s.running.store(false, std::memory_order_release);
    s.id.store(std::thread::id{}, std::memory_order_release);
    ResetPlayRingForTesting();
}

bool IsPlayThread() { return Play().id.load(std::memory_order_acquire) == std::this_thread::get_id(); }

void WakePlayThread()
{
    if (Play().running.load(std::memory_order_acquire))
        Play().work.release();
}

bool WaitForPlayThreadIdle(uint32_t ms)
{
    PlayThreadState& s = Play();
    if (!s.running.load(std::memory_order_acquire) || IsPlayThread())
        return true;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;)
    {
        const int32_t r = s.read.load(std::memory_order_acquire);
        if (s.idle.load(std::memory_order_acquire) && !s.filled[r].load(std::memory_order_acquire))
            return true;
        if (std::chrono::steady_clock::now() >= until)
            return false;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
}

void SetUnitsClosedWord(int32_t value) { Play().unitsClosed.store(value, std::memory_order_release); }
int32_t GetUnitsClosedWord() { return Play().unitsClosed.load(std::memory_order_acquire); }

int32_t PlayRingCount()
{
    PlayThreadState& s = Play();
    int32_t n = 0;
    for (const auto& f : s.filled)
        n += f.load(std::memory_order_acquire) ? 1 : 0;
    return n;
}
bool PlayRingOverloadLogged() { return Play().overloadLogged.load(std::memory_order_acquire); }
void ResetPlayRingForTesting()
{
    PlayThreadState& s = Play();
    for (auto& f : s.filled)
        f.store(false, std::memory_order_relaxed);
    s.read.store(0, std::memory_order_relaxed);
    s.write.store(0, std::memory_order_relaxed);
    s.overloadLogged.store(false, std::memory_order_release);
}

void SetPlayThreadPausedForTesting(bool paused)
{
    Play().paused.store(paused, std::memory_order_release);
    if (!paused)
        WakePlayThread();
}

void ReportPlayThreadLogs()
{
    for (std::atomic<const char*>& slot : g_deferredPlayLogs)
        if (const char* text = slot.exchange(nullptr, std::memory_order_acq_rel))
            if (const auto log = model::Hooks().writeLog)
                log(text, 1);
    if (g_deferredBoxState.load(std::memory_order_acquire) == DeferredBoxReady)
    {
        char text[sizeof g_deferredBoxText];
        std::memcpy(text, g_deferredBoxText, sizeof text);
        g_deferredBoxState.store(DeferredBoxEmpty, std::memory_order_release);
        PlayMessageBox(text);
    }
}

void SetPlayStatusPoster(PlayStatusPoster poster) { Play().statusPoster.store(poster, std::memory_order_release); }
void SetPlayStopPoster(PlayStopPoster poster) { Play().stopPoster.store(poster, std::memory_order_release); }
void PostPlayStatus(uint32_t kind, const char* text)
{
    if (const PlayStatusPoster p = Play().statusPoster.load(std::memory_order_acquire); p && text)
    {
        // The receiver gets its own copy, never a buffer the next cycle rewrites.
        char copy[512];
        std::snprintf(copy, sizeof copy, "%s", text);
        p(kind, copy);
    }
}
PlayDiagnostics GetPlayDiagnostics()
{
    std::lock_guard<std::mutex> guard(Play().diagLock);
    return Play().diag;
}

void SetEscapeKeyQuery(EscapeKeyQuery query) { Play().escape.store(query, std::memory_order_release); }
int32_t EscapeKeyState(int32_t kind)
{
    if (kind == 1 || kind == 2)
    {
        const EscapeKeyQuery q = Play().escape.load(std::memory_order_acquire);
        return q ? q(kind) : 0;
    }
    return GetPlayStateWords().stopPending;
}
int32_t EscapeHeld(int32_t kind)
{
    if (kind != 64)
        return EscapeKeyState(1);
    // Bounded: a key that never reports its release (or a stuck keyboard) cannot hang the caller.
    for (int32_t waited = 0; waited < 1000 && EscapeKeyState(1); ++waited)
        Sleep(1);
    return 0;
}

// ---- the block path -----------------------------------------------------------------------
void WomDone_Corvi35Callback(UINT message, WAVEHDR* header, int32_t noWake)
{
    PlayBlock* pb = BlockOfHeader(header);
    if (!pb)
        return;
    PlayThreadState& s = Play();
    if (!s.running.load(std::memory_order_acquire))
    {
        // No thread: the block cycle runs here.
        WomDoneKernel(message, header);
        return;
    }
    // Claim the write slot; a full ring drops the block (the thread stalled).
    int32_t w = s.write.load(std::memory_order_relaxed);
    for (;;)
    {
        const int32_t next = (w + 1) % kPlayRingEntries;
        if (next == s.read.load(std::memory_order_acquire) || s.filled[w].load(std::memory_order_acquire))
        {
            if (!s.overloadLogged.exchange(true))
                PlayLog("WomDone_Corvi35Callback: PlaybackThread not working, Block Overload");
            return;
        }
        if (s.write.compare_exchange_weak(w, next, std::memory_order_acq_rel))
            break;
    }
    s.ring[w] = PlayRingEntry{message, header, 0};
    s.filled[w].store(true, std::memory_order_release);
    if (!noWake)
        s.work.release();
}

void WomDoneKernel(UINT /*message*/, WAVEHDR* header)
{
    PlayThreadState& s = Play();
    LockPlayBuffer lock(true);
    if (s.unitsClosed.load(std::memory_order_acquire))
        return;
    if (!header)
        return;
    if (!header->dwUser)
    {
        PlayLog("No WaveInstance while WomData");
        return;
    }
    PlayBlock* pb = BlockOfHeader(header);
    if (!pb)
        return;
    AudioOutUnit& u = *pb->pb_Unit;
    int32_t queued = u.aou_QueuedBlocks.load(std::memory_order_acquire);
    while (queued > 0 && !u.aou_QueuedBlocks.compare_exchange_weak(queued, queued - 1, std::memory_order_acq_rel))
    {
    }
    pb->pb_State.store(2, std::memory_order_release);
    const int32_t state = u.aou_State;
    if (state == UnitStopped || state == UnitReset)
        return;

    const PlayStateWords words = GetPlayStateWords();
    ProjektInfo* project = u.aou_Projekt;
    // The driver of a linked device group does the master's work when the master is one of
    // its ports (only the driver's blocks come back).
    const bool m = u.aou_Master != 0 || !words.multiUnit || GroupHoldsMaster(u);
    const auto started = std::chrono::steady_clock::now();
    // The engine clock follows the device, not the millisecond timer alone.
    if (words.playing && m && u.aou_SourceKind == 1 && u.aou_Handle)
        if (const int64_t at = u.aou_ClockFromBlocks ? 0 : UnitDevicePosition(&u); at >= 0)
        {
            const int64_t played = AnchorEngineClock(at, u.aou_SampleRate, u.aou_BlockFrames, u.aou_ClockFromBlocks);
            if (!words.stopPending)
                SyncMidiToPlayedTime(u, played);
        }
    if (words.playing && project)
    {
        // The first buffers are queued once one of them came back.
        if (words.firstBuffers)
            SetFirstBuffersState(0);
        if (GetLowLatencyMonitorMode(project) == 0)
            u.aou_PlayPosition = pb->pb_EndPosition;
        AdvanceUnitSpeed(&u);
        if (pb->pb_Last)
        {
            u.aou_EndState = UnitEndReturned;
            ForEachGroupPort(u, [](AudioOutUnit& port) { port.aou_EndState = UnitEndReturned; });
        }
        if (AllProjectUnitsFinished(project))
        {
            const bool first = GetPlayStateWords().stopPending == 0;
            SetPlaybackStopPending(1);
            if (first)
                if (const PlayStopPoster post = s.stopPoster.load(std::memory_order_acquire))
                    post();
        }
    }
    // A special source's last block ends its playback (a project's ends when all its units
    // are back, above).
    if (u.aou_SourceKind != 1 && pb->pb_Last)
    {
        u.aou_EndState = UnitEndReturned;
        SetPlaying(0);
    }
    if (EscapeKeyState(2))
    {
        SetPlaybackStopPending(1);
        u.aou_PlayPosition = -1;
        SetFirstBuffersState(0);
        PlayLog("WomDoneKernel force Playback Stop for Escape");
        if (const PlayStopPoster post = s.stopPoster.load(std::memory_order_acquire))
            post();
    }
    if (GetPlayStateWords().stopPending || !GetPlayStateWords().playing)
    {
        u.aou_PlayPosition = -1;
        return;
    }
    const bool refilled = (u.aou_Options & UnitOptionGroupDriver) && !IsAsioDeviceMode()
                              ? SendLinkedBlock(&u, header) != 0
                              : SendOneBuffer(header, 0) != 0;
    if (!refilled)
        return;

    // Fill report: this block and the others back from the device and not refilled yet
    // (counted from the unit's own count, not from the flags the device thread writes).
    const int32_t f = 1 + std::max(u.aou_BufferCount - u.aou_QueuedBlocks.load(std::memory_order_acquire), 0);
    bool due = false;
    if (f == u.aou_BufferCount)
    {
        ++u.aou_Underruns;
        due = true;
    }
    if (u.aou_Underruns > 0 && u.aou_Underruns != s.lastShownErrors)
    {
        s.lastShownErrors = u.aou_Underruns;
        due = true;
    }
    if ((f != u.aou_ShownFill && m) || due)
    {
        u.aou_MaxFill = std::max(u.aou_MaxFill, f);
        char line[64];
        std::snprintf(line, sizeof line, "PlayBuf %d/%d  Max %d  Err %d", f, u.aou_BufferCount, u.aou_MaxFill,
                      u.aou_Underruns);
        PostLine(0x30001, s.diag.playBuf, sizeof s.diag.playBuf, line);
        u.aou_ShownFill = f;
    }
    if (m)
    {
        const double speed = GetUnitSpeed(&u);
        if (speed != 1.0 || UnitSpeedChanged(&u))
        {
            char line[64];
            std::snprintf(line, sizeof line, "Playback Speed %.3f", speed);
            PostLine(0x30002, s.diag.speed, sizeof s.diag.speed, line);
        }
        s.lastShownSpeed = speed;
    }

    // Load: render time against the audio time it produced, over at least 300 ms of audio.
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
    u.aou_LoadMs += ms;
    if (ms > u.aou_WorstBlockMs.load(std::memory_order_relaxed))
        u.aou_WorstBlockMs.store(static_cast<float>(ms), std::memory_order_relaxed);
    ++u.aou_LoadBlocks;
    if (u.aou_FillBufferIndex == 0 && u.aou_BlockMsExact > 0 && u.aou_LoadBlocks * u.aou_BlockMsExact > 300.0)
    {
        u.aou_Load.store(static_cast<float>(u.aou_LoadMs / (u.aou_BlockMsExact * u.aou_LoadBlocks)),
                         std::memory_order_relaxed);
        u.aou_LoadBlocks = 0;
        u.aou_LoadMs = 0;
        if (m)
            PostLoadLine(u);
    }
}

void FadeInDeviceBlock(AudioOutUnit& unit, uint8_t* buffer, int32_t frames)
{
    const int32_t c = ChannelsOf(unit);
    const int32_t n = std::min(unit.aou_SampleRate * 3 / 1000, frames);
    if (!buffer || n < 1)
        return;
    for (int32_t i = 0; i < n; ++i)
    {
        const double g = static_cast<double>(i) / n;
        for (int32_t k = 0; k < c; ++k)
        {
            const size_t at = static_cast<size_t>(i) * static_cast<size_t>(c) + static_cast<size_t>(k);
            switch (unit.aou_SampleType)
            {
            case kOutput16Bit:
            {
                int16_t v;
                std::memcpy(&v, buffer + 2 * at, 2);
                v = static_cast<int16_t>(v * g);
                std::memcpy(buffer + 2 * at, &v, 2);
                break;
            }
            case kOutput24Bit:
            {
                uint8_t* p = buffer + 3 * at;
                int32_t v = static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                                                 static_cast<uint32_t>(p[2]) << 16);
                if (v & 0x800000)
                    v -= 0x1000000;
                v = static_cast<int32_t>(v * g);
                p[0] = static_cast<uint8_t>(v);
                p[1] = static_cast<uint8_t>(v >> 8);
                p[2] = static_cast<uint8_t>(v >> 16);
                break;
            }
            case kOutput32Bit:
            {
                int32_t v;
                std::memcpy(&v, buffer + 4 * at, 4);
                v = static_cast<int32_t>(v * g);
                std::memcpy(buffer + 4 * at, &v, 4);
                break;
            }
            case kOutputFloat:
            {
                float v;
                std::memcpy(&v, buffer + 4 * at, 4);
                v = static_cast<float>(v * g);
                std::memcpy(buffer + 4 * at, &v, 4);
                break;
            }
            default:
                break;
            }
        }
    }
}

int32_t SendOneBuffer(WAVEHDR* header, int32_t first)
{
    PlayBlock* pb = BlockOfHeader(header);
    if (!pb)
    {
        PlayLog(header && header->dwUser ? "No PU in SendOneBuffer" : "No WaveInstance in SendOneBuffer");
        return 1;
    }
    AudioOutUnit& u = *pb->pb_Unit;
    pb->pb_Header = header;
    pb->pb_Flags = 0;
    header->lpData = reinterpret_cast<LPSTR>(pb->pb_Data);
    header->dwBufferLength = static_cast<DWORD>(u.aou_BlockBytes);
    const int32_t frames = u.aou_BlockBytes / ChannelsOf(u) / std::max(u.aou_BytesPerSample, 1);

    if (u.aou_SourceKind == 1 && u.aou_Engine)
    {
        if (u.aou_EndState == UnitEndPlayed)
            u.aou_EndState = UnitEndSending;
        if (!GetPlayStateWords().stopPending)
        {
            u.aou_FillBufferIndex = (u.aou_FillBufferIndex + 1) % std::max(u.aou_BufferCount, 1);
            const bool renders = u.aou_Master || !GetPlayStateWords().multiUnit || !u.aou_Handoff;
            const int32_t countIn = renders && u.aou_CountIn ? model::MidiCountInFrames() : 0;
            if (countIn > 0)
                PlayCountInBlock(u, frames, countIn);
            else if (renders)
            {
                if (!RenderUnitBlock(&u, u.aou_Port >= 0 && u.aou_Port < 10 ? u.aou_Port : 0, false))
                {
                    SetPlaybackStopPending(1);
                    return 0;
                }
                if (GetPlayStateWords().multiUnit && u.aou_Master)
                    HandOffRenderedBlocks(u);
            }
            else
            {
                // The master renders ahead of the others (it preloads first); a block it has
                // not handed over yet plays silence.
                int64_t position = u.aou_BlockPosition;
                int32_t ends = 0;
                if (!PopUnitHandoff(&u, u.aou_WorkBuffer.get(), &position, &ends))
                    std::memset(u.aou_WorkBuffer.get(), 0, sizeof(float) * 2 * static_cast<size_t>(frames));
                u.aou_BlockPosition = position;
                u.aou_FramesSent += frames;
                if (ends && u.aou_EndState == UnitRunning)
                    u.aou_EndState = UnitEndPlayed;
            }
            ConvertEngineBlockForDevice(&u.aou_Dither, u.aou_SampleType, pb->pb_Data, u.aou_WorkBuffer.get(), frames);
        }
        else
            std::memset(pb->pb_Data, 0, static_cast<size_t>(u.aou_BlockBytes));
    }
    else if (u.aou_SourceKind == kSourceKindFile)
        FillFileSourceBlock(u, pb->pb_Data);
    else if (u.aou_SourceKind != 1)
        FillSpecialSourceBlock(u, pb->pb_Data);
    int64_t position = u.aou_SourceKind == 1 ? u.aou_BlockPosition : u.aou_RenderPosition;
    if (first)
        if (const auto setting = model::Hooks().factorSetting; !setting || setting(kSettingNoStartStopFades) == 0)
            FadeInDeviceBlock(u, pb->pb_Data, frames);
    position = ClipBlockPosition(u, position);
    pb->pb_EndPosition = position;
    if (GetPlayStateWords().stopPending)
    {
        SetPlaying(0);
        SetFirstBuffersState(0);
        pb->pb_Last = 1;
    }
    else
        pb->pb_Last = 0;
    if (u.aou_EndState == UnitEndSending)
        pb->pb_Last = 1;

    if (!(header->dwFlags & WHDR_PREPARED))
        if (PrepareUnitHeader(&u, header) != MMSYSERR_NOERROR)
        {
            if (const uint32_t r = PrepareUnitHeader(&u, header); r != MMSYSERR_NOERROR)
            {
                char text[160];
                std::snprintf(text, sizeof text,
                              "Cannot Prepare Second DLLwaveOutPrepareHeader Error #: %u DeviceNumber #%d pn #%d\n",
                              static_cast<unsigned>(r), u.aou_Device, u.aou_FillBufferIndex);
                PlayMessageBox(text);
                return 0;
            }
        }
    pb->pb_State.store(1, std::memory_order_release);
    if (u.aou_Options & 0x8u)
        return 1;
    // Counted before the write: the block may come back before the write returns.
    u.aou_QueuedBlocks.fetch_add(1, std::memory_order_acq_rel);
    if (WriteUnitBlock(&u, pb->pb_Index, header) != 0)
        if (const int32_t r = WriteUnitBlock(&u, pb->pb_Index, header); r != 0)
        {
            u.aou_QueuedBlocks.fetch_sub(1, std::memory_order_acq_rel);
            UnprepareUnitHeader(&u, header);
            char text[200];
            std::snprintf(text, sizeof text,
                          "Cannot waveOutWrite() Error #: %d DeviceNumber #%d pn #%d\n\nPlease increase the buffer "
                          "size and/or reduce the DSP load.",
                          r, u.aou_Device, u.aou_FillBufferIndex);
            PlayMessageBox(text);
            return 0;
        }
    return 1;
}
} // namespace halmora
