// Wave projects inside virtual projects: inserting a wave project as objects, the wave view
// (a ZEZ with flag 0x4000000 that holds its wave project as one object), range edits through
// a wave view, rendering a wave view into its file, the channel conversions of wave projects,
// joining two mono wave projects and deleting wave project files.
//
// Threads: the user-interface thread. Objects are linked into tracks, and use counts raised,
// under list-access lock 0 because the play engine walks the object lists.
#pragma once

#include "platform/base/WinTypes.h"

#include <cstdint>

struct ProjektInfo;
struct SampleInfo;
struct PlayListEntry;

// ---- the insert-source slot -------------------------------------------------------------
ProjektInfo* GetInsertSourceProjekt();
void SetInsertSourceProjekt(ProjektInfo* wave);

// ---- inserting a wave project as objects ------------------------------------------------
// Flags of InsertObjectFromWaveProjekt.
constexpr DWORD kInsertNoRescaleOnAdopt = 0x100;
constexpr DWORD kInsertRescaleNeedsFlags5 = 0x80;
constexpr DWORD kInsertNoDefaultFades = 0x400;
constexpr DWORD kInsertAlternateDisplay = 0x80000;
// The colours that stand for "the default object colour".
constexpr DWORD kPlaceholderColourA = 0x804000;
constexpr DWORD kPlaceholderColourB = 0xC0C0C0;

// One object per channel of the insert source on consecutive tracks from firstTrack; the
// last object made, or null. outTrack (optional) receives the track of the last object.
PlayListEntry* InsertObjectFromWaveProjekt(ProjektInfo* zez, int64_t position, int32_t firstTrack, DWORD colourB,
                                           DWORD colourA, DWORD objectFlags, const char* name, int32_t redraw,
                                           SampleInfo** outTrack, int32_t fadeMode, int32_t interactive,
                                           DWORD flags);
PlayListEntry* InsertObjectOnTrack(ProjektInfo* zez, int64_t position, int32_t trackIndex, DWORD colourB,
                                   DWORD colourA, DWORD objectFlags, const char* name, int32_t redraw,
                                   int32_t usePosition, SampleInfo** outTrack);
PlayListEntry* InsertObjectOnFreeTrack(ProjektInfo* zez, int64_t position, int32_t startTrack, DWORD colourB,
                                       DWORD colourA, DWORD objectFlags, const char* name, int32_t redraw,
                                       SampleInfo** outTrack);
// Raises the source track's use count (list-access lock 0).
void IncrementUseCount(SampleInfo* track);
// 1 when the tempo changed; object flag 0x20000000 follows fromFile.
int32_t SetObjectTempo(PlayListEntry* object, float tempo, int32_t fromFile);

// ---- the wave view --------------------------------------------------------------------------
// Wraps a wave project in a new wave-view ZEZ; the ZEZ or null.
ProjektInfo* OpenProjektFromPath(ProjektInfo* wave, int32_t noInsert, int32_t notify);
void LinkZezToWaveProjekt(ProjektInfo* zez, ProjektInfo* wave);
// Switches between destructive editing and the wave view; 1 when done.
int32_t ToggleWaveView(ProjektInfo* projekt, int32_t toWaveView, ProjektInfo** outProjekt, int32_t commandId);
// 1 when saved, 0 when cancelled or the save failed.
int32_t AskSaveProject(ProjektInfo* projekt, int32_t mustSave);
void FinishProjektOpen(ProjektInfo* projekt, int32_t show);
bool IsSpecialModeActive();
// Inserts `length` samples of silence at `position` of a wave view's first track; 1 on success.
int32_t InsertSilenceInWaveView(ProjektInfo* zez, int64_t position, int64_t length, int32_t mode, int32_t noSplit);
// Cuts objects that play the wave project beyond its (new, shorter) length in every ZEZ.
void ClipObjectsToSourceLength(ProjektInfo* wave, int32_t withoutEffect);
// Copies the path, then the long form of it when the file exists; the length of the result,
// 0 when there is none.
DWORD GetLongPathNameSafe(const char* shortPath, char* output, DWORD size);
// Positions the sample's open file on its data ("fmt " checked, data offset stored); 1 or 0.
int32_t ReadWaveFormatHeader(SampleInfo* sample, HMMIO file, const char* path, int32_t report);

// ---- range edits through a wave view ----------------------------------------------------------
constexpr DWORD kLinkedCopyIfProtected = 0x01;
constexpr DWORD kLinkedCopyUnlessWhole = 0x02;
constexpr DWORD kLinkedCopyIf8Bit = 0x04;
constexpr DWORD kLinkedMarkDisplay = 0x08;
constexpr DWORD kLinkedNoSplit = 0x10;
constexpr DWORD kLinkedCopyIfChanged = 0x20;
constexpr DWORD kLinkedCopyFirstTrack = 0x40;
constexpr DWORD kLinkedCopyAlways = 0x80;

int32_t ApplyToLinkedProjektRange(ProjektInfo* zez, DWORD flags, ProjektInfo** outWave, int64_t* outSourceStart,
                                  int64_t* outSourceEnd, PlayListEntry** outObject, int64_t from, int64_t to);
void SyncWaveViewProjekt(ProjektInfo* zez);
// Multiplies the level of the first track's objects lying in [from, to], splitting at the edges.
void ScaleObjectLevelsInRange(ProjektInfo* zez, int32_t from, int32_t to, float factor);

// ---- channel conversions ------------------------------------------------------------------
int32_t ConvertToMonoCommand(ProjektInfo* wave);
int32_t ConvertToStereoCommand(ProjektInfo* wave);
int32_t FoldToMono(ProjektInfo* wave);
int32_t AddSecondChannel(ProjektInfo* wave);
int32_t MoveLastChannelToProjekt(ProjektInfo* from, ProjektInfo* to, int32_t mode, int32_t unused);
// "LR-Wave -> 2 Mono": the new mono project with the second channel, or null.
ProjektInfo* SplitStereoWaveProjekt(ProjektInfo* wave, int32_t withoutEffect);
// Objects that played the moved channel now name the new project as their source.
void RepointObjectsToSplitChannel(ProjektInfo* oldWave, ProjektInfo* newWave);
int32_t SplitStereoWaveProjektCommand(ProjektInfo* wave);
// The command on a ZEZ: splits every stereo wave project that has a selected object there.
int32_t SplitObjectsStereoProjects(ProjektInfo* zez);
void ShowProjektUsedInZezMessage();

// ---- rendering a wave view ---------------------------------------------------------------
// Renders the view into target (null: the wave project's own file) and rebuilds the view on
// the new file; with asCopy only writes the file. 1 when done.
int32_t ApplyWaveView(ProjektInfo* zez, const char* target, int32_t asCopy);

// ---- joining and deleting ----------------------------------------------------------------
int32_t JoinMonoWaveProjekts(ProjektInfo* right, ProjektInfo* left);
// The "Delete Wave Project(s)" command; folder (MAX_PATH) in/out.
int32_t DeleteWaveProjectFiles(UINT titleId, char* folder, UINT filterId);

// ---- names and files of wave projects ------------------------------------------------------
// The open wave project named `name` (".HDP" name; "clip.hdp" also finds "clip") in `folder`.
ProjektInfo* FindOpenWaveProjektByName(const char* name, const char* folder);
// The name of an edited copy of the range (an effect result file of the wave project).
void BuildEffectResultFileName(ProjektInfo* wave, char* output);
