// The curve generator: fills the current curve of a track or an object with a periodic shape
// locked to the project tempo (sawtooth down or up, rectangle, triangle; one cycle per eighth,
// quarter, half or whole note) or with an envelope scanned from the audio of the objects (one
// point per 20 ms window). The settings are what the generator dialog edits; the last confirmed
// set is remembered for the program run.
//
// Threads: main thread.
#pragma once

#include <cstdint>
#include <vector>

struct ProjektInfo;
struct SampleInfo;
struct PlayListEntry;

namespace halmora::tracks
{
enum : int32_t
{
    GeneratorBeatBased = 0,
    GeneratorScanEnvelope = 1,
};
enum : int32_t
{
    ShapeSawtoothDown = 0,
    ShapeSawtoothUp = 1,
    ShapeRectangle = 2,
    ShapeTriangle = 3,
};
enum : int32_t
{
    CycleEighth = 0,
    CycleQuarter = 1,
    CycleHalf = 2,
    CycleWhole = 3,
};

struct CurveGeneratorSettings
{
    int32_t mode = GeneratorBeatBased;
    bool normalise = false;
    int32_t form = ShapeSawtoothDown;
    int32_t cycle = CycleWhole;
    bool rangeOnly = false;
    // Percentages: limits 0..100, hold times 0..100 of a cycle (together at most 100), the start
    // offset -50..50 of a cycle.
    int32_t minimum = 0;
    int32_t maximum = 100;
    int32_t delayForMinimum = 0;
    int32_t delayForMaximum = 0;
    int32_t shifting = 0;
};

// The set the next generator dialog starts from (defaults until one was stored).
CurveGeneratorSettings RememberedGeneratorSettings();
bool HasRememberedGeneratorSettings();
void RememberGeneratorSettings(const CurveGeneratorSettings& settings);
// The options dialog's rule for the two hold times: editing one so that they pass 100 together
// sets the other to 100 minus the edited one. Returns the other's new value.
int32_t BalanceGeneratorDelays(int32_t edited, int32_t other);

// A percentage as a curve value: p * 64535 / 100 - 32768 (100 % gives 31767).
int32_t GeneratorPercentToValue(int32_t percent);
// Samples of one cycle: (rate * 240 / k) / tempo with k = 8, 4, 2, 1; 0 when the tempo or the
// rate cannot give a cycle.
int64_t GeneratorCycleLength(int32_t rate, int32_t cycle, double tempo);

struct GeneratedPoint
{
    int64_t position;
    int32_t value;
};
// The points of the beat-based shape for cycles starting at origin + L * shifting / 100 every L
// samples up to end; with a range only the cycles starting inside it (both ends included).
std::vector<GeneratedPoint> GenerateBeatPoints(const CurveGeneratorSettings& settings, int64_t cycleLength,
                                               int64_t origin, int64_t end, bool hasRange, int64_t rangeFrom,
                                               int64_t rangeTo);

// The envelope of one object: the largest value of each 20 ms window of its source (16-bit
// scale) as points from start; positions inside the range only when one is given. An object
// shorter than one window, or whose source cannot be read, gives nothing.
std::vector<GeneratedPoint> ScanObjectEnvelope(ProjektInfo* projekt, PlayListEntry* object, bool normalise,
                                               int64_t start, bool hasRange, int64_t rangeFrom, int64_t rangeTo);

// Fills the track's current curve (and, for the beat shape, its linked partner's); false when the
// track has no current curve. A range (from < to) counts only with rangeOnly.
bool GenerateTrackCurve(ProjektInfo* projekt, SampleInfo* track, const CurveGeneratorSettings& settings,
                        int64_t rangeFrom, int64_t rangeTo);
// Fills the object's current curve; false without an object or a current curve.
bool GenerateObjectCurve(ProjektInfo* projekt, PlayListEntry* object, const CurveGeneratorSettings& settings,
                         int64_t rangeFrom, int64_t rangeTo);
// Whether the object's source lets the envelope be scanned (the dialog's "Scan envelope").
bool ObjectAllowsEnvelopeScan(const PlayListEntry* object);
} // namespace halmora::tracks
