#include "model/effectchains/ObjectStretchEffects.h"

#include "model/effectchains/ObjectStretchReads.h"
#include "model/records/PlayListEntry.h"
#include "platform/base/Pending.h"

namespace halmora
{
bool ChainObjectStretchServices::EffectSwitch(const PlayListEntry& object, uint32_t which)
{
    return IsObjectEffectFlagSet(const_cast<PlayListEntry*>(&object), which, 0);
}

// The play-speed factor of the object's family-140 carriers (the stored factor while it has none).
float ChainObjectStretchServices::StretchRate(const PlayListEntry& object)
{
    return GetObjectVolume(const_cast<PlayListEntry*>(&object), kObjFxFamily140);
}

float ChainObjectStretchServices::PitchFactor(const PlayListEntry& object)
{
    const float pitch = GetObjectPitchFactor(const_cast<PlayListEntry*>(&object), 0);
    return pitch > 0.0f ? pitch : 1.0f;
}

const void* ChainObjectStretchServices::FindCurve(const PlayListEntry&, int32_t)
{
    HALMORA_PENDING("Rate curves of objects (warp, tempo and stretch-engine curves)");
    return nullptr;
}

double ChainObjectStretchServices::StretchedPosition(const void*, int64_t position, double base, float rate, void*,
                                                     float)
{
    HALMORA_PENDING("Rate curves of objects (warp, tempo and stretch-engine curves)");
    return base + static_cast<double>(rate) * static_cast<double>(position);
}

float ChainObjectStretchServices::RateBetween(const void*, int64_t, int64_t, float)
{
    HALMORA_PENDING("Rate curves of objects (warp, tempo and stretch-engine curves)");
    return 1.0f;
}

int32_t ChainObjectStretchServices::EngineVersion(const PlayListEntry&)
{
    HALMORA_PENDING("Stretch engine version of an object's tempo-pitch effect");
    return 0;
}

ObjectStretchServices& EffectChainStretchServices()
{
    static ChainObjectStretchServices services;
    return services;
}

double MapObjectSourcePosition(PlayListEntry* object, int64_t sourcePosition)
{
    if (object == nullptr)
        return static_cast<double>(sourcePosition);
    ObjectStretchServices& services = EffectChainStretchServices();
    float pitch = 1.0f;
    const float rate = GetObjectStretchFactors(services, object, &pitch);
    double stretched = static_cast<double>(sourcePosition) * static_cast<double>(rate);
    float mapped = rate;
    MapObjectStretchPosition(services, object, sourcePosition, &stretched, &mapped, nullptr, -1);
    return stretched;
}

bool ObjectUsesStretchMap(PlayListEntry* object, uint32_t operationMask)
{
    return GetObjectStretchAdaptation(EffectChainStretchServices(), object, operationMask) != 0;
}
} // namespace halmora
