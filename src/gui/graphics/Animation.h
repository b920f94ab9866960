// Animations of one numeric property of a window: a short-lived handle (`Animation`) creates and
// shares the animation object (`AnimationBase`), which the process-wide animation manager ticks
// from one timer on the user-interface thread. An animation moves its target from a start value
// to an end value over a duration along an interpolation curve, after an optional delay, once,
// repeated, or back and forth, and tells its listeners about every step and about its end.
//
// The animation reads and writes the target only through its property and watches the property
// for its destruction; it never owns it. Times are milliseconds of the timer's ticks.
// User-interface thread (the listener lists are locked, nothing else is).
#pragma once

#include "gui/core/Listeners.h"
#include "gui/graphics/SmartPointer.h"

#include <cmath>
#include <cstdint>
#include <string>

namespace yqlibs::animation
{
class AnimationHelper;

// One tick of the animation timer.
struct TimerTick
{
    uint32_t elapsedMs = 0;     // since the previous tick
    uint32_t previousTickMs = 0; // system milliseconds of the previous tick
    uint32_t intervalMs = 0;
};

enum ECyclingBehavior : int32_t
{
    CyclingOnce = 1,     // the animation ends (every value but 2 and 3 behaves so)
    CyclingRepeat = 2,   // back to the start value, the pass runs again
    CyclingPingPong = 3, // start and end exchange, the pass runs back
};

template <typename T>
class IInterpolation
{
public:
    // The change of the value for one tick of `elapsedMs`.
    virtual T Step(uint32_t previousTickMs, uint32_t elapsedMs) = 0;
    // Restarts the curve.
    virtual void Init(T from, T to, uint32_t durationMs) = 0;
    virtual ~IInterpolation() = default;
};

// An ease-in-ease-out half sine from 0 to to - from, reached at the duration.
template <typename T>
class SmoothInterpolation : public IInterpolation<T>
{
public:
    T Step(uint32_t, uint32_t elapsedMs) override
    {
        m_elapsed += elapsedMs;
        const float x = std::sin(static_cast<float>(m_elapsed) / static_cast<float>(m_duration) * 3.1415927f -
                                 1.5707964f);
        const T range = static_cast<T>(m_to - m_from);
        const T offset = static_cast<T>(static_cast<int64_t>(
            static_cast<double>((x + 1.0f) * 0.5f) * static_cast<double>(range)));
        const T change = static_cast<T>(offset - m_offset);
        m_offset = offset;
        return change;
    }
    void Init(T from, T to, uint32_t durationMs) override
    {
        m_from = from;
        m_to = to;
        m_duration = durationMs;
        m_offset = 0;
        m_elapsed = 0;
    }

    T m_from = 0;
    T m_to = 0;
    T m_offset = 0;
    uint32_t m_duration = 0;
    uint32_t m_elapsed = 0;
};

// What the engine runs.
class IAnimation
{
public:
    virtual ~IAnimation() = default;
    virtual void Tick(const TimerTick& tick) = 0;
    virtual void Start() = 0;
    virtual void Stop() = 0;
    virtual bool IsFinished() const = 0;
    virtual std::string GetName() const = 0;
    virtual void SetCyclingBehavior(ECyclingBehavior behavior) = 0;
};

class AnimationBaseEventSender;

// What both events carry.
struct AnimationEvent
{
    std::string name;
    std::string second = "<empty>";
    uint32_t elapsedMs = 0; // since Start, the delay included
    uint32_t durationMs = 0;
    uint32_t delayMs = 0;
    const TimerTick* tick = nullptr;
};

class IAnimationBaseEventListener
{
public:
    virtual ~IAnimationBaseEventListener() = default;
    virtual void OnAnimationStep(AnimationBaseEventSender* sender, const AnimationEvent& event) = 0;
    virtual void OnAnimationFinished(AnimationBaseEventSender* sender, const AnimationEvent& event) = 0;
};

class AnimationBaseEventSender : public CListenerAccu<IAnimationBaseEventListener>
{
public:
    void SendStep(const AnimationEvent& event)
    {
        ForEachListener([&](IAnimationBaseEventListener* l) {
            l->OnAnimationStep(this, event);
            return false;
        });
    }
    void SendFinished(const AnimationEvent& event)
    {
        ForEachListener([&](IAnimationBaseEventListener* l) {
            l->OnAnimationFinished(this, event);
            return false;
        });
    }
};

// The animation object: its settings, the link to the animated property, the curve.
template <typename T, typename Window>
class AnimationBase : public IAnimation, public AnimationBaseEventSender, public IPropertyListener
{
public:
    using Target = conceptual::Property<Window, T, conceptual::ReadWrite>;
    template <typename V>
    using Prop = conceptual::Property<AnimationBase, V, conceptual::ReadWrite>;

    explicit AnimationBase(Target* target)
        : StartValue(&m_self, &AnimationBase::SetStartValue, &AnimationBase::GetStartValue),
          EndValue(&m_self, &AnimationBase::SetEndValue, &AnimationBase::GetEndValue),
          Duration(&m_self, &AnimationBase::SetDuration, &AnimationBase::GetDuration),
          Delay(&m_self, &AnimationBase::SetDelay, &AnimationBase::GetDelay),
          CyclingBehavior(&m_self, &AnimationBase::SetCyclingBehavior, &AnimationBase::GetCyclingBehavior),
          RepeatCount(&m_self, &AnimationBase::SetRepeatCount, &AnimationBase::GetRepeatCount),
          Name(&m_self, &AnimationBase::SetName, &AnimationBase::GetName),
          Interpolation(&m_self, &AnimationBase::SetInterpolation, &AnimationBase::GetInterpolation),
          m_target(target)
    {
        m_self = this;
        m_interpolation = SmartPointer<IInterpolation<T>>(new SmoothInterpolation<T>());
        if (m_target)
            m_target->AddListener(static_cast<IPropertyListener*>(this));
    }
    ~AnimationBase() override
    {
        if (m_target && !m_targetGone)
            m_target->RemoveListener(static_cast<IPropertyListener*>(this));
    }
    AnimationBase(const AnimationBase&) = delete;
    AnimationBase& operator=(const AnimationBase&) = delete;

    // ---- IAnimation -----------------------------------------------------------------------
    void Tick(const TimerTick& tick) override
    {
        bool elapsedAtDelay = false;
        if (m_running && m_elapsed >= m_delay)
        {
            if (m_elapsed < m_delay + m_duration)
            {
                const T change = m_interpolation ? m_interpolation->Step(tick.previousTickMs, tick.elapsedMs) : T{};
                WriteTarget(static_cast<T>(ReadTarget() + change));
                SendStep(MakeEvent(tick));
            }
            else
            {
                WriteTarget(m_to);
                if (m_repeatCountGiven && m_repeatCount > 0)
                    --m_repeatCount;
                if (m_cycling == CyclingRepeat)
                {
                    WriteTarget(m_from);
                    InitCurve();
                    elapsedAtDelay = true;
                }
                else if (m_cycling == CyclingPingPong)
                {
                    m_forward = !m_forward;
                    m_to = m_from;
                    m_from = ReadTarget();
                    InitCurve();
                    elapsedAtDelay = true;
                }
                else
                {
                    m_repeatCount = 0;
                }
                if (m_repeatCount == 0)
                {
                    m_running = false;
                    m_active = false;
                    SendFinished(MakeEvent(tick));
                }
            }
        }
        if (elapsedAtDelay)
            m_elapsed = m_delay;
        else
            m_elapsed += tick.elapsedMs;
    }
    void Start() override
    {
        m_elapsed = 0;
        if (m_fromGiven)
            WriteTarget(m_from);
        else
            m_from = ReadTarget();
        InitCurve();
        m_running = true;
    }
    void Stop() override { m_running = false; }
    bool IsFinished() const override { return !m_active; }
    std::string GetName() const override { return m_name; }
    void SetCyclingBehavior(ECyclingBehavior behavior) override
    {
        // Leaving a back-and-forth run on its way out turns it round, so that it ends where it began.
        if (m_forward && m_cycling == CyclingPingPong)
        {
            m_forward = false;
            m_to = m_from;
            m_from = ReadTarget();
            InitCurve();
        }
        m_cycling = behavior;
    }

    // ---- IPropertyListener ------------------------------------------------------------------
    void OnPropertyDestroyed() override
    {
        m_running = false;
        m_active = false;
        m_targetGone = true;
    }

    // ---- accessors ---------------------------------------------------------------------------
    T GetStartValue() const { return m_from; }
    void SetStartValue(T v)
    {
        m_from = v;
        m_fromGiven = true;
    }
    T GetEndValue() const { return m_to; }
    void SetEndValue(T v) { m_to = v; }
    unsigned GetDuration() const { return m_duration; }
    void SetDuration(unsigned v) { m_duration = v; }
    unsigned GetDelay() const { return m_delay; }
    void SetDelay(unsigned v) { m_delay = v; }
    ECyclingBehavior GetCyclingBehavior() const { return m_cycling; }
    // A count of n means n passes each way: 2 * n passes are stored (and answered).
    unsigned GetRepeatCount() const { return m_repeatCount; }
    void SetRepeatCount(unsigned n)
    {
        m_repeatCount = 2 * n;
        m_repeatCountGiven = true;
    }
    void SetName(std::string name) { m_name = std::move(name); }
    SmartPointer<IInterpolation<T>> GetInterpolation() const { return m_interpolation; }
    void SetInterpolation(SmartPointer<IInterpolation<T>> curve) { m_interpolation = std::move(curve); }

    bool IsRunning() const { return m_running; }
    bool IsForward() const { return m_forward; }
    uint32_t GetElapsed() const { return m_elapsed; }

    Prop<T> StartValue;
    Prop<T> EndValue;
    Prop<unsigned> Duration;
    Prop<unsigned> Delay;
    Prop<ECyclingBehavior> CyclingBehavior;
    Prop<unsigned> RepeatCount;
    Prop<std::string> Name;
    Prop<SmartPointer<IInterpolation<T>>> Interpolation;

private:
    T ReadTarget() const { return (m_target && !m_targetGone && m_target->CanGet()) ? m_target->Get() : T{}; }
    void WriteTarget(T v) const
    {
        if (m_target && !m_targetGone)
            m_target->Set(v);
    }
    void InitCurve()
    {
        if (m_interpolation)
            m_interpolation->Init(m_from, m_to, m_duration);
    }
    AnimationEvent MakeEvent(const TimerTick& tick) const
    {
        AnimationEvent e;
        e.name = m_name;
        e.elapsedMs = m_elapsed;
        e.durationMs = m_duration;
        e.delayMs = m_delay;
        e.tick = &tick;
        return e;
    }

    AnimationBase* m_self = nullptr;
    Target* m_target;
    T m_from = 0;
    T m_to = 0;
    uint32_t m_duration = 0;
    uint32_t m_delay = 0;
    uint32_t m_elapsed = 0;
    uint32_t m_repeatCount = 1;
    ECyclingBehavior m_cycling = CyclingOnce;
    bool m_running = false;
    bool m_active = true;
    bool m_fromGiven = false;
    bool m_forward = true;
    bool m_targetGone = false;
    bool m_repeatCountGiven = false;
    std::string m_name;
    SmartPointer<IInterpolation<T>> m_interpolation;
};

// Hands an animation to a runner's manager; defined with the manager.
bool RunAnimation(AnimationHelper* runner, const SmartPointer<IAnimation>& animation, bool replaceSameName);
// The process-wide runner, made on first use (null when it cannot be made).
AnimationHelper* GetProcessAnimationHelper();

// The handle: configure it, run it, let it go; the manager keeps the animation object alive.
template <typename T, typename Window>
class Animation
{
public:
    using State = AnimationBase<T, Window>;
    using Curve = SmartPointer<IInterpolation<T>>;
    template <typename V>
    using Prop = conceptual::Property<Animation, V, conceptual::ReadWrite>;

    explicit Animation(typename State::Target* target)
        : StartValue(&m_self, &Animation::SetStartValue, &Animation::GetStartValue),
          EndValue(&m_self, &Animation::SetEndValue, &Animation::GetEndValue),
          Duration(&m_self, &Animation::SetDuration, &Animation::GetDuration),
          Delay(&m_self, &Animation::SetDelay, &Animation::GetDelay),
          CyclingBehavior(&m_self, &Animation::SetCyclingBehavior, &Animation::GetCyclingBehavior),
          RepeatCount(&m_self, &Animation::SetRepeatCount, &Animation::GetRepeatCount),
          Name(&m_self, &Animation::SetName, &Animation::GetName),
          Interpolation(&m_self, &Animation::SetInterpolation, &Animation::GetInterpolation),
          m_state(new State(target))
    {
        m_self = this;
    }
    virtual ~Animation() { m_state.Release(); }
    Animation(const Animation&) = delete;
    Animation& operator=(const Animation&) = delete;

    // Hands the animation object to the runner's manager, which starts it at once; with
    // `replaceSameName` an animation of the same name that the manager holds goes first.
    virtual void RunWith(AnimationHelper* runner, bool replaceSameName)
    {
        if (m_state)
            RunAnimation(runner, SmartPointer<IAnimation>(m_state), replaceSameName);
    }
    virtual void Run(bool replaceSameName)
    {
        if (AnimationHelper* helper = GetProcessAnimationHelper())
            RunWith(helper, replaceSameName);
    }
    virtual void Stop()
    {
        if (m_state)
            m_state->Stop();
    }
    virtual T GetStartValue() const { return m_state ? m_state->StartValue.Get() : T{}; }
    virtual void SetStartValue(T v) { Forward(&State::StartValue, v); }
    virtual T GetEndValue() const { return m_state ? m_state->EndValue.Get() : T{}; }
    virtual void SetEndValue(T v) { Forward(&State::EndValue, v); }
    virtual unsigned GetDuration() const { return m_state ? m_state->Duration.Get() : 0; }
    virtual void SetDuration(unsigned v) { Forward(&State::Duration, v); }
    virtual unsigned GetDelay() const { return m_state ? m_state->Delay.Get() : 0; }
    virtual void SetDelay(unsigned v) { Forward(&State::Delay, v); }
    virtual unsigned GetRepeatCount() const { return m_state ? m_state->RepeatCount.Get() : 1; }
    virtual void SetRepeatCount(unsigned v) { Forward(&State::RepeatCount, v); }
    virtual ECyclingBehavior GetCyclingBehavior() const
    {
        return m_state ? m_state->CyclingBehavior.Get() : CyclingOnce;
    }
    virtual void SetCyclingBehavior(ECyclingBehavior v) { Forward(&State::CyclingBehavior, v); }
    virtual std::string GetName() const { return m_state ? m_state->Name.Get() : std::string(); }
    virtual void SetName(std::string v) { Forward(&State::Name, std::move(v)); }
    virtual Curve GetInterpolation() const { return m_state ? m_state->Interpolation.Get() : Curve(); }
    virtual void SetInterpolation(Curve v) { Forward(&State::Interpolation, std::move(v)); }

    // The animation object (shared), e.g. to listen to its events.
    const SmartPointer<State>& GetState() const { return m_state; }

    Prop<T> StartValue;
    Prop<T> EndValue;
    Prop<unsigned> Duration;
    Prop<unsigned> Delay;
    Prop<ECyclingBehavior> CyclingBehavior;
    Prop<unsigned> RepeatCount;
    Prop<std::string> Name;
    Prop<Curve> Interpolation;

private:
    template <typename P, typename V>
    void Forward(P State::*property, V&& value)
    {
        if (m_state)
            ((*m_state).*property).Set(std::forward<V>(value));
    }

    SmartPointer<State> m_state;
    Animation* m_self = nullptr;
};
} // namespace yqlibs::animation
