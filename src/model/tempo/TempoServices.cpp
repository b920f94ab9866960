#include "model/tempo/TempoServices.h"

#include "model/base/ExecListOps.h"
#include "model/records/MarkerListEntry.h"
#include "model/records/PlayListEntry.h"
#include "model/records/ProjektInfo.h"

namespace halmora::model
{
namespace
{
DWORD TsFlags6() { return 0; }

void TsShiftObject(ProjektInfo*, PlayListEntry* object, int64_t delta)
{
    object->ple_StartZeit += delta;
    object->ple_EndZeit += delta;
}

void TsChangeObjectEnd(ProjektInfo*, PlayListEntry* object, int64_t end) { object->ple_EndZeit = end; }
void TsSortTrackObjects(ProjektInfo*, SampleInfo*) {}

// Sorted by position, after the markers at the same position.
void TsInsertMarkerSorted(ProjektInfo* projekt, MarkerListEntry* marker, int32_t list)
{
    if (!projekt || list < 0 || list > 1)
        return;
    ListNode* after = nullptr;
    for (ListNode* n = GetHead(&projekt->pi_Markers[list]); n; n = GetSucc(n))
    {
        if (static_cast<MarkerListEntry*>(n)->mle_Position > marker->mle_Position)
            break;
        after = n;
    }
    InsertNodeAfterLocked(&projekt->pi_Markers[list], marker, after, &projekt->pi_MarkerCount[list], 0);
}

int32_t TsBeatMode(ProjektInfo*) { return 0; }
void TsPaint(ProjektInfo*) {}
void TsWaitCursor(bool) {}
float TsGetStretchFactor(PlayListEntry* object) { return object->ple_StretchFactor; }
void TsSetStretchFactor(PlayListEntry* object, float value, DWORD) { object->ple_StretchFactor = value; }
bool TsIsEffectFlagSet(PlayListEntry*, int32_t) { return false; }
void TsSetStretchCurveOption(ProjektInfo*, PlayListEntry*, bool) {}
DWORD TsGetStretchMode(PlayListEntry*) { return 0; }
void TsSetStretchMode(PlayListEntry*, DWORD, DWORD) {}
DWORD TsDefaultStretchMode() { return 0; }
void TsDeleteStretchCurve(PlayListEntry*) {}
void TsAddStretchCurvePoint(PlayListEntry*, int64_t, double, DWORD, double) {}
int32_t TsStretchCurvePointCount(PlayListEntry*) { return 0; }
void TsNotifyAraObject(ProjektInfo*, PlayListEntry*, int32_t) {}
void TsNotifyAraTempo(ProjektInfo*) {}
void TsPrivateMidiCopy(ProjektInfo*, PlayListEntry*) {}
void TsMoveMidiNotes(ProjektInfo*, PlayListEntry*) {}

TempoServices& TsStorage()
{
    static TempoServices services = DefaultTempoServices();
    return services;
}

template <typename F>
void TsKeep(F& target, F given, F fallback)
{
    target = given ? given : fallback;
}
} // namespace

TempoServices DefaultTempoServices()
{
    return {TsFlags6,          TsShiftObject,          TsChangeObjectEnd,   TsSortTrackObjects,
            TsInsertMarkerSorted, TsBeatMode,          TsPaint,             TsWaitCursor,
            TsGetStretchFactor, TsSetStretchFactor,    TsIsEffectFlagSet,   TsSetStretchCurveOption,
            TsGetStretchMode,  TsSetStretchMode,       TsDefaultStretchMode, TsDeleteStretchCurve,
            TsAddStretchCurvePoint, TsStretchCurvePointCount, TsNotifyAraObject, TsNotifyAraTempo,
            TsPrivateMidiCopy, TsMoveMidiNotes};
}

const TempoServices& Tempo() { return TsStorage(); }

TempoServices InstallTempoServices(const TempoServices& s)
{
    TempoServices& c = TsStorage();
    const TempoServices previous = c;
    const TempoServices d = DefaultTempoServices();
    TsKeep(c.flags6, s.flags6, d.flags6);
    TsKeep(c.shiftObject, s.shiftObject, d.shiftObject);
    TsKeep(c.changeObjectEnd, s.changeObjectEnd, d.changeObjectEnd);
    TsKeep(c.sortTrackObjects, s.sortTrackObjects, d.sortTrackObjects);
    TsKeep(c.insertMarkerSorted, s.insertMarkerSorted, d.insertMarkerSorted);
    TsKeep(c.beatMode, s.beatMode, d.beatMode);
    TsKeep(c.paintArrangement, s.paintArrangement, d.paintArrangement);
    TsKeep(c.waitCursor, s.waitCursor, d.waitCursor);
    TsKeep(c.getStretchFactor, s.getStretchFactor, d.getStretchFactor);
    TsKeep(c.setStretchFactor, s.setStretchFactor, d.setStretchFactor);
    TsKeep(c.isEffectFlagSet, s.isEffectFlagSet, d.isEffectFlagSet);
    TsKeep(c.setStretchCurveOption, s.setStretchCurveOption, d.setStretchCurveOption);
    TsKeep(c.getStretchMode, s.getStretchMode, d.getStretchMode);
    TsKeep(c.setStretchMode, s.setStretchMode, d.setStretchMode);
    TsKeep(c.defaultStretchMode, s.defaultStretchMode, d.defaultStretchMode);
    TsKeep(c.deleteStretchCurve, s.deleteStretchCurve, d.deleteStretchCurve);
    TsKeep(c.addStretchCurvePoint, s.addStretchCurvePoint, d.addStretchCurvePoint);
    TsKeep(c.stretchCurvePointCount, s.stretchCurvePointCount, d.stretchCurvePointCount);
    TsKeep(c.notifyAraObjectChange, s.notifyAraObjectChange, d.notifyAraObjectChange);
    TsKeep(c.notifyAraTempoMap, s.notifyAraTempoMap, d.notifyAraTempoMap);
    TsKeep(c.privateMidiCopy, s.privateMidiCopy, d.privateMidiCopy);
    TsKeep(c.moveMidiNotesToBeats, s.moveMidiNotesToBeats, d.moveMidiNotesToBeats);
    return previous;
}
} // namespace halmora::model
