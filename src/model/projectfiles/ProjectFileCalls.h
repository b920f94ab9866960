// Calls of the data model into the registered project-file services (ProjectFileServices.h):
// each runs the registered function, else the data model's own function where one exists,
// else the pending stand-in with its neutral answer.
// Internal to the data model.
#pragma once

#include "model/projectfiles/ProjectFileServices.h"

#include <string>
#include <vector>

namespace halmora::model::filecalls
{
VelocityDynamics* CreateVelocityDynamics();
MIDI::QuantInfo* CreateScoreQuantInfo();
void InitTrackSettingsBlock(TrackSettingsBlock* b);
bool NeedsSpectralData(ProjektInfo* p);
bool HasComparisonData(SampleInfo* t);
void RequestCacheRefresh(SampleInfo* t, int32_t mode);
int32_t CurveValueAt(ProjektInfo* p, SampleInfo* t, int64_t position, int32_t id);
AutomationCurve* FindTrackCurve(SampleInfo* t, int32_t id, int32_t create);
void ClearCurveRange(ProjektInfo* p, SampleInfo* t, int64_t from, int64_t to, int32_t id, AutomationCurve* c);
void InsertCurvePoint(SampleInfo* t, int64_t position, int32_t value, int32_t id, AutomationCurve* c);
int32_t MeasureText(HWND w, const char* text);
int32_t ClientWidth(HWND w);
int32_t SaveProjekt(ProjektInfo* p);
int32_t SavePlayListProjekt(ProjektInfo* p, DWORD flags);
int32_t SaveWaveProjekt(ProjektInfo* p);
void SaveProjektCommand(ProjektInfo* p);
bool IsSampleUsedInProjekt(ProjektInfo* zez, ProjektInfo* wave);
ProjektInfo* OpenZezFile(const char* path);
void RefreshZezsUsingSample(ProjektInfo* p);
void ReleaseSampleReadAhead(SampleInfo* t);
void CloseSampleReader(SampleInfo* t);
int32_t ReopenSampleReader(SampleInfo* t);
bool IsFirstTrackReaderUncompressed(ProjektInfo* p);
void UpdateTakeEntries(const char* o, const char* n);
bool BrowseForFolder(UINT titleId, const char* caption, const char* start, std::string& chosen);
int64_t EffectFilesBytes(ProjektInfo* zez);
void StopOutput(int32_t mode);
bool RunCompleteSaveDialog(int64_t needed);
int64_t CalculateProjectDataSize(ProjektInfo* p, int32_t used);
void PleaseWait(bool show);
void AbortWindow(bool open);
void AbortProgress(const char* name, int32_t done, int32_t count);
void ChangeBusyCount(int32_t delta);
void RecordUsageEvent(const char* e);
void ActivateProjekt(ProjektInfo* p);
void DeleteUndoSteps(ProjektInfo* p);
void CloseProjekt(ProjektInfo* p);
ProjektInfo* WriteWaveProjektCopy(ProjektInfo* user, ProjektInfo* wave, const char* path, bool decode);
void RelinkObjectsToProjekt(ProjektInfo* zez, ProjektInfo* from, ProjektInfo* to);
int32_t ExportMidiFile(ProjektInfo* p, const char* path);
bool IsVideoProjekt(ProjektInfo* p);
void OpenFrozenProjects(ProjektInfo* zez);
std::vector<FrozenZezRef> FrozenZezs(ProjektInfo* zez);
void PrepareAlternativeTracks(ProjektInfo* zez);
void CopyAlternativeTracks(ProjektInfo* zez, const char* target);
int64_t CopyEffectFiles(ProjektInfo* zez, const char* target);
void PrepareClipStoreAndTakes(ProjektInfo* zez);
bool ClipStoreHoldsWaveProjekt(ProjektInfo* zez, ProjektInfo* wave);
ProjektInfo* FindClipStoreZezPlaying(ProjektInfo* zez, ProjektInfo* wave);
bool TakeTableUsesWaveProjekt(ProjektInfo* zez, ProjektInfo* wave);
void RetargetClipStore(ProjektInfo* zez, const char* o, const char* n, ProjektInfo* ow, ProjektInfo* nw);
int32_t RetargetTakes(ProjektInfo* zez, const char* o, const char* t);
void SaveClipStoreZezs(ProjektInfo* zez, const char* folder);
// With working stand-ins until their owners register.
void SetTrackRecordName(SampleInfo* track, const char* name);
std::string WritableDefaultFolder(const char* folder);
std::string LastCompleteSaveFolder();
void StoreLastCompleteSaveFolder(const char* folder);
void DropBroadcastLink(ProjektInfo* projekt);
// path: MAX_PATH.
bool LinkedViewFilePath(ProjektInfo* zez, char* path);
} // namespace halmora::model::filecalls
