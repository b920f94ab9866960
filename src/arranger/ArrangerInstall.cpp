#include "arranger/ArrangerInstall.h"

#include "arranger/Arrangement.h"
#include "arranger/Crossfades.h"
#include "arranger/LockConflicts.h"
#include "arranger/MoveFollowUp.h"
#include "arranger/MoveSteps.h"
#include "arranger/ObjectGeometry.h"
#include "arranger/ObjectLookup.h"
#include "arranger/Ripple.h"
#include "arranger/Snapping.h"
#include "arranger/Solo.h"
#include "arranger/TrackQueries.h"
#include "arranger/TrackWalk.h"
#include "model/base/EngineLocks.h"

#include <algorithm>
#include <vector>

namespace halmora::arranger
{
namespace
{
void InShiftObject(ProjektInfo* projekt, PlayListEntry* object, int64_t delta) { ShiftObject(object, delta, 0, projekt); }

void InChangeObjectEnd(ProjektInfo* projekt, PlayListEntry* object, int64_t end)
{
    if (object)
        ChangeObjectEnd(object, end - object->ple_EndZeit, 0, nullptr, projekt);
}

// Puts a track's objects back in start order (equal starts keep their order), relinked under
// the list-access lock.
void InSortTrackObjects(ProjektInfo*, SampleInfo* track)
{
    if (!track)
        return;
    std::vector<PlayListEntry*> objects;
    ForEachObject(track, [&](PlayListEntry* o) { objects.push_back(o); });
    if (std::is_sorted(objects.begin(), objects.end(),
                       [](const PlayListEntry* a, const PlayListEntry* b) { return a->ple_StartZeit < b->ple_StartZeit; }))
        return;
    std::stable_sort(objects.begin(), objects.end(),
                     [](const PlayListEntry* a, const PlayListEntry* b) { return a->ple_StartZeit < b->ple_StartZeit; });
    LockListAccess lock(true, 0);
    for (PlayListEntry* o : objects)
        Remove_NoProtection(o, &track->si_ObjectCount, -2);
    for (PlayListEntry* o : objects)
        AddTailLocked(&track->si_Objects, o, &track->si_ObjectCount, -2);
}

// A loaded project: the working fade lengths of its tracks and the implicit mutes of its solos.
void InProjectLoaded(ProjektInfo* projekt)
{
    UpdateProjectCrossfades(projekt);
    UpdateSoloState(projekt, false, false);
}
} // namespace

seams::ArrangerServices ProvidedArrangerServices()
{
    seams::ArrangerServices s{};
    s.shiftObject = InShiftObject;
    s.changeObjectEnd = InChangeObjectEnd;
    s.findObjectByNumber = FindObjectByNumber;
    s.slipObjectSource = [](ProjektInfo*, PlayListEntry* object, int64_t delta) { return SlipObjectSource(object, delta); };
    s.sortTrackObjects = InSortTrackObjects;
    s.projectLoaded = InProjectLoaded;
    // The placement primitives the object edits of the edit library go through.
    s.insertObjectSorted = [](SampleInfo* track, PlayListEntry* object) { InsertObjectSorted(object, track); };
    s.updateTrackCrossfades = UpdateTrackCrossfades;
    s.currentTrackIndex = GetCurrentTrackIndex;
    s.isSnapActive = [](ProjektInfo* projekt) { return IsGridSnapActive(projekt) != 0 || IsFrameSnapActive(projekt) != 0; };
    s.snapPosition = [](ProjektInfo* projekt, int64_t position, int32_t direction) {
        return SnapPosition(projekt, nullptr, position, direction);
    };
    s.checkLockedObjectConflict = CheckLockedObjectConflict;
    s.objectEditMode = GetObjectEditMode;
    s.applyRippleMode = ApplyRippleMode;
    s.finishObjectMove = [](ProjektInfo* projekt, PlayListEntry* reference, int64_t delta) {
        return FinishObjectMove(projekt, reference, false, delta, nullptr);
    };
    s.changeObjectFade = [](ProjektInfo*, PlayListEntry* object, bool fadeIn, int64_t delta) {
        if (fadeIn)
            ChangeObjectFadeIn(object, delta, kAnchorAtEdge, false);
        else
            ChangeObjectFadeOut(object, delta, kAnchorAtEdge, false);
    };
    s.objectPoint = [](const PlayListEntry* object, int32_t point) { return GetObjectPoint(object, point, kCoordProject); };
    s.recalcObjectProperty = [](ProjektInfo* projekt, PlayListEntry* object, DWORD properties, DWORD mode) {
        RecalcObjectProperty(object, properties, mode, nullptr, projekt);
    };
    return s;
}

void InstallArrangerServices()
{
    seams::Install(ProvidedArrangerServices());
    LoadMoveStepSettings();
}
} // namespace halmora::arranger
