// The sends of a track as the mixer's AUX knobs and menus handle them: the pages (AUX sends,
// outputs, side-chains, monitoring), the selected send, a send's tapping point (post, pre,
// direct) and its level, where knob position 0.5 is 0 dB (level = 2 x position). The send-level
// curve of send n is the parameter curve n of effect 73.
//
// Threads: main thread.
#pragma once

#include "model/tracks/TrackRouteTable.h"

#include <cstdint>

struct AutomationCurve;
struct ProjektInfo;
struct SampleInfo;

namespace halmora::routing
{
enum : int32_t
{
    AuxPageSends = 0,
    AuxPageOutputs = 1,
    AuxPageSideChains = 2,
    AuxPageMonitoring = 3,
};
constexpr int32_t kSendModePost = -1027; // neither pre nor direct
constexpr int32_t kSendCurveEffect = 73;

// View kind 7 (the docked strip) has its own page; every other view shares one.
int32_t GetAuxPageOfView(int32_t viewKind);
// -1 only asks; another value sets the page of the context (docked strip or not).
int32_t AuxPage(ProjektInfo* projekt, int32_t page, bool dockedStrip);
void SelectSend(int32_t index);
int32_t SelectedSend();

TrackRoute* GetRouteEntry(SampleInfo* track, int32_t index);
// -1 for a missing entry or a negative target; kSendModePost: 1 when neither pre nor direct;
// other masks: 1 when the flags share a bit.
int32_t GetSendMode(SampleInfo* track, int32_t index, int32_t mask);
// Post clears pre and direct (and the send's own-panning bit); pre and direct exclude each
// other; other bits toggle. -1 for a missing entry or a negative target, else 1.
int32_t ToggleSendMode(ProjektInfo* projekt, SampleInfo* track, int32_t index, int32_t mode);
// "Reset AUX sends" of a page.
void ResetSends(ProjektInfo* projekt, SampleInfo* track, int32_t page);
// The AUX knob at position x of column (send slot) on a page: the entry's level becomes 2x; an
// AUX page lifts the table's bypass. False when no entry takes the level (the knob returns to 0).
bool SetAuxSendLevel(ProjektInfo* projekt, SampleInfo* track, int32_t column, double x, int32_t page);
// The send a send-level curve belongs to, -1 for other curves.
int32_t CurveSendIndex(const AutomationCurve* curve);
} // namespace halmora::routing
