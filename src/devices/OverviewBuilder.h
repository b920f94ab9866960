// The wave overview builder: the arranger draws waveforms from overview data (an overview sample
// per sample and a second level of it) and, in some draw modes, colour data. After loading,
// recording, importing or processing, the callers mark the samples whose data is stale and wake
// a background worker that rebuilds the marked data at idle priority, shows a progress
// ("Calculating graphic data") and redraws the project views when done. The worker ends itself
// after one second without work and starts again with the next request.
//
// Marks: sample state bit 0x20 (overview pending), second state word bit 8 (colour data
// pending); project flag 0x20000000 (overview pending) and draw-lock bits 8 (the builder is
// inside the project) and 0x20 (the project holds marked samples). A project with the
// path-flag bit 0x2000 is left alone.
//
// Threads: requests from any thread; the worker; WaitForProjectOverview on the main thread before
// a project changes or closes (the builder leaves it first, however long its current sample takes
// to finish: it checks between steps).
#pragma once

#include <cstdint>

struct ProjektInfo;
struct SampleInfo;

namespace halmora
{
void RequestOverviewRebuild(ProjektInfo* project, SampleInfo* sample, int32_t secondLevelOnly, int32_t noMarks);
void StartOverviewThread();
bool IsOverviewThread();
// 1 when it had to wait for the builder to leave the project.
int32_t WaitForProjectOverview(ProjektInfo* project);
int64_t OverviewPendingBytes();
// Redraws every open project whose objects use the (wave) project's samples; all when null.
void RedrawProjectsUsing(ProjektInfo* project);
// The level-1 overview of a file-backed channel over `length` values (and its second level),
// read through the sample store. The builder's rebuild and the sample store's service.
void BuildSampleOverview(ProjektInfo* project, SampleInfo* channel, int64_t length);
// Ends the worker (program exit, tests).
void StopOverviewThread();
bool OverviewThreadRuns();
} // namespace halmora
