// What becomes of a finished bounce's wave project: the source's markers carried over (those of
// the bounced range, at their distance from its start), a "Take1" take range over the whole
// result that records where in the source the bounce began, and after the program's generation
// options ("Flags2" 0x80: a new virtual project "NEW.ZEZ" holding the result as its object;
// 0x40: the result as an object in the bounced virtual project, with an undo step "Bouncing")
// the object handed to the caller.
//
// Main thread, at the end of the bounce.
#pragma once

#include "bounce/BouncingIntern.h"

struct ProjektInfo;
struct SampleInfo;

namespace halmora::bounce
{
// "Flags2" bits read here.
constexpr uint32_t kFlags2NewProjectWithResult = 0x80;
constexpr uint32_t kFlags2InsertResultAsObject = 0x40;

// Finishes `result` (the bounced file opened as a wave project) for the run `args` whose
// outcome is `outcome`. Returns the result, or the new virtual project's wave project when one
// was made (the result either way); never null for a non-null result.
ProjektInfo* FinishBounceResult(const BounceArguments& args, const BounceOutcome& outcome, ProjektInfo* result);

// The first track of a virtual project whose objects leave [start, end) free, or -1.
int32_t FindFreeTrackForRange(ProjektInfo* project, int64_t start, int64_t end);
} // namespace halmora::bounce
