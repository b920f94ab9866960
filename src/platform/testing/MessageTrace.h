// Records the messages window procedures receive (every call, sent or dispatched, on every
// thread), for tests that check message order. One trace records at a time.
#pragma once

#include "platform/msg/WinMessages.h"

#include <initializer_list>
#include <mutex>
#include <string>
#include <vector>

namespace halmora::testing
{
struct TracedMessage
{
    HWND hwnd;
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
    bool operator==(const TracedMessage&) const = default;
};

class MessageTrace
{
public:
    MessageTrace();  // starts recording
    ~MessageTrace(); // stops
    MessageTrace(const MessageTrace&) = delete;
    MessageTrace& operator=(const MessageTrace&) = delete;

    void Clear();
    std::vector<TracedMessage> All() const;
    // The messages of one window, in order; with `only`, just those message numbers.
    std::vector<UINT> Of(HWND hwnd, std::initializer_list<UINT> only = {}) const;
    // (window, message) pairs over every window, restricted to `only` when given.
    std::vector<std::pair<HWND, UINT>> Sequence(std::initializer_list<UINT> only = {}) const;
    std::vector<TracedMessage> Find(HWND hwnd, UINT msg) const;

private:
    static void Record(void* self, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
    mutable std::mutex m_;
    std::vector<TracedMessage> entries_;
};

// "WM_CREATE", or "0x1234" for a number without a name here.
std::string MessageName(UINT msg);
} // namespace halmora::testing
