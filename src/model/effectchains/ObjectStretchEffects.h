// The stretch state of objects as their effect chains hold it: the switches, rate and pitch of
// the object's carrier effects answer the position mapping's questions (ObjectStretch.h). One
// program-wide instance; the curve evaluation (warp, tempo and engine curves) is not built yet
// and answers as if the object had no such curve.
//
// Threads: main thread and the render threads; the answers read effect parameters only.
#pragma once

#include "model/effectchains/ObjectStretch.h"

namespace halmora
{
class ChainObjectStretchServices : public ObjectStretchServices
{
public:
    bool EffectSwitch(const PlayListEntry& object, uint32_t which) override;
    float StretchRate(const PlayListEntry& object) override;
    float PitchFactor(const PlayListEntry& object) override;
    const void* FindCurve(const PlayListEntry& object, int32_t kind) override;
    double StretchedPosition(const void* curve, int64_t position, double base, float rate, void* cache,
                             float range) override;
    float RateBetween(const void* curve, int64_t from, int64_t to, float range) override;
    int32_t EngineVersion(const PlayListEntry& object) override;
};

ObjectStretchServices& EffectChainStretchServices();

// The position of a source position of the object on its stretched time line (the fixed or
// effect rate, or its curve).
double MapObjectSourcePosition(PlayListEntry* object, int64_t sourcePosition);
// Whether the object maps positions through a curve for the operations of the mask.
bool ObjectUsesStretchMap(PlayListEntry* object, uint32_t operationMask);
} // namespace halmora
