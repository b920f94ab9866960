// The project's side of the time units: a TimeProject filled from a project record, with the
// project's tempo map behind the TimeTempoMap interface, so that formatting and parsing in
// every time unit follow the project's tempo markers and signatures.
//
//     ProjektTimeView view(projekt);
//     FormatMusicalTime(view.Get(), position, text, sizeof text, false, 0, false, false);
//
// Threads: main thread (the map walks the project's marker list). The view borrows the project
// and must not outlive it.
#pragma once

#include "osal/TimeUnits.h"

struct ProjektInfo;

class ProjektTempoMap final : public TimeTempoMap
{
public:
    explicit ProjektTempoMap(ProjektInfo* projekt) : m_projekt(projekt) {}
    bool HasActiveTempoMarker() const override;
    double SamplesToMusical(double position, bool quarters, int32_t rate, TimeTempoAt* at) const override;
    double MusicalToSamples(double value, bool quarters) const override;
    double BarsToQuarters(double bars, int32_t* numerator, int32_t* denominator) const override;
    double QuartersToBars(double quarters, int32_t* numerator, int32_t* denominator) const override;

private:
    ProjektInfo* m_projekt;
};

class ProjektTimeView
{
public:
    // A null project gives the defaults of the time units (44100 Hz, 120 BPM, 4/4).
    explicit ProjektTimeView(ProjektInfo* projekt);
    ProjektTimeView(const ProjektTimeView&) = delete;
    ProjektTimeView& operator=(const ProjektTimeView&) = delete;
    // Null for a null project.
    const TimeProject* Get() const { return m_valid ? &m_time : nullptr; }

private:
    ProjektTempoMap m_map;
    TimeProject m_time;
    bool m_valid;
};
