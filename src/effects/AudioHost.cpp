#include "effects/AudioHost.h"

#include "effects/EffectFileAccess.h"

#include "effects/HostAccess.h"
#include "effects/NotifyAccess.h"
#include "effects/ThreadSlot.h"
#include "model/base/SettingsTable.h"
#include "model/effectchains/IAudioEffect.h"
#include "osal/ProgramPaths.h"
#include "osal/seams/AppServices.h"
#include "platform/base/Pending.h"

#include <cstdio>
#include <cstring>
#include <string>

CAudioHost::CAudioHost()
{
    // Every access object that exists is made now, so that an audio thread asking for one
    // never allocates and two first callers never race; the ids whose interfaces are not
    // built yet stay null, as ids without an interface do. Each id has its own object, also
    // where ids share a class.
    notify_ = new CNotifyAccess();
    access_[15] = static_cast<INotifyAccess*>(notify_);
    access_[1] = static_cast<ISampleAccess*>(new CSampleAccess());
    access_[3] = static_cast<IWorkSimpleAccess*>(new CWorkSimpleAccess());
    access_[10] = static_cast<IAudioObjectAccess*>(new CAudioObjectAccess());
    access_[11] = static_cast<IMultiSelectAccess*>(new CMultiSelectAccess());
    access_[25] = static_cast<IEffectFileManagerAccess*>(new CEffectFileManagerAccess());
    access_[27] = static_cast<IMmioAccess*>(new CMmioAccess());
    access_[30] = static_cast<IMultiSelectAccess*>(new CMultiSelectAccess());
    access_[37] = static_cast<IAudioObjectAccess*>(new CAudioObjectAccess());
}

CAudioHost::~CAudioHost()
{
    delete notify_;
    delete static_cast<CSampleAccess*>(static_cast<ISampleAccess*>(access_[1]));
    delete static_cast<CWorkSimpleAccess*>(static_cast<IWorkSimpleAccess*>(access_[3]));
    delete static_cast<CAudioObjectAccess*>(static_cast<IAudioObjectAccess*>(access_[10]));
    delete static_cast<CMultiSelectAccess*>(static_cast<IMultiSelectAccess*>(access_[11]));
    delete static_cast<CEffectFileManagerAccess*>(static_cast<IEffectFileManagerAccess*>(access_[25]));
    delete static_cast<CMmioAccess*>(static_cast<IMmioAccess*>(access_[27]));
    delete static_cast<CMultiSelectAccess*>(static_cast<IMultiSelectAccess*>(access_[30]));
    delete static_cast<CAudioObjectAccess*>(static_cast<IAudioObjectAccess*>(access_[37]));
    for (void*& entry : access_)
        entry = nullptr;
}

CMultiSelectAccess* CAudioHost::GetTrackCacheOwner()
{
    return static_cast<CMultiSelectAccess*>(static_cast<IMultiSelectAccess*>(access_[30]));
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
    // A stop, never the play/stop toggle: a toggle would start a stopped project.
    StopOutput(reason == 0 ? 17 : reason);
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

void CAudioHost::GetHostFontName(char* buffer, int32_t size, uint32_t style)
{
    halmora::seams::App().uiFontName(style, buffer, size);
}

void CAudioHost::FreeHostObject(void** object)
{
    if (object == nullptr || *object == nullptr)
        return;
    ::operator delete(*object);
    *object = nullptr;
}

uint8_t CAudioHost::CallEffectFirstChar(IAudioEffect* effect, int32_t, int32_t)
{
    static const char one[2] = {1, 0};
    return effect != nullptr ? static_cast<uint8_t>(effect->GetFirstChar(one)) : 1;
}

void CAudioHost::GetHostPath(char* buffer, int32_t, int32_t which)
{
    if (buffer == nullptr || (which != 0 && which != 1))
        return;
    GetProgramPath(which == 0 ? 129u : 46u, buffer, 260);
}

bool CAudioHost::ResolveShortcutPath(char* path)
{
    if (path == nullptr || std::strlen(path) > 259)
        return false;
    if (GetFactorSetting(190) & 2)
        ResolveShortcutFolders(path);
    return true;
}

uint32_t SetOrClearBits(uint32_t* word, uint32_t mask, int32_t on)
{
    if (word == nullptr)
        return 0;
    *word = on == 1 ? (*word | mask) : (*word & ~mask);
    return *word;
}
