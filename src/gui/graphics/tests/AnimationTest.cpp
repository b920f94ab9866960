#include "gui/graphics/AnimationManager.h"

#include "platform/kernel/Threads.h"
#include "platform/kernel/Time.h"
#include "platform/msg/MessageQueue.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace yqlibs::animation;

namespace
{
// A window-like owner with one animated short property.
class FakeLayeredWindow
{
public:
    FakeLayeredWindow() : Opacity(&m_self, &FakeLayeredWindow::SetOpacity, &FakeLayeredWindow::GetOpacity)
    {
        m_self = this;
    }
    short GetOpacity() const { return m_opacity; }
    void SetOpacity(short v)
    {
        m_opacity = v;
        writes.push_back(v);
    }

    conceptual::Property<FakeLayeredWindow, short, conceptual::ReadWrite> Opacity;
    std::vector<short> writes;

private:
    FakeLayeredWindow* m_self = nullptr;
    short m_opacity = 0;
};

using Fade = Animation<short, FakeLayeredWindow>;
using FadeState = AnimationBase<short, FakeLayeredWindow>;

struct EventLog : IAnimationBaseEventListener
{
    void OnAnimationStep(AnimationBaseEventSender*, const AnimationEvent& e) override
    {
        steps.push_back(e.elapsedMs);
        EXPECT_EQ(e.second, "<empty>");
    }
    void OnAnimationFinished(AnimationBaseEventSender*, const AnimationEvent& e) override
    {
        ++finished;
        finishedName = e.name;
    }
    std::vector<uint32_t> steps;
    int finished = 0;
    std::string finishedName;
};

// A manager driven by an injected clock of fixed steps.
struct Clock
{
    AnimationHelper helper{false};
    uint32_t now = 1000;
    Clock() { SetProcessAnimationHelperForTesting(&helper); }
    ~Clock() { SetProcessAnimationHelperForTesting(nullptr); }
    void Tick(uint32_t ms, int times = 1)
    {
        for (int i = 0; i < times; ++i)
        {
            TimerTick t{ms, now, 30};
            now += ms;
            helper.OnTimer(t);
        }
    }
    AnimationManager& manager() { return *helper.GetManager(); }
};

// The smooth curve's offsets from 0 at each elapsed time (the reference formula).
short SmoothOffset(uint32_t t, uint32_t duration, short range)
{
    const float x = std::sin(static_cast<float>(t) / static_cast<float>(duration) * 3.1415927f - 1.5707964f);
    return static_cast<short>(static_cast<int64_t>(static_cast<double>((x + 1.0f) * 0.5f) * range));
}
} // namespace

TEST(AnimationObjects, FreshHandleAnswersTheDefaultsAndForwardsToTheState)
{
    FakeLayeredWindow w;
    Fade fade(&w.Opacity);
    EXPECT_EQ(fade.StartValue.Get(), 0);
    EXPECT_EQ(fade.EndValue.Get(), 0);
    EXPECT_EQ(fade.Duration.Get(), 0u);
    EXPECT_EQ(fade.Delay.Get(), 0u);
    EXPECT_EQ(fade.RepeatCount.Get(), 1u);
    EXPECT_EQ(fade.CyclingBehavior.Get(), CyclingOnce);
    EXPECT_EQ(fade.Name.Get(), "");
    auto curve = fade.Interpolation.Get();
    ASSERT_TRUE(curve);
    auto* smooth = dynamic_cast<SmoothInterpolation<short>*>(curve.Get());
    ASSERT_NE(smooth, nullptr);
    EXPECT_EQ(smooth->m_duration, 0u);
    EXPECT_FALSE(fade.GetState()->IsFinished());

    fade.Duration.Set(200);
    fade.Name.Set("opacityanimation");
    fade.RepeatCount.Set(3);
    EXPECT_EQ(fade.GetState()->Duration.Get(), 200u);
    EXPECT_EQ(fade.GetState()->GetName(), "opacityanimation");
    EXPECT_EQ(fade.RepeatCount.Get(), 6u); // stored doubled

    // The target lists the state once; its event list is empty.
    EXPECT_TRUE(w.Opacity.Contains(static_cast<IPropertyListener*>(fade.GetState().Get())));
    EXPECT_TRUE(fade.GetState()->IsEmpty());
}

TEST(AnimationObjects, SharesAndTheTargetsLifetime)
{
    std::optional<FakeLayeredWindow> w(std::in_place);
    SmartPointer<FadeState> kept;
    {
        Fade a(&w->Opacity);
        Fade b(&w->Opacity);
        EXPECT_NE(a.GetState().Get(), b.GetState().Get());
        kept = a.GetState();
        EXPECT_EQ(kept.UseCount(), 2);
    }
    EXPECT_EQ(kept.UseCount(), 1); // the handle let go; b's state is gone
    EXPECT_FALSE(kept->IsFinished());
    w.reset(); // the target goes first
    EXPECT_TRUE(kept->IsFinished());
    kept.Release(); // must not touch the destroyed target
}

TEST(AnimationEngine, SmoothPassReachesTheEndAndFinishesOnce)
{
    Clock clock;
    FakeLayeredWindow w;
    w.SetOpacity(10);
    EventLog log;
    {
        Fade fade(&w.Opacity);
        fade.Name.Set("fade");
        fade.EndValue.Set(110);
        fade.Duration.Set(100);
        fade.Run(true);
        fade.GetState()->AddListener(&log);
    }
    w.writes.clear();
    clock.Tick(25, 6);
    // Ticks at elapsed 0, 25, 50, 75 step; at 100 the pass ends with the end value.
    std::vector<short> want;
    for (uint32_t t : {25u, 50u, 75u, 100u})
        want.push_back(static_cast<short>(10 + SmoothOffset(t, 100, 100)));
    want.push_back(110);
    EXPECT_EQ(w.writes, want);
    EXPECT_EQ(log.steps, (std::vector<uint32_t>{0, 25, 50, 75}));
    EXPECT_EQ(log.finished, 1);
    EXPECT_EQ(log.finishedName, "fade");
    EXPECT_EQ(clock.manager().GetRunningCount(), 0u); // dropped on the tick after it ended
}

TEST(AnimationEngine, DelayStartValueAndZeroDuration)
{
    Clock clock;
    FakeLayeredWindow w;
    w.SetOpacity(50);
    EventLog log;
    Fade fade(&w.Opacity);
    fade.StartValue.Set(5);
    fade.EndValue.Set(9);
    fade.Delay.Set(60);
    fade.Run(false);
    fade.GetState()->AddListener(&log);
    EXPECT_EQ(w.GetOpacity(), 5); // a given start value is written at Start
    clock.Tick(30, 2);            // elapsed 0 and 30: waiting
    EXPECT_EQ(w.GetOpacity(), 5);
    clock.Tick(30); // elapsed 60: duration 0 ends the pass at once, the curve is never asked
    EXPECT_EQ(w.GetOpacity(), 9);
    EXPECT_TRUE(log.steps.empty());
    EXPECT_EQ(log.finished, 1);
    EXPECT_TRUE(fade.GetState()->IsFinished());
}

TEST(AnimationEngine, CyclingTable)
{
    struct Case
    {
        ECyclingBehavior behaviour;
        unsigned repeat;
        int ticks;
        short wantEnd;
        bool wantFinished;
    };
    // Duration 20, ticks of 10: a pass ends on its third tick (elapsed 20).
    const Case cases[] = {
        {CyclingPingPong, 1, 12, 0, true},   // there and back once, ends at the start value
        {CyclingRepeat, 1, 12, 0, true},     // two passes, each back to the start value
        {CyclingPingPong, 0, 30, 0, false},  // no count: runs until stopped
        {CyclingOnce, 0, 5, 100, true},
    };
    for (const Case& k : cases)
    {
        Clock clock;
        FakeLayeredWindow w;
        EventLog log;
        Fade fade(&w.Opacity);
        fade.EndValue.Set(100);
        fade.Duration.Set(20);
        fade.CyclingBehavior.Set(k.behaviour);
        if (k.repeat)
            fade.RepeatCount.Set(k.repeat);
        fade.Run(false);
        fade.GetState()->AddListener(&log);
        clock.Tick(10, k.ticks);
        EXPECT_EQ(fade.GetState()->IsFinished(), k.wantFinished) << k.behaviour;
        EXPECT_EQ(log.finished, k.wantFinished ? 1 : 0) << k.behaviour;
        if (k.wantFinished)
            EXPECT_EQ(w.GetOpacity(), k.wantEnd) << k.behaviour;
        if (k.behaviour == CyclingRepeat)
        {
            // each pass climbs to the end value (curve, then the end value) and jumps back
            EXPECT_EQ(w.writes, (std::vector<short>{50, 100, 100, 0, 50, 100, 100, 0}));
        }
    }
}

TEST(AnimationEngine, StopByNameTurnsABackAndForthRunHome)
{
    Clock clock;
    FakeLayeredWindow w;
    Fade fade(&w.Opacity);
    fade.Name.Set("pulse");
    fade.EndValue.Set(100);
    fade.Duration.Set(40);
    fade.CyclingBehavior.Set(CyclingPingPong);
    fade.Run(false);
    clock.Tick(10, 3); // part way up
    EXPECT_GT(w.GetOpacity(), 0);
    EXPECT_TRUE(clock.manager().StopByName("pulse"));
    clock.Tick(10, 4);
    EXPECT_EQ(w.GetOpacity(), 0);
    EXPECT_TRUE(fade.GetState()->IsFinished());
    EXPECT_FALSE(clock.manager().StopByName("other"));
}

TEST(AnimationEngine, TargetDestroyedWhileRunningAndReplaceSameName)
{
    Clock clock;
    EventLog log;
    {
        auto w = std::make_unique<FakeLayeredWindow>();
        Fade fade(&w->Opacity);
        fade.EndValue.Set(100);
        fade.Duration.Set(100);
        fade.Run(false);
        fade.GetState()->AddListener(&log);
        clock.Tick(10, 2);
        w.reset();
        clock.Tick(10, 3);
        EXPECT_TRUE(fade.GetState()->IsFinished());
    }
    EXPECT_EQ(log.finished, 0);
    EXPECT_EQ(clock.manager().GetRunningCount(), 0u);

    FakeLayeredWindow w;
    Fade first(&w.Opacity);
    first.Name.Set("same");
    first.EndValue.Set(100);
    first.Duration.Set(100);
    first.Run(true);
    Fade second(&w.Opacity);
    second.Name.Set("same");
    second.EndValue.Set(-100);
    second.Duration.Set(100);
    second.Run(true);
    clock.Tick(10, 3);
    EXPECT_EQ(clock.manager().GetRunningCount(), 1u);
    EXPECT_TRUE(clock.manager().IsRunning(second.GetState().Get()));
    EXPECT_LT(w.GetOpacity(), 0);
}

TEST(AnimationEngine, TheProcessTimerTicksTheManager)
{
    AnimationHelper helper(true);
    ASSERT_TRUE(helper.GetTimer()->IsStarted());
    EXPECT_EQ(helper.GetTimer()->GetInterval(), 30u);
    FakeLayeredWindow w;
    Fade fade(&w.Opacity);
    fade.EndValue.Set(100);
    fade.Duration.Set(60);
    fade.RunWith(&helper, false);
    const DWORD until = timeGetTime() + 2000;
    MSG msg;
    while (!fade.GetState()->IsFinished() && timeGetTime() < until)
    {
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&msg);
        Sleep(5);
    }
    EXPECT_TRUE(fade.GetState()->IsFinished());
    EXPECT_EQ(w.GetOpacity(), 100);
}
