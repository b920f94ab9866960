// A new track shaped like another: its length and sample size, its data kept in memory as a length
// only (no file, not linked into a project's list). The undo steps and new tracks use it. Main thread.
#pragma once

struct ProjektInfo;
struct SampleInfo;

namespace halmora::model
{
// The new track, or null when it could not be made; without a template, 10 values of 16 bits.
SampleInfo* CreateTrackLike(ProjektInfo* projekt, SampleInfo* templateTrack);
} // namespace halmora::model
