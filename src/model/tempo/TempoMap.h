// The tempo map of a project: its base tempo entry (pi_BaseTempo) and the tempo markers of
// marker list 0. It turns sample positions into musical positions (bars and quarter notes,
// doubles counted from 0) and back, recomputes the markers' musical positions after every
// change (UpdateTempoMap) and publishes a copy of the map for each real-time thread slot.
//
// Threads: every change and every lookup on the project runs on the main thread. Real-time
// threads read only their slot's published copy (AcquirePublishedTempoMap).
#pragma once

#include "platform/base/WinTypes.h"

#include <cstdint>

struct ProjektInfo;
struct MarkerListEntry;
struct ListNode;

// ---- UpdateTempoMap flags ------------------------------------------------------------------
constexpr DWORD TM_KEEP_MUSICAL = 0x1;     // keep musical positions
constexpr DWORD TM_FROM_CHANGED = 0x2;     // only from the changed marker on
constexpr DWORD TM_SNAP_CHANGED = 0x4;     // snap the changed marker to the grid
constexpr DWORD TM_KEEP_ALL = 0x8;         // every tempo marker keeps its musical position
constexpr DWORD TM_PUBLISH_ONLY = 0x10;    // stop after publishing
constexpr DWORD TM_OBJECT_CURVES = 0x20;   // rewrite the objects' stretch curves afterwards
constexpr DWORD TM_NO_ARA = 0x40;          // do not tell the ARA document
constexpr DWORD TM_CURVES_MARKED = 0x100;  // with 0x20: only the marked objects

// Musical-position option bits of the program options word Flags6.
constexpr DWORD FLAGS6_MIDI_KEEP_TIME = 1u << 19;
constexpr DWORD FLAGS6_AUDIO_KEEP_MUSICAL = 1u << 20;
constexpr DWORD FLAGS6_MARKERS_KEEP_MUSICAL = 1u << 22;
constexpr DWORD FLAGS6_TEMPO_MARKERS_KEEP_TIME = 1u << 23;
constexpr DWORD FLAGS6_LOCKED_TRACKS_FOLLOW = 1u << 24;

// ---- the base entry and lookups ---------------------------------------------------------------
// Sets the base entry from the project's tempo and signature.
void InitBaseTempoEntry(ProjektInfo* projekt);
// The last active tempo marker strictly below position, or the base entry (also when there
// are no active markers, with "Ignore All Tempo Markers" or for a negative position).
MarkerListEntry* FindTempoMarkerAt(ProjektInfo* projekt, int64_t position);
// The same search from a start marker, at most count steps; the start marker when nothing
// later qualifies.
MarkerListEntry* FindTempoMarkerInList(int64_t position, MarkerListEntry* start, int32_t count);
// By bar position; a marker exactly at the bar position ends the search without being taken.
MarkerListEntry* FindTempoMarkerByBars(double bars, MarkerListEntry* start, int32_t count);
// The first active tempo marker at or after position other than `after`, searching from
// `after` (from the first marker for none, -1 or the base entry); null when there is none.
MarkerListEntry* GetNextTempoMarker(ProjektInfo* projekt, int64_t position, MarkerListEntry* after);
MarkerListEntry* GetNextTempoMarkerFrom(ProjektInfo* projekt, int64_t position, MarkerListEntry* marker);
// Tempo in BPM at a position, ramps included.
double GetTempoAt(ProjektInfo* projekt, int64_t position, const MarkerListEntry* marker);
// 1 when the marker may stand at position without passing another active tempo marker.
int32_t CanPlaceTempoMarkerAt(ProjektInfo* projekt, MarkerListEntry* marker, int64_t position);
// The marker's bar position as 1-based bar and beat and the tick.
void SplitBarBeatTick(const MarkerListEntry* marker, int32_t* bar, int32_t* beat, int32_t* tick,
                      int32_t ticksPerQuarter);
// "%d / %d" or "%d %d" with a power-of-two denominator; values below 1 become 4 first.
bool ParseTimeSignature(const char* text, int32_t* numerator, int32_t* denominator);
bool IsValueInRange(double value, double low, double high);
// Copies the tempo fields (tempo, end tempo, signature, further word, position, bar and
// quarter position, slope, marker and tempo flags).
void CopyTempoMarker(MarkerListEntry* destination, const MarkerListEntry* source);

// ---- musical positions of the project's map (main thread) -----------------------------------
double TempoMapSamplesToBars(ProjektInfo* projekt, double position);
double TempoMapSamplesToQuarters(ProjektInfo* projekt, double position);
double TempoMapBarsToSamples(ProjektInfo* projekt, double bars);
double TempoMapQuartersToSamples(ProjektInfo* projekt, double quarters);
// Whether the map has an active tempo marker (else the base entry alone governs).
bool TempoMapHasActiveMarker(ProjektInfo* projekt);

// ---- changes (main thread) ----------------------------------------------------------------
void UpdateTempoMap(ProjektInfo* projekt, DWORD flags, MarkerListEntry* changed);
// Sets bit 23 of the path flags when the markers include a beat-positioned one and no plain
// tempo marker.
void DetectTempoMapGridMode(ProjektInfo* projekt);
// Turns a marker into a tempo marker of the requested kind: TM_SETUP_BEAT_POSITION,
// TM_SETUP_ONLY_SIGNATURE or a plain tempo marker; TM_SETUP_RAMP and TM_SETUP_END_TEMPO add
// the ramp. `playing` leaves a beat position where it is.
constexpr DWORD TM_SETUP_BEAT_POSITION = 0x10;
constexpr DWORD TM_SETUP_RAMP = 0x20;
constexpr DWORD TM_SETUP_ONLY_SIGNATURE = 0x40;
constexpr DWORD TM_SETUP_END_TEMPO = 0x2000;
void SetupTempoMarker(ProjektInfo* projekt, MarkerListEntry* marker, DWORD flags, bool playing);

// ---- published copies ---------------------------------------------------------------------
// The newest published copy for a thread slot (0..63): a list whose first entry is the base
// entry followed by the tempo markers (bypassed ones included), with its count. The copy stays
// valid until this slot's next acquire. Real-time safe: no lock, no allocation; null before the
// first publication. A slot must be used by one thread at a time.
struct PublishedTempoMap
{
    const MarkerListEntry* first; // the base entry's copy
    int32_t count;
};
PublishedTempoMap AcquirePublishedTempoMap(ProjektInfo* projekt, int32_t slot);
// The same for the calling thread's slot (GetCurrentThreadSlot).
PublishedTempoMap AcquirePublishedTempoMapForThisThread(ProjektInfo* projekt);
// Bars or quarter notes of a position through a published copy (real-time safe).
double PublishedSamplesToMusical(const PublishedTempoMap& map, double position, bool quarters, int32_t rate);
// Gives the published copies back to the marker pool; the project's deletion calls it once no
// reader runs.
void FreeTempoMapCopies(ProjektInfo* projekt);
