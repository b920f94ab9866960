#include "model/effectchains/ObjectStretch.h"

#include "model/records/PlayListEntry.h"

namespace halmora
{
namespace
{
bool WarpActive(ObjectStretchServices& s, const PlayListEntry& o)
{
    return (o.ple_Flags2 & ObjectWarpCurve) && s.EffectSwitch(o, 4);
}

bool EngineCurveActive(ObjectStretchServices& s, const PlayListEntry& o)
{
    return (o.ple_Flags3 & ObjectEngineCurve) && s.EffectSwitch(o, 4);
}

// Rate and position along a curve from reference c with value range +-range.
void MapAlongCurve(ObjectStretchServices& s, const void* curve, int64_t p, int64_t c, float f,
                   double* x, float* r, void* cache, float range)
{
    const double base = c == 0 ? 0.0 : static_cast<double>(f) * static_cast<double>(c);
    const float rate = c == 0 ? 1.0f : f;
    if (p != c)
    {
        if (r)
            *r = s.RateBetween(curve, c, p, range);
        if (x)
            *x = s.StretchedPosition(curve, p, base, rate, cache, range);
    }
    else if (x)
        *x = static_cast<float>(f * static_cast<float>(c));
}
} // namespace

void MapObjectStretchPosition(ObjectStretchServices& s, const PlayListEntry* o, int64_t p, double* x,
                              float* r, void* cache, int64_t b)
{
    if (!o)
        return;
    if (o->ple_Flags & ObjectFixedRate)
    {
        if (r)
            *r = o->ple_StretchFactor;
        return;
    }
    const float f = s.StretchRate(*o);
    if (WarpActive(s, *o))
    {
        const void* curve = s.FindCurve(*o, StretchCurveWarp);
        if (!curve)
            return;
        const int64_t c = o->ple_SourceStart;
        if (p != c)
        {
            const double base = c == 0 ? 0.0 : static_cast<double>(f) * static_cast<double>(c);
            if (x)
                *x = s.StretchedPosition(curve, p, base, c == 0 ? 1.0f : f, cache, 0.0f);
            if (r)
                *r = s.RateBetween(curve, c, p, 0.0f);
        }
        else
        {
            if (x && p > 0)
                *x = static_cast<float>(f * static_cast<float>(c));
            if (r)
                *r = f;
        }
        return;
    }
    if (s.EffectSwitch(*o, 256))
    {
        const void* curve = s.FindCurve(*o, StretchCurveTempo);
        if (curve)
            MapAlongCurve(s, curve, p, b >= 0 ? b : o->ple_SourceStart, f, x, r, cache, 9.0f);
        return;
    }
    if (EngineCurveActive(s, *o) && p > 0)
    {
        const int32_t version = s.EngineVersion(*o);
        const void* curve = version > 8299 ? s.FindCurve(*o, StretchCurveEngine) : nullptr;
        if (curve)
        {
            MapAlongCurve(s, curve, p, version >= 8920 ? o->ple_SourceStart : 0, f, x, r, cache, 64.0f);
            return;
        }
    }
    if (r)
        *r = f;
}

int32_t GetObjectStretchAdaptation(ObjectStretchServices& s, const PlayListEntry* o, uint32_t mask)
{
    if (!o)
        return 0;
    if (WarpActive(s, *o))
        return (mask & s.DisabledElasticAdaptions()) ? 0 : 1;
    if (s.EffectSwitch(*o, 256))
        return (mask & s.DisabledTempoAdaptions()) ? 0 : 2;
    if (EngineCurveActive(s, *o))
        return (mask & s.DisabledElasticAdaptions()) ? 0 : 3;
    return 0;
}

float GetObjectStretchFactors(ObjectStretchServices& s, const PlayListEntry* o, float* pitch)
{
    if (pitch)
        *pitch = 1.0f;
    if (!o)
        return 1.0f;
    if (pitch)
        *pitch = s.PitchFactor(*o);
    return (o->ple_Flags & ObjectFixedRate) ? o->ple_StretchFactor : s.StretchRate(*o);
}

bool ObjectHasStretchFlags(ObjectStretchServices& s, const PlayListEntry* o)
{
    if (!o || s.AppState2())
        return false;
    return (o->ple_Flags3 & (ObjectEngineCurve | ObjectStretchState24 | ObjectStretchState29)) != 0;
}
} // namespace halmora
