// Small operations around the time-stretch effect chain and the offline stretch, pitch and
// resample entries of the destructive processing. Main thread.
#pragma once

#include <cstdint>

struct ProjektInfo;
struct PlayListEntry;

namespace halmora
{
// The selector argument of the stretch-chain accessors passes through it unchanged.
int32_t MapStretchKind(int32_t kind);
// Whether an algorithm entry (by its mark code) may be chosen in the object editor: for an
// object that follows the project tempo only the mark codes 9..12; otherwise, while the
// stretch automation is on, not the mark codes 5..8.
bool IsStretchModeAllowed(bool automationOn, bool tempoLinked, int32_t markCode);
void GetPitchCurveRange(int32_t* low, int32_t* high); // -64 and 64
// 0: 1; 1..6: 3; 7 and 8: 4; others 1.
int32_t GetStretchModeClass(int32_t engineMode);
// The status-bar progress over from .. from + count with the text "Resampling".
void BeginResampleProgress(int64_t from, int64_t count);

// The object's stretch-curve kind: parameter 134 of its effect 157, truncated, into *value;
// true when it is above 8299 (the curve holds time factors, otherwise semitones), and true
// with 0 when the object has no effect 157 (the effect owner's table answers the query).
bool IsTimeFactorCurve(PlayListEntry* object, int32_t* value);

// Offline entries of the destructive processing (kinds 15 and 17, and 16): 0 when refused
// (8-bit material, with a message) or not done.
int32_t ProcessOfflineStretch(ProjektInfo* destination, ProjektInfo* source, int64_t start, int64_t end,
                              int64_t destinationPosition);
int32_t ProcessOfflinePitch(ProjektInfo* destination, ProjektInfo* source, int64_t start, int64_t end,
                            int64_t destinationPosition);
// The pitch shift's ratio: the offline processing factor, exactly 1 within 0.9942 .. 1.
double OfflinePitchRatio();
} // namespace halmora
