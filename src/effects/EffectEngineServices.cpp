#include "effects/EffectEngineServices.h"

#include "model/base/ServiceTables.h"
#include "platform/base/Pending.h"

namespace
{
EffectEngineServices g_effectEngineServices = DefaultEffectEngineServices();
} // namespace

EffectEngineServices DefaultEffectEngineServices()
{
    EffectEngineServices s{};
    s.floatEngine = [] {
        HALMORA_PENDING("EffectEngineServices::floatEngine");
        return true;
    };
    s.blockFrames = [] {
        HALMORA_PENDING("EffectEngineServices::blockFrames");
        return 4096;
    };
    s.engineRunning = [] {
        HALMORA_PENDING("EffectEngineServices::engineRunning");
        return false;
    };
    s.lowLatencyMonitoring = [](const ProjektInfo*) {
        HALMORA_PENDING("EffectEngineServices::lowLatencyMonitoring");
        return false;
    };
    s.waitForEngineIdle = [](int32_t) {
        HALMORA_PENDING("EffectEngineServices::waitForEngineIdle");
        return true;
    };
    s.attachChainToEngine = [](IAudioEffect*, EffectFormat*, int32_t) {
        HALMORA_PENDING("AttachChainToEngine");
        return static_cast<int32_t>(AE_ERR_NOT_POSSIBLE);
    };
    s.startObjectChain = [](IAudioEffect*, EffectFormat*, int32_t, PlayListEntry*) {
        HALMORA_PENDING("StartObjectChain");
        return 0;
    };
    return s;
}

const EffectEngineServices& EngineServices()
{
    return g_effectEngineServices;
}

EffectEngineServices InstallEffectEngineServicesTable(const EffectEngineServices& services)
{
    return halmora::model::InstallServiceTable(g_effectEngineServices, services, DefaultEffectEngineServices());
}
