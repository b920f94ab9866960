#include "projectio/ZezEffects.h"

#include "model/base/ServiceTables.h"
#include "platform/base/Pending.h"

namespace
{
ZezEffectServices DefaultZezEffectServices()
{
    ZezEffectServices s{};
    s.beginLoad = [](ProjektInfo*) { HALMORA_PENDING("ClearRelocationLists"); };
    s.readEffectArray = [](ProjektInfo*, int32_t, void*, const BYTE*, size_t) {
        HALMORA_PENDING("ReadEffectArrayChunk (effect arrays kept as bytes)");
        return -1;
    };
    s.writeEffectArray = [](ProjektInfo*, int32_t, void*, HMMIO) {
        HALMORA_PENDING("WriteEffectArrayChunk (effect arrays kept as bytes)");
        return 1;
    };
    s.finishLoad = [](ProjektInfo*) { HALMORA_PENDING("CompleteMasterAudioFX"); };
    return s;
}

ZezEffectServices g_zezEffectServices = DefaultZezEffectServices();
} // namespace

const ZezEffectServices& GetZezEffectServices()
{
    return g_zezEffectServices;
}

ZezEffectServices SetZezEffectServices(const ZezEffectServices& services)
{
    return halmora::model::InstallServiceTable(g_zezEffectServices, services, DefaultZezEffectServices());
}
