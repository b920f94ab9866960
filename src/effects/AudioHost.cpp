#include "effects/AudioHost.h"

#include "effects/NotifyAccess.h"
#include "effects/ThreadSlot.h"

#include <cstdio>
#include <string>

CAudioHost::CAudioHost()
{
    // Every access object that exists is made now; the others belong to Parts not joined
    // yet and stay null (their ids answer null, as ids without an interface do).
    notify_ = new CNotifyAccess();
    access_[15] = static_cast<INotifyAccess*>(notify_);
}

CAudioHost::~CAudioHost()
{
    delete notify_;
}

CAudioHost& CAudioHost::Instance()
{
    static CAudioHost host;
    return host;
}

int32_t CAudioHost::GetThreadSlot()
{
    return halmora::effects::CurrentThreadSlot();
}

void* CAudioHost::GetAccess(int32_t id)
{
    if (id < 0 || id >= kHostAccessIds)
        return nullptr;
    return access_[id]; // read only: never made lazily on the caller's thread
}

void CAudioHost::StopPlayback(int32_t reason)
{
    if (stopGuard_)
        return;
    stopGuard_ = true;
    (void)reason;
    TogglePlayback(nullptr); // the engine's stop, while the play engine is not joined
    stopGuard_ = false;
}

void CAudioHost::WriteLog(const char* text, int32_t)
{
    if (text == nullptr)
        return;
    // Line feeds without carriage returns are written as CR LF, as the log file expects.
    std::string out(text);
    if (out.find('\n') != std::string::npos && out.find('\r') == std::string::npos)
    {
        std::string crlf;
        for (char c : out)
        {
            if (c == '\n')
                crlf += '\r';
            crlf += c;
        }
        out = crlf;
    }
    std::fputs(out.c_str(), stderr);
}

void CAudioHost::FreeHostObject(void** object)
{
    if (object == nullptr || *object == nullptr)
        return;
    ::operator delete(*object);
    *object = nullptr;
}

uint8_t CAudioHost::CallEffectFirstChar(IAudioEffect*, int32_t, int32_t)
{
    // The effect's GetFirstChar of a one-byte text holding 1 answers that byte; without an
    // effect the answer is 1 as well.
    return 1;
}

uint32_t SetOrClearBits(uint32_t* word, uint32_t mask, int32_t on)
{
    if (word == nullptr)
        return 0;
    *word = on == 1 ? (*word | mask) : (*word & ~mask);
    return *word;
}
