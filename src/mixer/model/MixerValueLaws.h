// The value laws of the mixer's continuous controls: every fader and knob holds a position
// between 0 and 1; these functions map positions to what the project stores (the volume word,
// gains) and to what the value boxes show (dB, pan text). The volume fader law is a breakpoint
// table chosen by the skin's fader range; the skin's values are registered per view kind
// (SetMixerSkinRange) and default to a top of +6 dB and a floor of -70 dB.
//
// Threads: any (the skin registry is written on the main thread before controls use it).
#pragma once

#include <cstdint>

struct ProjektInfo;
struct SampleInfo;

namespace halmora::mixer
{
// The view kind of a project's own mixer (its skin's fader range); the automation follow and the
// mixer's reset use its laws.
constexpr int32_t kMainMixerView = 0;

// Piecewise-linear lookup over a table that ends where a value is smaller than the one before
// it (or after eight entries). A null table gives x.
float Interpolate(float x, const float* xs, const float* ys);

// The fader range of a view kind's skin: the top in dB (at least 6) and the floor (-90 or -70).
void SetMixerSkinRange(int32_t viewKind, float maxDb, float minDb);
void ResetMixerSkinRanges();
float MixerFaderTopDb(int32_t viewKind);

// Volume fader position to dB in [-100, top] (-100 is silence), and back.
float FaderPosToDb(float position, int32_t viewKind);
float FaderDbToPos(float db, int32_t viewKind);
// The stored volume word (gain x 65535 - 32768) and the fader position.
float VolumeWordToFaderPos(float word, int32_t viewKind);
float FaderPosToVolumeWord(float position, int32_t viewKind);
// dB and the volume word as the volume handlers convert: the word is the integer part of
// gain x 65535 minus 32768 (never below -32768); a silent word reads -96 dB.
float DbToVolumeWord(double db);
double VolumeWordToDb(float word);
// The fader's exact word of a dB value (no truncation); below -99.999999 dB silence.
float FaderDbToVolumeWord(double db);
// The position of the gain fader (+-12 dB over its travel) for a gain word; not clamped.
float GainWordToGainFaderPos(float word);

// The pan knob: position to the shown value and back (altMode: the channel's alternative pan
// mode). The display runs -91 .. +91 at the ends.
float PanPosToDisplay(float position, bool altMode);
float PanDisplayToPos(float display, bool altMode);
// Solo and monitoring volume knobs: +-24 dB over the travel; the kept gain is 10^(dB/20).
float SoloMonitorPosToDb(float position);
float SoloMonitorDbToPos(float db);
float SoloMonitorGainToPos(float gain);
// The master limiter knob (1 .. 11) and the master stereo knob (0 .. 200 percent).
float LimiterPosToDisplay(float position);
float LimiterDisplayToPos(float display);
float StereoPosToDisplay(float position);
float StereoDisplayToPos(float display);

// What a text typed into a volume fader's value box does.
struct VolumeTextResult
{
    enum Kind
    {
        Ignore,    // a dB value whose position lies outside the travel
        MoveFader, // the fader moves to `position` through its ordinary handler
        StoreWord  // above the fader's travel: `word` is stored, the fader parks at its top
    } kind = Ignore;
    float position = 0.0f;
    float word = 0.0f;
};
VolumeTextResult ParseVolumeFaderText(const char* text, int32_t viewKind);

// The same for the solo and monitoring volume knob.
struct SoloTextResult
{
    enum Kind
    {
        Ignore,
        MoveKnob,  // the knob moves to `position` through its handler
        StoreGain  // the knob parks at `position` (0 or 1) and `gain` is stored directly
    } kind = Ignore;
    float position = 0.0f;
    float gain = 1.0f;
};
SoloTextResult ParseSoloMonitorText(const char* text);
} // namespace halmora::mixer
