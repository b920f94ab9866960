#include "gui/graphics/AnimationManager.h"

#include "platform/kernel/Time.h"
#include "platform/msg/MessageQueue.h"

#include <algorithm>
#include <map>
#include <mutex>

namespace yqlibs::timing
{
namespace
{
// Thread timers of the running WindowsTimers, by timer id.
std::map<UINT_PTR, WindowsTimer*>& AnimationTimers()
{
    static auto* timers = new std::map<UINT_PTR, WindowsTimer*>; // outlives every timer
    return *timers;
}

void AnimationTimerProc(HWND, UINT, UINT_PTR id, DWORD)
{
    auto& timers = AnimationTimers();
    auto it = timers.find(id);
    if (it != timers.end())
        it->second->Fire(timeGetTime());
}
} // namespace

WindowsTimer::~WindowsTimer()
{
    Stop();
}

void WindowsTimer::AddListener(ITimerListener* listener)
{
    if (listener && std::find(m_listeners.begin(), m_listeners.end(), listener) == m_listeners.end())
        m_listeners.push_back(listener);
}

void WindowsTimer::RemoveListener(ITimerListener* listener)
{
    std::erase(m_listeners, listener);
}

bool WindowsTimer::Start()
{
    Stop();
    m_lastTickMs = timeGetTime();
    m_timerId = SetTimer(nullptr, 0, m_intervalMs, AnimationTimerProc);
    if (m_timerId == 0)
        return false;
    AnimationTimers()[m_timerId] = this;
    return true;
}

void WindowsTimer::Stop()
{
    if (m_timerId == 0)
        return;
    KillTimer(nullptr, m_timerId);
    AnimationTimers().erase(m_timerId);
    m_timerId = 0;
}

void WindowsTimer::Fire(DWORD nowMs)
{
    animation::TimerTick tick;
    tick.elapsedMs = nowMs - m_lastTickMs; // wraps correctly across the 49.7-day rollover
    tick.previousTickMs = m_lastTickMs;
    tick.intervalMs = m_intervalMs;
    const std::vector<ITimerListener*> listeners = m_listeners; // a listener may remove itself
    for (ITimerListener* l : listeners)
        l->OnTimer(tick);
    m_lastTickMs = nowMs;
}
} // namespace yqlibs::timing

namespace yqlibs::animation
{
namespace
{
template <typename List>
auto FindAnimationNamed(List& list, const std::string& name)
{
    return std::find_if(list.begin(), list.end(), [&](const SmartPointer<IAnimation>& a) {
        return a && a->GetName() == name;
    });
}
} // namespace

void AnimationManager::Tick(const TimerTick& tick)
{
    std::erase_if(m_running, [](const SmartPointer<IAnimation>& a) { return !a || a->IsFinished(); });
    m_running.insert(m_running.end(), m_pending.begin(), m_pending.end());
    m_pending.clear();
    // Stepping may add or remove animations (a listener starting the next one): walk a copy.
    const std::vector<SmartPointer<IAnimation>> running = m_running;
    for (const SmartPointer<IAnimation>& a : running)
        a->Tick(tick);
}

void AnimationManager::Add(const SmartPointer<IAnimation>& animation, bool replaceSameName)
{
    if (!animation)
        return;
    if (replaceSameName)
        RemoveByName(animation->GetName());
    m_pending.push_back(animation);
    animation->Start();
}

bool AnimationManager::RemoveByName(const std::string& name)
{
    for (auto* list : {&m_running, &m_pending})
    {
        auto it = FindAnimationNamed(*list, name);
        if (it != list->end())
        {
            list->erase(it);
            return true;
        }
    }
    return false;
}

bool AnimationManager::Remove(const IAnimation* animation)
{
    auto it = std::find_if(m_running.begin(), m_running.end(),
                           [&](const SmartPointer<IAnimation>& a) { return a.Get() == animation; });
    if (it == m_running.end())
        return false;
    m_running.erase(it);
    return true;
}

bool AnimationManager::StopByName(const std::string& name)
{
    for (auto* list : {&m_running, &m_pending})
    {
        auto it = FindAnimationNamed(*list, name);
        if (it != list->end())
        {
            (*it)->SetCyclingBehavior(CyclingOnce);
            return true;
        }
    }
    return false;
}

bool AnimationManager::IsRunning(const IAnimation* animation) const
{
    return std::any_of(m_running.begin(), m_running.end(),
                       [&](const SmartPointer<IAnimation>& a) { return a.Get() == animation; });
}

bool AnimationManager::Exists(const std::string& name) const
{
    auto has = [&](const std::vector<SmartPointer<IAnimation>>& list) {
        return std::any_of(list.begin(), list.end(),
                           [&](const SmartPointer<IAnimation>& a) { return a && a->GetName() == name; });
    };
    return has(m_running) || has(m_pending);
}

void AnimationManager::Clear()
{
    m_running.clear();
    m_pending.clear();
    m_unused.clear();
}

AnimationHelper::AnimationHelper(bool start)
    : m_manager(std::make_unique<AnimationManager>()), m_timer(std::make_unique<timing::WindowsTimer>())
{
    m_timer->AddListener(this);
    m_timer->SetInterval(30);
    if (start)
        m_timer->Start();
}

AnimationHelper::~AnimationHelper()
{
    m_timer->Stop();
    m_timer->RemoveListener(this);
}

void AnimationHelper::OnTimer(const TimerTick& tick)
{
    m_manager->Tick(tick);
}

namespace
{
AnimationHelper* gTestAnimationHelper = nullptr;
} // namespace

void SetProcessAnimationHelperForTesting(AnimationHelper* helper)
{
    gTestAnimationHelper = helper;
}

AnimationHelper* GetProcessAnimationHelper()
{
    if (gTestAnimationHelper)
        return gTestAnimationHelper;
    // Made once and never destroyed: its timer must not be killed after the message queue's
    // statics have gone at exit.
    static std::mutex makeLock;
    static AnimationHelper* helper = nullptr;
    std::lock_guard lock(makeLock);
    if (!helper)
        helper = new AnimationHelper(true);
    return helper;
}

bool RunAnimation(AnimationHelper* runner, const SmartPointer<IAnimation>& animation, bool replaceSameName)
{
    if (!runner || !runner->GetManager() || !animation)
        return false;
    runner->GetManager()->Add(animation, replaceSameName);
    return true;
}
} // namespace yqlibs::animation
