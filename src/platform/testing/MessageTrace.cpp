#include "platform/testing/MessageTrace.h"

#include "platform/msg/WindowTable.h"

#include <algorithm>
#include <cstdio>

namespace halmora::testing
{
MessageTrace::MessageTrace() { msg::SetCallHook(&MessageTrace::Record, this); }

MessageTrace::~MessageTrace() { msg::SetCallHook(nullptr, nullptr); }

void MessageTrace::Record(void* self, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    auto* trace = static_cast<MessageTrace*>(self);
    std::lock_guard lock(trace->m_);
    trace->entries_.push_back(TracedMessage{hwnd, msg, wParam, lParam});
}

void MessageTrace::Clear()
{
    std::lock_guard lock(m_);
    entries_.clear();
}

std::vector<TracedMessage> MessageTrace::All() const
{
    std::lock_guard lock(m_);
    return entries_;
}

std::vector<UINT> MessageTrace::Of(HWND hwnd, std::initializer_list<UINT> only) const
{
    std::vector<UINT> out;
    std::lock_guard lock(m_);
    for (const auto& e : entries_)
        if (e.hwnd == hwnd && (only.size() == 0 || std::find(only.begin(), only.end(), e.msg) != only.end()))
            out.push_back(e.msg);
    return out;
}

std::vector<std::pair<HWND, UINT>> MessageTrace::Sequence(std::initializer_list<UINT> only) const
{
    std::vector<std::pair<HWND, UINT>> out;
    std::lock_guard lock(m_);
    for (const auto& e : entries_)
        if (only.size() == 0 || std::find(only.begin(), only.end(), e.msg) != only.end())
            out.emplace_back(e.hwnd, e.msg);
    return out;
}

std::vector<TracedMessage> MessageTrace::Find(HWND hwnd, UINT msg) const
{
    std::vector<TracedMessage> out;
    std::lock_guard lock(m_);
    for (const auto& e : entries_)
        if (e.hwnd == hwnd && e.msg == msg)
            out.push_back(e);
    return out;
}

std::string MessageName(UINT msg)
{
    static const struct
    {
        UINT msg;
        const char* name;
    } kNames[] = {
        {WM_CREATE, "WM_CREATE"}, {WM_DESTROY, "WM_DESTROY"}, {WM_MOVE, "WM_MOVE"}, {WM_SIZE, "WM_SIZE"},
        {WM_ACTIVATE, "WM_ACTIVATE"}, {WM_SETFOCUS, "WM_SETFOCUS"}, {WM_KILLFOCUS, "WM_KILLFOCUS"},
        {WM_ENABLE, "WM_ENABLE"}, {WM_SETTEXT, "WM_SETTEXT"}, {WM_GETTEXT, "WM_GETTEXT"},
        {WM_PAINT, "WM_PAINT"}, {WM_CLOSE, "WM_CLOSE"}, {WM_QUIT, "WM_QUIT"}, {WM_ERASEBKGND, "WM_ERASEBKGND"},
        {WM_SHOWWINDOW, "WM_SHOWWINDOW"}, {WM_SETCURSOR, "WM_SETCURSOR"}, {WM_MOUSEACTIVATE, "WM_MOUSEACTIVATE"},
        {WM_GETMINMAXINFO, "WM_GETMINMAXINFO"}, {WM_WINDOWPOSCHANGING, "WM_WINDOWPOSCHANGING"},
        {WM_WINDOWPOSCHANGED, "WM_WINDOWPOSCHANGED"}, {WM_NCCREATE, "WM_NCCREATE"},
        {WM_NCDESTROY, "WM_NCDESTROY"}, {WM_NCCALCSIZE, "WM_NCCALCSIZE"}, {WM_NCHITTEST, "WM_NCHITTEST"},
        {WM_NCACTIVATE, "WM_NCACTIVATE"}, {WM_KEYDOWN, "WM_KEYDOWN"}, {WM_KEYUP, "WM_KEYUP"},
        {WM_CHAR, "WM_CHAR"}, {WM_SYSKEYDOWN, "WM_SYSKEYDOWN"}, {WM_SYSKEYUP, "WM_SYSKEYUP"},
        {WM_COMMAND, "WM_COMMAND"}, {WM_TIMER, "WM_TIMER"}, {WM_MOUSEMOVE, "WM_MOUSEMOVE"},
        {WM_LBUTTONDOWN, "WM_LBUTTONDOWN"}, {WM_LBUTTONUP, "WM_LBUTTONUP"},
        {WM_LBUTTONDBLCLK, "WM_LBUTTONDBLCLK"}, {WM_RBUTTONDOWN, "WM_RBUTTONDOWN"},
        {WM_RBUTTONUP, "WM_RBUTTONUP"}, {WM_MOUSEWHEEL, "WM_MOUSEWHEEL"}, {WM_PARENTNOTIFY, "WM_PARENTNOTIFY"},
        {WM_CAPTURECHANGED, "WM_CAPTURECHANGED"}, {WM_MOUSELEAVE, "WM_MOUSELEAVE"},
        {WM_STYLECHANGING, "WM_STYLECHANGING"}, {WM_STYLECHANGED, "WM_STYLECHANGED"},
        {WM_CANCELMODE, "WM_CANCELMODE"},
    };
    for (const auto& n : kNames)
        if (n.msg == msg)
            return n.name;
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "0x%04X", msg);
    return buffer;
}
} // namespace halmora::testing
