// Automatic edit fades: where an edit leaves an object boundary, the objects that end or begin
// there get short fades (or an overlapping crossfade) from the fade preset table, so that the
// edit does not click. Active only while the project's automatic edit fades are on.
#include "edit/ObjectOps.h"
#include "edit/ObjectSupport.h"

#include "model/records/ExtensionBlocks.h"
#include "model/tempo/ObjectGeometry.h"

#include <cmath>

namespace halmora::edit
{
namespace
{
FadePresetRow g_fadePresets[kFadePresetRows];

constexpr DWORD kFadesLocked = 0x8; // extension word bit
constexpr DWORD kObjLoops = 0x40;
constexpr DWORD kObjFadeInCosine = 0x2000000;
constexpr DWORD kObjFadeOutCosine = 0x4000000;
constexpr DWORD kObjAsymmetric = 0x80000000;

bool FadesLocked(const PlayListEntry* o)
{
    return o->ple_Extension && o->ple_Extension->oe_Word != -1 && (o->ple_Extension->oe_Word & kFadesLocked);
}

int32_t RowOf(int32_t preset) { return preset < 0 ? 4 : preset; }

int64_t Samples(ProjektInfo* projekt, int32_t ms)
{
    return static_cast<int64_t>(ms) * static_cast<int64_t>(projekt->pi_SampleRate) / 1000;
}

// Source material behind the object's window (in source samples), 0 when none is known.
int64_t MaterialAfter(const PlayListEntry* o)
{
    if (!o->ple_SI)
        return 0;
    const int64_t channels = std::max<int64_t>(o->ple_SI->si_Channels, 1);
    return std::max<int64_t>(0, o->ple_SI->si_Length / channels - o->ple_SourceEnd);
}

void SetFadeShape(PlayListEntry* o, const FadePresetRow& row, bool fadeIn)
{
    if (fadeIn)
    {
        o->ple_FadeInCurve = row.fadeInType;
        ClearObjectFlags(o->ple_Flags, kObjFadeInCosine);
        if (!(row.fadeInFlags & 2) && (row.fadeInFlags & 1))
            SetObjectFlags(o->ple_Flags, kObjFadeInCosine);
    }
    else
    {
        o->ple_FadeOutCurve = row.fadeOutType;
        ClearObjectFlags(o->ple_Flags, kObjFadeOutCosine);
        if (!(row.fadeOutFlags & 2) && (row.fadeOutFlags & 1))
            SetObjectFlags(o->ple_Flags, kObjFadeOutCosine);
    }
}
} // namespace

FadePresetRow* FadePresetTable() { return g_fadePresets; }

int32_t IsOverlapPreset(int32_t preset)
{
    const FadePresetRow& r = g_fadePresets[RowOf(preset)];
    if (r.fadeInValue > 0.01f)
        return 0;
    if (!(r.crossfadeFlags & 1))
        return 1;
    if (r.fadeOutValue >= 0.01f)
        return 0;
    return r.fadeInMs > 1 && std::abs(r.fadeInMs + r.crossfadeOffsetMs) <= 1 ? 1 : 0;
}

void FadeOutObject(ProjektInfo* projekt, PlayListEntry* o, int64_t length, int32_t preset)
{
    if (!projekt || !o || !projekt->pi_EditFade || FadesLocked(o) || preset > 6)
        return;
    const FadePresetRow& row = g_fadePresets[RowOf(preset)];
    if (o->ple_FadeOutLen >= length)
        return;
    const int64_t objectLength = o->ple_EndZeit - o->ple_StartZeit;
    if (IsOverlapPreset(preset))
    {
        int64_t e = length - o->ple_FadeOutLen;
        if (!(o->ple_Flags & kObjLoops) && MaterialAfter(o) < length / 2)
            e = 2 * MaterialAfter(o);
        e = std::min(e, 2 * objectLength);
        ::SetObjectEnd(o, o->ple_EndZeit + e / 2, projekt);
        o->ple_FadeOutLen = static_cast<LONG>(o->ple_FadeOutLen + e);
        const int64_t newLength = o->ple_EndZeit - o->ple_StartZeit;
        o->ple_FadeInLen = static_cast<LONG>(std::min<int64_t>(o->ple_FadeInLen, newLength));
        o->ple_FadeOutLen = static_cast<LONG>(std::clamp<int64_t>(o->ple_FadeOutLen, 0, newLength - o->ple_FadeInLen));
    }
    else // the fade-out grows as its start edge moves left
        ::ChangeObjectFadeOut(o, -(length - o->ple_FadeOutLen), kAnchorAtEdge, false);
    SetFadeShape(o, row, false);
}

void FadeInObject(ProjektInfo* projekt, PlayListEntry* o, int64_t length, int32_t preset)
{
    if (!projekt || !o || !projekt->pi_EditFade || FadesLocked(o) || preset > 6)
        return;
    const FadePresetRow& row = g_fadePresets[RowOf(preset)];
    if (o->ple_FadeInLen >= length)
    {
        SetObjectFlags(o->ple_Flags, kObjFadeInSet);
        return;
    }
    const int64_t objectLength = o->ple_EndZeit - o->ple_StartZeit;
    if (IsOverlapPreset(preset))
    {
        int64_t e = length - o->ple_FadeInLen;
        e = std::min({e, 2 * std::max<int64_t>(o->ple_SourceStart, 0), 2 * objectLength});
        if (PlayListEntry* prev = PrevObject(o))
            e = std::min(e, 2 * (o->ple_StartZeit - prev->ple_StartZeit) - 1);
        e = std::max<int64_t>(e, 0);
        ::SlipObjectSource(o, -(e / 2)); // a set hotspot stays on its audio
        o->ple_FadeInLen = static_cast<LONG>(o->ple_FadeInLen + e);
        const int64_t newLength = o->ple_EndZeit - o->ple_StartZeit;
        o->ple_FadeOutLen = static_cast<LONG>(std::clamp<int64_t>(o->ple_FadeOutLen, 0, newLength - o->ple_FadeInLen));
    }
    if (row.crossfadeFlags & 1)
        SetObjectFlags(o->ple_Flags, kObjAsymmetric);
    else
        ClearObjectFlags(o->ple_Flags, kObjAsymmetric);
    SetObjectFlags(o->ple_Flags3, kObj3SplitHere);
    if (!IsOverlapPreset(preset))
        ::ChangeObjectFadeIn(o, length - o->ple_FadeInLen, kAnchorAtEdge, false);
    SetObjectFlags(o->ple_Flags, kObjFadeInSet);
    SetFadeShape(o, row, true);
}

void ApplyEditFadesOnTrack(ProjektInfo* projekt, SampleInfo* track, int64_t position, int32_t mode)
{
    if (!projekt || !track || !projekt->pi_EditFade)
        return;
    PlayListEntry* in = nullptr;
    PlayListEntry* out = nullptr;
    for (PlayListEntry* o = FirstObject(track); o; o = NextObject(o))
    {
        if (o->ple_StartZeit == position)
            in = o;
        if (o->ple_EndZeit == position)
            out = o;
    }
    if (mode == -3)
    {
        PlayListEntry* prev = in ? PrevObject(in) : nullptr;
        if (!out && in && in->ple_FadeInLen > 0 && (!prev || prev->ple_EndZeit < position))
            return;
        mode = 0;
    }
    else if (mode == -2)
    {
        PlayListEntry* next = out ? NextObject(out) : nullptr;
        if (!in && out && out->ple_FadeOutLen > 0 && (!next || next->ple_StartZeit > position))
            return;
        mode = 0;
    }
    if (mode < 0 || mode >= kFadePresetRows)
        return;
    const int32_t outRow = mode == 1 ? 2 : mode;
    const int32_t inRow = mode == 1 ? 1 : mode;
    if (out)
        FadeOutObject(projekt, out, Samples(projekt, g_fadePresets[outRow].fadeOutMs), outRow);
    if (in)
        FadeInObject(projekt, in, Samples(projekt, g_fadePresets[inRow].fadeInMs), inRow);
}

void ApplyEditFades(ProjektInfo* projekt, int64_t position, int32_t mode)
{
    if (!projekt)
        return;
    const int32_t first = projekt->pi_RangeInfo.ri_StartChannel;
    if (first < 0 || first >= projekt->pi_Mode)
        return;
    const int32_t last = std::min(projekt->pi_RangeInfo.ri_EndChannel, projekt->pi_Mode - 1);
    for (int32_t i = first; i <= last; ++i)
        ApplyEditFadesOnTrack(projekt, TrackAt(projekt, i), position, mode);
}
} // namespace halmora::edit
