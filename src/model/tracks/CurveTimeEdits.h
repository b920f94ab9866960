// Time edits of a multitrack project carried into the points of every track curve: deleting,
// inserting or cropping a stretch, halving, doubling or scaling all positions. They touch the
// curve records only, so the edits of every library below the curve code call them directly.
//
// Threads: main thread; the points are changed under list-access lock 0.
#pragma once

#include <cstdint>

struct ProjektInfo;

namespace halmora::tracks
{
// Time edits of a multitrack project carried into every point of every track curve: kind 1
// deletes a..b, 2 inserts b - a at a, 3 crops to a..b.
enum : int32_t
{
    TimeEditDelete = 1,
    TimeEditInsert = 2,
    TimeEditCrop = 3,
    TimeEditHalve = 4,
    TimeEditDouble = 5,
    TimeEditScale = 6,
};
void ShiftCurvesForTimeEdit(ProjektInfo* projekt, int64_t a, int64_t b, int32_t kind);
// Every point of every track curve at half its position.
void HalveCurvePositions(ProjektInfo* projekt);
// Every point of every track curve at its position times the factor (truncated); a factor that
// is not positive changes nothing.
void ScaleCurvePositions(ProjektInfo* projekt, double factor);
// The curves' part of a whole-project edit (the six edit types above; the factor for type 6).
void UpdateCurvesAfterEdit(ProjektInfo* projekt, int64_t from, int64_t to, int32_t type, double factor);
} // namespace halmora::tracks
