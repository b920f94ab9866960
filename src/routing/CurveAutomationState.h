// The automation state of curves that is not a window: the visible curve of a track or an object
// and stepping through the curves, plug-in curves kept with their plug-ins when plug-ins change
// slots, the program-wide automation preview with the edited-in-preview marks of curves, the
// track automation mode, pasted curves, switching a curve between gain values and fader
// positions, and the message of the curve-insert command.
//
// Threads: the preview flag and the marks are read by the render threads (a curve marked while
// the preview is on counts as absent there); everything else on the main thread.
#pragma once

#include "model/tracks/AutomationPreview.h"
#include "platform/base/WinTypes.h"

#include <cstdint>
#include <string>

struct AutomationCurve;
struct PlayListEntry;
struct ProjektInfo;
struct SampleInfo;

namespace halmora::routing
{
// The preview switch and the edited mark's test live with the curves (model/tracks), where
// playback and the track curves ask them too.
using model::IsAutomationPreviewOn;
using model::SetAutomationPreview;
using model::IsEntryEditFlagged;
// Clears the edited-in-preview mark of every curve of the track, or of every track.
void ClearTrackCurveEditFlags(SampleInfo* track);
void ClearAllCurveEditFlags(ProjektInfo* projekt);
bool IsTrackCurveEditFlagged(SampleInfo* track, int32_t id);
bool TrackHasEditFlaggedCurve(SampleInfo* track);
// Marks the track's curve (found or created) as edited: only while the preview is on and the
// track's automation mode writes this curve (TestTrackAutomationMode, query 0x4000). With
// makeVisible the curve becomes the visible one (with its start point). True when the curve
// carries the mark afterwards; a new mark refreshes the track's mixer strip.
bool FlagCurveEdited(ProjektInfo* projekt, SampleInfo* track, int32_t id, bool makeVisible);

// Sets the track's automation mode, or with kCycleAutomationMode cycles it: Off becomes
// suspended Read (negative to 256, 0 to 1, 256 to Off, other modes toggle the suspend bit
// 0x100). Without track the track the project addresses as current by mode. A changed mode
// clears the track's preview marks and is announced (NotifyType 40 when Trim is involved, else
// 39); with group every other track of the track's channel group takes the same mode. Returns
// the new mode (-1 without track).
constexpr int32_t kCycleAutomationMode = -256;
int32_t CycleTrackAutomationMode(ProjektInfo* projekt, SampleInfo* track, int32_t mode, bool group);

// ---- the visible curve --------------------------------------------------------------------------
// Option bits of SetVisibleCurve.
enum : DWORD
{
    VisibleCurveDropEmpty = 0x1,    // the previous curve goes when it is inactive and has no points
    VisibleCurveShowOnly = 0x2,     // mark the curve shown (a new track curve stays inactive)
    VisibleCurveLaneFlag = 0x4,     // passed on to the lanes as their prefer-selected flag
    VisibleCurveCurrentLane = 0x8,  // use the lane showing the curve, else the current lane
    VisibleCurveThrottled = 0x10,   // at most one switch per 200 ms
    VisibleCurveStartPoint = 0x20,  // an empty curve takes a point at 0 with the current value
};
constexpr uint32_t kVisibleCurveSwitchInterval = 200; // milliseconds
// Makes the curve (or -1: none) the visible curve of the object, or without object of the
// track.
void SetVisibleCurve(ProjektInfo* projekt, SampleInfo* track, int32_t id, PlayListEntry* object, DWORD options);
// Steps the visible curve to the next (direction 0) or the previous curve in menu order (sort
// key, then id), through "none": next from the last gives none, then the first again; previous
// from the first gives none and stays there. Without track the current track (and its
// automation object in the object automation context). In the lanes view a track steps through
// its lanes instead.
void SelectAdjacentCurve(ProjektInfo* projekt, SampleInfo* track, PlayListEntry* object, int32_t direction);
// The object the automation commands of a track address: the current object when it is selected
// and lies on the track, else the first selected object, else the first object.
PlayListEntry* FindAutomationObject(ProjektInfo* projekt, SampleInfo* track);

// ---- plug-in curves -----------------------------------------------------------------------------
// What the curve code asks of the plug-in arrays of a track's or an object's slots (indices 0
// based: a curve's plug-in slot is index + 1). kPluginHostUnknown: no answer, and nothing is
// changed on its account.
constexpr int64_t kPluginHostUnknown = -2;
struct PluginSlotAccess
{
    // The instance id of the plug-in at the index, 0 when the slot is empty.
    int64_t (*instanceAt)(ProjektInfo* projekt, SampleInfo* track, PlayListEntry* object, int32_t index);
    // The index of the plug-in with the instance id; -1 none.
    int64_t (*findIndexById)(ProjektInfo* projekt, SampleInfo* track, PlayListEntry* object, uint32_t instanceId);
    // Tells the plug-in at the index its new slot.
    void (*setSlotIndex)(ProjektInfo* projekt, SampleInfo* track, PlayListEntry* object, int32_t index);
};
// The plug-in host's arrays (pending neighbour).
const PluginSlotAccess& HostPluginSlots();
// Every plug-in slot curve of the object (without object: of the track) keeps the instance id of
// the plug-in now in its slot (0 for an empty slot).
void SyncObjectEffectPluginIds(ProjektInfo* projekt, SampleInfo* track, PlayListEntry* object);
void SyncObjectEffectPluginIds(ProjektInfo* projekt, SampleInfo* track, PlayListEntry* object,
                               const PluginSlotAccess& slots);
// After plug-ins moved, came or went: a curve whose slot no longer holds its plug-in follows the
// plug-in to its new slot (lanes and the visible curve follow), or goes with it when it was
// removed. Every curve is decided against the slots as they were before any is changed, so
// plug-ins that swapped slots swap their curves.
void ResyncEffectCurves(ProjektInfo* projekt, SampleInfo* track, PlayListEntry* object);
void ResyncEffectCurves(ProjektInfo* projekt, SampleInfo* track, PlayListEntry* object, const PluginSlotAccess& slots);

// ---- pasting and the insert message -------------------------------------------------------------
// Prepares a pasted curve: an object curve takes the source's fader-law flag; values are limited
// to the 16-bit range except on volume (id 0) and send-level curves; with markActive the curve is
// shown and switched on.
void PrepareCurvePaste(SampleInfo* track, PlayListEntry* object, const AutomationCurve* source,
                       AutomationCurve* curve, int32_t id, bool markActive);
// The text of the curve-insert command's message ("" when every selected destination was
// written), and the message shown.
std::string InsertCurvePromptText(int32_t written, int32_t selected, bool objects, bool shiftNote);
void ShowInsertCurvePrompt(int32_t written, int32_t selected, bool objects, bool shiftNote);

// ---- pending neighbours -------------------------------------------------------------------------
// The plug-in host and the effect automation.
// Re-links every track's instrument slot to its instrument by instance id.
void ResyncInstrumentSlots(ProjektInfo* projekt);
// The effect automation forgets the curve of the track or object.
void NotifyCurveRemoved(SampleInfo* track, PlayListEntry* object, int32_t id);
// The automation menu's context asks for object automation on the track (the arranger view).
bool IsObjectAutomationContext(SampleInfo* track);

// Switches a curve between gain values and fader positions; with convert the points keep their
// gains (their values are converted).
void SetCurveLogarithmic(AutomationCurve* curve, bool on, bool convert);
} // namespace halmora::routing
