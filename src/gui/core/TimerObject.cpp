#include "gui/core/TimerObject.h"

#include "platform/kernel/Time.h"
#include "platform/msg/MessageQueue.h"

#include <map>
#include <memory>

namespace
{
struct TimerEntry
{
    CIYQTimerObjectInterface* receiver = nullptr;
    CYQHighPerformanceTimer stopwatch;
};

int32_t gTimerInstances = 0;
std::unique_ptr<std::map<uint32_t, TimerEntry>> gTimerRegistry;

void TimerRegistryProc(HWND, UINT, UINT_PTR id, DWORD)
{
    if (!gTimerRegistry)
        return;
    // A tick of a timer that is no longer registered is dropped.
    auto it = gTimerRegistry->find(static_cast<uint32_t>(id));
    if (it == gTimerRegistry->end() || !it->second.receiver)
        return;
    CIYQTimerObjectInterface* receiver = it->second.receiver;
    const double elapsed = it->second.stopwatch.Lap();
    receiver->OnTimer(static_cast<uint32_t>(id), elapsed);
}
} // namespace

CYQHighPerformanceTimer::CYQHighPerformanceTimer()
{
    LARGE_INTEGER frequency{};
    QueryPerformanceFrequency(&frequency);
    m_secondsPerTick = frequency.QuadPart > 0 ? 1.0 / static_cast<double>(frequency.QuadPart) : 0.0;
    LARGE_INTEGER now{};
    QueryPerformanceCounter(&now);
    m_lastLap = now.QuadPart;
}

double CYQHighPerformanceTimer::Lap()
{
    LARGE_INTEGER now{};
    QueryPerformanceCounter(&now);
    const double seconds = static_cast<double>(now.QuadPart - m_lastLap) * m_secondsPerTick;
    m_lastLap = now.QuadPart;
    return seconds;
}

CYQTimerObject::CYQTimerObject()
{
    if (++gTimerInstances > 1)
    {
        --gTimerInstances;
        throw CYQTextException("CYQTimerObject::CYQTimerObject (): More than one instance requested. \n");
    }
    if (!gTimerRegistry)
        gTimerRegistry = std::make_unique<std::map<uint32_t, TimerEntry>>();
}

CYQTimerObject::~CYQTimerObject()
{
    if (--gTimerInstances > 0 || !gTimerRegistry)
        return;
    for (const auto& [id, entry] : *gTimerRegistry)
        KillTimer(nullptr, id);
    gTimerRegistry.reset();
}

int32_t CYQTimerObject::GetInstanceCount()
{
    return gTimerInstances;
}

uint32_t CYQTimerObject::Register(int32_t elapseMs, CIYQTimerObjectInterface* receiver)
{
    if (elapseMs <= 0 || !receiver || !gTimerRegistry)
        return 0xFFFFFFFFu;
    const UINT_PTR id = SetTimer(nullptr, 0, static_cast<UINT>(elapseMs), TimerRegistryProc);
    if (id == 0)
        return 0;
    TimerEntry& entry = (*gTimerRegistry)[static_cast<uint32_t>(id)];
    entry.receiver = receiver;
    entry.stopwatch = CYQHighPerformanceTimer();
    return static_cast<uint32_t>(id);
}

bool CYQTimerObject::Unregister(CIYQTimerObjectInterface* receiver, uint32_t timerId)
{
    if (!receiver || !gTimerRegistry)
        return false;
    auto it = gTimerRegistry->find(timerId);
    if (it == gTimerRegistry->end())
        return false;
    KillTimer(nullptr, timerId);
    gTimerRegistry->erase(it);
    return true;
}
