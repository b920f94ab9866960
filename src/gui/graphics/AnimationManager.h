// The engine that runs animations: one manager ticks every running animation from one timer on
// the user-interface thread. The process-wide runner (`AnimationHelper`) owns a manager and a
// 30 ms timer; tests drive a manager of their own with ticks of their own clock.
#pragma once

#include "gui/graphics/Animation.h"

#include "platform/base/WinTypes.h"

#include <memory>
#include <string>
#include <vector>

namespace yqlibs::timing
{
class ITimerListener
{
public:
    virtual ~ITimerListener() = default;
    virtual void OnTimer(const animation::TimerTick& tick) = 0;
};

// A periodic timer on the thread that starts it; each tick carries the milliseconds since the
// previous one. Ticks arrive through that thread's message loop.
class WindowsTimer
{
public:
    WindowsTimer() = default;
    ~WindowsTimer();
    WindowsTimer(const WindowsTimer&) = delete;
    WindowsTimer& operator=(const WindowsTimer&) = delete;

    void AddListener(ITimerListener* listener);
    void RemoveListener(ITimerListener* listener);
    // Stops a running timer, then starts one with the interval.
    bool Start();
    void Stop();
    bool IsStarted() const { return m_timerId != 0; }
    uint32_t GetInterval() const { return m_intervalMs; }
    void SetInterval(uint32_t ms) { m_intervalMs = ms; }

    // One tick now (the thread timer's callback; tests call it directly).
    void Fire(DWORD nowMs);

private:
    std::vector<ITimerListener*> m_listeners;
    uint32_t m_intervalMs = 40;
    UINT_PTR m_timerId = 0;
    DWORD m_lastTickMs = 0;
};
} // namespace yqlibs::timing

namespace yqlibs::animation
{
class AnimationManager
{
public:
    virtual ~AnimationManager() = default;

    // Drops finished animations (the rest keep their order), takes on the pending ones, then
    // steps every running animation with the tick.
    virtual void Tick(const TimerTick& tick);
    // Queues an animation and starts it; it runs from the next tick. With `replaceSameName` a
    // running or pending animation of the same name is removed first.
    virtual void Add(const SmartPointer<IAnimation>& animation, bool replaceSameName);
    // Running list first, then pending; whether one was found.
    virtual bool RemoveByName(const std::string& name);
    virtual bool Remove(const IAnimation* animation);
    // Lets the named animation finish its pass and end (a back-and-forth one returns first).
    virtual bool StopByName(const std::string& name);
    virtual bool IsRunning(const IAnimation* animation) const;
    virtual bool Exists(const std::string& name) const;
    virtual void Clear();

    size_t GetRunningCount() const { return m_running.size(); }
    size_t GetPendingCount() const { return m_pending.size(); }

private:
    std::vector<SmartPointer<IAnimation>> m_running;
    std::vector<SmartPointer<IAnimation>> m_pending;
    std::vector<SmartPointer<IAnimation>> m_unused; // only ever cleared
};

// A manager with its timer: the process-wide one ticks every 30 ms.
class AnimationHelper : public timing::ITimerListener
{
public:
    // With `start` the timer runs at once (the process-wide runner); without, ticks come from
    // whoever calls OnTimer.
    explicit AnimationHelper(bool start = true);
    ~AnimationHelper() override;

    void OnTimer(const TimerTick& tick) override;
    AnimationManager* GetManager() { return m_manager.get(); }
    timing::WindowsTimer* GetTimer() { return m_timer.get(); }

private:
    std::unique_ptr<AnimationManager> m_manager;
    std::unique_ptr<timing::WindowsTimer> m_timer;
};

// Tests: the runner Animation::Run uses in place of the process-wide one (null: back to it).
void SetProcessAnimationHelperForTesting(AnimationHelper* helper);
} // namespace yqlibs::animation
