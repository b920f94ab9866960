#include "effects/NotifyAccess.h"

#include <array>
#include <memory>
#include <mutex>
#include <vector>

namespace
{
struct NotifyListener
{
    NotifyAnyFn callback;
    int32_t value;
};

struct NotifyHub
{
    std::array<std::vector<NotifyListener>, kNotifyKindCount> lists;
    bool Empty() const
    {
        for (const auto& list : lists)
            if (!list.empty())
                return false;
        return true;
    }
};

std::mutex notifyHubLock;
std::shared_ptr<const NotifyHub> notifyHub;

std::shared_ptr<const NotifyHub> NotifySnapshot()
{
    std::lock_guard<std::mutex> hold(notifyHubLock);
    return notifyHub;
}

// Calls every listener of a kind of the snapshot taken at the start.
template <class Fn, class... Args>
void NotifyEach(int32_t kind, Args... args)
{
    const std::shared_ptr<const NotifyHub> hub = NotifySnapshot();
    if (!hub)
        return;
    for (const NotifyListener& l : hub->lists[static_cast<size_t>(kind)])
        if (l.callback != nullptr)
            reinterpret_cast<Fn>(l.callback)(l.value, args...);
}
} // namespace

void CNotifyAccess::AddListener(NotifyAnyFn callback, int32_t kind, int32_t value)
{
    std::lock_guard<std::mutex> hold(notifyHubLock);
    auto next = notifyHub ? std::make_shared<NotifyHub>(*notifyHub) : std::make_shared<NotifyHub>();
    if (kind >= 0 && kind < kNotifyKindCount)
        next->lists[static_cast<size_t>(kind)].push_back(NotifyListener{callback, value});
    notifyHub = std::move(next);
}

void CNotifyAccess::RemoveListener(NotifyAnyFn callback, int32_t kind, int32_t value)
{
    std::lock_guard<std::mutex> hold(notifyHubLock);
    if (!notifyHub)
        return;
    auto next = std::make_shared<NotifyHub>(*notifyHub);
    if (kind >= 0 && kind < kNotifyKindCount)
    {
        auto& list = next->lists[static_cast<size_t>(kind)];
        for (auto it = list.begin(); it != list.end(); ++it)
            if (it->callback == callback && it->value == value)
            {
                list.erase(it);
                break;
            }
    }
    // Without listeners the hub goes; a dispatch still running keeps its own snapshot.
    notifyHub = next->Empty() ? nullptr : std::move(next);
}

bool NotifyHubExists()
{
    return NotifySnapshot() != nullptr;
}

void NotifyDispatchSimple(int32_t kind)
{
    if (kind == 0 || kind == 1 || kind == 12)
        NotifyEach<NotifySimpleFn>(kind);
}

void NotifyDispatchObject(int32_t kind, const ObjectHandle* object, int32_t code)
{
    if (kind == 9)
        NotifyEach<NotifyObjectFn>(kind, object, code);
}

void NotifyDispatchProject(int32_t kind, const ProjectHandle* project)
{
    if (kind == 2 || kind == 3 || kind == 7)
        NotifyEach<NotifyProjectFn>(kind, project);
}

void NotifyDispatchRecord(int32_t kind, const ProjectHandle* project, const void* record)
{
    if (kind == 10)
        NotifyEach<NotifyRecordFn>(kind, project, record, 0);
}

void NotifyDispatchRange(int32_t kind, const ProjectHandle* project, int64_t first, int64_t second, int32_t flag)
{
    if (kind == 6)
        NotifyEach<NotifyRangeFn>(kind, project, first, second, flag);
}

void NotifyDispatchPosition(int32_t kind, const ProjectHandle* project, int64_t position, int32_t code)
{
    if (kind == 5 || kind == 11)
        NotifyEach<NotifyPositionFn>(kind, project, position, code);
}

int64_t NotifyFilterPosition(int32_t kind, int64_t position, int32_t direction)
{
    if (kind != 8)
        return position;
    const std::shared_ptr<const NotifyHub> hub = NotifySnapshot();
    if (!hub)
        return position;
    int64_t answer = position;
    for (const NotifyListener& l : hub->lists[8])
        if (l.callback != nullptr)
            answer = reinterpret_cast<NotifyFilterFn>(l.callback)(l.value, position, direction);
    return answer;
}

void NotifyOnProjectSignal(const ProjectHandle* first, int32_t notifyType)
{
    if (notifyType == 2)
        NotifyDispatchProject(2, first);
    else if (notifyType == 36)
        NotifyDispatchSimple(1);
}

void NotifyOnProjectEvent(int32_t notifyType)
{
    if (notifyType == 6)
        NotifyDispatchProject(3, nullptr);
    else if (notifyType == 7)
        NotifyDispatchSimple(0);
}

void NotifyOnTrackSignal(int32_t notifyType)
{
    if (notifyType == 48)
        NotifyDispatchSimple(12);
}
