// Solo that follows the routing of submix buses: while solo has no output of its own
// ("SoloOutputDevice" negative) a soloed bus solos its unmuted sources and a soloed track the
// buses it feeds; releasing frees a bus only when no other soloed track feeds it. The switch bits
// are those of arranger/Solo.h.
//
// Threads: main thread.
#pragma once

struct ProjektInfo;
struct SampleInfo;

// Sets or clears the track's solo and lets the routing follow.
void SetTrackSoloFollowRouting(ProjektInfo* projekt, SampleInfo* track, bool on, bool followSources,
                               bool followTargets);
// The same for a track whose solo bit was already written (the arranger's switches): only the
// routing follows.
void FollowSoloRouting(ProjektInfo* projekt, SampleInfo* track, bool on);
