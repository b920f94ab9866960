#include "model/tempo/ProjektTimeUnits.h"

#include "model/records/MarkerListEntry.h"
#include "model/records/ProjektInfo.h"
#include "model/tempo/TempoMap.h"
#include "model/tempo/TempoMapEval.h"

#include <cmath>

namespace tmv = halmora::model::tempo_eval;

bool ProjektTempoMap::HasActiveTempoMarker() const
{
    return TempoMapHasActiveMarker(m_projekt);
}

double ProjektTempoMap::SamplesToMusical(double position, bool quarters, int32_t rate, TimeTempoAt* at) const
{
    if (!m_projekt)
        return 0.0;
    const int64_t whole = int64_t(std::ceil(position));
    const MarkerListEntry* m = FindTempoMarkerAt(m_projekt, whole);
    const double bars = tmv::BarsAt(*m, position, rate);
    if (at)
    {
        at->tempo = GetTempoAt(m_projekt, int64_t(position), m);
        at->numerator = m->mle_Numerator;
        at->denominator = m->mle_Denominator;
    }
    return quarters ? tmv::QuartersFromBars(*m, bars) : bars;
}

double ProjektTempoMap::MusicalToSamples(double value, bool quarters) const
{
    return quarters ? TempoMapQuartersToSamples(m_projekt, value) : TempoMapBarsToSamples(m_projekt, value);
}

double ProjektTempoMap::BarsToQuarters(double bars, int32_t* numerator, int32_t* denominator) const
{
    if (!m_projekt)
        return 0.0;
    const double samples = TempoMapBarsToSamples(m_projekt, bars);
    const MarkerListEntry* m = FindTempoMarkerAt(m_projekt, int64_t(std::ceil(samples)));
    if (numerator) *numerator = m->mle_Numerator;
    if (denominator) *denominator = m->mle_Denominator;
    return tmv::QuartersFromBars(*m, bars);
}

double ProjektTempoMap::QuartersToBars(double quarters, int32_t* numerator, int32_t* denominator) const
{
    if (!m_projekt)
        return 0.0;
    const double samples = TempoMapQuartersToSamples(m_projekt, quarters);
    const MarkerListEntry* m = FindTempoMarkerAt(m_projekt, int64_t(std::ceil(samples)));
    if (numerator) *numerator = m->mle_Numerator;
    if (denominator) *denominator = m->mle_Denominator;
    return tmv::BarsFromQuarters(*m, quarters);
}

ProjektTimeView::ProjektTimeView(ProjektInfo* projekt) : m_map(projekt), m_valid(projekt != nullptr)
{
    if (!projekt)
        return;
    m_time.sampleRate = projekt->pi_SampleRate;
    m_time.displayUnit = projekt->pi_TimeUnit;
    m_time.displayOffset = projekt->pi_DisplayOffset;
    m_time.displayOffsetOn = projekt->pi_DisplayOffset != 0;
    m_time.tempo = projekt->pi_Tempo;
    m_time.numerator = projekt->pi_Numerator;
    m_time.denominator = projekt->pi_Denominator;
    m_time.ticksPerBeat = projekt->pi_TicksPerBeat;
    m_time.isVirtual = projekt->pi_Kind == PI_KIND_ZEZ;
    m_time.videoFrameRate = projekt->pi_Kind == PI_KIND_ZEZ ? projekt->pi_VideoFrameRate : 0.0;
    m_time.tempoMap = &m_map;
}
