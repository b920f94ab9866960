// Listener lists and typed properties: what every control, renderer, skinned dialog and
// auxiliary window of the control library uses to tell interested objects about events and to
// expose its settings.
//
// A list holds each listener once, in the order added, and never owns it. Deliveries walk the
// list in that order. A listener may add or remove listeners (itself included) while it is
// being called: a removed listener is not called afterwards, even later in the same walk, and
// one added during a walk is called from the next delivery on. The list lock is recursive, so
// a delivery may nest on its own thread; other threads adding or removing wait until the
// outermost walk ends (a listener must not wait for such a thread).
#pragma once

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <type_traits>
#include <utility>
#include <vector>

// Base of every event interface of the library.
class CYQ_Listener
{
public:
    virtual ~CYQ_Listener() = default;
};

// What every event carries: the object that raises it and its control id (0 when none).
class CYQ_Sender
{
public:
    CYQ_Sender(void* source = nullptr, int32_t id = 0) : m_source(source), m_id(id) {}
    virtual ~CYQ_Sender() = default;

    void* m_source;
    int32_t m_id;
};

template <typename T>
class CListenerAccu
{
public:
    CListenerAccu() = default;
    virtual ~CListenerAccu() { RemoveAllListeners(); }
    CListenerAccu(const CListenerAccu&) = delete;
    CListenerAccu& operator=(const CListenerAccu&) = delete;

    virtual void RemoveAllListeners()
    {
        std::lock_guard lock(m_listLock);
        if (m_walkDepth > 0)
            std::fill(m_listeners.begin(), m_listeners.end(), nullptr);
        else
            m_listeners.clear();
    }
    // Appends a listener unless it is null or listed already. Any thread.
    virtual int32_t AddListener(T* listener)
    {
        std::lock_guard lock(m_listLock);
        if (listener && std::find(m_listeners.begin(), m_listeners.end(), listener) == m_listeners.end())
            m_listeners.push_back(listener);
        return 1;
    }
    // Removes a listener; a null or absent one changes nothing. Any thread.
    virtual void RemoveListener(T* listener)
    {
        if (!listener)
            return;
        std::lock_guard lock(m_listLock);
        auto it = std::find(m_listeners.begin(), m_listeners.end(), listener);
        if (it == m_listeners.end())
            return;
        if (m_walkDepth > 0)
            *it = nullptr; // the walk in progress skips it; the slot goes when the walk ends
        else
            m_listeners.erase(it);
    }
    // This list becomes a copy of the other's, in its order. Locks this list, then the other:
    // two threads must not copy two lists into each other at once.
    virtual CListenerAccu& CopyListenersFrom(const CListenerAccu& other)
    {
        if (&other == this)
            return *this;
        std::lock_guard lock(m_listLock);
        std::lock_guard otherLock(other.m_listLock);
        std::vector<T*> copy;
        for (T* l : other.m_listeners)
            if (l)
                copy.push_back(l);
        if (m_walkDepth > 0)
        {
            std::fill(m_listeners.begin(), m_listeners.end(), nullptr);
            m_listeners.insert(m_listeners.end(), copy.begin(), copy.end());
        }
        else
        {
            m_listeners = std::move(copy);
        }
        return *this;
    }

    // Removal for callers that hold a listener that may be null.
    void RemoveListenerIfAny(T* listener)
    {
        if (listener)
            RemoveListener(listener);
    }
    bool IsEmpty() const
    {
        std::lock_guard lock(m_listLock);
        return std::none_of(m_listeners.begin(), m_listeners.end(), [](T* l) { return l != nullptr; });
    }
    bool Contains(const T* listener) const
    {
        std::lock_guard lock(m_listLock);
        return listener && std::find(m_listeners.begin(), m_listeners.end(), listener) != m_listeners.end();
    }

    // Calls fn(listener) for every listener in order until fn answers true; whether one did.
    template <typename Fn>
    bool ForEachListener(Fn&& fn)
    {
        std::lock_guard lock(m_listLock);
        struct Depth
        {
            CListenerAccu& list;
            explicit Depth(CListenerAccu& l) : list(l) { ++list.m_walkDepth; }
            ~Depth()
            {
                if (--list.m_walkDepth == 0)
                    std::erase(list.m_listeners, nullptr);
            }
        } depth(*this);
        const size_t count = m_listeners.size(); // listeners added during the walk wait
        for (size_t i = 0; i < count; ++i)
        {
            T* listener = m_listeners[i];
            if (listener && fn(listener))
                return true;
        }
        return false;
    }

private:
    mutable std::recursive_mutex m_listLock;
    std::vector<T*> m_listeners; // null: removed during a walk
    int32_t m_walkDepth = 0;
};

// A list of CYQ_Listener objects with a notification mode per listener: mode 0 receives every
// event kind, another mode only the kinds whose event bit it has. Each event kind of a subclass
// has one bit; an event of a kind that is being delivered is not delivered again from inside a
// listener (other kinds may nest). Deliveries run on the user-interface thread.
class CYQ_ListenerAccu : public CListenerAccu<CYQ_Listener>
{
public:
    // Sets the mode, then adds the listener; 0 for a null listener.
    int32_t AddListenerWithMode(CYQ_Listener* listener, uint32_t mode);
    // A listener without a mode has mode 0.
    void SetListenerMode(CYQ_Listener* listener, uint32_t mode);
    uint32_t GetListenerMode(const CYQ_Listener* listener) const;

    // Removing a listener also forgets its mode: a new object that happens to get the address
    // of a destroyed listener must not inherit that listener's mode.
    void RemoveListener(CYQ_Listener* listener) override;
    void RemoveAllListeners() override;

protected:
    // Delivers one event kind to the listeners that take it and implement Interface:
    // call(listener) for each. With a query, the first listener whose call answers true ends the
    // delivery; the result is whether one did.
    template <typename Interface, typename Call>
    bool Deliver(uint32_t eventBit, Call&& call, bool query = false);

    uint32_t m_busyMask = 0;

private:
    mutable std::mutex m_modeLock; // removal may come from any thread
    std::vector<std::pair<const CYQ_Listener*, uint32_t>> m_modes;
};

template <typename Interface, typename Call>
bool CYQ_ListenerAccu::Deliver(uint32_t eventBit, Call&& call, bool query)
{
    if ((m_busyMask & eventBit) || IsEmpty())
        return false;
    m_busyMask |= eventBit;
    struct Busy
    {
        uint32_t& mask;
        uint32_t bit;
        ~Busy() { mask &= ~bit; }
    } busy{m_busyMask, eventBit};
    return ForEachListener([&](CYQ_Listener* listener) {
        const uint32_t mode = GetListenerMode(listener);
        if (mode != 0 && !(mode & eventBit))
            return false;
        auto* target = dynamic_cast<Interface*>(listener);
        if (!target)
            return false;
        if constexpr (std::is_same_v<decltype(call(target)), bool>)
        {
            const bool answer = call(target);
            return query && answer;
        }
        else
        {
            call(target);
            return false;
        }
    });
}

// One event: a property of the sender changed; the code names it.
class CYQPropertyChangedListener : public virtual CYQ_Listener
{
public:
    virtual void OnPropertyChanged(const CYQ_Sender* sender, int32_t propertyCode) = 0;
};

class CYQPropertyChangedListenerAccu : public CYQ_ListenerAccu
{
public:
    static constexpr uint32_t kPropertyChangedBit = 1;

    // Derived classes react to their own codes and then call this.
    virtual void NotifyPropertyChanged(const CYQ_Sender* sender, int32_t propertyCode);
};

// Told when a watched property goes away (with its owner).
class IPropertyListener
{
public:
    virtual ~IPropertyListener() = default;
    virtual void OnPropertyDestroyed() = 0;
};

namespace conceptual
{
// Access kinds of a property.
enum PropertyAccess : int
{
    ReadOnly = 1,
    WriteOnly = 2,
    ReadWrite = 3,
};

// A typed handle on one value of an owner, read and written through the owner's accessors,
// with its own listeners. All properties of an owner share one owner cell, which the owner
// fills with its own address as the last step of its construction; until then Set does
// nothing. The property keeps no copy of the value and sends no event (the owner's setter does).
template <typename Owner, typename T, int Access, typename ListenerList = CListenerAccu<IPropertyListener>>
class Property : public ListenerList
{
public:
    using Setter = void (Owner::*)(T);
    using Getter = T (Owner::*)() const;

    Property(Owner* const* ownerCell, Setter setter, Getter getter)
        : m_ownerCell(ownerCell), m_setter((Access & WriteOnly) ? setter : nullptr),
          m_getter((Access & ReadOnly) ? getter : nullptr)
    {
    }
    // Tells every watching listener, in order, that the property goes.
    ~Property() override
    {
        this->ForEachListener([](IPropertyListener* l) {
            l->OnPropertyDestroyed();
            return false;
        });
    }

    // The value; only for a readable property once the owner cell is filled.
    T Get() const { return ((*m_ownerCell)->*m_getter)(); }
    bool CanGet() const { return m_getter && m_ownerCell && *m_ownerCell; }
    void Set(T value) const
    {
        if (m_setter && m_ownerCell && *m_ownerCell)
            ((*m_ownerCell)->*m_setter)(std::move(value));
    }

private:
    Owner* const* m_ownerCell;
    Setter m_setter;
    Getter m_getter;
};
} // namespace conceptual

// A colour of four signed channels (red, green, blue, alpha), each kept within -255..255.
template <typename T>
struct RGBAColor
{
    RGBAColor() = default;
    RGBAColor(int red, int green, int blue, int alpha)
        : r(Clamp(red)), g(Clamp(green)), b(Clamp(blue)), a(Clamp(alpha))
    {
    }
    static T Clamp(int v) { return static_cast<T>(std::clamp(v, -255, 255)); }
    bool operator==(const RGBAColor&) const = default;

    T r = 0;
    T g = 0;
    T b = 0;
    T a = 255;
};

// Point, size and rectangle values of the library.
template <typename T>
struct CYQPoint
{
    T x = 0;
    T y = 0;
    bool operator==(const CYQPoint&) const = default;
};

template <typename T>
struct CYQSize
{
    T cx = 0;
    T cy = 0;
    bool operator==(const CYQSize&) const = default;
};

template <typename T>
struct CYQRect
{
    T left = 0;
    T top = 0;
    T right = 0;
    T bottom = 0;
    bool operator==(const CYQRect&) const = default;
};
