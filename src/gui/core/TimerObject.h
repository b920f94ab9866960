// Periodic calls for objects that are not windows: thread timers routed to the object that
// registered them, with the exact time since that object's previous tick.
//
// One registry exists per process (the library's utility object makes it). Ticks arrive through
// the message loop of the thread that registered the timer; the registry is used from the
// user-interface thread only and is not locked.
#pragma once

#include <cstdint>
#include <string>

// The library's exception with a message text.
class CYQTextException
{
public:
    explicit CYQTextException(std::string text) : m_text(std::move(text)) {}
    virtual ~CYQTextException() = default;
    const std::string& GetText() const { return m_text; }

private:
    std::string m_text;
};

// A stopwatch on the performance counter.
class CYQHighPerformanceTimer
{
public:
    CYQHighPerformanceTimer();
    // Seconds since the previous lap (or since construction); starts the next lap.
    double Lap();

private:
    double m_secondsPerTick;
    int64_t m_lastLap;
};

class CIYQTimerObjectInterface
{
public:
    virtual ~CIYQTimerObjectInterface() = default;
    // One tick of a registered timer: its identifier and the seconds since its previous tick
    // (the first: since registration).
    virtual void OnTimer(uint32_t timerId, double elapsedSeconds) = 0;
};

class CYQTimerObject
{
public:
    // Throws CYQTextException when an instance exists already (that one stays untouched).
    CYQTimerObject();
    // Stops every timer still registered.
    virtual ~CYQTimerObject();
    CYQTimerObject(const CYQTimerObject&) = delete;
    CYQTimerObject& operator=(const CYQTimerObject&) = delete;

    // A timer of `elapseMs` for `receiver`: its identifier; 0xFFFFFFFF for a bad interval, a
    // null receiver or no registry; 0 when the system refuses the timer.
    static uint32_t Register(int32_t elapseMs, CIYQTimerObjectInterface* receiver);
    // Stops a timer; no tick reaches its receiver afterwards. False for a null receiver, no
    // registry or an identifier that is not registered.
    static bool Unregister(CIYQTimerObjectInterface* receiver, uint32_t timerId);

    static int32_t GetInstanceCount();
};
