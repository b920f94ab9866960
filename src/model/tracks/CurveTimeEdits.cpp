#include "model/tracks/CurveTimeEdits.h"

#include "model/base/EngineLocks.h"
#include "model/base/ExecListOps.h"
#include "model/records/CurveRecords.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"

namespace halmora::tracks
{
namespace
{
template <typename Fn>
void ForEveryTrackPoint(ProjektInfo* projekt, Fn fn)
{
    if (!projekt)
        return;
    LockListAccess lock(true, 0);
    for (ListNode* n = GetHead(&projekt->pi_Tracks); n; n = GetSucc(n))
    {
        auto* track = static_cast<SampleInfo*>(n);
        for (AutomationCurve* c = NextCurveInList(&track->si_CurvePoints, nullptr); c;
             c = NextCurveInList(&track->si_CurvePoints, c))
            for (RubberListEntry* p = FirstPoint(c); p; p = NextPoint(p))
                fn(*p);
    }
}
} // namespace

void ShiftCurvesForTimeEdit(ProjektInfo* projekt, int64_t a, int64_t b, int32_t kind)
{
    if (!projekt || projekt->pi_Kind != PI_KIND_ZEZ)
        return;
    const int64_t length = projekt->pi_Length;
    ForEveryTrackPoint(projekt, [&](RubberListEntry& p) {
        int64_t& at = p.rle_Position;
        switch (kind)
        {
        case TimeEditDelete:
            if (at > b)
                at -= b - a;
            else if (at > a)
                at = a;
            break;
        case TimeEditInsert:
            if (at > a)
                at += b - a;
            break;
        case TimeEditCrop:
            at = at < a ? 0 : at > b ? length : at - a;
            break;
        default: break;
        }
    });
}

void HalveCurvePositions(ProjektInfo* projekt)
{
    ForEveryTrackPoint(projekt, [](RubberListEntry& p) { p.rle_Position /= 2; });
}

void ScaleCurvePositions(ProjektInfo* projekt, double factor)
{
    if (!(factor > 0.0))
        return;
    ForEveryTrackPoint(projekt, [factor](RubberListEntry& p) {
        p.rle_Position = static_cast<int64_t>(static_cast<double>(p.rle_Position) * factor);
    });
}

void UpdateCurvesAfterEdit(ProjektInfo* projekt, int64_t from, int64_t to, int32_t type, double factor)
{
    switch (type)
    {
    case TimeEditDelete:
    case TimeEditInsert:
    case TimeEditCrop: ShiftCurvesForTimeEdit(projekt, from, to, type); break;
    case TimeEditHalve: HalveCurvePositions(projekt); break;
    case TimeEditDouble: ScaleCurvePositions(projekt, 2.0); break;
    case TimeEditScale: ScaleCurvePositions(projekt, factor); break;
    default: break;
    }
}

} // namespace halmora::tracks
