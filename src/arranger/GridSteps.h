// The time grid's step choice and the tables of simple steps per time unit: how a grid step is
// chosen for a zoom (1-2-5 steps per unit, about one labelled line every 150 pixels), the table
// of simple steps that grid-aligned marks use, the simplest grid position in an interval, and
// the cost of a label text (lower is simpler). The drawing of the grid comes with the view.
//
// Threads: user-interface thread; the table is rebuilt by every function that reads it.
#pragma once

#include <cstdint>

struct ProjektInfo;

// One row per unit 0..20: unit 20 reads a row of its own (never filled) rather than one past
// the end of a 20-row table.
constexpr int32_t kGridRows = 21;
constexpr int32_t kGridColumns = 20;
constexpr double kGridNoStep = 1e9;

// The leading digit of value made 1, 2 or 5 (only 1 or 5 with the five rule), times the same
// power of ten: nice(37) = 20, nice(37, five) = 50, nice(9999) = 5000.
double RoundToNiceStep(double value, bool fiveRule);
// The step in samples of a time unit for a span (in samples); *step receives it unrounded.
int64_t GridStepForUnit(ProjektInfo* projekt, int64_t span, double* step, int32_t unit);
// The table of simple steps: rows by unit (samples for row 1, milliseconds for the others).
using GridStepTable = double[kGridRows][kGridColumns];
const GridStepTable& BuildGridStepTables(ProjektInfo* projekt);
// The table entry of the project's unit (index clamped to 0..19), -1 for units without a row.
double GridStepByIndex(ProjektInfo* projekt, int32_t index);
// The first table step greater than span, in samples; *index receives its index.
int64_t GridStepForSpan(ProjektInfo* projekt, int64_t span, int32_t* index);
// The simplest grid position in (position, position + span].
int64_t NextGridPosition(ProjektInfo* projekt, int64_t position, int64_t span);
// The cost of a label text of a unit; reference: the text of the grid step, or null.
uint32_t RankTimeLabel(const char* label, int32_t unit, const char* reference);
