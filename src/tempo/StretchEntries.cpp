#include "tempo/StretchEntries.h"

#include "dsp/StatusProgress.h"
#include "model/base/ExecList.h"
#include "model/base/Prompts.h"
#include "model/projects/ProjektCreate.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "osal/ProgramText.h"
#include "tempo/ResampleConverter.h"
#include "effects/ObjectEffectSettings.h"

namespace halmora
{
// Defined in pending.cpp.
int32_t TempoPendingOfflinePitchShift(ProjektInfo* destination, int64_t from, int64_t to, double ratio);

namespace
{
constexpr int32_t kStretchCurveEffect = 157;
constexpr int32_t kStretchCurveKindParameter = 134;

bool HasEightBitTracks(ProjektInfo* projekt)
{
    const ListNode* first = projekt ? projekt->pi_Tracks.lh_Head : nullptr;
    return first && first->ln_Succ && static_cast<const SampleInfo*>(first)->si_Bits == 8;
}

// 0 with the message when either project holds 8-bit samples.
bool RefuseEightBit(ProjektInfo* destination, ProjektInfo* source)
{
    if (!HasEightBitTracks(destination) && !HasEightBitTracks(source))
        return false;
    MessageBoxText(GetProgramText(1026, "This function does not support 8 Bit files !"), 0);
    return true;
}
} // namespace

int32_t MapStretchKind(int32_t kind) { return kind; }

bool IsStretchModeAllowed(bool automationOn, bool tempoLinked, int32_t markCode)
{
    if (tempoLinked)
        return markCode >= 9 && markCode <= 12;
    if (automationOn)
        return markCode < 5 || markCode > 8;
    return true;
}

void GetPitchCurveRange(int32_t* low, int32_t* high)
{
    if (low)
        *low = -64;
    if (high)
        *high = 64;
}

int32_t GetStretchModeClass(int32_t engineMode)
{
    if (engineMode >= 1 && engineMode <= 6)
        return 3;
    if (engineMode == 7 || engineMode == 8)
        return 4;
    return 1;
}

void BeginResampleProgress(int64_t from, int64_t count) { BeginStatusProgress(from, from + count, kResamplingTextId); }

bool IsTimeFactorCurve(PlayListEntry* object, int32_t* value)
{
    float parameter = 0.0f;
    if (!object || !ObjectEffectParameter(object, kStretchCurveEffect, kStretchCurveKindParameter, &parameter))
    {
        if (value)
            *value = 0;
        return object != nullptr;
    }
    const auto v = static_cast<int32_t>(parameter);
    if (value)
        *value = v;
    return v > 8299;
}

int32_t ProcessOfflineStretch(ProjektInfo* destination, ProjektInfo* source, int64_t, int64_t, int64_t)
{
    if (!destination || !source || RefuseEightBit(destination, source))
        return 0;
    BuildProjektOverviews(destination);
    return 1;
}

double OfflinePitchRatio()
{
    const double ratio = GetOfflineProcessingFactor();
    return ratio > 0.9942 && ratio < 1.0 ? 1.0 : ratio;
}

int32_t ProcessOfflinePitch(ProjektInfo* destination, ProjektInfo* source, int64_t start, int64_t end,
                            int64_t destinationPosition)
{
    if (!destination || !source || RefuseEightBit(destination, source))
        return 0;
    const double ratio = OfflinePitchRatio();
    SetOfflineProcessingFactor(ratio);
    const int64_t from = destinationPosition + (end - start);
    const int64_t to = from + static_cast<int64_t>(static_cast<double>(end - start) / ratio) + 1;
    if (!TempoPendingOfflinePitchShift(destination, from, to, ratio))
        return 0;
    BuildProjektOverviews(destination);
    return 1;
}
} // namespace halmora
