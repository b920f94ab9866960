#include "gui/core/Listeners.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace
{
std::vector<std::string> gCalls;

struct Watcher : CYQPropertyChangedListener
{
    explicit Watcher(std::string name) : name(std::move(name)) {}
    void OnPropertyChanged(const CYQ_Sender*, int32_t code) override
    {
        gCalls.push_back(name + ":" + std::to_string(code));
        if (onCall)
            onCall();
    }
    std::string name;
    std::function<void()> onCall;
};

struct NotAWatcher : CYQ_Listener
{
};

// An owner with properties bound to its accessors; its setter raises the property event.
class Owner : public CYQPropertyChangedListenerAccu
{
public:
    Owner() : width(&m_self, &Owner::SetWidth, &Owner::GetWidth), id(&m_self, &Owner::SetWidth, &Owner::GetWidth) {}
    void Finish() { m_self = this; }

    virtual void SetWidth(int v)
    {
        m_width = v;
        CYQ_Sender sender(this, 0);
        NotifyPropertyChanged(&sender, 8);
    }
    virtual int GetWidth() const { return m_width; }

    conceptual::Property<Owner, int, conceptual::ReadWrite> width;
    conceptual::Property<Owner, int, conceptual::ReadOnly> id;

private:
    Owner* m_self = nullptr;
    int m_width = 0;
};

struct Destroyed : IPropertyListener
{
    explicit Destroyed(std::string name) : name(std::move(name)) {}
    void OnPropertyDestroyed() override { gCalls.push_back(name + " destroyed"); }
    std::string name;
};
} // namespace

TEST(Listeners, ListsHoldEachListenerOnce)
{
    CListenerAccu<CYQ_Listener> list;
    NotAWatcher a, b;
    list.AddListener(&a);
    list.AddListener(&a);
    list.AddListener(nullptr);
    list.RemoveListener(&a);
    EXPECT_TRUE(list.IsEmpty());
    list.AddListener(&a);
    list.AddListener(&b);
    CListenerAccu<CYQ_Listener> copy;
    copy.CopyListenersFrom(list);
    copy.CopyListenersFrom(copy);
    std::vector<CYQ_Listener*> order;
    copy.ForEachListener([&](CYQ_Listener* l) {
        order.push_back(l);
        return false;
    });
    EXPECT_EQ(order, (std::vector<CYQ_Listener*>{&a, &b}));
    copy.RemoveListenerIfAny(nullptr);
    copy.RemoveAllListeners();
    EXPECT_TRUE(copy.IsEmpty());
}

TEST(Listeners, ModesSelectEventKindsAndNeverNest)
{
    gCalls.clear();
    Owner owner;
    owner.Finish();
    Watcher all("all"), masked("masked"), nested("nested");
    NotAWatcher other;
    owner.AddListenerWithMode(&all, 0);
    owner.AddListenerWithMode(&masked, 256);
    owner.AddListener(&other); // no property interface: skipped
    owner.AddListener(&nested);
    EXPECT_EQ(owner.AddListenerWithMode(nullptr, 1), 0);
    // A listener that changes another property of the sender causes no nested delivery.
    nested.onCall = [&] { owner.SetWidth(99); };
    owner.width.Set(5);
    EXPECT_EQ(gCalls, (std::vector<std::string>{"all:8", "nested:8"}));
    EXPECT_EQ(owner.width.Get(), 99);

    EXPECT_EQ(owner.GetListenerMode(&masked), 256u);
    owner.SetListenerMode(&masked, 0); // stored as 0: every kind
    owner.SetListenerMode(&all, 0);    // no pair made
    EXPECT_EQ(owner.GetListenerMode(&masked), 0u);
    owner.SetListenerMode(&masked, 1);
    owner.RemoveListener(&masked); // the mode goes with the listener
    owner.AddListener(&masked);
    EXPECT_EQ(owner.GetListenerMode(&masked), 0u);
}

TEST(Listeners, ListenersMayRemoveThemselvesAndOthersWhileCalled)
{
    gCalls.clear();
    Owner owner;
    owner.Finish();
    Watcher first("first"), second("second"), third("third"), late("late");
    for (Watcher* w : {&first, &second, &third})
        owner.AddListener(w);
    first.onCall = [&] {
        owner.RemoveListener(&first);  // itself
        owner.RemoveListener(&third);  // a later one: not called any more
        owner.AddListener(&late);      // waits for the next delivery
    };
    second.onCall = [&] { owner.RemoveListener(&second); };
    owner.SetWidth(1);
    EXPECT_EQ(gCalls, (std::vector<std::string>{"first:8", "second:8"}));
    gCalls.clear();
    owner.SetWidth(2);
    EXPECT_EQ(gCalls, (std::vector<std::string>{"late:8"}));

    // Removing everything from inside a delivery, then adding again.
    gCalls.clear();
    late.onCall = [&] {
        owner.RemoveAllListeners();
        owner.AddListener(&second);
    };
    second.onCall = nullptr;
    owner.SetWidth(3);
    owner.SetWidth(4);
    EXPECT_EQ(gCalls, (std::vector<std::string>{"late:8", "second:8"}));
}

TEST(Listeners, OtherThreadsAddAndRemoveDuringDeliveries)
{
    Owner owner;
    owner.Finish();
    std::vector<std::unique_ptr<Watcher>> watchers;
    for (int i = 0; i < 8; ++i)
        watchers.push_back(std::make_unique<Watcher>("w"));
    std::atomic<bool> stop{false};
    std::thread churn([&] {
        for (int round = 0; !stop; ++round)
            for (auto& w : watchers)
                (round % 2) ? owner.RemoveListener(w.get()) : (void)owner.AddListener(w.get());
    });
    gCalls.reserve(100000);
    for (int i = 0; i < 2000; ++i)
    {
        owner.SetWidth(i);
        gCalls.clear();
    }
    stop = true;
    churn.join();
}

TEST(Listeners, PropertiesReadWriteAndTellTheirEnd)
{
    gCalls.clear();
    Destroyed a("a"), b("b");
    {
        Owner owner;
        owner.width.Set(7); // before the owner cell is filled: nothing
        EXPECT_FALSE(owner.width.CanGet());
        owner.Finish();
        EXPECT_EQ(owner.GetWidth(), 0);
        owner.id.Set(3); // read-only: nothing
        EXPECT_EQ(owner.id.Get(), 0);
        owner.width.Set(4);
        EXPECT_EQ(owner.id.Get(), 4);
        owner.width.AddListener(&a);
        owner.width.AddListener(&b);
    }
    EXPECT_EQ(gCalls, (std::vector<std::string>{"a destroyed", "b destroyed"}));

    const RGBAColor<short> c(300, -300, 0, 255);
    EXPECT_EQ(c, (RGBAColor<short>(255, -255, 0, 255)));
    EXPECT_EQ(c.r, 255);
    EXPECT_EQ(c.g, -255);
}
