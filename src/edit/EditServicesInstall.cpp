#include "edit/EditServicesInstall.h"

#include "edit/ChannelOps.h"
#include "edit/ObjectEditing.h"
#include "edit/ObjectOps.h"
#include "edit/ObjectSupport.h"
#include "edit/ViewSections.h"
#include "edit/WaveRangeEdits.h"
#include "edit/WaveProjectRelink.h"
#include "model/program/TempFiles.h"
#include "model/projects/DiskSpace.h"
#include "model/projects/WaveUndo.h"
#include "model/records/SampleInfo.h"
#include "model/store/SampleMoves.h"

halmora::seams::EditServices ProvidedEditServices()
{
    using namespace halmora::edit;
    halmora::seams::EditServices s{};
    s.writeWaveProjektCopy = [](ProjektInfo* user, ProjektInfo* wave, const char* newPath) {
        return SaveWaveProjectAs(wave, newPath, 1, 0, 1, user);
    };
    s.decodeWaveProjektCopy = DecodeWaveProjektCopy;
    s.mergeToStereo = [](ProjektInfo* left, ProjektInfo* right, int64_t leftStart, int64_t rightStart, int64_t length,
                         int32_t askNames, int32_t ram) {
        return JoinMonoProjectsToStereo(left, right, leftStart, rightStart, length, ram, askNames, nullptr, nullptr);
    };
    // The object edits of virtual projects.
    LoadObjectEditOptions();
    s.splitObjectAtPosition = [](ProjektInfo* zez, SampleInfo* track, PlayListEntry* object, int64_t position) {
        PlayListEntry* right = SplitObjectAtPosition(zez, track, object, position, 0, 0);
        return right != object ? right : nullptr;
    };
    s.deleteObject = [](ProjektInfo* zez, SampleInfo* track, PlayListEntry* object) { DeleteObject(zez, track, object); };
    s.insertGap = [](ProjektInfo* zez, SampleInfo* track, int64_t position, int64_t length) {
        ShiftTrackForInsert(zez, track, position, position + length, 4);
    };
    s.deleteObjectsInRange = [](ProjektInfo* zez, SampleInfo* track, int64_t from, int64_t to) {
        DeleteObjectsInRange(zez, track, from, to, 0, 4);
    };
    s.copyTrackObjectsForUndo = [](ProjektInfo* step, SampleInfo* source, SampleInfo* target, SampleInfo* older,
                                   int64_t start, int64_t end, DWORD selector, ProjektInfo* sourceProjekt) {
        return CopyTrackObjectsForSnapshot(step, source, target, older, start, end, selector, sourceProjekt);
    };
    s.restoreTrackObjectsFromUndo = RestoreTrackObjectsFromSnapshot;
    // A placed object comes into view.
    s.centreViewOnPosition = [](ProjektInfo* projekt, int64_t position) {
        CenterViewOnPosition(projekt, nullptr, position, true, false);
    };
    s.restoreObjectGroups = RestoreObjectGroups;
    return s;
}

halmora::seams::ModelServices ProvidedEditModelServices()
{
    halmora::seams::ModelServices s{};
    s.setProjectLength = [](ProjektInfo* projekt, int64_t length) { halmora::edit::SetProjectLength(projekt, length); };
    return s;
}
