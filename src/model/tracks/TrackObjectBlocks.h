// The optional blocks of tracks and objects, each reached through one accessor that returns
// it or, when asked (create non-zero), creates it first; and a few small object and track
// operations that sit beside them. A create of 0 never allocates; a null owner gives null;
// failed allocation stores nothing. The object extension's accessor lives with the musical
// positions (GetObjectExtension, model/tempo/MusicalPositions.h).
//
// Threads: no lock is taken. The playback and MIDI engines read the blocks while the main
// thread may be creating them, so a new block is stored in its owner only once it is set up.
#pragma once

#include "model/records/ExtensionBlocks.h"
#include "platform/base/WinTypes.h"

#include <cstdint>

struct ProjektInfo;
struct SampleInfo;
struct PlayListEntry;
class VelocityDynamics;
namespace MIDI { class QuantInfo; }

VelocityDynamics* GetTrackVelocityDynamics(SampleInfo* track, int32_t create);
// Never for a track whose type flags carry bit 30 (SITY_NO_SETTINGS_BLOCK).
TrackSettingsBlock* GetTrackSettingsBlock(SampleInfo* track, int32_t create);
MIDI::QuantInfo* GetScoreQuantInfo(SampleInfo* track, int32_t create);
TrackCurves* GetTrackCurves(SampleInfo* track, int32_t create);
// Raises the pending-update counter of the track's curve block (made when missing): objects of a
// grouped move were marked.
void RaiseCurveUpdateCount(SampleInfo* track);
// The MIDI channel block ("MIDI Realtime Effects") of an object.
ObjectFadeBlock* GetObjectFadeBlock(PlayListEntry* object, int32_t create);
// Frees the memory of a track's meter and level block and curve block (with the track,
// after the curve code gave back what the curves hold).
void FreeTrackBlocks(SampleInfo* track);

// The last object of the track's object list, or null.
PlayListEntry* GetLastObject(SampleInfo* track);
// The object's drawing-mode word (0 for null): bit 0 spectral, bit 1 comparison display.
DWORD GetObjectDrawFlags(const PlayListEntry* object);
constexpr DWORD OBJECT_DRAW_SPECTRAL = 0x1;
constexpr DWORD OBJECT_DRAW_COMPARISON = 0x2;
// Applies (value AND mask) OR (old AND NOT mask) to every selected object that has a source
// project and track, asks for spectral or comparison data where it is missing, and redraws.
void SetObjectDrawFlags(ProjektInfo* projekt, DWORD value, DWORD mask);
// Refresh flags of a source track (si_State2) that ask the disk cache for its data.
constexpr DWORD SI_REFRESH_COMPARISON = 0x8;
constexpr DWORD SI_REFRESH_SPECTRAL = 0x10;
// The first virtual project, not a wave view, with an object playing the wave project.
ProjektInfo* FindZezUsingWaveProjekt(ProjektInfo* waveProjekt);
// Makes a track curve constant (value) over from .. to, keeping its values outside.
void SetCurveRangeToValue(ProjektInfo* projekt, SampleInfo* track, int64_t from, int64_t to, int32_t curveId,
                          int32_t value);
