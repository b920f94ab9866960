// Services of other subsystems that the tempo map and the musical positions of objects call:
// the program options word, arranger moves and redraws, object stretch effect and curves, ARA.
// Until their owners install them each has a neutral default that lets the data model work on
// its own (the stretch factor lives in ple_StretchFactor, moves change the sample fields).
//
// Threads: installed once before other threads run; read without a lock; main thread only.
#pragma once

#include "platform/base/WinTypes.h"

#include <cstdint>

struct ProjektInfo;
struct SampleInfo;
struct PlayListEntry;
struct MarkerListEntry;

namespace halmora::model
{
struct TempoServices
{
    // The options word Flags6 of section "Factors" (default 0).
    DWORD (*flags6)();
    // Arranger: moves an object by a sample delta; moves its end; re-sorts a track's objects;
    // inserts a marker sorted by position into marker list `list`.
    void (*shiftObject)(ProjektInfo* projekt, PlayListEntry* object, int64_t delta);
    void (*changeObjectEnd)(ProjektInfo* projekt, PlayListEntry* object, int64_t end);
    void (*sortTrackObjects)(ProjektInfo* projekt, SampleInfo* track);
    void (*insertMarkerSorted)(ProjektInfo* projekt, MarkerListEntry* marker, int32_t list);
    int32_t (*beatMode)(ProjektInfo* projekt);
    void (*paintArrangement)(ProjektInfo* projekt);
    void (*waitCursor)(bool on);
    // Effect chain: the stretch factor (parameter 256), its curve option and the stretch mode.
    float (*getStretchFactor)(PlayListEntry* object);
    void (*setStretchFactor)(PlayListEntry* object, float value, DWORD option);
    bool (*isEffectFlagSet)(PlayListEntry* object, int32_t flag);
    void (*setStretchCurveOption)(ProjektInfo* projekt, PlayListEntry* object, bool on);
    DWORD (*getStretchMode)(PlayListEntry* object);
    void (*setStretchMode)(PlayListEntry* object, DWORD mode, DWORD option);
    DWORD (*defaultStretchMode)();
    // Object curves of kind 23: delete, add a point (position relative to the source start,
    // curve value, point flags, tempo of the marker), count points.
    void (*deleteStretchCurve)(PlayListEntry* object);
    void (*addStretchCurvePoint)(PlayListEntry* object, int64_t position, double value, DWORD flags, double tempo);
    int32_t (*stretchCurvePointCount)(PlayListEntry* object);
    // ARA: an object's stretch changed (kind 20); the project's tempo map changed.
    void (*notifyAraObjectChange)(ProjektInfo* projekt, PlayListEntry* object, int32_t kind);
    void (*notifyAraTempoMap)(ProjektInfo* projekt);
    // MIDI: a private copy of a non-following MIDI object's data; move its notes to their beats.
    void (*privateMidiCopy)(ProjektInfo* projekt, PlayListEntry* object);
    void (*moveMidiNotesToBeats)(ProjektInfo* projekt, PlayListEntry* object);
};

const TempoServices& Tempo();
// Installs new services (a null member keeps its default) and returns the previous set.
TempoServices InstallTempoServices(const TempoServices& services);
TempoServices DefaultTempoServices();

constexpr int32_t kFeatureTempoFollowing = 106;
constexpr int32_t kSettingDisableTempoAutomationAdaptions = 290;
} // namespace halmora::model
