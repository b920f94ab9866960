// Position mapping of objects that play their source at a rate other than 1: constant (fixed
// rate), or along one of the object's curves (elastic warp, tempo, or the stretch engine's
// curve). This code decides which curve, reference, value range, base and rate apply; the curve
// evaluation belongs to the effect chain and is reached through ObjectStretchServices.
#pragma once

#include <cstdint>

struct PlayListEntry;

namespace halmora
{
// Object flag bits of the stretch state.
enum : uint32_t
{
    ObjectFixedRate = 0x8000000,       // first flag word, bit 27
    ObjectWarpCurve = 0x80000000,      // second flag word, bit 31
    ObjectEngineCurve = 0x20,          // third flag word, bit 5
    ObjectStretchState24 = 0x1000000,  // third flag word, bits 24 and 29
    ObjectStretchState29 = 0x20000000,
};
enum : int32_t
{
    StretchCurveEngine = 4,
    StretchCurveWarp = 20,
    StretchCurveTempo = 23,
};

// What the mapping needs from the effect chain, the curves and the settings.
class ObjectStretchServices
{
public:
    virtual ~ObjectStretchServices() = default;
    // Effect switches 4 (elastic stretching) and 256 (tempo automation stretching).
    virtual bool EffectSwitch(const PlayListEntry& object, uint32_t which) = 0;
    virtual float StretchRate(const PlayListEntry& object) = 0; // selector 256
    virtual float PitchFactor(const PlayListEntry& /*object*/) { return 1.0f; } // selector 1024
    // The object's curve of a kind, or null.
    virtual const void* FindCurve(const PlayListEntry& object, int32_t kind) = 0;
    virtual double StretchedPosition(const void* curve, int64_t position, double base, float rate,
                                     void* cache, float range) = 0;
    virtual float RateBetween(const void* curve, int64_t from, int64_t to, float range) = 0;
    virtual int32_t EngineVersion(const PlayListEntry& object) = 0;
    // Settings "DisableElasticAudioAdaptions" and "DisableTempoAutomationAdaptions".
    virtual uint32_t DisabledElasticAdaptions() { return 0; }
    virtual uint32_t DisabledTempoAdaptions() { return 0; }
    virtual bool AppState2() { return false; }
};

// Fills *stretched and *rate as far as the object's stretch state gives them (each may be null;
// an output a branch does not compute keeps its value). reference < 0 means the source offset.
void MapObjectStretchPosition(ObjectStretchServices& services, const PlayListEntry* object,
                              int64_t position, double* stretched, float* rate, void* cache,
                              int64_t reference);
// 0 no adaptation for the operation, 1 warp curve, 2 tempo curve, 3 stretch engine curve.
int32_t GetObjectStretchAdaptation(ObjectStretchServices& services, const PlayListEntry* object,
                                   uint32_t operationMask);
// The rate (the fixed rate when set, else the stretch rate); *pitch gets the pitch factor.
float GetObjectStretchFactors(ObjectStretchServices& services, const PlayListEntry* object, float* pitch);
bool ObjectHasStretchFlags(ObjectStretchServices& services, const PlayListEntry* object);
} // namespace halmora
