#include "devices/AsioThreads.h"

#include "devices/AsioEngine.h"
#include "devices/DeviceOptions.h"
#include "devices/DeviceServices.h"
#include "devices/EngineClient.h"
#include "devices/WaveIn.h"
#include "model/base/ModelHooks.h"
#include "osal/LogWriter.h"
#include "platform/kernel/Threads.h"

#include <algorithm>
#include <atomic>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace halmora
{
namespace
{
constexpr int32_t kSettingHighTrackspeedPriority = 49;
constexpr int32_t kSettingNoAsioBoost = 94;
constexpr int32_t kSettingAsioForceThreadOn2ndCpu = 101;
constexpr int32_t kSettingAsioBoostVista = 306;

int32_t ThreadSetting(int32_t id) { return halmora::model::Hooks().factorSetting(id); }

// What a registration changed on its thread, so that it can be undone.
struct ProAudioToken
{
    pid_t thread = 0;
    int policy = SCHED_OTHER;
    sched_param param{};
    int nice = 0;
    bool used = false;
};
thread_local ProAudioToken t_proAudio;
std::atomic<bool> g_proAudioRefusalLogged{false};

std::atomic<bool> g_boostActive{false};
std::atomic<int32_t> g_rolePriority[5];
std::atomic<int32_t> g_callbackProcessor{-1};

// The n-th processor (from 0) of the process's mask; -1 when there are fewer.
int32_t ThreadsNthAllowedProcessor(int32_t n)
{
    DWORD_PTR process = 0, system = 0;
    if (!GetProcessAffinityMask(reinterpret_cast<HANDLE>(static_cast<intptr_t>(-1)), &process, &system))
        return -1;
    for (int32_t cpu = 0; cpu < 64; ++cpu)
        if ((process >> cpu) & 1)
            if (n-- == 0)
                return cpu;
    return -1;
}

void ThreadsPinToSecondProcessor()
{
    const int32_t cpu = ThreadsNthAllowedProcessor(1);
    if (cpu < 0)
        return; // a single processor is never pinned
    if (SetThreadAffinityMask(GetCurrentThread(), static_cast<DWORD_PTR>(1) << cpu))
        g_callbackProcessor.store(cpu);
}

const bool g_threadRolesReady = [] {
    for (auto& p : g_rolePriority) p.store(THREAD_PRIORITY_NORMAL);
    g_rolePriority[static_cast<int>(AsioThreadRole::Playback)].store(THREAD_PRIORITY_HIGHEST);
    return true;
}();
} // namespace

HANDLE SetProAudioThreadCharacteristics()
{
    ProAudioToken& token = t_proAudio;
    token.thread = static_cast<pid_t>(::syscall(SYS_gettid));
    pthread_getschedparam(pthread_self(), &token.policy, &token.param);
    token.nice = ::getpriority(PRIO_PROCESS, static_cast<id_t>(token.thread));
    // The real-time policy as far as RLIMIT_RTPRIO allows it.
    rlimit limit{};
    int priority = 70;
    if (::getrlimit(RLIMIT_RTPRIO, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY && ::geteuid() != 0)
        priority = std::min<int>(priority, static_cast<int>(limit.rlim_cur));
    sched_param param{};
    param.sched_priority = priority;
    if (priority > 0 && pthread_setschedparam(pthread_self(), SCHED_FIFO, &param) == 0)
    {
        token.used = true;
        return &token;
    }
    // Else the strongest nice value the system allows.
    int nice = -15;
    if (::getrlimit(RLIMIT_NICE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY && ::geteuid() != 0)
        nice = std::max<int>(nice, 20 - static_cast<int>(limit.rlim_cur));
    if (nice < token.nice && ::setpriority(PRIO_PROCESS, static_cast<id_t>(token.thread), nice) == 0)
    {
        token.used = true;
        return &token;
    }
    if (!g_proAudioRefusalLogged.exchange(true))
        WriteLogFile("Pro Audio: the system refuses a real-time or higher priority for the audio thread", 0);
    return nullptr;
}

void RevertProAudioThreadCharacteristics(HANDLE handle)
{
    auto* token = static_cast<ProAudioToken*>(handle);
    if (!token || !token->used)
        return;
    if (token->thread == static_cast<pid_t>(::syscall(SYS_gettid)))
        pthread_setschedparam(pthread_self(), token->policy, &token->param);
    ::setpriority(PRIO_PROCESS, static_cast<id_t>(token->thread), token->nice);
    token->used = false;
}

void RevertProAudioIfSet(HANDLE handle)
{
    if (handle)
        RevertProAudioThreadCharacteristics(handle);
}

HANDLE SetAsioThreadCharacteristics(bool dry)
{
    if (!(ThreadSetting(kSettingAsioBoostVista) & 0x1) || dry || ThreadSetting(kSettingNoAsioBoost))
        return nullptr;
    return SetProAudioThreadCharacteristics();
}

void SetupAsioCallbackThread(bool dry)
{
    if (dry)
    {
        SetAsioThreadCharacteristics(true);
        return;
    }
    const int32_t boost = ThreadSetting(kSettingAsioBoostVista);
    const bool noBoost = ThreadSetting(kSettingNoAsioBoost) != 0;
    if (((boost & 0x8) && !noBoost && GetThreadPriority(GetCurrentThread()) < THREAD_PRIORITY_TIME_CRITICAL) ||
        (boost & 0x2))
        SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_TIME_CRITICAL);
    SetAsioThreadCharacteristics(false);
    GetAsioFlags().threadSetupPending.store(false);
    g_callbackProcessor.store(-1);
    if (EngineClient().renderWorkers() > 0)
    {
        if (!(boost & 0x10))
            ThreadsPinToSecondProcessor();
    }
    else if (ThreadSetting(kSettingAsioForceThreadOn2ndCpu) && ThreadsNthAllowedProcessor(1) >= 0)
        ThreadsPinToSecondProcessor();
}

void SetAsioPriorities(bool on)
{
    const bool boost = OptionBit(4, kFlags4PriorityBoost);
    const bool highCache = ThreadSetting(kSettingHighTrackspeedPriority) != 0;
    auto set = [](AsioThreadRole role, int32_t priority) { g_rolePriority[static_cast<int>(role)].store(priority); };
    int32_t lowest = THREAD_PRIORITY_LOWEST;
    if (boost)
    {
        set(AsioThreadRole::Main, on ? THREAD_PRIORITY_LOWEST : THREAD_PRIORITY_NORMAL);
        set(AsioThreadRole::Playback, on ? THREAD_PRIORITY_NORMAL : THREAD_PRIORITY_HIGHEST);
        if (highCache)
            set(AsioThreadRole::DiskCache, on ? THREAD_PRIORITY_NORMAL : THREAD_PRIORITY_HIGHEST);
        else
            set(AsioThreadRole::DiskCache, on ? THREAD_PRIORITY_LOWEST : THREAD_PRIORITY_NORMAL);
        set(AsioThreadRole::VideoRepaint, on ? THREAD_PRIORITY_LOWEST : THREAD_PRIORITY_NORMAL);
        lowest = on ? THREAD_PRIORITY_IDLE : THREAD_PRIORITY_LOWEST;
    }
    else
    {
        set(AsioThreadRole::Main, THREAD_PRIORITY_NORMAL);
        set(AsioThreadRole::Playback, THREAD_PRIORITY_HIGHEST);
        set(AsioThreadRole::DiskCache, highCache ? THREAD_PRIORITY_HIGHEST : THREAD_PRIORITY_NORMAL);
        set(AsioThreadRole::VideoRepaint, THREAD_PRIORITY_NORMAL);
    }
    set(AsioThreadRole::OverviewBuilder, lowest);
    // The process has no priority class here; the main thread (the caller) takes its own.
    SetThreadPriority(GetCurrentThread(), GetAsioThreadPriority(AsioThreadRole::Main));
    g_boostActive.store(boost && on);
    // The next callback thread sets itself up again; until then no processor is its own.
    GetAsioFlags().threadSetupPending.store(true);
    g_callbackProcessor.store(-1);
    if (on && WaveInWorkerExists())
        ExitWaveInLayer();
}

bool IsAsioPriorityBoostActive() { return g_boostActive.load() && IsAsioRunning(); }

int32_t GetAsioThreadPriority(AsioThreadRole role) { return g_rolePriority[static_cast<int>(role)].load(); }
int32_t GetAsioCallbackProcessor() { return g_callbackProcessor.load(); }
} // namespace halmora
