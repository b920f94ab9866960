#include "tracks/TracksInstall.h"

#include "arranger/CurveIds.h"
#include "model/base/ExecListOps.h"
#include "model/records/ProjektInfo.h"
#include "model/program/Notifications.h"
#include "model/store/seams/RecordingServices.h"
#include "model/records/PlayListEntry.h"
#include "model/records/SampleInfo.h"
#include "model/tempo/TempoObjects.h"
#include "model/tracks/TrackObjectBlocks.h"
#include "recording/RecordInputs.h"
#include "tracks/AutomationWriter.h"
#include "tracks/TrackCurves.h"
#include "tracks/TrackFileNames.h"
#include "tracks/TrackFolders.h"
#include "tracks/DizivureTracks.h"
#include "tracks/InternalProjects.h"
#include "tracks/NewProjectDefaults.h"
#include "tracks/TrackSettingsCopy.h"
#include "tracks/TrackSwitches.h"
#include "tracks/ObjectCurves.h"

#include <cstring>

namespace halmora::tracks
{
namespace
{
int32_t TracksInstallActiveKinds(SampleInfo* track, int32_t* kinds, int32_t maxKinds)
{
    int32_t n = 0;
    if (!track)
        return 0;
    for (AutomationCurve* c = NextCurveInList(&track->si_CurvePoints, nullptr); c;
         c = NextCurveInList(&track->si_CurvePoints, c))
        if (IsTrackCurveActive(track, c->ac_Id))
        {
            if (kinds && n < maxKinds)
                kinds[n] = c->ac_Id;
            ++n;
        }
    return kinds ? std::min(n, maxKinds) : n;
}

// What the project-file code asks when it clears a stretch of a curve: every point inside
// from..to goes, whether or not the curve is active.
void TracksInstallClearRange(ProjektInfo* projekt, SampleInfo* track, int64_t from, int64_t to, int32_t id,
                             AutomationCurve* curve)
{
    SetCurveValueOverRange(projekt, track, from, to, id, RangeInactiveToo | RangeInclusive, curve);
}

void TracksInstallInsert(SampleInfo* track, int64_t position, int32_t value, int32_t id, AutomationCurve* curve)
{
    InsertCurvePoint(track, position, static_cast<float>(value), 0, id, 1, curve, false);
}
// A point of an object's tempo curve: its value, the tempo flags in the second flag word and the
// marker's tempo in the first passed-through word.
void TracksInstallStretchPoint(PlayListEntry* object, int64_t position, double value, DWORD flags, double tempo)
{
    RubberListEntry* point = InsertObjectCurvePoint(object, kObjectTempoCurveId, position, 0, 0, 0.0, 0, false,
                                                    static_cast<float>(value), false);
    if (!point)
        return;
    point->rle_Flags2 = static_cast<int32_t>(flags);
    std::memcpy(&point->rle_Extra[0], &tempo, sizeof tempo);
}
} // namespace

seams::TracksServices ProvidedTracksServices()
{
    seams::TracksServices s{};
    s.findTrackCurve = [](SampleInfo* track, int32_t id, int32_t create) { return FindTrackCurve(track, id, create != 0); };
    s.curveValueAt = [](ProjektInfo* projekt, SampleInfo* track, int64_t position, int32_t id) {
        return GetCurveValueAt(projekt, track, position, id, nullptr, false);
    };
    // The previous position is the one the follow pass captured last (it sets it after this call).
    s.writeCurveValue = [](AutomationCurve* curve, int64_t position, int32_t value) {
        if (curve)
            PostAutomationValue(curve, curve->ac_LastWrittenPosition, position, value);
    };
    s.setCurveValueOverRange = TracksInstallClearRange;
    s.insertCurvePoint = TracksInstallInsert;
    s.snapshotTrackCurves = SnapshotTrackCurves;
    s.activeTrackCurveKinds = TracksInstallActiveKinds;
    s.copyTrackSettings = [](SampleInfo* target, SampleInfo* source, DWORD options, DWORD parts) {
        CopyTrackSettings(target ? target->si_Projekt : nullptr, target, source, options, 0, parts);
    };
    s.addStretchCurvePoint = TracksInstallStretchPoint;
    s.templateProjekt = []() { return GetDefaultProject(LoadLoadedOnly); };
    s.defaultTimeUnit = GetNewProjectTimeFormat;
    // A changed track rebuilds its record file name when the naming pattern uses its name.
    s.trackFileNamingMode = GetRecordFileNamePattern;
    s.buildTrackFileName = [](ProjektInfo* projekt, SampleInfo* track) {
        BuildTrackFileName(projekt, GetRecordFileNamePattern(), nullptr, track);
    };
    return s;
}

void InstallTracksServices()
{
    seams::Install(ProvidedTracksServices());
    // Record file names: a new track's, and a renamed track's under a pattern with its name.
    seams::RecordingServices recording = seams::Recording();
    recording.buildTrackRecordName = [](ProjektInfo* projekt, SampleInfo* track) {
        BuildTrackFileName(projekt, GetRecordFileNamePattern(), nullptr, track);
    };
    seams::Install(recording);

    // The internal projects follow the change signals from the start.
    ConnectInternalProjectSignals();
}
} // namespace halmora::tracks
