// Small numeric services of the effect and meter displays: the musical note of a frequency,
// a linear-or-logarithmic mapping between a value range and a screen range, the scalers
// between effect parameters and the 16-bit range of automation curves, and line clipping.
// No state; any thread (the note letter asks the user-interface language).
#pragma once

#include "platform/base/WinTypes.h"

#include <cstdint>

namespace halmora
{
struct NoteInfo
{
    char letter = 0;     // 'A'..'G' ('H' for B in a German user interface); 0 when invalid
    char sharp = 0;      // 1 for the sharp notes
    int32_t octave = 0;  // the reference A lies in octave 3; the number changes at each A
    int32_t note = -1;   // 0 = A, 1 = A sharp, ... 11 = G sharp; -1 invalid
    int32_t semitone = 0; // from the reference A
    double cents = 0.0;  // -50 .. < +50
    double frequency = 0.0;
    double reference = 440.0;
};

void NoteInfo_Clear(NoteInfo* note);
void NoteInfo_FromNote(NoteInfo* note, int32_t octave, int32_t noteIndex, double reference);
void NoteInfo_FromFrequency(NoteInfo* note, double frequency, double reference);
void NoteInfo_SetSemitone(NoteInfo* note, int32_t n, double cents);

// Flags of DspFormatNoteName.
constexpr uint32_t kNoteNameWithCents = 0x1;
// The nearest equal-tempered note of frequency (the octave changes at each C: A3, C4), as
// " A3" style text of at most 32 bytes; with kNoteNameWithCents a space and the cents follow.
// centsOut (optional) receives the cents. The text is empty for a frequency or reference
// <= 0.
void DspFormatNoteName(char* text, int32_t textSize, double frequency, double reference, uint32_t flags,
                       int32_t* centsOut);

// value = offset + scale x (base^p - 1) (or offset + scale x p when base is 1), with
// p = (position - start) / range.
struct AxisMapping
{
    double scale = 1.0;
    double base = 1.0;
    double logBase = 1.0;
    double offset = 0.0;
    double start = 0.0;
    double end = 1.0;
    double range = 1.0;
};

void AxisMapping_Init(AxisMapping* map);
// The mapping through (min at start, mid at the middle, max at end). An empty screen range
// (start >= end) maps onto one pixel. Returns 1.
int32_t AxisMapping_Set(AxisMapping* map, double minValue, double midValue, double maxValue, double start,
                        double end);
double AxisMapping_ToValue(const AxisMapping* map, double position);
// Values below the minimum map to start; there is no upper limit.
double AxisMapping_ToPosition(const AxisMapping* map, double value);

// Between an effect parameter's range lo..hi and a stored curve range curveMin..curveMax
// (when curveMax <= curveMin: the signed 16-bit range centred on 0). 0 when lo >= hi.
double CurveToParam(double v, double lo, double hi, double curveMin, double curveMax);
double ParamToCurve(double v, double lo, double hi, double curveMin, double curveMax);
float CurveToParamF(float v, float lo, float hi, float curveMin, float curveMax);
float ParamToCurveF(float v, float lo, float hi, float curveMin, float curveMax); // rounded

// Clips the segment (x1, y1)-(x2, y2) to the rectangle; startOut and endOut receive the
// clipped, rounded points. 1 when something of the segment is visible, else 0.
int32_t DspClipLine(const RECT* rect, double x1, double y1, double x2, double y2, POINT* startOut,
                    POINT* endOut);
} // namespace halmora
