#include "routing/ThreadSafeProgress.h"

#include "osal/seams/AppServices.h"
#include "platform/kernel/Time.h"
#include "platform/msg/MessageQueue.h"
#include "platform/res/StringTable.h"

#include <chrono>
#include <mutex>
#include <thread>

namespace halmora::routing
{
namespace
{
std::mutex g_threadLock;
std::thread::id g_mainThread;
bool g_mainThreadSet = false;

bool OnMainThread()
{
    std::lock_guard<std::mutex> lock(g_threadLock);
    return !g_mainThreadSet || g_mainThread == std::this_thread::get_id();
}

int64_t Scaled(int64_t value, bool large)
{
    return large ? value / 65536 : value;
}

void ShowBegin(const ThreadSafeProgress::State& s)
{
    char text[256] = {};
    if (s.textId > 0)
        LoadStringA(nullptr, static_cast<UINT>(s.textId), text, sizeof text);
    seams::App().beginStatusProgress(Scaled(s.begin, s.large), Scaled(s.end, s.large), text);
}

void ShowPosition(const ThreadSafeProgress::State& s)
{
    if (seams::App().mainFrameWindow())
        seams::App().setStatusProgress(ThreadSafeProgress::Shown(s), (s.flags & ProgressPumpMessages) != 0);
}
} // namespace

void SetProgressMainThread()
{
    std::lock_guard<std::mutex> lock(g_threadLock);
    g_mainThread = std::this_thread::get_id();
    g_mainThreadSet = true;
}

int64_t ThreadSafeProgress::Shown(const State& state)
{
    return Scaled(state.position + state.offset, state.large);
}

ThreadSafeProgress::ThreadSafeProgress() : state_(std::make_shared<State>()) {}

ThreadSafeProgress::ThreadSafeProgress(int64_t begin, int64_t end, int32_t textId, int32_t flags)
    : state_(std::make_shared<State>())
{
    Begin(begin, end, textId, flags);
}

ThreadSafeProgress::~ThreadSafeProgress()
{
    End();
    for (int32_t i = 0; i < 4 && state_->pending.load() > 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
}

void ThreadSafeProgress::Post(WPARAM what)
{
    HWND frame = seams::App().mainFrameWindow();
    if (!frame)
        return;
    // The message holds its own reference to the state: the progress may be gone when it is
    // handled.
    auto* reference = new std::shared_ptr<State>(state_);
    state_->pending.fetch_add(1);
    if (!PostMessageA(frame, WM_THREADSAFE_PROGRESS, what, reinterpret_cast<LPARAM>(reference)))
    {
        state_->pending.fetch_sub(1);
        delete reference;
    }
}

void ThreadSafeProgress::Begin(int64_t begin, int64_t end, int32_t textId, int32_t flags)
{
    State& s = *state_;
    s.flags = flags;
    s.textId = textId;
    s.begin = begin;
    s.end = end;
    s.position = 0;
    if (!(flags & ProgressKeepOffset))
        s.offset = 0;
    s.lastTick = 0;
    s.large = end > 2147483647LL;
    if (OnMainThread())
        ShowBegin(s);
    else
        Post(1);
    s.active = true;
}

void ThreadSafeProgress::SetPos(int64_t position)
{
    State& s = *state_;
    if (!s.active)
        return;
    const uint32_t now = timeGetTime();
    if (s.lastTick != 0 && now - s.lastTick <= 200)
        return;
    s.position = position;
    if (OnMainThread())
        ShowPosition(s);
    else
        Post(3);
    s.lastTick = now ? now : 1;
}

void ThreadSafeProgress::End()
{
    State& s = *state_;
    if (!s.active)
        return;
    if (OnMainThread())
        seams::App().closeStatusProgress();
    else
        Post(2);
    s.active = false;
}

void ThreadSafeProgress::SetOffset(int64_t offset)
{
    state_->offset = offset;
}

void HandleThreadSafeProgressMessage(WPARAM what, LPARAM message)
{
    auto* reference = reinterpret_cast<std::shared_ptr<ThreadSafeProgress::State>*>(message);
    if (!reference)
        return;
    ThreadSafeProgress::State& s = **reference;
    if (what == 1)
        ShowBegin(s);
    else if (what == 2)
        seams::App().closeStatusProgress();
    else if (what == 3)
        ShowPosition(s);
    s.pending.fetch_sub(1);
    delete reference;
}
} // namespace halmora::routing
